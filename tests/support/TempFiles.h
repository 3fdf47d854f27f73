#pragma once

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace test {

// A file name in the test temporary folder that belongs to this process alone:
// CTest runs test cases, and other build trees their tests, side by side.
inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "nandalg-" + std::to_string(::getpid()) + "-" + name;
}

}  // namespace test
