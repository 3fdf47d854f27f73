#include "support/ProgrammerFixture.h"

#include "frame/LM_Phapi.h"
#include "frame/ModuleLoad.h"
#include "support/TinyAlgorithm.h"

namespace test {

void FacadeTest::SetUp() {
    m_prog = std::make_unique<sim::SimProgrammer>(config);
    ResetModuleForNewLoad();
    LM_Phapi::LMRegisterAPI(&m_prog->Host());
}

void FacadeTest::TearDown() {
    m_prog.reset();
    ResetModuleForNewLoad();
}

AlgoCreator LinkedTest::Creator() { return &CreateTinyAlgInPool; }

void LinkedTest::SetUp() {
    config.creator = Creator();
    m_prog = std::make_unique<sim::SimProgrammer>(config);
    m_prog->Load();
    m_link = m_prog->Link();
    ASSERT_TRUE(m_link.answered) << m_link.Describe();
}

void LinkedTest::TearDown() {
    if (m_prog->Loaded()) {
        if (m_prog->Algorithm() != nullptr) {
            EXPECT_TRUE(m_prog->Destroy());
        }
        m_prog->Unload();
        EXPECT_EQ(m_prog->Kernel().LiveBuffers(), 0u) << "signal buffers left";
        EXPECT_EQ(m_prog->Host().LiveAllocations(), 0u) << "host heap blocks left";
    }
    m_prog.reset();
}

}  // namespace test
