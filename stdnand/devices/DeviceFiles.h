// Every device file of this tree: this build's own (SAM_K521Hxxx_BGA, the
// module's AlgoCreate) first, then the device files beside it
// (stdnand/devices/<name>.cpp, each with its records and its AlgoCreate in
// the namespace of its name). Jobs choose one by name; the stand-in builds
// its simulated devices from the same records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/LmAlgMain.h"
#include "stdnand/devices/DeviceFile.h"

namespace X8_2048_64 {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_2048_64
namespace X8_4096_224 {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_4096_224
namespace X8_4096_224_64B {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_4096_224_64B
namespace X16_4096B_3ROW {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X16_4096B_3ROW
namespace X8_512_16 {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_512_16
namespace X8_2048_64_128P {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_2048_64_128P
namespace X8_2048B_8P {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_2048B_8P
namespace X8_512_16_2048B {
extern DeviceFile file;
CVAlgorithm* AlgoCreate();
}  // namespace X8_512_16_2048B

// One device file as jobs see it. The records hold their load-time values
// after Load() (the algorithm may write to them while it runs).
struct DeviceFileEntry {
    const char* name;
    AlgoCreator create;
    void (*load)();  // brings the records back to their load-time values
    const DEVPARMS* parms;
    const StdNandParamsPins* params;

    void Load() const { load(); }
    uint32_t BusWidth() const { return parms->data_width; }
    uint32_t Blocks() const { return params->dev_blocks; }
    uint32_t Pages() const { return params->pages_per_blk; }
    uint32_t MainWords() const { return params->main_words; }
    uint32_t SpareWords() const { return params->spare_words; }
    uint32_t MaxBadBlocks() const { return params->max_bad_blks; }
    uint32_t WordBytes() const { return parms->data_width / 8u; }
    uint32_t PageBytes() const { return (MainWords() + SpareWords()) * WordBytes(); }
    // The spare word of the factory mark as the module looks for it by default.
    uint32_t MarkWord() const;
};

// This build's device first, then the others in the order above.
const std::vector<DeviceFileEntry>& DeviceFiles();
// The device file of that name; NULL when there is none.
const DeviceFileEntry* FindDeviceFile(const std::string& name);
// This build's device.
const DeviceFileEntry& BuildDeviceFile();
