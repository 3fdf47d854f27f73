// StdNand on the simulated programmer: the module loaded with this build's
// device file, linked through its process, and the algorithm called on the
// test's thread as the host calls it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/host/Job.h"
#include "sim/host/SimProgrammer.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"
#include "stdnand/RecordingScheme.h"
#include "support/HostErrors.h"
#include "support/ProgrammerFixture.h"

namespace sim {
// Cycles print as the device model formats them.
inline void PrintTo(const NandCycle& c, std::ostream* os) { *os << FormatCycles({c}); }
}  // namespace sim

namespace stdnand_test {

using test::AnyContains;
using test::Contains;
using test::HostErrorOf;

class StdNandTest : public test::LinkedTest {
protected:
    AlgoCreator Creator() override { return &AlgoCreate; }
    // Loads and links the module, unless the fixture defers it so that a test
    // can choose the devices and faults first (then the test calls Start).
    void SetUp() override {
        Knobs() = RecordingKnobs();
        if (!m_deferred) Start();
    }
    void Start() {
        test::LinkedTest::SetUp();
        m_started = true;
        // The plain skip scheme unless a test chooses another.
        Host().SetSetting("Bad block handling type", 1);
    }
    void TearDown() override {
        if (m_started) test::LinkedTest::TearDown();
    }
    void DeferStart() { m_deferred = true; }
    // For a test that ran its own Start and TearDown cycles.
    void SkipTearDown() { m_started = false; }

    // The device in operator socket 1 to 4, and its faults before Start.
    sim::NandDevice& Device(int socket) { return Prog().Device(MAX_SOCKET_NUM - socket); }
    sim::NandFaults& Faults(int socket) { return config.nand.Socket(socket).faults; }
    // Protocol anomalies of the devices (healthy use leaves none).
    std::vector<std::string> DeviceAnomalies() { return Prog().Nand().DeviceAnomalies(); }

    // The algorithm object behind the host's view.
    StdNand& Alg() { return *dynamic_cast<StdNand*>(test::LinkedTest::Alg()); }
    // Initialize as the host calls it; the host error it raised, if any.
    std::optional<sim::HostException> Init() {
        return HostErrorOf([&] { Alg().Initialize(); });
    }
    // Initialize, which must pass.
    void InitOk() {
        auto error = Init();
        ASSERT_FALSE(error) << error->what();
    }
    // Initialize and PowerUp, which must pass.
    void PowerUpOk() {
        ASSERT_NO_FATAL_FAILURE(InitOk());
        auto error = HostErrorOf([&] { Alg().PowerUp(); });
        ASSERT_FALSE(error) << error->what();
    }
    // The sockets' failures as "OP mask address data" texts, in report order.
    std::vector<std::string> Failures() {
        std::vector<std::string> out;
        for (const sim::SocketFailure& f : Host().SocketFailures()) {
            char text[80];
            std::snprintf(text, sizeof text, "%s 0x%X 0x%X 0x%X", sim::DevOpName(f.op).c_str(), f.mask, f.address, f.data);
            out.push_back(text);
        }
        return out;
    }

private:
    bool m_deferred = false;
    bool m_started = false;
public:
};

// Powered up, CE low, ready for bus sequences.
class PoweredUpTest : public StdNandTest {
protected:
    void SetUp() override {
        StdNandTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PowerUpOk());
        Alg().CELow();  // power-up leaves CE high
    }
    // From here on every device logs its command and address cycles.
    void LogCommands() {
        for (int s = 1; s <= 4; ++s) {
            Device(s).ClearCycleLog();
            Device(s).SetLogMode(sim::NandDevice::LogMode::CommandsAndAddresses);
        }
    }
};

}  // namespace stdnand_test
