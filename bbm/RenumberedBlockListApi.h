// The host interface as a part of a composite scheme sees it: every call goes
// to the host unchanged, except that the block numbers of the host's block
// lists (BlockEnableGet, BlockEnableSet) are the part's own and are turned
// into the composite's numbering first. A part that switches its own blocks
// on or off so switches the composite blocks it lays them on.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/progapi.h"

// The composite's block of one of its part's blocks.
class PartBlockNumbering {
public:
    // Asked anew on every block-list call, with nothing cached, so a change in the numbering takes
    // effect at the next call.
    virtual uint32_t CompositeBlock(uint32_t part_block) const = 0;

protected:
    // Protected and not virtual: nobody can delete an object through this interface, so whoever
    // holds the reference never owns the numbering.
    ~PartBlockNumbering() = default;
};

// Handed to a part in place of the host pointer. If the numbering turns the part's block 5 into
// composite block 1029, BlockEnableSet(kind, 5, 0) reaches the host as BlockEnableSet(kind, 1029,
// 0). A new host call that takes a block-list number needs the same translation here; a plain
// forward would switch the wrong composite block.
class RenumberedBlockListApi final : public FlashProgAPI {
public:
    // Only stores the pointer and binds the reference, calling neither. A composite may therefore
    // pass itself while it is still being constructed, as long as no block-list call comes before
    // it is complete.
    RenumberedBlockListApi(FlashProgAPI* host, const PartBlockNumbering& numbering)
        : m_host(host), m_numbering(numbering) {}

    int BlockEnableGet(int kind, uint32_t block) override {
        return m_host->BlockEnableGet(kind, m_numbering.CompositeBlock(block));
    }
    // Only the number is translated; kind and on pass through as given.
    void BlockEnableSet(int kind, uint32_t block, int on) override {
        m_host->BlockEnableSet(kind, m_numbering.CompositeBlock(block), on);
    }

    // ---- everything else as the host has it ----
    void SupplyASet(uint16_t level, int last) override { m_host->SupplyASet(level, last); }
    void SupplyBSet(uint16_t level, int last) override { m_host->SupplyBSet(level, last); }
    void SupplyCSet(uint16_t level, int last) override { m_host->SupplyCSet(level, last); }
    void PinSet(int pin, int level, int arg3, int arg4) override { m_host->PinSet(pin, level, arg3, arg4); }
    int SysEvtChk() override { return m_host->SysEvtChk(); }
    void PinModeSet(int pin, int kind, int level) override { m_host->PinModeSet(pin, kind, level); }
    void DelayUS(uint32_t us) override { m_host->DelayUS(us); }
    void DelayMS(uint32_t ms) override { m_host->DelayMS(ms); }
    uint32_t BaseAddrGet() override { return m_host->BaseAddrGet(); }
    uint32_t GangSktBaseAddrGet() override { return m_host->GangSktBaseAddrGet(); }
    uint32_t CompareAddrGet() override { return m_host->CompareAddrGet(); }
    uint32_t AuxPortAddrGet() override { return m_host->AuxPortAddrGet(); }
    const char* InfoStringGet(int id) override { return m_host->InfoStringGet(id); }
    int ByteOrderGet(int bits) override { return m_host->ByteOrderGet(bits); }
    uint32_t SingleSktBaseAddrGet() override { return m_host->SingleSktBaseAddrGet(); }
    void NandPinsSet(int count, int we, int oe, int ale, int cle) override { m_host->NandPinsSet(count, we, oe, ale, cle); }
    // The address is not renumbered, so the host sees it exactly as the part passed it.
    int SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t socket_mask, uint32_t address, uint16_t data) override {
        return m_host->SocketFailSet(op, socket_mask, address, data);
    }
    void HwSettingSet(int value) override { m_host->HwSettingSet(value); }
    // Memory comes straight from the host heap, so a buffer taken through this object may be freed
    // through the host directly, and the other way round.
    void* Malloc(uint32_t size) override { return m_host->Malloc(size); }
    void Free(void* p) override { m_host->Free(p); }
    int SFValueGet(const char* name, uint32_t* value) override { return m_host->SFValueGet(name, value); }
    int SFStringGet(const char* name, char** text) override { return m_host->SFStringGet(name, text); }
    void EvtLogPost(const char* text) override { m_host->EvtLogPost(text); }
    int IsPinValid(int pin) override { return m_host->IsPinValid(pin); }
    // An exception thrown by the host passes through before the abort is reached. The abort keeps
    // the noreturn promise, since returning from such a function is undefined behaviour.
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* message) override {
        m_host->ExceptionThrow(code, line, file, message);
        std::abort();  // the host's ExceptionThrow never returns
    }
    void SocketStateSet(int state, int socket) override { m_host->SocketStateSet(state, socket); }
    // Hands out the host's own pointer, so a write through it is not confined to the part.
    int* CurrentOpGet() override { return m_host->CurrentOpGet(); }
    int SocketStateGet(int socket) override { return m_host->SocketStateGet(socket); }
    uint32_t WorkSpaceGet(void** space) override { return m_host->WorkSpaceGet(space); }
    // The offset goes on as the part gave it; only block-list numbers are translated.
    uint32_t ImageBufGet(uint64_t offset, uint8_t** buf, uint32_t length) override {
        return m_host->ImageBufGet(offset, buf, length);
    }
    void SktAccessModeSet(int mode) override { m_host->SktAccessModeSet(mode); }
    uint32_t RegAddrGet(HW_RES_ID_E id) override { return m_host->RegAddrGet(id); }
    void BBScanStateSet(int state) override { m_host->BBScanStateSet(state); }
    void PowerStateSet(int state) override { m_host->PowerStateSet(state); }
    // Takes no block number, so it is forwarded as it stands and is not limited to the part's
    // blocks.
    void BlockEnableCommit() override { m_host->BlockEnableCommit(); }
    int JobTypeGet() override { return m_host->JobTypeGet(); }
    int QZStreamCtrl(int cmd, uint64_t* state, uint64_t* position, uint64_t* extra) override {
        return m_host->QZStreamCtrl(cmd, state, position, extra);
    }

private:
    FlashProgAPI* m_host;
    // Must outlive this object. As a reference member it also rules out assignment, so an adapter
    // stays with one numbering for life.
    const PartBlockNumbering& m_numbering;
};
