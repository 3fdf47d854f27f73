/*
 * Simulates the FPGA's page sequencer, which programs a page or reads it back and compares it on
 * all selected DUTs at once. A start strobe written to SM_CTRL leads to Start, which collects the
 * set-up from registers and block RAM and carries out the whole run at once on a local time t that
 * runs ahead of the clock. Results are stored straight away, while the state byte reads busy until
 * the clock reaches the end of the run. PageData supplies the expected words, WaitReady and
 * ReadBack drive the devices through NandFpga, and Compare counts the differing bits. The word and
 * address buffers are moved into a run and back afterwards, so a finished run's page can be reused
 * by the next.
 */
#include "sim/fpga/PageSequencer.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "sim/fpga/FpgaKind.h"
#include "sim/fpga/NandFpga.h"
#include "sim/nand/NandCommands.h"

namespace sim::fpga {

namespace {

// Both limits are compared with positions in bus words; on x8 a bus word is one byte. 4096 x16
// words are 0x2000 bytes, so the x16 boundary lies at half the byte offset of the x8 one.
constexpr uint32_t SECOND_BUFFER_BOUNDARY_X16 = 4096;   // bus words
constexpr uint32_t SECOND_BUFFER_BOUNDARY_X8 = 0x4000;  // bytes

unsigned Bits(uint16_t v) { return static_cast<unsigned>(__builtin_popcount(v)); }

}  // namespace

PageSequencer::PageSequencer(NandFpga& fpga, AddressMapBus& bus, FpgaRegisters& regs, BlockRam& bram,
                             StreamingUnit& stream, SimClock& clock, const SimTiming& timing, uint64_t timeout_ns)
    : m_fpga(fpga), m_bus(bus), m_regs(regs), m_bram(bram), m_stream(stream), m_clock(clock), m_timing(timing),
      m_timeout_ns(timeout_ns) {
    DefineRegisters();
}

void PageSequencer::DefineRegisters() {
    m_regs.Define(SM_CTRL, 4, "SM_CTRL");
    m_regs.Define(SM_COUNT, 4, "SM_COUNT");
    m_regs.Define(SM_START_ADDR, 4, "SM_START_ADDR");
    m_regs.Define(SM_COMP_Q, 4, "SM_COMP_Q");
    m_regs.SetReadOnly(SM_COMP_Q);
    m_regs.Define(SM_SWITCH0, 4, "SM_SWITCH0");
    m_regs.Define(SM_SWITCH1, 4, "SM_SWITCH1");
    m_regs.Define(SM_SWITCH2, 4, "SM_SWITCH2");
    m_regs.Define(SM_PIN_ROUTE, 4, "SM_PIN_ROUTE");
    m_regs.Define(SM_BITERR, 4, "SM_BITERR");
    m_regs.SetReadOnly(SM_BITERR);
    m_regs.Define(SM_BUSYWAIT, 4, "SM_BUSYWAIT");
    m_regs.Define(QZ_BRAM_OFFSET, 4, "QZ_BRAM_OFFSET");
    // The stored state bits are dropped and worked out afresh at each read, so a run is seen to
    // end merely because the clock has moved on.
    m_regs.OnRead(SM_CTRL, [this](uint32_t stored) { return (stored & ~CTRL_STATE) | State(m_clock.NowNs()); });
    m_regs.OnWrite(SM_CTRL, [this](uint32_t value, uint32_t previous) { OnCtrlWrite(value, previous); });
    // The state reads busy until the run ends, then what the run left.
    m_regs.OnSteady(SM_CTRL, [this](uint64_t now) { return Running(now) ? m_run_end : UINT64_MAX; });
}

// m_state already holds the outcome of the run while it is still in progress; the busy value hides
// it until then.
uint8_t PageSequencer::State(uint64_t now) const { return Running(now) ? CTRL_BUSY : m_state; }

void PageSequencer::Anomaly(const std::string& what) {
    m_bus.RecordAnomaly('W', FPGA_BASE + SM_CTRL, 0, 4, "sequencer: " + what);
}

void PageSequencer::OnCtrlWrite(uint32_t value, uint32_t) {
    // The state byte and bits 8-15 are not stored: starts are strobes.
    m_regs.Set(SM_CTRL, value & ~uint32_t{0xFFFF});
    // Reset wins over start bits written in the same value.
    if ((value & CTRL_RESET) != 0) {
        Reset();
        return;
    }
    if ((value & CTRL_STARTS) != 0) Start(value & CTRL_STARTS, m_clock.NowNs());
}

// Clearing the end time also ends a hung run, whose end lies at UINT64_MAX. The page words kept
// for reuse are not touched, as they depend on block RAM and not on the run.
void PageSequencer::Reset() {
    m_run_end = 0;
    m_state = 0;
    m_regs.Set(SM_COMP_Q, 0);
    m_regs.Set(SM_BITERR, 0);
}

// Checks both registers even when the first is wrong, so one run can report both anomalies. Start
// ignores the result and carries on with the run.
bool PageSequencer::CheckSetUp(const Run& run) {
    bool ok = true;
    if (m_regs.Get(SM_SWITCH0) != run.data_mask) {
        Anomaly("switch register 0 does not hold the data mask of the bus width");
        ok = false;
    }
    uint32_t pins = m_fpga.AleMask() | m_fpga.CleMask();
    if ((m_regs.Get(SM_SWITCH1) & pins) != pins) {
        Anomaly("switch register 1 does not route the ALE and CLE pins");
        ok = false;
    }
    return ok;
}

uint16_t PageSequencer::Word(uint32_t byte_offset_from_b, bool qz, bool stream_ram, uint32_t ring_offset,
                             unsigned width) {
    unsigned n = width / 8;
    uint16_t v = 0;
    // The most significant byte comes first: 0x12 then 0x34 make 0x1234, and at width 8 the loop
    // takes one byte. stream_ram takes precedence over qz, and the two ring sources ignore
    // byte_offset_from_b.
    for (unsigned i = 0; i < n; ++i) {
        uint8_t b;
        if (stream_ram) b = m_stream.RamByte(ring_offset + i);
        else if (qz) b = m_bram.Byte(BRAM_QZ + (ring_offset + i) % QZ_PAGE_RAM_SIZE);
        else b = m_bram.Byte(byte_offset_from_b + i);
        v = static_cast<uint16_t>(v << 8 | b);
    }
    return v;
}

namespace {

// `count` 16-bit bus words from block-RAM bytes, each most significant byte
// first: the bytes copied as they are, then each word's two bytes swapped on a
// host that keeps the low byte first; both loops are ones the compiler turns
// into vector instructions, which the byte-by-byte assembly is not.
void BusWordsX16(const uint8_t* bytes, uint32_t count, uint16_t* out) {
    std::memcpy(out, bytes, size_t{count} * 2);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    // On a little-endian host the bytes 0x12 0x34 are loaded as 0x3412, and the swap makes 0x1234,
    // the same value that Word builds.
    for (uint32_t k = 0; k < count; ++k) out[k] = static_cast<uint16_t>(out[k] >> 8 | out[k] << 8);
#endif
}

}  // namespace

std::vector<uint16_t> PageSequencer::PageData(uint32_t start, unsigned width, uint32_t length) {
    const FpgaKind kind = KindOf(m_regs);
    const uint16_t ones = width == 16 ? 0xFFFF : 0xFF;
    const unsigned unit = width / 8;
    bool from_bram = (m_regs.Get(SM_CTRL) & CTRL_INPUT_BRAM) != 0;
    // Into the run's own buffer, kept from run to run.
    std::vector<uint16_t> words = std::move(m_words);
    const WholeRead last = m_whole_read;
    // Cleared up front, because most paths below overwrite the buffer. Only a whole read of block
    // RAM sets it again, so a later run never takes other contents for that page.
    m_whole_read.valid = false;
    if (kind.IsQZ()) {
        // Filled with ones first, so that the early return for a wrong multiplexer still gives a
        // page of the right length.
        words.assign(length, ones);
        if (m_stream.Mux() != StreamingUnit::CTRL_MUX2) {
            Anomaly("run on the QZ FPGA without the block-RAM multiplexer at 2");
            return words;
        }
        // The offset register counts bus words, so it is scaled to bytes here. The position then
        // wraps at the end of the page RAM and a page may start near its end.
        uint32_t ring = m_regs.Get(QZ_BRAM_OFFSET) * unit;
        for (uint32_t k = 0; k < length; ++k)
            words[k] = Word(0, true, !from_bram, (ring + k * unit) % QZ_PAGE_RAM_SIZE, width);
        return words;
    }
    if (!from_bram) {
        Anomaly("data input 0 (streaming page RAM) on an FPGA without streaming unit");
        words.assign(length, ones);
        return words;
    }
    // Without the second-buffer bit the page starts at bus word 0, whatever the offset field
    // holds.
    uint32_t base = (start & START_SECOND) != 0 ? (start & START_OFFSET) >> START_OFFSET_SHIFT : 0;
    uint32_t boundary = width == 16 ? SECOND_BUFFER_BOUNDARY_X16 : SECOND_BUFFER_BOUNDARY_X8;
    if (!m_fpga.SingleCycles()) {
        // These values together decide every word of the page. If they all equal those of the last
        // run, its buffer is returned unread; this relies on Generation() changing whenever the
        // block RAM's contents do.
        const WholeRead now{true, m_bram.Generation(), base, boundary, length, unit, kind.HasSeparateSecondBuffer()};
        if (now == last && words.size() == length) {
            m_whole_read = now;
            return words;
        }
        words.resize(length);
        if (ReadBufferWhole(kind, base, boundary, unit, words)) {
            m_whole_read = now;
            return words;
        }
    }
    // Reached with single_cycles or when some of the page lies outside block RAM. Words that
    // cannot be read keep their ones, and only the first of them is reported.
    words.assign(length, ones);
    bool reported = false;
    for (uint32_t k = 0; k < length; ++k) {
        uint32_t a = base + k;
        // On x16 with a separate second buffer, base 4000 and k = 100 give a = 4100, four words
        // past the boundary, so the word is read at BRAM3 + 8.
        uint32_t off = kind.HasSeparateSecondBuffer() && a >= boundary ? BRAM3 + (a - boundary) * unit : BRAM + a * unit;
        if (!m_bram.Answers(off, unit)) {
            if (!reported) Anomaly("page data beyond the block RAM");
            reported = true;
            continue;
        }
        words[k] = Word(off, false, false, 0, width);
    }
    return words;
}

// The page's bus words [base, base + words.size()) in one or two stretches of
// block RAM (below and above the second buffer's boundary), each read at once;
// false, with nothing read, when a stretch does not lie wholly in block RAM.
bool PageSequencer::ReadBufferWhole(const FpgaKind& kind, uint32_t base, uint32_t boundary, unsigned unit,
                                    std::vector<uint16_t>& words) {
    struct Stretch {
        uint32_t offset, first, count;
    };
    const uint32_t length = static_cast<uint32_t>(words.size());
    // Starts as one stretch holding the whole page and an empty second one, which is all that a
    // kind without a separate second buffer needs.
    Stretch stretches[2] = {{BRAM + base * unit, 0, length}, {0, length, 0}};
    if (kind.HasSeparateSecondBuffer() && base + length > boundary) {
        // On x16 with base 4000 and length 200, 96 words lie below the boundary and the other 104
        // start at BRAM3, going to words[96] onward. A base at or past the boundary leaves the
        // first stretch empty.
        const uint32_t below = base < boundary ? boundary - base : 0;
        stretches[0] = {BRAM + base * unit, 0, below};
        const uint32_t from = base < boundary ? 0 : base - boundary;
        stretches[1] = {BRAM3 + from * unit, below, length - below};
    }
    // Both stretches are tested before either is read, so the caller can fall back to reading word
    // by word from a clean start.
    for (const Stretch& s : stretches)
        if (s.count != 0 && !m_bram.Answers(kind, s.offset, s.count * unit)) return false;
    for (const Stretch& s : stretches) {
        if (s.count == 0) continue;
        const uint8_t* bytes = m_bram.View(s.offset, s.count * unit);
        // Where block RAM cannot show the bytes in place, they are copied out first.
        if (bytes == nullptr) {
            m_bytes.resize(size_t{s.count} * unit);
            m_bram.CopyBytes(s.offset, s.count * unit, m_bytes.data());
            bytes = m_bytes.data();
        }
        uint16_t* out = words.data() + s.first;
        if (unit == 2) BusWordsX16(bytes, s.count, out);
        else std::copy(bytes, bytes + s.count, out);
    }
    return true;
}

void PageSequencer::Start(uint32_t start_bits, uint64_t now) {
    // A refused start changes nothing of the run in progress, neither its end time nor its
    // outcome.
    if (Running(now)) {
        Anomaly("run started while the sequencer is busy");
        return;
    }
    if (!KindOf(m_regs).HasSequencer()) {
        Anomaly("run started on an FPGA without sequencer");
        return;
    }
    ++m_runs;
    if (m_hangs) {
        // A hung run touches no device; it stays busy until Reset sets the end time back to 0.
        m_run_end = UINT64_MAX;
        m_state = CTRL_BUSY;
        return;
    }
    const uint32_t count = m_regs.Get(SM_COUNT);
    const uint32_t start = m_regs.Get(SM_START_ADDR);
    Run run;
    run.address = std::move(m_address);  // its memory kept from run to run
    run.address.clear();
    run.program = (start_bits & CTRL_START_PROGRAM) != 0;
    if ((count & COUNT_BUS_X16) != 0) {
        run.width = 16;
    } else {
        // The run still goes ahead, as x8, after the anomaly.
        if ((count & 0x300) != 0x300) Anomaly("configuration register names no bus width");
        run.width = 8;
    }
    run.data_mask = run.width == 16 ? 0xFFFF : 0x00FF;
    run.duts = m_fpga.GangDuts();
    run.two_cycle_read = (count & COUNT_TWO_CYCLE_READ) != 0;
    run.interleaved_verify = (count & COUNT_INTERLEAVED_VERIFY) != 0;
    uint32_t set = (start & START_SECOND) != 0 ? BlockRam::ADDR_SET_BYTES : 0;
    for (uint32_t k = 0; k < (count & COUNT_ADDR_CYCLES); ++k) {
        // One 32-bit word holds one address cycle for all four DUTs, DUT 0 in the low byte:
        // 0x44332211 sends 0x11 to DUT 0 and 0x44 to DUT 3.
        uint32_t w = m_bram.Word32(SM_NAND_ADDR + set + 4 * k);
        run.address.push_back({static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
                               static_cast<uint8_t>(w >> 24)});
    }
    CheckSetUp(run);
    run.words = PageData(start, run.width, start & START_LENGTH);

    // Each step below moves t on by the time it takes. The clock itself is not advanced, so the
    // devices are given cycles at times still to come.
    uint64_t t = now;
    uint8_t failed = 0;
    if (run.program) {
        const uint64_t cyc = m_timing.nand_cycle_ns;
        m_fpga.Drive(NandCycleKind::Command, run.duts, nandcmd::PROGRAM, t);
        t += cyc;
        Address(run.address, run.duts, t);
        m_fpga.DriveData(run.duts, run.words.data(), run.words.size(), t, cyc);
        t += run.words.size() * cyc;
        m_fpga.Drive(NandCycleKind::Command, run.duts, nandcmd::PROGRAM_CONFIRM, t);
        t += cyc;
        uint16_t status[DUT_COUNT] = {};
        failed = WaitReady(run.duts, status, t);
        // A DUT fails either by timing out in WaitReady or by its own status word, and both end up
        // in the same bit.
        for (int i = 0; i < DUT_COUNT; ++i)
            if ((run.duts >> i & 1) != 0 && (status[i] & nandcmd::STATUS_FAIL) != 0) failed |= static_cast<uint8_t>(1u << i);
        // DUTs that have already failed are not read back, so the verify can only add failures
        // among the others.
        uint8_t live = run.duts & ~failed;
        if (run.interleaved_verify && live != 0) {
            PageWords& data = m_data;
            uint8_t timed_out = ReadBack(run, live, t, data);
            // A DUT that timed out during the read-back is marked failed without being compared.
            // The last argument keeps this verify from writing error records and the bit error
            // register.
            failed |= timed_out | Compare(run, live & ~timed_out, data, false);
        }
    } else {
        m_regs.Set(SM_COMP_Q, 0);
        m_regs.Set(SM_BITERR, 0);
        // Compare writes only as many records as it finds, so those of an earlier run are zeroed
        // first.
        if (KindOf(m_regs).HasErrorRecords())
            for (uint32_t r = 0; r < BlockRam::ERR_REC_WORDS; ++r) m_bram.SetWord32(ERR_REC + 4 * r, 0);
        PageWords& data = m_data;
        failed = ReadBack(run, run.duts, t, data);
        // A DUT that timed out is left out of this mask; it shows in the state byte instead.
        m_regs.Set(SM_COMP_Q, Compare(run, run.duts & ~failed, data, true));
    }
    // The failed DUTs go to the upper four bits: DUTs 0 and 2 give 0x50, and a run without
    // failures gives 0.
    m_state = static_cast<uint8_t>((failed & 0xF) << 4);
    m_run_end = t;
    // Must go back to m_words, since the next PageData may return this very buffer if its page is
    // unchanged.
    m_words = std::move(run.words);
    m_address = std::move(run.address);
}

// Sends each address cycle to all the DUTs at once, each getting its own byte, and leaves t at the
// first free cycle after them.
void PageSequencer::Address(const std::vector<std::array<uint8_t, 4>>& address, uint8_t duts, uint64_t& t) {
    for (const auto& cycle : address) {
        uint16_t v[DUT_COUNT] = {cycle[0], cycle[1], cycle[2], cycle[3]};
        m_fpga.Drive(NandCycleKind::Address, duts, v, t);
        t += m_timing.nand_cycle_ns;
    }
}

// Jumps straight to the time the slowest DUT is ready instead of polling, then takes one status
// word from each DUT.
uint8_t PageSequencer::WaitReady(uint8_t duts, uint16_t status[4], uint64_t& t) {
    const uint64_t cyc = m_timing.nand_cycle_ns;
    // Converts clock counts to nanoseconds. The 64-bit product comes before the division, which
    // keeps short delays from rounding to 0, and even a full 32-bit count does not overflow it.
    if (KindOf(m_regs).HasBusyPollDelay())
        t += uint64_t{m_regs.Get(SM_BUSYWAIT)} * 1'000'000'000 / BUSYWAIT_CLOCK_HZ;
    m_fpga.Drive(NandCycleKind::Command, duts, nandcmd::STATUS, t);
    t += cyc;
    const uint64_t deadline = t + m_timeout_ns;
    uint64_t ready_at = t;
    uint8_t timed_out = 0;
    for (int i = 0; i < DUT_COUNT; ++i) {
        if ((duts >> i & 1) == 0) continue;
        uint64_t busy_until = m_fpga.Device(i).BusyUntil();
        // An absent device never holds up the others; what it puts on the bus is sampled like any
        // status.
        if (!m_fpga.Device(i).Present()) busy_until = 0;
        if (busy_until > deadline) timed_out |= static_cast<uint8_t>(1u << i);
        else if (busy_until > ready_at) ready_at = busy_until;
    }
    // One DUT past the deadline stretches the wait to the full timeout for all of them, since they
    // share the bus.
    if (timed_out != 0) ready_at = deadline;
    t = ready_at;
    m_fpga.Sample(duts, status, t);
    t += cyc;
    return timed_out;
}

uint8_t PageSequencer::ReadBack(const Run& run, uint8_t duts, uint64_t& t, PageWords& data) {
    const uint64_t cyc = m_timing.nand_cycle_ns;
    m_fpga.Drive(NandCycleKind::Command, duts, nandcmd::READ, t);
    t += cyc;
    Address(run.address, duts, t);
    if (run.two_cycle_read) {
        m_fpga.Drive(NandCycleKind::Command, duts, nandcmd::READ_CONFIRM, t);
        t += cyc;
    }
    uint16_t status[DUT_COUNT] = {};
    uint8_t timed_out = WaitReady(duts, status, t);
    uint8_t live = duts & ~timed_out;
    // The status command left the devices answering with status; a bare READ command without
    // address cycles puts them back to page data. Timed-out DUTs get no further cycles.
    m_fpga.Drive(NandCycleKind::Command, live, nandcmd::READ, t);
    t += cyc;
    uint16_t* out[DUT_COUNT];
    for (int i = 0; i < DUT_COUNT; ++i) {
        // A live DUT's words are all sampled; the others read as 0.
        if ((live >> i & 1) != 0) data.buffers[i].resize(run.words.size());
        else data.buffers[i].assign(run.words.size(), 0);
        out[i] = data.buffers[i].data();
        data.words[i] = out[i];
    }
    // data.words may now point into a device's page register, so it has to be compared before that
    // DUT gets another cycle.
    m_fpga.SampleDataViews(live, out, data.words, run.words.size(), t, cyc);
    t += run.words.size() * cyc;
    return timed_out;
}

uint8_t PageSequencer::Compare(const Run& run, uint8_t duts, const PageWords& data, bool record) {
    const FpgaKind kind = KindOf(m_regs);
    // Bits set in the AUX port are not compared: an x16 run with 0xFF00 there is compared in the
    // low byte only.
    const uint16_t mask = static_cast<uint16_t>(run.data_mask & ~m_regs.Get(AUX_PORT));
    uint8_t miscompare = 0;
    uint32_t bits[DUT_COUNT] = {};
    uint32_t records = 0;
    // A DUT that returned the page word for word adds nothing: only the others are walked.
    uint8_t differ = 0;
    // This quick test ignores the mask, so a DUT that differs only in masked bits is still walked
    // below, where it adds nothing.
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((duts >> i & 1) != 0 && !std::equal(run.words.begin(), run.words.end(), data.words[i]))
            differ |= static_cast<uint8_t>(1u << i);
    for (size_t k = 0; differ != 0 && k < run.words.size(); ++k) {
        uint32_t rec = 0;
        for (int i = 0; i < DUT_COUNT; ++i) {
            if ((differ >> i & 1) == 0) continue;
            uint16_t diff = static_cast<uint16_t>((data.words[i][k] ^ run.words[k]) & mask);
            if (diff == 0) continue;
            miscompare |= static_cast<uint8_t>(1u << i);
            unsigned n = Bits(diff);
            bits[i] += n;
            // Each DUT has four bits in the record, so 16 wrong bits in one word are entered as
            // 15. The total in bits[i] takes the full count.
            rec |= (n > 15 ? 15u : n) << (4 * i);
        }
        // The word index goes in the upper half: three wrong bits on DUT 1 in word 5 give
        // 0x00050030. Once the records are full, further words still count towards the totals.
        if (record && rec != 0 && kind.HasErrorRecords() && records < BlockRam::ERR_REC_WORDS)
            m_bram.SetWord32(ERR_REC + 4 * records++, static_cast<uint32_t>(k) << 16 | rec);
    }
    if (record) {
        uint32_t biterr = 0;
        for (int i = 0; i < DUT_COUNT; ++i) {
            // Totals are capped so that one DUT cannot spill into the next one's field: at 255 in
            // a byte each with error records, otherwise at 15 in four bits each.
            if (kind.HasErrorRecords()) biterr |= (bits[i] > 255 ? 255u : bits[i]) << (8 * i);
            else biterr |= (bits[i] > 15 ? 15u : bits[i]) << (4 * i);
        }
        m_regs.Set(SM_BITERR, biterr);
    }
    return miscompare;
}

}  // namespace sim::fpga
