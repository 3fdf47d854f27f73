// Device file X8_512_16_2048B: x8 small page with 2048 blocks: 512 + 16 bytes a page, 32 pages, at
// most 40 bad blocks, maker 0xEC device 0x75, one column and two row cycles
// (65536 rows), the small-page command set, factory marks in spare byte 5.
#include "stdnand/devices/DeviceFiles.h"

namespace X8_512_16_2048B {

DeviceFile file({"X8_512_16_2048B", 0xEC, 0x75, 8, 2048, 32, 512, 16, 40, 0, 0, 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X8_512_16_2048B
