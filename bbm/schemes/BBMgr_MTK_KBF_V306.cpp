// "MTK KBF/RU7/GV3 Style V306" (ID 185): the MediaTek feature-phone layout of
// bbm/families/BBMgr_MtkKbf.h for the later boot-image layout. In format 1 a B-image
// (attribute 0x80) may close the code partitions and a U-image (0x10) sit
// before it; both are left out of the lists and named in the space page:
//   bytes 128..135  U-image first and last block (0xFF: none)
//   bytes 136..143  B-image first and last block (0xFF: none)
// In FMD 5 a code partition with 0x40 has its blocks rotated by one (the
// first block's placement goes to its last block). Each ex-header block keeps
// its own image bytes outside the filled fields.
#include "bbm/families/BBMgr_MtkKbf.h"

class BBMgr_MTK_KBF_V306 : public BBMgr_MtkKbf {
public:
    static constexpr Revision kRevision{true, true, true};

    template <class... Values>
    explicit BBMgr_MTK_KBF_V306(Values... values) : BBMgr_MtkKbf(values..., kRevision) {}

    // New devices start with no remap records.
    void NewDevicesNotify() override {
        BadBlockMgr::NewDevicesNotify();
        if (!Fmd5()) return;
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ClearRemapRecords(dut);
    }
};

BB_REGISTER_SCHEME("MTK KBF/RU7/GV3 Style V306", 185, ConstructIn<BBMgr_MTK_KBF_V306>);
