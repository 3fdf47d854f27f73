// "XSR with ADI solution" (ID 172): a boot area in blocks 0 to 7 whose first
// "BootCode SizeBlock" logical blocks skip bad blocks, the XSR area from
// block 8 up to the RBA with locked bad blocks replaced from the top down and
// unlocked ones from the RBA start up, and the six GBBM 2.2 control blocks.
// Logical blocks are physical blocks; the control blocks follow the image
// area. Page kind 5 is a map page holding only its header; generated pages
// on 2048-byte main areas carry the ADI sector code.
#include <cstring>

#include "bbm/families/BBMgr_SamsungPCB.h"
#include "ecc/XsrSectorEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_ADI_XSR : public BBMgr_SamsungPCB {
public:
    using BBMgr_SamsungPCB::BBMgr_SamsungPCB;
    ~BBMgr_ADI_XSR() override { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

    static constexpr uint32_t BOOT_BLOCKS = 8;

    void Initialize() override {
        dbgprintf("BBMgr_ADI_XSR::Initialize\n");
        m_partition_num = InitializePartInfo();
        dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
        InitializeWithRbaAllowance(kPcbBlocks);
        AllocatePages(nullptr);
        SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, __FILE_NAME__);
        SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, __FILE_NAME__);
        SFValueGetPrivate("BootCode SizeBlock", &m_dwBootLoaderBlks, __LINE__, __FILE_NAME__);
        EvtLogf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d", static_cast<int>(m_usRBAStartNo),
                static_cast<int>(m_usRBABlkAmount), static_cast<int>(m_dwBootLoaderBlks));
        EvtLogf("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
        CheckLayout(false);
        if (m_dwBootLoaderBlks >= BOOT_BLOCKS)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "bootloader block size overlaps with XSR area");
        CheckPageSize();
        // The control blocks follow the image area, in the page data and in the
        // translation alike: the image area must end at the RBA start or below
        // it, and reach beyond the boot area.
        if (m_img_blocks < m_usRBABlkAmount + BOOT_BLOCKS || m_img_blocks - m_usRBABlkAmount > m_usRBAStartNo)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                        "Image blks minus RBA area: Number of blocks must lie between block 8 and the RBA start");
        m_usDataBlkAmount = m_img_blocks - m_usRBABlkAmount;
        for (uint32_t b = m_dwBootLoaderBlks; b < BOOT_BLOCKS; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
        for (uint32_t b = m_usDataBlkAmount; b < m_dev_blocks; ++b)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, b < m_usDataBlkAmount + kPcbBlocks ? 1 : 0);
        m_flashapi_p->BlockEnableCommit();
    }

    uint32_t NumBlocksReadGet() override { return m_usDataBlkAmount + kPcbBlocks; }

    bool BadBlocksReadNotify() override {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        bool no_socket_left = false;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            const int socket = static_cast<int>(SocketNumChange(i + 1));
            const uint32_t c = m_bad_blk_listed[i];
            const uint32_t boot_bad = ListedBad(i).CountIn(0, BOOT_BLOCKS);
            bool stop = false;
            if (c > m_blk_bad_max)
                stop = FailSocketF(i, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                   static_cast<int>(c), socket, static_cast<int>(m_blk_bad_max));
            else if (boot_bad > BOOT_BLOCKS - m_dwBootLoaderBlks)
                stop = FailSocketF(i,
                                   "There are too many bad blocks in BootLoader Area on the device need:%d blocks of "
                                   "padding on DUT%d \n",
                                   static_cast<int>(boot_bad - (BOOT_BLOCKS - m_dwBootLoaderBlks)), socket);
            no_socket_left = no_socket_left || stop;
        }
        if (no_socket_left) return true;
        return PCBBufferGenerate() != 0;
    }

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        if (logical > NumBlocksProgGet()) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, NumBlocksProgGet());
        if (logical < BOOT_BLOCKS) {
            // The boot loader skips the boot area's bad blocks.
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = SkipListedBadBlocks(i, logical, 0);
            return;
        }
        if (logical >= m_usDataBlkAmount) return BBMgr_SamsungPCB::BlockNumTranslate(logical, phys);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (logical >= m_dev_blocks)
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "effective block number exceeds device size");
            phys[i] = ListedBad(i).ReplacementOf(logical);
        }
    }

    // The ADI sector code of data[0..511] into ecc[0..2], in the device word size's form.
    void GetECC(const uint8_t* data, uint8_t* ecc) const { xsr::AdiSectorEcc(data, ecc, m_dev_word_size); }

    void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t) override {
        uint8_t e[3];
        GetECC(page, e);
        const uint8_t bytes[15] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, e[0], e[1], e[2], 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(spare, bytes, sizeof bytes);
    }

    uint32_t m_dwBootLoaderBlks = 0;

protected:
    static constexpr uint32_t kPcbBlocks = 6;

    const Layout& Params() const override {
        static const Layout layout = {kPcbBlocks, 4, 6, 127, 1, true, true, Small16Spare::MARKERS_5_21, true, true};
        return layout;
    }
    Pool PoolOf(uint32_t bad) const override {
        if (bad < BOOT_BLOCKS) return Pool::UNCHANGED;  // skipped in the boot area, never replaced
        return BBMgr_SamsungPCB::PoolOf(bad);
    }
    bool InLockedMap(uint32_t b) const override { return b >= BOOT_BLOCKS && b < m_UnlockedAreaStartBlk; }
    void FillPartitionRecords() override { FillRecordsInBlocks(); }
    void BuildKind(uint32_t kind, int dut, uint8_t* page) override {
        if (kind == KIND_PARTITION) return WritePartitionSector(page, "XSRPARTI", 0x00010000);
        if (kind == KIND_SECOND_HEADER) return MapHeader(KIND_UNLOCKED_MAP, page);  // the empty map
        BBMgr_SamsungPCB::BuildKind(kind, dut, page);
    }
    uint32_t SmallPageKind(uint32_t d, uint32_t page, bool x16) const override {
        return SixBlockSmallPageKind(d, page, x16);
    }
    bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo&) override {
        if (page > 1 || (d != 2 && d != 4)) return false;
        const bool unlocked = d == 2;
        const uint32_t first = page == 1 ? (unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP)
                                         : (unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER);
        const uint32_t second = page == 1 ? uint32_t{KIND_SECOND_HEADER} : unlocked ? NONE : uint32_t{KIND_PARTITION};
        for (uint32_t s = 0; s < 4; ++s) {
            const uint32_t kind = s < 2 ? first : second;
            a.sector[s].bytes = kind == NONE ? Blank() : KindSector(kind, dut);
            a.chunk[s].bytes = kind == NONE ? BlankChunk() : KindChunk(kind, dut);
        }
        return true;
    }

};

BB_REGISTER_SCHEME("XSR with ADI solution", 172, ConstructIn<BBMgr_ADI_XSR>);
