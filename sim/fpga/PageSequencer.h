// The page sequencer of the accelerated and QZ FPGAs: it programs or compares
// one whole page on every DUT taking part, from a page buffer, by itself.
//
// Registers (offsets from B): SM_CTRL 128, SM_COUNT 132, SM_START_ADDR 136,
// SM_COMP_Q 140, SM_SWITCH 144/148/152, SM_PIN_ROUTE 160, SM_BITERR 164,
// SM_BUSYWAIT 172, QZ_BRAM_OFFSET 176; the address sets at B + 0x12000 and the
// page buffers live in the block RAM (BlockRam.h).
//
// SM_CTRL. Read: the low byte is the run's state: 0x01 while a run goes on (and
// for ever when the sequencer hangs: the sequencer timeout), 0 when it ended
// well, bits 4-7 the DUTs that failed it (a device still busy after the
// sequencer's timeout, a program whose status shows the fail bit, a page that
// miscompares in interleaved verify). Bits 8-15 read 0 and writes to the low
// byte are ignored. Writing 0x100 starts a program run, 0x200 or 0x400 a
// compare run (both compare; 0x200 is what verify uses between page loads);
// the start bits do not stay set. 0x10000 holds the sequencer in reset while
// set: a run stops, the state, SM_COMP_Q and SM_BITERR read 0. 0x20000 is the
// data-input select (below).
//
// A run uses SM_COUNT (bits 0-2 address cycles, bit 4 two-cycle read, bit 5
// interleaved verify, 0x300 x8 / 0x400 x16 bus), SM_START_ADDR (bits 0-15 the
// length in bus words; bit 29 the second buffer and the second address set),
// the address set (word k = address cycle k, DUT i's byte in bits 8i..8i+7).
// Program run: 0x80, the address cycles, the data, 0x10; then the busy-poll
// delay (SM_BUSYWAIT in 48 MHz clocks, on the kinds that have it), 0x70 and
// status reads until every DUT is ready or the timeout passes; a DUT whose
// status has bit 0 set failed. With interleaved verify each DUT that passed is
// read back and compared. Compare run: 0x00, the address cycles, 0x30 when
// two-cycle, the same busy poll, 0x00 back to the data, then the data words
// compared under the compare-mask port: SM_COMP_Q gets the DUTs that differ,
// SM_BITERR the differing bits per DUT (0xF116: one byte per DUT, DUT i in bits
// 8i..8i+7, up to 255; other kinds: four bits per DUT in bits 4i..4i+3, up to
// 15), and on 0xF116 the record area one record per differing bus word
// (position << 16, DUT j's count of that word in bits 4j..4j+3), up to 255.
// The busy polls are not replayed cycle by cycle: a device sees the status
// command and the status read that finds it ready. Every cycle costs the NAND
// cycle time (25 ns); the run ends at the time of its last cycle, and SM_CTRL
// shows 0x01 until then. The run's device cycles happen on the run's own time
// line, starting at the start write: the processor should not drive the gang
// port until the run has ended (the model records an anomaly when it does).
//
// Where the data comes from: the data-input select (SM_CTRL bit 17) and the
// block-RAM multiplexer (streaming control register bits 30-31).
//   bit 17 = 1: the block RAM, the buffers the processor fills (CopyData2BRAM).
//     Accelerated kinds: the first buffer at B + 0x10000; the second (bit 29)
//     at the bus-word address in SM_START_ADDR bits 16-28 of the sequencer's
//     block-RAM space, where, above revision 3, BRAM3 (B + 0x14000) begins at
//     4096 words (x16) / 0x4000 bytes (x8), and below it the address counts from
//     B + 0x10000 (so 2048 words / 4096 bytes is 4096 bytes in).
//     QZ kind: its block RAM at B + 0x18000 (0x4800 bytes, a ring), from the
//     bus-word offset in QZ_BRAM_OFFSET (0, or half the RAM for the second
//     buffer).
//   bit 17 = 0: the streaming page RAM (QZ kind only), from the bus-word offset
//     in QZ_BRAM_OFFSET, wrapping at 0x4800 bytes. An FPGA without a streaming
//     unit has no such RAM: the run sees all ones and an anomaly is recorded.
//   On the QZ kind the multiplexer must be 2 for a run (the page RAMs' read port
//   goes to the sequencer); with 0 the run sees all ones and an anomaly is
//   recorded. Processor access to either RAM works with either value. The
//   other kinds ignore the multiplexer.
// So SM_SetSwitchMask(2, 1) serves the block-RAM passes of every kind and
// SM_SetSwitchMask(2, 0) the streaming pass of the QZ kind. (Bit 17 set thus
// means "block RAM", the opposite of what a reading of "data input 1" as
// "streaming" would suggest; the calls of both passes need it this way.)
//
// The run also checks the set-up a run needs, recording an anomaly when the
// switch registers do not carry it: SM_SWITCH0 the data mask of the bus width
// (0xFF / 0xFFFF), SM_SWITCH1 the ALE and CLE bits in use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimBus.h"
#include "sim/SimClock.h"
#include "sim/fpga/BlockRam.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/fpga/StreamingUnit.h"

namespace sim::fpga {

class NandFpga;

class PageSequencer {
public:
    static constexpr uint32_t CTRL_BUSY = 0x01;
    static constexpr uint32_t CTRL_STATE = 0xFF;
    static constexpr uint32_t CTRL_START_PROGRAM = 0x100;
    static constexpr uint32_t CTRL_START_COMPARE_INTERLEAVED = 0x200;
    static constexpr uint32_t CTRL_START_COMPARE = 0x400;
    static constexpr uint32_t CTRL_STARTS = 0x700;
    static constexpr uint32_t CTRL_RESET = 0x10000;
    static constexpr uint32_t CTRL_INPUT_BRAM = 0x20000;
    static constexpr uint32_t COUNT_ADDR_CYCLES = 0x7;
    static constexpr uint32_t COUNT_TWO_CYCLE_READ = 0x10;
    static constexpr uint32_t COUNT_INTERLEAVED_VERIFY = 0x20;
    static constexpr uint32_t COUNT_BUS_X16 = 0x400;
    static constexpr uint32_t START_LENGTH = 0xFFFF;
    static constexpr uint32_t START_SECOND = 0x20000000;
    static constexpr uint32_t START_OFFSET_SHIFT = 16;
    // The second buffer's bus-unit offset: bits 16-28, and bit 30 as its bit 14.
    // An x8 device on an accelerated FPGA above revision 3 has its second
    // buffer 0x4000 bytes in, which the hardware layer writes as 0x4000 << 16;
    // that value does not fit bits 16-28, so the sequencer takes bit 30 (beyond
    // the second-buffer flag in bit 29) as part of the offset.
    static constexpr uint32_t START_OFFSET = 0x5FFF0000;
    static constexpr uint64_t BUSYWAIT_CLOCK_HZ = 48'000'000;

    PageSequencer(NandFpga& fpga, AddressMapBus& bus, FpgaRegisters& regs, BlockRam& bram, StreamingUnit& stream,
                  SimClock& clock, const SimTiming& timing, uint64_t timeout_ns);

    void SetHangs(bool on) { m_hangs = on; }
    bool Running(uint64_t now) const { return now < m_run_end; }
    uint64_t RunEnd() const { return m_run_end; }
    uint64_t Runs() const { return m_runs; }
    // The state byte of SM_CTRL at `now`.
    uint8_t State(uint64_t now) const;

private:
    struct Run {
        bool program;
        unsigned width;       // 8 or 16
        uint16_t data_mask;   // bits of a bus word on this width
        uint8_t duts;
        std::vector<std::array<uint8_t, 4>> address;
        std::vector<uint16_t> words;
        bool two_cycle_read;
        bool interleaved_verify;
    };

    // What each DUT returned of a page, by DUT: the words, in the DUT's own
    // page register or in the buffer kept for it.
    struct PageWords {
        std::array<std::vector<uint16_t>, 4> buffers;
        const uint16_t* words[4] = {};
    };

    void DefineRegisters();
    void OnCtrlWrite(uint32_t value, uint32_t previous);
    void Start(uint32_t start_bits, uint64_t now);
    void Reset();
    bool CheckSetUp(const Run& run);
    std::vector<uint16_t> PageData(uint32_t start, unsigned width, uint32_t length);
    bool ReadBufferWhole(const FpgaKind& kind, uint32_t base, uint32_t boundary, unsigned unit,
                         std::vector<uint16_t>& words);
    uint16_t Word(uint32_t byte_offset_from_b, bool ring_qz, bool stream_ram, uint32_t ring_offset, unsigned width);
    void Address(const std::vector<std::array<uint8_t, 4>>& address, uint8_t duts, uint64_t& t);
    uint8_t WaitReady(uint8_t duts, uint16_t status[4], uint64_t& t);
    uint8_t ReadBack(const Run& run, uint8_t duts, uint64_t& t, PageWords& data);
    uint8_t Compare(const Run& run, uint8_t duts, const PageWords& data, bool record);
    void Anomaly(const std::string& what);

    NandFpga& m_fpga;
    AddressMapBus& m_bus;
    FpgaRegisters& m_regs;
    BlockRam& m_bram;
    StreamingUnit& m_stream;
    SimClock& m_clock;
    const SimTiming& m_timing;
    uint64_t m_timeout_ns;
    bool m_hangs = false;
    uint64_t m_run_end = 0;
    uint8_t m_state = 0;
    uint64_t m_runs = 0;
    // Buffers kept from run to run, so that a run allocates nothing.
    std::vector<uint16_t> m_words;
    std::vector<uint8_t> m_bytes;
    std::vector<std::array<uint8_t, 4>> m_address;
    // What m_words holds when it holds a page read whole from block RAM, so
    // that a run over the same unchanged bytes (a blank check's erased
    // pattern) takes them as they are.
    struct WholeRead {
        bool valid = false;
        uint64_t generation = 0;
        uint32_t base = 0, boundary = 0, length = 0;
        unsigned unit = 0;
        bool separate_second = false;
        bool operator==(const WholeRead& o) const {
            return valid && o.valid && generation == o.generation && base == o.base && boundary == o.boundary &&
                   length == o.length && unit == o.unit && separate_second == o.separate_second;
        }
    };
    WholeRead m_whole_read;
    PageWords m_data;
};

}  // namespace sim::fpga
