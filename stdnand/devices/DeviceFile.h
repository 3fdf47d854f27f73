// The device files beside this build's own: NAND devices of other bus widths,
// page sizes, block counts and command sets, each with its records and its
// AlgoCreate as the build's device file has them, for jobs and tests that run
// the module on another device. A device file here is one DeviceGeometry
// record; DeviceFile builds the module's records from it (the pins, supplies
// and timings are the build adapter's) and brings them back at every module
// load. One source file per device, named like the record:
//
//   namespace X8_2048_64 {
//   DeviceFile file({"X8_2048_64", 0xEC, 0xF1, 8, 1024, 64, 2048, 64, 20, 2, 0x1, 0x8000});
//   CVAlgorithm* AlgoCreate() { return file.Create(); }
//   }
//
// DeviceFiles.h declares them and lists every device file, the build's first.
#pragma once

#include <cstdint>

#include "frame/DeviceRecords.h"
#include "stdnand/SAM_K521Hxxx_BGA.h"
#include "stdnand/StdNand.h"

class CVAlgorithm;

// What makes one device: its IDs, bus, array, address style and command set.
struct DeviceGeometry {
    const char* name;        // the record's name, as jobs choose it
    uint16_t mfr_id;
    uint16_t dev_id;
    uint8_t data_width;      // 8 or 16
    uint32_t blocks;
    uint32_t pages_per_blk;
    uint32_t main_words;     // bus words of the main area
    uint32_t spare_words;    // bus words of the spare area
    uint32_t max_bad_blks;
    uint32_t ale_style;      // address style: column and row cycles (AddressStyleCycles)
    uint32_t cmd_flags;      // DEVPARMS cmd_flags: 0x1 two-cycle read (large page), 0 small-page command set
    uint32_t bbmark_offset;  // DEVPARMS bbmark_offset: 0x8000 | spare word of the mark, 0: the module's default
};

class DeviceFile {
public:
    // Registers the file, whose records every module load brings back.
    explicit DeviceFile(const DeviceGeometry& geometry);

    // The records as the module loads them.
    void LoadRecords();
    // The algorithm built from the records, as its CVAlgorithm view; NULL when it cannot be created.
    CVAlgorithm* Create();
    const DeviceGeometry& Geometry() const { return m_geometry; }

    DEVPARMS _parms;
    DEVSECTORS _sects[2];  // the first and the last block
    StdNandParamsPins alg_params;

private:
    DeviceGeometry m_geometry;
};
