// "Datalight FlashFX Tera" (ID 263): the "dBBM5.00" table on the upper header
// block U (its bytes 36-38 name W); X = D * 20 / 1024 without "BB: max
// allowed"; G = image blocks - 1. Its table pages carry, in the x8 byte view,
// a tag, the page ECC from the required "ECC store from" and 0xC2 0xC2.
#include <cstdio>

#include "bbm/families/BBMgrDatalight_v33.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const Dbbm5Member kMember = {"BBMgr_Datalight_FlashFX_Tera: dtor", 20, 1, true};

constexpr uint8_t kSmallTag[6] = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF};
constexpr uint8_t kLargeTag[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
constexpr uint8_t kMarker = 0xC2;

class BBMgr_Datalight_FlashFX_Tera : public BBMgrDatalight_v33 {
public:
    using BBMgrDatalight_v33::BBMgrDatalight_v33;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) BBMgr_Datalight_FlashFX_Tera(kMember, *p);
    }

    uint32_t m_ECCStoreFrom_Byte = 32;

protected:
    void ReadMemberSettings() override;
    void StoreSpareTag(uint8_t* page) override;
};

void BBMgr_Datalight_FlashFX_Tera::ReadMemberSettings() {
    m_ECCStoreFrom_Byte = m_mainarea_sz_bytes == 512 ? 8 : 32;
    if (!m_flashapi_p->SFValueGet("ECC store from", &m_ECCStoreFrom_Byte))
        ExcErrorMsg(ERR_WORKSPACE, __LINE__, __FILE_NAME__, "<<ECC store from>> missed, check Database !!!");
    // The page ECC, three bytes a 512-byte piece, must end inside the spare area.
    if (uint64_t{m_ECCStoreFrom_Byte} + m_mainarea_sz_bytes / 512 * 3 > m_spare_sz_bytes)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "ECC store from %u leaves no room for the page ECC in the %u spare bytes",
              static_cast<unsigned>(m_ECCStoreFrom_Byte), static_cast<unsigned>(m_spare_sz_bytes));
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", static_cast<unsigned>(m_ECCStoreFrom_Byte));
}

void BBMgr_Datalight_FlashFX_Tera::StoreSpareTag(uint8_t* page) {
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    uint8_t* spare = page + m_mainarea_sz_bytes;
    if (m_mainarea_sz_bytes == 512) {
        for (uint32_t b = 0; b < 6; ++b) spare[b] = kSmallTag[b];
        spare[11] = spare[12] = kMarker;
    } else if (m_mainarea_sz_bytes == 2048) {
        for (uint32_t b = 0; b < 6; ++b) spare[b] = kLargeTag[b];
        spare[44] = spare[45] = kMarker;
    } else {
        Failf(ERR_WORKSPACE, __LINE__, __FILE_NAME__, "no spare tag for %u-byte main areas", m_mainarea_sz_bytes);
    }
    StorePageEcc(page, m_ECCStoreFrom_Byte);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}

}  // namespace

BB_REGISTER_SCHEME("Datalight FlashFX Tera", 263, BBMgr_Datalight_FlashFX_Tera::Construct);
