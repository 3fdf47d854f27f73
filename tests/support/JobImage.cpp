#include "support/JobImage.h"

#include <random>

namespace test {

std::vector<uint8_t> RandomJobImage(uint32_t blocks, uint64_t seed, const DeviceFileEntry& device) {
    device.Load();
    const size_t page_bytes = device.PageBytes();
    const size_t block_bytes = page_bytes * device.Pages();
    const size_t mark = size_t{device.MainWords() + device.MarkWord()} * device.WordBytes();
    std::vector<uint8_t> image(blocks * block_bytes);
    std::mt19937_64 rng(seed);
    for (auto& byte : image) byte = static_cast<uint8_t>(rng());
    for (size_t b = 0; b < blocks; ++b)
        for (size_t page : {0u, 1u})
            for (size_t k = 0; k < device.WordBytes(); ++k) image[b * block_bytes + page * page_bytes + mark + k] = 0xFF;
    return image;
}

}  // namespace test
