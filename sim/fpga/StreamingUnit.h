// The QZ kind's mass-storage streaming unit: it loads image data from the
// host's stream, in units of 512 bytes ("pages" of the mass storage), into the
// streaming page RAM, a ring of 0x4800 bytes used as a double buffer of two
// 0x2000-byte halves, which the page sequencer reads (data input 0) and the
// processor sees at 0xFA824000.
//
// Registers at fixed addresses 0xFA800218..0xFA80024C (32-bit). The control
// register 0xFA800218: bit 10 busy (a load in progress, read only), bits 11-13
// error flags of the last load (read only, cleared by the next load strobe),
// bit 14 current half of the double buffer, bit 17 load strobe (self-clearing:
// a write with it set starts a load of (bits 24-29) + 1 units at the RAM
// address), bit 23 address wrap mode, bits 24-29 units per load - 1, bits 30-31
// the block-RAM multiplexer (0: the page RAMs are the processor's and the
// streaming unit's only; 2: the sequencer reads them; see PageSequencer.h).
// The RAM address register (FPGA base + 592) takes the byte address x 2 and
// reads back the current address x 2 with bits 0-2 cleared; loads advance it.
// Without wrap mode a load that reaches the RAM's end stops there with error
// flag 0x2000; a stream that runs dry ends the load with 0x800. A test can
// inject error flags into the next load and keep the busy flag stuck.
//
// When the host positions its stream (a seek or the end of a pass), the unit
// preloads one load's worth (16 units, 0x2000 bytes, after the unit's reset)
// into the current half: that is where a pass finds its first page.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "sim/SimBus.h"
#include "sim/SimClock.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/FpgaRegisters.h"

namespace sim::fpga {

class StreamingUnit : public BusDevice {
public:
    static constexpr uint32_t UNIT_BYTES = 512;
    static constexpr uint32_t HALF_BYTES = 0x2000;
    // Control register bits.
    static constexpr uint32_t CTRL_BUSY = 0x400;
    static constexpr uint32_t CTRL_ERROR_STREAM = 0x800;
    static constexpr uint32_t CTRL_ERROR_1000 = 0x1000;
    static constexpr uint32_t CTRL_ERROR_OVERRUN = 0x2000;
    static constexpr uint32_t CTRL_ERRORS = 0x3800;
    static constexpr uint32_t CTRL_HALF = 0x4000;
    static constexpr uint32_t CTRL_STROBE = 0x20000;
    static constexpr uint32_t CTRL_WRAP = 0x800000;
    static constexpr uint32_t CTRL_UNITS_SHIFT = 24;
    static constexpr uint32_t CTRL_UNITS = 0x3F000000;
    static constexpr uint32_t CTRL_MUX = 0xC0000000;
    static constexpr uint32_t CTRL_MUX2 = 0x80000000;

    // Fills `dst` with the next `bytes` of the host's stream; returns how many it had.
    using StreamReader = std::function<size_t(uint8_t* dst, size_t bytes)>;

    StreamingUnit(AddressMapBus& bus, FpgaRegisters& regs, SimClock& clock, const SimTiming& timing);

    void SetStreamReader(StreamReader reader) { m_reader = std::move(reader); }
    // Error flags (bits 11-13) the next load ends with, whatever the stream does.
    void InjectErrors(uint32_t flags) { m_injected_errors = flags & CTRL_ERRORS; }
    void SetStuckBusy(bool on) { m_stuck_busy = on; }
    // The host positioned its stream: preload one load into the current half.
    void StreamRestarted();

    BusDevice& PageRamView() { return m_ram_view; }
    uint8_t RamByte(uint32_t offset) const { return m_ram[offset % QZ_PAGE_RAM_SIZE]; }
    void SetRamByte(uint32_t offset, uint8_t v) { m_ram[offset % QZ_PAGE_RAM_SIZE] = v; }
    uint32_t Control() const;
    uint32_t Mux() const { return m_ctrl & CTRL_MUX; }
    uint32_t RamAddress() const { return m_addr; }
    uint64_t Loads() const { return m_loads; }
    // A register of the unit by its bus address, as the bus would read it.
    uint32_t Register(uint32_t addr) const;

    uint32_t Read(uint32_t offset, unsigned width) override;
    void Write(uint32_t offset, uint32_t value, unsigned width) override;

private:
    class RamView : public BusDevice {
    public:
        explicit RamView(StreamingUnit& unit) : m_unit(unit) {}
        uint32_t Read(uint32_t offset, unsigned width) override;
        void Write(uint32_t offset, uint32_t value, unsigned width) override;

    private:
        StreamingUnit& m_unit;
    };

    bool Busy() const { return m_stuck_busy || m_clock.NowNs() < m_busy_until; }
    bool IsRegister(uint32_t addr) const;
    void WriteControl(uint32_t value);
    void Load(uint32_t units);

    AddressMapBus& m_bus;
    FpgaRegisters& m_regs;
    SimClock& m_clock;
    const SimTiming& m_timing;
    RamView m_ram_view;
    std::vector<uint8_t> m_ram;
    StreamReader m_reader;
    uint32_t m_ctrl = 0;         // stored control bits (no busy, errors or strobe)
    uint32_t m_errors = 0;
    uint32_t m_injected_errors = 0;
    bool m_stuck_busy = false;
    uint64_t m_busy_until = 0;
    uint32_t m_addr = 0;         // RAM byte address of the next load
    uint64_t m_loads = 0;
    std::map<uint32_t, uint32_t> m_plain;  // the other registers of the unit
};

// The processor's 16-bit free-running timer at 0xFA20099C, advancing with virtual time.
class TimerCounter : public BusDevice {
public:
    TimerCounter(AddressMapBus& bus, const SimClock& clock, uint64_t tick_ns) : m_bus(bus), m_clock(clock), m_tick_ns(tick_ns) {}
    uint16_t Count() const { return static_cast<uint16_t>(m_clock.NowNs() / m_tick_ns); }
    uint32_t Read(uint32_t offset, unsigned width) override;
    void Write(uint32_t offset, uint32_t value, unsigned width) override;

private:
    AddressMapBus& m_bus;
    const SimClock& m_clock;
    uint64_t m_tick_ns;
};

}  // namespace sim::fpga
