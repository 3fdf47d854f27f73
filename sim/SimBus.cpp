/*
 * Read and Write charge the clock, count the access, find the mapped region and hand its device an
 * offset from the region's start; a miss is recorded, and a read then returns 0. The run and poll
 * methods ask the device to answer many accesses in one call, or to promise a steady value, and
 * charge clock and counters as if each had been made. Nothing is charged before a refusal, so the
 * single accesses that follow count once.
 */
#include "sim/SimBus.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

AddressMapBus::AddressMapBus(SimClock& clock, const SimTiming& timing) : m_clock(clock), m_timing(timing) {}

void AddressMapBus::Map(uint32_t base, uint32_t size, BusDevice& device, const std::string& name) {
    // Summed in 64 bits: base 0xFFFFF000 with size 0x1000 ends at 0x100000000, which 32 bits would
    // wrap to 0 and hide an overlap.
    uint64_t end = uint64_t{base} + size;
    for (const auto& [b, r] : m_regions) {
        uint64_t e = uint64_t{b} + r.size;
        if (base < e && b < end) throw std::logic_error("bus range of " + name + " overlaps " + r.name);
    }
    m_regions[base] = Region{size, &device, name};
    m_last = nullptr;
}

void AddressMapBus::Unmap(uint32_t base) {
    m_regions.erase(base);
    // The remembered pointer may name the entry just erased; keeping it would let Decode read
    // freed memory.
    m_last = nullptr;
}

const AddressMapBus::Entry* AddressMapBus::DecodeMiss(uint32_t addr, unsigned width) const {
    const Entry* hit = DecodeLookup(addr, width);
    if (m_shortcut_on && hit != nullptr) m_last = hit;
    return hit;
}

const AddressMapBus::Entry* AddressMapBus::DecodeLookup(uint32_t addr, unsigned width) const {
    // upper_bound finds the first region starting above addr, so the one before it is the sole
    // candidate, as regions do not overlap. The access must fit whole: 4 bytes at 0x10FE miss a
    // region ending at 0x1100.
    auto it = m_regions.upper_bound(addr);
    if (it == m_regions.begin()) return nullptr;
    --it;
    if (uint64_t{addr} + width > uint64_t{it->first} + it->second.size) return nullptr;
    return &*it;
}

std::string AddressMapBus::DeviceAt(uint32_t addr) const {
    const auto* hit = Decode(addr, 1);
    return hit != nullptr ? hit->second.name : std::string();
}

uint32_t AddressMapBus::Read(uint32_t addr, unsigned width) {
    // The time is charged before the device is called, so the device sees the clock at the end of
    // the access; the run methods pass NowNs() + step as the first time to agree with this.
    m_clock.AdvanceNs(m_timing.bus_access_ns);
    ++m_accesses;
    const auto* hit = Decode(addr, width);
    if (hit == nullptr) {
        RecordAnomaly('R', addr, 0, width, "no device at this address");
        return 0;
    }
    return hit->second.device->Read(addr - hit->first, width);
}

void AddressMapBus::Write(uint32_t addr, uint32_t value, unsigned width) {
    m_clock.AdvanceNs(m_timing.bus_access_ns);
    ++m_accesses;
    const auto* hit = Decode(addr, width);
    if (hit == nullptr) {
        RecordAnomaly('W', addr, value, width, "no device at this address");
        return;
    }
    hit->second.device->Write(addr - hit->first, value, width);
}

void AddressMapBus::WriteRunBE(uint32_t addr, const uint8_t* src, uint32_t count, unsigned width) {
    const uint64_t bytes = uint64_t{count} * width;
    // Decoding the run as one wide access demands that a single region holds all of it; the size
    // check comes first because the cast would cut a longer run short.
    const Entry* hit = bytes <= UINT32_MAX ? Decode(addr, static_cast<unsigned>(bytes)) : nullptr;
    if (hit != nullptr && count != 0 && hit->second.device->WriteRunBE(addr - hit->first, src, count, width)) {
        m_clock.AdvanceNs(count * m_timing.bus_access_ns);
        m_accesses += count;
        return;
    }
    hw::Bus::WriteRunBE(addr, src, count, width);
}

// The reads made are those that matched and the one that differed, if any.
uint32_t AddressMapBus::CompareRunBE(uint32_t addr, const uint8_t* expect, uint32_t count, unsigned width) {
    const uint64_t bytes = uint64_t{count} * width;
    const Entry* hit = bytes <= UINT32_MAX ? Decode(addr, static_cast<unsigned>(bytes)) : nullptr;
    uint32_t matched = 0;
    if (hit != nullptr && count != 0 &&
        hit->second.device->CompareRunBE(addr - hit->first, expect, count, width, matched)) {
        // With 3 of 8 matched, 4 reads are charged, the fourth being the one that differed; with 8
        // matched, 8.
        const uint64_t reads = matched < count ? uint64_t{matched} + 1 : count;
        m_clock.AdvanceNs(reads * m_timing.bus_access_ns);
        m_accesses += reads;
        return matched;
    }
    return hw::Bus::CompareRunBE(addr, expect, count, width);
}

void AddressMapBus::ReadPortBE(uint32_t addr, unsigned width, uint8_t* dst, uint32_t count, unsigned keep) {
    const uint64_t step = m_timing.bus_access_ns;
    // A port is read at one address again and again, so decoding takes the width of one read, not
    // of the run.
    const Entry* hit = count != 0 ? Decode(addr, width) : nullptr;
    if (hit != nullptr &&
        hit->second.device->ReadPortBE(addr - hit->first, width, dst, count, keep, m_clock.NowNs() + step, step)) {
        m_clock.AdvanceNs(uint64_t{count} * step);
        m_accesses += count;
        return;
    }
    hw::Bus::ReadPortBE(addr, width, dst, count, keep);
}

// Counts from the read just made. With now 1000, step 200 and until 1600, (1600 - 1000 - 1) / 200
// gives 2: the reads at 1200 and 1400 repeat, while the one at 1600 falls on the limit and must be
// real.
uint64_t AddressMapBus::SteadyReads(uint32_t addr, unsigned width, uint64_t step, uint64_t left) {
    const Entry* hit = Decode(addr, width);
    uint64_t until = 0;
    const uint64_t now = m_clock.NowNs();
    if (hit == nullptr || step == 0 || !hit->second.device->SteadyUntil(addr - hit->first, width, now, until) ||
        until <= now)
        return 0;
    // The n-th read from here happens at now + n * step: those before `until` repeat the last.
    return std::min<uint64_t>((until - now - 1) / step, left);
}

// Each read is a real one unless the device promises that the reads to come
// answer the same until some time: those are charged and counted without
// being made, up to the read that would see a change.
uint32_t AddressMapBus::ReadUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads) {
    uint32_t v = 0;
    uint32_t reads = 0;
    while (reads < max_reads) {
        if (reads != 0) ++m_poll_waits;
        v = Read(addr, width);
        ++reads;
        if ((v & mask) == want) break;
        const uint64_t step = m_timing.bus_access_ns;
        // Capped at the reads left, so reads cannot pass max_reads. If that uses them up, v still
        // stands for the last read, since the skipped ones would have returned the same.
        const uint64_t same = SteadyReads(addr, width, step, max_reads - reads);
        m_clock.AdvanceNs(same * step);
        m_accesses += same;
        m_poll_waits += same;
        reads += static_cast<uint32_t>(same);
    }
    return v;
}

// As ReadUntil, each read that is not made followed by its spin; the reads
// are not poll waits (the module's own loop, not a wait of the bus).
uint32_t AddressMapBus::PollUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads,
                                  uint32_t turns) {
    uint32_t v = 0;
    uint32_t reads = 0;
    while (reads < max_reads) {
        v = Read(addr, width);
        ++reads;
        if ((v & mask) == want) break;
        const uint64_t step = m_timing.bus_access_ns + uint64_t{turns} * m_timing.spin_turn_ns;
        // Asked before Spin, while the clock still shows the time of the last read, from which the
        // steps are counted. Spin then charges the wait after that real read, and same * step the
        // skipped reads with theirs.
        const uint64_t same = SteadyReads(addr, width, step, max_reads - reads);
        Spin(turns);
        m_clock.AdvanceNs(same * step);
        m_accesses += same;
        m_spin_turns += same * turns;
        reads += static_cast<uint32_t>(same);
    }
    return v;
}

// The device may serve the run at once, or after its first read (the first
// data-out after a command, say): it is asked before the first read and
// again before the second, then the reads go one by one.
uint32_t AddressMapBus::ReadWhile(uint32_t addr, unsigned width, uint32_t mask, uint32_t same, uint32_t max_reads,
                                  uint32_t& reads) {
    const uint64_t step = m_timing.bus_access_ns;
    uint32_t v = 0;
    for (reads = 0; reads < max_reads;) {
        const Entry* hit = reads < 2 ? Decode(addr, width) : nullptr;
        uint32_t n = 0;
        if (hit != nullptr && hit->second.device->ReadWhile(addr - hit->first, width, mask, same, max_reads - reads,
                                                            m_clock.NowNs() + step, step, v, n)) {
            m_clock.AdvanceNs(uint64_t{n} * step);
            m_accesses += n;
            reads += n;
            return v;
        }
        v = Read(addr, width);
        ++reads;
        if ((v & mask) != same) break;
    }
    return v;
}

void AddressMapBus::Spin(uint32_t turns) {
    m_spin_turns += turns;
    m_clock.AdvanceNs(uint64_t{turns} * m_timing.spin_turn_ns);
}

void AddressMapBus::RecordAnomaly(char kind, uint32_t addr, uint32_t value, unsigned width, const std::string& what) {
    std::lock_guard<std::mutex> lock(m_anomaly_mutex);
    m_anomalies.push_back(BusAnomaly{kind, addr, value, width, what});
}

std::vector<BusAnomaly> AddressMapBus::Anomalies() const {
    std::lock_guard<std::mutex> lock(m_anomaly_mutex);
    // The copy is made under the lock, so later records or a clear do not disturb the caller's
    // list.
    return m_anomalies;
}

void AddressMapBus::ClearAnomalies() {
    std::lock_guard<std::mutex> lock(m_anomaly_mutex);
    m_anomalies.clear();
}

}  // namespace sim
