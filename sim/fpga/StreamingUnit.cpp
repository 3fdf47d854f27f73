/*
 * Fills a ring of page RAM from the host's stream and answers bus accesses to the unit's
 * registers, that RAM and the timer. A load strobe and a repositioned stream both end in Load(),
 * which stores the bytes at once; the transfer time shows as a busy flag derived from the virtual
 * clock. The address register and the loads share m_addr, so a load continues where the previous
 * one stopped unless the address is set in between.
 */
#include "sim/fpga/StreamingUnit.h"

#include "sim/fpga/FpgaKind.h"

namespace sim::fpga {

namespace {

constexpr uint32_t kRegisters[] = {0xFA800218, 0xFA800224, 0xFA800228, 0xFA800230, 0xFA800234,
                                   0xFA80023C, 0xFA800240, 0xFA800248, 0xFA80024C};
constexpr uint32_t kAddrAlign = ~uint32_t{3};

}  // namespace

StreamingUnit::StreamingUnit(AddressMapBus& bus, FpgaRegisters& regs, SimClock& clock, const SimTiming& timing)
    : m_bus(bus), m_regs(regs), m_clock(clock), m_timing(timing), m_ram_view(*this), m_ram(QZ_PAGE_RAM_SIZE, 0xFF) {
    m_regs.Define(QZ_BRAM_ADDR, 4, "QZ_BRAM_ADDR");
    // Halved, wrapped into the RAM, then rounded down to a 32-bit word: 0x4006 gives 0x2003,
    // stored as 0x2000 and read back as 0x4000.
    m_regs.OnWrite(QZ_BRAM_ADDR, [this](uint32_t value, uint32_t) { m_addr = (value / 2) % QZ_PAGE_RAM_SIZE & kAddrAlign; });
    m_regs.OnRead(QZ_BRAM_ADDR, [this](uint32_t) { return (m_addr * 2) & ~uint32_t{7}; });
    // Without a control write, a preload thus takes 15 + 1 units, 0x2000 bytes.
    m_ctrl = 15u << CTRL_UNITS_SHIFT;
}

bool StreamingUnit::IsRegister(uint32_t addr) const {
    for (uint32_t r : kRegisters)
        if (r == addr) return true;
    return false;
}

uint32_t StreamingUnit::Control() const { return m_ctrl | m_errors | (Busy() ? CTRL_BUSY : 0); }

uint32_t StreamingUnit::Register(uint32_t addr) const {
    if (addr == MS_CTRL_ADDR) return Control();
    auto it = m_plain.find(addr);
    return it != m_plain.end() ? it->second : 0;
}

uint32_t StreamingUnit::Read(uint32_t offset, unsigned width) {
    uint32_t addr = MS_REG_FIRST + offset;
    if (width != 4 || !IsRegister(addr)) {
        m_bus.RecordAnomaly('R', addr, 0, width, "no streaming register of this width here");
        return 0;
    }
    return Register(addr);
}

void StreamingUnit::Write(uint32_t offset, uint32_t value, unsigned width) {
    uint32_t addr = MS_REG_FIRST + offset;
    if (width != 4 || !IsRegister(addr)) {
        m_bus.RecordAnomaly('W', addr, value, width, "no streaming register of this width here");
        return;
    }
    if (addr == MS_CTRL_ADDR) WriteControl(value);
    else m_plain[addr] = value;
}

void StreamingUnit::WriteControl(uint32_t value) {
    // Stored before the strobe is tested, so one write can set the unit count and start a load
    // with it; the bits stay even when a busy unit refuses the strobe.
    m_ctrl = value & ~(CTRL_BUSY | CTRL_ERRORS | CTRL_STROBE);
    if ((value & CTRL_STROBE) == 0) return;
    if (Busy()) {
        m_bus.RecordAnomaly('W', MS_CTRL_ADDR, value, 4, "load strobe while the streaming unit is busy");
        return;
    }
    Load(((m_ctrl & CTRL_UNITS) >> CTRL_UNITS_SHIFT) + 1);
}

void StreamingUnit::StreamRestarted() {
    m_addr = (m_ctrl & CTRL_HALF) != 0 ? HALF_BYTES : 0;
    Load(((m_ctrl & CTRL_UNITS) >> CTRL_UNITS_SHIFT) + 1);
}

void StreamingUnit::Load(uint32_t units) {
    m_errors = 0;
    ++m_loads;
    if (!KindOf(m_regs).IsQZ()) {
        m_bus.RecordAnomaly('W', MS_CTRL_ADDR, units, 4, "load strobe on an FPGA without streaming unit");
        return;
    }
    uint32_t bytes = units * UNIT_BYTES;
    // Bytes the reader does not deliver stay 0xFF and still go to the RAM, so a short stream
    // advances the address like a full one.
    std::vector<uint8_t> data(bytes, 0xFF);
    size_t got = m_reader ? m_reader(data.data(), bytes) : 0;
    if (got < bytes) m_errors |= CTRL_ERROR_STREAM;
    bool wrap = (m_ctrl & CTRL_WRAP) != 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        // Tested before each store, so filling the last byte is no error: without wrap, four units
        // from 0x4000 end at 0x4800 unflagged, and a fifth sets the overrun flag.
        if (m_addr >= QZ_PAGE_RAM_SIZE) {
            if (!wrap) {
                m_errors |= CTRL_ERROR_OVERRUN;
                break;
            }
            m_addr = 0;
        }
        m_ram[m_addr++] = data[i];
    }
    // A load that ends exactly at the RAM's end leaves m_addr one past it; in wrap mode it must
    // read back as 0.
    if (wrap) m_addr %= QZ_PAGE_RAM_SIZE;
    m_errors |= m_injected_errors;
    m_injected_errors = 0;
    // One 32-bit word per bus cycle.
    m_busy_until = m_clock.NowNs() + uint64_t{bytes / 4} * m_timing.nand_cycle_ns;
}

// Goes byte by byte, most significant first, so an access across the RAM's end continues at offset
// 0.
uint32_t StreamingUnit::RamView::Read(uint32_t offset, unsigned width) {
    uint8_t b[4];
    for (unsigned i = 0; i < width; ++i) b[i] = m_unit.RamByte(offset + i);
    return LoadBE(b, width);
}

void StreamingUnit::RamView::Write(uint32_t offset, uint32_t value, unsigned width) {
    uint8_t b[4];
    StoreBE(b, value, width);
    for (unsigned i = 0; i < width; ++i) m_unit.SetRamByte(offset + i, b[i]);
}

uint32_t TimerCounter::Read(uint32_t offset, unsigned width) {
    if (offset != 0 || width != 2) {
        m_bus.RecordAnomaly('R', TIMER_ADDR + offset, 0, width, "the timer counter is one 16-bit register");
        return 0;
    }
    return Count();
}

void TimerCounter::Write(uint32_t offset, uint32_t value, unsigned width) {
    m_bus.RecordAnomaly('W', TIMER_ADDR + offset, value, width, "the timer counter is read only");
}

}  // namespace sim::fpga
