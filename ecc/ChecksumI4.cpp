#include "ecc/ChecksumI4.h"

uint32_t CalculateChecksumI4(const uint8_t* data, uint32_t bytes) {
    uint32_t s = 0;
    for (uint32_t at = 0; at + 4 <= bytes; at += 4)
        s += uint32_t{data[at + 1]} * 65536u + uint32_t{data[at]} * 256u + data[at + 2];
    while (s >= 65536) s = (s & 0xFFFF) | (s >> 16);
    return ~s;
}
