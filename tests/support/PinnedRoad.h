// Whole jobs held byte for byte by digests: the road over the runs given, then
// a new job that powers up on the programmed devices (reading the tables where
// the scheme reads them) and verifies. What the sockets hold, what Read
// returned and what the host saw (results, socket failures, event log, the
// listed bad blocks of the second job) are compared as 64-bit FNV-1a digests
// with the ones the code gave when the case was written; a digest that moves
// means a format or a message moved.
//
//   class MyPinnedTest : public test::PinnedRoadTest {};
//   TEST_F(MyPinnedTest, Layout) {
//       BadBlocks(1, {5});
//       Begin(237, settings);
//       SetImage(DeviceImage(8));
//       ExpectPinnedRoad("Layout", {{0, 8}}, {{0x..., 0x..., 0x..., 0x...}, 0x..., 0x...});
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/SchemeJob.h"

namespace test {

class Fnv64 {
public:
    void Add(const uint8_t* p, size_t n) {
        for (size_t k = 0; k < n; ++k) m_hash = (m_hash ^ p[k]) * 0x100000001B3ull;
    }
    void Add(const std::string& s) { Add(reinterpret_cast<const uint8_t*>(s.data()), s.size() + 1); }
    void Add(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Add(b, 4);
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

struct Digests {
    uint64_t socket[MAX_SOCKET_NUM];
    uint64_t read;
    uint64_t host;  // results, socket failures and event log
};

class PinnedRoadTest : public SchemeJobTest {
protected:
    // The road and the second job on the programmer set up by Begin and
    // SetImage; every digest that differs from `expected` fails, the trace
    // naming `name` and all digests got (to paste into a new case).
    void ExpectPinnedRoad(const std::string& name, const std::vector<BlockRun>& runs, const Digests& expected);

private:
    uint64_t SocketDigest(int dut);
    void AddHost(Fnv64& h);
};

}  // namespace test
