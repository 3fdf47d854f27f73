// "Datalight FlashFX Pro 4.1" (ID 210): the FlashFX Pro 3.0 layout whose BMP
// page 0 carries a status byte (0x0F) and two copies of the header code
// (DclEccGenerate over each 512-byte piece, three bytes a piece) in the spare
// area. With the defaults: status at spare byte 7, the first piece's code at
// spare bytes 12-14 and 8-10.
#include <cstdio>
#include <cstdlib>

#include "bbm/families/BBMgrDatalight_v3.h"
#include "ecc/DclEcc.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPieceBytes = 512;
constexpr uint8_t kStatusByte = 0x0F;

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    explicit BBMgrDatalight_v41(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p) { dbgprintf("BBMgrDatalight_v41 construct\n"); }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return new (ALIGNED_BUF_POOL) BBMgrDatalight_v41(*p); }

    void Initialize() override;
    ~BBMgrDatalight_v41() override { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

    uint16_t m_ecc1_pos = 12;
    uint16_t m_ecc2_pos = 8;
    uint16_t m_status_pos = 7;
    uint8_t m_hw_ecc = 0;
    uint8_t m_header_ecc = 1;

protected:
    void DecorateBmpPage(uint8_t* page) override;

private:
    // A spare offset that leaves room for a 3-byte code.
    bool FitsCode(uint32_t pos) const { return uint64_t{pos} + 3 <= m_spare_sz_bytes; }
};

void BBMgrDatalight_v41::Initialize() {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    uint32_t value = m_ecc1_pos;
    if (m_flashapi_p->SFValueGet("ECC1 store from", &value) && FitsCode(value)) m_ecc1_pos = static_cast<uint16_t>(value);
    value = m_ecc2_pos;
    if (m_flashapi_p->SFValueGet("ECC2 store from", &value) && FitsCode(value)) m_ecc2_pos = static_cast<uint16_t>(value);
    m_status_pos = static_cast<uint16_t>(m_ecc2_pos - 1);
    value = 0;
    if (m_flashapi_p->SFValueGet("Hardware ECC", &value) && value == 1) {
        m_hw_ecc = 1;
        m_status_pos = 3;
    }
    value = m_status_pos;
    if (m_flashapi_p->SFValueGet("Block Status Position", &value)) m_status_pos = static_cast<uint16_t>(value);
    value = 1;
    if (m_flashapi_p->SFValueGet("FlashFX: Header ECC", &value) && value == 0) m_header_ecc = 0;

    if (m_hw_ecc != 0)
        m_flashapi_p->EvtLogPost("HW ECC will be used for the header.");
    else
        EvtLogf("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.", m_ecc1_pos, m_ecc2_pos);
    if (m_status_pos < m_spare_sz_bytes)
        EvtLogf("Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_status_pos);
}

void BBMgrDatalight_v41::DecorateBmpPage(uint8_t* page) {
    if (m_header_ecc != 1) return;
    if (m_status_pos < m_spare_sz_bytes) page[m_mainarea_sz_bytes + m_status_pos] = kStatusByte;
    if (m_hw_ecc != 0) return;
    BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
    // Pieces while both copies fit apart, and never past the main area.
    const uint32_t gap = static_cast<uint32_t>(std::abs(int{m_ecc1_pos} - int{m_ecc2_pos}));
    for (uint32_t k = 0; 3 * k + 3 <= gap && k < m_mainarea_sz_bytes / kPieceBytes; ++k) {
        uint8_t code[3];
        DclEccGenerate(page + kPieceBytes * k, kPieceBytes, code);
        for (uint32_t pos : {uint32_t{m_ecc1_pos}, uint32_t{m_ecc2_pos}})
            if (FitsCode(pos + 3 * k))
                for (uint32_t b = 0; b < 3; ++b) page[m_mainarea_sz_bytes + pos + 3 * k + b] = code[b];
    }
    BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
}

}  // namespace

BB_REGISTER_SCHEME("Datalight FlashFX Pro 4.1", 210, BBMgrDatalight_v41::Construct);
