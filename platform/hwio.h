// Register access seam.
//
// Every FPGA register, port, block-RAM word, memory-controller register and the
// timer counter is reached through a typed handle that holds a 32-bit bus
// address. On the target a handle is a volatile access; here it calls the
// installed bus, which the simulated programmer provides.
//
//   HwReg16 reg(addr);  reg = 0x12;  reg |= 0x100;  uint16_t v = reg;
//   HwPtr<uint16_t> ram(addr);  ram[3] = v;  HwPtr<uint16_t> next = ram + 8;
//
// A register handle's copy assignment is deleted on purpose: `a = b` would be
// ambiguous between "rebind" and "copy the value". Rebind with Bind(), copy a
// value with `a = b.Read()`.
#pragma once

#include <cstdint>

namespace hw {

// The bus behind every handle. Width is the access size in bytes (1, 2 or 4).
class Bus {
public:
    virtual ~Bus() = default;
    virtual uint32_t Read(uint32_t addr, unsigned width) = 0;
    virtual void Write(uint32_t addr, uint32_t value, unsigned width) = 0;
    // Turns of an empty wait loop; the bus decides what they cost.
    virtual void Spin(uint32_t turns) = 0;

    // The loops below are what the target runs, access by access; a bus may
    // serve one in a single call as long as every access keeps its time and
    // its count.
    //
    // `count` writes of `width` bytes to addr, addr + width, ...: the k-th
    // writes the value of src[k * width ...] read most significant byte first.
    virtual void WriteRunBE(uint32_t addr, const uint8_t* src, uint32_t count, unsigned width) {
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t v = 0;
            for (unsigned b = 0; b < width; ++b) v = v << 8 | src[k * width + b];
            Write(addr + k * width, v, width);
        }
    }
    // Reads of `width` bytes from addr, addr + width, ... while the k-th
    // equals the value of expect[k * width ...] read most significant byte
    // first, at most `count`: the number that matched (the read after them,
    // if any, is the one that differed).
    virtual uint32_t CompareRunBE(uint32_t addr, const uint8_t* expect, uint32_t count, unsigned width) {
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t v = 0;
            for (unsigned b = 0; b < width; ++b) v = v << 8 | expect[k * width + b];
            if (Read(addr + k * width, width) != v) return k;
        }
        return count;
    }
    // `count` reads of `width` bytes from the one address addr (a data port):
    // the low `keep` bytes (keep <= width) of the k-th value go to
    // dst[k * keep ...], most significant byte first.
    virtual void ReadPortBE(uint32_t addr, unsigned width, uint8_t* dst, uint32_t count, unsigned keep) {
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t v = Read(addr, width);
            for (unsigned b = 0; b < keep; ++b) dst[k * keep + b] = static_cast<uint8_t>(v >> (8 * (keep - 1 - b)));
        }
    }
    // Reads addr until (value & mask) == want or `max_reads` reads are done;
    // the last value read (0 when none).
    virtual uint32_t ReadUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads) {
        uint32_t v = 0;
        for (uint32_t n = 0; n < max_reads; ++n) {
            v = Read(addr, width);
            if ((v & mask) == want) break;
        }
        return v;
    }
    // Reads addr until (value & mask) == want or `max_reads` reads are done,
    // with `turns` turns of an empty wait loop after each read that does not
    // match; the last value read (0 when none).
    virtual uint32_t PollUntil(uint32_t addr, unsigned width, uint32_t mask, uint32_t want, uint32_t max_reads,
                               uint32_t turns) {
        uint32_t v = 0;
        for (uint32_t n = 0; n < max_reads; ++n) {
            v = Read(addr, width);
            if ((v & mask) == want) break;
            Spin(turns);
        }
        return v;
    }
    // Reads addr while (value & mask) == same, at most `max_reads` times; the
    // last value read (0 when none), the number of reads in `reads`.
    virtual uint32_t ReadWhile(uint32_t addr, unsigned width, uint32_t mask, uint32_t same, uint32_t max_reads,
                               uint32_t& reads) {
        uint32_t v = 0;
        for (reads = 0; reads < max_reads;) {
            v = Read(addr, width);
            ++reads;
            if ((v & mask) != same) break;
        }
        return v;
    }
};

inline Bus* g_bus = nullptr;

inline void InstallBus(Bus* bus) { g_bus = bus; }
inline Bus* InstalledBus() { return g_bus; }

// A pacing spin of `turns` empty loop iterations. It goes through the bus so
// that no compiler can remove it and the simulation can charge its time.
inline void SpinWait(uint32_t turns) {
    if (g_bus != nullptr) g_bus->Spin(turns);
}

template <typename T>
class HwReg;
template <typename T>
class HwPtr;

// dst[k] = the k-th T of `src` in the target's memory order (most significant
// byte first), for k < count: a copy of bytes into registers or block RAM.
template <typename T>
void CopyToBus(const HwPtr<T>& dst, const uint8_t* src, uint32_t count);
// Reads src[0], src[1], ... while each equals the k-th T of `expect` in the
// target's memory order, at most `count`: how many matched before the first
// that differs (count when all match).
template <typename T>
uint32_t MatchingWords(const HwPtr<T>& src, const uint8_t* expect, uint32_t count);
// Reads `reg` count times; the low `keep` bytes of the k-th value go to
// dst[k * keep ...] in the target's memory order (most significant byte
// first): a copy of a data port into bytes.
template <typename T>
void CopyFromPort(const HwReg<T>& reg, uint8_t* dst, uint32_t count, unsigned keep = sizeof(T));
// Reads `reg` until (value & mask) == want, at most `max_reads` times; the
// last value read, 0 when none.
template <typename T>
T ReadUntil(const HwReg<T>& reg, T mask, T want, uint32_t max_reads);
// Reads `reg` until (value & mask) == want, at most `max_reads` times, with
// a pacing spin of `turns` after each read that does not match; the last
// value read, 0 when none.
template <typename T>
T PollUntil(const HwReg<T>& reg, T mask, T want, uint32_t max_reads, uint32_t turns);
// Reads `reg` while (value & mask) == same, at most `max_reads` times; the
// last value read (0 when none), the number of reads in `reads`.
template <typename T>
T ReadWhile(const HwReg<T>& reg, T mask, T same, uint32_t max_reads, uint32_t& reads);

template <typename T>
class HwReg {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "bus widths are 8, 16 or 32 bits");

public:
    HwReg() = default;
    explicit HwReg(uint32_t addr) : m_addr(addr) {}
    HwReg(const HwReg&) = default;
    HwReg& operator=(const HwReg&) = delete;

    void Bind(uint32_t addr) { m_addr = addr; }
    uint32_t Addr() const { return m_addr; }
    bool IsNull() const { return m_addr == 0; }

    T Read() const { return static_cast<T>(g_bus->Read(m_addr, sizeof(T))); }
    void Write(T value) const { g_bus->Write(m_addr, static_cast<uint32_t>(value), sizeof(T)); }

    operator T() const { return Read(); }
    const HwReg& operator=(T value) const {
        Write(value);
        return *this;
    }
    const HwReg& operator|=(T bits) const {
        Write(static_cast<T>(Read() | bits));
        return *this;
    }
    const HwReg& operator&=(T bits) const {
        Write(static_cast<T>(Read() & bits));
        return *this;
    }
    const HwReg& operator^=(T bits) const {
        Write(static_cast<T>(Read() ^ bits));
        return *this;
    }

private:
    uint32_t m_addr = 0;
};

// A pointer-like handle to a run of registers or block-RAM words of one width.
template <typename T>
class HwPtr {
public:
    HwPtr() = default;
    explicit HwPtr(uint32_t addr) : m_addr(addr) {}

    uint32_t Addr() const { return m_addr; }
    bool IsNull() const { return m_addr == 0; }
    explicit operator bool() const { return m_addr != 0; }

    HwReg<T> operator*() const { return HwReg<T>(m_addr); }
    HwReg<T> operator[](uint32_t index) const { return HwReg<T>(m_addr + index * sizeof(T)); }

    HwPtr operator+(uint32_t n) const { return HwPtr(m_addr + n * sizeof(T)); }
    HwPtr operator-(uint32_t n) const { return HwPtr(m_addr - n * sizeof(T)); }
    HwPtr& operator+=(uint32_t n) {
        m_addr += n * sizeof(T);
        return *this;
    }
    HwPtr& operator++() {
        m_addr += sizeof(T);
        return *this;
    }
    HwPtr operator++(int) {
        HwPtr old = *this;
        m_addr += sizeof(T);
        return old;
    }
    // Distance in bytes, as the target's address arithmetic on DWORD casts gives it.
    int32_t ByteDistance(const HwPtr& from) const { return static_cast<int32_t>(m_addr - from.m_addr); }

    // Reinterpret the same bus address at another width.
    template <typename U>
    HwPtr<U> As() const {
        return HwPtr<U>(m_addr);
    }

    bool operator==(const HwPtr& o) const { return m_addr == o.m_addr; }
    bool operator!=(const HwPtr& o) const { return m_addr != o.m_addr; }

private:
    uint32_t m_addr = 0;
};

template <typename T>
void CopyToBus(const HwPtr<T>& dst, const uint8_t* src, uint32_t count) {
    g_bus->WriteRunBE(dst.Addr(), src, count, sizeof(T));
}

template <typename T>
uint32_t MatchingWords(const HwPtr<T>& src, const uint8_t* expect, uint32_t count) {
    return g_bus->CompareRunBE(src.Addr(), expect, count, sizeof(T));
}

template <typename T>
void CopyFromPort(const HwReg<T>& reg, uint8_t* dst, uint32_t count, unsigned keep) {
    g_bus->ReadPortBE(reg.Addr(), sizeof(T), dst, count, keep < sizeof(T) ? keep : sizeof(T));
}

template <typename T>
T ReadUntil(const HwReg<T>& reg, T mask, T want, uint32_t max_reads) {
    return static_cast<T>(g_bus->ReadUntil(reg.Addr(), sizeof(T), mask, want, max_reads));
}

template <typename T>
T PollUntil(const HwReg<T>& reg, T mask, T want, uint32_t max_reads, uint32_t turns) {
    return static_cast<T>(g_bus->PollUntil(reg.Addr(), sizeof(T), mask, want, max_reads, turns));
}

template <typename T>
T ReadWhile(const HwReg<T>& reg, T mask, T same, uint32_t max_reads, uint32_t& reads) {
    return static_cast<T>(g_bus->ReadWhile(reg.Addr(), sizeof(T), mask, same, max_reads, reads));
}

}  // namespace hw

using HwReg8 = hw::HwReg<uint8_t>;
using HwReg16 = hw::HwReg<uint16_t>;
using HwReg32 = hw::HwReg<uint32_t>;
using hw::HwPtr;
