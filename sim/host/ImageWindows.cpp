/*
 * Cuts an image into windows of whole blocks and describes each one in a page-info record. Open
 * rebuilds one shared buffer and one shared record, so opening a window ends the use of the one
 * before. Gather copies the open window's buffer back, so it belongs after the read and before the
 * next Open.
 */
#include "sim/host/ImageWindows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sim {

ImageWindows::ImageWindows(const std::vector<uint8_t>& image, const ImageWindowConfig& config)
    : m_image(image), m_config(config) {
    if (config.block_bytes == 0 || config.window_blocks == 0)
        throw std::invalid_argument("image windows need a block size and at least one block per window");
    m_blocks = static_cast<uint32_t>((image.size() + config.block_bytes - 1) / config.block_bytes);
}

size_t ImageWindows::Count() const { return (m_blocks + m_config.window_blocks - 1) / m_config.window_blocks; }

ImagePageInfo& ImageWindows::Open(size_t k, bool for_read) {
    const uint32_t first = static_cast<uint32_t>(k * m_config.window_blocks);
    // k must be below Count(), or the subtraction wraps. With 50 blocks and windows of 16, k = 3
    // gives first 48 and 2 blocks.
    const uint32_t blocks = std::min(m_config.window_blocks, m_blocks - first);
    m_window_offset = static_cast<uint64_t>(first) * m_config.block_bytes;
    const uint64_t end = std::min<uint64_t>(m_window_offset + static_cast<uint64_t>(blocks) * m_config.block_bytes,
                                            m_image.size());
    const size_t bytes = static_cast<size_t>(end - m_window_offset);
    if (for_read)
        m_buffer.assign(bytes, 0xFF);
    else
        m_buffer.assign(m_image.begin() + static_cast<ptrdiff_t>(m_window_offset),
                        m_image.begin() + static_cast<ptrdiff_t>(end));

    std::memset(&m_info, 0, sizeof m_info);
    m_info.beg_data_p = m_buffer.data();
    // The end pointer names the last byte itself, not the one after it.
    m_info.end_data_p = m_buffer.data() + bytes - 1;
    m_info.beg_offset = static_cast<uint32_t>(m_window_offset);
    m_info.first_blk = first;
    m_info.num_blks = blocks;
    m_info.beg_offset_hi = static_cast<uint32_t>(m_window_offset >> 32);
    m_info.image_source =
        m_config.stream ? ImagePageInfo::IMAGE_SOURCE_QZ_STREAM : ImagePageInfo::IMAGE_SOURCE_MEMORY;
    m_info.beg_offset64 = m_config.offset64_given ? m_window_offset : ImagePageInfo::OFFSET64_NOT_GIVEN;
    return m_info;
}

void ImageWindows::Gather(std::vector<uint8_t>& readback) const {
    // Grows a short `readback` with erased bytes; one already sized like the image keeps its size.
    if (readback.size() < m_window_offset + m_buffer.size()) readback.resize(m_window_offset + m_buffer.size(), 0xFF);
    std::copy(m_buffer.begin(), m_buffer.end(), readback.begin() + static_cast<ptrdiff_t>(m_window_offset));
}

}  // namespace sim
