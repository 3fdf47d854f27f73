// Device file X8_4096_224_64B: a small x8 4K-page device for whole-device
// images: 4096 + 224 bytes a page, 32 pages, 64 blocks, at most 8 bad blocks,
// maker 0xEC device 0xD3, two column and two row cycles, 0x00-0x30 reads,
// factory marks in spare byte 0.
#include "stdnand/devices/DeviceFiles.h"

namespace X8_4096_224_64B {

DeviceFile file({"X8_4096_224_64B", 0xEC, 0xD3, 8, 64, 32, 4096, 224, 8, 2, nand_flags::CMD_TWO_CYCLE_READ, nand_flags::BBMARK_OFFSET_GIVEN | 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X8_4096_224_64B
