/*
 * Serves bus accesses to the register block through a per-byte slot index that Define fills and
 * every lookup uses. An access covering a whole register takes a short path; a narrower one is cut
 * from or merged into the register's big-endian bytes, and one that fits no register is recorded
 * as a bus anomaly. Stored values pass through Apply, so reads can return them without masking
 * again. Hooks, read-only masks and stuck bits can be set only on a register already defined,
 * because At throws otherwise.
 */
#include "sim/fpga/FpgaRegisters.h"

#include <stdexcept>

namespace sim::fpga {

FpgaRegisters::FpgaRegisters(AddressMapBus& bus) : m_bus(bus) {
    Define(NAND_CTRL, 4, "NAND_CTRL");
    Define(DUT_CTRL, 2, "DUT_CTRL");
    Define(SKT_CTRL, 2, "SKT_CTRL");
    Define(DUT_ENABLE, 2, "DUT_ENABLE", 0x000F);
    Define(ADDR_MODE, 2, "ADDR_MODE");
    Define(SCOPE, 2, "SCOPE");
    Define(PIN_CTRL2, 2, "PIN_CTRL2");
    Define(PIN_CTRL, 4, "PIN_CTRL");
    Define(PIN_MODE, 4, "PIN_MODE");
    Define(FPGA_VERSION, 4, "FPGA_VERSION");
    // An index, not a pointer, because later Define calls may reallocate m_regs.
    m_version_slot = static_cast<size_t>(SlotAt(FPGA_VERSION));
    SetReadOnly(FPGA_VERSION);
    for (uint32_t i = 0; i < 4; ++i) {
        Define(DUT_ADDR0 + 2 * i, 2, "DUT" + std::to_string(i) + "_ADDR");
        Define(DUT_DATA0 + 2 * i, 2, "DUT" + std::to_string(i) + "_DATA");
    }
    Define(GANG_PORT, 2, "GANG_PORT");
    Define(COMPARE, 2, "COMPARE");
    Define(AUX_PORT, 2, "AUX_PORT");
    Define(SINGLE_PORT, 2, "SINGLE_PORT");
    // Works despite the read-only mask, since Set bypasses it; the register then holds 0x0600F111.
    SetVersion(FPGA_ACCEL, 6);
}

// All checks come before the first change, so a rejected definition leaves the register file as it
// was.
void FpgaRegisters::Define(uint32_t offset, unsigned width, const std::string& name, uint32_t reset_value) {
    if (width != 2 && width != 4) throw std::logic_error("register " + name + ": width must be 2 or 4");
    if (offset % width != 0) throw std::logic_error("register " + name + ": misaligned");
    for (uint32_t b = offset; b < offset + width; ++b)
        if (SlotAt(b) >= 0) throw std::logic_error("register " + name + " overlaps " + m_hooks[SlotAt(b)].name);
    Reg r;
    r.offset = offset;
    r.width = width;
    r.value = reset_value & WidthMask(width);
    r.reset_value = r.value;
    // Growing fills gaps with -1: defining 0x20 after 0x18 leaves bytes 0x1C to 0x1F without a
    // register.
    if (m_slots.size() < offset + width) m_slots.resize(offset + width, -1);
    // The slot number is the index the push_back below will give the register, so this must run
    // first. Both vectors then grow together, because HooksOf finds the hooks by the register's
    // position.
    for (uint32_t b = offset; b < offset + width; ++b) m_slots[b] = static_cast<int16_t>(m_regs.size());
    m_regs.push_back(r);
    m_hooks.push_back(RegHooks{name, {}, {}, {}, {}, {}});
}

void FpgaRegisters::NoRegister(uint32_t offset) {
    throw std::logic_error("no FPGA register at offset " + std::to_string(offset));
}

void FpgaRegisters::OnRead(uint32_t offset, ReadHook hook) {
    Reg& r = At(offset);
    // The flag lets Read skip the hook table. It is taken before the move, which may leave the
    // hook empty; passing an empty hook detaches the old one.
    r.has_read_hook = static_cast<bool>(hook);
    HooksOf(r).on_read = std::move(hook);
}
void FpgaRegisters::OnWrite(uint32_t offset, WriteHook hook) {
    Reg& r = At(offset);
    r.has_write_hook = static_cast<bool>(hook);
    HooksOf(r).on_write = std::move(hook);
}
void FpgaRegisters::OnSteady(uint32_t offset, SteadyHook hook) { HooksOf(At(offset)).steady = std::move(hook); }
void FpgaRegisters::OnRun(uint32_t offset, RunHook hook) { HooksOf(At(offset)).run = std::move(hook); }
void FpgaRegisters::OnPortRun(uint32_t offset, PortHook hook) {
    Reg& r = At(offset);
    if (r.width != 2)
        throw std::logic_error("register " + HooksOf(r).name + ": runs of port reads need a 16-bit register");
    HooksOf(r).port_run = std::move(hook);
}
void FpgaRegisters::SetReadOnly(uint32_t offset, uint32_t mask) { At(offset).readonly = mask; }

// Replaces earlier masks instead of adding to them, and a bit in both masks reads 0. The stored
// value is changed at once, so clearing the masks later does not bring the old bits back; a write
// or Reset does.
void FpgaRegisters::StickBits(uint32_t offset, uint32_t ones, uint32_t zeros) {
    Reg& r = At(offset);
    r.stuck_ones = ones;
    r.stuck_zeros = zeros;
    r.value = Apply(r, r.value);
}

void FpgaRegisters::SetVersion(uint16_t version, uint8_t revision) {
    Set(FPGA_VERSION, uint32_t{revision} << 24 | version);
    // The new version also becomes the reset value, so Reset keeps it.
    At(FPGA_VERSION).reset_value = At(FPGA_VERSION).value;
}

void FpgaRegisters::Reset() {
    // Write hooks do not run here, so state kept by their owners is not told of the reset.
    for (Reg& r : m_regs) r.value = Apply(r, r.reset_value);
}

// Bus widths are powers of two: a mask, not a division, on every access.
bool FpgaRegisters::Misaligned(uint32_t offset, unsigned width) {
    return (width & (width - 1)) == 0 ? (offset & (width - 1)) != 0 : offset % width != 0;
}

FpgaRegisters::Reg* FpgaRegisters::Containing(uint32_t offset, unsigned width) {
    const int slot = SlotAt(offset);
    if (slot < 0) return nullptr;
    Reg& r = m_regs[slot];
    // The sum is 64-bit so that it cannot wrap. A 32-bit access at 0x04 finds DUT_CTRL but runs
    // past its two bytes, and so gets null.
    if (uint64_t{offset} + width > uint64_t{r.offset} + r.width) return nullptr;
    return &r;
}

uint32_t FpgaRegisters::Read(uint32_t offset, unsigned width) {
    if (Reg* whole = Whole(offset, width))  // a stored value has its stuck bits and width applied
        return whole->has_read_hook ? Apply(*whole, HooksOf(*whole).on_read(whole->value)) : whole->value;
    auto* hit = Containing(offset, width);
    if (hit == nullptr || Misaligned(offset, width)) {
        m_bus.RecordAnomaly('R', FPGA_BASE + offset, 0, width, "no FPGA register of this width here");
        return 0;
    }
    Reg& r = *hit;
    uint32_t stored = Apply(r, r.value);
    // The hook sees and answers the full register even when the access is narrower.
    uint32_t value = r.has_read_hook ? Apply(r, HooksOf(r).on_read(stored)) : stored;
    if (width == r.width) return value;
    uint8_t bytes[4];
    StoreBE(bytes, value, r.width);
    // With 0x0600F111 stored, a 16-bit read at 0x1A takes bytes 2 and 3 and returns 0xF111.
    return LoadBE(bytes + (offset - r.offset), width);
}

// A plain register answers what it holds until written; one with a read hook
// only as long as its steady hook says.
bool FpgaRegisters::SteadyUntil(uint32_t offset, unsigned width, uint64_t now, uint64_t& until_ns) {
    const Reg* r = Containing(offset, width);
    if (r == nullptr || Misaligned(offset, width)) return false;
    if (!r->has_read_hook) {
        until_ns = UINT64_MAX;
        return true;
    }
    const SteadyHook& steady = HooksOf(*r).steady;
    // Without a steady hook nothing bounds how long the answer holds, so until_ns stays untouched.
    if (!steady) return false;
    until_ns = steady(now);
    return true;
}

// Whole-register reads of a register without stuck bits, whose run hook can
// take them: what the bus sees is then the hook's answer in the register's width.
bool FpgaRegisters::ReadWhile(uint32_t offset, unsigned width, uint32_t mask, uint32_t same, uint32_t max_reads,
                              uint64_t first_ns, uint64_t step_ns, uint32_t& last, uint32_t& reads) {
    const Reg* r = Containing(offset, width);
    // Stuck bits rule this out because the run hook's answers do not pass through Apply.
    if (r == nullptr || r->offset != offset || r->width != width || r->stuck_ones != 0 || r->stuck_zeros != 0)
        return false;
    const RunHook& run = HooksOf(*r).run;
    return run && run(mask & WidthMask(width), same, max_reads, first_ns, step_ns, last, reads);
}

// Whole-register reads of a register without stuck bits, as ReadWhile.
bool FpgaRegisters::ReadPortBE(uint32_t offset, unsigned width, uint8_t* dst, uint32_t count, unsigned keep,
                               uint64_t first_ns, uint64_t step_ns) {
    const Reg* r = Containing(offset, width);
    if (r == nullptr || r->offset != offset || r->width != width || r->stuck_ones != 0 || r->stuck_zeros != 0)
        return false;
    const PortHook& port_run = HooksOf(*r).port_run;
    return port_run && port_run(dst, count, keep, first_ns, step_ns);
}

void FpgaRegisters::Write(uint32_t offset, uint32_t value, unsigned width) {
    if (Reg* whole = Whole(offset, width)) {
        const uint32_t previous = whole->value;
        whole->value = Apply(*whole, (value & ~whole->readonly) | (previous & whole->readonly));
        // Runs after the store, so the hook finds the new value in the register; it also runs when
        // the value did not change.
        if (whole->has_write_hook) HooksOf(*whole).on_write(whole->value, previous);
        return;
    }
    auto* hit = Containing(offset, width);
    if (hit == nullptr || Misaligned(offset, width)) {
        m_bus.RecordAnomaly('W', FPGA_BASE + offset, value, width, "no FPGA register of this width here");
        return;
    }
    Reg& r = *hit;
    uint32_t previous = r.value;
    uint32_t written = value & WidthMask(width);
    if (width != r.width) {
        uint8_t bytes[4];
        StoreBE(bytes, previous, r.width);
        // Overlays the written bytes on the old ones: 0xABCD written at 0x02 over 0x11223344 gives
        // 0x1122ABCD.
        StoreBE(bytes + (offset - r.offset), value, width);
        written = LoadBE(bytes, r.width);
    }
    r.value = Apply(r, (written & ~r.readonly) | (previous & r.readonly));
    if (r.has_write_hook) HooksOf(r).on_write(r.value, previous);
}

}  // namespace sim::fpga
