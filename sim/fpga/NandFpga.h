// The NAND side of the programmer's FPGA: four NAND devices on the gang bus and
// the registers that drive them, on top of the FPGA register file.
//
// Gang bus. A DUT takes part in a gang cycle when its bit is set both in the
// DUT enable register (bits 0-3) and in the DUT control register's active mask
// (bits 12-15, which the host's socket states drive); DUTs not taking part see
// nothing, their mismatch bits read 0 and their data registers keep their value.
// A write to the gang data port is one bus cycle: a command cycle while the CLE
// bit of the NAND control register is set, an address cycle while the ALE bit
// is set, a data-in cycle otherwise. The CLE and ALE bits are those of the pins
// the host was told about in NandPinsSet (bit pin - 160; this build's 189 and
// 188 until then). Each DUT receives the written value ORed with its own DUT
// address register: with the four registers loaded and 0 written, every DUT
// gets its own byte (an address cycle with a different row per DUT, or per-DUT
// page data); with the registers at 0 all get the written value.
//
// A read of the gang data port is one read cycle on the DUTs that take part;
// it returns bit i set when DUT i's word differs from the compare register in a
// bit that the compare-mask port leaves compared (bits set in the mask are not
// compared), and latches each DUT's word into its DUT data register. The
// single-socket read port reads the DUT selected in DUT control bits 8-9.
// On legacy-wired adapters (address mode bit 4) with pin control bit 6 set the
// data port only drives or samples the data pins: no NAND cycle happens.
//
// Chip enable per DUT: legacy wiring: NAND control bit i (set = CE high);
// with the extension pins on (socket control bit 14): extension-pin register
// bit 16 + i; otherwise the host's CE pin (8), common to all DUTs.
// Power: the devices are powered while supply A is on.
//
// Bus words are 16 bits; an x8 device answers in the low byte with the upper
// byte 0, and an absent device leaves the bus floating at 0xFFFF.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/SimBus.h"
#include "sim/SimClock.h"
#include "sim/fpga/BlockRam.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/fpga/PageSequencer.h"
#include "sim/fpga/StreamingUnit.h"
#include "sim/nand/NandDevice.h"

namespace sim::fpga {

constexpr int DUT_COUNT = 4;

// FPGA faults, as configuration, for the module's self-test failure paths.
struct FpgaFaults {
    struct StuckRegisterBits {
        uint32_t offset = 0;  // from B
        uint32_t ones = 0;
        uint32_t zeros = 0;
    };
    std::vector<StuckRegisterBits> stuck_registers;
    std::vector<BramStuckBit> bram_stuck_bits;
    bool sequencer_hangs = false;      // a started run never ends: the sequencer-timeout path
    bool stream_stuck_busy = false;    // the streaming unit's busy flag never clears
    uint32_t stream_error_flags = 0;   // error flags (0x800, 0x1000, 0x2000) of the first load
};

struct NandFpgaConfig {
    // By DUT index: DUT i sits in operator socket 4 - i.
    std::array<NandSocketConfig, DUT_COUNT> duts;
    FpgaFaults faults;
    int ce_pin = 8;
    uint64_t sequencer_timeout_ns = 5'000'000;  // a device busy longer than this fails its DUT's run
    uint64_t timer_tick_ns = 1000;              // the 16-bit timer counts microseconds
    // Every NAND cycle of a sequencer run driven on its own, and block RAM read
    // word by word: the reference that the burst paths must equal.
    bool single_cycles = false;

    NandSocketConfig& Socket(int operator_socket) { return duts[DUT_COUNT - operator_socket]; }
};

class NandFpga {
public:
    NandFpga(AddressMapBus& bus, FpgaRegisters& regs, SimClock& clock, const SimTiming& timing,
             const NandFpgaConfig& config = NandFpgaConfig());
    ~NandFpga();
    NandFpga(const NandFpga&) = delete;
    NandFpga& operator=(const NandFpga&) = delete;

    NandDevice& Device(int dut) { return *m_devices[dut]; }
    const NandDevice& Device(int dut) const { return *m_devices[dut]; }
    PageSequencer& Sequencer() { return m_sequencer; }
    StreamingUnit& Streaming() { return m_stream; }
    BlockRam& Bram() { return m_bram; }
    const NandFpgaConfig& Config() const { return m_config; }

    // --- what the host software does to the hardware ------------------------
    void HostPinSet(int pin, int level);
    void HostNandPinsSet(int we, int oe, int ale, int cle);
    void HostSupplySet(char supply, uint16_t level);
    // The DUT (0-3) that the single-socket read port reads (DUT control bits 8-9).
    void HostSelectReadDut(int dut);
    void SetSocketActive(int dut, bool active);
    void PowerDevices(bool on);
    void SetCePinLow(bool low) { m_ce_pin_low = low; }

    // --- the NAND bus, for the sequencer and the processor ports --------------
    uint8_t GangDuts() const;
    uint32_t AleMask() const { return m_ale_mask; }
    uint32_t CleMask() const { return m_cle_mask; }
    // One cycle on each DUT of `duts` at time `t`, DUT i with values[i].
    void Drive(NandCycleKind kind, uint8_t duts, const uint16_t values[DUT_COUNT], uint64_t t);
    void Drive(NandCycleKind kind, uint8_t duts, uint16_t value, uint64_t t);
    // One read cycle on each DUT of `duts`; out[i] for those DUTs.
    void Sample(uint8_t duts, uint16_t out[DUT_COUNT], uint64_t t);
    // n data-in cycles of `words` on each DUT of `duts`, one every `step` from
    // `t`; and n read cycles, DUT i's words into out[i]. Nothing can change the
    // chip enables during them, so each device takes its cycles as a burst
    // (one cycle at a time with single_cycles).
    void DriveData(uint8_t duts, const uint16_t* words, size_t n, uint64_t t, uint64_t step);
    void SampleData(uint8_t duts, uint16_t* const out[DUT_COUNT], size_t n, uint64_t t, uint64_t step);
    // The same read cycles, DUT i's words at words[i]: the device's own page
    // register where it can hand the burst over as it holds it, else out[i]
    // filled as SampleData fills it. Valid until the next cycle on the DUT.
    void SampleDataViews(uint8_t duts, uint16_t* const out[DUT_COUNT], const uint16_t* words[DUT_COUNT], size_t n,
                         uint64_t t, uint64_t step);
    bool SingleCycles() const { return m_config.single_cycles; }

    // Anomalies of every device that is present (for tests: enabled devices see none).
    std::vector<std::string> DeviceAnomalies() const;

private:
    void DefineRegisters();
    void UpdateChipEnables();
    bool DataPinsOnly() const;
    void WarnIfSequencerRuns(char kind, uint32_t addr);
    void OnGangWrite(uint32_t value);
    uint32_t OnGangRead();
    uint64_t GangReadSteadyUntil(uint64_t now);
    bool GangReadRun(uint32_t mask, uint32_t same, uint32_t max_reads, uint64_t first_ns, uint64_t step_ns,
                     uint32_t& last, uint32_t& reads);
    uint32_t OnSingleRead();
    bool SingleReadRun(uint8_t* dst, uint32_t count, unsigned keep, uint64_t first_ns, uint64_t step_ns);

    AddressMapBus& m_bus;
    FpgaRegisters& m_regs;
    SimClock& m_clock;
    const SimTiming& m_timing;
    NandFpgaConfig m_config;
    std::array<std::unique_ptr<NandDevice>, DUT_COUNT> m_devices;
    unsigned m_chip_enables = ~0u;  // the enables the devices were last told, by DUT bit
    BlockRam m_bram;
    StreamingUnit m_stream;
    TimerCounter m_timer;
    PageSequencer m_sequencer;
    uint32_t m_ale_mask;
    uint32_t m_cle_mask;
    bool m_ce_pin_low = false;
    std::vector<uint16_t> m_run_words;  // what a run of port reads takes from a device, kept from run to run
};

}  // namespace sim::fpga
