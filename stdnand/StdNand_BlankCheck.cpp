// Blank check: every page of every block the scheme will program must read
// all 0xFF on every socket, word by word on the gang port against the compare
// register, or page by page by the sequencer against a block-RAM page of 0xFF.
// Also the one-page pseudo image window for asking a scheme for page pointers
// without a host image.
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/HostBuffer.h"
#include "stdnand/StdNand.h"

constexpr AlgorithmTypes::DEV_OP_E BLANKCHECK = AlgorithmTypes::BLANKCHECK;

namespace {

constexpr uint16_t ERASED_WORD = 0xFFFF;
constexpr uint8_t PSEUDO_FILL = 0xDE;
constexpr uint32_t PSEUDO_RUN_LIMIT = 8;  // a run this long at either end: the scheme ignored the window

// The sockets a scheme that disturbs blank devices wants tested per block. It
// is asked for page 0 of each block through a two-page window of its own.
class DisturbSelection {
public:
    explicit DisturbSelection(StdNand& nand) : m_nand(nand) {
        std::memset(&m_window, 0, sizeof m_window);
        m_window.beg_offset64 = ImagePageInfo::OFFSET64_NOT_GIVEN;
        if (!nand.m_bb_mgr_p->BBMDisturbBlankCheck()) return;
        const uint32_t bytes = 2 * nand.m_PageBytes;
        m_window.beg_data_p = nand.HostAlloc(bytes);
        if (m_window.beg_data_p == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No Enough Memory!");
        std::memset(m_window.beg_data_p, 0xFF, bytes);
        // The buffer holds two pages; the window claims no more than that.
        m_window.end_data_p = m_window.beg_data_p + bytes - 1;
        m_window.num_blks = 1;
    }
    ~DisturbSelection() {
        if (m_window.beg_data_p != nullptr) m_nand.HostFree(m_window.beg_data_p);
    }
    DisturbSelection(const DisturbSelection&) = delete;
    DisturbSelection& operator=(const DisturbSelection&) = delete;

    // False: the block is left out. Narrows the sockets for the block when the
    // scheme has page data for some of them only.
    bool Select(uint32_t block) {
        m_narrowed = false;
        if (m_window.beg_data_p == nullptr) return true;
        m_window.first_blk = block;
        m_window.beg_offset = block * m_nand.m_PagesPerBlk * m_nand.m_PageBytes;
        StdNand::PageRequest req;
        const uint8_t live = m_nand.PageRequestGet(m_window, block, 0, req);
        if (live == 0) return false;
        if (live == 0xF) return true;
        if (!m_nand.SetDutsState(live)) {
            m_nand.SetDutsState(0xFF);
            return false;
        }
        m_narrowed = true;
        return true;
    }
    void Release() {
        if (m_narrowed) m_nand.SetDutsState(0xFF);
        m_narrowed = false;
    }

private:
    StdNand& m_nand;
    ImagePageInfo m_window;
    bool m_narrowed = false;
};

int BlankCheckPageStd(StdNand& nand, uint32_t block, uint32_t* die_blocks, uint32_t page) {
    if (nand.PageReadCommand(block, die_blocks, page, false, false) != 0) return ALG_BLANKCHECK_FAIL;
    nand.CompareMaskReg() = nand.m_DataCompareMask;
    nand.CompareReg() = ERASED_WORD;
    const uint32_t words = nand.m_MainWords + nand.m_SpareWords;
    // Word by word: the gang reads that match go by until one does not.
    for (uint32_t w = 0; w < words;) {
        uint32_t reads = 0;
        const uint8_t mask =
            static_cast<uint8_t>(hw::ReadWhile<uint16_t>(nand.Nand().m_GangPort, 0xFF, 0, words - w, reads));
        w += reads;
        if (mask != 0 &&
            nand.MisCompare(BLANKCHECK, mask, StdNand::DeviceAddrCompute(block, page) + w - 1, ERASED_WORD) == 0)
            return ALG_BLANKCHECK_FAIL;
    }
    return 0;
}

int BlankCheckPageSM(StdNand& nand, uint32_t block, uint32_t* die_blocks, uint32_t page) {
    uint32_t addr[5];
    nand.GenerateDevAddr(die_blocks, page, addr);
    nand.Nand().SM_SetNandAddr(addr, false);
    nand.Nand().SM_DataCompareBuff8(nand.m_MainWords + nand.m_SpareWords, false, true);
    const uint8_t mask = nand.Nand().SM_VerData_GetResult();
    if (mask == 0) return 0;
    dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    return nand.MisCompare(BLANKCHECK, mask, StdNand::DeviceAddrCompute(block, page), ERASED_WORD) == 0
               ? ALG_BLANKCHECK_FAIL
               : 0;
}

void BlankSequencerSetUp(StdNand& nand) {
    nand.Nand().m_GangPort.Read();
    nand.CELow();
    nand.Nand().SM_Clear();
    nand.Nand().SM_SetSwitchMask(2, 1);
    nand.CompareMaskReg() = nand.m_DataCompareMask;
}

using PageCheck = int (*)(StdNand&, uint32_t, uint32_t*, uint32_t);

// The block loop of both passes: block lists, stop requests, the disturb
// selection and the translation; `pages` pages of each block are checked.
int BlankCheckBlocks(StdNand& nand, DisturbSelection& selection, uint32_t pages, bool host_offset, PageCheck check) {
    const uint32_t blocks = nand.m_bb_mgr_p->NumBlocksProgGet();
    int result = 0;
    for (uint32_t block = 0; block < blocks && result == 0; ++block) {
        const uint32_t listed = host_offset ? static_cast<uint32_t>(block + nand.m_HostBlkOffset) : block;
        if (nand.Host()->BlockEnableGet(BLOCK_PROGRAM, listed) == 0) continue;
        if (nand.Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        if (!selection.Select(block)) continue;
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        nand.BlockNumTranslate(block, phys, die_blocks, die_index);
        for (uint32_t die = 0; die < nand.NumDies() && result == 0; ++die) {
            if (!nand.CheckDieExist(die, die_index) || !nand.SwitchToDie(die, die_index)) continue;
            for (uint32_t page = 0; page < pages && result == 0; ++page) result = check(nand, block, die_blocks, page);
        }
        selection.Release();
    }
    return result;
}

uint32_t RunFromStart(const uint8_t* p, uint32_t n) {
    uint32_t k = 0;
    while (k < n && p[k] == PSEUDO_FILL) ++k;
    return k;
}

uint32_t RunFromEnd(const uint8_t* p, uint32_t n) {
    uint32_t k = 0;
    while (k < n && p[n - 1 - k] == PSEUDO_FILL) ++k;
    return k;
}

}  // namespace

int StdNand::BlankCheck() {
    SwitchToDie(0, nullptr);
    int result = ProcessorDrivenOnly() ? BlankCheck_Std() : BlankCheck_SM();
    if (result != 0) return result;
    if (m_otp_info_p != nullptr) {
        result = BlankCheckOTP();
        if (result != 0) return result;
    }
    return ResetDevice() != 0 ? ALG_BLANKCHECK_FAIL : ALG_OK;
}

int StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    DisturbSelection selection(*this);
    SwitchToDie(0, nullptr);
    CELow();
    int result = BlankCheckBlocks(*this, selection, m_PagesPerBlk, true, BlankCheckPageStd);
    if (ResetDevice() != 0) result = ALG_BLANKCHECK_FAIL;
    return result;
}

int StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    DisturbSelection selection(*this);
    const uint32_t pages = m_PagesPerBlk / m_VerifyStep;
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", static_cast<int>(pages));

    int result = ResetDevice() != 0 ? ALG_BLANKCHECK_FAIL : 0;
    if (Host()->SysEvtChk() != 0) result = ALG_ABORTED;
    if (result != 0) return result;

    const uint32_t bytes = (m_MainWords + m_SpareWords) * m_DataWidth / 8;
    BlankSequencerSetUp(*this);
    {
        HostBuffer erased(Host(), bytes + 10);
        if (erased.Data() == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No Enough Memory!");
        std::memset(erased.Data(), 0xFF, bytes + 10);
        Nand().CopyData2BRAM(erased.Data(), false, bytes);
    }
    BlankSequencerSetUp(*this);

    result = BlankCheckBlocks(*this, selection, pages, false, BlankCheckPageSM);
    Nand().SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = ALG_BLANKCHECK_FAIL;
    return result;
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& impi, int block, int page) {
    uint8_t* buf = static_cast<uint8_t*>(Host()->Malloc(m_PageBytes));
    if (buf == nullptr) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: impi.beg_data_p != NULL");
    std::memset(buf, PSEUDO_FILL, m_PageBytes);
    const uint64_t k = static_cast<uint64_t>(page) + static_cast<uint64_t>(block) * m_PagesPerBlk;
    const uint64_t offset = static_cast<uint64_t>(m_PageBytes) * k;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, static_cast<unsigned>(offset));
    std::memset(&impi, 0, sizeof impi);
    impi.beg_data_p = buf;
    impi.end_data_p = buf + m_PageBytes - 1;
    impi.beg_offset = static_cast<uint32_t>(offset);
    impi.first_blk = static_cast<uint32_t>(block);
    impi.num_blks = 1;
    impi.host_field2 = 1;
    impi.host_field3 = 1;
    impi.host_field4 = 1;
    impi.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
    impi.image_source = ImagePageInfo::IMAGE_SOURCE_MEMORY;
    impi.beg_offset64 = offset;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& impi) {
    uint8_t* buf = impi.beg_data_p;
    const bool filler_kept =
        RunFromStart(buf, m_PageBytes) >= PSEUDO_RUN_LIMIT || RunFromEnd(buf, m_PageBytes) >= PSEUDO_RUN_LIMIT;
    HostFree(buf);
    impi.beg_data_p = impi.end_data_p = nullptr;
    if (filler_kept) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "QZ not compatible with this BBM\n");
}
