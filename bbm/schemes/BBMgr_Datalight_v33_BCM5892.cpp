// "FlashFX Pro 3.3 with BCM5892" (ID 208): FlashFX Pro 3.3 whose table pages
// carry, in the x8 byte view, a tag, the page ECC (NANDCalcSwEcc per 512-byte
// piece, complemented, from "ECC store from") and two bytes of tag ECC right
// after it. "ECC store from" is taken only when the page ECC and the tag ECC
// both fit the spare area.
#include <cstdio>

#include "bbm/families/BBMgrDatalight_v33.h"
#include "ecc/NANDCalcSwEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const Dbbm5Member kMember = {"BBMgrDatalight_v33: dtor", 24, 2, false};

constexpr uint8_t kTag[4] = {0x42, 0x64, 0xD9, 0x12};
constexpr uint8_t kStatus = 0x0F;
constexpr uint32_t kTagEccBytes = 2;

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    explicit BBMgrDatalight_v33_BCM5892(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v33(kMember, p) {
        dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return new (ALIGNED_BUF_POOL) BBMgrDatalight_v33_BCM5892(*p); }

    void Initialize() override;
    ~BBMgrDatalight_v33_BCM5892() override { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

    uint32_t m_ecc_store_from = 32;

protected:
    void StoreSpareTag(uint8_t* page) override;

private:
    uint32_t PageEccBytes() const { return m_mainarea_sz_bytes / 512 * 3; }
};

void BBMgrDatalight_v33_BCM5892::Initialize() {
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    m_ecc_store_from = m_mainarea_sz_bytes == 512 ? 8 : 32;
    // The page ECC and the two tag-ECC bytes behind it must end inside the spare area.
    const int64_t room = int64_t{m_spare_sz_bytes} - PageEccBytes() - kTagEccBytes;
    uint32_t value = m_ecc_store_from;
    if (m_flashapi_p->SFValueGet("ECC store from", &value)) {
        if (int64_t{value} <= room)
            m_ecc_store_from = value;
        else
            EvtLogf("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", static_cast<int>(value),
                    static_cast<int>(room));
    }
    EvtLogf("ECC result store from #%d byte of spare area, 0 based.\n", static_cast<int>(m_ecc_store_from));
}

void BBMgrDatalight_v33_BCM5892::StoreSpareTag(uint8_t* page) {
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    uint8_t* spare = page + m_mainarea_sz_bytes;
    uint32_t tag_bytes = 0;
    if (m_mainarea_sz_bytes == 512) {
        for (uint32_t b = 0; b < 4; ++b) spare[b] = kTag[b];
        spare[4] = kStatus;
        tag_bytes = 8;
    } else if (m_mainarea_sz_bytes == 2048) {
        spare[1] = kStatus;
        for (uint32_t b = 0; b < 4; ++b) spare[2 + b] = kTag[b];
        tag_bytes = 32;
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Page size note supported yet!\n");
    }
    StorePageEcc(page, m_ecc_store_from);
    uint8_t tag[512];
    for (uint8_t& b : tag) b = 0xFF;
    for (uint32_t b = 0; b < tag_bytes && b < m_spare_sz_bytes; ++b) tag[b] = spare[b];
    const uint32_t t = ~NANDCalcSwEcc(tag, sizeof tag);
    const uint32_t j = m_ecc_store_from + PageEccBytes();
    spare[j] = static_cast<uint8_t>(t);
    spare[j + 1] = static_cast<uint8_t>(((t >> 16) & 0xF) << 4 | ((t >> 12) & 0xF));
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}

}  // namespace

BB_REGISTER_SCHEME("FlashFX Pro 3.3 with BCM5892", 208, BBMgrDatalight_v33_BCM5892::Construct);
