// Read: the pages of the scheme's read window are read from the one socket
// that the host selects for reading and stored where the scheme says.
#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

int ReadPage(StdNand& nand, ImagePageInfo& impi, uint32_t block, uint32_t* die_blocks, uint32_t page) {
    const uint32_t words = nand.m_bb_mgr_p->NumWordsReadPerPageGet(block, page);
    uint8_t* dest = nullptr;
    nand.m_bb_mgr_p->PageDataGetRead(block, page, dest, impi);
    if (dest == nullptr) return 0;
    nand.Host()->SktAccessModeSet(SKT_ACCESS_GANG);
    if (nand.PageReadCommand(block, die_blocks, page, false, true) != 0) return ALG_READ_FAIL;
    nand.Host()->SktAccessModeSet(SKT_ACCESS_SINGLE);
    nand.ReadPortToBuffer(dest, words);
    return 0;
}

}  // namespace

// x8: the low byte of each read; x16: each word, high byte first.
void StdNand::ReadPortToBuffer(uint8_t* dest, uint32_t words) {
    hw::CopyFromPort(Nand().m_ReadPort, dest, words, m_DataWidth == 8 ? 1 : 2);
}

int StdNand::Read(ImagePageInfo& impi) {
    const uint32_t end = WindowEnd(impi, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(impi.first_blk), static_cast<int>(end - 1));
    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    CELow();

    int result = 0;
    for (uint32_t block = impi.first_blk; block < end && result == 0; ++block) {
        if (Host()->SysEvtChk() != 0) {
            result = ALG_ABORTED;
            break;
        }
        uint32_t phys[MAX_SOCKET_NUM], die_blocks[MAX_SOCKET_NUM], die_index[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, die_blocks, die_index);
        for (uint32_t die = 0; die < NumDies() && result == 0; ++die) {
            if (!CheckDieExist(die, die_index) || !SwitchToDie(die, die_index)) continue;
            for (uint32_t page = 0; page < m_PagesPerBlk && result == 0; ++page)
                result = ReadPage(*this, impi, block, die_blocks, page);
        }
    }
    if (result == 0 && m_otp_info_p != nullptr) result = ReadOTP(impi);
    Host()->SktAccessModeSet(SKT_ACCESS_GANG);
    if (ResetDevice() != 0) result = ALG_READ_FAIL;
    Host()->SktAccessModeSet(SKT_ACCESS_SINGLE);
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}
