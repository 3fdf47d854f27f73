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

    NANDHardwareAPI* m_api = nullptr;

private:
    bool m_built = false;
};

}  // namespace nandapi_test
