// The load module's facade over the platform: the registered host, the cached
// control registers and ports, controller-board detection and FPGA wait
// states, the aligned buffer pool for long-lived objects, per-socket failure
// status, and the error, event-log and debug-print services.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/AlgorithmTypes.h"
#include "platform/hwio.h"
#include "platform/progapi.h"

class LM_Phapi {
public:
    static constexpr uint32_t POOL_SIZE = 14336;
    static constexpr int POOL_MAX_BLOCKS = 13;
    // Pool blocks start and end on this boundary. The target uses 4; host
    // objects hold 8-byte pointers, so here blocks are rounded to 8.
    static constexpr uint32_t POOL_ALIGN = 8;
    static constexpr int MAX_INIT_CALLBACKS = 10;
    static constexpr int PRINT_BUF_SIZE = 1000;
    static constexpr int EVTLOG_PIECE = 85;

    LM_Phapi();

    static void LMRegisterAPI(FlashProgAPI* api);
    void Initialize();

    // With a host registered: the host's ExceptionThrow (does not return).
    // Without one: prints the error to the debug output and returns.
    static void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message);
    // Runs Initialize when it has not run yet; the free services start with it.
    static void EnsureInitialized();

    static uint16_t ActiveDUTMaskGet();
    static uint16_t ActiveSocketMaskGet();
    static void* AlignedBufGet(uint32_t size);
    static void AlignedBufFree(void* p);
    static void SetFPGAAccessWS(int ws);
    static void SetNandLegacyMode(bool on);
    static void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t socket_mask, uint64_t value);
    static void SocketFailStatusClear();
    static void SocketFailStatusGet(int nDUT, AlgorithmTypes::DEV_OP_E& op, uint64_t& value);
    // Live blocks of the aligned buffer pool.
    static int AlignedBufCount();

    static void InitCallbackSet(void (*callback)());
    static uint32_t ClockMS();
    static uint16_t FPGAVerGet();
    static void EnableHWByteSwap(bool on);
    static void EnableAddressShift(bool on);
    static void Set32BitAddressShift(int n);
    static void SetGNGWSBit(bool on);
    static void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq);
    static void ScopePinSet(bool on);
    static void SetGangSktMode(uint16_t mask);
    static void SetSingleSktMode(uint16_t n);
    static bool ActiveReadDUTGet(uint16_t* n);
    static bool ActiveReadSocketGet(uint16_t* s);
    static uint32_t SingleSktBaseAddrGet();
    static uint32_t GangSktBaseAddrGet();

    // Brings every static back to its load-time state, as a fresh load of the
    // module would. Used between jobs that run in one process.
    static void ResetForNewLoad();

    static bool m_initialized;
    static FlashProgAPI* m_flashapi_p;

    int m_boot_ws;
    int m_board_type;
    HwReg16 m_dut_ctrl_p;
    HwReg16 m_skt_ctrl_p;
    HwReg32 m_pin_ctrl_p;
    HwReg32 m_pin_mode_p;
    HwReg16 m_addr_mode_p;
    HwReg32 m_fpga_ver_p;
    HwReg16 m_scope_p;
    uint32_t m_single_skt_addr;
    uint32_t m_gang_skt_addr;
    uint32_t m_compare_addr;
    uint32_t m_aux_addr;
    bool m_evtlog_debug;
    struct FailStatus {
        AlgorithmTypes::DEV_OP_E op;
        uint64_t value;
    } m_fail_status[MAX_SOCKET_NUM];
};

extern LM_Phapi theLM_Phapi;

// Name of the setting that sends debug prints to the event log.
extern const char* const SFDebugMsg;

// Reports a fatal error through the host; initialises the facade first when needed.
[[noreturn]] void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* message);
// ExcErrorMsg with a message printf-formatted from `args` (cut at 255 characters).
[[noreturn]] void ExcErrorMsgV(uint32_t code, uint16_t line, const char* file, const char* format, va_list args);
// Posts a text to the event log, one line at a time in pieces of at most 85 characters.
void Post2EvtLog(const char* text);
// Formats into the print buffer; to the event log when "Debug Messages in Eventlog" is set.
int vpe_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

uint16_t ActiveDUTMaskGet();
uint16_t ActiveSocketMaskGet();
int SysEvtChk();
uint32_t SingleSktBaseAddrGet();
uint32_t GangSktBaseAddrGet();
void ScopePinSet(bool on);

void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();

// Internal assertion: error 32 "assert failed: <expression>". The expression is
// quoted as written, so write it the way the message must read (`nDUT>=0`).
#define LM_ASSERT(expr) \
    do { \
        if (!(expr)) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: " #expr); \
    } while (0)
