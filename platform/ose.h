// Kernel seam: the services of the real-time kernel that the module uses.
//
// Signal buffers start with their signal number; the module defines
// `union SIGNAL` with its own layouts (frame/LmAlgSignals.h), the kernel only
// sees the buffer and its first word. The simulated programmer installs a
// Kernel; on the target these are the kernel's system calls.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

typedef uint32_t SIGSELECT;
typedef uint32_t OSBUFSIZE;
typedef uint32_t PROCESS;
typedef int32_t OSTIME;

union SIGNAL;

namespace ose {

class Kernel {
public:
    virtual ~Kernel() = default;
    // A buffer of `size` bytes (at least the signal number) with sigNo stored.
    virtual union SIGNAL* Alloc(OSBUFSIZE size, SIGSELECT sig_no) = 0;
    virtual void Send(union SIGNAL** sig, PROCESS to) = 0;
    // Waits for the first queued signal whose number the selection names.
    // Selection: a count, then the numbers; a count of 0 means any signal.
    virtual union SIGNAL* Receive(const SIGSELECT* selection) = 0;
    virtual PROCESS Sender(union SIGNAL** sig) = 0;
    virtual void FreeBuf(union SIGNAL** sig) = 0;
    virtual void Delay(OSTIME ms) = 0;
    // The platform's microsecond clock.
    virtual uint32_t ClockUs() = 0;
    virtual void DebugWrite(const char* text) = 0;
};

inline Kernel* g_kernel = nullptr;

inline void InstallKernel(Kernel* kernel) { g_kernel = kernel; }

inline union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT sig_no) { return g_kernel->Alloc(size, sig_no); }
inline void send(union SIGNAL** sig, PROCESS to) { g_kernel->Send(sig, to); }
inline union SIGNAL* receive(const SIGSELECT* selection) { return g_kernel->Receive(selection); }
inline PROCESS sender(union SIGNAL** sig) { return g_kernel->Sender(sig); }
inline void free_buf(union SIGNAL** sig) { g_kernel->FreeBuf(sig); }
inline void delay(OSTIME ms) { g_kernel->Delay(ms); }
inline uint32_t clock() { return g_kernel->ClockUs(); }

}  // namespace ose

// The kernel's formatted print to the debug output (not the event log).
inline int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline int dbgprintf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (ose::g_kernel != nullptr) ose::g_kernel->DebugWrite(text);
    return n;
}
