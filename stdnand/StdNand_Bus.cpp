// StdNand: NAND command sequences on all four DUTs at once (address set-up
// with a block per DUT, busy wait, resets, die selection), block translation
// through the scheme, socket switching in the host, and MisCompare, the one
// place where a failing socket is reported.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "platform/ppc.h"
#include "stdnand/StdNand.h"

namespace {

// Column and row address cycles of the address styles 0..7.
struct AddressStyle {
    uint8_t columns;
    uint8_t rows;
};
// Indexed by m_AleStyle, which callers check against kMaxAddressStyle first. Style 3, for example,
// sends two column cycles and then three row cycles.
constexpr AddressStyle kAddressStyles[8] = {{1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 2}, {2, 3}, {2, 3}, {2, 3}};
constexpr uint32_t kMaxAddressStyle = 7;

constexpr uint32_t kSpinBetweenPolls = 10;

}  // namespace

// For a style above 7 the result is false and both outputs are left as the caller had them.
bool AddressStyleCycles(uint32_t ale_style, unsigned& columns, unsigned& rows) {
    if (ale_style > kMaxAddressStyle) return false;
    columns = kAddressStyles[ale_style].columns;
    rows = kAddressStyles[ale_style].rows;
    return true;
}

// ---- small shared helpers ----

bool StdNand::ProcessorDrivenOnly() const {
    return (Parms().layout_flags & nand_flags::LAY_PROCESSOR_ONLY) != 0 || !Nand().SpeedUpInstalled();
}

// Ones in the compare mask are bits left out of the comparison. With a ready mask of 0x40 the
// expected status is 0xC0 and the mask 0xFF3E: the ready bit and bit 7 must be set and the fail
// bit 0 clear, while bits 1 to 5 are ignored.
void StdNand::LoadStatusCompare() {
    uint16_t expected = m_ReadyBitMask | 0x80;
    CompareReg() = expected;
    CompareMaskReg() = static_cast<uint16_t>(~(m_ReadyBitMask | 0x81));
}

void StdNand::CommandCycle(uint8_t cmd) {
    Nand().SetCLE(true);
    Nand().m_GangPort = cmd;
    Nand().SetCLE(false);
}

void StdNand::SameAddressCycle(uint8_t value) {
    Nand().SetALE(true);
    Nand().m_GangPort = value;
    Nand().SetALE(false);
}

// Each socket gets its own byte in the same cycle, so the four devices can be sent to different
// blocks. With the flag set, external interrupts stay masked for the length of the write, and the
// caller's interrupt state is put back afterwards.
void StdNand::AddressCycle(const uint16_t bytes[MAX_SOCKET_NUM]) {
    if ((Parms().cmd_flags & nand_flags::CMD_MASK_ADDR_CYCLES) != 0) {
        uint32_t state = ppc::MaskExternalInterrupts();
        Nand().AddrWriteSet(bytes);
        ppc::RestoreExternalInterrupts(state);
    } else {
        Nand().AddrWriteSet(bytes);
    }
}

void StdNand::CEHigh() { Nand().PinSet(m_pinCE, PIN_HIGH); }
void StdNand::CELow() { Nand().PinSet(m_pinCE, PIN_LOW); }
void StdNand::CEPulse() {
    CEHigh();
    CELow();
}

void StdNand::Failf(uint32_t code, uint16_t line, const char* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ExcErrorMsgV(code, line, file, format, args);
}

void StdNand::EvtLogf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Host()->EvtLogPost(text);
}

bool StdNand::SettingGet(const char* name, uint32_t& value) { return Host()->SFValueGet(name, &value) != 0; }

uint8_t* StdNand::HostAlloc(uint32_t bytes) { return static_cast<uint8_t*>(Host()->Malloc(bytes)); }

void StdNand::HostFree(void* p) {
    // Tolerates a null pointer, so cleanup paths may call it without knowing whether the
    // allocation succeeded.
    if (p != nullptr && Host() != nullptr) Host()->Free(p);
}

// ---- address set-up ----

int StdNand::BlkAddSet(uint8_t cmd, bool resume, uint32_t blk, uint32_t block[MAX_SOCKET_NUM], uint32_t page,
                       uint32_t timeout, bool row_only) {
    // The logical block serves only the failure report; the rows sent to the devices come from the
    // per-socket array.
    const int address = static_cast<int>(DeviceAddrCompute(blk, page));
    // The previous operation must be over before a new command goes out. A result of 1 means that
    // MisCompare asked to stop.
    if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, address, true) != 0) return 1;

    bool reset_first = (m_bResetBeforeProgram && cmd == nand_cmd::PROGRAM) ||
                       (m_bResetBeforeRead && (cmd == nand_cmd::READ || cmd == nand_cmd::READ_CONFIRM));
    // The reset needs a busy wait of its own, with its own timeout, before the device can take the
    // command below.
    if (reset_first) {
        CEPulse();
        CommandCycle(nand_cmd::RESET);
        if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return 1;
    }

    if (m_AleStyle <= kMaxAddressStyle) {
        const AddressStyle style = kAddressStyles[m_AleStyle];
        uint32_t rows[MAX_SOCKET_NUM];
        // With 64 pages per block, block 10 and page 5 give row 645, or 0x285. The row loop sends
        // it low byte first: 0x85, 0x02 and, for a three-cycle style, 0x00.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) rows[i] = block[i] * m_PagesPerBlk + (page & 0xFFFF);

        CommandCycle(cmd);
        if ((Parms().cmd_flags & nand_flags::CMD_CE_PULSE_AFTER_CMD) != 0) CEPulse();
        // The column is zero for all sockets, so access starts at the first byte of the page.
        // Commands that address a whole block, such as erase, take row cycles only.
        if (!row_only) {
            const uint16_t column[MAX_SOCKET_NUM] = {0, 0, 0, 0};
            for (int k = 0; k < style.columns; ++k) AddressCycle(column);
        }
        for (int k = 0; k < style.rows; ++k) {
            uint16_t bytes[MAX_SOCKET_NUM];
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) bytes[i] = static_cast<uint16_t>((rows[i] >> (8 * k)) & 0xFF);
            AddressCycle(bytes);
        }
    }

    if (!resume) return 0;
    // BusyWait leaves the devices putting out their status. Sending the command again afterwards
    // returns them to data output; without it the next gang reads would deliver status bytes
    // instead of page data.
    if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, address, true) != 0) return 1;
    CommandCycle(cmd);
    return 0;
}

// Translates through the scheme, then addresses each socket's own block. No die is selected here,
// so on a multi-die device the caller must have switched to the right one.
int StdNand::BlkAddSet(uint8_t cmd, bool resume, uint32_t logical, uint32_t page, uint32_t timeout, bool row_only) {
    uint32_t phys[MAX_SOCKET_NUM] = {logical, logical, logical, logical};
    uint32_t dieblk[MAX_SOCKET_NUM];
    BlockNumTranslate(logical, phys, dieblk, nullptr);
    return BlkAddSet(cmd, resume, logical, dieblk, page, timeout, row_only);
}

// Builds the address cycles as words for the sequencer, with socket i in bits 8i to 8i+7 of each
// word. If sockets 0 and 1 want rows 0x285 and 0x2C5, the low half of the first row word is 0xC585
// and that of the second is 0x0202.
void StdNand::GenerateDevAddr(const uint32_t* die_blocks, uint32_t page, uint32_t record[5]) {
    if (m_AleStyle > kMaxAddressStyle) return;
    uint32_t row_bytes[3] = {0, 0, 0};
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint32_t row = page + die_blocks[i] * m_PagesPerBlk;
        for (int k = 0; k < 3; ++k) row_bytes[k] |= ((row >> (8 * k)) & 0xFF) << (8 * i);
    }
    // Styles 0 and 1 have a single column cycle, so their row bytes start at record[1]; the others
    // need two zero column words first. The third row byte is filled in even for styles with two
    // row cycles.
    const bool one_column = m_AleStyle <= 1;
    record[0] = 0;
    if (one_column) {
        record[1] = row_bytes[0];
        record[2] = row_bytes[1];
        record[3] = row_bytes[2];
        record[4] = 0;
    } else {
        record[1] = 0;
        record[2] = row_bytes[0];
        record[3] = row_bytes[1];
        record[4] = row_bytes[2];
    }
}

// ---- busy wait and resets ----

int StdNand::BusyWait(int polls, DEV_OP_E op, int address, bool report) {
    // Only the ready bit is compared, so a gang read gives zero once all compared sockets are
    // ready, and otherwise a mask of those still busy.
    CompareReg() = m_ReadyBitMask;
    CompareMaskReg() = static_cast<uint16_t>(~m_ReadyBitMask);
    CommandCycle(nand_cmd::STATUS);
    // A count of zero or less does not wait at all; it just leaves the devices in status mode.
    if (polls <= 0) return 0;

    uint16_t busy = 0;
    if ((Parms().layout_flags & nand_flags::LAY_STATUS_EVERY_POLL) == 0) {
        // Polls of the status with the pacing spin between them, in one call.
        busy = hw::PollUntil<uint16_t>(Nand().m_GangPort, 0xFFFF, 0, static_cast<uint32_t>(polls), kSpinBetweenPolls);
        if (busy == 0) return 0;
    } else {
        for (int n = 0; n < polls; ++n) {
            busy = Nand().m_GangPort;
            if (busy == 0) return 0;
            // On this path the status command is repeated before each further read, instead of
            // being sent once for the whole wait.
            CommandCycle(nand_cmd::STATUS);
            hw::SpinWait(kSpinBetweenPolls);
        }
    }
    // A timeout yields 1 only if it is reported and MisCompare answers 0. With report false, the
    // caller gets 0 for a timeout as well.
    if (report && MisCompare(op, static_cast<uint8_t>(busy), static_cast<uint32_t>(address), 0) == 0) return 1;
    return 0;
}

int StdNand::ResetDie() {
    CEPulse();
    CommandCycle(nand_cmd::RESET);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return 1;
    uint32_t blocks[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    // Uses the overload that takes die blocks, so block 0 here is the first block of the selected
    // die and the scheme is not asked.
    int stopped = BlkAddSet(nand_cmd::READ, true, 0, blocks, 0, m_read_timeout, false);
    CEHigh();
    return stopped;
}

int StdNand::ResetDevice() {
    int failed = 0;
    // Stops at the first die that fails, but the switch back to die 0 and the release of CE below
    // are carried out in either case.
    for (uint32_t d = 0; d < NumDies() && failed == 0; ++d) {
        SwitchToDie(d, nullptr);
        failed |= ResetDie();
    }
    SwitchToDie(0, nullptr);
    CEHigh();
    return failed;
}

// ---- dies ----

bool StdNand::SwitchToDie(uint32_t die, uint32_t* dies) {
    // With a single die neither the sockets nor CE are touched, so callers must drive CE low
    // themselves.
    if (NumDies() == 1) return true;
    // CE must go high while m_pinCE still names the old die. Were the pin changed first, the old
    // die would stay selected and share the bus with the new one.
    CEHigh();
    // Picks the sockets whose block lies on this die; a null list picks all four. With dies {0, 1,
    // 0, 1}, die 1 gives mask 0b1010.
    uint32_t mask = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (dies == nullptr || dies[i] == die) mask |= 1u << i;
    // With no wanted socket active, m_pinCE keeps its old value and CE stays high. The caller has
    // to skip the die.
    if (!SetDutsState(mask)) return false;
    m_pinCE = m_die_info_p[die].pin_ce;
    CELow();
    Parms().dev_id = static_cast<uint16_t>(m_die_info_p[die].dev_id);
    return true;
}

bool StdNand::CheckDieExist(uint32_t die, uint32_t* dies) {
    if (NumDies() == 1 || dies == nullptr) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (dies[i] == die) return true;
    return false;
}

// On return phys holds the device block of each socket, dies the die it lies on and dieblk the
// number to address there. Both phys and dies may be null; without phys the scheme is not asked
// and the logical number is used as it is.
int StdNand::BlockNumTranslate(uint32_t logical, uint32_t* phys, uint32_t* dieblk, uint32_t* dies) {
    const bool translate = logical < m_bb_mgr_p->NumBlocksProgGet() || logical < m_bb_mgr_p->NumBlocksReadGet();
    uint32_t t[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // Beyond the scheme's program and read ranges, phys is also an input: the blocks the
        // caller put there are kept.
        t[i] = (phys != nullptr && !translate) ? phys[i] : logical;
        dieblk[i] = t[i];
        if (phys != nullptr) phys[i] = t[i];
        if (dies != nullptr) dies[i] = 0;
    }
    if (phys != nullptr && translate) {
        m_bb_mgr_p->BlockNumTranslate(logical, t);
        // All ones is a scheme's "no block of its own" (a gap between
        // partitions, blocks past a partition's good blocks): the block is
        // addressed in place, as the linear image has it.
        for (uint32_t& block : t)
            if (block == NO_SCHEME_BLOCK) block = logical;
    }

    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    const bool die_relative = (Parms().layout_flags & nand_flags::LAY_DIE_RELATIVE_BLOCKS) != 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (phys != nullptr) phys[i] = t[i];
        bool on_a_die = false;
        for (uint32_t j = 0; j < NumDies(); ++j) {
            const NandDieInfo& die = m_die_info_p[j];
            if (die.first_blk <= t[i] && t[i] <= die.last_blk) {
                if (dies != nullptr) dies[i] = j;
                // If die 1 covers blocks 1024 to 2047, block 1500 is addressed as 476 when the
                // layout counts blocks per die, and as 1500 otherwise.
                dieblk[i] = die_relative ? t[i] - die.first_blk : t[i];
                on_a_die = true;
                break;
            }
        }
        // A block beyond the device or its dies would wrap onto low rows
        // (the boot area); no active socket may be addressed there.
        if ((active & (1u << i)) != 0 && (t[i] >= m_DevBlocks || !on_a_die))
            Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Block %u (logical %u) on Skt%u lies beyond the device", t[i], logical,
                  BadBlockMgr::SocketNumChange(i + 1));
    }
    return 1;
}

// ---- sockets ----

bool StdNand::SetDutsState(uint32_t mask) {
    if ((Parms().timing_flags & nand_flags::TIM_FF_BEFORE_DUT_SWITCH) != 0) Nand().m_GangPort = 0xFF;
    // A snapshot from before the loop, since the host calls below change which sockets are active.
    // The return value reads the mask afresh for that reason.
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t bit = 1u << i;
        const int socket = GetSocketEnumFromWord(static_cast<uint16_t>(BadBlockMgr::SocketNumChange(i + 1)));
        if ((mask & bit) == 0 && (active & bit) != 0) {
            Host()->SocketStateSet(SOCKET_OFF, socket);
            // Remembers which sockets were switched off here, so that only those come back on
            // later. With all four active, mask 0b0101 turns off sockets 1 and 3 and records
            // 0b1010; a later 0xFF restores just these two, and a socket that was off for another
            // reason stays off.
            m_OffDutMask |= bit;
            if (m_bLegacyNandWiring) CEPulse();
        } else if ((mask & bit) != 0 && (active & bit) == 0 && (m_OffDutMask & bit) != 0) {
            Host()->SocketStateSet(SOCKET_ACTIVE, socket);
            m_OffDutMask &= ~bit;
            if (m_bLegacyNandWiring) CELow();
        }
    }
    return (LM_Phapi::ActiveDUTMaskGet() & mask) != 0;
}

// Fills was_on for EnableDutsExcept, which must get the same keep and array. These sockets are not
// entered in m_OffDutMask, so SetDutsState will not turn them back on and MisCompare does not
// count them.
void StdNand::DisableAllDutsExcept(int keep, bool was_on[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int socket = static_cast<int>(BadBlockMgr::SocketNumChange(i + 1));
        was_on[i] = false;
        if (i != keep && Host()->SocketStateGet(socket) == SOCKET_ACTIVE) {
            Host()->SocketStateSet(SOCKET_OFF, socket);
            was_on[i] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int keep, bool was_on[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (i != keep && was_on[i]) Host()->SocketStateSet(SOCKET_ACTIVE, static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)));
}

int StdNand::MisCompare(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t data) {
    if (mask == 0) return m_OffDutMask == 0 ? 0 : 1;
    LM_Phapi::SocketFailStatusSet(op, mask, uint64_t{address});
    int answer = Host()->SocketFailSet(op, mask, address, data);
    // Zero tells the caller to stop. While SetDutsState holds sockets off, the host's answer is
    // overridden with 1: the failure is still recorded, but the operation goes on for the sockets
    // waiting their turn.
    return m_OffDutMask == 0 ? (answer & 0xFF) : 1;
}

void StdNand::GetDutsValue(uint16_t out[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) out[i] = m_DutDataReg[i];
}

uint8_t StdNand::QueryExpOnChipECCState(int logical) {
    int state = m_bb_mgr_p->QueryExpOnChipECCState(logical);
    // Hardware ECC sets the low four bits on top of whatever the scheme answers.
    if (m_bHardwareECC) state |= 0x0F;
    return static_cast<uint8_t>(state);
}

// ---- free helpers ----

int GetNum512bPages(int bytes) { return (bytes + 511) / 512; }

void _FLUSH_CACHE(uint32_t address, uint32_t length) {
    // A zero length would put the last byte before the first and spoil the end test of the loop.
    if (length == 0) return;
    const uint32_t core = ppc::ReadSpr(ppc::SPR_PVR) >> 16;
    const uint32_t line = (core == 0x0050 || core == 0x0020) ? 16 : 32;
    // Both ends are rounded down to a line start. With 16-byte lines, address 0x1005 and length
    // 0x20 flush the lines at 0x1000, 0x1010 and 0x1020.
    const uint32_t first = address & ~(line - 1);
    const uint32_t last = (address + length - 1) & ~(line - 1);
    for (uint32_t a = first;; a += line) {
        ppc::FlushDataCacheLine(a);
        // Testing for equality after the flush ends the loop even when the last line is the top of
        // the address space, where the next address would wrap to zero.
        if (a == last) break;
    }
}
