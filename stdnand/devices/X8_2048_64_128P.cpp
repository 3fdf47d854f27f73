// Device file X8_2048_64_128P: x8 large page with 128 pages a block: 2048 + 64 bytes a page, 1024
// blocks, at most 20 bad blocks, maker 0xEC device 0xDC, two column and
// three row cycles (131072 rows), 0x00-0x30 reads, factory marks in spare byte 0.
#include "stdnand/devices/DeviceFiles.h"

namespace X8_2048_64_128P {

DeviceFile file({"X8_2048_64_128P", 0xEC, 0xDC, 8, 1024, 128, 2048, 64, 20, 3, nand_flags::CMD_TWO_CYCLE_READ, nand_flags::BBMARK_OFFSET_GIVEN | 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X8_2048_64_128P
