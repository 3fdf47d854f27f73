// The processor's bus in the simulated programmer: an address map that decodes
// each access to the device mapped at that address range. Every access costs
// the bus access time on the virtual clock, every spin turn the spin time.
// Accesses that hit no device, or that a device refuses, are recorded as
// anomalies (and read as 0), so a test can see a wrong address at once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hwio.h"
#include "sim/SimClock.h"

namespace sim {

// A device on the bus; offsets are from the start of its mapped range.
class BusDevice {
public:
    virtual ~BusDevice() = default;
    virtual uint32_t Read(uint32_t offset, unsigned width) = 0;
    virtual void Write(uint32_t offset, uint32_t value, unsigned width) = 0;
    // A run of `count` writes from big-endian bytes (see hw::Bus::WriteRunBE)
    // taken at once, where the device's writes do not depend on the time;
    // false, with nothing written, where it cannot take them so.
    virtual bool WriteRunBE(uint32_t /*offset*/, const uint8_t* /*src*/, uint32_t /*count*/, unsigned /*width*/) {
        return false;
    }
    // A run of reads compared with big-endian bytes (see hw::Bus::CompareRunBE)
    // served at once where the device's reads do not depend on the time and
    // change nothing: the number that matched in `matched`; false, with
    // nothing read, where it cannot serve them so.
    virtual bool CompareRunBE(uint32_t /*offset*/, const uint8_t* /*expect*/, uint32_t /*count*/, unsigned /*width*/,
                              uint32_t& /*matched*/) {
        return false;
    }
    // Whether reads of `offset` at any time before `until_ns` answer what a
    // read at `now` answers and change nothing (false: no such promise).
    virtual bool SteadyUntil(uint32_t /*offset*/, unsigned /*width*/, uint64_t /*now*/, uint64_t& /*until_ns*/) {
        return false;
    }
    // A run of reads of `offset` while (value & mask) == same (see
    // hw::Bus::ReadWhile), the k-th at first_ns + k * step_ns, served at once;
    // false, with nothing read, where the device cannot serve it so.
    virtual bool ReadWhile(uint32_t /*offset*/, unsigned /*width*/, uint32_t /*mask*/, uint32_t /*same*/,
                           uint32_t /*max_reads*/, uint64_t /*first_ns*/, uint64_t /*step_ns*/, uint32_t& /*last*/,
                           uint32_t& /*reads*/) {
        return false;
    }
    // A run of `count` reads of `offset` into bytes (see hw::Bus::ReadPortBE),
    // the k-th at first_ns + k * step_ns, served at once; false, with nothing
    // read, where the device cannot serve it so.
    virtual bool ReadPortBE(uint32_t /*offset*/, unsigned /*width*/, uint8_t* /*dst*/, uint32_t /*count*/,
                            unsigned /*keep*/, uint64_t /*first_ns*/, uint64_t /*step_ns*/) {
        return false;
    }
};

struct BusAnomaly {
    char kind;  // 'R' or 'W'
    uint32_t addr;
    uint32_t value;
    unsigned width;
    std::string what;
};

class AddressMapBus : public hw::Bus {
public:
    AddressMapBus(SimClock& clock, const SimTiming& timing);

    // Maps [base, base + size) to `device`; ranges must not overlap.
    void Map(uint32_t base, uint32_t size, BusDevice& device, const std::string& name);
    void Unmap(uint32_t base);
    // The decode shortcut remembers the last region hit, so that a run of
    // accesses to one device skips the map lookup; on by default.
    void SetDecodeShortcut(bool on) {
        m_shortcut_on = on;
        m_last = nullptr;
    }
    // Name of the device mapped at `addr`, empty when none.
    std::string DeviceAt(uint32_t addr) const;

    uint32_t Read(uint32_t addr, unsigned width) override;
    void Write(uint32_t addr, uint32_t value, unsigned width) override;
    void Spin(uint32_t turns) override;
    // Served in one call by a device that can, each access still charged and counted.
    void WriteRunBE(uint32_t addr, const uint8_t* src, uint32_t count, unsigned width) override;
    uint32_t CompareRunBE(uint32_t addr, const uint8_t* expect, uint32_t count, unsigned width) override;
    void ReadPortBE(uint32_t addr, unsigned width, uint8_t* dst, uint32_t count, unsigned keep) override;
    uint32_t ReadUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads) override;
    uint32_t PollUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads,
                       uint32_t turns) override;
    uint32_t ReadWhile(uint32_t addr, unsigned width, uint32_t mask, uint32_t same, uint32_t max_reads,
                       uint32_t& reads) override;

    // Devices report accesses they cannot serve through this.
    void RecordAnomaly(char kind, uint32_t addr, uint32_t value, unsigned width, const std::string& what);
    std::vector<BusAnomaly> Anomalies() const;
    void ClearAnomalies();

    uint64_t Accesses() const { return m_accesses; }
    uint64_t SpinTurns() const { return m_spin_turns; }
    // Reads of ReadUntil polls after the first of each: reads that only wait.
    uint64_t PollWaits() const { return m_poll_waits; }

private:
    struct Region {
        uint32_t size;
        BusDevice* device;
        std::string name;
    };
    using Entry = std::pair<const uint32_t, Region>;
    // The last region hit, inline: nearly every access finds it there.
    const Entry* Decode(uint32_t addr, unsigned width) const {
        const Entry* last = m_last;
        if (last != nullptr && addr >= last->first &&
            uint64_t{addr} + width <= uint64_t{last->first} + last->second.size)
            return last;
        return DecodeMiss(addr, width);
    }
    const Entry* DecodeMiss(uint32_t addr, unsigned width) const;
    const Entry* DecodeLookup(uint32_t addr, unsigned width) const;
    // Reads that the device promises to answer as the one just made, the
    // next `step` after it and each `step` after that: how many of at most
    // `left` would, 0 when no promise.
    uint64_t SteadyReads(uint32_t addr, unsigned width, uint64_t step, uint64_t left);

    SimClock& m_clock;
    const SimTiming& m_timing;
    std::map<uint32_t, Region> m_regions;
    bool m_shortcut_on = true;
    mutable const Entry* m_last = nullptr;  // the region of the last access, while the map is unchanged
    mutable std::mutex m_anomaly_mutex;
    std::vector<BusAnomaly> m_anomalies;
    uint64_t m_accesses = 0;
    uint64_t m_spin_turns = 0;
    uint64_t m_poll_waits = 0;
};

// A bus that hands each access on to another bus, one access at a time: what
// the other bus could serve in one call (block copies, polls) arrives there as
// the single accesses the module's loops are made of. With it a job runs every
// single-access path, the reference that the fast paths must equal.
class SingleAccessBus : public hw::Bus {
public:
    explicit SingleAccessBus(hw::Bus& inner) : m_inner(inner) {}
    // Block copies and polls are the base class's loops of single accesses.
    uint32_t Read(uint32_t addr, unsigned width) override { return m_inner.Read(addr, width); }
    void Write(uint32_t addr, uint32_t value, unsigned width) override { m_inner.Write(addr, value, width); }
    void Spin(uint32_t turns) override { m_inner.Spin(turns); }
    // The base class's loop, counting the reads that only wait as AddressMapBus does.
    uint32_t ReadUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads) override {
        uint32_t v = 0;
        for (uint32_t n = 0; n < max_reads; ++n) {
            if (n != 0) ++m_poll_waits;
            v = Read(addr, width);
            if ((v & mask) == want) break;
        }
        return v;
    }
    uint64_t PollWaits() const { return m_poll_waits; }

private:
    hw::Bus& m_inner;
    uint64_t m_poll_waits = 0;
};

// Byte-order helpers for devices that keep big-endian storage: value of
// `width` bytes at `p`, most significant byte first, as the target's bus sees it.
// Inline: every block-RAM access of the processor goes through them.
inline uint32_t LoadBE(const uint8_t* p, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = v << 8 | p[i];
    return v;
}
inline void StoreBE(uint8_t* p, uint32_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}
// The low `keep` bytes (1 or 2) of each of n 16-bit words, most significant
// first: what a run of port reads stores (see hw::Bus::ReadPortBE).
inline void StoreWordsBE(uint8_t* dst, const uint16_t* words, size_t n, unsigned keep) {
    if (keep == 1) {
        for (size_t k = 0; k < n; ++k) dst[k] = static_cast<uint8_t>(words[k]);
    } else {
        for (size_t k = 0; k < n; ++k) {
            dst[2 * k] = static_cast<uint8_t>(words[k] >> 8);
            dst[2 * k + 1] = static_cast<uint8_t>(words[k]);
        }
    }
}

}  // namespace sim
