// Plain bit-by-bit sums over byte buffers, the second way the tests compute
// the parities that define the Hamming-type codes, and buffers to feed them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace bitsums {

using Bytes = std::vector<uint8_t>;

inline unsigned Bit(const uint8_t* d, size_t i, unsigned b) { return (d[i] >> b) & 1u; }

// Parities of a run of units (bytes, or 16-bit words) counted bit by bit:
// line[k][v] over all bits of the units whose index has bit k equal to v,
// column[p] over the bits at position p of every unit.
struct Sums {
    unsigned line[16][2] = {};
    unsigned column[16] = {};

    unsigned Line(unsigned k, unsigned v) const { return line[k][v]; }
    // Parity of the bits at the positions set in `positions`.
    unsigned Column(uint32_t positions) const {
        unsigned p = 0;
        for (unsigned b = 0; b < 16; ++b) {
            p ^= ((positions >> b) & 1u) ? column[b] : 0u;
        }
        return p;
    }
};

// unit_bit(u, p): bit p of unit u; index(u): the index a unit counts as.
template <typename UnitBit, typename Index>
Sums SumsOver(size_t units, unsigned width, UnitBit unit_bit, Index index) {
    Sums s;
    for (size_t u = 0; u < units; ++u) {
        for (unsigned p = 0; p < width; ++p) {
            if (!unit_bit(u, p)) {
                continue;
            }
            const size_t i = index(u);
            for (unsigned k = 0; k < 16; ++k) {
                s.line[k][(i >> k) & 1u] ^= 1u;
            }
            s.column[p] ^= 1u;
        }
    }
    return s;
}

// The sums of d[0..n-1] as bytes, byte i counting as index(i).
template <typename Index>
Sums ByteSums(const uint8_t* d, size_t n, Index index) {
    return SumsOver(n, 8, [d](size_t i, unsigned b) { return Bit(d, i, b) != 0; }, index);
}
inline Sums ByteSums(const uint8_t* d, size_t n) {
    return ByteSums(d, n, [](size_t i) { return i; });
}

// Masks of the bit positions of CP0..CP5.
constexpr uint8_t kCp[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};

// Bits from a list, first element the most significant.
inline uint32_t BitsMsbFirst(std::initializer_list<unsigned> bits) {
    uint32_t v = 0;
    for (unsigned b : bits) {
        v = v << 1 | (b & 1u);
    }
    return v;
}

inline Bytes Filled(size_t n, uint8_t fill, std::initializer_list<std::pair<size_t, uint8_t>> bytes = {}) {
    Bytes v(n, fill);
    for (const auto& [i, value] : bytes) {
        v.at(i) = value;
    }
    return v;
}

inline Bytes Random(std::mt19937& rng, size_t n) {
    Bytes v(n);
    for (auto& b : v) {
        b = static_cast<uint8_t>(rng());
    }
    return v;
}

// Random buffers of several kinds: dense, sparse (a few set bits) and nearly
// erased (a few clear bits), so codes meet few and many flipped bits.
inline Bytes RandomMessage(std::mt19937& rng, size_t n, unsigned round) {
    if (n == 0) {
        return Bytes();
    }
    switch (round % 3) {
        case 0:
            return Random(rng, n);
        default: {
            Bytes v(n, round % 3 == 1 ? 0x00 : 0xFF);
            const unsigned flips = 1 + rng() % 8;
            for (unsigned f = 0; f < flips; ++f) {
                v[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
            return v;
        }
    }
}

inline Bytes Xor(const Bytes& a, const Bytes& b) {
    Bytes v(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        v[i] = a[i] ^ b[i];
    }
    return v;
}

// Every buffer of n bytes with exactly one set bit.
template <typename Check>
void ForSingleBits(size_t n, Check check) {
    for (size_t i = 0; i < n; ++i) {
        for (unsigned b = 0; b < 8; ++b) {
            Bytes v(n, 0);
            v[i] = static_cast<uint8_t>(1u << b);
            check(v);
        }
    }
}

// Random messages of n bytes (exactly n, so a read past the end is caught by
// the address sanitizer).
template <typename Check>
void ForRandom(size_t n, unsigned rounds, Check check) {
    std::mt19937 rng(0x5EC7012u + static_cast<unsigned>(n));
    for (unsigned r = 0; r < rounds; ++r) {
        check(RandomMessage(rng, n, r));
    }
}

// Random triples (a, b, a XOR b) and the zero message for linearity checks.
template <typename Check>
void ForRandomPairs(size_t n, unsigned rounds, Check check) {
    std::mt19937 rng(0x11AE4u + static_cast<unsigned>(n));
    for (unsigned r = 0; r < rounds; ++r) {
        const Bytes a = RandomMessage(rng, n, r), b = RandomMessage(rng, n, r + 1);
        check(a, b, Xor(a, b), Bytes(n, 0));
    }
}

// code(a XOR b) = code(a) XOR code(b) XOR code(0) on random pairs: the code
// is linear over GF(2) up to its constant part (inversions, fixed bytes).
template <typename Code>
void ExpectLinear(size_t n, unsigned rounds, Code code) {
    ForRandomPairs(n, rounds, [&](const Bytes& a, const Bytes& b, const Bytes& ab, const Bytes& zero) {
        ASSERT_EQ(code(ab), Xor(Xor(code(a), code(b)), code(zero)));
    });
}

}  // namespace bitsums
