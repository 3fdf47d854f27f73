// ConstructLine: a member that prints a scheme's construction line to the
// debug output, so that a scheme which prints one can keep the constructor it
// inherits. Members are built after the base classes, as a constructor body
// would run.
#pragma once

#include "platform/ose.h"

struct ConstructLine {
    explicit ConstructLine(const char* text) { dbgprintf("%s", text); }
};
