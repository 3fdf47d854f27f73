// StdNand: power-up (supplies, pins, reset, the safety ID loop, the bad-block
// scan and the hand-over to the scheme), identification, power-down with the
// bad-block consistency check, and the restore of the pre-programmed blocks'
// program-list entries at the end of power-up.
#include <cstring>
#include <string>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

// Programmer pins driven around power.
constexpr int kPinPowerOn = 12;      // high while powered
constexpr int kPinHeldLow = 179;     // low while powered, except on the two adapters below
constexpr uint32_t kPin179KeptAdapters[2] = {205, 206};

constexpr int kSafetyIDRounds = 256;
constexpr uint32_t kSpinAfterPowerUp = 10000;
constexpr uint32_t kSpinBeforePowerOff = 1000;
constexpr OSTIME kPowerSettleMs = 10;
constexpr int kNoMarksToWrite = 2;  // GetBlocksToMarkBad: nothing to mark
constexpr uint32_t kExtraIDAddress = 0xED00;

bool KeepsPin179(uint32_t adapter) { return adapter == kPin179KeptAdapters[0] || adapter == kPin179KeptAdapters[1]; }


}  // namespace

// Operator sockets of a DUT mask as the event-log lines list them: "1, 2, ".
std::string StdNand::SocketListText(uint16_t duts) {
    std::string text;
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i)
        if ((duts & (1u << i)) != 0) text += std::to_string(MAX_SOCKET_NUM - i) + ", ";
    return text;
}

// ---- power-up ----

int StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp\n");
    SetUpPrePowerUp();
    SwitchSuppliesOn();
    SetUpPostPowerUp();
    m_QZStreamPos = ~uint64_t{0};
    return m_PowerUpResult;
}

void StdNand::SwitchSuppliesOn() {
    const DEVPARMS& p = Parms();
    if ((p.layout_flags & nand_flags::LAY_SUPPLY_C_FIRST) != 0) {
        Host()->SupplyCSet(p.supply_c, 0);
        Host()->SupplyASet(p.supply_a, 0);
    } else {
        Host()->SupplyASet(p.supply_a, 0);
        Host()->SupplyCSet(p.supply_c, 0);
    }
    Host()->SupplyBSet(p.supply_b, 1);
}

void StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_OffDutMask = 0;
    m_FirstOpFlags = 0xFF;
    m_ChipECCState = CHIP_ECC_UNKNOWN;
    for (auto& left : m_BlkErrBitsLeft) left = ~uint32_t{0};
    if (m_PrimaryBadBlockInfo_p != nullptr) std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    if (m_SecondaryBadBlockInfo_p != nullptr) std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    SetUpSequencer();
    Nand().InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
    if (Host()->IsPinValid(m_pinSE) != 0) Host()->PinSet(m_pinSE, PIN_LOW, 0, 0);
    Host()->PinSet(kPinPowerOn, PIN_LOW, 0, 0);
    if (!KeepsPin179(Parms().adapter_no)) Host()->PinSet(kPinHeldLow, PIN_LOW, 0, 0);
    CEHigh();
}

void StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    hw::SpinWait(kSpinAfterPowerUp);
    SwitchToDie(0, nullptr);
    Host()->PinSet(kPinPowerOn, PIN_HIGH, 0, 0);
    if (!KeepsPin179(Parms().adapter_no)) Host()->PinSet(kPinHeldLow, PIN_LOW, 0, 0);
    CEHigh();
    Host()->PowerStateSet(1);
    ose::delay(kPowerSettleMs);
    if (ResetDevice() != 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ResetDie");
    if (!m_bNoSafetyIDCheck) IDCheckLoop(kSafetyIDRounds);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling BadBlockMemUpdate");

    m_MarkBadResult = m_bb_mgr_p->GetBlocksToMarkBad(m_MarkBadCounts, m_MarkBadLists, m_MarkPageBuf, &m_MarkBadExtra);
    if (m_MarkBadResult != kNoMarksToWrite) {
        if (m_SavedBadBlockInfo_p != nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Memory Leak Detected");
        m_SavedBadBlockInfo_p = HostAlloc(m_DevBlocks);
        if (m_SavedBadBlockInfo_p == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory m_SavedBadBlockInfo_p");
        std::memcpy(m_SavedBadBlockInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }
    HandOverBadBlocks();
    if (ResetDevice() != 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ResetDie");
    m_PowerUpResult = PreProgVeriBlocksFlagRestore();
}

// The scheme learns the devices' bad blocks in a fixed order and may refuse them.
void StdNand::HandOverBadBlocks() {
    m_bb_mgr_p->NewDevicesNotify();
    for (uint32_t b = 0; b < m_DevBlocks; ++b) {
        if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
        if (m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Unknown error calling ReportBadBlock");
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify())
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "unexpected number or position of bad blocks see eventlog");
}

int StdNand::PreProgVeriBlocksFlagRestore() {
    const uint32_t n = m_bb_mgr_p->GetNumBlocksPreProg();
    if (m_PreProgFlags_p == nullptr) return ALG_OK;
    for (uint32_t i = 0; i < n && i < m_PreProgFlagsLen; ++i) {
        uint32_t scratch[MAX_SOCKET_NUM] = {0, 0, 0, 0};
        int32_t block = m_bb_mgr_p->GetPreProgBlock(i, scratch);
        if (block >= 0 && static_cast<uint32_t>(block) < m_ImgBlocks && m_PreProgFlags_p[i] != 0) {
            Host()->BlockEnableSet(BLOCK_PROGRAM, static_cast<uint32_t>(block), 1);
            m_PreProgFlags_p[i] = 0;
        }
    }
    return ALG_OK;
}

// ---- identification ----

void StdNand::IssueReadID() {
    auto sequence = [this] {
        CommandCycle(nand_cmd::READ_ID);
        SameAddressCycle(0x00);
        CompareReg() = Parms().mfr_id;
    };
    if ((Parms().layout_flags & nand_flags::LAY_STATUS_EVERY_POLL) != 0) sequence();
    sequence();
}

// After IssueReadID: the DUTs whose maker ID, or else device ID, differs.
uint16_t StdNand::CheckIDBytes(uint16_t& expected) {
    expected = Parms().mfr_id;
    uint16_t differ = Nand().m_GangPort & 0xF;
    if (differ != 0) return differ;
    expected = Parms().dev_id;
    CompareReg() = expected;
    return Nand().m_GangPort & 0xF;
}

bool StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    bool ok = true;
    for (uint32_t d = 0; d < NumDies() && ok; ++d) {
        SwitchToDie(d, nullptr);
        CELow();
        IssueReadID();
        CompareMaskReg() = m_DataCompareMask;
        uint16_t differ = Nand().m_GangPort & 0xF;
        if (differ != 0 && MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(differ), 0, Parms().mfr_id) == 0)
            ok = false;
        if (!ok) break;
        CompareReg() = Parms().dev_id;
        differ = Nand().m_GangPort & 0xF;
        if (differ != 0 && MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(differ), 0, Parms().dev_id) == 0)
            return false;
        for (uint32_t j = 0; j < m_ExtraIDCount; ++j) {
            CompareReg() = m_ExtraID[j];
            differ = Nand().m_GangPort & 0xF;
            if (differ != 0 &&
                MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(differ), kExtraIDAddress + j, m_ExtraID[j]) == 0)
                return false;
        }
    }
    if (ResetDevice() != 0) ok = false;
    return ok;
}

bool StdNand::IDCheckLoop(int rounds) {
    EvtLogf("StdNand::IDCheckLoop: count = %d", rounds);
    SwitchToDie(0, nullptr);
    CompareMaskReg() = m_DataCompareMask;
    bool ok = true;
    for (uint32_t d = 0; d < NumDies() && ok; ++d) {
        SwitchToDie(d, nullptr);
        for (int r = 0; r < rounds; ++r) {
            CELow();
            IssueReadID();
            Nand().SetDataPins(r % 2 == 0 ? 0xFFFF : 0x0000, true);
            uint16_t expected = 0;
            uint16_t differ = CheckIDBytes(expected);
            if (differ != 0) {
                int answer = MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(differ), 0, expected);
                EvtLogf("StdNand::IDCheckLoop(): failed on socket(s): %s", SocketListText(differ).c_str());
                ok = ok && answer != 0;
            }
            if ((Parms().timing_flags & nand_flags::TIM_RESET_EACH_ID_ROUND) != 0 && ResetDie() != 0) ok = false;
            CEHigh();
            if (!ok) {
                ResetDevice();
                return false;
            }
        }
    }
    CEHigh();
    return ok && ResetDevice() == 0;
}

// ---- power-down ----

int StdNand::PowerDown() {
    dbgprintf("StdNand::PowerDown()\n");
    SwitchToDie(0, nullptr);
    ResetDevice();
    uint32_t changed = 0;
    if (m_bCheckBBMarkInImage && Host()->SysEvtChk() == 0) changed = CheckBadBlockConsistency();
    if (changed != 0) MisCompare(AlgorithmTypes::READ, static_cast<uint8_t>(changed), 0, 0);

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    HostFree(m_SavedBadBlockInfo_p);
    m_SavedBadBlockInfo_p = nullptr;
    std::memset(m_MarkPageBuf, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_MarkBadCounts, m_MarkBadLists);

    CEHigh();
    Host()->PinSet(kPinPowerOn, PIN_LOW, 0, 0);
    hw::SpinWait(kSpinBeforePowerOff);
    Host()->PowerStateSet(0);
    Host()->SupplyASet(0, 0);
    Host()->SupplyBSet(0, 0);
    Host()->SupplyCSet(0, 1);
    if (Nand().SpeedUpInstalled()) Nand().QZ_Reset();
    return ALG_OK;
}

// Scans the marks again and reports every block whose state changed on an
// active socket; returns the DUTs with a change.
uint32_t StdNand::CheckBadBlockConsistency() {
    if (BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) != 0) return 0;
    if (m_MarkBadResult != kNoMarksToWrite && (m_MarkBadResult == 1 || m_bReadDone))
        AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
    m_bReadDone = false;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    uint32_t changed = 0;
    for (uint32_t b = 0; b < m_DevBlocks; ++b) {
        uint32_t d = (m_PrimaryBadBlockInfo_p[b] ^ m_SecondaryBadBlockInfo_p[b]) & active;
        if (d == 0) continue;
        EvtLogf("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", static_cast<int>(b),
                m_PrimaryBadBlockInfo_p[b], m_SecondaryBadBlockInfo_p[b]);
        changed |= d;
    }
    return changed;
}
