// Load-time state of the module. On the target each job loads the module
// afresh; where several jobs run in one process, every part of the module that
// keeps static state registers a function that brings it back to its state
// right after loading, and ResetModuleForNewLoad runs them all.
#pragma once

// Registers `reset` from a static initialiser:
//   static LmLoadReset s_reset(&MyStatics::Reset);
struct LmLoadReset {
    explicit LmLoadReset(void (*reset)());
};

// The facade (pool, host, records) and every registered part back to load time.
void ResetModuleForNewLoad();
