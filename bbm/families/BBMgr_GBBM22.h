// GBBM 2.2 layout: six partition-control blocks per socket in the RBA, the
// partition table from "NumOfPartEntry" numbered settings, an EQAF page, and
// page kinds 0 to 6 laid out in the host work space.
//
//   d  block                 pages (2048-byte main area)
//   0  1st good from R       blank
//   1  2nd good from R       blank
//   2  3rd good from R       unlocked header (+ EQAF on x8), unlocked map
//   3  4th good from R       blank (x8: second header + EQAF, unlocked map)
//   4  highest good block    locked header + partition sector, locked map
//   5  next good below it    blank
// Large-page chunks of generated sectors carry the complemented 3-byte code.
#pragma once

#include "bbm/families/BBMgr_SamsungPCB.h"

class BBMgr_GBBM22 : public BBMgr_SamsungPCB {
public:
    using BBMgr_SamsungPCB::BBMgr_SamsungPCB;

    void Initialize() override;

    uint32_t m_num_part_entry = 0;  // "NumOfPartEntry"
    uint32_t m_eqaf_id = 0;
    uint32_t m_eqaf_size = 0;
    uint8_t m_eqaf_text[512] = {};

protected:
    const Layout& Params() const override;
    void BuildKind(uint32_t kind, int dut, uint8_t* page) override;
    void FillPartitionRecords() override;
    uint32_t SmallPageKind(uint32_t d, uint32_t page, bool x16) const override;
    bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo& window) override;
    void FinishLargePage(uint32_t d, uint32_t page, int dut, uint8_t* out, const Assembly& a) override;

private:
    void ReadPartitionRows();
    void ReadEqaf();
};
