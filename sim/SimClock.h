// The simulation's one virtual clock, in nanoseconds, and the time costs that
// advance it. Nothing in the simulated programmer sleeps for real: every
// register access, spin, delay and device operation adds its cost here, so the
// simulated time of an operation is a measured figure.
#pragma once

#include <atomic>
#include <cstdint>

namespace sim {

// Costs of the simulated programmer, each a setting of the simulation.
struct SimTiming {
    uint64_t bus_access_ns = 200;  // processor access to an FPGA register or port
    uint64_t spin_turn_ns = 80;    // one turn of an empty wait loop
    uint64_t nand_cycle_ns = 25;   // NAND bus cycle driven by the sequencer or streaming unit
    uint64_t t_read_ns = 25'000;   // tR
    uint64_t t_prog_ns = 200'000;  // tPROG
    uint64_t t_erase_ns = 700'000; // tBERS
    uint64_t t_reset_ns = 5'000;   // tRST
};

class SimClock {
public:
    uint64_t NowNs() const { return m_ns.load(std::memory_order_relaxed); }
    // One thread runs the simulation at a time (the kernel stand-in hands it
    // from process to process under its lock), so advancing needs no locked
    // add, which every bus access would pay; the clock stays atomic for the
    // threads that read it.
    void AdvanceNs(uint64_t ns) { m_ns.store(m_ns.load(std::memory_order_relaxed) + ns, std::memory_order_relaxed); }
    void AdvanceUs(uint64_t us) { AdvanceNs(us * 1000); }
    void AdvanceMs(uint64_t ms) { AdvanceNs(ms * 1000'000); }
    // The platform's 32-bit microsecond counter, wrapping as on the target.
    uint32_t MicrosecondCounter() const { return static_cast<uint32_t>(NowNs() / 1000); }
    void Set(uint64_t ns) { m_ns.store(ns, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_ns{0};
};

}  // namespace sim
