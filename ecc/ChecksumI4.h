// The header checksum of the ICERA boot header: over groups of four bytes
// g0 g1 g2 g3, s = sum of (g1 x 65536 + g0 x 256 + g2) (g3 takes no part);
// s is folded to 16 bits by OR-ing its upper half into its lower half until it
// fits (an OR, not an addition); the checksum is NOT s as 32 bits, so its two
// upper bytes are always 0xFF.
#pragma once

#include <cstdint>

uint32_t CalculateChecksumI4(const uint8_t* data, uint32_t bytes);
