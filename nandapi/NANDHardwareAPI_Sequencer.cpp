// NANDHardwareAPI: the page sequencer, its block RAM and address sets, run
// results and the bit-error status and records.
#include <cstdio>

#include "frame/LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"
#include "nandapi/NandApiInternal.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kProgResultReads = 1000001;
constexpr uint32_t kVerResultReads = 100001;
// Reads of the timer before SM_Clear gives up waiting for one count.
constexpr uint32_t kTimerWaitReads = 1000000;
constexpr uint32_t kAddrSetWords = 5;
constexpr uint32_t kSecondAddrSetWords = 8;  // the second set lies 32 bytes after the first
constexpr uint32_t kSecondBufferBytesOld = 4096;
constexpr uint32_t kBusyPollClocksPerUs = 48;
constexpr uint8_t kBusyPollMinRevision = 6;
constexpr uint8_t kSecondBRAMMinRevision = 4;
constexpr uint8_t kSequencerFault = 0xFF;
constexpr uint32_t kCompQLimit = 0x100;
constexpr uint32_t kPadByte = 0xFF;  // fills the last block-RAM word of a page that ends inside it

constexpr int kSectorBytes = 528;
constexpr int kMainSectorBytes = 512;
constexpr int kSpareSectorBytes = 16;

}  // namespace

int NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* parms) {
    m_SwitchMask[0] = 0;
    uint32_t config = parms->NumAddrBytes & SM_COUNT_ADDR_CYCLES;
    if (parms->TwoByteReadCmd) config |= SM_COUNT_TWO_CYCLE_READ;
    m_DataWidth = static_cast<uint8_t>(parms->DataWidth);
    const bool late_revision = m_FPGARevision >= kSecondBRAMMinRevision;
    if (parms->DataWidth == 8) {
        m_SwitchMask[0] = 0xFF;
        m_BRAMSecondOffset = late_revision ? 0x4000 : 4096;
        m_QZHalfSize = QZ_PAGE_RAM_SIZE / 2;
        config |= SM_COUNT_BUS_X8;
    } else if (parms->DataWidth == 16) {
        m_SwitchMask[0] = 0xFFFF;
        m_BRAMSecondOffset = late_revision ? 4096 : 2048;
        m_QZHalfSize = QZ_PAGE_RAM_SIZE / 4;
        config |= SM_COUNT_BUS_X16;
    } else {
        InternalError(__LINE__, "unsupported data width");
    }
    config |= (parms->WaitStates << 12) & SM_COUNT_WAIT_STATES;

    m_SM_COUNT_REG = config;
    m_FPGA_BRAM_p[0] = 0;  // another bus access between the write and its check
    const uint32_t count = m_SM_COUNT_REG;
    if (count != config) InternalError(__LINE__, "SM_COUNT_REG verify fail");

    const uint32_t start = parms->PageSize & SM_START_LENGTH;
    m_SM_START_ADDR_REG = start;
    m_FPGA_BRAM_p[0] = 0;
    const uint32_t start_back = m_SM_START_ADDR_REG;
    if (start_back != start) InternalError(__LINE__, "m_SM_START_ADDR_REG verify fail");

    dbgprintf("NandAPI params: PageSize=%d NumAddrBytes=%d TwoByteReadCmd=%d WaitStates=%d\n",
              static_cast<int>(start_back & SM_START_LENGTH), static_cast<int>(count & SM_COUNT_ADDR_CYCLES),
              static_cast<int>((count & SM_COUNT_TWO_CYCLE_READ) ? 1 : 0),
              static_cast<int>((count & SM_COUNT_WAIT_STATES) >> 12));

    const bool busy_poll_delay = ((m_FPGAVersion == FPGA_ACCEL_F110 || m_FPGAVersion == FPGA_ACCEL_F111) &&
                                  m_FPGARevision >= kBusyPollMinRevision) ||
                                 m_FPGAVersion == FPGA_ACCEL_F116;
    if (busy_poll_delay) {
        m_SM_BUSYWAIT_REG = parms->uSdelayBusyPoll * kBusyPollClocksPerUs;
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(m_SM_BUSYWAIT_REG.Read()));
    } else if (parms->uSdelayBusyPoll != 0) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  static_cast<int>(parms->uSdelayBusyPoll));
    }
    return 0;
}

void NANDHardwareAPI::SetFPGADefaults() {
    m_SM_COUNT_REG = 0;
    m_SM_START_ADDR_REG = 0;
    for (const HwReg32& reg : m_SM_SWITCH_REG) reg = 0;
    m_SM_START_ADDR_REG = 0;
    m_SM_PIN_ROUTE_REG = 0;
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    const bool all_zero = m_SM_COUNT_REG.Read() == 0 && m_SM_START_ADDR_REG.Read() == 0 &&
                          m_SM_SWITCH_REG[0].Read() == 0 && m_SM_SWITCH_REG[1].Read() == 0 &&
                          m_SM_SWITCH_REG[2].Read() == 0 && m_SM_PIN_ROUTE_REG.Read() == 0;
    if (!all_zero) InternalError(__LINE__, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_Clear() {
    m_SM_CTRL_REG |= SM_CTRL_RESET;
    // Hold the reset for at least one count of the free-running timer.
    const HwReg16 timer(TIMER_COUNTER_ADDR);
    const uint16_t start = timer;
    for (uint32_t n = 0; n < kTimerWaitReads && timer.Read() == start; ++n) {
    }
    m_SM_CTRL_REG = 0;
    m_SM_START_ADDR_REG = 0;

    const uint32_t ctrl = m_SM_CTRL_REG;
    if (ctrl & SM_CTRL_SM_TIMEOUT) InternalError(__LINE__, "Clear: SM busy fail");
    if (ctrl != 0) InternalError(__LINE__, "Clear: SM reset failed");
    if (m_SM_COMP_Q_REG.Read() != 0) InternalError(__LINE__, "Clear: Compare result reset failed");
    if (m_SM_BITERR_REG.Read() != 0) InternalError(__LINE__, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
    for (int i = 0; i < 3; ++i) m_SM_SWITCH_REG[i] = m_SwitchMask[i];
    QZ_DataInputSel(input);
    QZ_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    for (const HwReg32& reg : m_SM_SWITCH_REG) reg = 0;
    QZ_DataInputSel(0);
    QZ_SetBRAM_Mux(0);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    if (on)
        m_SM_COUNT_REG |= SM_COUNT_INTERLEAVED_VERIFY;
    else
        m_SM_COUNT_REG &= ~SM_COUNT_INTERLEAVED_VERIFY;
}

void NANDHardwareAPI::SM_SetNandAddr(const uint32_t address[5], bool second_set) {
    const HwPtr<uint32_t> set = m_SM_NAND_ADDR_p + (second_set ? kSecondAddrSetWords : 0);
    for (uint32_t k = 0; k < kAddrSetWords; ++k) set[k] = address[k];
}

HwPtr<uint32_t> NANDHardwareAPI::SecondBuffer() const {
    if (IsQZKind() || m_FPGARevision >= kSecondBRAMMinRevision) return m_FPGA_BRAM3_p;
    return m_FPGA_BRAM_p + kSecondBufferBytesOld / 4;
}

void NANDHardwareAPI::CopyData2BRAM(const uint8_t* data, bool second_buffer, uint32_t bytes) {
    const HwPtr<uint32_t> ram = second_buffer ? SecondBuffer() : m_FPGA_BRAM_p;
    const uint32_t whole = bytes / 4;
    hw::CopyToBus(ram, data, whole);
    const uint32_t tail = bytes % 4;
    if (tail == 0) return;
    // The page ends inside its last word: only its own bytes are read.
    uint32_t word = 0;
    for (uint32_t b = 0; b < 4; ++b) word = word << 8 | (b < tail ? data[4 * whole + b] : kPadByte);
    ram[whole] = word;
}

void NANDHardwareAPI::LoadRunStart(uint32_t length, bool second_buffer) {
    uint32_t start = length & SM_START_LENGTH;
    if (second_buffer) start |= SM_START_SECOND_BUFFER | m_BRAMSecondOffset << 16;
    m_SM_START_ADDR_REG = start;
    if (IsQZKind()) m_QZ_BRAM_OFFSET_REG = second_buffer ? m_QZHalfSize : 0;
}

void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t length, bool second_buffer) {
    LoadRunStart(length, second_buffer);
    m_SM_CTRL_REG |= SM_CTRL_START_PROGRAM;
}

int NANDHardwareAPI::SM_DataCompareBuff8(uint32_t length, bool second_buffer, bool interleaved) {
    LoadRunStart(length, second_buffer);
    m_SM_CTRL_REG |= interleaved ? SM_CTRL_START_COMPARE_INTERLEAVED : SM_CTRL_START_COMPARE;
    return 0;
}

// Polls the low byte of the control register until it reads 0 or `reads`
// reads are done; returns the last value.
uint32_t NANDHardwareAPI::WaitSequencerDone(uint32_t reads) {
    return hw::ReadUntil<uint32_t>(m_SM_CTRL_REG, 0xFF, 0, reads) & 0xFF;
}

uint8_t NANDHardwareAPI::SequencerFaultResult(uint32_t status, const char* who) {
    uint8_t result;
    const uint32_t duts = (status & SM_CTRL_DUT_TIMEOUT) >> 4;
    if (status & SM_CTRL_SM_TIMEOUT) {
        dbgprintf("%s: SM timeout\n", who);
        result = kSequencerFault;
    } else if (duts != 0) {
        dbgprintf("%s: DUT timeout, mask 0x%X\n", who, duts);
        result = static_cast<uint8_t>(duts * 0x11);
    } else {
        dbgprintf("%s: unexpected failure \n", who);
        result = kSequencerFault;
    }
    return result;
}

uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
    const uint32_t status = WaitSequencerDone(kProgResultReads);
    if (status == 0) return 0;
    const uint8_t result = SequencerFaultResult(status, "ProgData_GetResult");
    m_SM_CTRL_REG |= SM_CTRL_RESET;
    m_SM_CTRL_REG &= ~SM_CTRL_RESET;
    return result;
}

uint8_t NANDHardwareAPI::SM_VerData_GetResult() {
    const uint32_t status = WaitSequencerDone(kVerResultReads);
    uint32_t result = 0;
    if (status != 0) result = SequencerFaultResult(status, "VerData_GetResult");
    // The compare result is taken before the reset pulse can clear it.
    result |= m_SM_COMP_Q_REG.Read();
    if (status != 0) {
        m_SM_CTRL_REG |= SM_CTRL_RESET;
        m_SM_CTRL_REG &= ~SM_CTRL_RESET;
    }
    if (result >= kCompQLimit) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", result);
        InternalError(__LINE__, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<uint8_t>(result);
}

uint32_t NANDHardwareAPI::GetBitErrStatus(uint8_t counts[MAX_ERR_SECTORS][MAX_SOCKET_NUM], uint16_t main_bytes) {
    const uint32_t status = m_SM_BITERR_REG;
    if (m_FPGA_ERR_REC_p.IsNull() || status == 0 || m_ErrBitsAllowedPerSector == 0 || counts == nullptr)
        return status;

    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    uint32_t sum = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (active >> i & 1) sum += status >> (8 * i) & 0xFF;
    if (sum == 0) return status;

    dbgprintf("dwErrBRegValue = 0x%X\n", status);
    const uint32_t bytes_per_word = m_DataWidth / 8;
    uint32_t counted = 0;
    for (int r = 0; r < ERR_REC_COUNT && counted < sum; ++r) {
        const uint32_t record = m_FPGA_ERR_REC_p[r];
        dbgprintf("ErrBRecord = 0x%X\n", record);
        const uint32_t pos = (record >> 16) * bytes_per_word;
        uint32_t sector;
        if (m_SectorStructure == 1)
            sector = pos < main_bytes ? pos / kMainSectorBytes : (pos - main_bytes) / kSpareSectorBytes;
        else
            sector = pos / kSectorBytes;
        for (int j = 0; j < MAX_SOCKET_NUM; ++j) {
            const uint32_t c = record >> (4 * j) & 0xF;
            if ((active >> j & 1) == 0 || c == 0) continue;
            counted += c;
            if (sector >= MAX_ERR_SECTORS) continue;
            // Saturate: a wrapped count would pass a failing sector.
            const uint32_t total = counts[sector][j] + c;
            counts[sector][j] = static_cast<uint8_t>(total > 0xFF ? 0xFF : total);
        }
    }
    return status;
}
