// Checks on the image's pages before they are programmed: the bad-block mark
// bytes that a page of the image carries in its spare area must read as
// erased, and pages that hold only 0xFF may be left unprogrammed.
#include <algorithm>
#include <cstdio>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

constexpr uint16_t NO_FREE_TAIL = 0xFFFF;

bool AllErased(const uint8_t* data, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
        if (data[i] != 0xFF) return false;
    }
    return true;
}

enum class Verdict { UNDECIDED, GOOD, BAD };

// The bytes a template code judges at one device word.
struct MarkWord {
    const uint8_t* p;  // first byte of the word
    bool x8;

    bool First() const { return p[0] == 0xFF; }
    // The word's low byte: the byte itself on x8, the second byte on x16.
    bool Low() const { return x8 ? p[0] == 0xFF : p[1] == 0xFF; }
    bool Both() const { return p[0] == 0xFF && p[1] == 0xFF; }
};

// The records cover the logical blocks below m_ImgBlocks only.
uint32_t FreePageBitmapBytes(const StdNand& nand) { return nand.m_ImgBlocks * nand.m_PagesPerBlk / 8; }

bool FreePageBitIndex(const StdNand& nand, uint32_t block, uint32_t page, uint32_t& bit) {
    bit = block * nand.m_PagesPerBlk + page;
    return nand.m_pPageFreeStatus != nullptr && block < nand.m_ImgBlocks && page < nand.m_PagesPerBlk &&
           bit / 8 < FreePageBitmapBytes(nand);
}

bool FreePageRecorded(const StdNand& nand, uint32_t block, uint32_t page) {
    uint32_t bit;
    return FreePageBitIndex(nand, block, page, bit) && (nand.m_pPageFreeStatus[bit / 8] >> (bit % 8) & 1) != 0;
}

void FreePageRecord(StdNand& nand, uint32_t block, uint32_t page) {
    uint32_t bit;
    if (FreePageBitIndex(nand, block, page, bit))
        nand.m_pPageFreeStatus[bit / 8] = static_cast<uint8_t>(nand.m_pPageFreeStatus[bit / 8] | 1u << (bit % 8));
}

}  // namespace

void StdNand::FreePageRecordsReset() {
    s_LastScannedBlock = 0;
    if (m_pPageFreeStatus != nullptr) std::fill_n(m_pPageFreeStatus, FreePageBitmapBytes(*this), uint8_t{0});
    if (m_pBlockLastFreeSpaceBgnPage != nullptr) std::fill_n(m_pBlockLastFreeSpaceBgnPage, m_ImgBlocks, NO_FREE_TAIL);
}

bool StdNand::SkipPageAsFree(uint32_t block, uint32_t page) {
    if (block >= m_ImgBlocks) return false;
    if (m_bSkipFreePages) return FreePageRecorded(*this, block, page);
    if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage != nullptr)
        return page >= m_pBlockLastFreeSpaceBgnPage[block];
    return false;
}

int StdNand::CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint16_t words) {
    uint16_t bytes = static_cast<uint16_t>(words * m_DataWidth / 8);
    if (data != nullptr && AllErased(data, bytes)) FreePageRecord(*this, block, page);
    return 1;
}

int StdNand::CheckBlockFreePages(ImagePageInfo& impi, uint32_t block) {
    if (s_LastScannedBlock > block) {
        ++s_LastScannedBlock;
        return 1;
    }
    s_LastScannedBlock = block;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (block >= m_ImgBlocks) return 1;

    for (uint32_t page = 0; page < m_PagesPerBlk; ++page) {
        uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
        DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        uint8_t* data[MAX_SOCKET_NUM] = {};
        m_bb_mgr_p->PageDataGet(block, page, mode, data, impi);
        if (mode != BadBlockMgr::DATA_MODE_COMMON || data[0] == nullptr) continue;
        CheckPageFree(data[0], block, page, static_cast<uint16_t>(words));
    }
    if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage != nullptr) {
        for (int page = static_cast<int>(m_PagesPerBlk) - 1;
             page >= 0 && FreePageRecorded(*this, block, static_cast<uint32_t>(page)); --page)
            m_pBlockLastFreeSpaceBgnPage[block] = static_cast<uint16_t>(page);
    }
    return 1;
}

// Walks a special-mark template over one spare area. Returns true when the
// marks read as a good block; *stop is the template index where the walk stopped.
static bool TemplateSaysGood(const uint16_t* tmpl, const uint8_t* spare, uint32_t spare_bytes, bool x8, int* stop) {
    const uint32_t word_bytes = x8 ? 1 : 2;
    Verdict v = Verdict::UNDECIDED;
    bool or_seen = false;
    int i = 0;
    if (tmpl[0] == SBM_END) {
        *stop = 0;
        return false;
    }
    for (;; ++i) {
        uint16_t code = tmpl[i];
        uint32_t pos = i * word_bytes;
        // A judged word must lie in the page; a code past its end ends the walk.
        uint32_t need = (code == SBM_AND_0000 || code == SBM_OR_0000) ? 2 : word_bytes;
        if (pos + need > spare_bytes) break;
        MarkWord w{spare + pos, x8};
        switch (code) {
            case SBM_AND_0000:
                if (w.Both()) v = Verdict::GOOD;
                break;
            case SBM_AND_FF00:
                if (w.Low()) v = Verdict::GOOD;
                break;
            case SBM_AND_00FF:
                if (w.First()) v = Verdict::GOOD;
                break;
            case SBM_OR_0000:
                or_seen = true;
                if (!w.Both()) v = Verdict::BAD;
                break;
            case SBM_OR_FF00:
                or_seen = true;
                if (!w.Low()) v = Verdict::BAD;
                break;
            case SBM_OR_00FF:
                or_seen = true;
                if (!w.First()) v = Verdict::BAD;
                break;
            default:
                break;
        }
        if (v != Verdict::UNDECIDED || tmpl[i + 1] == SBM_END) break;
    }
    *stop = i;
    if (v == Verdict::UNDECIDED) return or_seen;
    return v == Verdict::GOOD;
}

void StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t block, uint32_t page,
                                   uint16_t* tmpl) {
    if (m_bProgramPassed || words <= m_MainWords) return;
    const uint32_t word_bytes = m_DataWidth / 8;
    const uint32_t spare_start = m_MainWords * word_bytes;
    const uint32_t spare_bytes = (words - m_MainWords) * word_bytes;
    const bool x8 = m_DataWidth == 8;
    char text[200];

    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        // In the common mode entry 0 is the one buffer the scheme promises.
        if (mode == BadBlockMgr::DATA_MODE_COMMON && dut > 0) break;
        const uint8_t* buf = data[dut];
        if (buf == nullptr) continue;
        const uint8_t* spare = buf + spare_start;

        if (tmpl != nullptr) {
            int stop = 0;
            if (TemplateSaysGood(tmpl, spare, spare_bytes, x8, &stop)) continue;
            if (mode == BadBlockMgr::DATA_MODE_COMMON)
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), stop);
            else
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), 4 - dut, stop);
            Host()->EvtLogPost(text);
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
        }

        uint32_t mark_byte = 0;  // byte offset judged with 8-bit marking, else 0 in the report
        bool good;
        if (x8) {
            uint32_t at = m_BadBlkmarkOffset;
            good = at >= spare_bytes || spare[at] == 0xFF;
        } else if (!m_bUse8BitBadBlockMarking) {
            uint32_t at = 2 * m_BadBlkmarkOffset;
            uint16_t keep = static_cast<uint16_t>(~m_BBMarkCompMask);
            good = at + 2 > spare_bytes || (LoadBE16(spare + at) & keep) == keep;
        } else {
            mark_byte = 2 * m_BadBlkmarkOffset + (Host()->ByteOrderGet(8) != 0 ? 1 : 0);
            good = mark_byte >= spare_bytes || spare[mark_byte] == 0xFF;
        }
        if (good) continue;
        std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d\n",
                      static_cast<int>(block), static_cast<int>(page));
        Host()->EvtLogPost(text);
        std::snprintf(
            text, sizeof text,
            "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
            m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(mark_byte),
            static_cast<int>(m_BadBlkmarkOffset));
        Host()->EvtLogPost(text);
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
    }
}
