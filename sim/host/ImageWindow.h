// One window of the image as the host hands it to Program, Verify and Read:
// whole blocks copied out of the image, erased bytes (0xFF) where the image
// ends inside the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/ImagePageInfo.h"

namespace sim {

// `bytes` bytes of `image` from `offset`; 0xFF past the image's end.
std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& image, size_t offset, size_t bytes);
// The same into `window`, whose memory is kept from one window to the next.
void ImageBytesInto(const std::vector<uint8_t>& image, size_t offset, size_t bytes, std::vector<uint8_t>& window);

// The description of `window`, which holds image blocks first .. first + count - 1
// from image offset `offset`; `stream`: the data arrive through the QZ stream.
ImagePageInfo WindowInfo(std::vector<uint8_t>& window, uint64_t offset, uint32_t first, uint32_t count,
                         bool stream = false);
// The same for a window of `bytes` bytes at `data`.
ImagePageInfo WindowInfo(uint8_t* data, size_t bytes, uint64_t offset, uint32_t first, uint32_t count,
                         bool stream = false);

}  // namespace sim
