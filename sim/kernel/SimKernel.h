// The real-time kernel stand-in. Each process of the module runs on a thread of
// its own with a mailbox; the thread that drives the simulated programmer (the
// host software) attaches itself as a process too, so signals flow both ways.
// Delays and the clock run on the simulation's virtual clock. The debug output
// collects in a sink that tests read. Every signal buffer is tracked, so a test
// can see buffers that were never freed.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ose.h"
#include "sim/SimClock.h"

namespace sim {

// Thrown out of the kernel call of a process that is being killed, so that its
// thread unwinds and ends. The process body must not swallow it.
struct ProcessKilled {};

class SimKernel : public ose::Kernel {
public:
    explicit SimKernel(SimClock& clock);
    ~SimKernel() override;
    SimKernel(const SimKernel&) = delete;
    SimKernel& operator=(const SimKernel&) = delete;

    // Makes the calling thread a process (the host's process).
    PROCESS AttachCurrentThread(const std::string& name);
    void DetachCurrentThread();
    // Starts `body` as a new process on its own thread.
    PROCESS CreateProcess(const std::string& name, std::function<void()> body);
    // Ends a process at its next kernel wait and joins its thread.
    void Kill(PROCESS pid);
    bool IsAlive(PROCESS pid) const;
    // The exception that ended a process, if one did.
    std::exception_ptr EndedWith(PROCESS pid) const;
    PROCESS Current() const;

    // Like receive, but returns NULL instead of waiting for ever: when every
    // other process has ended or waits with nothing selectable in its mailbox,
    // no signal can arrive any more.
    union SIGNAL* ReceiveOrIdle(const SIGSELECT* selection);
    // Waits until every other process has ended or waits with nothing
    // selectable: the module's process runs at a higher priority than the
    // host's, so on the target it finishes its turn before the host goes on.
    void WaitOthersIdle();

    size_t LiveBuffers() const;
    // Kernel misuse seen so far (freeing an unknown buffer, sending to a dead process, ...).
    std::vector<std::string> Anomalies() const;

    std::string DebugText() const;
    // The debug output split at line feeds (a last unterminated line included).
    std::vector<std::string> DebugLines() const;
    void ClearDebug();
    void SetDebugEcho(bool on) { m_echo = on; }

    // ose::Kernel
    union SIGNAL* Alloc(OSBUFSIZE size, SIGSELECT sig_no) override;
    void Send(union SIGNAL** sig, PROCESS to) override;
    union SIGNAL* Receive(const SIGSELECT* selection) override;
    PROCESS Sender(union SIGNAL** sig) override;
    void FreeBuf(union SIGNAL** sig) override;
    void Delay(OSTIME ms) override;
    uint32_t ClockUs() override;
    void DebugWrite(const char* text) override;

private:
    enum class State { Running, Waiting, Ended };
    struct Process {
        std::string name;
        std::thread thread;
        std::deque<union SIGNAL*> mailbox;
        std::vector<SIGSELECT> selection;
        State state = State::Running;
        bool killed = false;
        std::exception_ptr ended_with;
    };
    struct Buffer {
        OSBUFSIZE size;
        PROCESS sender;
    };

    Process* Find(PROCESS pid);
    const Process* Find(PROCESS pid) const;
    Process& CurrentProcess();
    static bool Selects(const std::vector<SIGSELECT>& selection, union SIGNAL* sig);
    static std::vector<SIGSELECT> CopySelection(const SIGSELECT* selection);
    bool TakeSelected(Process& p, union SIGNAL** out);
    bool OthersIdle(PROCESS self) const;
    union SIGNAL* Wait(const SIGSELECT* selection, bool return_when_idle);
    void ReleaseBuffer(union SIGNAL* sig);
    void Anomaly(std::string what);

    SimClock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<PROCESS, std::unique_ptr<Process>> m_processes;
    std::map<union SIGNAL*, Buffer> m_buffers;
    std::vector<std::string> m_anomalies;
    PROCESS m_next_pid = 0x10001;

    mutable std::mutex m_debug_mutex;
    std::string m_debug;
    bool m_echo = false;
};

}  // namespace sim
