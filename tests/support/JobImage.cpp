#include "support/JobImage.h"

#include <random>

namespace test {

namespace {

constexpr size_t kPages = 64;
constexpr size_t kPageBytes = 2112;
constexpr size_t kMainBytes = 2048;
constexpr size_t kBlockBytes = kPages * kPageBytes;

}  // namespace

std::vector<uint8_t> RandomJobImage(uint32_t blocks, uint64_t seed) {
    std::vector<uint8_t> image(blocks * kBlockBytes);
    std::mt19937_64 rng(seed);
    for (auto& byte : image) byte = static_cast<uint8_t>(rng());
    for (size_t b = 0; b < blocks; ++b)
        for (size_t page : {0u, 1u}) {
            const size_t mark = b * kBlockBytes + page * kPageBytes + kMainBytes;
            image[mark] = image[mark + 1] = 0xFF;
        }
    return image;
}

}  // namespace test
