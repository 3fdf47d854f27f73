// The device's one-time-programmable pages, reached through the vendor
// command sequence of the build's OTP record. Each area is one sector in the
// host's numbering, so its data lies in the image window at that sector's
// address. One page access per area and die, with fixed waits instead of
// status reads: a failed OTP program shows only in a later verify.
#include <cstdio>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

constexpr AlgorithmTypes::DEV_OP_E BLANKCHECK = AlgorithmTypes::BLANKCHECK;
constexpr AlgorithmTypes::DEV_OP_E VERIFY = AlgorithmTypes::VERIFY;

namespace {

constexpr uint32_t OTP_ACCESS_WAIT_MS = 5;
constexpr uint32_t OTP_FIRST_READ_WAIT_US = 50000;
constexpr uint16_t ERASED_WORD = 0xFFFF;

bool OtpAreaInWindow(StdNand& nand, const NandOtpArea& area, const ImagePageInfo& impi) {
    uint64_t end = static_cast<uint64_t>(impi.first_blk) + impi.num_blks;
    return area.sector >= impi.first_blk && area.sector < end &&
           nand.Host()->BlockEnableGet(BLOCK_PROGRAM, area.sector) != 0;
}

uint32_t OtpAreaWords(StdNand& nand, const NandOtpArea& area) {
    uint64_t start = 0, size = 0;
    nand.DevSectorRangeGet(area.sector, start, size);
    // One page access reaches from the area's column to the page's end.
    if (area.column >= nand.m_PageWords || size > nand.m_PageWords - area.column) {
        char text[96];
        std::snprintf(text, sizeof text, "OTP area of sector %u does not fit its page",
                      static_cast<unsigned>(area.sector));
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, text);
    }
    return static_cast<uint32_t>(size);
}

uint8_t* OtpAreaData(StdNand& nand, const NandOtpArea& area, const ImagePageInfo& impi, uint32_t words) {
    uint64_t area_start = 0, area_size = 0, first_start = 0, first_size = 0;
    nand.DevSectorRangeGet(area.sector, area_start, area_size);
    nand.DevSectorRangeGet(impi.first_blk, first_start, first_size);
    uint64_t offset = ((area_start - first_start) * nand.m_DataWidth) >> 3;
    uint64_t bytes = static_cast<uint64_t>(words) * nand.m_DataWidth / 8;
    uint64_t window_bytes = static_cast<uint64_t>(impi.end_data_p - impi.beg_data_p) + 1;
    if (area_start < first_start || offset + bytes > window_bytes)
        ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "OTP area data lies outside the image window");
    return impi.beg_data_p + offset;
}

void OtpAddressCycles(StdNand& nand, const uint32_t* die_blocks, const NandOtpArea& area) {
    const bool one_column = nand.m_AleStyle <= 1;
    const int cycles = nand.m_AleStyle == 0                                                     ? 3
                       : (nand.m_AleStyle == 1 || nand.m_AleStyle == 2 || nand.m_AleStyle == 4) ? 4
                                                                                                : 5;
    const int column_cycles = one_column ? 1 : 2;
    for (int k = 0; k < cycles; ++k) {
        uint16_t bytes[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            uint32_t row = die_blocks[i] * nand.m_PagesPerBlk + area.page;
            uint32_t value = k < column_cycles ? area.column >> (8 * k) : row >> (8 * (k - column_cycles));
            bytes[i] = static_cast<uint16_t>(value & 0xFF);
        }
        nand.AddressCycle(bytes);
    }
}

// Enters OTP mode on one die and sends the page address; answers non-zero
// when the die reset failed.
int OtpAccessOpen(StdNand& nand, const uint32_t* die_blocks, const NandOtpArea& area, uint8_t command,
                  bool first_read) {
    nand.CELow();
    if (nand.ResetDie() != 0) return 1;
    nand.CELow();
    if (first_read) nand.Host()->DelayUS(OTP_FIRST_READ_WAIT_US);
    for (uint32_t k = 0; k < nand.m_otp_info_p->entry_len && k < sizeof nand.m_otp_info_p->entry_cmds; ++k)
        nand.CommandCycle(nand.m_otp_info_p->entry_cmds[k]);
    nand.CommandCycle(command);
    if (nand.Parms().cmd_flags & nand_flags::CMD_CE_PULSE_AFTER_CMD) {
        nand.CEHigh();
        nand.CELow();
    }
    OtpAddressCycles(nand, die_blocks, area);
    return 0;
}

void OtpAccessClose(StdNand& nand) {
    nand.CELow();
    nand.Host()->DelayMS(OTP_ACCESS_WAIT_MS);
}

void OtpReadConfirm(StdNand& nand) {
    if (nand.m_otp_info_p->otp_flags & NAND_OTP_Info::OTP_READ_CONFIRM)
        nand.CommandCycle(nand.m_otp_info_p->confirm_cmd);
}

uint32_t OtpFailAddress(const uint32_t* die_blocks, const NandOtpArea& area) {
    return StdNand::DeviceAddrCompute(die_blocks[0], area.page) + area.column;
}

}  // namespace

namespace {

// Runs `access(index, area, die_blocks)` on every die of every area that
// `selected` takes, in table order, while the result stays 0.
template <typename Select, typename Access>
int ForEachOtpArea(StdNand& nand, Select selected, Access access) {
    int result = 0;
    for (uint32_t a = 0; a < nand.m_otp_info_p->otp_count && result == 0; ++a) {
        const NandOtpArea& area = nand.m_otp_info_p->otp_areas[a];
        if (!selected(a, area)) continue;
        uint32_t die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        nand.BlockNumTranslate(area.block, nullptr, die_blocks, die_index);
        for (uint32_t die = 0; die < nand.NumDies() && result == 0; ++die) {
            if (nand.CheckDieExist(die, die_index) && nand.SwitchToDie(die, die_index))
                result = access(a, area, die_blocks);
        }
    }
    return result;
}

// Selects the areas of the window that the host's program list enables and
// writes the operation's line for each.
auto InWindow(StdNand& nand, const ImagePageInfo& impi, const char* line) {
    return [&nand, &impi, line](uint32_t index, const NandOtpArea& area) {
        if (!OtpAreaInWindow(nand, area, impi)) return false;
        dbgprintf(line, static_cast<int>(index));
        return true;
    };
}

}  // namespace

int StdNand::BlankCheckOTP() {
    dbgprintf("StdNand::BlankCheckOTP()\n");
    auto selected = [this](uint32_t, const NandOtpArea& area) {
        return Host()->BlockEnableGet(BLOCK_PROGRAM, area.sector) != 0 || m_bForceOTPBlankCheck;
    };
    const int result = ForEachOtpArea(*this, selected, [this](uint32_t, const NandOtpArea& area, uint32_t* die_blocks) {
        const uint32_t words = OtpAreaWords(*this, area);
        if (OtpAccessOpen(*this, die_blocks, area, nand_cmd::READ, false) != 0) return static_cast<int>(ALG_READ_FAIL);
        OtpReadConfirm(*this);
        OtpAccessClose(*this);
        CompareMaskReg() = m_DataCompareMask;
        CompareReg() = ERASED_WORD;
        const uint32_t base = OtpFailAddress(die_blocks, area);
        for (uint32_t k = 0; k < words; ++k) {
            const uint8_t mask = static_cast<uint8_t>(Nand().m_GangPort.Read());
            if (mask != 0 && MisCompare(BLANKCHECK, mask, base + k, ERASED_WORD) == 0)
                return static_cast<int>(ALG_BLANKCHECK_FAIL);
        }
        return 0;
    });
    if (result == 0) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return result;
}

int StdNand::ProgramOTP(ImagePageInfo& impi) {
    auto selected = InWindow(*this, impi, "StdNand::ProgramOTP() sector #%d\n");
    return ForEachOtpArea(*this, selected, [&](uint32_t, const NandOtpArea& area, uint32_t* die_blocks) {
        const uint32_t words = OtpAreaWords(*this, area);
        const uint8_t* data = OtpAreaData(*this, area, impi, words);
        if (OtpAccessOpen(*this, die_blocks, area, nand_cmd::PROGRAM, false) != 0)
            return static_cast<int>(ALG_PROGRAM_FAIL);
        PageProgramGang(data, words);
        if (m_otp_info_p->otp_flags & NAND_OTP_Info::OTP_PROG_CONFIRM) CommandCycle(m_otp_info_p->prog_confirm_cmd);
        OtpAccessClose(*this);
        return 0;
    });
}

int StdNand::VerifyOTP(ImagePageInfo& impi) {
    auto selected = InWindow(*this, impi, "StdNand_MT29FOTP::VerifyOTP() sector #%d\n");
    return ForEachOtpArea(*this, selected, [&](uint32_t, const NandOtpArea& area, uint32_t* die_blocks) {
        const uint32_t words = OtpAreaWords(*this, area);
        const uint8_t* data = OtpAreaData(*this, area, impi, words);
        if (OtpAccessOpen(*this, die_blocks, area, nand_cmd::READ, false) != 0) return static_cast<int>(ALG_READ_FAIL);
        OtpReadConfirm(*this);
        OtpAccessClose(*this);
        CompareMaskReg() = m_DataCompareMask;
        const uint32_t base = OtpFailAddress(die_blocks, area);
        for (uint32_t k = 0; k < words; ++k) {
            CompareReg() = m_DataWidth == 8 ? data[k] : LoadBE16(data + 2 * k);
            const uint8_t mask = static_cast<uint8_t>(Nand().m_GangPort.Read());
            if (mask != 0 && MisCompare(VERIFY, mask, base + k, CompareReg().Read()) == 0)
                return static_cast<int>(ALG_VERIFY_FAIL);
        }
        return 0;
    });
}

int StdNand::ReadOTP(ImagePageInfo& impi) {
    auto selected = InWindow(*this, impi, "StdNand::ReadOTP() sector #%d\n");
    return ForEachOtpArea(*this, selected, [&](uint32_t index, const NandOtpArea& area, uint32_t* die_blocks) {
        const uint32_t words = OtpAreaWords(*this, area);
        uint8_t* dest = OtpAreaData(*this, area, impi, words);
        if (OtpAccessOpen(*this, die_blocks, area, nand_cmd::READ, index == 0) != 0)
            return static_cast<int>(ALG_READ_FAIL);
        OtpReadConfirm(*this);
        OtpAccessClose(*this);
        ReadPortToBuffer(dest, words);
        return 0;
    });
}
