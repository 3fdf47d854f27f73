// "BBM ICERA 4bit ECC" (ID 240): the ICERA layout with the 52-bit BCH parity
// of each 528-byte run (eight bytes at spare byte 16 j + 8), and header bytes
// 56-59 the physical block of the last block of boot code copy 3.
//
// The parity is computed on the page in the device's word order, the order
// the code takes 16-bit pages in, both when the page is written and when it
// is read back.
#include <cstring>

#include "bbm/families/BBMgr_IceraBase.h"
#include "ecc/BchM13T4Chunk.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_ICERA_4bitECC : public BBMgr_IceraBase {
public:
    using BBMgr_IceraBase::BBMgr_IceraBase;

    ~BBMgr_ICERA_4bitECC() override { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

protected:
    const char* Name() const override { return "BBMgr_ICERA_4bitECC"; }
    void WriteHeaderTail(int dut, uint8_t* header) override {
        StoreLE32(header + 56, BootBlock(dut, 4 * m_dwBootCodeBlocks - 1));
    }
    void StoreRunCodes(uint8_t* page) override {
        ToLittleEndianView(page);
        Calculate4bitECC(page, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_word_size == 2);
        ToLittleEndianView(page);
    }
    bool RunCodesRight(int, int, uint8_t* page) override {
        auto* spare = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_spare_sz_bytes));
        if (spare == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory allocated\n");
        std::memcpy(spare, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
        StoreRunCodes(page);
        const bool right = std::memcmp(spare, page + m_mainarea_sz_bytes, m_spare_sz_bytes) == 0;
        m_flashapi_p->Free(spare);
        return right;
    }
};

BB_REGISTER_SCHEME("BBM ICERA 4bit ECC", 240, ConstructIn<BBMgr_ICERA_4bitECC>);
