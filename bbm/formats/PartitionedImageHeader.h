// The partitioned image header that the multi-partition schemes read from
// image block 0 (all numbers little-endian, in blocks): byte 4 the partition
// count; at byte 512 + 16 p partition p's {LStart, LSize, PStart, PSize}
// (p < 15: its data are image blocks LStart + 1 .. LStart + LSize, after the
// header block, laid onto device blocks PStart .. PStart + PSize - 1); at
// byte 752 + p partition p's flag (1: UBI partition). On 16-bit devices the
// 240 table bytes are swapped in byte pairs before the fields are read. A
// partition with LSize 0 is empty: it holds no data and no blocks, and the
// partitions after it up to the count are laid out all the same (their data
// follow the data before the empty one), so that no data are dropped.
//
// The header is outside input: the count is bounded by the table, every
// partition must lie on the device and hold its data, the partitions' data
// must follow each other in the image and lie inside it, and their device
// ranges must not overlap. A header that breaks a rule is refused (error 553
// with a message that names it, also posted to the event log) before
// anything is switched or written.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class PartitionedImageHeader {
public:
    static constexpr uint32_t MAX_PARTITIONS = 15;
    static constexpr uint8_t UBI_FLAG = 1;

    struct Entry {
        uint32_t LStart, LSize, PStart, PSize;
    };

    // Reads and checks the header of `scheme`'s image; `header_blocks`
    // image blocks lie in front of the partitions' data.
    void Read(BadBlockMgr& scheme, uint32_t header_blocks = 1);

    uint32_t Count() const { return m_count; }          // the header's count
    uint32_t Partitions() const { return m_count; }     // entries to visit (empty ones included)
    const Entry& operator[](uint32_t p) const { return m_part[p]; }
    bool Empty(uint32_t p) const { return m_part[p].LSize == 0; }  // skipped by every pass
    bool IsUbi(uint32_t p) const { return m_flags[p] == UBI_FLAG; }
    uint8_t Flag(uint32_t p) const { return m_flags[p]; }
    // Header blocks plus every partition's data blocks.
    uint32_t DataEnd() const { return m_data_end; }

    // Posts `text` to the event log and ends the operation with error 553.
    [[noreturn]] static void Refuse(BadBlockMgr& scheme, uint16_t line, const char* file, const char* text);

private:
    void Check(BadBlockMgr& scheme, uint32_t header_blocks) const;

    Entry m_part[MAX_PARTITIONS] = {};
    uint8_t m_flags[MAX_PARTITIONS] = {};
    uint32_t m_count = 0;
    uint32_t m_data_end = 0;
};
