// The image a job on the simulated programmer writes: pseudo-random blocks of
// a device's page layout (this build's device: 64 pages of 2048 + 64 bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "stdnand/devices/DeviceFiles.h"

namespace test {

// `blocks` blocks of pseudo-random bytes from `seed` whose bad-block mark
// words (the device's mark word of pages 0 and 1; on this build's device
// spare word 0) read erased.
std::vector<uint8_t> RandomJobImage(uint32_t blocks, uint64_t seed, const DeviceFileEntry& device = BuildDeviceFile());

}  // namespace test
