// The one-time steps of the first program after power-up: marks written into
// blocks the scheme found newly bad, zero-filled or large-page-marked initial
// bad blocks, and the blocks a scheme wants programmed and verified ahead of
// the image (taken out of the host's program list until the next power-up).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/HostBuffer.h"
#include "stdnand/StdNand.h"

constexpr AlgorithmTypes::DEV_OP_E PROGRAM = AlgorithmTypes::PROGRAM;

namespace {

constexpr uint32_t SETTLE_TURNS = 10;         // empty loop turns after a program confirm
constexpr uint32_t ERASE_SETTLE_TURNS = 100;  // after the erase confirm of a bad block
constexpr uint32_t MAX_SECTOR_GROUPS = 0x0FFFFFFF;
constexpr uint32_t LARGE_PAGE_MAIN_WORDS = 2048;
// Byte 5 of each 16-byte spare group of the four 512-byte sectors of a 2112-byte page.
constexpr uint32_t LARGE_PAGE_MARK_BYTES[] = {2053, 2069, 2085, 2101};
constexpr uint32_t ZERO_FILL_PAGES = 2;
constexpr uint32_t MAX_MARKED_BLOCKS = 10;  // bad blocks SetBadBlockMarks can mark

// Writes the scheme's mark page into the first pages of a block on one DUT only.
void WriteMarkPages(StdNand& nand, int dut, uint32_t block) {
    uint32_t die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
    nand.BlockNumTranslate(block, nullptr, die_blocks, die_index);
    for (uint32_t die = 0; die < nand.NumDies(); ++die) {
        if (!nand.CheckDieExist(die, die_index) || !nand.SwitchToDie(die, die_index)) continue;
        for (int page = 0; page < nand.m_MarkBadExtra; ++page) {
            bool was_on[MAX_SOCKET_NUM];
            nand.CEHigh();
            nand.DisableAllDutsExcept(dut, was_on);
            nand.CELow();
            if (nand.BlkAddSet(nand_cmd::PROGRAM, false, block, die_blocks, static_cast<uint32_t>(page),
                               nand.Parms().prog_timeout, false) == 0) {
                nand.PageProgramGang(nand.m_MarkPageBuf, nand.m_PageWords);
                nand.CommandCycle(nand_cmd::PROGRAM_CONFIRM);
                hw::SpinWait(SETTLE_TURNS);
                nand.BusyWait(static_cast<int>(nand.Parms().prog_timeout), PROGRAM,
                              static_cast<int>(StdNand::DeviceAddrCompute(block, static_cast<uint32_t>(page))), true);
            }
            nand.CEHigh();
            nand.EnableDutsExcept(dut, was_on);
            nand.CELow();
        }
    }
}
}  // namespace

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice() != 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ResetDie");
    uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        if ((active & (1u << dut)) == 0 || m_MarkBadLists[dut] == nullptr) continue;
        for (int k = 0; k < m_MarkBadCounts[dut]; ++k) {
            uint32_t block = m_MarkBadLists[dut][k];
            if (m_SavedBadBlockInfo_p != nullptr && block < m_DevBlocks &&
                (m_SavedBadBlockInfo_p[block] & (1u << dut)) != 0)
                continue;
            dbgprintf("DUT%d-%d, ", dut, static_cast<int>(block));
            WriteMarkPages(*this, dut, block);
        }
    }
    dbgprintf("\n");
    if (ResetDevice() != 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ResetDie");
}

namespace {

// Calls `each(block, die_blocks)` for every initial bad block of every die
// (a block whose power-up bad-block byte is not 0).
template <typename Each>
void ForEachInitialBadBlock(StdNand& nand, Each each) {
    for (uint32_t die = 0; die < nand.NumDies(); ++die) {
        nand.SwitchToDie(die, nullptr);
        for (uint32_t block = nand.m_die_info_p[die].first_blk; block <= nand.m_die_info_p[die].last_blk; ++block) {
            if (block >= nand.m_DevBlocks || nand.m_PrimaryBadBlockInfo_p[block] == 0) continue;
            uint32_t die_blocks[MAX_SOCKET_NUM];
            nand.BlockNumTranslate(block, nullptr, die_blocks, nullptr);
            each(block, die_blocks);
        }
    }
}

// A host buffer of `bytes` filled with `fill`; error 553 when the host has no memory.
uint8_t* Filled(const HostBuffer& buffer, uint32_t bytes, uint8_t fill) {
    if (buffer.Data() == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No Enough Memory!");
    std::memset(buffer.Data(), fill, bytes);
    return buffer.Data();
}

}  // namespace

void StdNand::FillBadBlock() {
    HostBuffer buffer(Host(), m_PageBytes);
    uint8_t* zeros = Filled(buffer, m_PageBytes, 0x00);
    ForEachInitialBadBlock(*this, [&](uint32_t block, uint32_t* die_blocks) {
        if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros()) {
            BlkAddSet(nand_cmd::ERASE, false, block, die_blocks, 0, m_read_timeout, true);
            CommandCycle(nand_cmd::ERASE_CONFIRM);
            hw::SpinWait(ERASE_SETTLE_TURNS);
        }
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            if (!IsBlockBad(static_cast<uint32_t>(dut), block)) continue;
            for (uint32_t page = 0; page < ZERO_FILL_PAGES; ++page) {
                PageProgramDut(dut, block, die_blocks, page, zeros, m_PageWords);
                CEPulse();
            }
        }
    });
}

void StdNand::MarkBadBlock() {
    if (m_MainWords != LARGE_PAGE_MAIN_WORDS)
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "MarkBadBlock() can only run with large page device!");
    HostBuffer buffer(Host(), m_PageBytes);
    uint8_t* marks = Filled(buffer, m_PageBytes, 0xFF);
    for (uint32_t at : LARGE_PAGE_MARK_BYTES) {
        if (at < m_PageBytes) marks[at] = 0x00;
    }
    ForEachInitialBadBlock(*this, [&](uint32_t block, uint32_t* die_blocks) {
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            if (!IsBlockBad(static_cast<uint32_t>(dut), block)) continue;
            for (uint32_t page = 0; page < m_PagesPerBlk; ++page)
                PageProgramDut(dut, block, die_blocks, page, marks, m_PageWords);
            CELow();
        }
    });
    ResetDevice();
    CELow();
}

namespace {

bool DevSectorRange(StdNand& nand, uint32_t sector, uint64_t& start, uint64_t& size) {
    const DEVSECTORGROUPS* groups = nand.GetDevSectorGroups();
    if (nand.GetDevSectors() == nullptr && groups != nullptr) {
        uint64_t first = 0;
        for (uint32_t g = 0; g < MAX_SECTOR_GROUPS; ++g) {
            if (groups[g].sector_size == 0 || groups[g].num_sectors == 0) return false;
            if (sector < first + groups[g].num_sectors) {
                uint64_t group_start = static_cast<uint64_t>(groups[g].start_hi) << 32 | groups[g].start_lo;
                size = groups[g].sector_size;
                start = group_start + (sector - first) * size;
                return true;
            }
            first += groups[g].num_sectors;
        }
        return false;
    }
    // When the host's sectors are the device's blocks, a sector's address
    // follows from the geometry; the table then need not hold one entry per
    // sector (this build's lists only the first and the last block).
    if (nand.GetDevSectors() == nullptr || nand.Parms().num_sectors == nand.m_DevBlocks) {
        if (sector >= nand.m_DevBlocks) return false;
        size = static_cast<uint64_t>(nand.m_PagesPerBlk) * nand.m_PageWords;
        start = sector * size;
        return true;
    }
    if (sector >= nand.Parms().num_sectors) return false;
    start = nand.GetDevSectors()[sector].sect_start;
    size = static_cast<uint64_t>(nand.GetDevSectors()[sector].sect_end) - nand.GetDevSectors()[sector].sect_start + 1;
    return true;
}

}  // namespace

void StdNand::DevSectorRangeGet(uint32_t sector, uint64_t& start, uint64_t& size) {
    if (DevSectorRange(*this, sector, start, size)) return;
    char text[96];
    std::snprintf(text, sizeof text, "sector %u has no entry in the device's sector table",
                  static_cast<unsigned>(sector));
    ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, text);
}

int StdNand::PreProgVeriBlocks() {
    int32_t count = static_cast<int32_t>(m_bb_mgr_p->GetNumBlocksPreProg());
    if (count <= 0) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);
    const char* size_text = Host()->InfoStringGet(INFO_IMAGE_SIZE);
    uint64_t image_size = size_text != nullptr ? std::strtoull(size_text, nullptr, 10) : 0;
    const uint32_t block_bytes = m_PagesPerBlk * m_PageBytes;
    HostBuffer block_buffer(Host(), block_bytes);
    uint8_t* buffer = block_buffer.Data();
    if (buffer == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No Enough Memory!");

    ImagePageInfo window;
    std::memset(&window, 0, sizeof window);
    window.beg_data_p = buffer;
    window.end_data_p = buffer + block_bytes - 1;
    window.num_blks = 1;
    window.beg_offset64 = ImagePageInfo::OFFSET64_NOT_GIVEN;

    int result = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(m_bb_mgr_p->GetNumBlocksPreProg()) && result == 0; ++i) {
        uint32_t phys[MAX_SOCKET_NUM] = {};
        uint32_t block = static_cast<uint32_t>(m_bb_mgr_p->GetPreProgBlock(static_cast<uint32_t>(i), phys));
        char text[96];
        std::snprintf(text, sizeof text, "PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", static_cast<int>(block),
                      static_cast<unsigned>(image_size));
        Host()->EvtLogPost(text);

        uint64_t start = 0, size = 0;
        DevSectorRangeGet(block, start, size);
        if ((start + size) * (m_DataWidth / 8) > image_size) {
            std::memset(buffer, 0xFF, block_bytes);
        } else {
            if (Host()->BlockEnableGet(BLOCK_PROGRAM, block) == 0) continue;
            uint64_t offset;
            if (m_DataWidth % 8 != 0) {
                dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
                offset = (start >> 3) * m_DataWidth;
            } else {
                offset = start * m_DataWidth / 8;
            }
            uint8_t* at = buffer;
            if (Host()->ImageBufGet(offset, &at, block_bytes) < block_bytes)
                ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "ImageBufGet Failed");
            if (at != buffer) std::memmove(buffer, at, block_bytes);
            Host()->BlockEnableSet(BLOCK_PROGRAM, block, 0);
            // The flags were sized by the scheme's count at set-up (plus five).
            if (m_PreProgFlags_p != nullptr && i < count + 5) m_PreProgFlags_p[i] = 1;
        }
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        window.first_blk = block;
        window.beg_offset = block * block_bytes;
        uint32_t die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(0xFFFFFFFFu, phys, die_blocks, die_index);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(block)));
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (!CheckDieExist(die, die_index) || !SwitchToDie(die, die_index)) continue;
            if (ProgramBlock_Std(window, block, die_blocks) != 0)
                result = ALG_PROGRAM_FAIL;
            else if (VerifyBlock_Std(window, block, die_blocks) != 0)
                result = ALG_VERIFY_FAIL;
        }
    }
    if (result != 0) return result;
    result = ProgStatusCheck();
    if (result != 0) return result;
    SwitchToDie(0, nullptr);
    if (ResetDevice() != 0) return ALG_PROGRAM_FAIL;
    CELow();
    return 0;
}

void StdNand::SetBadBlockMarks() {
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->NewDevicesNotify();
    uint32_t bad_blocks[MAX_MARKED_BLOCKS];
    uint32_t num_bad_blocks = 0;
    for (uint32_t block = 0; block < m_DevBlocks; ++block) {
        const uint8_t duts = m_PrimaryBadBlockInfo_p[block];
        if (duts == 0) continue;
        if (m_bb_mgr_p->ReportBadBlock(duts, block) != 0)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ReportBadBlock");
        if (num_bad_blocks < MAX_MARKED_BLOCKS) bad_blocks[num_bad_blocks] = block;
        ++num_bad_blocks;
    }
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "unexpected number or position of bad blocks see eventlog");
    if (num_bad_blocks > MAX_MARKED_BLOCKS)
        ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__,
                    "assert failed: num_bad_blocks <= sizeof(badblocks)/sizeof(badblocks[0])");

    HostBuffer buffer(Host(), m_PageBytes);
    const uint8_t* marks = Filled(buffer, m_PageBytes, 0x01);
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (uint32_t k = 0; k < num_bad_blocks; ++k) {
        const uint32_t block = bad_blocks[k];
        uint32_t die_blocks[MAX_SOCKET_NUM] = {block, block, block, block};
        // A mark goes only where the block is bad: a good block of another socket keeps its data.
        for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
            if ((active & (1u << dut)) == 0 || (m_PrimaryBadBlockInfo_p[block] & (1u << dut)) == 0) continue;
            for (int j = 0; j < GetBBMarkPages(static_cast<int>(block)); ++j)
                PageProgramDut(dut, block, die_blocks,
                               static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(block), j)), marks,
                               m_PageWords);
        }
    }
    if (ResetDevice() != 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ResetDie");
}
