#include "frame/LM_Phapi.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/ose.h"
#include "platform/ppc.h"

// Statics and globals of the facade, in their load-time state.
bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
LM_Phapi theLM_Phapi;
const char* const SFDebugMsg = "Debug Messages in Eventlog";

namespace {

// DUT control register.
constexpr uint16_t DUT_ACTIVE_SHIFT = 12;
constexpr uint16_t DUT_ACTIVE_MASK = 0xF000;
constexpr uint16_t DUT_READ_SHIFT = 8;
constexpr uint16_t DUT_READ_MASK = 0x0300;
constexpr uint16_t DUT_HW_BYTE_SWAP = 0x0800;
// Socket control register.
constexpr uint16_t SKT_SINGLE_MODE = 0x0200;
constexpr uint16_t SKT_GANG_WS = 0x0080;
constexpr uint16_t SKT_OSC_ENABLE = 0x1000;
// Pin control and pin mode registers.
constexpr uint32_t PIN_OSC_OFF = 0x80000000;
constexpr uint32_t PIN_MODE_OSC_SHIFT = 16;
constexpr uint32_t PIN_MODE_OSC_MASK = 0x00FF0000;
// Address mode register.
constexpr uint16_t ADDR_NAND_LEGACY = 0x0010;
constexpr uint16_t ADDR_SHIFT = 0x0002;
constexpr uint16_t ADDR_SHIFT_32BIT = 0x0400;
// Scope-pin register: DUT control's upper address half with this low part.
constexpr uint32_t SCOPE_REG_LOW = 0xC;
constexpr uint16_t SCOPE_PIN = 0x0080;

// Memory controller: base-address field of a base register, wait states of an option register.
constexpr uint32_t BR_BASE_MASK = 0xFFF00000;
constexpr uint32_t FPGA_CS_BASE = 0xFA400000;
constexpr uint32_t OR_WS_SHIFT = 4;
constexpr uint32_t OR_WS_MASK = 0x000000F0;
constexpr uint32_t OR3_PATCH_BIT = 0x00008000;
constexpr int MAX_WS = 15;

constexpr int BOARD_UNKNOWN = 0;
constexpr int BOARD_CS3 = 1;
constexpr int BOARD_CS0 = 2;

// Aligned buffer pool.
alignas(16) uint8_t PsHeapBuff[LM_Phapi::POOL_SIZE];
uint8_t* pPsElements[LM_Phapi::POOL_MAX_BLOCKS + 1];
int pPSCurPtrNum = 0;

// Init callbacks.
void (*InitializeCallBacks[LM_Phapi::MAX_INIT_CALLBACKS])();
int nNumInitCB = 0;

char PrintBuf[LM_Phapi::PRINT_BUF_SIZE];

// ClockMS: the previous microsecond reading and the milliseconds lost to wraps.
uint32_t ClockPrevUs = 0;
uint32_t ClockWrapMs = 0;
constexpr uint32_t CLOCK_WRAP_MS = 4294967;  // 2^32 us in ms

struct MallocRecord {
    void* p;
    int line;
    char file[100];
};
std::vector<MallocRecord> MallocInfo;

uintptr_t RoundUp(uintptr_t v, uintptr_t align) { return (v + align - 1) / align * align; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

void PostPieces(const char* line) {
    size_t left = std::strlen(line);
    char piece[LM_Phapi::EVTLOG_PIECE + 1];
    while (left > 0) {
        size_t n = left > static_cast<size_t>(LM_Phapi::EVTLOG_PIECE) ? LM_Phapi::EVTLOG_PIECE : left;
        std::memcpy(piece, line, n);
        piece[n] = '\0';
        if (LM_Phapi::m_flashapi_p != nullptr)
            LM_Phapi::m_flashapi_p->EvtLogPost(piece);
        else
            dbgprintf("%s\n", piece);
        line += n;
        left -= n;
    }
}

}  // namespace

LM_Phapi::LM_Phapi()
    : m_boot_ws(8),
      m_board_type(BOARD_UNKNOWN),
      m_single_skt_addr(0),
      m_gang_skt_addr(0),
      m_compare_addr(0),
      m_aux_addr(0),
      m_evtlog_debug(false),
      m_fail_status{} {}

void LM_Phapi::ResetForNewLoad() {
    theLM_Phapi.~LM_Phapi();
    new (&theLM_Phapi) LM_Phapi();
    m_initialized = false;
    m_flashapi_p = nullptr;
    std::memset(PsHeapBuff, 0, sizeof PsHeapBuff);
    for (auto& e : pPsElements) e = nullptr;
    pPSCurPtrNum = 0;
    for (auto& cb : InitializeCallBacks) cb = nullptr;
    nNumInitCB = 0;
    std::memset(PrintBuf, 0, sizeof PrintBuf);
    ClockPrevUs = 0;
    ClockWrapMs = 0;
    MallocInfo.clear();
}

void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
    if (api == nullptr) return;
    m_flashapi_p = api;
    if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::EnsureInitialized() {
    if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    if (api == nullptr) {
        dbgprintf("LM_Phapi::Initialize: no host registered\n");
        return;
    }
    uint32_t dut_ctrl = api->RegAddrGet(HWREG_DUT_CTRL);
    m_dut_ctrl_p.Bind(dut_ctrl);
    m_skt_ctrl_p.Bind(api->RegAddrGet(HWREG_SKT_CTRL));
    m_addr_mode_p.Bind(api->RegAddrGet(HWREG_ADDR_MODE));
    m_fpga_ver_p.Bind(api->RegAddrGet(HWREG_FPGA_VERSION));
    m_scope_p.Bind((dut_ctrl & 0xFFFF0000u) | SCOPE_REG_LOW);

    m_single_skt_addr = api->SingleSktBaseAddrGet();
    m_gang_skt_addr = api->GangSktBaseAddrGet();
    m_compare_addr = api->CompareAddrGet();
    m_aux_addr = api->AuxPortAddrGet();
    m_pin_ctrl_p.Bind(api->RegAddrGet(HWREG_PIN_CTRL));
    m_pin_mode_p.Bind(api->RegAddrGet(HWREG_PIN_MODE));

    if ((ppc::MemCtrlReg(ppc::MC_BR3).Read() & BR_BASE_MASK) == FPGA_CS_BASE) {
        m_board_type = BOARD_CS3;
        m_boot_ws = static_cast<int>((ppc::MemCtrlReg(ppc::MC_OR3).Read() & OR_WS_MASK) >> OR_WS_SHIFT);
    } else if ((ppc::MemCtrlReg(ppc::MC_BR0).Read() & BR_BASE_MASK) == FPGA_CS_BASE) {
        m_board_type = BOARD_CS0;
        m_boot_ws = static_cast<int>((ppc::MemCtrlReg(ppc::MC_OR0).Read() & OR_WS_MASK) >> OR_WS_SHIFT);
    } else {
        m_board_type = BOARD_UNKNOWN;
        ExceptionThrow(ERR_BOARD_UNKNOWN, __LINE__, __FILE_NAME__, "unable to determine Controller Board type");
        return;
    }

    uint32_t debug = 0;
    if (api->SFValueGet(SFDebugMsg, &debug) != 0) m_evtlog_debug = debug != 0;

    SocketFailStatusClear();
    m_initialized = true;

    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        InitializeCallBacks[i]();
    }
}

void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message) {
    if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, message);
    if (message != nullptr)
        dbgprintf("Error at %s line %d: %s\n", file, line, message);
    else
        dbgprintf("Error at %s line %d\n", file, line);
}

uint16_t LM_Phapi::ActiveDUTMaskGet() {
    if (theLM_Phapi.m_dut_ctrl_p.IsNull()) return 0;
    return static_cast<uint16_t>((theLM_Phapi.m_dut_ctrl_p.Read() & DUT_ACTIVE_MASK) >> DUT_ACTIVE_SHIFT);
}

uint16_t LM_Phapi::ActiveSocketMaskGet() {
    uint16_t duts = ActiveDUTMaskGet();
    uint16_t sockets = 0;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
        if ((duts & (1u << dut)) != 0) sockets |= static_cast<uint16_t>(1u << (MAX_SOCKET_NUM - 1 - dut));
    return sockets;
}

void* LM_Phapi::AlignedBufGet(uint32_t size) {
    if (pPSCurPtrNum == 0)
        pPsElements[0] = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(PsHeapBuff), POOL_ALIGN));
    if (pPSCurPtrNum >= POOL_MAX_BLOCKS) {
        ExceptionThrow(ERR_ALIGNED_BUF, __LINE__, __FILE_NAME__, "too many elements allocated");
        return nullptr;
    }
    uint8_t* start = pPsElements[pPSCurPtrNum];
    uint64_t used = static_cast<uint64_t>(start - PsHeapBuff);
    uint64_t end = RoundUp(used + (size == 0 ? 1 : size), POOL_ALIGN);
    if (end > POOL_SIZE) {
        char text[64];
        std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(size));
        ExceptionThrow(ERR_ALIGNED_BUF, __LINE__, __FILE_NAME__, text);
        return nullptr;
    }
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = PsHeapBuff + end;
    return start;
}

void LM_Phapi::AlignedBufFree(void*) {
    if (pPSCurPtrNum == 0) {
        dbgprintf("LM_Phapi::AlignedBufFree: no block allocated\n");
        return;
    }
    --pPSCurPtrNum;
}

int LM_Phapi::AlignedBufCount() { return pPSCurPtrNum; }

void LM_Phapi::SetFPGAAccessWS(int ws) {
    LM_Phapi& me = theLM_Phapi;
    if (me.m_board_type == BOARD_UNKNOWN) {
        ExceptionThrow(ERR_BOARD_UNKNOWN, __LINE__, __FILE_NAME__, "unknown Controller Board type");
        return;
    }
    if (ws == -1) {
        ws = me.m_boot_ws;
    } else if (ws < 0 || ws > MAX_WS) {
        ExceptionThrow(ERR_ARG_RANGE, __LINE__, __FILE_NAME__, "FPGA wait states out of range");
        return;
    }
    HwReg32 option = ppc::MemCtrlReg(me.m_board_type == BOARD_CS3 ? ppc::MC_OR3 : ppc::MC_OR0);
    option = (option.Read() & ~OR_WS_MASK) | (static_cast<uint32_t>(ws) << OR_WS_SHIFT);
    if (me.m_board_type == BOARD_CS3 && (option.Read() & OR3_PATCH_BIT) != 0) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        option &= ~OR3_PATCH_BIT;
    }
}

void LM_Phapi::SetNandLegacyMode(bool on) {
    if (on)
        theLM_Phapi.m_addr_mode_p |= ADDR_NAND_LEGACY;
    else
        theLM_Phapi.m_addr_mode_p &= static_cast<uint16_t>(~ADDR_NAND_LEGACY);
}

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t socket_mask, uint64_t value) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        if ((socket_mask & (1u << dut)) == 0) continue;
        theLM_Phapi.m_fail_status[dut].op = op;
        theLM_Phapi.m_fail_status[dut].value = value;
    }
}

void LM_Phapi::SocketFailStatusClear() {
    for (auto& f : theLM_Phapi.m_fail_status) {
        f.op = AlgorithmTypes::NO_DEV_OP;
        f.value = 0;
    }
}

void LM_Phapi::SocketFailStatusGet(int nDUT, AlgorithmTypes::DEV_OP_E& op, uint64_t& value) {
    if (nDUT < 0) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: nDUT>=0");
    if (nDUT >= MAX_SOCKET_NUM) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: nDUT<MAX_SOCKET_NUM");
    op = theLM_Phapi.m_fail_status[nDUT].op;
    value = theLM_Phapi.m_fail_status[nDUT].value;
}

void LM_Phapi::InitCallbackSet(void (*callback)()) {
    if (nNumInitCB >= MAX_INIT_CALLBACKS) {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
        return;
    }
    InitializeCallBacks[nNumInitCB++] = callback;
}

uint32_t LM_Phapi::ClockMS() {
    uint32_t now = ose::clock();
    if (now < ClockPrevUs) ClockWrapMs += CLOCK_WRAP_MS;
    ClockPrevUs = now;
    return now / 1000 + ClockWrapMs;
}

uint16_t LM_Phapi::FPGAVerGet() {
    if (theLM_Phapi.m_fpga_ver_p.IsNull()) return 0;
    return static_cast<uint16_t>(theLM_Phapi.m_fpga_ver_p.Read() & 0xFFFF);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
    if (on)
        theLM_Phapi.m_dut_ctrl_p |= DUT_HW_BYTE_SWAP;
    else
        theLM_Phapi.m_dut_ctrl_p &= static_cast<uint16_t>(~DUT_HW_BYTE_SWAP);
}

void LM_Phapi::EnableAddressShift(bool on) {
    bool swapped = (theLM_Phapi.m_dut_ctrl_p.Read() & DUT_HW_BYTE_SWAP) != 0;
    bool shift = swapped ? on : !on;
    if (shift)
        theLM_Phapi.m_addr_mode_p |= ADDR_SHIFT;
    else
        theLM_Phapi.m_addr_mode_p &= static_cast<uint16_t>(~ADDR_SHIFT);
}

void LM_Phapi::Set32BitAddressShift(int n) {
    uint16_t v = theLM_Phapi.m_addr_mode_p.Read() & static_cast<uint16_t>(~(ADDR_SHIFT | ADDR_SHIFT_32BIT));
    if (n == 1) v |= ADDR_SHIFT_32BIT;
    if (n == 0) v |= ADDR_SHIFT;
    theLM_Phapi.m_addr_mode_p = v;
}

void LM_Phapi::SetGNGWSBit(bool on) {
    if (on)
        theLM_Phapi.m_skt_ctrl_p |= SKT_GANG_WS;
    else
        theLM_Phapi.m_skt_ctrl_p &= static_cast<uint16_t>(~SKT_GANG_WS);
}

void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq) {
    LM_Phapi& me = theLM_Phapi;
    if (on) {
        me.m_pin_ctrl_p &= ~PIN_OSC_OFF;
        me.m_pin_mode_p = (me.m_pin_mode_p.Read() & ~PIN_MODE_OSC_MASK) |
                          ((static_cast<uint32_t>(freq) << PIN_MODE_OSC_SHIFT) & PIN_MODE_OSC_MASK);
        me.m_skt_ctrl_p |= SKT_OSC_ENABLE;
    } else {
        me.m_skt_ctrl_p &= static_cast<uint16_t>(~SKT_OSC_ENABLE);
        me.m_pin_ctrl_p |= PIN_OSC_OFF;
    }
}

void LM_Phapi::ScopePinSet(bool on) {
    if (on)
        theLM_Phapi.m_scope_p |= SCOPE_PIN;
    else
        theLM_Phapi.m_scope_p &= static_cast<uint16_t>(~SCOPE_PIN);
}

void LM_Phapi::SetGangSktMode(uint16_t mask) {
    if (mask > 15) {
        ExceptionThrow(ERR_ARG_RANGE, __LINE__, __FILE_NAME__, "gang socket mask out of range");
        return;
    }
    LM_Phapi& me = theLM_Phapi;
    me.m_skt_ctrl_p &= static_cast<uint16_t>(~SKT_SINGLE_MODE);
    me.m_dut_ctrl_p = static_cast<uint16_t>((me.m_dut_ctrl_p.Read() & ~DUT_ACTIVE_MASK) | mask << DUT_ACTIVE_SHIFT);
}

void LM_Phapi::SetSingleSktMode(uint16_t n) {
    if (n > MAX_SOCKET_NUM) {
        ExceptionThrow(ERR_ARG_RANGE, __LINE__, __FILE_NAME__, "single socket number out of range");
        return;
    }
    LM_Phapi& me = theLM_Phapi;
    me.m_skt_ctrl_p |= SKT_SINGLE_MODE;
    uint16_t v = me.m_dut_ctrl_p.Read() & static_cast<uint16_t>(~(DUT_READ_MASK | DUT_ACTIVE_MASK));
    if (n >= 1) v |= static_cast<uint16_t>((n - 1) << DUT_READ_SHIFT | 1u << (DUT_ACTIVE_SHIFT + n - 1));
    me.m_dut_ctrl_p = v;
}

bool LM_Phapi::ActiveReadDUTGet(uint16_t* n) {
    LM_Phapi& me = theLM_Phapi;
    *n = static_cast<uint16_t>(((me.m_dut_ctrl_p.Read() & DUT_READ_MASK) >> DUT_READ_SHIFT) + 1);
    return (me.m_skt_ctrl_p.Read() & SKT_SINGLE_MODE) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t* s) {
    uint16_t n = 0;
    bool single = ActiveReadDUTGet(&n);
    *s = static_cast<uint16_t>(5 - n);
    return single;
}

uint32_t LM_Phapi::SingleSktBaseAddrGet() { return theLM_Phapi.m_single_skt_addr; }
uint32_t LM_Phapi::GangSktBaseAddrGet() { return theLM_Phapi.m_gang_skt_addr; }

// --- free services: each initialises the facade first -----------------------

void ExcErrorMsgV(uint32_t code, uint16_t line, const char* file, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    ExcErrorMsg(code, line, file, text);
}

void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* message) {
    LM_Phapi::EnsureInitialized();
    LM_Phapi::ExceptionThrow(code, line, file, message);
    // No host to raise it: a fatal error cannot be returned from.
    std::abort();
}

void Post2EvtLog(const char* text) {
    if (text == nullptr) return;
    LM_Phapi::EnsureInitialized();
    std::string copy(text);
    char* line = copy.data();
    for (;;) {
        char* end = std::strchr(line, '\n');
        if (end == nullptr) end = std::strchr(line, '\r');
        if (end == nullptr) {
            PostPieces(line);
            return;
        }
        char* next = end;
        while (IsLineEnd(*next)) *next++ = '\0';
        PostPieces(line);
        line = next;
    }
}

int vpe_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(PrintBuf, sizeof PrintBuf, format, args);
    va_end(args);
    if (n < 0) return n;
    if (n >= LM_Phapi::PRINT_BUF_SIZE) n = LM_Phapi::PRINT_BUF_SIZE - 1;
    if (LM_Phapi::m_initialized && theLM_Phapi.m_evtlog_debug)
        Post2EvtLog(PrintBuf);
    else
        dbgprintf("%s", PrintBuf);
    return n;
}

uint16_t ActiveDUTMaskGet() {
    LM_Phapi::EnsureInitialized();
    return LM_Phapi::ActiveDUTMaskGet();
}

uint16_t ActiveSocketMaskGet() {
    LM_Phapi::EnsureInitialized();
    return LM_Phapi::ActiveSocketMaskGet();
}

int SysEvtChk() {
    LM_Phapi::EnsureInitialized();
    return LM_Phapi::m_flashapi_p != nullptr ? LM_Phapi::m_flashapi_p->SysEvtChk() : 0;
}

uint32_t SingleSktBaseAddrGet() {
    LM_Phapi::EnsureInitialized();
    return LM_Phapi::SingleSktBaseAddrGet();
}

uint32_t GangSktBaseAddrGet() {
    LM_Phapi::EnsureInitialized();
    return LM_Phapi::GangSktBaseAddrGet();
}

void ScopePinSet(bool on) {
    LM_Phapi::EnsureInitialized();
    LM_Phapi::ScopePinSet(on);
}

// --- allocation records -------------------------------------------------------

void AddMallocInfo(void* p, int line, const char* file) {
    MallocRecord r{p, line, {}};
    if (file != nullptr) std::snprintf(r.file, sizeof r.file, "%s", file);
    MallocInfo.push_back(r);
}

void RemoveMallocInfo(void* p) {
    for (auto it = MallocInfo.begin(); it != MallocInfo.end(); ++it) {
        if (it->p == p) {
            MallocInfo.erase(it);
            return;
        }
    }
}

void DumpMallocInfo() {
    dbgprintf("DumpMallocInfo:\n");
    for (const MallocRecord& r : MallocInfo)
        dbgprintf("MALLOC: p=0x%" PRIXPTR ", %s line %d\n", reinterpret_cast<uintptr_t>(r.p), r.file, r.line);
}
