// Expected partition-control pages of the Samsung-style schemes, built here
// from their byte layouts (not from the scheme's code): header, map and
// partition sectors low byte first, pages assembled from sectors and 16-byte
// spare chunks, and the x16 image word order (high byte first).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/SchemeJob.h"

namespace pcbtest {

using Bytes = std::vector<uint8_t>;

inline void Le16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Le32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

inline Bytes HeaderSector(const std::string& signature, uint32_t block) {
    Bytes s(512, 0xFF);
    std::copy(signature.begin(), signature.end(), s.begin());
    s[8] = 0x01;
    s[9] = 0x00;
    Le16(s, 10, block);
    std::fill(s.begin() + 12, s.begin() + 20, 0x00);
    return s;
}

// One map sector: the header, then {bad, replacement - rba} per entry.
inline Bytes MapSector(const std::vector<std::pair<uint32_t, uint32_t>>& entries, uint32_t rba,
                       Bytes header = {0xFE, 0xFC, 0x01, 0x00}) {
    Bytes s(512, 0xFF);
    std::copy(header.begin(), header.end(), s.begin());
    for (size_t k = 0; k < entries.size(); ++k) {
        Le16(s, 4 + 4 * k, entries[k].first);
        Le16(s, 6 + 4 * k, entries[k].second - rba);
    }
    return s;
}

struct Record {
    uint32_t id, attribute, start, length;
};
inline Bytes PartitionSector(const std::string& signature, uint32_t version, const std::vector<Record>& records,
                             uint8_t fill = 0xFF) {
    Bytes s(512, fill);
    std::copy(signature.begin(), signature.end(), s.begin());
    Le32(s, 8, version);
    Le32(s, 12, static_cast<uint32_t>(records.size()));
    for (size_t k = 0; k < records.size(); ++k) {
        Le32(s, 16 + 16 * k, records[k].id);
        Le32(s, 20 + 16 * k, records[k].attribute);
        Le32(s, 24 + 16 * k, records[k].start);
        Le32(s, 28 + 16 * k, records[k].length);
    }
    return s;
}

// Exchanges the bytes of every 16-bit word (low-byte-first view to the x16 image order).
inline Bytes Swapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// A 2048 + 64-byte page of four sectors and four chunks; a missing sector or chunk is 0xFF.
struct LargePage {
    std::optional<Bytes> sector[4];
    std::optional<Bytes> chunk[4];
    Bytes Build() const {
        Bytes page(2112, 0xFF);
        for (int s = 0; s < 4; ++s) {
            if (sector[s]) std::copy(sector[s]->begin(), sector[s]->end(), page.begin() + 512 * s);
            if (chunk[s]) std::copy(chunk[s]->begin(), chunk[s]->end(), page.begin() + 2048 + 16 * s);
        }
        return page;
    }
};

}  // namespace pcbtest

namespace pcbtest {

// The replacement rule worked out from the layout: PCBs from the RBA start up
// (`bottom` of them) and from the device top down (`top`), locked bad blocks
// (below `unlocked`) from the top pool down, unlocked ones from the RBA up.
struct Replacement {
    std::vector<uint32_t> pcb;  // d = 0 .. bottom + top - 1
    std::vector<std::pair<uint32_t, uint32_t>> unlocked_map, locked_map;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;  // every replaced bad block
    uint32_t Of(uint32_t block) const {
        for (const auto& [bad, rep] : pairs)
            if (bad == block) return rep;
        return block;
    }
};

inline Replacement Replace(std::vector<uint32_t> bad, uint32_t rba, uint32_t unlocked, uint32_t dev, uint32_t bottom,
                           uint32_t top, uint32_t locked_from = 0) {
    std::sort(bad.begin(), bad.end());
    auto is_bad = [&](int64_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
    Replacement r;
    std::vector<uint32_t> tops;
    int64_t down = dev - 1;
    for (uint32_t t = 0; t < top; ++t) {
        while (is_bad(down)) --down;
        tops.push_back(static_cast<uint32_t>(down--));
    }
    int64_t up = rba;
    for (uint32_t t = 0; t < bottom; ++t) {
        while (is_bad(up)) ++up;
        r.pcb.push_back(static_cast<uint32_t>(up++));
    }
    r.pcb.insert(r.pcb.end(), tops.begin(), tops.end());
    for (uint32_t b : bad) {
        if (b < locked_from) continue;
        if (b < unlocked) {
            while (is_bad(down)) --down;
            r.pairs.push_back({b, static_cast<uint32_t>(down--)});
            r.locked_map.push_back(r.pairs.back());
        } else if (b < rba) {
            while (is_bad(up)) ++up;
            r.pairs.push_back({b, static_cast<uint32_t>(up++)});
            r.unlocked_map.push_back(r.pairs.back());
        }
    }
    return r;
}

}  // namespace pcbtest

#include "sim/host/ImageWindow.h"
#include "support/HostErrors.h"

namespace pcbtest {

// A scheme job through the whole road: PowerUp (by the caller), Erase,
// BlankCheck, Program, Verify, Read (compared with the image) and PowerDown.
class PcbJobTest : public test::SchemeJobTest {
protected:
    // Runs the road after PowerUp; the first result that is not ALG_OK.
    int Road(const std::vector<BlockRun>& runs, const std::vector<BlockRun>& read_runs) {
        int result = -1;
        for (auto op : {&StdNand::Erase, &StdNand::BlankCheck}) {
            result = -1;
            auto error = test::HostErrorOf([&] { result = (Alg().*op)(); });
            if (result != ALG_OK) return result;
        }
        result = Windows(true, runs);
        if (result != ALG_OK) return result;
        result = Windows(false, runs);
        if (result != ALG_OK) return result;
        for (const auto& [first, count] : read_runs) {
            Bytes window(size_t{count} * BLOCK_BYTES, 0x00);
            ImagePageInfo impi = sim::WindowInfo(window, Offset(first, 0), first, count);
            result = Alg().Read(impi);
            if (result != ALG_OK) return result;
            if (window != sim::ImageBytes(Image(), Offset(first, 0), window.size())) return ALG_READ_FAIL;
        }
        return Alg().PowerDown();
    }
    const std::vector<sim::SocketFailure>& SocketFailures() { return Host().SocketFailures(); }
    std::vector<std::string> EventLines(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const auto& line : Host().EventLog())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // A factory bad block keeps its marks only: its first page's main area was never written.
    bool Untouched(int dut, uint32_t block) {
        const Bytes page = Flash(dut, block, 0);
        return std::all_of(page.begin(), page.begin() + MAIN_BYTES, [](uint8_t b) { return b == 0xFF; });
    }
};

}  // namespace pcbtest
