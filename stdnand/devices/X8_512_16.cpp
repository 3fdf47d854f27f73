// Device file X8_512_16: x8 small page: 512 + 16 bytes a page, 32 pages, 1024 blocks, at most 20
// bad blocks, maker 0xEC device 0x73, one column and two row cycles, the
// small-page command set (the read starts after the address, 0x50 reads the
// spare area), factory marks in spare byte 5 (the module's default).
#include "stdnand/devices/DeviceFiles.h"

namespace X8_512_16 {

DeviceFile file({"X8_512_16", 0xEC, 0x73, 8, 1024, 32, 512, 16, 20, 0, 0, 0});

CVAlgorithm* AlgoCreate() { return file.Create(); }

}  // namespace X8_512_16
