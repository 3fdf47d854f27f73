// StdNand on the simulated programmer: the module loaded with this build's
// device file, linked through its process, and the algorithm called on the
// test's thread as the host calls it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/host/SimProgrammer.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"
#include "support/HostErrors.h"
#include "support/ProgrammerFixture.h"

namespace stdnand_test {

using test::AnyContains;
using test::Contains;
using test::HostErrorOf;

class StdNandTest : public test::LinkedTest {
protected:
    AlgoCreator Creator() override { return &AlgoCreate; }
    // The plain skip scheme unless a test chooses another.
    void SetUp() override {
        test::LinkedTest::SetUp();
        Host().SetSetting("Bad block handling type", 1);
    }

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
};

}  // namespace stdnand_test
