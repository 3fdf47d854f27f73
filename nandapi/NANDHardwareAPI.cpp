// NANDHardwareAPI: creation in the aligned pool, register discovery through
// the host, FPGA kind decoding and the self-tests of the sequencer FPGAs.
#include "nandapi/NANDHardwareAPI.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "frame/ModuleLoad.h"
#include "nandapi/NandApiInternal.h"
#include "platform/ose.h"

namespace {

const char* const kErrBitsUnsupported =
    "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n";

// Registers of the register self-test, in failure-code order (code n = Rn).
constexpr int kRegTestRegs = 7;
constexpr int kRegTestRounds = 1000;
constexpr int kRegTestSteps = 4;
// Must be at least kRegTestSteps + kRegTestRegs - 1 = 10, because the test reads index k + i, up
// to 3 + 6 = 9.
constexpr int kRegTestTableSize = 11;
constexpr std::array<uint16_t, kRegTestTableSize> kRegTestTableAtLoad = {
    0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA, 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
// The table keeps its values from one call to the next, for the life of the module.
std::array<uint16_t, kRegTestTableSize> g_RegTestTable = kRegTestTableAtLoad;

// Each full register test adds 1000 to every entry, so 0x1234 becomes 0x161C and 0xFFFF wraps to
// 0x03E7. This undoes that drift for the next job.
void ResetRegTestTable() { g_RegTestTable = kRegTestTableAtLoad; }

const LmLoadReset g_RegTestTableReset(&ResetRegTestTable);

constexpr int kBramFillRounds = 1000;
constexpr int kBramPatternRounds = 100;
constexpr uint32_t kBramTestWords = 2048;        // per buffer on the accelerated FPGA
// Twice kBramTestWords: the first half of the pattern goes to the first buffer, the second half to
// the second.
constexpr uint32_t kBramPatternWords = 4096;     // pattern buffer, accelerated FPGA
constexpr uint32_t kSmAddrTestWords = 16;        // both address sets and what lies between
constexpr uint32_t kBramPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                      0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// The words values[0..count) as block RAM keeps them (most significant byte
// first), the form in which runs of them go to the bus and are checked.
void StoreWordsBE(uint8_t* bytes, const uint32_t* values, uint32_t count) {
    // For example, 0x12345678 becomes the bytes 12 34 56 78, whatever the byte order of the
    // processor.
    for (uint32_t j = 0; j < count; ++j) StoreBE32(bytes + 4 * j, values[j]);
}

// The fill of round i: word j holds j * factor.
void StoreFillBE(uint8_t* bytes, uint32_t factor, uint32_t count) {
    // With factor 3 the words are 0, 3, 6, 9 and so on; factor 0 clears the whole run.
    for (uint32_t j = 0; j < count; ++j) StoreBE32(bytes + 4 * j, j * factor);
}

// Writes `count` words of `bytes` to `ram` and reads them back; true when all match.
bool WriteAndCheck(HwPtr<uint32_t> ram, const uint8_t* bytes, uint32_t count) {
    // The whole run is written before any of it is read, so two addresses that share a cell show
    // up as a mismatch.
    hw::CopyToBus(ram, bytes, count);
    return hw::MatchingWords(ram, bytes, count) == count;
}

void ZeroWords(HwPtr<uint32_t> ram, uint32_t count) {
    for (uint32_t j = 0; j < count; ++j) ram[j] = 0;
}

}  // namespace

// Placement form that builds the object in memory the caller supplies. Because it is noexcept, a
// null address makes the new expression yield null without running the constructor.
void* NANDHardwareAPI::operator new(size_t, void* where) noexcept { return where; }

// Returns null when the pool has no block to give. The new object has no host and no bound
// registers until Initialize runs, and it must be ended with DeleteObj, not delete, because its
// memory belongs to the pool.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    if (mem == nullptr) return nullptr;
    return new (mem) NANDHardwareAPI();
}

// The destructor runs first because it still needs the members to restore the hardware; only then
// does the block go back to the pool. The caller's pointer is invalid afterwards.
void NANDHardwareAPI::DeleteObj() {
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

// Touches no hardware. The null m_flashapi_p is the mark of an object without a host, which the
// destructor and ExceptionThrow both test.
NANDHardwareAPI::NANDHardwareAPI()
    : m_QZHalfSize(0),
      m_SwitchMask{0, 0, 0},
      m_AleMask(0),
      m_CleMask(0),
      m_BRAMSecondOffset(0),
      m_flashapi_p(nullptr),
      m_Pins{PIN_NONE, PIN_NONE, PIN_NONE, PIN_NONE, PIN_NONE},
      m_FPGAVersion(12),
      m_FPGARevision(0),
      m_QZRevision(0),
      m_DataWidth(8),
      m_bLegacyWiring(false),
      m_bSpeedUp(false),
      m_ErrBitsAllowedPerSector(0),
      m_SectorStructure(0) {}

NANDHardwareAPI::~NANDHardwareAPI() {
    dbgprintf("NANDHardwareAPI: dtor\n");
    // Without a host the registers were never bound: nothing to restore.
    if (m_flashapi_p == nullptr) return;
    // A destructor cannot pass the host's exception on; the host has already
    // been told of the failure when it raised it.
    try {
        // Destructors are noexcept by default, so an exception leaving here would call
        // std::terminate, and DeleteObj would never free the block.
        RestoreHWDefaults();
    } catch (...) {
        dbgprintf("NANDHardwareAPI: restoring the hardware defaults failed\n");
    }
}

// Tries this object's own host first; without one, or if that call comes back, ExcErrorMsg reports
// the error instead. That function is [[noreturn]], so callers need no recovery code after this
// call.
void NANDHardwareAPI::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message) {
    if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, message);
    ExcErrorMsg(code, line, file, message);
}

// Reports under the shared nandapi::kErrorFile, so only the line and message point to the place of
// failure. Does not return.
void NANDHardwareAPI::InternalError(uint16_t line, const char* message) {
    ExcErrorMsg(ERR_INTERNAL, line, nandapi::kErrorFile, message);
}

// Text beyond 255 characters is cut; vsnprintf still terminates it.
void NANDHardwareAPI::EvtLogPrintf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Post2EvtLog(text);
}

// Returns 1 for a null host and 0 when done; other failures are raised as errors. A null host also
// replaces any earlier one, so the destructor then leaves the hardware alone. The order matters:
// registers are bound, then the kind is decoded, then the tests and settings that depend on the
// kind follow.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacy_wiring) {
    m_bLegacyWiring = legacy_wiring;
    m_flashapi_p = api;
    if (api == nullptr) return 1;

    m_ReadPort.Bind(api->SingleSktBaseAddrGet());
    m_GangPort.Bind(api->GangSktBaseAddrGet());
    m_ComparePort.Bind(api->CompareAddrGet());
    m_NandCtrlReg.Bind(api->RegAddrGet(HWREG_NAND_CTRL));
    // Relies on the sockets' resource ids being consecutive: HWREG_DUT0_ADDR + 2 must name the
    // register of socket 2. The data registers below need the same.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_DutAddrReg[i].Bind(api->RegAddrGet(HW_RES_ID_E(HWREG_DUT0_ADDR + i)));
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_DutDataReg[i].Bind(api->RegAddrGet(HW_RES_ID_E(HWREG_DUT0_DATA + i)));
    m_DutEnableReg.Bind(api->RegAddrGet(HWREG_DUT_ENABLE));
    m_AddrModeReg.Bind(api->RegAddrGet(HWREG_ADDR_MODE));
    m_PinModeReg.Bind(api->RegAddrGet(HWREG_PIN_MODE));
    m_PinCtrlReg.Bind(api->RegAddrGet(HWREG_PIN_CTRL));
    m_PinCtrl2Reg.Bind(api->RegAddrGet(HWREG_PIN_CTRL2));
    m_SktCtrlReg.Bind(api->RegAddrGet(HWREG_SKT_CTRL));
    // Must come before DecodeFPGAKind, which replaces some of the block RAM pointers set here.
    BindRegisters();

    // The low 16 bits are the version and the top byte the revision; bits 16 to 23 are ignored. A
    // value of 0x0500F111 gives version 0xF111, revision 5.
    const uint32_t version = HwReg32(api->RegAddrGet(HWREG_FPGA_VERSION)).Read();
    m_FPGAVersion = static_cast<uint16_t>(version);
    m_FPGARevision = static_cast<uint8_t>(version >> 24);
    char text[64];
    std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", m_FPGAVersion, m_FPGARevision);
    dbgprintf("%s", text);
    Post2EvtLog(text);

    DecodeFPGAKind();
    LM_Phapi::SetFPGAAccessWS(-1);
    // The test goes on to block RAM and leaves the tested areas zeroed, so nothing may be loaded
    // there before this point.
    if (m_bSpeedUp) FPGARegisterTest();
    ReadSectorSettings();
    return 0;
}

void NANDHardwareAPI::BindRegisters() {
    const uint32_t b = FPGABase();
    m_SM_CTRL_REG.Bind(b + OFS_SM_CTRL);
    m_SM_COUNT_REG.Bind(b + OFS_SM_COUNT);
    m_SM_START_ADDR_REG.Bind(b + OFS_SM_START_ADDR);
    m_SM_COMP_Q_REG.Bind(b + OFS_SM_COMP_Q);
    for (int i = 0; i < 3; ++i) m_SM_SWITCH_REG[i].Bind(b + OFS_SM_SWITCH0 + 4 * i);
    m_SM_PIN_ROUTE_REG.Bind(b + OFS_SM_PIN_ROUTE);
    m_SM_BITERR_REG.Bind(b + OFS_SM_BITERR);
    m_ExtPinReg.Bind(b + OFS_EXT_PIN);
    m_SM_BUSYWAIT_REG.Bind(b + OFS_SM_BUSYWAIT);
    m_QZ_BRAM_OFFSET_REG.Bind(b + OFS_QZ_BRAM_OFFSET);
    m_QZ_BRAM_ADDR_REG.Bind(b + OFS_QZ_BRAM_ADDR);
    m_FPGA_BRAM_p = HwPtr<uint32_t>(b + OFS_BRAM);
    m_SM_NAND_ADDR_p = HwPtr<uint32_t>(b + OFS_SM_NAND_ADDR);
    m_FPGA_BRAM3_p = HwPtr<uint32_t>(b + OFS_BRAM3);
    // Null means that there is no error record. Only the FPGA_ACCEL_F116 case sets it, and
    // ReadSectorSettings checks it; clearing it here drops a pointer left by an earlier
    // Initialize.
    m_FPGA_ERR_REC_p = HwPtr<uint32_t>();

    // These are bound to absolute addresses, not to offsets from FPGABase().
    m_MS_CTRL_REG.Bind(MS_CTRL_ADDR);
    m_MS_REG_224.Bind(MS_REG_224_ADDR);
    m_MS_LENGTH1_REG.Bind(MS_LENGTH1_ADDR);
    m_MS_REG_230.Bind(MS_REG_230_ADDR);
    m_MS_REG_234.Bind(MS_REG_234_ADDR);
    m_MS_REG_23C.Bind(MS_REG_23C_ADDR);
    m_MS_LENGTH2_REG.Bind(MS_LENGTH2_ADDR);
    m_MS_REG_248.Bind(MS_REG_248_ADDR);
    m_MS_REG_24C.Bind(MS_REG_24C_ADDR);
}

void NANDHardwareAPI::DecodeFPGAKind() {
    const uint16_t v = m_FPGAVersion;
    char text[64];
    // A second Initialize decodes afresh.
    m_bSpeedUp = false;
    m_QZRevision = 0;

    // A top hex digit of 0 marks the standard range: 12 & 0xF000 is 0, so version 12 lands here.
    // Other versions are matched one by one below.
    if ((v & 0xF000) == 0) {
        if (v < FPGA_MIN_STANDARD) {
            EvtLogPrintf("I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", v);
            ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "wrong FPGA version");
        }
        EvtLogPrintf("Using standard FPGA (0x%X)\n", v);
        return;
    }
    switch (v) {
        case FPGA_X16_TSOP:
            EvtLogPrintf("Using Nandx16 TSOP FPGA (0x%X)\n", v);
            break;
        case FPGA_ACCEL_F110:
        case FPGA_ACCEL_F111:
        case FPGA_ACCEL_F116:
            EvtLogPrintf("Using Nand accelerated FPGA (0x%X; revision %d)\n", v, m_FPGARevision);
            m_bSpeedUp = true;
            // Revisions 0 to 2 are refused, except on FPGA_ACCEL_F116. The flag is cleared first
            // because InternalError does not return.
            if (m_FPGARevision < 3 && v != FPGA_ACCEL_F116) {
                std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_FPGARevision);
                dbgprintf("%s", text);
                m_bSpeedUp = false;
                InternalError(__LINE__, text);
            }
            if (v == FPGA_ACCEL_F116) m_FPGA_ERR_REC_p = HwPtr<uint32_t>(FPGABase() + OFS_ERR_REC);
            break;
        case FPGA_QZ:
            // The revision moves to its own field and m_FPGARevision becomes 0, so checks such as
            // m_FPGARevision >= 4 do not match this kind. A top byte of 3 gives QZ revision 3 and
            // FPGA revision 0.
            m_QZRevision = m_FPGARevision;
            m_FPGARevision = 0;
            EvtLogPrintf("Using Nand-QZ FPGA (0x%X; revision %d)\n", v, m_QZRevision);
            m_bSpeedUp = true;
            if (m_QZRevision < 2) {
                std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_QZRevision);
                dbgprintf("%s", text);
                InternalError(__LINE__, text);
            }
            m_FPGA_BRAM_p = HwPtr<uint32_t>(FPGABase() + OFS_QZ_BRAM);
            m_FPGA_BRAM3_p = HwPtr<uint32_t>(FPGABase() + OFS_QZ_BRAM3);
            // The second area must start exactly halfway through the page RAM, because
            // FPGATest_BRAM covers both as one run from m_FPGA_BRAM_p.
            if (m_FPGA_BRAM3_p.ByteDistance(m_FPGA_BRAM_p) != static_cast<int32_t>(QZ_PAGE_RAM_SIZE / 2))
                InternalError(__LINE__,
                              "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == QZ_PAGE_RAM_SIZE/2");
            break;
        default:
            break;  // unknown sequencer-less kind: used as the standard FPGA, without a message
    }
}

void NANDHardwareAPI::ReadSectorSettings() {
    uint32_t value = 0;
    m_flashapi_p->SFValueGet("Error bits allowed per sector", &value);
    m_ErrBitsAllowedPerSector = static_cast<uint8_t>(value);
    // A nonzero limit needs the error record, so any kind other than FPGA_ACCEL_F116 ends here
    // with an error; a limit of 0 switches the check off and works on all kinds.
    if (m_ErrBitsAllowedPerSector != 0 && m_FPGA_ERR_REC_p.IsNull())
        ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, kErrBitsUnsupported);
    if (m_ErrBitsAllowedPerSector != 0)
        dbgprintf("ErrBitsAllowedPerSector = #%d \n", m_ErrBitsAllowedPerSector);
    else
        dbgprintf("Error Bits Checking for Sector Disabled\n");

    // Cleared again so that the previous setting's value cannot pass for this one if the host
    // leaves it unfilled.
    value = 0;
    m_flashapi_p->SFValueGet("sector structure for error bits", &value);
    m_SectorStructure = static_cast<uint8_t>(value);
    if (m_ErrBitsAllowedPerSector == 0) return;
    if (m_SectorStructure == 0)
        dbgprintf("Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n");
    else if (m_SectorStructure == 1)
        dbgprintf("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n");
}

// Saves the seven registers, then repeatedly writes them all before reading them all back, so a
// write that lands in the wrong register is noticed too.
void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("FPGARegisterTest\n");
    const HwReg16* regs[kRegTestRegs] = {&m_ComparePort,   &m_DutAddrReg[0], &m_DutAddrReg[1], &m_DutAddrReg[2],
                                         &m_DutAddrReg[3], &m_DutEnableReg,  &m_PinCtrl2Reg};
    uint16_t saved[kRegTestRegs];
    for (int n = 0; n < kRegTestRegs; ++n) saved[n] = regs[n]->Read();

    int code = 0;
    for (int round = 0; round < kRegTestRounds; ++round) {
        for (int k = 0; k < kRegTestSteps; ++k) {
            // Neighbouring registers take neighbouring table entries. With the table as loaded,
            // step 1 writes entry 1 (0x0000) to the first register and entry 7 (0xFF00) to the
            // last.
            for (int i = 0; i < kRegTestRegs; ++i) regs[i]->Write(g_RegTestTable[k + i]);
            for (int i = 0; i < kRegTestRegs; ++i) {
                // The last register holds 8 bits only.
                const uint16_t mask = (i == kRegTestRegs - 1) ? 0x00FF : 0xFFFF;
                // The loops do not stop at a mismatch, so the code names the last failure seen: 1
                // is m_ComparePort, 2 to 5 the address registers, 6 m_DutEnableReg and 7
                // m_PinCtrl2Reg.
                if ((regs[i]->Read() & mask) != (g_RegTestTable[k + i] & mask)) code = i + 1;
            }
        }
        for (uint16_t& t : g_RegTestTable) ++t;
    }
    // Restored before the result is examined, because InternalError does not return.
    for (int n = 0; n < kRegTestRegs; ++n) regs[n]->Write(saved[n]);

    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d", code);
        InternalError(__LINE__, text);
    }
    FPGATest_BRAM();
}

// Overwrites block RAM in two phases, multiples first and then a bit pattern, and stops at the
// first failing round. Codes 1 and 2 come from the fill phase, 3 and 50 to 52 from the pattern
// phase; 2 means the second buffer on accelerated kinds but the whole RAM on QZ.
void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("FPGATest_BRAM\n");
    const bool qz = IsQZKind();
    // On accelerated kinds the second buffer is tested only from revision 4 on.
    const bool second = !qz && m_FPGARevision >= 4;
    const uint32_t words = qz ? QZ_PAGE_RAM_SIZE / 4 : kBramPatternWords;
    auto* pattern = static_cast<uint32_t*>(m_flashapi_p->Malloc(words * 4));
    // What each round writes and expects back, in block RAM's byte order: the
    // first buffer's words, then (on the accelerated kinds) the second's.
    auto* expected = static_cast<uint8_t*>(m_flashapi_p->Malloc(words * 4));
    // One allocation may succeed while the other fails, so whichever was obtained is freed before
    // the error ends the test.
    if (pattern == nullptr || expected == nullptr) {
        if (pattern != nullptr) m_flashapi_p->Free(pattern);
        if (expected != nullptr) m_flashapi_p->Free(expected);
        ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "No enough memory FPGATest_BRAM");
    }
    for (uint32_t j = 0; j < words; ++j) pattern[j] = kBramPattern[j % 8];
    uint8_t* const expected3 = expected + 4 * kBramTestWords;

    int code = 0;
    for (int i = 0; i < kBramFillRounds && code == 0; ++i) {
        const auto factor = static_cast<uint32_t>(i);
        if (qz) {
            StoreFillBE(expected, factor, words);
            if (!WriteAndCheck(m_FPGA_BRAM_p, expected, words)) code = 2;
            continue;
        }
        StoreFillBE(expected, factor, kBramTestWords);
        hw::CopyToBus(m_FPGA_BRAM_p, expected, kBramTestWords);
        if (second) {
            // A different multiple from the first buffer's, so that one buffer mirrored onto the
            // other is caught: in round 3, word 2 is 6 in the first and 8 in the second.
            StoreFillBE(expected3, factor + 1, kBramTestWords);
            hw::CopyToBus(m_FPGA_BRAM3_p, expected3, kBramTestWords);
        }
        // Checked only after both buffers are written, so a second write that disturbs the first
        // buffer is seen here.
        if (hw::MatchingWords(m_FPGA_BRAM_p, expected, kBramTestWords) != kBramTestWords) code = 1;
        if (second && code == 0 && hw::MatchingWords(m_FPGA_BRAM3_p, expected3, kBramTestWords) != kBramTestWords)
            code = 2;
    }

    for (int round = 0; round < kBramPatternRounds && code == 0; ++round) {
        StoreWordsBE(expected, pattern, words);
        if (qz) {
            if (!WriteAndCheck(m_FPGA_BRAM_p, expected, words)) code = 3;
        } else {
            hw::CopyToBus(m_FPGA_BRAM_p, expected, kBramTestWords);
            // The address area gets the first 16 words of the same pattern and is written before
            // the first buffer is checked.
            hw::CopyToBus(m_SM_NAND_ADDR_p, expected, kSmAddrTestWords);
            if (second) hw::CopyToBus(m_FPGA_BRAM3_p, expected3, kBramTestWords);
            if (hw::MatchingWords(m_FPGA_BRAM_p, expected, kBramTestWords) != kBramTestWords) code = 50;
            if (code == 0 && hw::MatchingWords(m_SM_NAND_ADDR_p, expected, kSmAddrTestWords) != kSmAddrTestWords)
                code = 51;
            if (second && code == 0 && hw::MatchingWords(m_FPGA_BRAM3_p, expected3, kBramTestWords) != kBramTestWords)
                code = 52;
        }
        for (uint32_t j = 0; j < kBramPatternWords; ++j) pattern[j] += static_cast<uint32_t>(std::rand());
    }

    // Clean-up runs after a failure as well: the RAM is zeroed and both buffers are freed before
    // the code is reported, since InternalError does not return.
    if (qz) {
        ZeroWords(m_FPGA_BRAM_p, words);
    } else {
        ZeroWords(m_FPGA_BRAM_p, kBramTestWords);
        ZeroWords(m_SM_NAND_ADDR_p, kSmAddrTestWords);
        if (second) ZeroWords(m_FPGA_BRAM3_p, kBramTestWords);
    }
    m_flashapi_p->Free(pattern);
    m_flashapi_p->Free(expected);

    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", code);
        InternalError(__LINE__, text);
    }
}
