// SmartMedia ECC: 22 parity bits (16 line, 6 column) over a 256-byte block,
// stored as three bytes.
#pragma once

#include <cstdint>

// data: 256 bytes; one output byte each to ecc1, ecc2, ecc3.
void SmartMediaEcc21(const uint8_t* data, uint8_t* ecc1, uint8_t* ecc2, uint8_t* ecc3);

// The line-parity packing step alone: reg2 = even line parities, reg3 = odd
// line parities; writes the two bytes uninverted.
void trans_result(uint8_t reg2, uint8_t reg3, uint8_t* ecc1, uint8_t* ecc2);
