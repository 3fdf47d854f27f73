// NANDHardwareAPI: the processor-driven NAND bus: pins, CLE/ALE, per-DUT
// address cycles, gang writes and compares, extension pins and the defaults.
#include <bitset>

#include "frame/LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"
#include "nandapi/NandApiInternal.h"

using nandapi::ForEachByte;
using nandapi::ForEachWord16;

namespace {

// Pins the layer knows by number.
constexpr int kPinLegacyCE = 8;
constexpr int kPinOEStrobeA = 5, kPinOEStrobeB = 9, kPinOERouted = 187;
constexpr int kPinWEStrobeA = 6, kPinWEStrobeB = 10, kPinWERouted = 186;
constexpr int kPinALE178 = 178, kPinALE188 = 188, kPinALE190 = 190;
constexpr int kPinCLE177 = 177, kPinCLE189 = 189;
constexpr int kPinLegacyCLE = 164, kPinLegacyALE = 165, kPinLegacyWE = 166, kPinLegacyOE = 167;
constexpr int kFirstFpgaPin = 160, kLastFpgaPin = 191;

// m_NandCtrlReg: legacy CE bits, one per DUT; data-pin drive bit.
constexpr uint32_t kNandCtrlLegacyCE = 0x0F;
constexpr uint32_t kNandCtrlDataPins = 0x40;
constexpr uint32_t kLegacyCleMask = 0x10;
constexpr uint32_t kLegacyAleMask = 0x20;
// m_PinCtrlReg / m_PinCtrl2Reg on legacy wiring.
constexpr uint32_t kPinCtrlLegacySet = 0x3F;
constexpr uint32_t kPinCtrlLegacyClear = 0xC0;
constexpr uint32_t kPinCtrlDataPins = 0x40;
constexpr uint16_t kPinCtrl2LegacyClear = 0x03;
// m_AddrModeReg bit 8: NAND address mode of the legacy adapters.
constexpr uint16_t kAddrModeNand = 0x100;
// m_PinModeReg fields for the routed OE and WE pins.
constexpr uint16_t kPinModeKeepForOE = 0xF000, kPinModeOERouted = 0x800;
constexpr uint16_t kPinModeKeepForWE = 0xFC00, kPinModeWERouted = 0x100;
// Sequencer pin routing and strobe selection.
constexpr uint32_t kSwitch1Legacy = 0xF0;
constexpr uint32_t kSwitch2OEStrobe = 0x1, kSwitch2WEStrobe = 0x2;
constexpr uint32_t kSwitch1OERouted = 0x08000000, kRouteOE187 = 0x00400000;
constexpr uint32_t kSwitch1WERouted = 0x04000000;
constexpr uint32_t kAleMask178 = 0x00040000;
constexpr uint32_t kAleMask188 = 0x10000000, kRouteAle188 = 0x02000000;
constexpr uint32_t kAleMask190 = 0x40000000, kRouteAle190 = 0x20000000;
constexpr uint32_t kCleMask177 = 0x00020000;
constexpr uint32_t kCleMask189 = 0x20000000, kRouteCle189 = 0x0C000000;
// Host PinModeSet kinds.
constexpr int kPinModeControl = 1, kPinModeStrobe = 4;
// m_SktCtrlReg bit 14: extension pins on.
constexpr uint16_t kSktCtrlExtPins = 0x4000;
constexpr uint16_t kAllDutsEnabled = 0xFFFF;

// Extension-pin fields enabled by the socket control flags.
struct ExtPinFlag {
    uint16_t skt_ctrl_bit;
    uint32_t field;
};
constexpr ExtPinFlag kExtPinFlags[] = {{1u << 2, 0x000F0000}, {1u << 3, 0x0000000F}, {1u << 4, 0x000000F0},
                                       {1u << 5, 0x00000F00}, {1u << 6, 0x0000F000}, {1u << 15, 0x00F00000}};

// Bit position of an extension pin's 4-bit field, or -1.
int ExtPinShift(int pin) {
    switch (pin) {
        case 4:
        case 8: return 16;
        case 26: return 20;
        case 225: return 0;
        case 226: return 4;
        case 227: return 8;
        case 228: return 12;
        default: return -1;
    }
}

int BitsDiffering(uint32_t a, uint32_t b) { return static_cast<int>(std::bitset<32>(a ^ b).count()); }

}  // namespace

uint32_t GetAdxRegValue(PIN_NAME_E pin) {
    if (pin < kFirstFpgaPin || pin > kLastFpgaPin) return 0;
    return 1u << (pin - kFirstFpgaPin);
}

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    m_Pins[0] = ce;
    m_Pins[1] = we;
    m_Pins[2] = oe;
    m_Pins[3] = ale;
    m_Pins[4] = cle;
    m_SwitchMask[1] = 0;
    m_SwitchMask[2] = 0;
    m_SM_PIN_ROUTE_REG = 0;
    m_flashapi_p->NandPinsSet(16, we, oe, ale, cle);

    if (m_bLegacyWiring) {
        LM_Phapi::SetNandLegacyMode(true);
        m_PinCtrlReg = (m_PinCtrlReg.Read() | kPinCtrlLegacySet) & ~kPinCtrlLegacyClear;
        m_PinCtrl2Reg &= static_cast<uint16_t>(~kPinCtrl2LegacyClear);
        m_CleMask = kLegacyCleMask;
        m_AleMask = kLegacyAleMask;
        m_AddrModeReg |= kAddrModeNand;
        m_SwitchMask[1] = kSwitch1Legacy;
        m_SwitchMask[2] = 0;
        if (we != kPinLegacyWE || oe != kPinLegacyOE || ale != kPinLegacyALE || cle != kPinLegacyCLE)
            InternalError(__LINE__, "legacy wiring takes only its own WE, OE, ALE and CLE pins");
    } else {
        if (oe == kPinOEStrobeA || oe == kPinOEStrobeB) {
            m_SwitchMask[2] |= kSwitch2OEStrobe;
        } else if (oe == kPinOERouted) {
            m_PinModeReg = static_cast<uint16_t>((m_PinModeReg.Read() & kPinModeKeepForOE) | kPinModeOERouted);
            m_SwitchMask[1] |= kSwitch1OERouted;
            m_SM_PIN_ROUTE_REG |= kRouteOE187;
        } else {
            ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE_NAME__, "unsupported setting for OE pin");
        }

        if (we == kPinWEStrobeA || we == kPinWEStrobeB) {
            m_SwitchMask[2] |= kSwitch2WEStrobe;
        } else if (we == kPinWERouted) {
            m_PinModeReg = static_cast<uint16_t>((m_PinModeReg.Read() & kPinModeKeepForWE) | kPinModeWERouted);
            m_SwitchMask[1] |= kSwitch1WERouted;
        } else {
            ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE_NAME__, "unsupported setting for WE pin");
        }

        if (m_bSpeedUp) {
            uint32_t route = 0;
            switch (static_cast<int>(ale)) {
                case kPinALE178: m_AleMask = kAleMask178; break;
                case kPinALE188: m_AleMask = kAleMask188; route |= kRouteAle188; break;
                case kPinALE190: m_AleMask = kAleMask190; route |= kRouteAle190; break;
                default: ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE_NAME__, "unsupported setting for ALE pin");
            }
            switch (static_cast<int>(cle)) {
                case kPinCLE177: m_CleMask = kCleMask177; break;
                case kPinCLE189: m_CleMask = kCleMask189; route |= kRouteCle189; break;
                default: ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE_NAME__, "unsupported setting for CLE pin");
            }
            m_SwitchMask[1] |= m_AleMask | m_CleMask;
            if (route != 0) m_SM_PIN_ROUTE_REG |= route;
        } else {
            m_AleMask = GetAdxRegValue(ale);
            if (m_AleMask == 0)
                ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE_NAME__, "unsupported setting for ALE pin");
            m_CleMask = GetAdxRegValue(cle);
            if (m_CleMask == 0)
                ExceptionThrow(ERR_NOT_SUPPORTED, __LINE__, __FILE_NAME__, "unsupported setting for CLE pin");
        }

        m_flashapi_p->PinModeSet(ale, kPinModeControl, PIN_LOW);
        m_flashapi_p->PinModeSet(cle, kPinModeControl, PIN_LOW);
        m_flashapi_p->PinModeSet(ce, kPinModeControl, PIN_HIGH);
        m_flashapi_p->PinModeSet(we, kPinModeStrobe, PIN_HIGH);
        m_flashapi_p->PinModeSet(oe, kPinModeStrobe, PIN_HIGH);
    }

    m_NandCtrlReg &= ~m_CleMask;
    m_NandCtrlReg &= ~m_AleMask;
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
    if (!m_bLegacyWiring || pin != kPinLegacyCE) {
        m_flashapi_p->PinSet(pin, level, 0, 0);
        return;
    }
    if (level == PIN_LOW)
        m_NandCtrlReg &= ~(static_cast<uint32_t>(LM_Phapi::ActiveDUTMaskGet()) & kNandCtrlLegacyCE);
    else if (level == PIN_HIGH)
        m_NandCtrlReg |= kNandCtrlLegacyCE;
    else
        ExceptionThrow(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "unsupported level for the CE pin");
}

void NANDHardwareAPI::SetCLE(bool on) {
    if (on)
        m_NandCtrlReg |= m_CleMask;
    else
        m_NandCtrlReg &= ~m_CleMask;
}

void NANDHardwareAPI::SetALE(bool on) {
    if (on)
        m_NandCtrlReg |= m_AleMask;
    else
        m_NandCtrlReg &= ~m_AleMask;
}

void NANDHardwareAPI::AddrWriteSet(const uint16_t address[4]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_DutAddrReg[i] = address[i];
    const uint16_t enabled = m_DutEnableReg;
    m_DutEnableReg = kAllDutsEnabled;
    // The FPGA puts each DUT's own address register on that DUT's bus.
    SetALE(true);
    m_GangPort = 0;
    SetALE(false);
    m_DutEnableReg = enabled;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_DutAddrReg[i] = 0;
}

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* data, uint32_t bytes) {
    ForEachByte(data, bytes, [this](uint32_t, uint8_t b) { m_GangPort = b; });
}

void NANDHardwareAPI::DataWriteBuff16(const uint8_t* data, uint32_t words) {
    ForEachWord16(data, words, [this](uint32_t, uint16_t w) { m_GangPort = w; });
}

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* expected, uint32_t bytes) {
    uint16_t mismatch = 0;
    ForEachByte(expected, bytes, [&](uint32_t, uint8_t b) {
        m_ComparePort = b;
        mismatch |= m_GangPort.Read();
    });
    return mismatch;
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* expected, uint32_t words) {
    uint16_t mismatch = 0;
    ForEachWord16(expected, words, [&](uint32_t, uint16_t w) {
        m_ComparePort = w;
        mismatch |= m_GangPort.Read();
    });
    return mismatch;
}

namespace {

// Per-DUT bit-error counters of one counting compare. A DUT is no longer
// counted once it is past the limit, so its first-fail word keeps the
// position where it passed the limit and the count at that moment.
struct BitErrorCounter {
    BitErrorCounter(int max_bits, uint32_t* first_fail) : limit(max_bits < 0 ? 0 : max_bits), first(first_fail) {}

    template <typename ReadDut>
    void Cycle(uint32_t index, uint32_t expected, uint16_t mismatch, uint32_t value_mask, ReadDut read_dut) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if ((mismatch >> i & 1) == 0 || count[i] > limit) continue;
            count[i] += BitsDiffering(read_dut(i) & value_mask, expected);
            if (count[i] > limit && first != nullptr)
                first[i] = index | static_cast<uint32_t>(count[i]) << 24;
        }
    }
    uint16_t OverLimit() const {
        uint16_t mask = 0;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (count[i] > limit) mask |= static_cast<uint16_t>(1u << i);
        return mask;
    }

    int limit;
    uint32_t* first;
    int count[MAX_SOCKET_NUM] = {0, 0, 0, 0};
};

}  // namespace

uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* expected, uint32_t bytes, int max_bits,
                                           uint32_t first_fail[4]) {
    BitErrorCounter counter(max_bits, first_fail);
    ForEachByte(expected, bytes, [&](uint32_t k, uint8_t b) {
        m_ComparePort = b;
        const uint16_t mismatch = m_GangPort;
        counter.Cycle(k, b, mismatch, 0xFF, [this](int i) { return m_DutDataReg[i].Read(); });
    });
    return counter.OverLimit();
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint8_t* expected, uint32_t words, int max_bits,
                                            uint32_t first_fail[4]) {
    BitErrorCounter counter(max_bits, first_fail);
    ForEachWord16(expected, words, [&](uint32_t k, uint16_t w) {
        m_ComparePort = w;
        const uint16_t mismatch = m_GangPort;
        counter.Cycle(k, w, mismatch, 0xFFFF, [this](int i) { return m_DutDataReg[i].Read(); });
    });
    return counter.OverLimit();
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
    if (!m_bLegacyWiring) return;
    m_NandCtrlReg |= kNandCtrlDataPins;
    m_PinCtrlReg |= kPinCtrlDataPins;
    if (drive)
        m_GangPort = value;
    else
        (void)m_GangPort.Read();
    m_PinCtrlReg &= ~kPinCtrlDataPins;
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
    if (!IsDUTSpecificCESupported()) InternalError(__LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    if (!on) {
        m_SktCtrlReg &= static_cast<uint16_t>(~kSktCtrlExtPins);
        return;
    }
    const uint16_t flags = m_SktCtrlReg;
    uint32_t value = 0;
    for (const ExtPinFlag& f : kExtPinFlags)
        if (flags & f.skt_ctrl_bit) value |= f.field;
    m_ExtPinReg = value;
    m_SktCtrlReg |= kSktCtrlExtPins;
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t mask) {
    if (!IsDUTSpecificCESupported()) InternalError(__LINE__, "assert failed: IsDUTSpecificCESupported()==true");
    const int shift = ExtPinShift(pin);
    if (shift < 0) ExceptionThrow(ERR_ARG_RANGE, __LINE__, __FILE_NAME__, "pin without a DUT-specific field");
    // The mask selects DUTs within the pin's own 4-bit field only.
    const uint32_t bits = static_cast<uint32_t>(mask & 0x0F) << shift;
    if (level == PIN_LOW)
        m_ExtPinReg &= ~bits;
    else if (level == PIN_HIGH)
        m_ExtPinReg |= bits;
    else
        ExceptionThrow(ERR_ARG_RANGE, __LINE__, __FILE_NAME__, "unsupported pin level");
}

void NANDHardwareAPI::RestoreHWDefaults() {
    LM_Phapi::SetNandLegacyMode(false);
    LM_Phapi::SetFPGAAccessWS(-1);
    m_flashapi_p->HwSettingSet(0);
    m_AddrModeReg &= static_cast<uint16_t>(~kAddrModeNand);
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}
