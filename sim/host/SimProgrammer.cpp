/*
 * Builds one simulated programmer from its clock, bus, FPGA, CPU, kernel and host, and installs
 * these as the platform the module runs on. The constructor wires the parts and makes the calling
 * thread the host's process. Load then starts the module on its own thread, and Link and Destroy
 * talk to it by signals. After each exchange the module is idle or ended, so the host's side reads
 * its state between turns. Unload ends the process, and the destructor takes the platform down
 * again.
 */
#include "sim/host/SimProgrammer.h"

#include <stdexcept>

#include "frame/LmAlgSignals.h"
#include "frame/ModuleLoad.h"
#include "platform/hwio.h"
#include "platform/ose.h"
#include "platform/ppc.h"
#include "sim/fpga/FpgaAddressMap.h"

namespace sim {

// The exception is rethrown because an exception_ptr shows its type only to a catch clause. A null
// pointer gives an empty string.
std::string DescribeException(const std::exception_ptr& e) {
    if (!e) return std::string();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

namespace {

// What the host's pin, supply, socket and stream calls do on the FPGA.
class FpgaHardware : public HostHardware {
public:
    explicit FpgaHardware(fpga::NandFpga& nand) : m_nand(nand) {}
    void PinSet(int pin, int level) override { m_nand.HostPinSet(pin, level); }
    void NandPinsSet(int we, int oe, int ale, int cle) override { m_nand.HostNandPinsSet(we, oe, ale, cle); }
    void SupplySet(char supply, uint16_t level) override { m_nand.HostSupplySet(supply, level); }
    void StreamPositioned() override { m_nand.Streaming().StreamRestarted(); }
    void ReadDutSelected(int dut) override { m_nand.HostSelectReadDut(dut); }

private:
    fpga::NandFpga& m_nand;
};

}  // namespace

std::string LinkResult::Describe() const {
    // An answer wins over an error: a module that replied and then died still reads as answered,
    // with module_error set beside it.
    if (answered) return "link answered";
    if (module_error) return "link not answered: the module's process ended with " + DescribeException(module_error);
    return "link not answered";
}

SimProgrammer::SimProgrammer(const ProgrammerConfig& config) : m_config(config), m_timing(config.timing) {
    m_kernel = std::make_unique<SimKernel>(m_clock);
    m_bus = std::make_unique<AddressMapBus>(m_clock, m_timing);
    m_fpga = std::make_unique<fpga::FpgaRegisters>(*m_bus);
    m_memctrl = std::make_unique<fpga::MemController>(*m_bus);
    m_cpu = std::make_unique<SimCpu>(fpga::IMMR_VALUE);
    m_host = std::make_unique<SimHost>(m_clock);

    m_bus->Map(fpga::FPGA_BASE, fpga::REG_BLOCK_SIZE, *m_fpga, "FPGA registers");
    m_bus->Map(fpga::MEMCTRL_ADDR, fpga::MEMCTRL_SIZE, *m_memctrl, "memory controller");
    m_fpga->SetVersion(config.fpga_version, config.fpga_revision);
    fpga::NandFpgaConfig nand = config.nand;
    // Either switch turns single cycles on, so a test can ask for them in the FPGA alone or, with
    // single_accesses, everywhere.
    nand.single_cycles = nand.single_cycles || config.single_accesses;
    m_nand = std::make_unique<fpga::NandFpga>(*m_bus, *m_fpga, m_clock, m_timing, nand);
    m_hardware = std::make_unique<FpgaHardware>(*m_nand);
    m_host->AttachHardware(m_hardware.get());
    SimHost* host = m_host.get();
    m_nand->Streaming().SetStreamReader([host](uint8_t* dst, size_t n) { return host->ReadStream(dst, n); });
    // The host's socket states drive the FPGA's active-DUT bits (DUT control
    // bits 12-15) and the DUTs that see gang cycles.
    m_host->OnActiveDutsChanged([this](uint16_t duts) {
        // The low twelve bits belong to other settings and are kept: 0x0123 with sockets 0x5
        // becomes 0x5123.
        m_fpga->Set(fpga::DUT_CTRL, (m_fpga->Get(fpga::DUT_CTRL) & 0x0FFF) | uint32_t{duts} << 12);
        m_fpga->Set(fpga::DUT_ENABLE, duts);
    });
    m_memctrl->SetBoard(config.board, config.boot_wait_states, config.option_bit15);

    if (config.single_accesses) {
        m_bus->SetDecodeShortcut(false);
        m_single_bus = std::make_unique<SingleAccessBus>(*m_bus);
        hw::InstallBus(m_single_bus.get());
    } else {
        hw::InstallBus(m_bus.get());
    }
    ppc::InstallCpu(m_cpu.get());
    ose::InstallKernel(m_kernel.get());
    // The host needs a process of its own, since the kernel refuses a receive from a thread that
    // is none.
    m_host_pid = m_kernel->AttachCurrentThread("host");
    SwitchJobSocketsOn();
}

void SimProgrammer::SwitchJobSocketsOn() {
    m_fpga->Set(fpga::DUT_CTRL, (m_fpga->Get(fpga::DUT_CTRL) & 0x0FFF) | uint32_t{m_host->JobDutMask()} << 12);
}

SimProgrammer::~SimProgrammer() {
    // The module's thread must be joined before anything is uninstalled, as it may use the bus,
    // CPU and kernel until it ends.
    Unload();
    m_kernel->DetachCurrentThread();
    ose::InstallKernel(nullptr);
    ppc::InstallCpu(nullptr);
    hw::InstallBus(nullptr);
    LmAlgCreatorSet(nullptr);
}

void SimProgrammer::Load(void (*entry)()) {
    if (Loaded()) throw std::logic_error("the module is loaded already");
    // The statics are reset and the creator is set before the process exists, because its thread
    // may run at once.
    ResetModuleForNewLoad();
    LmAlgCreatorSet(m_config.creator);
    SwitchJobSocketsOn();
    m_algorithm = nullptr;
    m_module_pid = m_kernel->CreateProcess(lm_alg_main_process.name, entry);
}

// A selection holds its count first, then the signal numbers. NULL means the module ended or waits
// without having answered; otherwise the caller must free the buffer. The second wait lets the
// module finish its turn after it has sent the reply.
union SIGNAL* SimProgrammer::WaitAnswer(SIGSELECT sig_no) {
    const SIGSELECT selection[] = {1, sig_no};
    union SIGNAL* answer = m_kernel->ReceiveOrIdle(selection);
    m_kernel->WaitOthersIdle();
    return answer;
}

LinkResult SimProgrammer::Link() {
    if (!Loaded()) throw std::logic_error("link before the module is loaded");
    union SIGNAL* request = ose::alloc(sizeof(LmAlgLinkRequest), LM_ALG_LINK_SIG);
    request->link_request.prog_api = m_host.get();
    ose::send(&request, m_module_pid);

    LinkResult result;
    union SIGNAL* reply = WaitAnswer(LM_ALG_LINK_SIG);
    if (reply != nullptr) {
        result.answered = true;
        result.algorithm = reply->link_reply.algorithm;
        m_algorithm = result.algorithm;
        ose::free_buf(&reply);
    }
    // Read only after the wait, when an exception that ended the module is already recorded.
    result.module_error = ModuleError();
    return result;
}

bool SimProgrammer::Destroy() {
    if (!Loaded()) throw std::logic_error("destroy before the module is loaded");
    union SIGNAL* request = ose::alloc(sizeof(LmAlgDestructSig), LM_ALG_DESTRUCT_SIG);
    ose::send(&request, m_module_pid);
    union SIGNAL* answer = WaitAnswer(LM_ALG_DESTRUCT_SIG);
    // Without an answer m_algorithm keeps its value, and the process stays loaded until Unload.
    if (answer == nullptr) return false;
    ose::free_buf(&answer);
    m_algorithm = nullptr;
    return true;
}

void SimProgrammer::SendToModule(SIGSELECT sig_no, OSBUFSIZE size) {
    union SIGNAL* sig = ose::alloc(size, sig_no);
    ose::send(&sig, m_module_pid);
    m_kernel->WaitOthersIdle();
}

void SimProgrammer::Unload() {
    if (!Loaded()) return;
    m_kernel->Kill(m_module_pid);
    // With the pid cleared, ModuleError returns null, so an error must be fetched before
    // unloading. A second Unload does nothing.
    m_module_pid = 0;
    m_algorithm = nullptr;
}

std::exception_ptr SimProgrammer::ModuleError() const {
    return m_module_pid != 0 ? m_kernel->EndedWith(m_module_pid) : nullptr;
}

}  // namespace sim
