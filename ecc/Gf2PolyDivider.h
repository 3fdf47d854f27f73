// Table-driven remainder of a binary message polynomial by a fixed binary
// generator g(x) of degree d <= 64 W: the engine of the binary BCH encoders.
//
// Remainder tables of 256 entries, one per byte of a group ("slicing by 8" or
// "by 16"), take 64 or 128 message bits per step; the table of the last byte
// also serves single bytes, and a plain shift step serves single bits. The
// tables are built once from g by the bit-serial division they replace.
//
// Register layouts (word 0 always meets the next message bits):
//  - MsbFirst: message bits enter most significant bit first; the register is
//    r(x) x^(64 W - d) as a 64 W-bit number, word 0 holding its top 64 bits.
//  - LsbFirst (reflected): message bits enter least significant bit first; bit
//    i of the register (word i / 64, bit i % 64) is the coefficient of
//    x^(d - 1 - i).
// In both layouts the first message bit is the highest-degree coefficient.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace ecc {

enum class BitOrder { MsbFirst, LsbFirst };

template <size_t W>
struct Gf2Register {
    uint64_t w[W] = {};
};

// Exchanges the two bytes of every 16-bit lane (the byte order of 16-bit
// device words).
inline uint64_t SwapBytePairs64(uint64_t x) {
    return (x & 0x00FF00FF00FF00FFull) << 8 | ((x >> 8) & 0x00FF00FF00FF00FFull);
}

template <size_t W, BitOrder Order, unsigned Slices = 8>
class Gf2PolyDivider {
    static_assert(Slices == 8 || Slices == 16, "64 or 128 message bits per step");

public:
    using Register = Gf2Register<W>;
    static constexpr unsigned kRegisterBits = 64 * W;

    // lowCoefficients: the coefficients of x^0 .. x^(degree - 1) of g (bit n of
    // word n / 64); the coefficient of x^degree is 1 and implied.
    Gf2PolyDivider(const std::array<uint64_t, W>& lowCoefficients, unsigned degree) : m_degree(degree) {
        for (unsigned n = 0; n < degree; ++n) {
            if ((lowCoefficients[n / 64] >> (n % 64)) & 1) SetCoefficient(m_generator, n);
        }
        // Table k: byte k of a group, i.e. (v(x) x^(8 (Slices - 1 - k))) x^d mod g.
        for (unsigned v = 0; v < 256; ++v) {
            Register r;
            r.w[0] = Order == BitOrder::MsbFirst ? uint64_t{v} << 56 : uint64_t{v};
            for (unsigned k = Slices; k-- > 0;) {
                for (unsigned i = 0; i < 8; ++i) StepBit(r, 0);
                m_table[k][v] = r;
            }
        }
    }

    // W = 1: g as a full coefficient mask (bit n = coefficient of x^n), x^degree included.
    explicit Gf2PolyDivider(uint64_t generator) : Gf2PolyDivider({generator & ~TopBit(generator)}, DegreeOf(generator)) {
        static_assert(W == 1, "a 64-bit mask holds generators of degree below 64");
    }

    unsigned Degree() const { return m_degree; }

    // 64 message bits; the first is bit 63 (MsbFirst) or bit 0 (LsbFirst).
    void Step64(Register& r, uint64_t bits) const {
        const uint64_t f = r.w[0] ^ bits;
        MoveDown<1>(r, std::make_index_sequence<W - 1>{});
        r.w[W - 1] = 0;
        XorGroup<Slices - 8>(r, f, kGroup);
    }

    // 128 message bits, first the 64 of `first`, then those of `second`.
    void Step128(Register& r, uint64_t first, uint64_t second) const {
        static_assert(Slices == 16, "128-bit steps need sixteen tables");
        const uint64_t f0 = r.w[0] ^ first;
        uint64_t f1 = second;
        if constexpr (W > 1) f1 ^= r.w[1];
        if constexpr (W > 2) MoveDown<2>(r, std::make_index_sequence<W - 2>{});
        for (size_t i = W > 2 ? W - 2 : 0; i < W; ++i) r.w[i] = 0;
        XorGroup<0>(r, f0, kGroup);
        XorGroup<8>(r, f1, kGroup);
    }

    // 8 message bits; the first is bit 7 (MsbFirst) or bit 0 (LsbFirst).
    void StepByte(Register& r, uint8_t byte) const {
        unsigned v;
        if constexpr (Order == BitOrder::MsbFirst) {
            v = static_cast<unsigned>(r.w[0] >> 56) ^ byte;
        } else {
            v = static_cast<unsigned>(r.w[0] & 0xFF) ^ byte;
        }
        ShiftBits<8>(r, std::make_index_sequence<W - 1>{});
        Xor(r, m_table[Slices - 1][v]);
    }

    void StepBit(Register& r, unsigned bit) const {
        unsigned feedback;
        if constexpr (Order == BitOrder::MsbFirst) {
            feedback = static_cast<unsigned>(r.w[0] >> 63) ^ (bit & 1);
            for (size_t i = 0; i + 1 < W; ++i) r.w[i] = r.w[i] << 1 | r.w[i + 1] >> 63;
            r.w[W - 1] <<= 1;
        } else {
            feedback = static_cast<unsigned>(r.w[0] & 1) ^ (bit & 1);
            for (size_t i = 0; i + 1 < W; ++i) r.w[i] = r.w[i] >> 1 | r.w[i + 1] << 63;
            r.w[W - 1] >>= 1;
        }
        if (feedback) Xor(r, m_generator);
    }

    // Coefficient of x^n (n < degree) of the remainder held in r.
    unsigned Coefficient(const Register& r, unsigned n) const {
        const unsigned bit = BitOf(n);
        return static_cast<unsigned>(r.w[bit / 64] >> (bit % 64)) & 1;
    }

    // The remainder of the byte-table entry v: (v(x) x^d) mod g.
    const Register& ByteRemainder(uint8_t v) const { return m_table[Slices - 1][v]; }
    // Entry v of table k (k < Slices): byte k of a step's group with value v.
    const Register& GroupRemainder(unsigned k, uint8_t v) const { return m_table[k][v]; }

private:
    static unsigned DegreeOf(uint64_t g) {
        unsigned d = 0;
        while (g >> (d + 1)) ++d;
        return d;
    }
    static uint64_t TopBit(uint64_t g) { return uint64_t{1} << DegreeOf(g); }
    static unsigned GroupByte(uint64_t f, unsigned k) {
        return static_cast<unsigned>(Order == BitOrder::MsbFirst ? f >> (56 - 8 * k) : f >> (8 * k)) & 0xFF;
    }
    // The register's word loops and the eight lookups of a group written out:
    // at -O2 gcc keeps such short loops as loops, which costs the table-driven
    // steps more than half their speed.
    static constexpr std::make_index_sequence<8> kGroup{};
    template <size_t... I>
    static void XorWords(Register& r, const Register& t, std::index_sequence<I...>) {
        ((r.w[I] ^= t.w[I]), ...);
    }
    static void Xor(Register& r, const Register& t) { XorWords(r, t, std::make_index_sequence<W>{}); }
    template <unsigned First, size_t... K>
    void XorGroup(Register& r, uint64_t f, std::index_sequence<K...>) const {
        (Xor(r, m_table[First + K][GroupByte(f, K)]), ...);
    }
    // Word i takes word i + N, for i < W - N.
    template <size_t N, size_t... I>
    static void MoveDown(Register& r, std::index_sequence<I...>) {
        ((r.w[I] = r.w[I + N]), ...);
    }
    // The register moves N bits towards word 0's far end (out of word 0 go the
    // bits that met the message); the last word is filled with zeros.
    template <unsigned N, size_t... I>
    static void ShiftBits(Register& r, std::index_sequence<I...>) {
        if constexpr (Order == BitOrder::MsbFirst) {
            ((r.w[I] = r.w[I] << N | r.w[I + 1] >> (64 - N)), ...);
            r.w[W - 1] <<= N;
        } else {
            ((r.w[I] = r.w[I] >> N | r.w[I + 1] << (64 - N)), ...);
            r.w[W - 1] >>= N;
        }
    }
    // Word-and-bit position (word * 64 + bit) of the coefficient of x^n.
    unsigned BitOf(unsigned n) const {
        if constexpr (Order == BitOrder::MsbFirst) {
            const unsigned q = n + kRegisterBits - m_degree;  // bit of the 64 W-bit number
            return (W - 1 - q / 64) * 64 + q % 64;
        } else {
            return m_degree - 1 - n;
        }
    }
    void SetCoefficient(Register& r, unsigned n) const {
        const unsigned bit = BitOf(n);
        r.w[bit / 64] |= uint64_t{1} << (bit % 64);
    }

    unsigned m_degree;
    Register m_generator;
    Register m_table[Slices][256];
};

}  // namespace ecc
