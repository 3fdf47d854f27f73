/*
 * Cuts a window out of an image, padded with 0xFF past the image's end, and describes such a
 * window for the algorithm.
 */
#include "sim/host/ImageWindow.h"

#include <algorithm>

namespace sim {

std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& image, size_t offset, size_t bytes) {
    std::vector<uint8_t> window;
    ImageBytesInto(image, offset, bytes, window);
    return window;
}

void ImageBytesInto(const std::vector<uint8_t>& image, size_t offset, size_t bytes, std::vector<uint8_t>& window) {
    window.resize(bytes);
    // For a 1000-byte image, offset 900 and 200 bytes give own = 100, and the other 100 become
    // 0xFF; an offset past the end gives 0.
    const size_t own = offset < image.size() ? std::min(bytes, image.size() - offset) : 0;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(std::min(offset, image.size())), own, window.begin());
    std::fill(window.begin() + static_cast<std::ptrdiff_t>(own), window.end(), uint8_t{0xFF});
}

// The result points into the window's storage, so the vector must outlive it and not be resized
// meanwhile.
ImagePageInfo WindowInfo(std::vector<uint8_t>& window, uint64_t offset, uint32_t first, uint32_t count, bool stream) {
    return WindowInfo(window.data(), window.size(), offset, first, count, stream);
}

ImagePageInfo WindowInfo(uint8_t* data, size_t bytes, uint64_t offset, uint32_t first, uint32_t count, bool stream) {
    ImagePageInfo impi{};
    impi.beg_data_p = data;
    // Inclusive: the address of the last byte, so bytes must be at least 1.
    impi.end_data_p = data + bytes - 1;
    impi.beg_offset = static_cast<uint32_t>(offset);
    impi.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
    impi.beg_offset64 = offset;
    impi.first_blk = first;
    impi.num_blks = count;
    impi.image_source = stream ? ImagePageInfo::IMAGE_SOURCE_QZ_STREAM : ImagePageInfo::IMAGE_SOURCE_MEMORY;
    return impi;
}

}  // namespace sim
