// The FPGA's block-RAM window at B + 0x10000: the sequencer's two page buffers
// (BRAM at +0x10000 and BRAM3 at +0x14000 on the accelerated kinds), its two
// NAND address sets (+0x12000, five words each, the second 32 bytes after the
// first), the bit-error record area of the 0xF116 kind (+0x16000, 255 words),
// and the QZ kind's block RAM (+0x18000, 0x4800 bytes, its second half at
// +0x1A400). Which areas answer depends on the FPGA kind; an access elsewhere
// is a bus anomaly. Contents are bytes in the target's order (32-bit words
// most significant byte first). A test can stick bits of single cells to reach
// the self-test's failure paths; the sticking applies to every reader.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimBus.h"
#include "sim/fpga/FpgaKind.h"

namespace sim::fpga {

// One block-RAM bit that always reads `value`; offset is from B.
struct BramStuckBit {
    uint32_t offset = 0;
    unsigned bit = 0;
    bool value = false;
};

class BlockRam : public BusDevice {
public:
    // Offsets from B of the window and its areas.
    static constexpr uint32_t WINDOW = 0x10000;
    static constexpr uint32_t WINDOW_SIZE = 0x10000;
    static constexpr uint32_t BUFFER_SIZE = 0x2000;   // BRAM and BRAM3 each
    static constexpr uint32_t ADDR_SET_BYTES = 32;    // distance of the second address set
    static constexpr uint32_t ADDR_AREA_SIZE = 64;
    static constexpr uint32_t ERR_REC_WORDS = 255;
    static constexpr uint32_t QZ_RAM_SIZE = 0x4800;

    BlockRam(AddressMapBus& bus, const FpgaRegisters& regs);

    void SetStuckBits(const std::vector<BramStuckBit>& bits) {
        m_stuck = bits;
        ++m_generation;
    }

    // Model-side access by offset from B (no bus time); stuck bits apply to reads.
    uint8_t Byte(uint32_t offset_from_b) const;
    void SetByte(uint32_t offset_from_b, uint8_t v);
    uint32_t Word32(uint32_t offset_from_b) const;
    void SetWord32(uint32_t offset_from_b, uint32_t v);
    // The bytes [offset, offset + n) as every reader sees them.
    void CopyBytes(uint32_t offset_from_b, uint32_t n, uint8_t* dst) const;
    // The same bytes where they lie, or null where no stretch of memory holds
    // them as a reader sees them (stuck bits, or past the window's end).
    const uint8_t* View(uint32_t offset_from_b, uint32_t n) const;
    // Changes whenever what a reader sees of the areas other than the address
    // sets and the bit-error records may have changed: equal generations,
    // equal page-buffer contents.
    uint64_t Generation() const { return m_generation; }
    // Whether the area holding [offset, offset + width) exists on the current kind.
    bool Answers(uint32_t offset_from_b, unsigned width) const;
    bool Answers(const FpgaKind& kind, uint32_t offset_from_b, uint32_t width) const;

    uint32_t Read(uint32_t offset, unsigned width) override;
    void Write(uint32_t offset, uint32_t value, unsigned width) override;
    bool WriteRunBE(uint32_t offset, const uint8_t* src, uint32_t count, unsigned width) override;
    bool CompareRunBE(uint32_t offset, const uint8_t* expect, uint32_t count, unsigned width,
                      uint32_t& matched) override;

private:
    void Changed(uint32_t offset_from_b, uint32_t n);

    AddressMapBus& m_bus;
    const FpgaRegisters& m_regs;
    std::vector<uint8_t> m_mem;
    std::vector<BramStuckBit> m_stuck;
    uint64_t m_generation = 0;
};

}  // namespace sim::fpga
