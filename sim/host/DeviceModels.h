// The simulated devices of a device file: the NAND model's description (array,
// bus width, address cycles, IDs, read command set) built from the same
// records the module is built with, so that a job on any device file runs
// the module against a device that matches it.
#pragma once

#include "sim/fpga/NandFpga.h"
#include "sim/nand/NandGeometry.h"
#include "stdnand/devices/DeviceFiles.h"

namespace sim {

// The device the records describe (loaded to their load-time values first).
NandDescription DeviceDescription(const DeviceFileEntry& file);
// Every socket holds the file's device; sockets whose faults name no mark
// word carry their factory marks where the module looks for them by default.
void UseDeviceFile(fpga::NandFpgaConfig& config, const DeviceFileEntry& file);

}  // namespace sim
