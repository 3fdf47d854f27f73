// Generators of the binary BCH codes over GF(2^13) built on the primitive
// polynomial p(x) = x^13 + x^4 + x^3 + x + 1 (0x201B): g(x) is the least common
// multiple of the minimal polynomials of a^1 .. a^2t. Several controller codes
// share them and differ only in data length, bit order and packing.
//
//   t = 4: degree 52, 52 parity bits   (kBch201BT4Generator, every coefficient)
//   t = 4 with an overall parity: degree 53, (x + 1) times the t = 4 generator
//   t = 8: degree 104, 104 parity bits (kBch201BT8Low, x^104 implied)
#pragma once

#include <array>
#include <cstdint>

namespace ecc {

constexpr uint32_t kGf201BPolynomial = 0x201B;

// t = 4: bit n is the coefficient of x^n, x^52 included.
constexpr uint64_t kBch201BT4Generator = 0x14523043AB86ABull;
constexpr unsigned kBch201BT4Degree = 52;

// t = 4 with an overall parity: (x + 1) g4(x), bit n the coefficient of x^n, x^53 included.
constexpr uint64_t kBch201BT4EvenGenerator = kBch201BT4Generator ^ (kBch201BT4Generator << 1);
constexpr unsigned kBch201BT4EvenDegree = 53;

// t = 8: the coefficients of x^103 .. x^0, big-endian (x^103 in bit 7 of byte 0).
constexpr unsigned kBch201BT8Degree = 104;
constexpr uint8_t kBch201BT8Low[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                       0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

// The t = 8 generator's low coefficients as the divider takes them: bit n of
// word n / 64 is the coefficient of x^n.
inline std::array<uint64_t, 2> Bch201BT8LowWords() {
    std::array<uint64_t, 2> low{};
    for (unsigned n = 0; n < kBch201BT8Degree; ++n) {
        const unsigned byte = sizeof kBch201BT8Low - 1 - n / 8;
        if ((kBch201BT8Low[byte] >> (n % 8)) & 1) low[n / 64] |= uint64_t{1} << (n % 64);
    }
    return low;
}

}  // namespace ecc
