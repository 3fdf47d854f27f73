// "Qualcomm V2.1 FlashFXPro 4" (ID 279): "Qualcomm Multiple Partition v2.1"
// (115) lays out the partitions below the last one, whose start F is where a
// FlashFX Pro 4.1 part (210) takes over; the image's FlashFX data follows the
// "QMP Data Offset" header (device words, spare areas included, as the
// multi-partition scheme reads it). Bad blocks below F go to the front part,
// the others to the FlashFX part.
#include <cstdio>

#include "bbm/families/BBMgr_FlashFxComposite.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr CompositeMember kMember = [] {
    CompositeMember member;
    member.class_name = "BBMgr_QualcommMPF_21_FX4";
    member.front_id = 115;
    member.front_missing = "QualcommMPF V2.1 not contructed";
    return member;
}();

class BBMgr_QualcommMPF_21_FX4 : public BBMgr_FlashFxComposite {
public:
    using BBMgr_FlashFxComposite::BBMgr_FlashFxComposite;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_QualcommMPF_21_FX4(kMember, *p);
    }

    uint32_t m_data_offset = 0;  // "QMP Data Offset", device words

protected:
    void ReadLayoutSettings() override {
        uint32_t partitions = 0;
        SFValueGetPrivate("QMP Max Partitions", &partitions, __LINE__, __FILE_NAME__);
        if (partitions == 0)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image Error: Number of Partitions set to 0.");
        char name[48];
        std::snprintf(name, sizeof name, "QMP Partition %d Start", static_cast<int>(partitions - 1));
        SFValueGetPrivate(name, &m_front_blocks, __LINE__, __FILE_NAME__);
        SFValueGetPrivate("QMP Data Offset", &m_data_offset, __LINE__, __FILE_NAME__);
        m_data_offset_blks = m_data_offset / (m_pages_per_blk * (m_page_size + m_spare_sz_words));
        EvtLogf("m_FXstartBlock= #%d \n", static_cast<int>(m_front_blocks));
        dbgprintf("m_dev_blocks= %d\n", static_cast<int>(m_dev_blocks));
    }
    uint32_t TranslateLimit() const override { return m_dev_blocks; }
};

}  // namespace

BB_REGISTER_SCHEME("Qualcomm V2.1 FlashFXPro 4", 279, BBMgr_QualcommMPF_21_FX4::Construct);
