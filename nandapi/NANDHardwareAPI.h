// Driver of the programmer FPGA's NAND bus: register discovery through the
// host, FPGA kind detection and self-tests, pins and bus cycles, gang data
// write and compare with per-DUT mismatch and bit-error counting, the page
// sequencer with its block RAM, and the mass-storage streaming unit.
//
// Byte order: page data handed to the write, compare and block-RAM routines is
// in the target's memory order. A 16-bit bus word is the two bytes at its
// position, high byte first; a 32-bit block-RAM word is four bytes, most
// significant first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/AlgorithmTypes.h"
#include "platform/hwio.h"
#include "platform/progapi.h"

// Page geometry and timing handed to the page sequencer.
struct NAND_API_PARMS {
    uint32_t PageSize;         // main + spare bus words of a page
    uint32_t NumAddrBytes;     // address cycles of a page address (3, 4 or 5)
    uint32_t DataWidth;        // bus width in bits, 8 or 16
    uint32_t WaitStates;       // FPGA wait states (0..7 used)
    uint8_t TwoByteReadCmd;    // page reads need the confirm command 0x30
    uint32_t uSdelayBusyPoll;  // delay before the busy poll, microseconds
};
static_assert(sizeof(NAND_API_PARMS) == 24, "NAND_API_PARMS is a 24-byte record");
static_assert(offsetof(NAND_API_PARMS, uSdelayBusyPoll) == 20, "NAND_API_PARMS layout");

// Control-register bit of an FPGA pin (160..191), else 0.
uint32_t GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
public:
    // Streaming page RAM: a ring of this many bytes, used as a double buffer.
    static constexpr uint32_t QZ_PAGE_RAM_SIZE = 0x4800;
    // Fixed addresses of the streaming unit and the processor's timer.
    static constexpr uint32_t MS_CTRL_ADDR = 0xFA800218;
    static constexpr uint32_t MS_REG_224_ADDR = 0xFA800224;
    static constexpr uint32_t MS_LENGTH1_ADDR = 0xFA800228;
    static constexpr uint32_t MS_REG_230_ADDR = 0xFA800230;
    static constexpr uint32_t MS_REG_234_ADDR = 0xFA800234;
    static constexpr uint32_t MS_REG_23C_ADDR = 0xFA80023C;
    static constexpr uint32_t MS_LENGTH2_ADDR = 0xFA800240;
    static constexpr uint32_t MS_REG_248_ADDR = 0xFA800248;
    static constexpr uint32_t MS_REG_24C_ADDR = 0xFA80024C;
    static constexpr uint32_t QZ_PAGE_RAM_ADDR = 0xFA824000;
    static constexpr uint32_t TIMER_COUNTER_ADDR = 0xFA20099C;

    // FPGA versions (low 16 bits of the version register).
    static constexpr uint16_t FPGA_MIN_STANDARD = 8;
    static constexpr uint16_t FPGA_X16_TSOP = 0xF019;
    static constexpr uint16_t FPGA_ACCEL_F110 = 0xF110;
    static constexpr uint16_t FPGA_ACCEL_F111 = 0xF111;
    static constexpr uint16_t FPGA_QZ = 0xF112;
    static constexpr uint16_t FPGA_ACCEL_F116 = 0xF116;

    // Offsets from the FPGA block base (the NAND control register's address
    // with its low 16 bits cleared).
    static constexpr uint32_t OFS_SM_CTRL = 128;
    static constexpr uint32_t OFS_SM_COUNT = 132;
    static constexpr uint32_t OFS_SM_START_ADDR = 136;
    static constexpr uint32_t OFS_SM_COMP_Q = 140;
    static constexpr uint32_t OFS_SM_SWITCH0 = 144;  // then 148, 152
    static constexpr uint32_t OFS_SM_PIN_ROUTE = 160;
    static constexpr uint32_t OFS_SM_BITERR = 164;
    static constexpr uint32_t OFS_EXT_PIN = 168;
    static constexpr uint32_t OFS_SM_BUSYWAIT = 172;
    static constexpr uint32_t OFS_QZ_BRAM_OFFSET = 176;
    static constexpr uint32_t OFS_QZ_BRAM_ADDR = 592;
    static constexpr uint32_t OFS_BRAM = 0x10000;
    static constexpr uint32_t OFS_SM_NAND_ADDR = 0x12000;
    static constexpr uint32_t OFS_BRAM3 = 0x14000;
    static constexpr uint32_t OFS_ERR_REC = 0x16000;
    static constexpr uint32_t OFS_QZ_BRAM = 0x18000;
    static constexpr uint32_t OFS_QZ_BRAM3 = 0x1A400;

    // m_SM_CTRL_REG bits.
    static constexpr uint32_t SM_CTRL_SM_TIMEOUT = 0x01;
    static constexpr uint32_t SM_CTRL_DUT_TIMEOUT = 0xF0;  // bits 4-7, one per DUT
    static constexpr uint32_t SM_CTRL_START_PROGRAM = 0x100;
    static constexpr uint32_t SM_CTRL_START_COMPARE_INTERLEAVED = 0x200;
    static constexpr uint32_t SM_CTRL_START_COMPARE = 0x400;
    static constexpr uint32_t SM_CTRL_RESET = 0x10000;
    static constexpr uint32_t SM_CTRL_DATA_INPUT_STREAM = 0x20000;
    // m_SM_COUNT_REG bits.
    static constexpr uint32_t SM_COUNT_ADDR_CYCLES = 0x7;
    static constexpr uint32_t SM_COUNT_TWO_CYCLE_READ = 0x10;
    static constexpr uint32_t SM_COUNT_INTERLEAVED_VERIFY = 0x20;
    static constexpr uint32_t SM_COUNT_BUS_X8 = 0x300;
    static constexpr uint32_t SM_COUNT_BUS_X16 = 0x400;
    static constexpr uint32_t SM_COUNT_WAIT_STATES = 0x7000;
    // m_SM_START_ADDR_REG bits.
    static constexpr uint32_t SM_START_LENGTH = 0xFFFF;
    static constexpr uint32_t SM_START_SECOND_BUFFER = 0x20000000;
    // m_MS_CTRL_REG bits.
    static constexpr uint32_t MS_CTRL_BUSY = 0x400;
    static constexpr uint32_t MS_CTRL_ERROR1 = 0x800;
    static constexpr uint32_t MS_CTRL_ERROR2 = 0x1000;
    static constexpr uint32_t MS_CTRL_ERROR3 = 0x2000;
    static constexpr uint32_t MS_CTRL_HALF = 0x4000;
    static constexpr uint32_t MS_CTRL_LOAD_STROBE = 0x20000;
    static constexpr uint32_t MS_CTRL_WRAP = 0x800000;
    static constexpr uint32_t MS_CTRL_PAGES_SHIFT = 24;
    static constexpr uint32_t MS_CTRL_PAGES = 0x3F000000;
    static constexpr uint32_t MS_CTRL_MUX = 0xC0000000;
    static constexpr uint32_t MS_CTRL_MUX2 = 0x80000000;

    // Bit-error record: bus-word position in bits 16-31, DUT j's count in bits 4j..4j+3.
    static constexpr int ERR_REC_COUNT = 255;
    static constexpr int MAX_ERR_SECTORS = 16;

    // Creation in the aligned buffer pool, destruction in place.
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();
    static void* operator new(size_t size, void* where) noexcept;
    static void operator delete(void*, void*) noexcept {}

    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();
    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

    // Set-up and FPGA kind (returns 1 for a NULL host, else 0).
    int Initialize(FlashProgAPI* api, bool legacy_wiring);
    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FPGARevision > 4; }
    bool IsQZSupported() const { return m_QZRevision >= 2; }
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message);
    void FPGARegisterTest();
    void FPGATest_BRAM();

    // Pins and bus cycles.
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void SetCLE(bool on);
    void SetALE(bool on);
    // One address cycle with address[i] on DUT i.
    void AddrWriteSet(const uint16_t address[4]);

    // Gang writes and compares. data: bytes in memory order; the 16-bit forms
    // take `words` bus words of two bytes each, high byte first.
    void DataWriteBuff8(const uint8_t* data, uint32_t bytes);
    void DataWriteBuff16(const uint8_t* data, uint32_t words);
    // OR of the mismatch bits of every cycle (bit i = DUT i).
    uint16_t DataCompareBuff8(const uint8_t* expected, uint32_t bytes);
    uint16_t DataCompareBuff16(const uint8_t* expected, uint32_t words);
    // Bit-error counting compares: bit i set when DUT i has more than max_bits
    // differing bits; first_fail[i] (when given) = position | count << 24 where
    // DUT i first passed the limit.
    uint16_t DataCompareBuff8(const uint8_t* expected, uint32_t bytes, int max_bits, uint32_t first_fail[4]);
    uint16_t DataCompareBuff16(const uint8_t* expected, uint32_t words, int max_bits, uint32_t first_fail[4]);

    void SetDataPins(uint16_t value, bool drive);
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t mask);
    void ExtPinEnable(bool on);
    void RestoreHWDefaults();

    // Page sequencer and block RAM.
    int SM_InitNandParameters(NAND_API_PARMS* parms);
    void SetFPGADefaults();
    void SM_Clear();
    void SM_SetSwitchMask(int mux, int input);
    void SM_ResetSwitchMask();
    void SM_SetInterleavedVerify(bool on);
    // Word k is the k-th address cycle, DUT i's byte in bits 8i..8i+7.
    void SM_SetNandAddr(const uint32_t address[5], bool second_set);
    void CopyData2BRAM(const uint8_t* data, bool second_buffer, uint32_t bytes);
    void SM_DataWriteBuff8(uint32_t length, bool second_buffer);
    int SM_DataCompareBuff8(uint32_t length, bool second_buffer, bool interleaved);
    // 0, or the failing DUTs in both nibbles; 0xFF for a sequencer fault.
    uint8_t SM_ProgData_GetResult();
    // Failing DUTs of the last compare run (bits 4-7: DUT timeouts).
    uint8_t SM_VerData_GetResult();
    // The bit-error status register; with a record area and per-sector
    // checking on, adds each DUT's counts per sector into counts[sector][dut].
    uint32_t GetBitErrStatus(uint8_t counts[MAX_ERR_SECTORS][MAX_SOCKET_NUM], uint16_t main_bytes);

    // Mass-storage streaming unit.
    void QZ_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t length, uint32_t ram_byte_offset, bool interleaved,
                    bool set_length, bool second_buffer);
    void SD_MassStorageLoad(int pages);
    void SD_MassStorageLoad(bool half);
    void SD_MassStorageSetNumPages(int pages);
    void SD_MassStorageWaitDone();
    void QZ_MassStorageSetBRAMAddr(uint32_t byte_address);
    void QZ_MassStorageSetAddrWrapMode(int on);
    int QZ_MassStorageGetCurrentBRAMBuffer();
    void QZ_SetBRAM_Mux(int mux);
    void QZ_DataInputSel(int input);
    // Copies `bytes` (a multiple of 4) out of the streaming page RAM, wrapping at its end.
    void QZ_CopyBRAMBuffer(uint8_t* dst, uint32_t bytes, uint32_t ram_byte_offset, bool set_length);
    void QZ_Reset();

    // Members, in the layout the FPGA layer's users know.
    HwReg16 m_ReadPort;
    HwReg16 m_GangPort;
    HwReg16 m_ComparePort;
    HwReg32 m_NandCtrlReg;
    HwReg16 m_DutAddrReg[MAX_SOCKET_NUM];
    HwReg16 m_DutDataReg[MAX_SOCKET_NUM];
    HwReg16 m_DutEnableReg;
    HwReg16 m_AddrModeReg;
    HwReg16 m_PinModeReg;
    HwReg32 m_PinCtrlReg;
    HwReg16 m_PinCtrl2Reg;
    HwReg16 m_SktCtrlReg;
    HwReg32 m_ExtPinReg;
    HwPtr<uint32_t> m_FPGA_BRAM_p;
    HwPtr<uint32_t> m_SM_NAND_ADDR_p;
    HwPtr<uint32_t> m_FPGA_BRAM3_p;
    HwReg32 m_SM_CTRL_REG;
    HwReg32 m_SM_COUNT_REG;
    HwReg32 m_SM_START_ADDR_REG;
    HwReg32 m_SM_SWITCH_REG[3];
    HwReg32 m_SM_PIN_ROUTE_REG;
    HwReg32 m_SM_COMP_Q_REG;
    HwReg32 m_SM_BITERR_REG;
    HwPtr<uint32_t> m_FPGA_ERR_REC_p;  // null unless the FPGA keeps bit-error records
    HwReg32 m_SM_BUSYWAIT_REG;
    HwReg32 m_MS_CTRL_REG;
    HwReg32 m_MS_REG_224;
    HwReg32 m_MS_LENGTH1_REG;
    HwReg32 m_MS_REG_230;
    HwReg32 m_MS_REG_234;
    HwReg32 m_MS_REG_23C;
    HwReg32 m_MS_LENGTH2_REG;
    HwReg32 m_MS_REG_248;
    HwReg32 m_MS_REG_24C;
    HwReg32 m_QZ_BRAM_ADDR_REG;
    HwReg32 m_QZ_BRAM_OFFSET_REG;
    uint32_t m_QZHalfSize;
    uint32_t m_SwitchMask[3];
    uint32_t m_AleMask;
    uint32_t m_CleMask;
    uint32_t m_BRAMSecondOffset;
    FlashProgAPI* m_flashapi_p;
    PIN_NAME_E m_Pins[5];  // CE, WE, OE, ALE, CLE
    uint16_t m_FPGAVersion;
    uint8_t m_FPGARevision;
    uint8_t m_QZRevision;
    uint8_t m_DataWidth;
    bool m_bLegacyWiring;
    bool m_bSpeedUp;
    uint8_t m_ErrBitsAllowedPerSector;
    uint8_t m_SectorStructure;

private:
    // Objects in the pool are destroyed in place, never deleted.
    static void operator delete(void*) noexcept {}

    bool IsQZKind() const { return m_FPGAVersion == FPGA_QZ; }
    uint32_t FPGABase() const { return m_NandCtrlReg.Addr() & 0xFFFF0000u; }
    void BindRegisters();
    void DecodeFPGAKind();
    void ReadSectorSettings();
    void EvtLogPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void InternalError(uint16_t line, const char* message);
    HwPtr<uint32_t> SecondBuffer() const;
    void LoadRunStart(uint32_t length, bool second_buffer);
    uint32_t WaitSequencerDone(uint32_t reads);
    uint8_t SequencerFaultResult(uint32_t status, const char* who);
    void WriteStreamLengths(uint32_t bytes);
    void SetMassStoragePages(int pages, uint32_t strobe);
};
