// The image a job on the simulated programmer writes with this build's device
// (64 pages of 2048 + 64 bytes a block).
#pragma once

#include <cstdint>
#include <vector>

namespace test {

// `blocks` blocks of pseudo-random bytes from `seed` whose bad-block mark
// words (spare word 0 of pages 0 and 1) read 0xFFFF.
std::vector<uint8_t> RandomJobImage(uint32_t blocks, uint64_t seed);

}  // namespace test
