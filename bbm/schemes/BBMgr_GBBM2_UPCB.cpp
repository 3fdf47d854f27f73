// "Samsung GBBM2_UPCB" (ID 28): the GBBM2 layout whose unlocked
// partition-control blocks also take page 0 from the image, whose locked one
// can come from the image's last block ("LPCB location in image file" 1,
// also when read back), and whose read range includes the three blocks. It
// serves 8-bit 2048-byte pages too and writes the 8-bit small-page spare on
// 16-bit small pages.
#include <cstring>

#include "bbm/families/BBMgr_GBBM2Layout.h"
#include "base/ByteOrder.h"
#include "platform/ose.h"

class BBMgr_GBBM2_UPCB : public BBMgr_GBBM2Layout {
public:
    using BBMgr_GBBM2Layout::BBMgr_GBBM2Layout;
    ~BBMgr_GBBM2_UPCB() override { dbgprintf("BBMgr_GBBM2_UPCB: dtor\n"); }

    uint32_t NumBlocksReadGet() override { return m_usDataBlkAmount + 3; }

    // Read data land in the host's window. The locked control block taken
    // from the image's last block is read back to that block's position when
    // the window holds it, else to its own logical position: never into a
    // buffer of the scheme, where the host would not see it.
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override {
        BadBlockMgr::PageDataGetRead(block, page, data, window);
        if (m_LPCB_Location != 1 || block != m_usDataBlkAmount + 2) return;
        uint8_t* last = nullptr;
        const uint64_t offset = (uint64_t{m_dev_blocks - 1} * m_pages_per_blk + page) * m_page_sz_bytes;
        if (offset < uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes && PageInWindow(offset, window, &last))
            data = last;
    }

    uint32_t m_LPCB_Location = 0;

protected:
    const Layout& Params() const override {
        static const Layout layout = {3, 2, 5, 127, 1, false, false, Small16Spare::SMALL_PAGE, true, false};
        return layout;
    }

    void ReadSchemeSettings() override {
        SFValueGetPrivate("LPCB location in image file", &m_LPCB_Location, __LINE__, __FILE_NAME__);
        switch (m_LPCB_Location) {
            case 0: EvtLogf("m_LPCB_Location=0, Next block after UPCB#2"); break;
            case 1: EvtLogf("m_LPCB_Location=1, Last block of device image"); break;
            case 2:
                EvtLogf("m_LPCB_Location=2, Last block of device image (DLL handle)");
                m_LPCB_Location = 0;
                break;
            default:
                EvtLogf("Error: m_LPCB_Location = %d is larger than 2", static_cast<int>(m_LPCB_Location));
                m_LPCB_Location = 0;
                break;
        }
    }

    bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo& window) override {
        if (page == 1 && d == 1) return BBMgr_GBBM2Layout::LargePage(0, 1, dut, a, window);
        if (page != 0) return BBMgr_GBBM2Layout::LargePage(d, page, dut, a, window);
        // Page 0 of every control block: the image's page with the header in S0 and S1.
        const bool lpcb = d == 2;
        const uint32_t source = lpcb && m_LPCB_Location == 1 ? m_dev_blocks - 1 : m_usDataBlkAmount + d;
        a.base = ImagePageAnywhere(source, 0, window);
        HeaderSectors(lpcb ? KIND_LOCKED_HEADER : KIND_UNLOCKED_HEADER, dut, a);
        return true;
    }

    void FinishLargePage(uint32_t d, uint32_t page, int dut, uint8_t* out, const Assembly&) override {
        if (d != 1 || page != 0) return;
        // The second UPCB's header names the first one.
        for (uint32_t s = 0; s < 2; ++s) {
            uint8_t* number = out + SECTOR_BYTES * s + 10;
            StoreLE16(number, static_cast<uint16_t>(FirstUPCB(dut)));
            ToImageWordOrder(number, 2);
        }
    }
};

BB_REGISTER_SCHEME("Samsung GBBM2_UPCB", 28, ConstructIn<BBMgr_GBBM2_UPCB>);
