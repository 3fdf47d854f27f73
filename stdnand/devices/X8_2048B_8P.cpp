// Device file X8_2048B_8P: x8 large page with 2048 blocks of 8 pages: 2048 + 64 bytes a page, at
// most 40 bad blocks, maker 0xEC device 0xDA, two column and two row cycles
// (16384 rows), 0x00-0x30 reads, factory marks in spare byte 0. Layouts fixed
// to 2048 blocks run on it with small images.
#include "stdnand/devices/DeviceFiles.h"

namespace X8_2048B_8P {

DeviceFile file({"X8_2048B_8P", 0xEC, 0xDA, 8, 2048, 8, 2048, 64, 40, 2, nand_flags::CMD_TWO_CYCLE_READ, nand_flags::BBMARK_OFFSET_GIVEN | 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X8_2048B_8P
