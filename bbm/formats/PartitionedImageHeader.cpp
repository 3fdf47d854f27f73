#include "bbm/formats/PartitionedImageHeader.h"

#include <cstdio>
#include <utility>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kCountAt = 4;
constexpr uint32_t kTableAt = 512;
constexpr uint32_t kEntryBytes = 16;
constexpr uint32_t kTableBytes = PartitionedImageHeader::MAX_PARTITIONS * kEntryBytes;  // 240
constexpr uint32_t kFlagsAt = 752;

}  // namespace

void PartitionedImageHeader::Refuse(BadBlockMgr& scheme, uint16_t line, const char* file, const char* text) {
    scheme.m_flashapi_p->EvtLogPost(text);
    ExcErrorMsg(ERR_ALG_FAILURE, line, file, text);
}

void PartitionedImageHeader::Read(BadBlockMgr& scheme, uint32_t header_blocks) {
    FlashProgAPI* host = scheme.m_flashapi_p;
    uint8_t count_bytes[4];
    uint8_t table[kTableBytes];
    uint8_t* p = count_bytes;
    bool complete = host->ImageBufGet(kCountAt, &p, sizeof count_bytes) == sizeof count_bytes;
    p = table;
    complete = complete && host->ImageBufGet(kTableAt, &p, kTableBytes) == kTableBytes;
    p = m_flags;
    complete = complete && host->ImageBufGet(kFlagsAt, &p, MAX_PARTITIONS) == MAX_PARTITIONS;
    if (!complete) Refuse(scheme, __LINE__, __FILE_NAME__, "Image Error: the image is too short for its partition header.");

    m_count = LoadLE32(count_bytes);
    dbgprintf("m_num_partitions = %d\n", static_cast<int>(m_count));
    dbgprintf("IsUBIFS = ");
    for (uint32_t k = 0; k < MAX_PARTITIONS; ++k) dbgprintf("Part[%d] : 0x%X ", static_cast<int>(k), m_flags[k]);
    dbgprintf("\n");
    if (m_count == 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image Error: Number of Partitions set to 0.");
    if (m_count > MAX_PARTITIONS)
        scheme.FailLoggedf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                           "Image Error: Number of Partitions %d above 15 is not supported.", static_cast<int>(m_count));
    if (scheme.m_dev_word_size == 2)
        for (uint32_t j = 0; j + 1 < kTableBytes; j += 2) std::swap(table[j], table[j + 1]);

    for (uint32_t k = 0; k < m_count; ++k) {
        const uint8_t* e = table + k * kEntryBytes;
        m_part[k] = {LoadLE32(e), LoadLE32(e + 4), LoadLE32(e + 8), LoadLE32(e + 12)};
        dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", m_flags[k],
                  static_cast<int>(m_part[k].LStart), static_cast<int>(m_part[k].LSize),
                  static_cast<int>(m_part[k].PStart), static_cast<int>(m_part[k].PSize));
    }
    Check(scheme, header_blocks);
    m_data_end = header_blocks;
    for (uint32_t k = 0; k < m_count; ++k) m_data_end += m_part[k].LSize;  // bounded by the image, checked
}

void PartitionedImageHeader::Check(BadBlockMgr& scheme, uint32_t header_blocks) const {
    auto refuse = [&](uint16_t line, const char* format, int a, int b = 0) {
        scheme.FailLoggedf(ERR_ALG_FAILURE, line, __FILE_NAME__, format, a, b);
    };
    uint64_t data_end = 0;  // image blocks of data before partition k
    for (uint32_t k = 0; k < m_count; ++k) {
        if (Empty(k)) continue;
        const Entry& e = m_part[k];
        const int n = static_cast<int>(k);
        if (uint64_t{e.PStart} + e.PSize > scheme.m_dev_blocks)
            refuse(__LINE__, "Image Error: Partition %d lies beyond the device.", n);
        if (e.LSize > e.PSize) refuse(__LINE__, "Image Error: Partition %d holds more data than blocks.", n);
        if (e.LStart != data_end) refuse(__LINE__, "Image Error: Partition %d data does not follow the data before it.", n);
        data_end += e.LSize;
        if (header_blocks + data_end > scheme.m_img_blocks)
            refuse(__LINE__, "Image Error: Partition %d data lies beyond the image.", n);
        for (uint32_t j = 0; j < k; ++j) {
            if (Empty(j)) continue;
            const Entry& o = m_part[j];
            if (e.PStart < uint64_t{o.PStart} + o.PSize && o.PStart < uint64_t{e.PStart} + e.PSize)
                refuse(__LINE__, "Image Error: Partitions %d and %d overlap on the device.", static_cast<int>(j), n);
        }
    }
}
