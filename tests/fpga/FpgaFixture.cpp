/*
 * Builds a simulated FPGA with four NAND devices and gives the tests the register sequences that
 * drive it. Register traffic goes through the installed hw bus, so Build must have installed one
 * before any helper runs. Processor-driven cycles pass through the gang port framed by CLE or ALE,
 * while the sequencer helpers load address sets and block RAM and then start a run. A sequencer
 * test sets up the run, loads addresses and data, and finally calls RunAndWait.
 */
#include "FpgaFixture.h"

#include <cstdio>

namespace simtest {

void FpgaTest::Build(uint16_t version, uint8_t revision) {
    // The old bus is uninstalled first, then the devices and registers go before the bus they were
    // built on; replacing the bus earlier would leave them referring to a destroyed object. This
    // order is what lets a test call Build again after changing config.
    hw::InstallBus(nullptr);
    nand.reset();
    regs.reset();
    bus = std::make_unique<AddressMapBus>(clock, timing);
    regs = std::make_unique<FpgaRegisters>(*bus);
    bus->Map(FPGA_BASE, REG_BLOCK_SIZE, *regs, "FPGA registers");
    regs->SetVersion(version, revision);
    nand = std::make_unique<NandFpga>(*bus, *regs, clock, timing, config);
    hw::InstallBus(bus.get());
    regs->Set(DUT_CTRL, 0xF000);
    nand->PowerDevices(true);
    nand->HostPinSet(8, 0);
}

void FpgaTest::TearDown() { hw::InstallBus(nullptr); }

void FpgaTest::Command(uint8_t c) {
    // Setting and clearing the latch bit by read-modify-write keeps the other control bits as they
    // were.
    W32(NAND_CTRL, R32(NAND_CTRL) | CLE);
    W16(GANG_PORT, c);
    W32(NAND_CTRL, R32(NAND_CTRL) & ~CLE);
}

void FpgaTest::Address(uint8_t a) {
    W32(NAND_CTRL, R32(NAND_CTRL) | ALE);
    W16(GANG_PORT, a);
    W32(NAND_CTRL, R32(NAND_CTRL) & ~ALE);
}

void FpgaTest::AddressPerDut(const uint16_t bytes[4]) {
    for (uint32_t i = 0; i < 4; ++i) W16(DUT_ADDR0 + 2 * i, bytes[i]);
    uint16_t enable = R16(DUT_ENABLE);
    // With the enable register at 0xFFFF each DUT takes the value of its own DUT_ADDR register,
    // and the 0 sent by Address merely drives the cycle. The former mask is put back for the
    // cycles that follow.
    W16(DUT_ENABLE, 0xFFFF);
    Address(0);
    W16(DUT_ENABLE, enable);
    for (uint32_t i = 0; i < 4; ++i) W16(DUT_ADDR0 + 2 * i, 0);
}

uint16_t FpgaTest::GangRead(uint16_t expected, uint16_t mask) {
    // Both registers must be set before the port read, which runs the cycle and returns one
    // mismatch bit per DUT. Bits set in the mask are ignored. The values stay in place for later
    // raw reads.
    W16(COMPARE, expected);
    W16(AUX_PORT, mask);
    return R16(GANG_PORT);
}

void FpgaTest::PageAddress(const uint32_t rows[4], uint16_t column) {
    // No command is sent here; callers issue 0x00 or 0x80 first. The column is common to all DUTs,
    // the row differs: row 0x0105 goes out as 0x05, then 0x01, and higher row bits are dropped.
    Address(static_cast<uint8_t>(column));
    Address(static_cast<uint8_t>(column >> 8));
    for (int shift : {0, 8}) {
        uint16_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint16_t>(rows[i] >> shift & 0xFF);
        AddressPerDut(b);
    }
}

std::string FpgaTest::BusAnomalies() const {
    std::string s;
    for (const BusAnomaly& a : bus->Anomalies()) {
        char where[32];
        std::snprintf(where, sizeof where, " at 0x%08X", a.addr);
        s += a.what + where + "; ";
    }
    return s;
}

void FpgaTest::AppendState(std::vector<std::string>& seen) {
    // Time and access count are taken first because the register reads below add to both. The bus
    // anomalies go last, where a caller can find them with back().
    seen.push_back("time " + std::to_string(clock.NowNs()) + " accesses " + std::to_string(bus->Accesses()));
    for (int i = 0; i < 4; ++i) seen.push_back("data " + std::to_string(R16(DUT_DATA0 + 2 * i)));
    for (const std::string& a : nand->DeviceAnomalies()) seen.push_back(a);
    seen.push_back(BusAnomalies());
}

void FpgaTest::ExpectQuiet() {
    for (const std::string& a : nand->DeviceAnomalies()) ADD_FAILURE() << a;
    EXPECT_TRUE(bus->Anomalies().empty()) << BusAnomalies();
}

void SequencerTest::SetUpRun(bool interleaved_verify) {
    W32(SM_COUNT, 4 | 0x10 | 0x400 | (interleaved_verify ? 0x20 : 0));
    W32(SM_SWITCH0, 0xFFFF);
    W32(SM_SWITCH1, ALE | CLE | 0x08000000);
    W32(SM_SWITCH2, 2);
    W32(SM_CTRL, R32(SM_CTRL) | 0x20000);  // data input: block RAM
    // Bits 31 and 30 are cleared before bit 31 is set, so the field becomes 2 whatever it held.
    WA32(MS_CTRL_ADDR, (RA32(MS_CTRL_ADDR) & 0x3FFFFFFF) | 0x80000000);  // multiplexer 2
}

void SequencerTest::LoadAddressSet(const uint32_t rows[4], bool second) {
    uint32_t words[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Each word carries one address cycle with DUT i in byte lane i. Rows 0x0105, 0x0206,
        // 0x0307, 0x0408 give words[2] = 0x08070605 and words[3] = 0x04030201; the column words
        // stay 0.
        words[2] |= (rows[i] & 0xFF) << (8 * i);
        words[3] |= (rows[i] >> 8 & 0xFF) << (8 * i);
    }
    for (uint32_t k = 0; k < 5; ++k) W32(SM_NAND_ADDR + (second ? 32 : 0) + 4 * k, words[k]);
}

void SequencerTest::LoadBuffer(const std::vector<uint8_t>& bytes, bool second) {
    // The second buffer is chosen by bram_base, whereas RunAndWait asks the register kind, so
    // bram_base must match the version that was built.
    uint32_t base = second ? (bram_base == BRAM ? BRAM3 : BRAM3_QZ) : bram_base;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t w = 0;
        // Bytes are packed most significant first and a short tail is filled with 0xFF: 12 34 56
        // becomes 0x123456FF.
        for (size_t j = 0; j < 4; ++j) w = w << 8 | (i + j < bytes.size() ? bytes[i + j] : 0xFF);
        W32(base + static_cast<uint32_t>(i), w);
    }
}

uint8_t SequencerTest::RunAndWait(uint32_t start, uint32_t words, bool second) {
    uint32_t start_addr = words & 0xFFFF;
    if (second) start_addr |= 0x20000000 | (KindOf(*regs).IsQZ() ? 2048u : 4096u) << 16;
    W32(SM_START_ADDR, start_addr);
    // The offset is written for the first buffer too, so that a value left by an earlier
    // second-buffer run does not carry over.
    if (KindOf(*regs).IsQZ()) W32(QZ_BRAM_OFFSET, second ? 4608 : 0);
    W32(SM_CTRL, R32(SM_CTRL) | start);
    uint32_t state = 0;
    // A low byte of 0x01 means still running. The poll is bounded, so a run that never ends
    // returns 0x01 to the caller instead of hanging the test.
    for (int i = 0; i < 1'000'000; ++i) {
        state = R32(SM_CTRL) & 0xFF;
        if (state != 0x01) break;
    }
    return static_cast<uint8_t>(state);
}

std::vector<uint8_t> PatternPage(uint32_t bytes, uint8_t seed) {
    std::vector<uint8_t> v(bytes);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        // The same seed gives the same page, with arithmetic wrapping modulo 2^32. The byte comes
        // from bits 16 to 23 because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

}  // namespace simtest
