#include "sim/host/ImageWindow.h"

#include <algorithm>

namespace sim {

std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& image, size_t offset, size_t bytes) {
    std::vector<uint8_t> window(bytes, 0xFF);
    if (offset < image.size())
        std::copy_n(image.begin() + offset, std::min(bytes, image.size() - offset), window.begin());
    return window;
}

ImagePageInfo WindowInfo(std::vector<uint8_t>& window, uint64_t offset, uint32_t first, uint32_t count, bool stream) {
    ImagePageInfo impi{};
    impi.beg_data_p = window.data();
    impi.end_data_p = window.data() + window.size() - 1;
    impi.beg_offset = static_cast<uint32_t>(offset);
    impi.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
    impi.beg_offset64 = offset;
    impi.first_blk = first;
    impi.num_blks = count;
    impi.image_source = stream ? ImagePageInfo::IMAGE_SOURCE_QZ_STREAM : ImagePageInfo::IMAGE_SOURCE_MEMORY;
    return impi;
}

}  // namespace sim
