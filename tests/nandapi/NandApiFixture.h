// The hardware layer on the simulated programmer: an FPGA of the kind a test
// chooses, the facade registered with the job's host, and the layer created in
// the aligned buffer pool as StdNand creates it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nandapi/NANDHardwareAPI.h"
#include "support/HostErrors.h"
#include "support/ProgrammerFixture.h"

namespace nandapi_test {

using test::Contains;
using test::HostErrorOf;

// A sequencer address set for this build's four cycles: two column cycles (0),
// then the two row bytes, DUT i's byte in bits 8i..8i+7 of each word.
inline void SequencerAddressSet(const uint32_t rows[4], uint32_t out[5]) {
    out[0] = out[1] = out[2] = out[3] = out[4] = 0;
    for (int i = 0; i < 4; ++i) {
        out[2] |= (rows[i] & 0xFF) << (8 * i);
        out[3] |= (rows[i] >> 8 & 0xFF) << (8 * i);
    }
}

class NandApiTest : public test::FacadeTest {
protected:
    // The programmer is built by Build or Start, with the FPGA kind of the test.
    void SetUp() override {}

    void TearDown() override {
        if (m_api != nullptr) m_api->DeleteObj();
        m_api = nullptr;
        if (m_built) FacadeTest::TearDown();
    }

    // The programmer with the FPGA of `version` and `revision` (and `config` as
    // the test left it), the layer created in the pool.
    void Build(uint16_t version, uint8_t revision) {
        config.fpga_version = version;
        config.fpga_revision = revision;
        FacadeTest::SetUp();
        m_built = true;
        m_api = NANDHardwareAPI::CreateObj();
        ASSERT_NE(m_api, nullptr);
    }

    // Build, then Initialize; the host error it raised, if any.
    std::optional<sim::HostException> Start(uint16_t version, uint8_t revision, bool legacy = false) {
        Build(version, revision);
        return HostErrorOf([&] { m_api->Initialize(&Host(), legacy); });
    }

    std::vector<std::string> DebugLines() { return Kernel().DebugLines(); }

    // This build's NAND pins.
    static constexpr PIN_NAME_E kCE = PIN_NAME_E(8), kWE = PIN_NAME_E(10), kOE = PIN_NAME_E(187),
                                kALE = PIN_NAME_E(188), kCLE = PIN_NAME_E(189);

    // Start, this build's pins, the devices powered and selected, every cycle logged.
    void StartOnBus(uint16_t version = 0xF111, uint8_t revision = 6) {
        auto error = Start(version, revision);
        ASSERT_FALSE(error) << error->message;
        m_api->InitPins(kCE, kWE, kOE, kALE, kCLE);
        Prog().Nand().PowerDevices(true);
        m_api->PinSet(kCE, PIN_LOW);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) Device(i).SetLogMode(sim::NandDevice::LogMode::All);
        WaitUs(100);
    }

    sim::NandDevice& Device(int dut) { return Prog().Device(dut); }
    void WaitUs(uint64_t us) { Prog().Clock().AdvanceUs(us); }

    // Processor-driven command cycle.
    void Command(uint8_t cmd) {
        m_api->SetCLE(true);
        m_api->m_GangPort = cmd;
        m_api->SetCLE(false);
    }
    // Two column cycles (0) and two row cycles, DUT i at rows[i].
    void PageAddress(const uint32_t rows[4]) {
        const uint16_t zero[4] = {0, 0, 0, 0};
        m_api->AddrWriteSet(zero);
        m_api->AddrWriteSet(zero);
        uint16_t low[4], high[4];
        for (int i = 0; i < 4; ++i) {
            low[i] = static_cast<uint16_t>(rows[i] & 0xFF);
            high[i] = static_cast<uint16_t>(rows[i] >> 8 & 0xFF);
        }
        m_api->AddrWriteSet(low);
        m_api->AddrWriteSet(high);
    }
    // A page read up to data output, as the module starts one (0x00, address, 0x30, tR).
    void StartPageRead(const uint32_t rows[4]) {
        Command(0x00);
        PageAddress(rows);
        Command(0x30);
        WaitUs(30);
    }
    // Anomalies of the devices and the bus (healthy use leaves both empty).
    std::vector<std::string> Anomalies() {
        std::vector<std::string> all = Prog().Nand().DeviceAnomalies();
        for (const auto& a : Prog().Bus().Anomalies()) all.push_back("bus: " + a.what);
        return all;
    }

    NANDHardwareAPI* m_api = nullptr;

private:
    bool m_built = false;
};

}  // namespace nandapi_test
