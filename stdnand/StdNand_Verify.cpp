// Verify: every page the scheme would program is read back and compared with
// the image on all sockets at once, by the FPGA's compare engine word by word
// or by the page sequencer page by page. A page may hold a limited number of
// flipped bits (per page, per block and socket, per 512-byte sector).
#include <algorithm>
#include <cstdio>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "platform/ppc.h"
#include "stdnand/StdNand.h"

// Compares the image with what the device returns and turns differing bits into a pass or fail for
// each socket. Control runs from Verify through a block loop (Verify_Std or Verify_SM) to a block
// routine for each existing die, where a page is either read by the processor or handed to the
// sequencer. Bit counts from both routes go to ProcessVerifyBitFail, which weighs them against the
// limits loaded for the block. MisCompare has the last word on a failing page: a return of 0 ends
// the run as a verify failure, and another value lets it go on.
constexpr AlgorithmTypes::DEV_OP_E READ = AlgorithmTypes::READ;
constexpr AlgorithmTypes::DEV_OP_E VERIFY = AlgorithmTypes::VERIFY;

namespace {

// Budgets at or above this (the scheme default -1 taken unsigned) need no sequencer.
constexpr uint32_t NO_BLOCK_BUDGET = 0x0FFFFFFF;
constexpr uint16_t ADDR_MODE_PER_DUT_COMPARE = 0x8;
constexpr uint32_t SECTOR_BYTES = 512;

constexpr uint32_t SETTLE_TURNS = 10;

// XOR leaves a one for each differing bit, so 0xF0 against 0xF3 gives 2. On an 8-bit bus the
// caller narrows both sides to a byte first, or stray upper bits would be counted.
int BitsDiffering(uint16_t a, uint16_t b) { return __builtin_popcount(static_cast<unsigned>(a ^ b)); }

// Word j of a DUT's page buffer; a DUT without a buffer is switched off for
// the page and its buffer is never read.
uint16_t PerDutWord(const uint8_t* data, uint32_t j, bool x8) {
    if (data == nullptr) return 0xFFFF;
    // On a 16-bit bus word j starts at byte 2 * j with the high byte first: bytes 12 34 give
    // 0x1234.
    return x8 ? data[j] : LoadBE16(data + 2 * j);
}

// Spare words the device fills with its own on-chip ECC are not compared.
uint32_t UncomparedSpareWords(StdNand& nand, uint32_t block) {
    return nand.QueryExpOnChipECCState(static_cast<int>(block)) != 0 ? nand.m_SpareWords : 0;
}

// Shortening the word count drops the tail of the page, so a request of 1056 words with 32 to skip
// compares 1024. A request no longer than the skip compares nothing instead of wrapping below
// zero. A mode that is neither common nor per DUT passes without a compare.
int PageCompare(StdNand& nand, StdNand::PageRequest& req, uint32_t block, uint32_t page, uint32_t skip) {
    const uint32_t words = req.words > skip ? req.words - skip : 0;
    if (req.mode == BadBlockMgr::DATA_MODE_COMMON) return nand.PageVerifyGang(block, page, req.data[0], words);
    if (req.mode == BadBlockMgr::DATA_MODE_PER_DUT) return nand.PageVerifySet(block, page, req.data, words);
    return 0;
}

// Judges the outcome of the sequencer's compare of `page` and reports the failing sockets.
int SequencerCompareJudge(StdNand& nand, uint32_t block, uint32_t page) {
    const uint8_t mask = nand.Nand().SM_VerData_GetResult();
    if (mask == 0) return 0;
    // The null counts argument makes ProcessVerifyBitFail fetch the bit counts from the hardware.
    // It can clear mask bits, so a page with a raw mismatch still passes when its errors are
    // within the limits.
    const uint16_t fails = nand.ProcessVerifyBitFail(block, page, mask, nullptr);
    if (fails == 0) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    if (nand.MisCompare(VERIFY, static_cast<uint8_t>(fails & 0xFF), StdNand::DeviceAddrCompute(block, page),
                        nand.CompareReg().Read()) == 0)
        return ALG_VERIFY_FAIL;
    return 0;
}

}  // namespace

// Picks the route by hardware and image source: the processor alone, the QZ stream, or the
// sequencer. OTP is compared after the array has passed, and the reset comes last so that a
// failing reset also fails the verify. An earlier failure skips both steps, but the first-verify
// flag is cleared either way.
int StdNand::Verify(ImagePageInfo& impi) {
    SwitchToDie(0, nullptr);
    int result;
    if (ProcessorDrivenOnly()) {
        result = Verify_Std(impi);
    } else if (IsSupported(AlgorithmTypes::ALG_SUPPORT_QZ, nullptr) &&
               impi.image_source == ImagePageInfo::IMAGE_SOURCE_QZ_STREAM) {
        result = PV_QZ(impi, VERIFY);
    } else {
        result = Verify_SM(impi);
    }
    if (result == 0) {
        if (m_otp_info_p != nullptr) result = VerifyOTP(impi);
        if (result == 0 && ResetDevice() != 0) result = ALG_VERIFY_FAIL;
    }
    m_FirstOpFlags &= static_cast<uint8_t>(~FIRST_VERIFY_PENDING);
    return result;
}

// A combined read-verify job covers the number of blocks to read. Other operations, and a host
// without a current operation, use the number of blocks to program.
uint32_t StdNand::VerifyBlockCount() {
    int* op = Host()->CurrentOpGet();
    return (op != nullptr && op[0] == HOST_OP_READ_VERIFY) ? m_bb_mgr_p->NumBlocksReadGet()
                                                           : m_bb_mgr_p->NumBlocksProgGet();
}

// The stricter limit wins: 4 from the scheme and 8 per page give 4. A scheme value of -1 turns
// into 0xFFFFFFFF when taken unsigned, so the page limit then applies.
void StdNand::VerifyLimitsLoad(uint32_t block) {
    m_ErrBitsAllowed = std::min(static_cast<uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(block))),
                                m_ErrBitsAllowedPerPage);
}

// The processor drives every command here. The walk stops at the first failing block or at a host
// abort, which is looked for once per enabled block.
int StdNand::Verify_Std(ImagePageInfo& impi) {
    dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(impi.first_blk),
              static_cast<int>(impi.first_blk + impi.num_blks - 1));
    uint32_t end = WindowEnd(impi, VerifyBlockCount());
    CELow();
    int result = 0;
    for (uint32_t block = impi.first_blk; block < end && result == 0; ++block) {
        if (Host()->BlockEnableGet(BLOCK_PROGRAM, static_cast<uint32_t>(block + m_HostBlkOffset)) == 0) continue;
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, die_blocks, die_index);
        // On-chip ECC is set for each block because the scheme may ask for a different state from
        // block to block. UncomparedSpareWords queries the same state, so the device and the
        // compare length agree.
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(block)));
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (CheckDieExist(die, die_index) && SwitchToDie(die, die_index) &&
                VerifyBlock_Std(impi, block, die_blocks) != 0)
                result = ALG_VERIFY_FAIL;
        }
    }
    // The reset runs after a failure or abort too, and its own failure replaces the earlier
    // result.
    if (ResetDevice() != 0) result = ALG_VERIFY_FAIL;
    return result;
}

int StdNand::Verify_SM(ImagePageInfo& impi) {
    // Integer division, so m_VerifyStep must not be zero. With 64 pages and a step of 2, the block
    // routine walks pages 0 to 31.
    uint32_t pages = m_PagesPerBlk / m_VerifyStep;
    uint32_t end = WindowEnd(impi, VerifyBlockCount());
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(impi.first_blk), static_cast<int>(end - 1));
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
    // Both early returns come before any reset or sequencer setup, so the device is left
    // untouched.
    if (end <= impi.first_blk) return 0;
    int* op = Host()->CurrentOpGet();
    // With verify-after-program on, a separate verify operation reports success without reading
    // anything. Other operations still run the full compare.
    if (m_bVerifyAfterProg && op != nullptr && op[0] == HOST_OP_VERIFY) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }

    int result = ResetDevice() != 0 ? ALG_VERIFY_FAIL : 0;
    // An abort overrides a failed reset, and either one keeps the block loop from starting. The
    // cleanup after the loop still runs.
    if (Host()->SysEvtChk() != 0) result = ALG_ABORTED;
    Nand().m_GangPort.Read();
    CELow();
    Nand().SM_Clear();
    Nand().SM_SetSwitchMask(2, 1);
    CompareMaskReg() = m_DataCompareMask;

    for (uint32_t block = impi.first_blk; block < end && result == 0; ++block) {
        if (Host()->BlockEnableGet(BLOCK_PROGRAM, block) == 0) continue;
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, die_blocks, die_index);
        // The switch mask set for the sequencer is lifted while the ECC state is changed and put
        // back before pages run. VerifyBlock_SM does the same around pages that the processor
        // reads.
        Nand().SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(block)));
        Nand().SM_SetSwitchMask(2, 1);
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (CheckDieExist(die, die_index) && SwitchToDie(die, die_index) &&
                VerifyBlock_SM(impi, block, die_blocks) != 0)
                result = ALG_VERIFY_FAIL;
        }
    }
    Nand().SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = ALG_VERIFY_FAIL;
    return result;
}

// Opens a page for reading and returns 0 when data can be clocked out, or 2 when addressing or the
// ready wait fails. Without the two-cycle flag, BlkAddSet does the whole job. With it, the confirm
// command follows the address as a separate step.
int StdNand::PageReadCommand(uint32_t block, uint32_t* die_blocks, uint32_t page, bool mask_interrupts,
                             bool confirm_again) {
    if ((Parms().cmd_flags & nand_flags::CMD_TWO_CYCLE_READ_ANY) == 0)
        return BlkAddSet(nand_cmd::READ, true, block, die_blocks, page, m_read_timeout, false) != 0 ? 2 : 0;

    // Masking keeps an interrupt from stretching the gap between the address cycles and the
    // confirm command. Interrupts are restored before the result is tested, so the failure return
    // does not leave them masked.
    uint32_t irq = mask_interrupts ? ppc::MaskExternalInterrupts() : 0;
    int stop = BlkAddSet(nand_cmd::READ, false, block, die_blocks, page, m_read_timeout, false);
    if (stop == 0) CommandCycle(nand_cmd::READ_CONFIRM);
    if (mask_interrupts) ppc::RestoreExternalInterrupts(irq);
    if (stop != 0) return 2;
    if (BusyWait(static_cast<int>(m_read_timeout), READ, static_cast<int>(DeviceAddrCompute(block, page)), true) != 0)
        return 2;
    // A second READ after the wait brings a NAND device back from status output to page data. It
    // carries no address, so the page already loaded stays selected.
    CommandCycle(nand_cmd::READ);
    if (confirm_again && (Parms().cmd_flags & nand_flags::CMD_READ_RESUME_AND_MASK_X8))
        CommandCycle(nand_cmd::READ_CONFIRM);
    hw::SpinWait(SETTLE_TURNS);
    return 0;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks) {
    VerifyLimitsLoad(block);
    // A default of -1 becomes 0xFFFFFFFF and passes quietly, while a budget of 40 is below the
    // bound and raises the message.
    if (static_cast<uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block))) < NO_BLOCK_BUDGET) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "TotallyErrorBitsAllowedInBlock not supported on VPEI");
    }
    uint32_t skip = UncomparedSpareWords(*this, block);
    bool mask_irq = (Parms().layout_flags & nand_flags::LAY_MASK_VERIFY_READ) != 0;
    int result = 0;
    for (uint32_t page = 0; page < m_PagesPerBlk && result == 0; ++page) {
        PageRequest req;
        // live holds one bit per DUT, 0xF being all four. Pages with no live DUT are skipped
        // without a read. For a partial set such as 0x5, the other DUTs are switched off until the
        // page is done.
        uint8_t live = PageRequestGet(impi, block, page, req);
        if (live == 0) continue;
        bool narrowed = live != 0xF;
        if (narrowed) SetDutsState(live);
        result = PageReadCommand(block, die_blocks, page, mask_irq, true);
        if (result == 0) result = PageCompare(*this, req, block, page, skip);
        if (narrowed) SetDutsState(0xFF);
    }
    // Some devices need a reset after each verified block. If it fails, the block fails even
    // though its data matched.
    if ((Parms().timing_flags & nand_flags::TIM_RESET_AFTER_VERIFY_BLOCK) && ResetDie() != 0) result = ALG_VERIFY_FAIL;
    return result;
}

// Overlaps pages through two buffers: while the sequencer compares one page, the address and data
// of the next go into the other. Pages 0, 1 and 2 use the first, second and first buffer, and page
// 0 is judged after page 1 is loaded but before page 1 starts. Each compare therefore has to be
// judged before the next one starts, or its result would be lost.
int StdNand::VerifyBlock_SM(ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks) {
    VerifyLimitsLoad(block);
    int32_t budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block));
    // Each block starts with a full budget on every socket, and again on each die, since this
    // routine runs once per die. A default of -1 becomes 0xFFFFFFFF, in effect no limit.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_BlkErrBitsLeft[i] = static_cast<uint32_t>(budget);
    uint32_t skip = UncomparedSpareWords(*this, block);
    uint32_t pages = m_PagesPerBlk / m_VerifyStep;
    bool second = false;
    // The page whose sequencer compare is running and not yet judged.
    bool pending = false;
    uint32_t pending_page = 0;
    int result = 0;

    for (uint32_t page = 0; page < pages && result == 0; ++page) {
        PageRequest req;
        uint8_t live = PageRequestGet(impi, block, page, req);
        if (live == 0) continue;
        bool narrowed = live != 0xF;
        if (narrowed) SetDutsState(live);

        uint32_t addr[5];
        GenerateDevAddr(die_blocks, page, addr);
        Nand().SM_SetNandAddr(addr, second);
        // The byte count covers the full page (1056 words on a 16-bit bus are 2112 bytes),
        // although the compare below may stop before the spare words.
        if (req.mode == BadBlockMgr::DATA_MODE_COMMON)
            Nand().CopyData2BRAM(req.data[0], second, req.words * m_DataWidth / 8);

        if (pending) result = SequencerCompareJudge(*this, block, pending_page);
        pending = false;
        uint32_t words = req.words > skip ? req.words - skip : 0;
        if (req.mode == BadBlockMgr::DATA_MODE_COMMON) {
            Nand().SM_DataCompareBuff8(words, second, true);
            pending = true;
            pending_page = page;
        } else if (req.mode == BadBlockMgr::DATA_MODE_PER_DUT) {
            // Sockets with different data cannot share the sequencer's single page buffer, so the
            // processor reads and compares this page at once. The previous sequencer page has been
            // judged by now, and nothing is left pending.
            Nand().SM_ResetSwitchMask();
            int r = PageReadCommand(block, die_blocks, page, false, true);
            if (r == 0) r = PageVerifySet(block, page, req.data, words);
            if (r != 0) result = r;
            Nand().SM_SetSwitchMask(2, 1);
        }
        // The buffer changes only after a page that was handled. Skipped pages leave it alone, so
        // the alternation holds across gaps.
        second = !second;
        if (narrowed) SetDutsState(0xFF);
    }
    // The last page started has no following page to trigger its judgement, so it is judged here.
    if (result == 0 && pending) result = SequencerCompareJudge(*this, block, pending_page);
    return result;
}

// Decides which sockets fail a page, with two sources of bit counts. A null counts array takes
// them from the hardware for the sockets in mask; otherwise the caller's counts are used and mask
// plays no part. Bit i of the result stands for index i, which the log shows as socket 4 - i.
uint16_t StdNand::ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t mask, int* counts) {
    uint8_t sectors[NANDHardwareAPI::MAX_ERR_SECTORS][MAX_SOCKET_NUM] = {};
    uint32_t status = 0;
    uint16_t fails;
    const bool records = !Nand().m_FPGA_ERR_REC_p.IsNull();
    if (counts == nullptr) {
        status = Nand().GetBitErrStatus(sectors, static_cast<uint16_t>(m_MainWords * m_DataWidth / 8));
        // A mismatch without any recorded bit count cannot be excused, so every flagged socket
        // stays failed.
        if (status == 0) return mask;
        // Flagged sockets start as failed and are cleared below when within the limits. With
        // caller counts it is the other way round: none fails until a count is too high.
        fails = mask;
    } else {
        fails = 0;
    }
    char text[160];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // A socket whose bit i + 4 is also set is not judged by count, so its failure stands.
        bool judge = counts != nullptr ? counts[i] > 0 : ((mask >> i) & 1) != 0 && ((mask >> (i + 4)) & 1) == 0;
        if (!judge) continue;
        // The status packs one byte per socket with error records and four bits without. A status
        // of 0x0300 with records, or 0x30 without, gives index 1 three errors.
        uint32_t e = counts != nullptr ? static_cast<uint32_t>(counts[i])
                                       : (records ? (status >> (8 * i)) & 0xFF : (status >> (4 * i)) & 0xF);
        int socket = 4 - i;
        // Both limits must hold. With 4 bits allowed per page and 10 left in the block, pages with
        // 4, 4 and 3 errors leave 6, then 2, and the third fails although it is within the page
        // limit.
        if (e <= m_ErrBitsAllowed && e <= m_BlkErrBitsLeft[i]) {
            fails = static_cast<uint16_t>(fails & ~(1u << i));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", static_cast<int>(block),
                      static_cast<int>(page), socket, static_cast<int>(e));
        } else {
            fails = static_cast<uint16_t>(fails | 1u << i);
            std::snprintf(text, sizeof text, "Verify blk %d page %d - fail Skt%d (%d bit-errors)\n",
                          static_cast<int>(block), static_cast<int>(page), socket, static_cast<int>(e));
            Host()->EvtLogPost(text);
        }
        // The test before subtracting keeps the unsigned budget from wrapping. An overdrawn budget
        // is set to 0, so any later page with errors on that socket fails.
        if (m_BlkErrBitsLeft[i] >= e) {
            m_BlkErrBitsLeft[i] -= e;
        } else {
            std::snprintf(
                text, sizeof text,
                "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)\n",
                static_cast<int>(block), static_cast<int>(page), socket, static_cast<int>(e),
                static_cast<int>(m_BlkErrBitsLeft[i]));
            Host()->EvtLogPost(text);
            m_BlkErrBitsLeft[i] = 0;
        }
    }
    uint32_t limit = Nand().m_ErrBitsAllowedPerSector;
    // The sector rule can fail a socket that passed the page limit; a limit of 0 turns it off.
    // With caller counts the sector table stays all zero, so this adds no failure. A main area of
    // 2048 bytes gives 4 sectors.
    if (records && limit > 0) {
        uint32_t main_sectors =
            std::min<uint32_t>(m_MainWords * m_DataWidth / 8 / SECTOR_BYTES, NANDHardwareAPI::MAX_ERR_SECTORS);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            for (uint32_t s = 0; s < main_sectors; ++s) {
                if (sectors[s][i] <= limit) continue;
                fails = static_cast<uint16_t>(fails | 1u << i);
                std::snprintf(text, sizeof text, "Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)\n",
                              static_cast<int>(block), static_cast<int>(page), static_cast<int>(s), 4 - i,
                              static_cast<int>(sectors[s][i]));
                Host()->EvtLogPost(text);
                // One sector over the limit is enough, so each socket logs at most one such line
                // per page.
                break;
            }
        }
    }
    return fails;
}

// Compares one buffer with all sockets at once after the caller has opened the page. With no
// errors allowed, the plain compare is used and neither bit counts nor positions are gathered.
int StdNand::PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* data, uint32_t words) {
    CompareMaskReg() = m_DataCompareMask;
    uint16_t fails;
    uint32_t first_fail[MAX_SOCKET_NUM] = {};
    int counts[MAX_SOCKET_NUM] = {};
    const bool x8 = m_DataWidth == 8;
    if (m_ErrBitsAllowed != 0) {
        int limit = static_cast<int>(m_ErrBitsAllowed);
        fails = x8 ? Nand().DataCompareBuff8(data, words, limit, first_fail)
                   : Nand().DataCompareBuff16(data, words, limit, first_fail);
        // Each first_fail entry carries the bit count in its top byte and a position in the lower
        // 24 bits: 0x03000210 means 3 errors up to position 528.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) counts[i] = static_cast<int>(first_fail[i] >> 24);
        ProcessVerifyBitFail(block, page, 0, counts);
    } else {
        fails = x8 ? Nand().DataCompareBuff8(data, words) : Nand().DataCompareBuff16(data, words);
    }
    if (fails == 0) return 0;
    int result = MisCompare(VERIFY, fails & 0xFF, DeviceAddrCompute(block, page), CompareReg().Read()) == 0
                     ? ALG_VERIFY_FAIL
                     : 0;
    if (m_ErrBitsAllowed != 0) {
        char text[160];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if ((fails & (1u << i)) == 0) continue;
            std::snprintf(text, sizeof text,
                          "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", i, counts[i],
                          static_cast<int>(first_fail[i] & 0xFFFFFF), static_cast<int>(block), static_cast<int>(page));
            Host()->EvtLogPost(text);
        }
    }
    return result;
}

// Compares word by word, giving each DUT its own expected value, on a page the caller has opened.
// Counts build up over the page, so a DUT fails at the word where its total passes the limit.
int StdNand::PageVerifySet(uint32_t block, uint32_t page, uint8_t** data, uint32_t words) {
    CompareMaskReg() = m_DataCompareMask;
    int counts[MAX_SOCKET_NUM] = {};
    const bool x8 = m_DataWidth == 8;
    const HwReg16& mode_reg = Nand().m_AddrModeReg;
    for (uint32_t j = 0; j < words; ++j) {
        uint16_t expected[MAX_SOCKET_NUM] = {};
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) expected[i] = PerDutWord(data[i], j, x8);
        // The expected words must be in place before the gang read, because that one read both
        // clocks out the next word and returns the mismatch bits. The mode bit is set just for
        // this read and then put back.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) Nand().m_DutAddrReg[i] = expected[i];
        uint16_t saved_mode = mode_reg;
        mode_reg = static_cast<uint16_t>(saved_mode | ADDR_MODE_PER_DUT_COMPARE);
        uint16_t mismatch = Nand().m_GangPort.Read();
        mode_reg = saved_mode;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) Nand().m_DutAddrReg[i] = 0;
        if ((mismatch & 0xF) == 0) continue;

        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            // Switched-off DUTs are ignored here, and a DUT already over the limit is not counted
            // further.
            if ((mismatch & (1u << i)) == 0 || data[i] == nullptr ||
                static_cast<uint32_t>(counts[i]) > m_ErrBitsAllowed)
                continue;
            // This register still holds what the DUT drove during the gang read, so the bits can
            // be counted without clocking the page onward.
            uint16_t got = Nand().m_DutDataReg[i];
            counts[i] += x8 ? BitsDiffering(static_cast<uint8_t>(got), static_cast<uint8_t>(expected[i]))
                            : BitsDiffering(got, expected[i]);
        }
        uint16_t fails = ProcessVerifyBitFail(block, page, 0, counts);
        if (fails == 0) continue;
        if (m_ErrBitsAllowed != 0) {
            char text[160];
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
                if ((fails & (1u << i)) == 0) continue;
                std::snprintf(text, sizeof text,
                              "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", i,
                              counts[i], static_cast<int>(j), static_cast<int>(block), static_cast<int>(page));
                Host()->EvtLogPost(text);
            }
        }
        // Adding j makes the reported address point at the failing word rather than at the start
        // of the page.
        if (MisCompare(VERIFY, fails & 0xFF, DeviceAddrCompute(block, page) + j, 0) == 0) return ALG_VERIFY_FAIL;
    }
    return 0;
}
