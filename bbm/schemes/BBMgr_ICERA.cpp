// "BBM ICERA" (ID 152): the ICERA layout with a 16-bit code per 528-byte run
// of each generated page (low byte first at spare byte 16 j + 8, computed with
// its own two bytes zero); header bytes 56-59 stay the image's.
#include "bbm/families/BBMgr_IceraBase.h"
#include "ecc/MphalnandEcc.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_ICERA : public BBMgr_IceraBase {
public:
    using BBMgr_IceraBase::BBMgr_IceraBase;

    ~BBMgr_ICERA() override { dbgprintf("BBMgr_ICERA: dtor\n"); }

protected:
    const char* Name() const override { return "BBMgr_ICERA"; }
    void StoreRunCodes(uint8_t* page) override {
        for (uint32_t j = 0; j < Runs(); ++j) {
            uint8_t* at = CodeAt(page, j);
            at[0] = at[1] = 0;
            StoreLE16(at, mphalnand_ECCCalculate(page + j * RUN_BYTES));
        }
    }
    bool RunCodesRight(int dut, int index, uint8_t* page) override {
        for (uint32_t j = 0; j < Runs(); ++j) {
            uint8_t* at = CodeAt(page, j);
            const uint16_t stored = LoadLE16(at);
            at[0] = at[1] = 0;
            const uint16_t computed = mphalnand_ECCCalculate(page + j * RUN_BYTES);
            StoreLE16(at, stored);
            if (computed == stored) continue;
            dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
            dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", dut,
                      static_cast<unsigned>(j), static_cast<int>(m_mainarea_sz_bytes + 16 * j + 8),
                      static_cast<int>(j * RUN_BYTES));
            dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(computed), static_cast<unsigned>(stored));
            return false;
        }
        return true;
    }

private:
    uint8_t* CodeAt(uint8_t* page, uint32_t run) const { return page + m_mainarea_sz_bytes + 16 * run + 8; }
};

BB_REGISTER_SCHEME("BBM ICERA", 152, ConstructIn<BBMgr_ICERA>);
