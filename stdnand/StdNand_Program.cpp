// Program: the host's image window is written page by page in the scheme's
// layout, either by the processor through the gang port or by the page
// sequencer from block RAM (the next page is loaded while the current one
// runs). The one-time steps of the first program after power-up run first.
#include <algorithm>
#include <iterator>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

constexpr AlgorithmTypes::DEV_OP_E PROGRAM = AlgorithmTypes::PROGRAM;

namespace {

constexpr uint32_t SCHEME_ID_LARGE_PAGE_MARKS = 88;
constexpr uint32_t SETTLE_TURNS = 10;  // empty loop turns after a program confirm

}  // namespace

int StdNand::Program(ImagePageInfo& impi) {
    SwitchToDie(0, nullptr);
    const bool first = (m_FirstOpFlags & FIRST_PROGRAM_PENDING) != 0;
    if (first && m_MarkBadResult == 0) WriteNewBadBlocks();
    if (ResetDevice() != 0) return ALG_PROGRAM_FAIL;
    CELow();

    if (first) {
        // A power-up may bring a new image: free-page records of the last one are void.
        FreePageRecordsReset();
        uint32_t fill_zero = 0;
        SettingGet("Fill bad block with zero", fill_zero);
        if (m_bb_mgr_p->FillBadBlocksWithZeros()) fill_zero = 1;
        if (fill_zero == 1) FillBadBlock();
        uint32_t scheme_id = 0;
        SettingGet("Bad block handling type", scheme_id);
        if (scheme_id == SCHEME_ID_LARGE_PAGE_MARKS) MarkBadBlock();
        int result = PreProgVeriBlocks();
        if (result != 0) return result;
    }

    int result;
    if (ProcessorDrivenOnly()) {
        result = Program_Std(impi);
    } else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr) &&
               impi.image_source == ImagePageInfo::IMAGE_SOURCE_QZ_STREAM) {
        result = PV_QZ(impi, PROGRAM);
    } else {
        result = Program_SM(impi);
    }
    if (result == 0) {
        if (m_otp_info_p != nullptr) result = ProgramOTP(impi);
        if (result == 0 && ResetDevice() != 0) result = ALG_PROGRAM_FAIL;
    }
    m_FirstOpFlags &= static_cast<uint8_t>(~FIRST_PROGRAM_PENDING);
    return result;
}

uint32_t StdNand::WindowEnd(const ImagePageInfo& impi, uint32_t count) {
    uint64_t end = static_cast<uint64_t>(impi.first_blk) + impi.num_blks;
    return static_cast<uint32_t>(std::min<uint64_t>(end, count));
}

int StdNand::Program_Std(ImagePageInfo& impi) {
    dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(impi.first_blk),
              static_cast<int>(impi.first_blk + impi.num_blks - 1));
    const uint32_t end = WindowEnd(impi, m_bb_mgr_p->NumBlocksProgGet());
    int result = ResetDevice() != 0 ? ALG_PROGRAM_FAIL : 0;
    CELow();
    m_bProgramPassed = false;
    m_ProgPending.pending = false;

    for (uint32_t block = impi.first_blk; block < end && result == 0; ++block) {
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        if (Host()->BlockEnableGet(BLOCK_PROGRAM, static_cast<uint32_t>(block + m_HostBlkOffset)) == 0) continue;
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, die_blocks, die_index);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(block)));
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (CheckDieExist(die, die_index) && SwitchToDie(die, die_index) &&
                ProgramBlock_Std(impi, block, die_blocks) != 0)
                result = ALG_PROGRAM_FAIL;
        }
    }
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = ALG_PROGRAM_FAIL;
    if (result == 0) m_bProgramPassed = true;
    return result;
}

int StdNand::Program_SM(ImagePageInfo& impi) {
    const uint32_t end = WindowEnd(impi, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(impi.first_blk), static_cast<int>(end - 1));
    if (end <= impi.first_blk) return 0;

    int result = ResetDevice() != 0 ? ALG_PROGRAM_FAIL : 0;
    CELow();
    if (Host()->SysEvtChk() != 0) result = ALG_ABORTED;
    Nand().m_GangPort.Read();
    Nand().SM_Clear();
    m_ProgPending.pending = false;
    Nand().SM_SetInterleavedVerify(m_bVerifyAfterProg);
    CompareMaskReg() = m_DataCompareMask;

    for (uint32_t block = impi.first_blk; block < end && result == 0; ++block) {
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        if (Host()->BlockEnableGet(BLOCK_PROGRAM, block) == 0) continue;
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, die_blocks, die_index);
        Nand().SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(block)));
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (CheckDieExist(die, die_index) && SwitchToDie(die, die_index) &&
                ProgramBlock_SM(impi, block, die_blocks) != 0)
                result = ALG_PROGRAM_FAIL;
        }
    }
    Nand().SM_ResetSwitchMask();
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = ALG_PROGRAM_FAIL;
    return result;
}

uint8_t StdNand::PageRequestGet(ImagePageInfo& impi, uint32_t block, uint32_t page, PageRequest& req) {
    req.words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    req.mode = BadBlockMgr::DATA_MODE_COMMON;
    std::fill(std::begin(req.data), std::end(req.data), nullptr);
    m_bb_mgr_p->PageDataGet(block, page, req.mode, req.data, impi);
    return static_cast<uint8_t>(CheckDutlife(req.mode, const_cast<const uint8_t**>(req.data)) & 0xF);
}

namespace {

// The scheme's mark template, the x16 small-page default, or none.
uint16_t* ImageMarkTemplate(StdNand& nand, uint32_t words) {
    if (nand.m_bb_mgr_p->HasSpecialBBmark()) return nand.m_bb_mgr_p->GetSpecialBBmark();
    if (nand.m_DataWidth == 16 && words < 1024) return StdNand::default_BBmark_16bitsmallpage;
    return nullptr;
}

bool IsBBMarkPage(StdNand& nand, uint32_t block, uint32_t page) {
    const int pages = nand.GetBBMarkPages(static_cast<int>(block));
    for (int j = 0; j < pages; ++j) {
        if (static_cast<uint32_t>(nand.GetRealBBMarkPage(static_cast<int>(block), j)) == page) return true;
    }
    return false;
}

// Until a processor-driven pass succeeded, the mark pages of the image must read as erased.
void ImageMarkCheck(StdNand& nand, StdNand::PageRequest& req, uint32_t block, uint32_t page) {
    if (!nand.m_bCheckBBMarkInImage || nand.m_bProgramPassed || !IsBBMarkPage(nand, block, page)) return;
    nand.CheckImageBadBlkmark(req.words, req.data, req.mode, block, page, ImageMarkTemplate(nand, req.words));
}

// The start of every page of both block routines: pages recorded as free are
// skipped, the scheme is asked for the page, the DUTs without data are switched
// off for it and the image's marks are checked. Returns the DUTs with data (0:
// the page is left out; not 0xF: EndPage switches the others on again).
uint8_t StartPage(StdNand& nand, ImagePageInfo& impi, uint32_t block, uint32_t page, StdNand::PageRequest& req) {
    if (nand.SkipPageAsFree(block, page)) return 0;
    const uint8_t live = nand.PageRequestGet(impi, block, page, req);
    if (live == 0) return 0;
    if (live != 0xF) nand.SetDutsState(live);
    ImageMarkCheck(nand, req, block, page);
    return live;
}

void EndPage(StdNand& nand, uint8_t live) {
    if (live != 0xF) nand.SetDutsState(0xFF);
}

}  // namespace

int StdNand::ProgramBlock_Std(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks) {
    CheckBlockFreePages(impi, block);
    if (m_PagesPerBlk == 0) return 0;
    int result = 0;
    for (uint32_t page = 0; page < m_PagesPerBlk && result == 0; ++page) {
        PageRequest req;
        const uint8_t live = StartPage(*this, impi, block, page, req);
        if (live == 0) continue;
        result = CollectProgResult(block, die_blocks, page);
        if (result == 0 &&
            BlkAddSet(nand_cmd::PROGRAM, false, block, die_blocks, page, Parms().prog_timeout, false) != 0)
            result = 2;
        if (result == 0) {
            if (req.mode == BadBlockMgr::DATA_MODE_COMMON)
                PageProgramGang(req.data[0], req.words);
            else if (req.mode == BadBlockMgr::DATA_MODE_PER_DUT)
                PageProgramSet(const_cast<const uint8_t**>(req.data), req.words);
            CommandCycle(nand_cmd::PROGRAM_CONFIRM);
            hw::SpinWait(SETTLE_TURNS);
            NoteProgramStarted(block, page);
            if (Parms().cmd_flags & nand_flags::CMD_STATUS_EVERY_PAGE) result = CollectProgResult(block, die_blocks, page);
        }
        EndPage(*this, live);
    }
    return result;
}

void StdNand::ProgramPagePerDut(const PageRequest& req, uint32_t block, uint32_t* die_blocks, uint32_t page) {
    if (BlkAddSet(nand_cmd::PROGRAM, false, block, die_blocks, page, Parms().prog_timeout, false) != 0) return;
    PageProgramSet(const_cast<const uint8_t**>(req.data), req.words);
    CommandCycle(nand_cmd::PROGRAM_CONFIRM);
    hw::SpinWait(SETTLE_TURNS);
    BusyWait(static_cast<int>(Parms().prog_timeout), PROGRAM, static_cast<int>(DeviceAddrCompute(block, page)), true);
}

int StdNand::ProgramBlock_SM(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks) {
    CheckBlockFreePages(impi, block);
    if (m_PagesPerBlk == 0) return 0;
    Nand().SM_SetSwitchMask(2, 1);
    bool second = false;
    for (uint32_t page = 0; page < m_PagesPerBlk; ++page) {
        PageRequest req;
        const uint8_t live = StartPage(*this, impi, block, page, req);
        if (live == 0) continue;
        uint32_t addr[5];
        GenerateDevAddr(die_blocks, page, addr);
        Nand().SM_SetNandAddr(addr, second);
        if (req.mode == BadBlockMgr::DATA_MODE_COMMON)
            Nand().CopyData2BRAM(req.data[0], second, req.words * m_DataWidth / 8);

        // The sequencer's outcome of the page before; this page starts whatever it says.
        int result = CollectProgResult(block, die_blocks, page);
        if (req.mode == BadBlockMgr::DATA_MODE_COMMON) {
            Nand().SM_DataWriteBuff8(req.words, second);
            NoteProgramStarted(block, page);
        } else if (req.mode == BadBlockMgr::DATA_MODE_PER_DUT) {
            Nand().SM_ResetSwitchMask();
            ProgramPagePerDut(req, block, die_blocks, page);
            Nand().SM_SetSwitchMask(2, 1);
        }
        second = !second;
        EndPage(*this, live);
        if (result != 0) {
            Nand().SM_ResetSwitchMask();
            return result;
        }
    }
    int result = CollectProgResult(block, die_blocks, m_PagesPerBlk);
    Nand().SM_ResetSwitchMask();
    return result;
}

namespace {

// Up to `polls` gang reads of the status byte; 0 when every DUT passed, else
// the DUTs of the last read.
uint8_t StatusPoll(StdNand& nand, int32_t polls) {
    uint8_t mask = 0;
    for (int32_t n = 0; n < polls; ++n) {
        if (n > 0) {
            if (nand.Parms().layout_flags & nand_flags::LAY_STATUS_EVERY_POLL) nand.CommandCycle(nand_cmd::STATUS);
            hw::SpinWait(SETTLE_TURNS);
        }
        mask = static_cast<uint8_t>(nand.Nand().m_GangPort.Read());
        if (mask == 0) return 0;
    }
    return mask;
}

}  // namespace

int StdNand::GetProgResult(uint32_t block, uint32_t* /*die_blocks*/, uint32_t page) {
    LoadStatusCompare();
    uint8_t mask;
    if (ProcessorDrivenOnly()) {
        hw::SpinWait(m_uSdelayBusyPoll * 10);
        CommandCycle(nand_cmd::STATUS);
        mask = StatusPoll(*this, static_cast<int32_t>(Parms().prog_timeout));
    } else {
        mask = Nand().SM_ProgData_GetResult();
    }
    if (mask == 0) return 0;
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    return MisCompare(PROGRAM, mask, DeviceAddrCompute(block, page), CompareReg().Read()) == 0 ? ALG_PROGRAM_FAIL : 0;
}

int StdNand::CollectProgResult(uint32_t block, uint32_t* die_blocks, uint32_t page) {
    if (m_ProgPending.pending) {
        block = m_ProgPending.block;
        page = m_ProgPending.page;
    }
    m_ProgPending.pending = false;
    return GetProgResult(block, die_blocks, page);
}

// The status of the pass's last page program, reported at that page.
int StdNand::ProgStatusCheck() {
    const uint32_t address = m_ProgPending.pending ? DeviceAddrCompute(m_ProgPending.block, m_ProgPending.page) : 0;
    m_ProgPending.pending = false;
    CommandCycle(nand_cmd::STATUS);
    LoadStatusCompare();
    const uint8_t mask = StatusPoll(*this, static_cast<int32_t>(Parms().prog_timeout));
    if (mask != 0 && MisCompare(PROGRAM, mask, address, CompareReg().Read()) == 0) return ALG_PROGRAM_FAIL;
    return 0;
}

uint8_t StdNand::CheckDutlife(DATA_MODE_E mode, const uint8_t** data) {
    if (mode == BadBlockMgr::DATA_MODE_COMMON) return data[0] != nullptr ? 0xFF : 0;
    int set = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) set += data[i] != nullptr;
    if (set == MAX_SOCKET_NUM) return 0xFF;
    if (set == 0) return 0;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    uint16_t mask = active;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) != 0 && data[i] == nullptr) mask = static_cast<uint16_t>(mask & ~(1u << i));
    }
    return mask == active ? 0xFF : static_cast<uint8_t>(mask);
}
