/*
 * Runs each process on a real thread and passes signal buffers between their mailboxes. One mutex
 * guards the processes, mailboxes and buffer records, and one condition variable is notified when
 * a signal is sent or a process starts to wait, is killed or ends; each waiter then checks its own
 * condition again. A thread-local pid tells the kernel who is calling. A buffer belongs to its
 * holder from Alloc until Send or FreeBuf, and both clear the holder's pointer. Process records
 * stay until the kernel is destroyed, so the reason a process ended can be read later.
 */
#include "sim/kernel/SimKernel.h"

#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace sim {

namespace {

// The process the calling thread runs as; 0 when it is none.
thread_local PROCESS t_current_pid = 0;

// Buffers are allocated and deleted with this same alignment, as the aligned forms of new and
// delete must match.
constexpr std::align_val_t kBufferAlign{alignof(std::max_align_t)};

// The signal number is the first field of each buffer; memcpy reads it without relying on which
// union member is in use.
SIGSELECT SigNoOf(union SIGNAL* sig) {
    SIGSELECT no;
    std::memcpy(&no, sig, sizeof no);
    return no;
}

// Unset, empty or starting with 0 means off; "1" turns the echo on.
bool EchoFromEnvironment() {
    const char* v = std::getenv("NANDSIM_DEBUG_ECHO");
    return v != nullptr && v[0] != '\0' && v[0] != '0';
}

}  // namespace

SimKernel::SimKernel(SimClock& clock) : m_clock(clock), m_echo(EchoFromEnvironment()) {}

SimKernel::~SimKernel() {
    // The pids are collected first because Kill takes the mutex itself and joins the thread, which
    // needs the mutex to end.
    std::vector<PROCESS> pids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [pid, p] : m_processes)
            if (p->thread.joinable()) pids.push_back(pid);
    }
    for (PROCESS pid : pids) Kill(pid);
    if (t_current_pid != 0 && m_processes.count(t_current_pid) != 0) t_current_pid = 0;
    // Whatever was never freed goes now, after the threads that might still use it have been
    // joined.
    for (auto& [sig, info] : m_buffers) ::operator delete(static_cast<void*>(sig), kBufferAlign);
}

PROCESS SimKernel::AttachCurrentThread(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    PROCESS pid = m_next_pid++;
    auto p = std::make_unique<Process>();
    p->name = name;
    m_processes[pid] = std::move(p);
    t_current_pid = pid;
    return pid;
}

void SimKernel::DetachCurrentThread() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Marked as ended, the host no longer holds up processes that wait for the others to be idle.
    if (Process* p = Find(t_current_pid)) p->state = State::Ended;
    t_current_pid = 0;
    m_changed.notify_all();
}

PROCESS SimKernel::CreateProcess(const std::string& name, std::function<void()> body) {
    // The lock is held until the thread handle is stored, so the new thread's locking kernel calls
    // wait until its record is complete. The record starts as Running, so the process counts as
    // busy even before its thread gets going.
    std::lock_guard<std::mutex> lock(m_mutex);
    PROCESS pid = m_next_pid++;
    auto p = std::make_unique<Process>();
    p->name = name;
    Process* raw = p.get();
    m_processes[pid] = std::move(p);
    raw->thread = std::thread([this, pid, raw, body = std::move(body)] {
        t_current_pid = pid;
        std::exception_ptr ended_with;
        try {
            body();
        } catch (const ProcessKilled&) {
        } catch (...) {
            ended_with = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        raw->state = State::Ended;
        // Stays null for a normal return and for a kill; only a foreign exception is kept for
        // EndedWith.
        raw->ended_with = ended_with;
        m_changed.notify_all();
    });
    return pid;
}

// Sets the flag that Wait and Delay check, then joins. A body that never reaches one of these
// calls blocks the join, and a process must not kill itself, as a thread cannot join itself. An
// unknown pid is ignored.
void SimKernel::Kill(PROCESS pid) {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Process* p = Find(pid);
        if (p == nullptr) return;
        p->killed = true;
        // The handle is moved out so that the join can run without the mutex.
        thread = std::move(p->thread);
        m_changed.notify_all();
    }
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    Process* p = Find(pid);
    p->state = State::Ended;
    // Unread signals are released here and do not count as live buffers; those the process had
    // already received and not freed still do.
    for (union SIGNAL* sig : p->mailbox) ReleaseBuffer(sig);
    p->mailbox.clear();
}

bool SimKernel::IsAlive(PROCESS pid) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Process* p = Find(pid);
    return p != nullptr && p->state != State::Ended;
}

std::exception_ptr SimKernel::EndedWith(PROCESS pid) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Process* p = Find(pid);
    return p != nullptr ? p->ended_with : nullptr;
}

PROCESS SimKernel::Current() const { return t_current_pid; }

SimKernel::Process* SimKernel::Find(PROCESS pid) {
    auto it = m_processes.find(pid);
    return it == m_processes.end() ? nullptr : it->second.get();
}

const SimKernel::Process* SimKernel::Find(PROCESS pid) const {
    auto it = m_processes.find(pid);
    return it == m_processes.end() ? nullptr : it->second.get();
}

SimKernel::Process& SimKernel::CurrentProcess() {
    Process* p = Find(t_current_pid);
    if (p == nullptr) throw std::logic_error("kernel call from a thread that is no process of this kernel");
    return *p;
}

// {2, 10, 11} becomes [10, 11]. NULL or a count of 0 gives an empty list, which Selects takes as
// any signal.
std::vector<SIGSELECT> SimKernel::CopySelection(const SIGSELECT* selection) {
    if (selection == nullptr || selection[0] == 0) return {};
    return std::vector<SIGSELECT>(selection + 1, selection + 1 + selection[0]);
}

bool SimKernel::Selects(const std::vector<SIGSELECT>& selection, union SIGNAL* sig) {
    if (selection.empty()) return true;
    SIGSELECT no = SigNoOf(sig);
    for (SIGSELECT s : selection)
        if (s == no) return true;
    return false;
}

// Takes the oldest match and leaves the rest in order: from 7, 5, 5 with selection 5 the middle
// one goes.
bool SimKernel::TakeSelected(Process& p, union SIGNAL** out) {
    for (auto it = p.mailbox.begin(); it != p.mailbox.end(); ++it) {
        if (Selects(p.selection, *it)) {
            *out = *it;
            p.mailbox.erase(it);
            return true;
        }
    }
    return false;
}

// A process that was sent a matching signal is still marked Waiting until its thread wakes, so its
// state alone does not prove it idle. The caller must hold the mutex.
bool SimKernel::OthersIdle(PROCESS self) const {
    for (const auto& [pid, p] : m_processes) {
        if (pid == self || p->state == State::Ended) continue;
        if (p->state == State::Running) return false;
        for (union SIGNAL* sig : p->mailbox)
            if (Selects(p->selection, sig)) return false;  // about to wake
    }
    return true;
}

union SIGNAL* SimKernel::Wait(const SIGSELECT* selection, bool return_when_idle) {
    std::unique_lock<std::mutex> lock(m_mutex);
    Process& self = CurrentProcess();
    PROCESS self_pid = t_current_pid;
    // Kept in the process record, not in a local, because OthersIdle reads it from other threads.
    self.selection = CopySelection(selection);
    for (;;) {
        // Checked before the mailbox, so a kill wins over queued signals. The state returns to
        // Running so that the process counts as busy while it unwinds.
        if (self.killed) {
            self.state = State::Running;
            throw ProcessKilled{};
        }
        union SIGNAL* sig = nullptr;
        if (TakeSelected(self, &sig)) {
            self.state = State::Running;
            return sig;
        }
        // Notifies only on the change to Waiting. Notifying on each pass would let two waiting
        // threads wake each other without end.
        if (self.state != State::Waiting) {
            self.state = State::Waiting;
            m_changed.notify_all();
        }
        if (return_when_idle && OthersIdle(self_pid)) {
            self.state = State::Running;
            return nullptr;
        }
        m_changed.wait(lock);
    }
}

union SIGNAL* SimKernel::Receive(const SIGSELECT* selection) { return Wait(selection, false); }

union SIGNAL* SimKernel::ReceiveOrIdle(const SIGSELECT* selection) { return Wait(selection, true); }

void SimKernel::WaitOthersIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    PROCESS self = t_current_pid;
    m_changed.wait(lock, [&] { return OthersIdle(self); });
}

union SIGNAL* SimKernel::Alloc(OSBUFSIZE size, SIGSELECT sig_no) {
    // A buffer is never smaller than its signal number, which is written into it after zeroing.
    OSBUFSIZE real = size < sizeof(SIGSELECT) ? sizeof(SIGSELECT) : size;
    void* mem = ::operator new(real, kBufferAlign);
    std::memset(mem, 0, real);
    std::memcpy(mem, &sig_no, sizeof sig_no);
    auto* sig = static_cast<union SIGNAL*>(mem);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffers[sig] = Buffer{real, t_current_pid};
    return sig;
}

void SimKernel::Send(union SIGNAL** sig, PROCESS to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (sig == nullptr || *sig == nullptr || m_buffers.count(*sig) == 0) {
        Anomaly("send of a buffer the kernel did not hand out");
        return;
    }
    // Set at each send, since a process may pass on a buffer that another one allocated.
    m_buffers[*sig].sender = t_current_pid;
    Process* dest = Find(to);
    if (dest == nullptr || dest->state == State::Ended) {
        Anomaly("send to a process that does not exist: " + std::to_string(to));
        // The kernel owns the buffer once it is sent, so with no receiver it is released here. The
        // sender's pointer is cleared either way.
        ReleaseBuffer(*sig);
    } else {
        dest->mailbox.push_back(*sig);
    }
    *sig = nullptr;
    m_changed.notify_all();
}

PROCESS SimKernel::Sender(union SIGNAL** sig) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = sig != nullptr ? m_buffers.find(*sig) : m_buffers.end();
    if (it == m_buffers.end()) {
        Anomaly("sender of a buffer the kernel did not hand out");
        return 0;
    }
    return it->second.sender;
}

void SimKernel::FreeBuf(union SIGNAL** sig) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second free through the same pointer finds it cleared, and one through a copy finds no
    // record; both are noted and nothing is deleted twice.
    if (sig == nullptr || *sig == nullptr || m_buffers.count(*sig) == 0) {
        Anomaly("free_buf of a buffer the kernel did not hand out");
        return;
    }
    ReleaseBuffer(*sig);
    *sig = nullptr;
}

void SimKernel::ReleaseBuffer(union SIGNAL* sig) {
    m_buffers.erase(sig);
    ::operator delete(static_cast<void*>(sig), kBufferAlign);
}

void SimKernel::Delay(OSTIME ms) {
    // Only virtual time passes; the thread does not sleep and stays Running. The kill check below
    // lets a loop of delays be ended.
    if (ms > 0) m_clock.AdvanceMs(static_cast<uint64_t>(ms));
    std::lock_guard<std::mutex> lock(m_mutex);
    Process* p = Find(t_current_pid);
    if (p != nullptr && p->killed) throw ProcessKilled{};
}

uint32_t SimKernel::ClockUs() { return m_clock.MicrosecondCounter(); }

void SimKernel::DebugWrite(const char* text) {
    std::lock_guard<std::mutex> lock(m_debug_mutex);
    m_debug += text;
    if (m_echo) std::fputs(text, stderr);
}

size_t SimKernel::LiveBuffers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffers.size();
}

std::vector<std::string> SimKernel::Anomalies() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_anomalies;
}

void SimKernel::Anomaly(std::string what) { m_anomalies.push_back(std::move(what)); }

std::string SimKernel::DebugText() const {
    std::lock_guard<std::mutex> lock(m_debug_mutex);
    return m_debug;
}

std::vector<std::string> SimKernel::DebugLines() const {
    std::string text = DebugText();
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", with no empty line after it.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void SimKernel::ClearDebug() {
    std::lock_guard<std::mutex> lock(m_debug_mutex);
    m_debug.clear();
}

}  // namespace sim
