// The hardware layer on the simulated programmer: an FPGA of a chosen kind,
// the facade registered with the job's host, and the layer created in the
// aligned buffer pool as StdNand creates it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "frame/ModuleLoad.h"
#include "nandapi/NANDHardwareAPI.h"
#include "sim/host/SimProgrammer.h"

namespace nandapi_test {

// The host error that `f` raised, or nothing.
template <typename F>
std::optional<sim::HostException> HostErrorOf(F&& f) {
    try {
        f();
    } catch (const sim::HostException& e) {
        return e;
    }
    return std::nullopt;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class NandApiTest : public ::testing::Test {
protected:
    // The programmer with the FPGA of `version` and `revision`, its host registered with the facade.
    void Build(uint16_t version, uint8_t revision) {
        sim::ProgrammerConfig config;
        config.fpga_version = version;
        config.fpga_revision = revision;
        m_prog = std::make_unique<sim::SimProgrammer>(config);
        ResetModuleForNewLoad();
        LM_Phapi::LMRegisterAPI(&Host());
        m_api = NANDHardwareAPI::CreateObj();
        ASSERT_NE(m_api, nullptr);
    }

    // Build, then Initialize; a host error is left to the caller's check.
    std::optional<sim::HostException> Start(uint16_t version, uint8_t revision, bool legacy = false) {
        Build(version, revision);
        return HostErrorOf([&] { m_api->Initialize(&Host(), legacy); });
    }

    void TearDown() override {
        if (m_api != nullptr) m_api->DeleteObj();
        m_api = nullptr;
    }

    sim::SimHost& Host() { return m_prog->Host(); }
    std::vector<std::string> DebugLines() { return m_prog->Kernel().DebugLines(); }

    std::unique_ptr<sim::SimProgrammer> m_prog;
    NANDHardwareAPI* m_api = nullptr;
};

}  // namespace nandapi_test
