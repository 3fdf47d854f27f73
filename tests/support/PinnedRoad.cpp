#include "support/PinnedRoad.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

namespace test {
namespace {

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, v);
    return text;
}

}  // namespace

uint64_t PinnedRoadTest::SocketDigest(int dut) {
    const sim::NandDevice& device = Prog().Device(dut);
    const sim::NandGeometry& g = device.Geometry();
    Fnv64 h;
    for (uint32_t b = 0; b < g.blocks; ++b)
        for (uint32_t p = 0; p < g.pages_per_block; ++p) {
            if (device.PageErased(b, p)) {
                h.Add(b * g.pages_per_block + p);
                continue;
            }
            const Bytes page = device.PageBytes(b, p);
            h.Add(page.data(), page.size());
        }
    return h.Value();
}

void PinnedRoadTest::AddHost(Fnv64& h) {
    for (const auto& f : Host().SocketFailures()) {
        h.Add(static_cast<uint32_t>(f.op));
        h.Add(f.mask);
        h.Add(f.address);
        h.Add(f.data);
    }
    for (const auto& line : Host().EventLog()) h.Add(line);
}

void PinnedRoadTest::ExpectPinnedRoad(const std::string& name, const std::vector<BlockRun>& runs,
                                      const Digests& expected) {
    Fnv64 host;
    const std::string road = Road(runs);
    host.Add(road);
    AddHost(host);
    Fnv64 read;
    read.Add(ReadBack().data(), ReadBack().size());
    const std::string again = NextJobPowerUp();
    host.Add(again);
    if (again.empty()) host.Add(static_cast<uint32_t>(Windows(false, runs)));
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        for (uint32_t b : ListedBad(dut)) host.Add(b);
    AddHost(host);

    Digests got{};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) got.socket[dut] = SocketDigest(dut);
    got.read = read.Value();
    got.host = host.Value();

    const std::string table = "{" + Hex(got.socket[0]) + ", " + Hex(got.socket[1]) + ", " + Hex(got.socket[2]) + ", " +
                              Hex(got.socket[3]) + "}, " + Hex(got.read) + ", " + Hex(got.host);
    SCOPED_TRACE(name + " road \"" + road + "\" again \"" + again + "\" digests " + table);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        EXPECT_EQ(Hex(got.socket[dut]), Hex(expected.socket[dut])) << "DUT " << dut;
    EXPECT_EQ(Hex(got.read), Hex(expected.read));
    EXPECT_EQ(Hex(got.host), Hex(expected.host));
}

}  // namespace test
