// The FPGA's register file: every register of the block at B that a part of the
// model defines, kept as big-endian bytes so that a 16-bit access to a 32-bit
// register sees its upper half, as on the target's bus. Plain registers store
// what is written; behaviour is added per register with read and write hooks
// (the gang port, the compare engine and the sequencer attach theirs). A test
// can make a register misbehave by sticking bits at 1 or 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/SimBus.h"
#include "sim/fpga/FpgaAddressMap.h"

namespace sim::fpga {

// FPGA kinds by the version register's low 16 bits.
enum FpgaVersion : uint16_t {
    FPGA_STANDARD = 0x0008,
    FPGA_X16_TSOP = 0xF019,
    FPGA_ACCEL = 0xF111,
    FPGA_ACCEL_ERRREC = 0xF116,
    FPGA_QZ = 0xF112,
};

class FpgaRegisters : public BusDevice {
public:
    // Answers a read: gets the stored value, returns what the bus sees.
    using ReadHook = std::function<uint32_t(uint32_t stored)>;
    // Sees a write after it is stored: the new and the previous value.
    using WriteHook = std::function<void(uint32_t value, uint32_t previous)>;
    // For a register with a read hook: until when reads from `now` answer the
    // same (the bus may then serve a poll of it in one call).
    using SteadyHook = std::function<uint64_t(uint64_t now)>;
    // For a register with a read hook: a run of reads while (value & mask) ==
    // same, the k-th at first_ns + k * step_ns, as the read hook would answer
    // them one by one; false where it cannot serve the run at once.
    using RunHook = std::function<bool(uint32_t mask, uint32_t same, uint32_t max_reads, uint64_t first_ns,
                                       uint64_t step_ns, uint32_t& last, uint32_t& reads)>;

    // For a 16-bit register with a read hook: `count` reads into bytes (see
    // hw::Bus::ReadPortBE), the k-th at first_ns + k * step_ns, as the read
    // hook would answer them one by one; false where it cannot serve them at once.
    using PortHook = std::function<bool(uint8_t* dst, uint32_t count, unsigned keep, uint64_t first_ns,
                                        uint64_t step_ns)>;

    explicit FpgaRegisters(AddressMapBus& bus);

    // Adds a register at `offset` from B; width 2 or 4 bytes.
    void Define(uint32_t offset, unsigned width, const std::string& name, uint32_t reset_value = 0);
    bool IsDefined(uint32_t offset) const {
        const int slot = SlotAt(offset);
        return slot >= 0 && m_regs[slot].offset == offset;
    }

    // Model-side access: no bus time, no hooks, stuck bits applied on Set (a
    // stored value always has its stuck bits and width applied).
    uint32_t Get(uint32_t offset) const { return At(offset).value; }
    void Set(uint32_t offset, uint32_t value) {
        Reg& r = At(offset);
        r.value = Apply(r, value);
    }

    void OnRead(uint32_t offset, ReadHook hook);
    void OnWrite(uint32_t offset, WriteHook hook);
    void OnSteady(uint32_t offset, SteadyHook hook);
    void OnRun(uint32_t offset, RunHook hook);
    void OnPortRun(uint32_t offset, PortHook hook);
    // Bits that bus writes cannot change.
    void SetReadOnly(uint32_t offset, uint32_t mask = 0xFFFFFFFF);
    // A fault: bits that always read as 1 or 0.
    void StickBits(uint32_t offset, uint32_t ones, uint32_t zeros);

    void SetVersion(uint16_t version, uint8_t revision);
    // Get(FPGA_VERSION), which every block-RAM access asks: a register's
    // stored value always has its stuck bits and width applied.
    uint32_t Version() const { return m_regs[m_version_slot].value; }
    // Bring every register back to its reset value (hooks stay).
    void Reset();

    uint32_t Read(uint32_t offset, unsigned width) override;
    void Write(uint32_t offset, uint32_t value, unsigned width) override;
    bool SteadyUntil(uint32_t offset, unsigned width, uint64_t now, uint64_t& until_ns) override;
    bool ReadWhile(uint32_t offset, unsigned width, uint32_t mask, uint32_t same, uint32_t max_reads,
                   uint64_t first_ns, uint64_t step_ns, uint32_t& last, uint32_t& reads) override;
    bool ReadPortBE(uint32_t offset, unsigned width, uint8_t* dst, uint32_t count, unsigned keep, uint64_t first_ns,
                    uint64_t step_ns) override;

private:
    // What every access reads, kept small so that the whole register file
    // stays in the data cache; names and hooks lie apart, by the same slot.
    struct Reg {
        uint32_t offset;
        unsigned width;
        uint32_t value;
        uint32_t reset_value;
        uint32_t readonly = 0;
        uint32_t stuck_ones = 0;
        uint32_t stuck_zeros = 0;
        bool has_read_hook = false;
        bool has_write_hook = false;
    };
    struct RegHooks {
        std::string name;
        ReadHook on_read;
        WriteHook on_write;
        SteadyHook steady;
        RunHook run;
        PortHook port_run;
    };
    // The register's slot for each byte offset it covers (-1: none), so that
    // every access finds its register with one index, as often as it comes.
    int SlotAt(uint32_t offset) const { return offset < m_slots.size() ? m_slots[offset] : -1; }
    // The register that holds [offset, offset + width), or null.
    Reg* Containing(uint32_t offset, unsigned width);
    // The register at `offset` when the access is the whole of it (nearly
    // every access), else null.
    Reg* Whole(uint32_t offset, unsigned width) {
        const int slot = SlotAt(offset);
        if (slot < 0) return nullptr;
        Reg& r = m_regs[slot];
        return r.offset == offset && r.width == width ? &r : nullptr;
    }
    // Model-side accesses come by the million: the lookup is inline, the error out of line.
    Reg& At(uint32_t offset) {
        const int slot = SlotAt(offset);
        if (slot < 0 || m_regs[slot].offset != offset) NoRegister(offset);
        return m_regs[slot];
    }
    RegHooks& HooksOf(const Reg& r) { return m_hooks[static_cast<size_t>(&r - m_regs.data())]; }
    const Reg& At(uint32_t offset) const { return const_cast<FpgaRegisters*>(this)->At(offset); }
    [[noreturn]] static void NoRegister(uint32_t offset);
    static bool Misaligned(uint32_t offset, unsigned width);
    static uint32_t WidthMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
    static uint32_t Apply(const Reg& r, uint32_t value) {
        return ((value | r.stuck_ones) & ~r.stuck_zeros) & WidthMask(r.width);
    }

    AddressMapBus& m_bus;
    std::vector<Reg> m_regs;        // in the order defined
    std::vector<RegHooks> m_hooks;  // by the same index
    std::vector<int16_t> m_slots;  // by byte offset from B
    size_t m_version_slot = 0;
};

}  // namespace sim::fpga
