// "Qualcomm MSM6280 EFS style" (ID 56): the EFS layout (boot/code partition
// from block 0, the file-system area from the device FS start, the padding
// between them) with its own acceptance of a socket's bad blocks: no more in
// all than the allowance and the padding, and a bad device FS start block is
// accepted (it counts toward the blocks before the FS area).
#include <cstdio>

#include "bbm/families/BBMgr_QualcommEFS.h"
#include "platform/ose.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
    // A bad device FS start block is accepted.
    static constexpr QualcommEfsRecord kSchemeRecord = [] {
        QualcommEfsRecord record;
        record.dev_fs_start_must_be_good = false;
        return record;
    }();

    // A programmed block without a block on an active socket is error 40.
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        BBMgr_QualcommEFS::BlockNumTranslate(logical, phys);
        m_maps.RefuseUnmapped(logical, phys);
    }
    using BBMgr_Skip::BlockNumTranslate;
    ~BBMgr_Qualcomm6280EFS() override { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

protected:
    bool CountRuleBroken(int dut, char* text, size_t size) override {
        const uint32_t listed = m_bad_blk_listed[dut];
        if (listed <= m_blk_bad_max && listed <= m_fs_padding) return false;
        std::snprintf(text, size, "Reserved block array too small, need:%d blocks on DUT%d \n", static_cast<int>(listed),
                      static_cast<int>(SocketNumChange(dut + 1)));
        return true;
    }
};

BB_REGISTER_SCHEME("Qualcomm MSM6280 EFS style", 56, ConstructIn<BBMgr_Qualcomm6280EFS>);
