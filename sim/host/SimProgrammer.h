// A whole simulated programmer: the virtual clock, the kernel, the bus with the
// FPGA registers and the memory controller, the CPU and the host of one job,
// installed as the platform the module runs on. It drives the module the way
// the host software does: load, link, calls on the algorithm, destroy, unload.
//
//   sim::SimProgrammer prog;             // board 1, accelerated FPGA
//   prog.Load();                         // fresh module statics, process started
//   sim::LinkResult link = prog.Link();  // link request answered with the algorithm
//   link.algorithm->Initialize();        // host calls run on the calling thread
//   prog.Destroy();
//   prog.Unload();
//
// Only one SimProgrammer may exist at a time: it installs the platform's seams.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "frame/LmAlgMain.h"
#include "sim/SimBus.h"
#include "sim/SimClock.h"
#include "sim/SimCpu.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/fpga/MemController.h"
#include "sim/fpga/NandFpga.h"
#include "sim/host/SimHost.h"
#include "sim/kernel/SimKernel.h"

class CVAlgorithm;

namespace sim {

struct ProgrammerConfig {
    int board = 1;                          // 1, 2, or 0 for a board the module cannot recognise
    uint8_t boot_wait_states = 3;           // FPGA chip-select wait states at start-up
    bool option_bit15 = false;              // bit 15 of the FPGA's option register
    uint16_t fpga_version = fpga::FPGA_ACCEL;
    uint8_t fpga_revision = 6;
    AlgoCreator creator = nullptr;          // nullptr: the device file's AlgoCreate
    SimTiming timing;
    fpga::NandFpgaConfig nand;              // the devices in the sockets, their faults, the FPGA's faults
    // The module's accesses one at a time through a SingleAccessBus, the bus
    // without its decode shortcut and the FPGA with single cycles: every fast
    // path off, for tests that hold the fast paths against it.
    bool single_accesses = false;
};

struct LinkResult {
    bool answered = false;
    CVAlgorithm* algorithm = nullptr;    // the pointer in the reply
    std::exception_ptr module_error;     // what ended the module's process, if anything did
    std::string Describe() const;
};

class SimProgrammer {
public:
    explicit SimProgrammer(const ProgrammerConfig& config = ProgrammerConfig());
    ~SimProgrammer();
    SimProgrammer(const SimProgrammer&) = delete;
    SimProgrammer& operator=(const SimProgrammer&) = delete;

    SimClock& Clock() { return m_clock; }
    const SimTiming& Timing() const { return m_timing; }
    SimKernel& Kernel() { return *m_kernel; }
    AddressMapBus& Bus() { return *m_bus; }
    // Reads of the module's polls that only wait for the hardware (on whichever bus it runs).
    uint64_t PollWaits() const { return m_single_bus ? m_single_bus->PollWaits() : m_bus->PollWaits(); }
    fpga::FpgaRegisters& Fpga() { return *m_fpga; }
    fpga::MemController& MemCtrl() { return *m_memctrl; }
    fpga::NandFpga& Nand() { return *m_nand; }
    NandDevice& Device(int dut) { return m_nand->Device(dut); }
    SimCpu& Cpu() { return *m_cpu; }
    SimHost& Host() { return *m_host; }

    // Loads the module afresh: statics back to load time, then its process
    // started with `entry` (the module's lm_alg_main unless a test gives another).
    void Load(void (*entry)() = &lm_alg_main);
    bool Loaded() const { return m_module_pid != 0; }
    PROCESS ModuleProcess() const { return m_module_pid; }
    PROCESS HostProcess() const { return m_host_pid; }

    // Sends the link request with the host and waits for the answer; no answer
    // when the module can no longer send one.
    LinkResult Link();
    // The algorithm of the last answered link (NULL before, and after Destroy).
    CVAlgorithm* Algorithm() const { return m_algorithm; }
    // Sends the destroy request; true when it was answered.
    bool Destroy();
    // Sends any signal of `size` bytes to the module (a test's stray signal).
    // Like Link and Destroy, it returns once the module's process waits again.
    void SendToModule(SIGSELECT sig_no, OSBUFSIZE size);
    // The host software switches the job's sockets on in the DUT control
    // register (bits 12-15) before it starts the module; done at construction
    // and at every Load, after a test changed the host's job sockets.
    void SwitchJobSocketsOn();
    // Ends the module's process and joins it.
    void Unload();
    // What ended the module's process, if it ended by an exception.
    std::exception_ptr ModuleError() const;

private:
    union SIGNAL* WaitAnswer(SIGSELECT sig_no);

    ProgrammerConfig m_config;
    SimTiming m_timing;
    SimClock m_clock;
    std::unique_ptr<SimKernel> m_kernel;
    std::unique_ptr<AddressMapBus> m_bus;
    std::unique_ptr<SingleAccessBus> m_single_bus;
    std::unique_ptr<fpga::FpgaRegisters> m_fpga;
    std::unique_ptr<fpga::MemController> m_memctrl;
    std::unique_ptr<fpga::NandFpga> m_nand;
    std::unique_ptr<HostHardware> m_hardware;
    std::unique_ptr<SimCpu> m_cpu;
    std::unique_ptr<SimHost> m_host;
    PROCESS m_host_pid = 0;
    PROCESS m_module_pid = 0;
    CVAlgorithm* m_algorithm = nullptr;
};

// The message of an exception held in `e` (a HostException shows its code, file and line).
std::string DescribeException(const std::exception_ptr& e);

}  // namespace sim
