// Host programming interface seam: the host object that the programmer's
// software hands to the module at link time. The module receives it as
// ProgAPI* and registers it unchanged as FlashProgAPI*. Operations are
// declared in the order of the host's operation table; the slot numbers are
// given beside them. Slots that the module never calls are not declared.
//
// Widths follow the target: the target's `unsigned long` is uint32_t here.
// Bus addresses are 32-bit; pointers stay native pointers.
#pragma once

#include <cstdint>

#include "base/AlgorithmTypes.h"

// Register resources handed out by RegAddrGet.
enum HW_RES_ID_E {
    HWREG_DUT0_ADDR = 0,
    HWREG_DUT1_ADDR = 1,
    HWREG_DUT2_ADDR = 2,
    HWREG_DUT3_ADDR = 3,
    HWREG_NAND_CTRL = 4,
    HWREG_SKT_CTRL = 5,
    HWREG_DUT_CTRL = 6,
    HWREG_DUT_ENABLE = 7,
    HWREG_PIN_CTRL = 8,
    HWREG_PIN_CTRL2 = 9,
    HWREG_FPGA_VERSION = 12,
    HWREG_DUT0_DATA = 13,
    HWREG_DUT1_DATA = 14,
    HWREG_DUT2_DATA = 15,
    HWREG_DUT3_DATA = 16,
    HWREG_PIN_MODE = 21,
    HWREG_ADDR_MODE = 26,
};

// Programmer pins by number (PinSet, PinModeSet, NandPinsSet, IsPinValid).
// Any pin number of the programmer is a valid value; 0 means no pin.
enum PIN_NAME_E : int32_t {
    PIN_NONE = 0,
};

// Pin levels (PinSet, PinModeSet).
enum PIN_LEVEL_E : int32_t {
    PIN_LOW = 0,
    PIN_HIGH = 1,
};

// Host information texts (InfoStringGet).
enum INFO_STRING_ID_E {
    INFO_IMAGE_SIZE = 18,  // user image size, decimal
};

// Per-block lists (BlockEnableGet/Set).
enum BLOCK_LIST_E {
    BLOCK_ERASE = 0,
    BLOCK_PROGRAM = 1,
};

// Socket states (SocketStateSet/Get), by operator socket 1 to 4.
enum SOCKET_STATE_E {
    SOCKET_ACTIVE = 1,
    SOCKET_OFF = 4,
};

// Socket access modes (SktAccessModeSet).
enum SKT_ACCESS_MODE_E {
    SKT_ACCESS_GANG = 1,
    SKT_ACCESS_SINGLE = 2,
};

// Commands of QZStreamCtrl.
enum QZ_STREAM_CMD_E {
    QZ_STREAM_QUERY = 1,  // state 1 = ready
    QZ_STREAM_END = 2,
    QZ_STREAM_SEEK = 3,   // answer 0 = failed
};

// First word of CurrentOpGet.
enum HOST_OP_E {
    HOST_OP_PROGRAM = 3,
    HOST_OP_VERIFY = 10,
    HOST_OP_READ_VERIFY = 13,
};

class ProgAPI {
public:
    virtual ~ProgAPI() = default;

    // 4-6: supply levels from the device record, 0 = off; last = 1 on a sequence's last call.
    virtual void SupplyASet(uint16_t level, int last) = 0;
    virtual void SupplyBSet(uint16_t level, int last) = 0;
    virtual void SupplyCSet(uint16_t level, int last) = 0;
    // 8
    virtual void PinSet(int pin, int level, int arg3, int arg4) = 0;
    // 9: non-zero asks the running operation to stop.
    virtual int SysEvtChk() = 0;
    // 12
    virtual void PinModeSet(int pin, int kind, int level) = 0;
    // 13, 14
    virtual void DelayUS(uint32_t us) = 0;
    virtual void DelayMS(uint32_t ms) = 0;
    // 15-18: base, gang data port, compare register, compare-mask register.
    virtual uint32_t BaseAddrGet() = 0;
    virtual uint32_t GangSktBaseAddrGet() = 0;
    virtual uint32_t CompareAddrGet() = 0;
    virtual uint32_t AuxPortAddrGet() = 0;
    // 19
    virtual const char* InfoStringGet(int id) = 0;
    // 20: non-zero when 16-bit image words hold the low byte first.
    virtual int ByteOrderGet(int bits) = 0;
    // 21: read port of one socket.
    virtual uint32_t SingleSktBaseAddrGet() = 0;
};

class FlashProgAPI : public ProgAPI {
public:
    // 22: announces the bus pins.
    virtual void NandPinsSet(int count, int we, int oe, int ale, int cle) = 0;
    // 23: 0 means no socket is left and the operation must end.
    virtual int SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t socket_mask, uint32_t address, uint16_t data) = 0;
    // 26, 27
    virtual int BlockEnableGet(int kind, uint32_t block) = 0;
    virtual void BlockEnableSet(int kind, uint32_t block, int on) = 0;
    // 28: 0 after the FPGA defaults are restored.
    virtual void HwSettingSet(int value) = 0;
    // 30, 31: NULL when out of memory.
    virtual void* Malloc(uint32_t size) = 0;
    virtual void Free(void* p) = 0;
    // 32: non-zero when found and stored; otherwise the preset stays.
    virtual int SFValueGet(const char* name, uint32_t* value) = 0;
    // 33: non-zero when the text setting exists; *text then points at its characters.
    virtual int SFStringGet(const char* name, char** text) = 0;
    // 34: one event-log line, copied by the host.
    virtual void EvtLogPost(const char* text) = 0;
    // 35
    virtual int IsPinValid(int pin) = 0;
    // 36: raises the host's exception; never returns.
    [[noreturn]] virtual void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message) = 0;
    // 37: state by operator socket 1 to 4.
    virtual void SocketStateSet(int state, int socket) = 0;
    // 39: first word 3 program, 10 verify, 13 read-verify.
    virtual int* CurrentOpGet() = 0;
    // 40
    virtual int SocketStateGet(int socket) = 0;
    // 43: the host work space and its size.
    virtual uint32_t WorkSpaceGet(void** space) = 0;
    // 44: image bytes from an image offset; the caller presets *buf and finds the data there.
    virtual uint32_t ImageBufGet(uint64_t offset, uint8_t** buf, uint32_t length) = 0;
    // 50: 1 gang, 2 single socket.
    virtual void SktAccessModeSet(int mode) = 0;
    // 54
    virtual uint32_t RegAddrGet(HW_RES_ID_E id) = 0;
    // 61: 0 begin, 1 end.  62: 1 on, 0 off.
    virtual void BBScanStateSet(int state) = 0;
    virtual void PowerStateSet(int state) = 0;
    // 64
    virtual void BlockEnableCommit() = 0;
    // 71: 1 for a program job.
    virtual int JobTypeGet() = 0;
    // 88: query (state 1 = ready), end, seek (answer 0 = failed).
    virtual int QZStreamCtrl(int cmd, uint64_t* state, uint64_t* position, uint64_t* extra) = 0;
};
