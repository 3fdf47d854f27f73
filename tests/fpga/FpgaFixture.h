// A bare FPGA on a bus, with its four devices, driven by register accesses as
// the hardware layer would drive it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/hwio.h"
#include "sim/SimBus.h"
#include "sim/SimClock.h"
#include "sim/fpga/FpgaAddressMap.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/fpga/NandFpga.h"

namespace simtest {

using namespace sim;
using namespace sim::fpga;

class FpgaTest : public ::testing::Test {
protected:
    // This build's pins: ALE 188, CLE 189.
    static constexpr uint32_t ALE = 1u << (188 - 160);
    static constexpr uint32_t CLE = 1u << (189 - 160);

    void SetUp() override { Build(); }
    void TearDown() override;

    // (Re)builds the FPGA of `version`/`revision` with `config`, devices powered, CE low, all DUTs active.
    void Build(uint16_t version = 0xF111, uint8_t revision = 6);

    uint16_t R16(uint32_t off) { return HwReg16(Addr(off)).Read(); }
    uint32_t R32(uint32_t off) { return HwReg32(Addr(off)).Read(); }
    void W16(uint32_t off, uint16_t v) { HwReg16(Addr(off)).Write(v); }
    void W32(uint32_t off, uint32_t v) { HwReg32(Addr(off)).Write(v); }
    // At absolute bus addresses (streaming unit, page RAM, timer).
    uint32_t RA32(uint32_t addr) { return HwReg32(addr).Read(); }
    void WA32(uint32_t addr, uint32_t v) { HwReg32(addr).Write(v); }

    // Processor-driven cycles on the gang port.
    void Command(uint8_t c);
    void Address(uint8_t a);
    void AddressPerDut(const uint16_t bytes[4]);
    void Data(uint16_t v) { W16(GANG_PORT, v); }
    uint16_t GangRead(uint16_t expected, uint16_t mask = 0);
    // Command, the page address of `rows[i]` on DUT i (two column, two row cycles).
    void PageAddress(const uint32_t rows[4], uint16_t column = 0);
    void WaitUs(uint64_t us) { clock.AdvanceUs(us); }

    NandDevice& Dev(int dut) { return nand->Device(dut); }
    void LogAll() {
        for (int i = 0; i < 4; ++i) Dev(i).SetLogMode(NandDevice::LogMode::All);
    }
    // No device anomaly (absent devices see nothing) and no bus anomaly.
    void ExpectQuiet();
    std::string BusAnomalies() const;
    // What a run of reads leaves, for comparing fast and single paths: the
    // time and access count, the DUT data registers, device and bus anomalies.
    void AppendState(std::vector<std::string>& seen);

    SimClock clock;
    SimTiming timing;
    NandFpgaConfig config;
    std::unique_ptr<AddressMapBus> bus;
    std::unique_ptr<FpgaRegisters> regs;
    std::unique_ptr<NandFpga> nand;
};

// The sequencer's set-up as the hardware layer leaves it for a block-RAM pass
// on this build's device (x16, four address cycles, two-cycle read).
class SequencerTest : public FpgaTest {
protected:
    void SetUpRun(bool interleaved_verify = false);
    // Address set `second` with DUT i's row rows[i] (column 0).
    void LoadAddressSet(const uint32_t rows[4], bool second = false);
    // Page bytes into the first or second buffer (accelerated kinds, revision > 3).
    void LoadBuffer(const std::vector<uint8_t>& bytes, bool second = false);
    // Starts a run (0x100, 0x200 or 0x400) of `words` bus words and waits for its end.
    uint8_t RunAndWait(uint32_t start, uint32_t words, bool second = false);
    uint32_t bram_base = BRAM;
};

std::vector<uint8_t> PatternPage(uint32_t bytes, uint8_t seed);

}  // namespace simtest
