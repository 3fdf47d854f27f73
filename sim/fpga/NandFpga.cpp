/*
 * Builds the four simulated NAND devices and turns reads and writes of the FPGA's NAND ports into
 * bus cycles on them. The constructor maps the memories and hooks the port registers, so a port
 * access lands in OnGangWrite, OnGangRead or OnSingleRead. These work out the taking-part DUTs and
 * the kind of cycle from the registers at that moment, then go through Drive or Sample, which
 * first bring the chip enables up to date. Runs of reads may be answered in one go by GangReadRun
 * and SingleReadRun, which must leave the same latched words and device positions as single reads
 * would. The page sequencer uses the same bus methods but passes its own cycle times, ahead of the
 * clock.
 */
#include "sim/fpga/NandFpga.h"

#include <algorithm>
#include <cstring>

#include "sim/fpga/FpgaAddressMap.h"

namespace sim::fpga {

namespace {

constexpr uint32_t DUT_CTRL_ACTIVE_SHIFT = 12;
constexpr uint32_t DUT_CTRL_READ_DUT_SHIFT = 8;
constexpr uint32_t ADDR_MODE_LEGACY = 0x10;
constexpr uint32_t PIN_CTRL_DATA_PINS = 0x40;
constexpr uint32_t SKT_CTRL_EXT_PINS = 0x4000;
constexpr uint32_t EXT_PIN_CE_SHIFT = 16;
// These pins hold until HostNandPinsSet names others; PinBit turns 188 into bit 28 and 189 into
// bit 29 of the NAND control register.
constexpr int THIS_BUILD_ALE = 188;
constexpr int THIS_BUILD_CLE = 189;

// A pin outside 160-191 has no bit in the NAND control register and gives 0, a mask that no
// register value can match.
uint32_t PinBit(int pin) { return pin >= 160 && pin <= 191 ? 1u << (pin - 160) : 0; }

}  // namespace

NandFpga::NandFpga(AddressMapBus& bus, FpgaRegisters& regs, SimClock& clock, const SimTiming& timing,
                   const NandFpgaConfig& config)
    : m_bus(bus),
      m_regs(regs),
      m_clock(clock),
      m_timing(timing),
      m_config(config),
      m_bram(bus, regs),
      m_stream(bus, regs, clock, timing),
      m_timer(bus, clock, config.timer_tick_ns),
      m_sequencer(*this, bus, regs, m_bram, m_stream, clock, timing, config.sequencer_timeout_ns),
      m_ale_mask(PinBit(THIS_BUILD_ALE)),
      m_cle_mask(PinBit(THIS_BUILD_CLE)) {
    // The devices come before the register hooks, because the hooks reach into m_devices on every
    // port access.
    for (int i = 0; i < DUT_COUNT; ++i) m_devices[i] = std::make_unique<NandDevice>(config.duts[i], timing);
    DefineRegisters();
    m_bus.Map(FPGA_BASE + BlockRam::WINDOW, BlockRam::WINDOW_SIZE, m_bram, "FPGA block RAM");
    m_bus.Map(MS_REG_FIRST, MS_REG_END - MS_REG_FIRST, m_stream, "streaming unit");
    m_bus.Map(QZ_PAGE_RAM_ADDR, QZ_PAGE_RAM_SIZE, m_stream.PageRamView(), "streaming page RAM");
    m_bus.Map(TIMER_ADDR, 2, m_timer, "timer counter");

    const FpgaFaults& f = config.faults;
    for (const auto& s : f.stuck_registers) m_regs.StickBits(s.offset, s.ones, s.zeros);
    m_bram.SetStuckBits(f.bram_stuck_bits);
    m_sequencer.SetHangs(f.sequencer_hangs);
    m_stream.SetStuckBusy(f.stream_stuck_busy);
    m_stream.InjectErrors(f.stream_error_flags);
}

// The bus was given references to members of this object, so the four windows are taken off it
// before those members are destroyed. The start addresses must stay the same as in the
// constructor's Map calls.
NandFpga::~NandFpga() {
    m_bus.Unmap(FPGA_BASE + BlockRam::WINDOW);
    m_bus.Unmap(MS_REG_FIRST);
    m_bus.Unmap(QZ_PAGE_RAM_ADDR);
    m_bus.Unmap(TIMER_ADDR);
}

void NandFpga::DefineRegisters() {
    m_regs.Define(EXT_PIN, 4, "EXT_PIN");
    m_regs.OnWrite(GANG_PORT, [this](uint32_t value, uint32_t) { OnGangWrite(value); });
    m_regs.OnRead(GANG_PORT, [this](uint32_t) { return OnGangRead(); });
    // With single_cycles the answer is steady only up to now, so no stretch of later reads is
    // claimed to give the same result.
    m_regs.OnSteady(GANG_PORT, [this](uint64_t now) { return m_config.single_cycles ? now : GangReadSteadyUntil(now); });
    // A false result declines the run. GangReadRun declines before it takes any data-out cycle, so
    // the same reads can still be made singly through OnGangRead.
    m_regs.OnRun(GANG_PORT, [this](uint32_t mask, uint32_t same, uint32_t max_reads, uint64_t first_ns,
                                   uint64_t step_ns, uint32_t& last, uint32_t& reads) {
        return !m_config.single_cycles && GangReadRun(mask, same, max_reads, first_ns, step_ns, last, reads);
    });
    m_regs.OnRead(SINGLE_PORT, [this](uint32_t) { return OnSingleRead(); });
    m_regs.OnPortRun(SINGLE_PORT, [this](uint8_t* dst, uint32_t count, unsigned keep, uint64_t first_ns,
                                         uint64_t step_ns) {
        return !m_config.single_cycles && SingleReadRun(dst, count, keep, first_ns, step_ns);
    });
    // A write here leaves an anomaly and nothing else: no device sees a cycle.
    m_regs.OnWrite(SINGLE_PORT, [this](uint32_t value, uint32_t) {
        m_bus.RecordAnomaly('W', Addr(SINGLE_PORT), value, 2, "the single-socket port is read only");
    });
}

// --- host side ------------------------------------------------------------------

void NandFpga::HostPinSet(int pin, int level) {
    // Only the level is stored. The devices learn of it at the next bus cycle, and only if neither
    // legacy wiring nor the extension pins override the common CE pin.
    if (pin == m_config.ce_pin) m_ce_pin_low = level == 0;
}

// The first two pins play no part in the simulation. ALE and CLE decide how OnGangWrite reads a
// write, and PageSequencer::CheckSetUp expects both to be routed.
void NandFpga::HostNandPinsSet(int, int, int ale, int cle) {
    m_ale_mask = PinBit(ale);
    m_cle_mask = PinBit(cle);
}

void NandFpga::HostSupplySet(char supply, uint16_t level) {
    if (supply == 'A') PowerDevices(level != 0);
}

void NandFpga::HostSelectReadDut(int dut) {
    const uint32_t field = 3u << DUT_CTRL_READ_DUT_SHIFT;
    // The shift binds tighter than the OR. For DUT 2, bits 8-9 are cleared and 0x200 is put in;
    // the active mask in bits 12-15 is kept.
    m_regs.Set(DUT_CTRL, (m_regs.Get(DUT_CTRL) & ~field) | (static_cast<uint32_t>(dut) & 3) << DUT_CTRL_READ_DUT_SHIFT);
}

void NandFpga::PowerDevices(bool on) {
    for (auto& d : m_devices) {
        // A device that is already on is not powered on again, so a second nonzero level on supply
        // A does not restart it.
        if (on && !d->Powered()) d->PowerOn(m_clock.NowNs());
        if (!on) d->PowerOff();
    }
}

// Needs dut in 0-3: DUT 1 is bit 13. Clearing the bit takes the DUT out of later gang cycles but
// leaves its power and chip enable alone.
void NandFpga::SetSocketActive(int dut, bool active) {
    uint32_t bit = 1u << (DUT_CTRL_ACTIVE_SHIFT + dut);
    uint32_t v = m_regs.Get(DUT_CTRL);
    m_regs.Set(DUT_CTRL, active ? v | bit : v & ~bit);
}

// --- the bus --------------------------------------------------------------------

uint8_t NandFpga::GangDuts() const {
    // With 0x5000 in the control register the active mask is 0x5; an enable register of 0x7 then
    // leaves 0x5, DUTs 0 and 2. The final mask drops whatever lies above the four DUT bits.
    uint32_t active = m_regs.Get(DUT_CTRL) >> DUT_CTRL_ACTIVE_SHIFT;
    return static_cast<uint8_t>(m_regs.Get(DUT_ENABLE) & active & 0xF);
}

// Every cycle asks; the devices are told only when an enable changes.
void NandFpga::UpdateChipEnables() {
    const bool legacy = (m_regs.Get(ADDR_MODE) & ADDR_MODE_LEGACY) != 0;
    const bool ext = (m_regs.Get(SKT_CTRL) & SKT_CTRL_EXT_PINS) != 0;
    // The order of precedence is legacy wiring, then extension pins, then the common CE pin. The
    // two register sources are active low, hence the complement: 0xE in the low bits of NAND
    // control enables DUT 0 alone.
    unsigned asserted = m_ce_pin_low ? 0xFu : 0u;
    if (legacy) asserted = ~m_regs.Get(NAND_CTRL) & 0xFu;
    else if (ext) asserted = ~(m_regs.Get(EXT_PIN) >> EXT_PIN_CE_SHIFT) & 0xFu;
    // m_chip_enables starts with all bits set, which no four-bit value equals, so the first cycle
    // always tells every device its enable.
    if (asserted == m_chip_enables) return;
    m_chip_enables = asserted;
    for (int i = 0; i < DUT_COUNT; ++i) m_devices[i]->SetChipEnable((asserted >> i & 1) != 0);
}

void NandFpga::Drive(NandCycleKind kind, uint8_t duts, const uint16_t values[DUT_COUNT], uint64_t t) {
    UpdateChipEnables();
    for (int i = 0; i < DUT_COUNT; ++i) {
        if ((duts >> i & 1) == 0) continue;
        NandDevice& d = *m_devices[i];
        switch (kind) {
            case NandCycleKind::Command: d.Command(static_cast<uint8_t>(values[i]), t); break;
            case NandCycleKind::Address: d.Address(static_cast<uint8_t>(values[i]), t); break;
            case NandCycleKind::DataIn: d.DataIn(values[i], t); break;
            // Nothing is driven for a read cycle; those go through Sample, which has somewhere to
            // put the words.
            case NandCycleKind::DataOut: break;
        }
    }
}

void NandFpga::Drive(NandCycleKind kind, uint8_t duts, uint16_t value, uint64_t t) {
    const uint16_t values[DUT_COUNT] = {value, value, value, value};
    Drive(kind, duts, values, t);
}

// Entries of out for DUTs not in duts are left as they were, so callers zero the array first if
// they read them all.
void NandFpga::Sample(uint8_t duts, uint16_t out[DUT_COUNT], uint64_t t) {
    UpdateChipEnables();
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((duts >> i & 1) != 0) out[i] = m_devices[i]->DataOut(t);
}

void NandFpga::DriveData(uint8_t duts, const uint16_t* words, size_t n, uint64_t t, uint64_t step) {
    if (m_config.single_cycles) {
        // Word k goes out at t + k * step, the same times that the burst below is given, so both
        // paths age the devices alike.
        for (size_t k = 0; k < n; ++k) Drive(NandCycleKind::DataIn, duts, words[k], t + k * step);
        return;
    }
    UpdateChipEnables();
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((duts >> i & 1) != 0) m_devices[i]->DataInBurst(words, n, t, step);
}

void NandFpga::SampleData(uint8_t duts, uint16_t* const out[DUT_COUNT], size_t n, uint64_t t, uint64_t step) {
    if (m_config.single_cycles) {
        for (size_t k = 0; k < n; ++k) {
            uint16_t words[DUT_COUNT] = {};
            Sample(duts, words, t + k * step);
            for (int i = 0; i < DUT_COUNT; ++i)
                if ((duts >> i & 1) != 0) out[i][k] = words[i];
        }
        return;
    }
    // One update is enough for the whole burst, since no register can change between its cycles.
    UpdateChipEnables();
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((duts >> i & 1) != 0) m_devices[i]->DataOutBurst(out[i], n, t, step);
}

void NandFpga::SampleDataViews(uint8_t duts, uint16_t* const out[DUT_COUNT], const uint16_t* words[DUT_COUNT],
                               size_t n, uint64_t t, uint64_t step) {
    // Starts as all the DUTs and loses each one whose device hands over its own register. With
    // duts 0x7 and only DUT 1 handing over, 0x5 is left to be copied.
    uint8_t copied = duts;
    if (!m_config.single_cycles) {
        UpdateChipEnables();
        for (int i = 0; i < DUT_COUNT; ++i) {
            if ((duts >> i & 1) == 0) continue;
            words[i] = m_devices[i]->TakeDataOut(n, t);
            if (words[i] != nullptr) copied &= static_cast<uint8_t>(~(1u << i));
        }
    }
    // Only the remaining DUTs are sampled. A DUT served by TakeDataOut has already given its n
    // words, and sampling it again would move it on a second time.
    SampleData(copied, out, n, t, step);
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((copied >> i & 1) != 0) words[i] = out[i];
}

bool NandFpga::DataPinsOnly() const {
    return (m_regs.Get(ADDR_MODE) & ADDR_MODE_LEGACY) != 0 && (m_regs.Get(PIN_CTRL) & PIN_CTRL_DATA_PINS) != 0;
}

void NandFpga::WarnIfSequencerRuns(char kind, uint32_t addr) {
    // This only records the clash; the calling port access still goes ahead.
    if (m_sequencer.Running(m_clock.NowNs()))
        m_bus.RecordAnomaly(kind, addr, 0, 2, "NAND bus access by the processor during a sequencer run");
}

void NandFpga::OnGangWrite(uint32_t value) {
    WarnIfSequencerRuns('W', Addr(GANG_PORT));
    // The write ends here without a command, address or data cycle, whatever CLE and ALE say.
    if (DataPinsOnly()) return;
    const uint32_t ctrl = m_regs.Get(NAND_CTRL);
    const bool cle = (ctrl & m_cle_mask) != 0;
    const bool ale = (ctrl & m_ale_mask) != 0;
    if (cle && ale) {
        m_bus.RecordAnomaly('W', Addr(GANG_PORT), value, 2, "gang write with CLE and ALE both set");
        return;
    }
    uint16_t values[DUT_COUNT];
    // The DUT address registers lie two bytes apart. Writing 0x30 with 0x01 in DUT 1's register
    // and 0 in the others gives DUT 1 0x31 and the rest 0x30.
    for (int i = 0; i < DUT_COUNT; ++i)
        values[i] = static_cast<uint16_t>(value | m_regs.Get(DUT_ADDR0 + 2 * static_cast<uint32_t>(i)));
    NandCycleKind kind = cle ? NandCycleKind::Command : ale ? NandCycleKind::Address : NandCycleKind::DataIn;
    Drive(kind, GangDuts(), values, m_clock.NowNs());
}

uint32_t NandFpga::OnGangRead() {
    WarnIfSequencerRuns('R', Addr(GANG_PORT));
    if (DataPinsOnly()) return 0;
    const uint32_t ctrl = m_regs.Get(NAND_CTRL);
    // Unlike a write with both latch bits set, the read is still carried out after the anomaly.
    if ((ctrl & (m_cle_mask | m_ale_mask)) != 0)
        m_bus.RecordAnomaly('R', Addr(GANG_PORT), ctrl, 2, "gang read with CLE or ALE set");
    const uint8_t duts = GangDuts();
    uint16_t words[DUT_COUNT] = {};
    Sample(duts, words, m_clock.NowNs());
    const uint16_t expected = static_cast<uint16_t>(m_regs.Get(COMPARE));
    // A set mask bit means not compared, hence the complement. With mask 0xFF00 and compare value
    // 0x00E0, a word of 0x12E0 counts as a match because only its low byte is looked at.
    const uint16_t compared = static_cast<uint16_t>(~m_regs.Get(AUX_PORT));
    uint32_t mismatch = 0;
    for (int i = 0; i < DUT_COUNT; ++i) {
        if ((duts >> i & 1) == 0) continue;
        // The word is latched whether or not it matches, so the host can read the actual data
        // after either outcome.
        m_regs.Set(DUT_DATA0 + 2 * static_cast<uint32_t>(i), words[i]);
        if (((words[i] ^ expected) & compared) != 0) mismatch |= 1u << i;
    }
    return mismatch;
}

// Gang reads answer the same mismatch bits and latch the same words as long
// as every DUT taking part keeps its output (a status poll while the devices
// work), nothing records an anomaly and the sequencer does not run.
uint64_t NandFpga::GangReadSteadyUntil(uint64_t now) {
    // Returning now means no steady stretch. These are the states in which each read records an
    // anomaly or makes no NAND cycle, so they are left to OnGangRead.
    if (m_sequencer.Running(now) || DataPinsOnly()) return now;
    if ((m_regs.Get(NAND_CTRL) & (m_cle_mask | m_ale_mask)) != 0) return now;
    const uint8_t duts = GangDuts();
    UpdateChipEnables();
    // The earliest change among the DUTs taking part bounds the stretch. With none taking part it
    // has no end, since such a read returns 0 each time.
    uint64_t until = UINT64_MAX;
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((duts >> i & 1) != 0) until = std::min(until, m_devices[i]->OutputSteadyUntil(now));
    return until;
}

namespace {

// The first k < n at which ((words[k] & keep) ^ expected) & compared is not
// 0, or n: four words at a time, where the test is the same in every lane.
uint32_t FirstMismatch(const uint16_t* words, uint32_t n, uint16_t keep, uint16_t expected, uint16_t compared) {
    // Folding both masks into one leaves a single AND and compare per word. If expected has a
    // compared bit outside keep, as 0x0140 has with keep 0xFF, want can never be met and the
    // result is 0, which is right for a device that answers 0 there.
    const uint16_t bits = keep & compared;
    const uint16_t want = expected & compared;
    // The multiplication copies a 16-bit value into four lanes without carries: 0x00FF becomes
    // 0x00FF00FF00FF00FF.
    const uint64_t bits4 = 0x0001000100010001ull * bits;
    const uint64_t want4 = 0x0001000100010001ull * want;
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        uint64_t four;
        std::memcpy(&four, words + k, sizeof four);  // only compared with lane-repeated patterns
        if ((four & bits4) != want4) break;
    }
    // Finds the exact word within the group of four that stopped the loop above, and also covers
    // the last n % 4 words.
    for (; k < n; ++k)
        if ((words[k] & bits) != want) return k;
    return n;
}

}  // namespace

// Gang reads one after another, as OnGangRead takes them, where none of them
// can record an anomaly and every DUT's words come as a burst: the mismatch
// of each word is worked out from the words the devices would answer, and the
// devices then give exactly the words up to the read that ends the run.
bool NandFpga::GangReadRun(uint32_t mask, uint32_t same, uint32_t max_reads, uint64_t first_ns, uint64_t step_ns,
                           uint32_t& last, uint32_t& reads) {
    // Every reason to decline is tested before the first burst, since a device that had already
    // given words could not take them back. max_reads must be at least 1, because the run's last
    // word is indexed as reads - 1.
    if (m_sequencer.Running(first_ns) || DataPinsOnly()) return false;
    if ((m_regs.Get(NAND_CTRL) & (m_cle_mask | m_ale_mask)) != 0) return false;
    const uint8_t duts = GangDuts();
    UpdateChipEnables();
    const uint16_t* words[DUT_COUNT] = {};
    for (int i = 0; i < DUT_COUNT; ++i)
        if ((duts >> i & 1) != 0 && !m_devices[i]->PeekDataOut(max_reads, first_ns, words[i])) return false;
    const uint16_t expected = static_cast<uint16_t>(m_regs.Get(COMPARE));
    const uint16_t compared = static_cast<uint16_t>(~m_regs.Get(AUX_PORT));
    auto word = [&](int i, uint32_t k) {
        // A null pointer after a successful peek stands for a DUT that leaves the bus floating; it
        // answers the same word at each k.
        return words[i] != nullptr ? static_cast<uint16_t>(words[i][k] & m_devices[i]->Geometry().WordMask())
                                   : NandDevice::FLOATING_BUS;
    };
    auto mismatch_at = [&](uint32_t k) {
        uint32_t m = 0;
        for (int i = 0; i < DUT_COUNT; ++i)
            if ((duts >> i & 1) != 0 && ((word(i, k) ^ expected) & compared) != 0) m |= 1u << i;
        return m;
    };
    if (same == 0) {
        // The usual run, reads while no DUT of the mask mismatches: it ends at
        // the first mismatch of any of them, found DUT by DUT.
        uint32_t end = max_reads;
        // Each search is limited to the end found so far, so a later DUT can only shorten the run.
        // If DUT 0 first mismatches at word 40, DUT 1 is searched in words 0-39 only.
        for (int i = 0; i < DUT_COUNT; ++i) {
            if (((duts & mask) >> i & 1) == 0) continue;
            // A floating word is the same throughout, so it mismatches at word 0 or nowhere.
            if (words[i] == nullptr)
                end = ((NandDevice::FLOATING_BUS ^ expected) & compared) != 0 ? 0 : end;
            else
                end = FirstMismatch(words[i], end, m_devices[i]->Geometry().WordMask(), expected, compared);
        }
        // The read that shows the mismatch belongs to the run: a mismatch at word 40 makes 41
        // reads.
        reads = end < max_reads ? end + 1 : max_reads;
    } else {
        for (reads = 0; reads < max_reads;) {
            const uint32_t m = mismatch_at(reads);
            ++reads;
            if ((m & mask) != same) break;
        }
    }
    std::vector<uint16_t>& taken = m_run_words;
    // The words themselves are not used again; the burst is there to move each device on by
    // exactly the reads made, and the buffer only receives them.
    taken.resize(reads);
    for (int i = 0; i < DUT_COUNT; ++i) {
        if ((duts >> i & 1) == 0) continue;
        const uint16_t final_word = word(i, reads - 1);
        m_devices[i]->DataOutBurst(taken.data(), reads, first_ns, step_ns);
        m_regs.Set(DUT_DATA0 + 2 * static_cast<uint32_t>(i), final_word);
    }
    // Covers every DUT taking part, not just those of mask, because that is what OnGangRead would
    // have returned for this read.
    last = mismatch_at(reads - 1);
    return true;
}

uint32_t NandFpga::OnSingleRead() {
    WarnIfSequencerRuns('R', Addr(SINGLE_PORT));
    const int dut = static_cast<int>(m_regs.Get(DUT_CTRL) >> DUT_CTRL_READ_DUT_SHIFT & 3);
    uint16_t words[DUT_COUNT] = {};
    // The one-bit mask comes from the read selection alone: the DUT enable and active bits do not
    // matter on this port, and nothing is compared.
    Sample(static_cast<uint8_t>(1u << dut), words, m_clock.NowNs());
    m_regs.Set(DUT_DATA0 + 2 * static_cast<uint32_t>(dut), words[dut]);
    return words[dut];
}

// Single-socket port reads one after another, as OnSingleRead takes them:
// nothing they do can change the chip enables or start the sequencer, so the
// selected device gives its data-out cycles as one burst (which runs cycle by
// cycle wherever a single cycle could differ) and the last word stays latched.
bool NandFpga::SingleReadRun(uint8_t* dst, uint32_t count, unsigned keep, uint64_t first_ns, uint64_t step_ns) {
    // An empty run is declined because the last word, count - 1, has to be latched.
    if (count == 0 || m_sequencer.Running(first_ns)) return false;
    const int dut = static_cast<int>(m_regs.Get(DUT_CTRL) >> DUT_CTRL_READ_DUT_SHIFT & 3);
    UpdateChipEnables();
    // The device's page register where it hands the burst over as it holds it.
    const uint16_t* words = m_devices[dut]->TakeDataOut(count, first_ns);
    // Without a view of the page register, the words are fetched as a burst into the buffer kept
    // between runs.
    if (words == nullptr) {
        m_run_words.resize(count);
        m_devices[dut]->DataOutBurst(m_run_words.data(), count, first_ns, step_ns);
        words = m_run_words.data();
    }
    // The latch gets the full last word, as OnSingleRead leaves it; keep only affects what is
    // stored at dst.
    m_regs.Set(DUT_DATA0 + 2 * static_cast<uint32_t>(dut), words[count - 1]);
    StoreWordsBE(dst, words, count, keep);
    return true;
}

std::vector<std::string> NandFpga::DeviceAnomalies() const {
    std::vector<std::string> out;
    // Listed DUT by DUT, each entry prefixed with its index as in "DUT2: ".
    for (int i = 0; i < DUT_COUNT; ++i)
        for (const NandAnomaly& a : m_devices[i]->Anomalies()) out.push_back("DUT" + std::to_string(i) + ": " + a.what);
    return out;
}

}  // namespace sim::fpga
