// Lookup tables for table-driven CRCs, built at compile time: slice k gives the
// register change of a byte followed by k zero bytes, so a CRC takes eight
// bytes per step (slicing by 8) and single bytes with slice 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecc {

constexpr size_t kCrcSlices = 8;

template <typename Reg>
struct CrcSlices {
    Reg t[kCrcSlices][256];
};

// Most significant bit first: the register's top bit is the coefficient of
// the highest power; Poly without its leading term.
template <typename Reg, Reg Poly>
constexpr CrcSlices<Reg> BuildMsbFirstSlices() {
    constexpr unsigned kWidth = sizeof(Reg) * 8;
    constexpr Reg kTop = static_cast<Reg>(Reg{1} << (kWidth - 1));
    CrcSlices<Reg> s{};
    for (unsigned i = 0; i < 256; ++i) {
        Reg r = static_cast<Reg>(static_cast<Reg>(i) << (kWidth - 8));
        for (unsigned b = 0; b < 8; ++b) {
            r = static_cast<Reg>((r & kTop) ? static_cast<Reg>(r << 1) ^ Poly : static_cast<Reg>(r << 1));
        }
        s.t[0][i] = r;
    }
    for (size_t k = 1; k < kCrcSlices; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const Reg prev = s.t[k - 1][i];
            s.t[k][i] = static_cast<Reg>(static_cast<Reg>(prev << 8) ^ s.t[0][prev >> (kWidth - 8)]);
        }
    }
    return s;
}

// Least significant bit first (reflected): ReflectedPoly is the polynomial
// with its bits reversed.
template <typename Reg, Reg ReflectedPoly>
constexpr CrcSlices<Reg> BuildLsbFirstSlices() {
    CrcSlices<Reg> s{};
    for (unsigned i = 0; i < 256; ++i) {
        Reg r = static_cast<Reg>(i);
        for (unsigned b = 0; b < 8; ++b) {
            r = static_cast<Reg>((r & 1u) ? static_cast<Reg>(r >> 1) ^ ReflectedPoly : static_cast<Reg>(r >> 1));
        }
        s.t[0][i] = r;
    }
    for (size_t k = 1; k < kCrcSlices; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const Reg prev = s.t[k - 1][i];
            s.t[k][i] = static_cast<Reg>(static_cast<Reg>(prev >> 8) ^ s.t[0][prev & 0xFF]);
        }
    }
    return s;
}

}  // namespace ecc
