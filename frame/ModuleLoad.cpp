/*
 * Collects reset functions in a function-local static list, usable from any static initialiser,
 * and runs them after the facade's reset.
 */
#include "frame/ModuleLoad.h"

#include <vector>

#include "frame/LM_Phapi.h"

namespace {

std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

LmLoadReset::LmLoadReset(void (*reset)()) { Resets().push_back(reset); }

void ResetModuleForNewLoad() {
    LM_Phapi::ResetForNewLoad();
    for (auto reset : Resets()) reset();
}
