// Device file X16_4096B_3ROW: x16 with 4096 blocks: 1024 + 32 words a page, 64 pages, at most 80 bad
// blocks, maker 0xEC device 0xCC, two column and three row cycles (262144
// rows), 0x00-0x30 reads, factory marks in spare word 0.
#include "stdnand/devices/DeviceFiles.h"

namespace X16_4096B_3ROW {

DeviceFile file({"X16_4096B_3ROW", 0xEC, 0xCC, 16, 4096, 64, 1024, 32, 80, 3, nand_flags::CMD_TWO_CYCLE_READ, nand_flags::BBMARK_OFFSET_GIVEN | 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X16_4096B_3ROW
