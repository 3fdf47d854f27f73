/*
 * Turns a bad-block list into the bytes of a map page and reads such a page back into a list.
 * Encode and Decode both place their chunks with FirstBlockOf and the geometry from Configure, so
 * Configure has to run first: with the zero defaults Chunks() is 0 and no chunk is written or
 * read. Decode tests the signature, then takes each chunk's blocks only after its parity holds.
 */
#include "bbm/BbMapPage.h"

#include <cstring>

#include "ecc/ReedSolomon512.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSignatureAt = 514;
constexpr uint32_t kParityAt = 518;
constexpr uint32_t kChunk1FlagAt = 512;
constexpr uint8_t kChunk1Flag = 0x01;
const char kLastBlockSignature[] = "Bbt0";
const char kOtherSignature[] = "1tbB";

}  // namespace

void BbMapPage::Configure(uint32_t main_bytes, uint32_t page_bytes, uint32_t dev_blocks) {
    m_main_bytes = main_bytes;
    m_page_bytes = page_bytes;
    m_dev_blocks = dev_blocks;
}

void BbMapPage::Encode(uint8_t* bytes, uint32_t page, bool last_block, const BadBlockMgr::BadBlkTable* list,
                       uint32_t listed) const {
    std::memcpy(bytes + kSignatureAt, last_block ? kLastBlockSignature : kOtherSignature, 4);
    for (uint32_t j = 0; j < Chunks(); ++j) {
        uint8_t* chunk = bytes + j * kChunkBytes;
        std::memset(chunk, 0xFF, kChunkDataBytes);
        if (j == 1) chunk[kChunk1FlagAt] = kChunk1Flag;
        const uint64_t first = FirstBlockOf(page, j);
        if (m_dev_blocks >= first) {
            for (uint32_t k = 0; k < listed; ++k) {
                const uint32_t b = list[k].bad_blk;
                if (b < first || b >= first + kBlocksPerChunk) continue;
                // With first = 2048, block 2053 gives at = 5: byte 1, bits 2 and 3, so 0xFF
                // becomes 0xF3. The list needs no order, and a block listed twice clears the same
                // bits again.
                const uint32_t at = b - static_cast<uint32_t>(first);
                chunk[at / 4] = static_cast<uint8_t>(chunk[at / 4] & ~(3u << (2 * (at % 4))));
            }
        }
        // Must follow the marking, since the parity is taken over the finished data bytes.
        ReedSolomon512Parity(chunk, chunk + kParityAt);
    }
}

bool BbMapPage::Decode(const uint8_t* bytes, uint32_t page, uint32_t* bad, uint32_t* count) const {
    *count = 0;
    if (std::memcmp(bytes + kSignatureAt, kLastBlockSignature, 4) != 0 &&
        std::memcmp(bytes + kSignatureAt, kOtherSignature, 4) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        return false;
    }
    // Every chunk that describes blocks of the device must check, as every one was written.
    for (uint32_t j = 0; j < Chunks(); ++j) {
        const uint64_t first = FirstBlockOf(page, j);
        if (first >= m_dev_blocks) break;
        const uint8_t* chunk = bytes + j * kChunkBytes;
        // A failure here can come after earlier chunks have filled bad and *count, so both mean
        // something only when the result is true.
        if (!ReedSolomon512Check(chunk, chunk + kParityAt)) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
            return false;
        }
        for (uint32_t b = 0; b < kChunkDataBytes; ++b) {
            if (chunk[b] == 0xFF) continue;
            for (uint32_t k = 0; k < 4; ++k) {
                const uint64_t block = first + 4 * b + k;
                // Any pair but 11 counts as bad, 01 and 10 included. Pairs past the device end are
                // dropped.
                if ((chunk[b] >> (2 * k) & 3u) != 3u && block < m_dev_blocks)
                    bad[(*count)++] = static_cast<uint32_t>(block);
            }
        }
    }
    return true;
}
