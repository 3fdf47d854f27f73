// Fixtures on the simulated programmer.
//
// FacadeTest: the module freshly loaded with the host registered with the
// facade directly, without the module's process: for tests of the module's
// parts (hardware layer, schemes) called on the test's own thread.
//
// LinkedTest: the whole module loaded and linked through its process with
// the algorithm of `Creator()`; the test calls the algorithm as the host does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "frame/CVAlgorithm.h"
#include "sim/host/SimProgrammer.h"

namespace test {

class FacadeTest : public ::testing::Test {
protected:
    // Change before SetUp (in the derived fixture's constructor) to pick the board or FPGA.
    sim::ProgrammerConfig config;

    void SetUp() override;
    void TearDown() override;

    sim::SimProgrammer& Prog() { return *m_prog; }
    sim::SimHost& Host() { return m_prog->Host(); }
    sim::SimKernel& Kernel() { return m_prog->Kernel(); }
    sim::fpga::FpgaRegisters& Fpga() { return m_prog->Fpga(); }

private:
    std::unique_ptr<sim::SimProgrammer> m_prog;
};

class LinkedTest : public ::testing::Test {
protected:
    sim::ProgrammerConfig config;

    // The creator the module's process runs; the tests' TinyAlg by default.
    virtual AlgoCreator Creator();
    void SetUp() override;
    void TearDown() override;

    sim::SimProgrammer& Prog() { return *m_prog; }
    sim::SimHost& Host() { return m_prog->Host(); }
    sim::SimKernel& Kernel() { return m_prog->Kernel(); }
    CVAlgorithm* Alg() { return m_link.algorithm; }

private:
    std::unique_ptr<sim::SimProgrammer> m_prog;
    sim::LinkResult m_link;
};

}  // namespace test
