// The host's image windows: for Program, Verify and Read the host hands the
// module the image a few blocks at a time. Each window lives in a buffer of
// its own that holds exactly the window's image bytes, so a page outside the
// window can never be reached through it. Read windows start as all 0xFF and
// are gathered into the read-back image afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/ImagePageInfo.h"

namespace sim {

struct ImageWindowConfig {
    uint32_t block_bytes = 0;    // image bytes of one logical block (pages x page bytes)
    uint32_t window_blocks = 16; // blocks per window
    bool offset64_given = true;  // false: beg_offset64 all ones, the offset in beg_offset_hi:beg_offset
    bool stream = false;         // image_source 4: the data also comes through the streaming unit
};

class ImageWindows {
public:
    ImageWindows(const std::vector<uint8_t>& image, const ImageWindowConfig& config);

    // Logical blocks the image covers (a last partial block counts).
    uint32_t ImageBlocks() const { return m_blocks; }
    size_t Count() const;
    // Window k: blocks k x window_blocks onward, over a buffer of its own.
    ImagePageInfo& Open(size_t k, bool for_read);
    // The bytes a Read stored into the open window, copied into `readback`
    // (sized like the image).
    void Gather(std::vector<uint8_t>& readback) const;

private:
    const std::vector<uint8_t>& m_image;
    ImageWindowConfig m_config;
    uint32_t m_blocks;
    uint64_t m_window_offset = 0;
    std::vector<uint8_t> m_buffer;
    ImagePageInfo m_info{};
};

}  // namespace sim
