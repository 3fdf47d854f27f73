// Device file X8_4096_224: x8 4K page: 4096 + 224 bytes a page, 64 pages, 1024 blocks, at most 20
// bad blocks, maker 0xEC device 0xD3, two column and two row cycles,
// 0x00-0x30 reads, factory marks in spare byte 0.
#include "stdnand/devices/DeviceFiles.h"

namespace X8_4096_224 {

DeviceFile file({"X8_4096_224", 0xEC, 0xD3, 8, 1024, 64, 4096, 224, 20, 2, nand_flags::CMD_TWO_CYCLE_READ, nand_flags::BBMARK_OFFSET_GIVEN | 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X8_4096_224
