// The module's process: it builds the algorithm, answers the host's link
// request with it and afterwards only waits for the request that destroys it.
#pragma once

#include <cstdint>

class CVAlgorithm;

// The device file's creator: the algorithm as its CVAlgorithm part, or NULL.
CVAlgorithm* AlgoCreate();

// The creator the module's process calls; AlgoCreate unless a test harness
// chose another one before the module's process starts. NULL restores AlgoCreate.
using AlgoCreator = CVAlgorithm* (*)();
void LmAlgCreatorSet(AlgoCreator creator);

// Entry of the module's process; never returns.
void lm_alg_main();
// The whole life of the module's process; never returns.
void LmAlgInit();

// How the start-up creates the module's process.
struct LmProcessDescription {
    const char* name;
    uint32_t stack_size;
    uint32_t priority;
};
extern const LmProcessDescription lm_alg_main_process;
constexpr uint32_t LM_MODULE_HEAP_SIZE = 108264;
