#include "sim/fpga/BlockRam.h"

#include <algorithm>

#include "sim/fpga/FpgaAddressMap.h"

namespace sim::fpga {

BlockRam::BlockRam(AddressMapBus& bus, const FpgaRegisters& regs) : m_bus(bus), m_regs(regs), m_mem(WINDOW_SIZE, 0) {}

bool BlockRam::Answers(uint32_t off, unsigned width) const { return Answers(KindOf(m_regs), off, width); }

bool BlockRam::Answers(const FpgaKind& kind, uint32_t off, uint32_t width) const {
    auto within = [&](uint32_t start, uint32_t size) {
        return off >= start && uint64_t{off} + width <= uint64_t{start} + size;
    };
    if (!kind.HasSequencer()) return false;
    if (within(SM_NAND_ADDR, ADDR_AREA_SIZE)) return true;
    if (kind.IsQZ()) return within(BRAM_QZ, QZ_RAM_SIZE);
    if (within(BRAM, BUFFER_SIZE) || within(BRAM3, BUFFER_SIZE)) return true;
    return kind.HasErrorRecords() && within(ERR_REC, ERR_REC_WORDS * 4);
}

uint8_t BlockRam::Byte(uint32_t off) const {
    uint8_t v = m_mem[(off - WINDOW) % WINDOW_SIZE];
    for (const BramStuckBit& s : m_stuck) {
        if (s.offset != off) continue;
        if (s.value) v = static_cast<uint8_t>(v | (1u << s.bit));
        else v = static_cast<uint8_t>(v & ~(1u << s.bit));
    }
    return v;
}

void BlockRam::CopyBytes(uint32_t off, uint32_t n, uint8_t* dst) const {
    if (const uint8_t* bytes = View(off, n)) {
        std::copy(bytes, bytes + n, dst);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) dst[i] = Byte(off + i);
}

const uint8_t* BlockRam::View(uint32_t off, uint32_t n) const {
    const uint32_t first = (off - WINDOW) % WINDOW_SIZE;
    if (!m_stuck.empty() || uint64_t{first} + n > WINDOW_SIZE) return nullptr;
    return m_mem.data() + first;
}

// The address sets and the bit-error records change with every run; the page
// buffers only when a page is copied in, which the generation stands for.
void BlockRam::Changed(uint32_t off, uint32_t n) {
    auto within = [&](uint32_t start, uint32_t size) {
        return off >= start && uint64_t{off} + n <= uint64_t{start} + size;
    };
    if (!within(SM_NAND_ADDR, ADDR_AREA_SIZE) && !within(ERR_REC, ERR_REC_WORDS * 4)) ++m_generation;
}

void BlockRam::SetByte(uint32_t off, uint8_t v) {
    m_mem[(off - WINDOW) % WINDOW_SIZE] = v;
    Changed(off, 1);
}

uint32_t BlockRam::Word32(uint32_t off) const {
    uint8_t b[4] = {Byte(off), Byte(off + 1), Byte(off + 2), Byte(off + 3)};
    return LoadBE(b, 4);
}

void BlockRam::SetWord32(uint32_t off, uint32_t v) {
    uint8_t b[4];
    StoreBE(b, v, 4);
    for (unsigned i = 0; i < 4; ++i) SetByte(off + i, b[i]);
}

uint32_t BlockRam::Read(uint32_t offset, unsigned width) {
    uint32_t off = WINDOW + offset;
    if (!Answers(off, width)) {
        m_bus.RecordAnomaly('R', FPGA_BASE + off, 0, width, "no block RAM here on this FPGA kind");
        return 0;
    }
    if (m_stuck.empty()) return LoadBE(m_mem.data() + offset, width);  // the bus keeps offset + width in the window
    uint8_t b[4];
    for (unsigned i = 0; i < width; ++i) b[i] = Byte(off + i);
    return LoadBE(b, width);
}

void BlockRam::Write(uint32_t offset, uint32_t value, unsigned width) {
    uint32_t off = WINDOW + offset;
    if (!Answers(off, width)) {
        m_bus.RecordAnomaly('W', FPGA_BASE + off, value, width, "no block RAM here on this FPGA kind");
        return;
    }
    StoreBE(m_mem.data() + offset, value, width);
    Changed(off, width);
}

}  // namespace sim::fpga

namespace sim::fpga {

// The bytes arrive in the order block RAM keeps them; a run that leaves the
// areas of this kind goes access by access, each recording its anomaly.
bool BlockRam::WriteRunBE(uint32_t offset, const uint8_t* src, uint32_t count, unsigned width) {
    const uint32_t off = WINDOW + offset;
    const uint64_t n = uint64_t{count} * width;
    if (n > WINDOW_SIZE || !Answers(KindOf(m_regs), off, static_cast<uint32_t>(n))) return false;
    std::copy(src, src + n, m_mem.begin() + offset);
    Changed(off, static_cast<uint32_t>(n));
    return true;
}

// Block RAM keeps its bytes in the order the expected bytes come in: the
// first differing byte names the first differing word. Stuck bits, or a run
// that leaves the areas of this kind, go access by access.
bool BlockRam::CompareRunBE(uint32_t offset, const uint8_t* expect, uint32_t count, unsigned width,
                            uint32_t& matched) {
    const uint32_t off = WINDOW + offset;
    const uint64_t n = uint64_t{count} * width;
    if (n > WINDOW_SIZE || !m_stuck.empty() || !Answers(KindOf(m_regs), off, static_cast<uint32_t>(n))) return false;
    const uint8_t* mem = m_mem.data() + offset;
    const size_t first_differing = static_cast<size_t>(std::mismatch(mem, mem + n, expect).first - mem);
    matched = static_cast<uint32_t>(first_differing / width);
    return true;
}

}  // namespace sim::fpga
