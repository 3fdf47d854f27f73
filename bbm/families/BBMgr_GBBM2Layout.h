// GBBM2 layout: three partition-control blocks per socket, two unlocked
// ones at the bottom of the RBA and a locked one at the top of the device.
// The image carries the partition-information pages of those blocks (the
// logical blocks after the image area); the generated header and map
// sectors are laid over them.
//
//   d  block                page 0                          page 1
//   0  1st good from R      unlocked header                 unlocked map
//   1  2nd good from R      blank                           blank
//   2  highest good block   image page, S0 = S1 = locked header   locked map
// Map pages hold one map sector (127 entries); S2, S3 hold a bare map header.
#pragma once

#include "bbm/families/BBMgr_SamsungPCB.h"

class BBMgr_GBBM2Layout : public BBMgr_SamsungPCB {
public:
    using BBMgr_SamsungPCB::BBMgr_SamsungPCB;

    void Initialize() override;

    static const char* const m_OS_startblk_str;  // "OS: Start block"
    static const char* const m_OS_numblks_str;   // "OS: Number of blocks"

protected:
    // Settings a scheme of the family reads after the common ones.
    virtual void ReadSchemeSettings() {}
    uint32_t SmallPageKind(uint32_t d, uint32_t page, bool x16) const override;
    bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo& window) override;
    // Sectors 0 and 1 of a header page and their chunks.
    void HeaderSectors(uint32_t kind, int dut, Assembly& a) const;
    // A map sector holding only its header (S2 and S3 of the map pages).
    uint8_t m_bare_map[SECTOR_BYTES];
};
