// MediaTek spare codes: three Hamming-type parity codes built from the
// position parities of a data block, and the 16-bit additive spare sum.
//
// Bit j of byte i has position p = 8 i + j (K = log2(8 N) position bits for N
// bytes). Podd[k] is the parity of the bits whose position has bit k set,
// Peven[k] of those with bit k clear; a single flipped bit at p flips Podd[k]
// for the set bits of p and Peven[k] for the clear ones, so the difference of
// stored and recomputed parities names p (one correctable bit per block).
//
//   GetECCVal          512 bytes -> 4 bytes: Peven[0..7], Peven[8..11],
//                      Podd[0..7], Podd[8..11] (top nibbles 0), not inverted.
//   make_ecc_256_ECC2  256 bytes -> 3 bytes, inverted: NOT Peven[4..10];
//                      NOT Podd[8..10] | NOT Peven[0..3] << 4; NOT Podd[0..7].
//   make_ecc_8_ECC2    8 bytes -> 2 bytes, inverted: NOT Peven[0..5] with
//                      NOT overall parity at bit 6; NOT Podd[0..5] with bit 6 set.
// Every code writes all of its output bytes.
#pragma once

#include <cstdint>

void GetECCVal(const uint8_t* data, uint8_t* out);
void make_ecc_256_ECC2(uint8_t* out, const uint8_t* data);
void make_ecc_8_ECC2(uint8_t* out, const uint8_t* data);

namespace ecc {

// The spare sum: the spare area's S / 2 little-endian halfwords but the last
// added modulo 65536 and stored little-endian in the last two spare bytes.
void StoreMtkSpareSum(uint8_t* spare, uint32_t spare_bytes);

}  // namespace ecc
