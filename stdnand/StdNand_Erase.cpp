// StdNand: erase of every block of every die (sockets switched off for their
// known bad blocks) or of the physical blocks that the scheme maps the image
// onto; each block erased on all selected DUTs at once, every failing socket
// reported while the others go on.
#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

constexpr uint32_t kSpinAfterEraseCommand = 10;
constexpr uint32_t kSpinBetweenStatusReads = 100;
constexpr int kEraseStop = 10;

}  // namespace

int StdNand::Erase() {
    SwitchToDie(0, nullptr);
    if ((Parms().layout_flags & nand_flags::LAY_ERASE_THROUGH_SCHEME) != 0 || m_bb_mgr_p->NeedBBMStyleErase())
        return EraseUsingBBM();
    return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    CEHigh();
    int result = ALG_OK;
    for (uint32_t d = 0; d < NumDies() && result == ALG_OK; ++d) {
        SwitchToDie(d, nullptr);
        const NandDieInfo& die = m_die_info_p[d];
        for (uint32_t b = die.first_blk; b <= die.last_blk && result == ALG_OK; ++b) {
            if (b < n && Host()->BlockEnableGet(BLOCK_ERASE, static_cast<uint32_t>(b + m_HostBlkOffset)) == 0)
                continue;
            if (Host()->SysEvtChk() != 0) {
                result = ALG_ABORTED;
                break;
            }
            result = EraseFullDeviceBlock(b);
        }
    }
    if ((Parms().timing_flags & nand_flags::TIM_RESET_DEVICE_AFTER_ERASE) != 0 && ResetDevice() != 0)
        result = ALG_ERASE_FAIL;
    SwitchToDie(0, nullptr);
    return result;
}

// One block of the full erase: the sockets on which it is a known bad block
// are switched off for it (unless there is no bad-block handling).
int StdNand::EraseFullDeviceBlock(uint32_t block) {
    bool switched_off[MAX_SOCKET_NUM] = {false, false, false, false};
    bool any_off = false;
    if (m_BBHandlingType != 0) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            const int socket = static_cast<int>(BadBlockMgr::SocketNumChange(i + 1));
            if (IsBlockBad(static_cast<uint32_t>(i), block) && Host()->SocketStateGet(socket) == SOCKET_ACTIVE) {
                switched_off[i] = true;
                any_off = true;
                Host()->SocketStateSet(SOCKET_OFF, socket);
            }
        }
    }
    uint32_t die_blocks[MAX_SOCKET_NUM];
    BlockNumTranslate(block, nullptr, die_blocks, nullptr);
    uint32_t phys[MAX_SOCKET_NUM] = {block, block, block, block};
    int result = ALG_OK;
    if (EraseBlock(block, die_blocks, phys) != 0 && !any_off) result = ALG_ERASE_FAIL;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (switched_off[i]) Host()->SocketStateSet(SOCKET_ACTIVE, static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)));
    return result;
}

int StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    CELow();
    int result = ALG_OK;
    for (uint32_t L = 0; L < n && result == ALG_OK; ++L) {
        if (Host()->BlockEnableGet(BLOCK_ERASE, static_cast<uint32_t>(L + m_HostBlkOffset)) == 0) continue;
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        uint32_t phys[MAX_SOCKET_NUM];
        uint32_t die_blocks[MAX_SOCKET_NUM];
        uint32_t die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(L, phys, die_blocks, die_index);
        ForgetMarksErasedByScheme(phys);
        for (uint32_t d = 0; d < NumDies() && result == ALG_OK; ++d) {
            if (CheckDieExist(d, die_index) && SwitchToDie(d, die_index) && EraseBlock(L, die_blocks, phys) != 0)
                result = ALG_ERASE_FAIL;
        }
    }
    if ((Parms().timing_flags & nand_flags::TIM_RESET_DEVICE_AFTER_ERASE) != 0 && ResetDevice() != 0)
        result = ALG_ERASE_FAIL;
    return result;
}

// A scheme that places data on a block listed bad (block 0 kept in place)
// erases it on purpose, and its mark with it: from here on the block counts
// as good on that socket, so power-down's re-scan sees no change there.
void StdNand::ForgetMarksErasedByScheme(const uint32_t phys[MAX_SOCKET_NUM]) {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) != 0 && phys[i] < m_DevBlocks) m_PrimaryBadBlockInfo_p[phys[i]] &= ~(1u << i);
}

int StdNand::EraseBlock(uint32_t block, uint32_t* die_blocks, uint32_t*) {
    const uint32_t polls = Parms().erase_polls;
    CEPulse();
    if (BlkAddSet(nand_cmd::ERASE, false, block, die_blocks, 0, m_read_timeout, true) != 0) return kEraseStop;
    CommandCycle(nand_cmd::ERASE_CONFIRM);
    hw::SpinWait(kSpinAfterEraseCommand);
    CommandCycle(nand_cmd::STATUS);
    LoadStatusCompare();

    uint16_t failing = Nand().m_GangPort;
    for (uint32_t k = 1; failing != 0 && k < polls; ++k) {
        hw::SpinWait(kSpinBetweenStatusReads);
        failing = Nand().m_GangPort;
    }
    if (failing != 0) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
                  "DUT4=#%d\n",
                  static_cast<int>(block), static_cast<int>(die_blocks[0]), static_cast<int>(die_blocks[1]),
                  static_cast<int>(die_blocks[2]), static_cast<int>(die_blocks[3]));
        if (MisCompare(AlgorithmTypes::ERASE, static_cast<uint8_t>(failing & 0xFF), DeviceAddrCompute(block, 0),
                       CompareReg()) == 0)
            return kEraseStop;
    }
    if ((Parms().timing_flags & nand_flags::TIM_RESET_DEVICE_AFTER_ERASE) == 0 && ResetDie() != 0) return kEraseStop;
    return 0;
}
