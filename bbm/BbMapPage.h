// The bad-block map page of the "Mixed style Multiple Partition" scheme: 2
// bits per device block in 528-byte chunks, one encoder and one decoder over
// the same layout. Chunk j of map page p describes the 2048 blocks from
// p x 4 x main bytes + 2048 j:
//   bytes 0-511    block B + 4b + k in bits 2k, 2k+1 of byte b: 11 good, 00 bad
//   byte 512       chunk 1: 0x01; other chunks: kept from the page handed in
//   byte 513       kept
//   bytes 514-517  chunk 0: "Bbt0" on the last device block, else "1tbB";
//                  other chunks: kept
//   bytes 518-527  Reed-Solomon parity (GF(2^10), 8 symbols) of bytes 0-511
// The bytes are in the map's own order; the scheme swaps them to and from
// the device's bus order.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BbMapPage {
public:
    static constexpr uint32_t kChunkBytes = 528;
    static constexpr uint32_t kChunkDataBytes = 512;
    static constexpr uint32_t kBlocksPerChunk = 4 * kChunkDataBytes;

    void Configure(uint32_t main_bytes, uint32_t page_bytes, uint32_t dev_blocks);

    uint32_t Chunks() const { return m_page_bytes / kChunkBytes; }
    // Device blocks one map page describes.
    uint32_t BlocksPerPage() const { return 4 * m_main_bytes; }
    // The chunks hold exactly the 2 bits per block of the main area.
    bool ChunksFitMainArea() const { return Chunks() != 0 && Chunks() * kBlocksPerChunk == BlocksPerPage(); }
    // The most bad blocks one page can name.
    uint32_t MaxBadPerPage() const { return kBlocksPerChunk * Chunks(); }

    // Map page `page` over `bytes` (the rest of the page kept): the listed
    // bad blocks of its range, the signature ("Bbt0" when `last_block`).
    void Encode(uint8_t* bytes, uint32_t page, bool last_block, const BadBlockMgr::BadBlkTable* list,
                uint32_t listed) const;
    // The bad blocks map page `page` names, into `bad` (MaxBadPerPage()
    // entries), `*count` of them; false when it is not a map page: no
    // signature, or a chunk with blocks of the device whose parity fails.
    bool Decode(const uint8_t* bytes, uint32_t page, uint32_t* bad, uint32_t* count) const;

private:
    uint64_t FirstBlockOf(uint32_t page, uint32_t chunk) const {
        return uint64_t{page} * BlocksPerPage() + uint64_t{kBlocksPerChunk} * chunk;
    }

    uint32_t m_main_bytes = 0;
    uint32_t m_page_bytes = 0;
    uint32_t m_dev_blocks = 0;
};
