// NANDHardwareAPI: the mass-storage streaming unit that feeds image pages into
// the streaming page RAM, and sequencer runs from that RAM.
#include <cstdio>

#include "base/ByteOrder.h"
#include "nandapi/NANDHardwareAPI.h"
#include "nandapi/NandApiInternal.h"

namespace {

constexpr uint32_t kLoadDoneBusyPolls = 750000;
constexpr int kAddrBusyChecks = 10;
constexpr int kAddrReadBackChecks = 10000;
constexpr uint32_t kAddrReadBackIgnored = 0x7;  // the address register reads back with bits 0-2 cleared
constexpr int kDefaultLoadPages = 16;
constexpr int kMaxLoadPages = 64;
constexpr uint32_t kMassStorageErrors[] = {NANDHardwareAPI::MS_CTRL_ERROR1, NANDHardwareAPI::MS_CTRL_ERROR2,
                                           NANDHardwareAPI::MS_CTRL_ERROR3};

}  // namespace

void NANDHardwareAPI::WriteStreamLengths(uint32_t bytes) {
    m_MS_LENGTH1_REG = bytes;
    m_MS_LENGTH2_REG = bytes;
}

void NANDHardwareAPI::QZ_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t length, uint32_t ram_byte_offset,
                                 bool interleaved, bool set_length, bool second_buffer) {
    if (m_SM_CTRL_REG.Read() & SM_CTRL_SM_TIMEOUT) InternalError(__LINE__, "QZ_StartOp: SM is busy!");
    const bool x16 = m_DataWidth == 16;
    if (set_length) WriteStreamLengths(x16 ? length * 2 : length);
    m_SM_START_ADDR_REG = (length & SM_START_LENGTH) | (second_buffer ? SM_START_SECOND_BUFFER : 0);
    uint32_t offset = ram_byte_offset % QZ_PAGE_RAM_SIZE;
    if (x16) offset /= 2;
    m_QZ_BRAM_OFFSET_REG = offset;

    uint32_t start = 0;
    switch (op) {
        case AlgorithmTypes::BLANKCHECK:
        case AlgorithmTypes::VERIFY:
            start = interleaved ? SM_CTRL_START_COMPARE_INTERLEAVED : SM_CTRL_START_COMPARE;
            break;
        case AlgorithmTypes::PROGRAM:
            start = SM_CTRL_START_PROGRAM;
            break;
        default:
            break;
    }
    m_SM_CTRL_REG |= start;
}

void NANDHardwareAPI::SetMassStoragePages(int pages, uint32_t strobe) {
    if (pages < 1 || pages > kMaxLoadPages) InternalError(__LINE__, "assert failed: nNumPages > 0 && nNumPages <= 64");
    uint32_t ctrl = m_MS_CTRL_REG.Read() & ~(MS_CTRL_PAGES | MS_CTRL_LOAD_STROBE);
    ctrl |= static_cast<uint32_t>(pages - 1) << MS_CTRL_PAGES_SHIFT & MS_CTRL_PAGES;
    m_MS_CTRL_REG = ctrl | strobe;
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
    if (m_MS_CTRL_REG.Read() & MS_CTRL_BUSY)
        ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "mass storage load requested while busy");
    SetMassStoragePages(pages, MS_CTRL_LOAD_STROBE);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
    uint32_t ctrl = m_MS_CTRL_REG.Read();
    if (half)
        ctrl |= MS_CTRL_HALF;
    else
        ctrl &= ~MS_CTRL_HALF;
    m_MS_CTRL_REG = ctrl | MS_CTRL_LOAD_STROBE;
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) { SetMassStoragePages(pages, 0); }

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    uint32_t ctrl = m_MS_CTRL_REG;
    for (uint32_t n = 1; n < kLoadDoneBusyPolls && (ctrl & MS_CTRL_BUSY); ++n) ctrl = m_MS_CTRL_REG;
    if (ctrl & MS_CTRL_BUSY) ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "mass storage load timed out");
    for (uint32_t error : kMassStorageErrors)
        if (ctrl & error) ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "mass storage load reported an error");
}

void NANDHardwareAPI::QZ_MassStorageSetBRAMAddr(uint32_t byte_address) {
    if (m_MS_CTRL_REG.Read() & MS_CTRL_BUSY) ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "SM_BUSY\n");
    const uint32_t value = byte_address * 2;
    m_QZ_BRAM_ADDR_REG = value;
    char text[32];
    for (int i = 0; i < kAddrBusyChecks; ++i) {
        if (m_MS_CTRL_REG.Read() & MS_CTRL_BUSY) {
            std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
            ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
        }
    }
    for (int i = 0; i < kAddrReadBackChecks; ++i) {
        if ((m_QZ_BRAM_ADDR_REG.Read() & ~kAddrReadBackIgnored) != value) {
            std::snprintf(text, sizeof text, "i=%03d\n", i);
            ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
        }
    }
}

void NANDHardwareAPI::QZ_MassStorageSetAddrWrapMode(int on) {
    uint32_t ctrl = m_MS_CTRL_REG.Read() & ~MS_CTRL_LOAD_STROBE;
    if (on)
        ctrl |= MS_CTRL_WRAP;
    else
        ctrl &= ~MS_CTRL_WRAP;
    m_MS_CTRL_REG = ctrl;
}

int NANDHardwareAPI::QZ_MassStorageGetCurrentBRAMBuffer() { return (m_MS_CTRL_REG.Read() & MS_CTRL_HALF) ? 1 : 0; }

void NANDHardwareAPI::QZ_SetBRAM_Mux(int mux) {
    if (mux != 0 && mux != 2) InternalError(__LINE__, "assert failed: false");
    uint32_t ctrl = m_MS_CTRL_REG.Read() & ~(MS_CTRL_MUX | MS_CTRL_LOAD_STROBE);
    if (mux == 2) ctrl |= MS_CTRL_MUX2;
    m_MS_CTRL_REG = ctrl;
}

void NANDHardwareAPI::QZ_DataInputSel(int input) {
    if (input == 0)
        m_SM_CTRL_REG &= ~SM_CTRL_DATA_INPUT_STREAM;
    else if (input == 1)
        m_SM_CTRL_REG |= SM_CTRL_DATA_INPUT_STREAM;
    else
        InternalError(__LINE__, "assert failed: false");
}

void NANDHardwareAPI::QZ_CopyBRAMBuffer(uint8_t* dst, uint32_t bytes, uint32_t ram_byte_offset, bool set_length) {
    if (bytes % 4 != 0) InternalError(__LINE__, "assert failed: (nBytes%4)==0");
    if (ram_byte_offset % 4 != 0) InternalError(__LINE__, "assert failed: (byte_addr%4)==0");
    if (set_length) WriteStreamLengths(bytes);
    uint32_t offset = ram_byte_offset;
    for (uint32_t k = 0; k < bytes; k += 4) {
        offset %= QZ_PAGE_RAM_SIZE;
        StoreBE32(dst + k, HwReg32(QZ_PAGE_RAM_ADDR + offset).Read());
        offset += 4;
    }
}

void NANDHardwareAPI::QZ_Reset() {
    QZ_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(kDefaultLoadPages);
}
