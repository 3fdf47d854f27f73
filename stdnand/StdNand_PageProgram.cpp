// StdNand: programming one page on one DUT or on all DUTs at once, and judging
// the devices' spare words against a special bad-block-mark template through
// the FPGA compare engine.
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "platform/ppc.h"
#include "stdnand/StdNand.h"

namespace {

constexpr uint32_t kSpinAfterProgram = 10;

bool IsJudgedCode(uint16_t code) { return code >= SBM_AND_0000 && code <= SBM_OR_00FF; }
bool IsAndCode(uint16_t code) { return code == SBM_AND_0000 || code == SBM_AND_FF00 || code == SBM_AND_00FF; }

// Compare mask of a judged code: set bits are not compared.
uint16_t MaskOfCode(uint16_t code) {
    switch (code) {
        case SBM_AND_FF00:
        case SBM_OR_FF00: return 0xFF00;
        case SBM_AND_00FF:
        case SBM_OR_00FF: return 0x00FF;
    }
    return 0x0000;
}

}  // namespace

uint16_t StdNand::SpecialBBmarkCompare(uint16_t* bbmark) {
    const uint16_t saved_mask = CompareMaskReg();
    bool special = false;
    uint32_t flag_type = 0;
    if (SettingGet("Bad Block Flag Type", flag_type) && flag_type != 0) {
        uint32_t flag = 0;
        if (!SettingGet("Special BB flag", flag))
            ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Cannot find Special BB mark");
        CompareReg() = static_cast<uint16_t>(flag);
        special = true;
    }
    // A judged read: the DUTs whose word differs; in special mode the DUTs
    // that show the special flag.
    auto judged = [&](uint16_t code) -> uint16_t {
        CompareMaskReg() = MaskOfCode(code);
        uint16_t r = Nand().m_GangPort;
        return special ? static_cast<uint16_t>(~r & 0xF) : r;
    };

    int i = 0;
    if (bbmark[0] == SBM_END) {
        CompareMaskReg() = saved_mask;
        return 0;
    }
    while (!IsJudgedCode(bbmark[i])) {
        if (bbmark[i] == SBM_END) {
            CompareMaskReg() = saved_mask;
            return 0;
        }
        (void)Nand().m_GangPort.Read();
        ++i;
    }
    uint16_t result = judged(bbmark[i]);
    if (IsAndCode(bbmark[i]) && result == 0) {
        CompareMaskReg() = saved_mask;
        return 0;
    }
    while (bbmark[i] != SBM_END) {
        const uint16_t code = bbmark[++i];
        if (IsJudgedCode(code)) {
            if (IsAndCode(code)) result &= judged(code);
            else result |= judged(code);
        } else {
            (void)Nand().m_GangPort.Read();
        }
        if (special) {
            uint16_t live = 0;
            for (int d = 0; d < MAX_SOCKET_NUM; ++d)
                if (Host()->SocketStateGet(static_cast<int>(BadBlockMgr::SocketNumChange(d + 1))) == SOCKET_ACTIVE)
                    live |= static_cast<uint16_t>(1u << d);
            result &= live;
        }
        if ((code & 1) != 0 && result == 0) break;
    }
    CompareMaskReg() = saved_mask;
    CompareReg() = 0xFFFF;
    return result;
}

int StdNand::PageProgramDut(int dut, uint32_t block, uint32_t* die_blocks, uint32_t page, const uint8_t* data,
                            uint32_t words) {
    CEHigh();
    bool was_on[MAX_SOCKET_NUM];
    DisableAllDutsExcept(dut, was_on);
    CEPulse();
    int result;
    if (BlkAddSet(nand_cmd::PROGRAM, false, block, die_blocks, page, Parms().prog_timeout, false) != 0) {
        result = 2;
    } else if (Host()->SysEvtChk() != 0) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        CommandCycle(nand_cmd::PROGRAM_CONFIRM);
        hw::SpinWait(kSpinAfterProgram);
        BusyWait(static_cast<int>(Parms().prog_timeout), AlgorithmTypes::PROGRAM,
                 static_cast<int>(DeviceAddrCompute(block, page)), false);
        result = 0;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int socket = static_cast<int>(BadBlockMgr::SocketNumChange(i + 1));
        Host()->SocketStateGet(socket);
        if (was_on[i]) Host()->SocketStateSet(SOCKET_ACTIVE, socket);
    }
    CEPulse();
    return result;
}

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) {
    if (m_DataWidth == 16) {
        Nand().DataWriteBuff16(data, words);
    } else if ((Parms().cmd_flags & nand_flags::CMD_READ_RESUME_AND_MASK_X8) != 0) {
        uint32_t state = ppc::MaskExternalInterrupts();
        Nand().DataWriteBuff8(data, words);
        ppc::RestoreExternalInterrupts(state);
    } else {
        Nand().DataWriteBuff8(data, words);
    }
}

void StdNand::PageProgramSet(const uint8_t** data, uint32_t words) {
    for (uint32_t j = 0; j < words; ++j) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            // A DUT without data is switched off for the page; it gets erased words.
            uint16_t value = 0xFFFF;
            if (data[i] != nullptr) value = m_DataWidth == 16 ? LoadBE16(data[i] + 2 * j) : data[i][j];
            Nand().m_DutAddrReg[i] = value;
        }
        const uint16_t enabled = Nand().m_DutEnableReg;
        Nand().m_DutEnableReg = 0xFFFF;
        Nand().m_GangPort = 0;
        Nand().m_DutEnableReg = enabled;
        for (auto& reg : Nand().m_DutAddrReg) reg = 0;
    }
}
