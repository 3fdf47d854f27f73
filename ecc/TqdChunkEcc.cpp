#include "ecc/TqdChunkEcc.h"

#include "ecc/LineParity.h"

namespace {

constexpr size_t kChunkBytes = 256;
constexpr unsigned kIndexBits = 11;

}  // namespace

uint16_t calculate_ecc1(const uint8_t* chunk) {
    return static_cast<uint16_t>(ecc::ComputePositionParities(chunk, kChunkBytes, kIndexBits).odd & 0x7FF);
}

uint16_t calculate_ecc2(const uint8_t* chunk) {
    return static_cast<uint16_t>(ecc::ComputePositionParities(chunk, kChunkBytes, kIndexBits).even & 0x7FF);
}
