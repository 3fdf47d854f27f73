// "FlashFX Pro 4.1 with OMAP" (ID 212): the FlashFX Pro 3.0 layout with the
// device's on-chip ECC from block "OMAP ECC Block Cnt" on, and spare byte 3
// of each BMP page 0 set to 0x00 (in the x8 byte view).
#include <cstdio>

#include "bbm/families/BBMgrDatalight_v3.h"
#include "platform/ose.h"

namespace {

constexpr int kOnChipEcc = 15;

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p) { dbgprintf("BBMgrDatalight_v41_OMAP construct\n"); }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return new (ALIGNED_BUF_POOL) BBMgrDatalight_v41_OMAP(*p); }

    void Initialize() override;
    int QueryExpOnChipECCState(int block) override { return block < static_cast<int>(m_omap_ecc_blk_cnt) ? 0 : kOnChipEcc; }
    ~BBMgrDatalight_v41_OMAP() override { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

    uint16_t m_ecc_store_from = 2;
    uint32_t m_omap_ecc_blk_cnt = 4;

protected:
    void DecorateBmpPage(uint8_t* page) override {
        BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
        page[m_mainarea_sz_bytes + 3] = 0x00;
        BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
    }
};

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &m_omap_ecc_blk_cnt);
    const int room = static_cast<int>(m_spare_sz_bytes) - static_cast<int>(m_mainarea_sz_bytes / 512) * 3;
    uint32_t value = m_ecc_store_from;
    if (m_flashapi_p->SFValueGet("ECC store from", &value)) {
        if (static_cast<int64_t>(value) < room)
            m_ecc_store_from = static_cast<uint16_t>(value);
        else
            EvtLogf("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", static_cast<int>(value),
                    room - 1);
    }
    EvtLogf("OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_store_from);
}

}  // namespace

BB_REGISTER_SCHEME("FlashFX Pro 4.1 with OMAP", 212, BBMgrDatalight_v41_OMAP::Construct);
