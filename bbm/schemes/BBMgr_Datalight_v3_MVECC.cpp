// "FlashFX Pro 3.0 with MarvelECC" (ID 142): the FlashFX Pro 3.0 layout with
// the map of form B and, in the spare area of each BMP page 0, the 6-byte
// Monahans code of every 512-byte piece of the main area (as built, x16 words
// exchanged) at spare byte 40 + 6j; on x16 devices each pair exchanged.
// Pieces whose code would not fit the spare area get none.
#include "bbm/families/BBMgrDatalight_v3.h"
#include "bbm/formats/FlashFxBlockMap.h"
#include "ecc/MonahansEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kEccSpare = 40;

class BBMgrDatalight_v3MVECC : public BBMgrDatalight_v3 {
public:
    using BBMgrDatalight_v3::BBMgrDatalight_v3;
    ~BBMgrDatalight_v3MVECC() override { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

    bool BMPBufferGenerate() override;

private:
    void StoreSectorCodes(uint8_t* page) const;
};

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    uint32_t* map = static_cast<uint32_t*>(m_flashapi_p->Malloc(flashfx::MapEntries(m_mainarea_sz_bytes) * 4));
    if (map == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Malloc is not successful.");
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_bmp_phys_blk[i] = flashfx::BlockMapFormB(*this, i, map, m_rba_blk_count);
        m_socket_failed[i] = flashfx::CheckBmpSocket(*this, i, m_rba_blk_count, no_socket_left);
        BuildBmpPages(i, map);
        for (SchemePages& copy : m_bmp_page_p) StoreSectorCodes(copy[i]);
    }
    m_flashapi_p->Free(map);
    return no_socket_left;
}

void BBMgrDatalight_v3MVECC::StoreSectorCodes(uint8_t* page) const {
    for (uint32_t j = 0; j < m_mainarea_sz_bytes / kMonahansSectorBytes; ++j) {
        const uint32_t at = kEccSpare + kMonahansEccBytes * j;
        if (at + kMonahansEccBytes > m_spare_sz_bytes) break;
        uint8_t ecc[kMonahansEccBytes];
        ECC_Monahans_6BYTE(page + kMonahansSectorBytes * j, ecc, static_cast<uint8_t>(m_dev_word_size));
        for (uint32_t b = 0; b < kMonahansEccBytes; ++b)
            page[m_mainarea_sz_bytes + at + (m_dev_word_size == 2 ? b ^ 1u : b)] = ecc[b];
    }
}

}  // namespace

BB_REGISTER_SCHEME("FlashFX Pro 3.0 with MarvelECC", 142, ConstructIn<BBMgrDatalight_v3MVECC>);
