// Streamed program and verify (QZ mode): the host streams the image from the
// programmer's mass storage into the FPGA's streaming page RAM, a ring used as
// a double buffer, and the page sequencer programs or compares each page
// straight from there. The processor only asks the scheme, sets page addresses
// and requests stream data in 512-byte units just ahead of use.
#include <algorithm>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

using DEV_OP_E = AlgorithmTypes::DEV_OP_E;
constexpr AlgorithmTypes::DEV_OP_E PROGRAM = AlgorithmTypes::PROGRAM;
constexpr AlgorithmTypes::DEV_OP_E VERIFY = AlgorithmTypes::VERIFY;

namespace {

constexpr int STREAM_UNIT = 512;
constexpr int STREAM_HALF = 0x2000;  // bytes the unit holds ahead of the read position after a seek
constexpr uint64_t STREAM_READY = 1;
constexpr int STREAM_DEFAULT_UNITS = 16;
constexpr const char* ASSERT_UNITS = "assert failed: nNumPages_MS > 0";
constexpr const char* ASSERT_UNITS_DRAIN = "assert failed: nNumPages_MS>0";

// Stream position of a window: the 64-bit offset, or the two 32-bit halves.
uint64_t StreamPosition(const ImagePageInfo& impi) {
    if (impi.beg_offset64 != ImagePageInfo::OFFSET64_NOT_GIVEN) return impi.beg_offset64;
    return static_cast<uint64_t>(impi.beg_offset_hi) << 32 | impi.beg_offset;
}

// One streamed pass over a window.
class StreamPass {
public:
    StreamPass(StdNand& nand, ImagePageInfo& impi, DEV_OP_E op, int fail_code)
        : m_nand(nand),
          m_impi(impi),
          m_op(op),
          m_fail_code(fail_code),
          m_position(StreamPosition(impi)),
          m_full_stream(m_position != nand.m_QZStreamPos) {}

    uint64_t Position() const { return m_position; }
    bool FullStream() const { return m_full_stream; }
    uint32_t Units() const { return m_units; }
    bool NoSocketLeft() const { return m_no_socket_left; }

    void Seek() { m_nand.QZ_Seek(m_position, m_loaded, m_needed, m_spare, m_read); }

    // Requests data from mass storage when the pass needs more than was requested.
    void LoadAhead(const char* assertion) {
        if (m_loaded >= m_needed) return;
        const int units = (m_needed - m_loaded + STREAM_UNIT - 1) / STREAM_UNIT;
        if (units <= 0) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, assertion);
        m_nand.Nand().SD_MassStorageWaitDone();
        m_nand.Nand().SD_MassStorageLoad(units);
        m_loaded += units * STREAM_UNIT;
        m_units += static_cast<uint32_t>(units);
    }
    void NeedPage(const char* assertion) {
        m_needed += static_cast<int>(m_nand.m_PageBytes);
        LoadAhead(assertion);
    }
    // Every block's image bytes fill whole 512-byte units.
    void FillCheck() {
        if (m_loaded != m_needed)
            ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__,
                        "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
    }

    // Streams one block through the sequencer; returns the pass's result so far.
    int Block(uint32_t block, uint32_t* die_blocks, uint32_t skip) {
        StdNand& nand = m_nand;
        nand.Nand().m_GangPort.Read();
        nand.Nand().SM_SetSwitchMask(2, 0);
        nand.CompareMaskReg() = nand.m_DataCompareMask;
        bool second = false;
        NeedPage(ASSERT_UNITS);
        int result = 0;
        uint32_t page = 0;
        for (; page < nand.m_PagesPerBlk && result == 0; ++page) {
            StdNand::PageRequest req;
            PageCheck(block, page, req);
            uint32_t addr[5];
            nand.GenerateDevAddr(die_blocks, page, addr);
            nand.Nand().SM_SetNandAddr(addr, second);
            // The outcome of the page before; the first page of a block has none.
            if (page > 0 && Judge(block, page - 1, "Prog/Verify fail @ blk %d, page %d\n") && !m_full_stream)
                result = m_fail_code;
            nand.Nand().SD_MassStorageWaitDone();
            if (req.mode == BadBlockMgr::DATA_MODE_COMMON) {
                nand.Nand().QZ_StartOp(m_op, req.words - skip, m_read, true, m_full_stream, second);
            } else {
                nand.Nand().SM_ResetSwitchMask();
                const int r = PagePerDut(req, block, die_blocks, page, req.words - skip);
                if (r != 0) result = r;
                nand.Nand().SM_SetSwitchMask(2, 0);
            }
            if (page < nand.m_PagesPerBlk - 1) NeedPage(ASSERT_UNITS);
            m_read += nand.m_PageBytes;
            second = !second;
        }
        if (result == 0 && page > 0 && Judge(block, page - 1, "Final Prog/Verify fail @ blk %d, page %d\n") &&
            !m_full_stream)
            result = m_fail_code;
        // A pass that stopped inside the block leaves the rest of its units unrequested.
        if (page == nand.m_PagesPerBlk) FillCheck();
        nand.Nand().SM_ResetSwitchMask();
        return result;
    }

    // A block that the program list leaves out is neither programmed nor
    // compared, but its bytes are in the stream: they are taken from it, so
    // that the next block starts at its own part of the image.
    void PassOver() { StreamBlockThrough(false); }

    // Streams the window's remaining blocks through the page RAM so that the
    // host's stream ends where the window ends.
    void Drain(uint64_t from_block, uint64_t window_end) {
        for (uint64_t block = from_block; block < window_end; ++block) StreamBlockThrough(true);
    }

private:
    // One block's bytes through the page RAM, copied out page by page when `copy_out`.
    void StreamBlockThrough(bool copy_out) {
        StdNand& nand = m_nand;
        const uint64_t window_bytes = static_cast<uint64_t>(m_impi.end_data_p - m_impi.beg_data_p) + 1;
        NeedPage(ASSERT_UNITS_DRAIN);
        for (uint32_t i = 0; i < nand.m_PagesPerBlk; ++i) {
            if (i < nand.m_PagesPerBlk - 1) NeedPage(ASSERT_UNITS_DRAIN);
            // The copy lands in the window's first page, never past the window.
            if (copy_out && window_bytes >= nand.m_PageBytes && nand.m_PageBytes % 4 == 0)
                nand.Nand().QZ_CopyBRAMBuffer(m_impi.beg_data_p, nand.m_PageBytes, m_read, true);
            m_read += nand.m_PageBytes;
        }
        FillCheck();
    }

    // The scheme is asked for every page, but the sequencer takes the data from
    // the stream: a common page must be the window's own copy of the stream.
    void PageCheck(uint32_t block, uint32_t page, StdNand::PageRequest& req) {
        StdNand& nand = m_nand;
        const uint32_t words = nand.m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
        if (words != nand.m_PageWords)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "QZ des not support  partial page yet\n");
        nand.PageRequestGet(m_impi, block, page, req);
        if (req.mode == BadBlockMgr::DATA_MODE_COMMON) {
            const uint64_t offset =
                (static_cast<uint64_t>(block) * nand.m_PagesPerBlk + page) * nand.m_PageBytes - m_position;
            if (req.data[0] != m_impi.beg_data_p + offset) {
                dbgprintf("This special BBM might can't run with QZ\n");
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "buf_p != data_pp[0]");
            }
        } else if (req.mode == BadBlockMgr::DATA_MODE_PER_DUT) {
            ImagePageInfo pseudo;
            nand.CreatePseudoImagePageInfo(pseudo, static_cast<int>(block), static_cast<int>(page));
            StdNand::PageRequest unused;
            try {
                nand.PageRequestGet(pseudo, block, page, unused);
            } catch (...) {
                nand.HostFree(pseudo.beg_data_p);
                throw;
            }
            nand.DestroyPseudoImagePageInfo(pseudo);
        } else {
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "unknown page data mode");
        }
    }

    // Judges the sequencer's outcome of `page`; true when the host answered
    // that no socket is left.
    bool Judge(uint32_t block, uint32_t page, const char* line) {
        StdNand& nand = m_nand;
        uint16_t mask = nand.Nand().SM_VerData_GetResult();
        if (mask == 0) return false;
        if (m_op == VERIFY) mask = nand.ProcessVerifyBitFail(block, page, mask, nullptr);
        if (mask == 0) return false;
        dbgprintf(line, static_cast<int>(block), static_cast<int>(page));
        const bool none_left = nand.Host()->SocketFailSet(m_op, static_cast<uint8_t>(mask & 0xFF),
                                                          StdNand::DeviceAddrCompute(block, page), 0) == 0;
        m_no_socket_left |= none_left;
        return none_left;
    }

    // A per-DUT page is programmed or compared by the processor while the stream goes on.
    int PagePerDut(StdNand::PageRequest& req, uint32_t block, uint32_t* die_blocks, uint32_t page, uint32_t words) {
        if (m_op == PROGRAM) {
            m_nand.ProgramPagePerDut(req, block, die_blocks, page);
            return 0;
        }
        const int r = m_nand.PageReadCommand(block, die_blocks, page, false, true);
        if (r != 0) return r;
        return m_nand.PageVerifySet(block, page, req.data, words);
    }

    StdNand& m_nand;
    ImagePageInfo& m_impi;
    const DEV_OP_E m_op;
    const int m_fail_code;
    const uint64_t m_position;
    const bool m_full_stream;  // a new position: stream the whole window whatever fails
    int m_loaded = 0;          // how far data has been requested from mass storage
    int m_needed = 0;          // how far the pass needs data
    int m_spare = 0;
    uint32_t m_read = 0;   // where the next page starts in the page RAM
    uint32_t m_units = 0;  // 512-byte units loaded during the pass
    bool m_no_socket_left = false;
};

}  // namespace

int StdNand::QZ_Seek(uint64_t position, int& loaded, int& needed, int& /*spare*/, uint32_t& read) {
    Nand().SD_MassStorageWaitDone();
    uint64_t state = 0, host_position = 0, extra = 0;
    Host()->QZStreamCtrl(QZ_STREAM_QUERY, &state, &host_position, &extra);
    if (state != STREAM_READY) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "QZ stream not ready");
    if (host_position != position) {
        dbgprintf("StdNand::PV_QZ: runnning Seek\n");
        state = STREAM_READY;
        host_position = position;
        extra = 0;
        if (Host()->QZStreamCtrl(QZ_STREAM_SEEK, &state, &host_position, &extra) == 0)
            ExcErrorMsg(ERR_QZ_STREAM, __LINE__, __FILE_NAME__, "QZ stream seek failed");
    }
    loaded = STREAM_HALF;
    needed = 0;
    read = 0;
    if (Nand().QZ_MassStorageGetCurrentBRAMBuffer() == 1) {
        loaded += STREAM_HALF;
        needed += STREAM_HALF;
        read += STREAM_HALF;
    }
    Nand().SD_MassStorageWaitDone();
    Nand().QZ_MassStorageSetAddrWrapMode(1);
    Nand().QZ_MassStorageSetBRAMAddr(static_cast<uint32_t>(loaded));
    return 1;
}

int StdNand::PV_QZ(ImagePageInfo& impi, DEV_OP_E op) {
    int fail_code = ALG_PROGRAM_FAIL;
    const char* mode_name = "Program";
    if (op == VERIFY) {
        fail_code = ALG_VERIFY_FAIL;
        mode_name = "Verify ";
    } else if (op != PROGRAM) {
        ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "QZ pass for neither program nor verify");
    }

    const uint32_t end = WindowEnd(impi, VerifyBlockCount());
    dbgprintf("StdNand::PV_QZ runs blk %d to %d\n", static_cast<int>(impi.first_blk), static_cast<int>(end - 1));
    StreamPass pass(*this, impi, op, fail_code);
    pass.Seek();

    int result = ResetDevice() != 0 ? fail_code : 0;
    CELow();
    if (Host()->SysEvtChk() != 0) result = ALG_ABORTED;
    if (impi.first_blk < end)
        dbgprintf("StdNand::%s_QZ() blk %d to %d\n", mode_name, static_cast<int>(impi.first_blk),
                  static_cast<int>(end - 1));
    Nand().SM_Clear();

    uint32_t block = impi.first_blk;
    for (; block < end && result == 0; ++block) {
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        if (Host()->BlockEnableGet(BLOCK_PROGRAM, block) == 0) {
            pass.PassOver();
            continue;
        }
        uint32_t skip = 0;
        if (op == VERIFY) {
            Nand().m_GangPort.Read();
            VerifyLimitsLoad(block);
            const int32_t budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block));
            for (uint32_t& left : m_BlkErrBitsLeft) left = static_cast<uint32_t>(budget);
            skip = m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block)) != 0 ? m_SpareWords : 0;
        }
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, die_blocks, die_index);
        m_ChipECCState = static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block)) |
                                              (m_bHardwareECC ? 0x0F : 0));
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (CheckDieExist(die, die_index) && SwitchToDie(die, die_index))
                result = pass.Block(block, die_blocks, skip);
        }
    }

    const uint64_t window_end = static_cast<uint64_t>(impi.first_blk) + impi.num_blks;
    if (pass.FullStream() && block < window_end) {
        dbgprintf("StdNand::%s_QZ() blk %d to %d - Calc CRC\n", mode_name, static_cast<int>(block),
                  static_cast<int>(window_end - 1));
        pass.Drain(block, window_end);
    }

    Nand().SD_MassStorageWaitDone();
    Nand().QZ_MassStorageSetAddrWrapMode(0);
    Nand().SD_MassStorageSetNumPages(STREAM_DEFAULT_UNITS);
    Nand().SM_ResetSwitchMask();
    m_QZStreamPos = pass.Position();
    if (pass.Units() != 0) {
        uint64_t state = STREAM_READY;
        uint64_t end_position = pass.Position() + static_cast<uint64_t>(pass.Units()) * STREAM_UNIT;
        uint64_t extra = 0;
        Host()->QZStreamCtrl(QZ_STREAM_END, &state, &end_position, &extra);
    }
    // A full-stream pass goes on after the host said no socket is left, but it has not passed.
    if (result == 0 && pass.NoSocketLeft()) result = fail_code;
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice() != 0) result = fail_code;
    return result;
}
