// StdNand: initial bad-block detection. Fills a per-block array of socket bits
// (bit i = bad on DUT i) from the devices' marks: the default mark word that
// StdNand reads itself, pages and compare masks named by the scheme, or an
// on-flash table that the scheme decodes; plus the mark pages of a block, the
// blocks a scheme wants marked bad, and the bad-block query.
#include <cstring>
#include <string>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "platform/ppc.h"
#include "stdnand/StdNand.h"
#include "stdnand/HostBuffer.h"

namespace {

constexpr uint32_t kSpinBeforeScan = 5000;
constexpr uint32_t kSpinAfterRead = 10;
constexpr uint16_t kErasedMark = 0xFFFF;
constexpr int kDefaultMarkPages = 2;

// Mark pages per block when layout_flags bits 4-6 choose them; counted once.
int s_mark_pages = 0;


}  // namespace

void StdNand::ResetMarkPageCount() { s_mark_pages = 0; }

// ---- mark pages ----

int StdNand::GetBBMarkPages(int) {
    const uint32_t bits = Parms().layout_flags & nand_flags::LAY_MARK_PAGES;
    if (bits == 0) return kDefaultMarkPages;
    if (s_mark_pages == 0) {
        for (uint32_t b = bits; b != 0; b &= b - 1) ++s_mark_pages;
    }
    return s_mark_pages;
}

int StdNand::GetRealBBMarkPage(int block, int index) {
    const uint32_t bits = Parms().layout_flags & nand_flags::LAY_MARK_PAGES;
    if (bits == 0) return index;
    if ((bits & nand_flags::LAY_MARK_FIRST_PAGE) != 0 && index == 0) return 0;
    if ((bits & nand_flags::LAY_MARK_LAST_PAGE) != 0 && GetBBMarkPages(block) == index + 1)
        return static_cast<int>(m_PagesPerBlk) - 1;
    if ((bits & nand_flags::LAY_MARK_LAST_BUT_ONE) != 0) return static_cast<int>(m_PagesPerBlk) - 2;
    return index;
}

// ---- the bad-block array ----

void StdNand::AddNewBadBlocksToTable(uint8_t* info) {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int j = 0; j < MAX_SOCKET_NUM; ++j) {
        if ((active & (1u << j)) == 0 || m_MarkBadLists[j] == nullptr) continue;
        for (int k = 0; k < m_MarkBadCounts[j]; ++k) {
            const uint32_t block = m_MarkBadLists[j][k];
            // A listed block beyond the device has no entry in the array.
            if (block < m_DevBlocks) info[block] |= static_cast<uint8_t>(1u << j);
        }
    }
}

bool StdNand::IsBlockBad(uint32_t dut, uint32_t block) {
    uint32_t nBlockNum = block;
    if (!(nBlockNum < m_DevBlocks)) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: nBlockNum<m_DevBlocks");
    return ((m_PrimaryBadBlockInfo_p[nBlockNum] >> dut) & 1) != 0;
}

// ---- the scan ----

// The ID read before a block's marks: proves the device still answers. Returns
// false when the host says that the operation must end.
bool StdNand::SafetyIDCheck(uint32_t block) {
    IssueReadID();
    CompareMaskReg() = m_DataCompareMask;
    uint16_t expected = 0;
    uint16_t differ = CheckIDBytes(expected);
    if (differ == 0) return true;
    EvtLogf("StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): %s", static_cast<int>(block),
            SocketListText(differ).c_str());
    return MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(differ), 0, expected) != 0;
}

// The page read of the scheme-chosen styles; non-zero when it stopped.
int StdNand::MarkPageRead(uint32_t block, uint32_t* die_blocks, uint32_t page, bool table_style) {
    if (TwoCycleRead()) {
        if (BlkAddSet(nand_cmd::READ, false, block, die_blocks, page, m_read_timeout, false) != 0) {
            dbgprintf(table_style ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, "
                                    "checkpageindex, m_read_timeout) != 0\n"
                                  : "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                                    "m_read_timeout) != 0\n");
            return 1;
        }
        CommandCycle(nand_cmd::READ_CONFIRM);
        if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                     static_cast<int>(DeviceAddrCompute(block, page)), true) != 0) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return 1;
        }
        CommandCycle(nand_cmd::READ);
        hw::SpinWait(kSpinAfterRead);
        return 0;
    }
    if (BlkAddSet(nand_cmd::READ, true, block, die_blocks, page, m_read_timeout, false) != 0) {
        dbgprintf(table_style
                      ? "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n"
                      : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n");
        return 1;
    }
    return 0;
}

// The scheme names the pages of its on-flash table and decodes them; false
// when the host ended the operation during an ID check.
bool StdNand::TableStyleScan() {
    // The buffers go back to the host also when a scheme's analysis raises an error.
    const uint32_t bytes = m_PageWords * sizeof(uint16_t);
    HostBuffer held[MAX_SOCKET_NUM] = {{Host(), bytes}, {Host(), bytes}, {Host(), bytes}, {Host(), bytes}};
    uint16_t* buffers[MAX_SOCKET_NUM] = {};
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        buffers[d] = reinterpret_cast<uint16_t*>(held[d].Data());
        if (buffers[d] == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory allocated\n");
    }
    const uint64_t device_pages = uint64_t{m_PagesPerBlk} * m_DevBlocks;
    for (int i = 0; static_cast<uint64_t>(i) < device_pages && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int block = 0;
        int page = 0;
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        uint32_t die_blocks[MAX_SOCKET_NUM];
        uint32_t dies[MAX_SOCKET_NUM];
        BlockNumTranslate(static_cast<uint32_t>(block), nullptr, die_blocks, dies);
        SwitchToDie(dies[0], nullptr);
        if (!m_bNoSafetyIDCheck && !SafetyIDCheck(static_cast<uint32_t>(block))) break;
        SwitchToDie(dies[0], nullptr);
        if (MarkPageRead(static_cast<uint32_t>(block), die_blocks, static_cast<uint32_t>(page), true) != 0) break;
        for (uint32_t j = 0; j < m_PageWords; ++j) {
            if (m_bLegacyNandWiring) Nand().SetDataPins(0xFFFF, true);
            (void)Nand().m_GangPort.Read();
            for (int d = 0; d < MAX_SOCKET_NUM; ++d) buffers[d][j] = m_DutDataReg[d];
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, buffers) == 0) break;
    }
    return true;
}

// The scheme names per block the pages, expected words and compare masks, and
// judges each page's mismatch bits.
bool StdNand::PageCheckStyleScan(uint32_t& pages_bad) {
    static const char* const kNoMemory[3] = {"NO enough memory for pcompdata\n", "NO enough memory for pcompmask\n",
                                             "NO enough memory for pcompresult\n"};
    uint16_t* buffers[3] = {};
    for (int k = 0; k < 3; ++k) {
        buffers[k] = static_cast<uint16_t*>(Host()->Malloc(m_PageWords * sizeof(uint16_t)));
        if (buffers[k] == nullptr) {
            for (auto& f : buffers) HostFree(f);
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, kNoMemory[k]);
        }
    }
    uint16_t* expected = buffers[0];
    uint16_t* mask = buffers[1];
    uint16_t* result = buffers[2];
    bool going_on = true;
    for (uint32_t d = 0; d < NumDies() && going_on; ++d) {
        SwitchToDie(d, nullptr);
        const NandDieInfo& die = m_die_info_p[d];
        for (uint32_t b = die.first_blk; b <= die.last_blk && going_on; ++b) {
            if ((Parms().layout_flags & nand_flags::LAY_STATUS_EVERY_POLL) != 0 && pages_bad != 0) {
                pages_bad = 0;
            } else if (!m_bNoSafetyIDCheck) {
                if ((Parms().cmd_flags & nand_flags::CMD_CE_PULSE_BEFORE_SCAN_ID) != 0) CEPulse();
                if (!SafetyIDCheck(b)) {
                    going_on = false;
                    break;
                }
            }
            uint32_t die_blocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, die_blocks, nullptr);
            const int pages = m_bb_mgr_p->BB_MarkGetNumPages(static_cast<int>(b));
            for (int j = 0; static_cast<uint32_t>(j) < m_PagesPerBlk && j < pages && going_on; ++j) {
                int page = 0;
                m_bb_mgr_p->BB_MarkQueryPage(j, static_cast<int>(b), page, expected, mask);
                if (MarkPageRead(b, die_blocks, static_cast<uint32_t>(page), false) != 0) break;
                for (uint32_t k = 0; k < m_PageWords; ++k) {
                    CompareMaskReg() = mask[k];
                    CompareReg() = expected[k];
                    result[k] = Nand().m_GangPort;
                }
                const int answer = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, static_cast<int>(b), result);
                if ((answer & 0xFF) != 0) ++pages_bad;
                if (((answer >> 8) & LM_Phapi::ActiveDUTMaskGet()) != 0) going_on = false;
            }
        }
    }
    for (auto& f : buffers) HostFree(f);
    return going_on;
}

// Mask for judging the mark word: set bits are not compared.
uint16_t StdNand::MarkCompareMask() {
    if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) return Host()->ByteOrderGet(8) != 0 ? 0xFF00 : 0x00FF;
    return m_BBMarkCompMask;
}

// Judges the mark word of the page the devices are positioned on; returns the
// DUTs that show a bad mark.
uint16_t StdNand::JudgeMarkPage(uint16_t active) {
    const bool zero_is_bad = (Parms().layout_flags & nand_flags::LAY_MARK_00_IS_BAD) != 0;
    const uint16_t saved_mask = CompareMaskReg();
    CompareMaskReg() = MarkCompareMask();
    CompareReg() = zero_is_bad ? 0x0000 : kErasedMark;
    if (m_bLegacyNandWiring) Nand().SetDataPins(0xFFFF, true);
    uint16_t bad;
    if (m_bb_mgr_p->HasSpecialBBmark())
        bad = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
    else if (m_DataWidth == 16 && m_MainWords < 1024)
        bad = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
    else
        bad = Nand().m_GangPort;
    bad &= 0xF;
    if (zero_is_bad) bad = active & static_cast<uint16_t>(~bad) & 0xF;
    CompareMaskReg() = saved_mask;
    return bad;
}

// Writes zeros into the mark pages of a block found bad, on each DUT that shows it.
void StdNand::FillInitialBadBlock(uint32_t block, uint16_t bad_duts) {
    uint8_t* zeros = HostAlloc(m_PageBytes);
    if (zeros == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory for zero page");
    std::memset(zeros, 0, m_PageBytes);
    uint32_t blocks[MAX_SOCKET_NUM] = {block, block, block, block};
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((bad_duts & (1u << i)) == 0) continue;
        for (int j = 0; j < GetBBMarkPages(static_cast<int>(block)); ++j)
            PageProgramDut(i, block, blocks, static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(block), j)),
                           zeros, m_PageWords);
    }
    HostFree(zeros);
}

// The default scan: the mark word of each mark page of every block. Returns 0
// done, 1 when a busy wait stopped (after the other blocks were scanned), -1
// when the operation must end at once.
int StdNand::DefaultMarkScan(uint8_t* info) {
    const DEVPARMS& p = Parms();
    const bool two_cycle = TwoCycleRead();
    const bool one_column = m_AleStyle <= 1;
    int busy_stop = 0;
    uint32_t pages_bad = 0;
    CELow();
    for (uint32_t d = 0; d < NumDies(); ++d) {
        SwitchToDie(d, nullptr);
        const NandDieInfo& die = m_die_info_p[d];
        for (uint32_t b = die.first_blk; b <= die.last_blk; ++b) {
            if ((p.layout_flags & nand_flags::LAY_STATUS_EVERY_POLL) != 0 && pages_bad != 0) {
                pages_bad = 0;
            } else if (!m_bNoSafetyIDCheck) {
                if ((p.cmd_flags & nand_flags::CMD_CE_PULSE_BEFORE_SCAN_ID) != 0) CEPulse();
                if (!SafetyIDCheck(b)) return -1;
            }
            const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
            uint32_t die_blocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, die_blocks, nullptr);
            uint16_t bits = 0;
            for (int j = 0; j < GetBBMarkPages(static_cast<int>(b)); ++j) {
                const uint32_t page = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(b), j));
                uint32_t column = m_bb_mgr_p->HasSpecialBBmark() ? 0 : m_BadBlkmarkOffset;
                if (two_cycle) column += m_MainWords;
                if ((p.timing_flags & nand_flags::TIM_RESET_BEFORE_MARK_READ) != 0) {
                    CEPulse();
                    CommandCycle(nand_cmd::RESET);
                    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return -1;
                }
                CommandCycle(two_cycle ? nand_cmd::READ : nand_cmd::READ_SPARE);
                if (two_cycle && (p.cmd_flags & nand_flags::CMD_CE_PULSE_AFTER_CMD) != 0) CEPulse();
                const uint16_t column_bytes[2][MAX_SOCKET_NUM] = {
                    {static_cast<uint16_t>(column & 0xFF), static_cast<uint16_t>(column & 0xFF),
                     static_cast<uint16_t>(column & 0xFF), static_cast<uint16_t>(column & 0xFF)},
                    {static_cast<uint16_t>((column >> 8) & 0xFF), static_cast<uint16_t>((column >> 8) & 0xFF),
                     static_cast<uint16_t>((column >> 8) & 0xFF), static_cast<uint16_t>((column >> 8) & 0xFF)}};
                AddressCycle(column_bytes[0]);
                if (!one_column) AddressCycle(column_bytes[1]);
                const int row_cycles = (m_AleStyle == 0 || m_AleStyle == 2 || m_AleStyle == 4) ? 2 : 3;
                for (int k = 0; k < row_cycles; ++k) {
                    uint16_t bytes[MAX_SOCKET_NUM];
                    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
                        bytes[i] = static_cast<uint16_t>(((die_blocks[i] * m_PagesPerBlk + page) >> (8 * k)) & 0xFF);
                    AddressCycle(bytes);
                }
                if (two_cycle) CommandCycle(nand_cmd::READ_CONFIRM);
                if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                             static_cast<int>(DeviceAddrCompute(die_blocks[0], page)), true) != 0) {
                    busy_stop = 1;
                    break;
                }
                hw::SpinWait(kSpinAfterRead);
                if (two_cycle) {
                    CommandCycle(nand_cmd::READ);
                    if ((p.cmd_flags & nand_flags::CMD_READ_RESUME_AND_MASK_X8) != 0)
                        CommandCycle(nand_cmd::READ_CONFIRM);
                } else {
                    CommandCycle(nand_cmd::READ_SPARE);
                }
                const uint16_t bad = JudgeMarkPage(active);
                for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                    if ((bad & (1u << i)) == 0) continue;
                    uint16_t value = m_DutDataReg[i];
                    if (m_DataWidth == 8) value &= 0xFF;
                    if (value != 0)
                        dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", value,
                                  static_cast<int>(b), static_cast<int>(page), i + 1);
                }
                if (bad != 0) ++pages_bad;
                bits |= bad;
            }
            if (m_bFill00ToInitialBB && bits != 0) FillInitialBadBlock(b, bits);
            info[b] = static_cast<uint8_t>(bits);
        }
        SetDutsState(0xFF);
    }
    return busy_stop;
}

int StdNand::BadBlockMemUpdate(uint8_t* info) {
    bool failed = true;
    bool busy_stop = false;
    Host()->ByteOrderGet(8);
    Host()->BBScanStateSet(0);
    hw::SpinWait(kSpinBeforeScan);
    if (ResetDevice() == 0) {
        SetChipECC(0);
        m_bb_mgr_p->BB_InitialHandleBBMark();
        uint32_t pages_bad = 0;
        bool go_on = true;
        bool default_scan = true;
        if (m_BBDetection != 0) {
            CELow();
            if (m_BBMarkStyle == BBMARK_TABLE) TableStyleScan();
            else if (m_BBMarkStyle == BBMARK_PAGECHECK) PageCheckStyleScan(pages_bad);
            if (m_BBMarkStyle != BBMARK_DEFAULT) {
                const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
                if (active == 0) {
                    dbgprintf("No active sockets left!\n");
                    go_on = false;
                } else if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
                    dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
                    default_scan = false;
                } else if (m_BBDetection == 1) {
                    Host()->EvtLogPost("BB mark style As error met\n");
                    MisCompare(AlgorithmTypes::BBSCAN, static_cast<uint8_t>(active), 0, 0);
                    go_on = false;
                } else {
                    Host()->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
                    if (ResetDevice() != 0) go_on = false;
                }
            }
        }
        if (go_on) {
            int scan = default_scan ? DefaultMarkScan(info) : 0;
            if (scan >= 0) {
                busy_stop = scan != 0;
                failed = false;
                if (ResetDevice() != 0) busy_stop = true;
            }
        }
    }
    CompareMaskReg() = m_DataCompareMask;
    Host()->BBScanStateSet(1);
    return (failed || busy_stop) ? 1 : 0;
}
