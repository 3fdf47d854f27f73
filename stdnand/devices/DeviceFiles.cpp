/*
 * Gives jobs one table of devices, found by name, whose rows point at each device's live records
 * and at the functions that create its algorithm and reload it. The table is built once, on first
 * use.
 */
#include "stdnand/devices/DeviceFiles.h"

#include "stdnand/SAM_K521Hxxx_BGA.h"

// An offset given in the record wins, even when its value is 0: 0x8000 gives spare word 0. Without
// one, the default is word 5 on an 8-bit bus and word 0 otherwise.
uint32_t DeviceFileEntry::MarkWord() const {
    if ((parms->bbmark_offset & nand_flags::BBMARK_OFFSET_GIVEN) != 0)
        return parms->bbmark_offset & nand_flags::BBMARK_OFFSET_VALUE;
    return parms->data_width == 8 ? 5 : 0;
}

const std::vector<DeviceFileEntry>& DeviceFiles() {
    // Rows hold addresses rather than copies, so a reload shows through them at once. The lambdas
    // capture nothing, which lets them convert to the plain function pointer in load.
    static const std::vector<DeviceFileEntry> files = {
        {"SAM_K521Hxxx_BGA", &::AlgoCreate, &SAM_K521Hxxx_BGA::LoadRecords, &SAM_K521Hxxx_BGA::_parms,
         &SAM_K521Hxxx_BGA::alg_params},
        {"X8_2048_64", &X8_2048_64::AlgoCreate, [] { X8_2048_64::file.LoadRecords(); }, &X8_2048_64::file._parms, &X8_2048_64::file.alg_params},
        {"X8_4096_224", &X8_4096_224::AlgoCreate, [] { X8_4096_224::file.LoadRecords(); }, &X8_4096_224::file._parms, &X8_4096_224::file.alg_params},
        {"X8_4096_224_64B", &X8_4096_224_64B::AlgoCreate, [] { X8_4096_224_64B::file.LoadRecords(); }, &X8_4096_224_64B::file._parms, &X8_4096_224_64B::file.alg_params},
        {"X16_4096B_3ROW", &X16_4096B_3ROW::AlgoCreate, [] { X16_4096B_3ROW::file.LoadRecords(); }, &X16_4096B_3ROW::file._parms, &X16_4096B_3ROW::file.alg_params},
        {"X8_512_16", &X8_512_16::AlgoCreate, [] { X8_512_16::file.LoadRecords(); }, &X8_512_16::file._parms, &X8_512_16::file.alg_params},
        {"X8_2048_64_128P", &X8_2048_64_128P::AlgoCreate, [] { X8_2048_64_128P::file.LoadRecords(); }, &X8_2048_64_128P::file._parms, &X8_2048_64_128P::file.alg_params},
        {"X8_2048B_8P", &X8_2048B_8P::AlgoCreate, [] { X8_2048B_8P::file.LoadRecords(); }, &X8_2048B_8P::file._parms, &X8_2048B_8P::file.alg_params},
        {"X8_512_16_2048B", &X8_512_16_2048B::AlgoCreate, [] { X8_512_16_2048B::file.LoadRecords(); }, &X8_512_16_2048B::file._parms, &X8_512_16_2048B::file.alg_params},
    };
    return files;
}

const DeviceFileEntry* FindDeviceFile(const std::string& name) {
    // Names must match exactly, including case. The returned pointer stays valid because the table
    // never changes once built.
    for (const DeviceFileEntry& file : DeviceFiles())
        if (name == file.name) return &file;
    return nullptr;
}

// Relies on this build's device being the first row of the table.
const DeviceFileEntry& BuildDeviceFile() { return DeviceFiles().front(); }
