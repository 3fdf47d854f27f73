// "VORSK UBI Style" (ID 250): an image that carries its own partition table in
// its first block (the partitioned image header); each partition's data are
// skip-mapped inside its physical extent. A UBI partition also gets, on every
// block of its extent that the data leave free, a page 0 holding only a UBI
// erase-counter header, and the same header on page 0 of each of its data
// blocks whose page 0 is erased (the rest of such a block stays erased).
//
// The header (64 bytes, each 32-bit field with its bytes reversed): magic
// "UBI#", version 1, erase counter 0, VID header offset 2048, data offset
// 4096, the image sequence number as the partition's first data block holds
// it, and the CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, no final
// complement) of bytes 0-59 taken with every 4-byte group reversed, low byte
// first. The spare area of the header page carries the BCH code of each
// 512-byte sector.
#include <cstdio>
#include <cstring>
#include <utility>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/formats/PartitionedImageHeader.h"
#include "bbm/SchemePages.h"
#include "ecc/BchM14T4.h"
#include "ecc/Crc32Reflected.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t UNMAPPED = 0xFFFFFFFF;
constexpr uint32_t kSequenceAt = 24;
constexpr uint32_t kHeaderBytes = 64;
constexpr uint32_t kCrcAt = 60;
constexpr uint32_t kMaxPartitions = PartitionedImageHeader::MAX_PARTITIONS;

}  // namespace

class BBMgr_VORSKUBI : public BBMgr_Qualcomm {
public:
    struct BlankRange {
        uint32_t start, end;  // logical header-only blocks of a UBI partition; end exclusive
    };

    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return m_img_blocks; }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_VORSKUBI() override;

    static uint32_t SwapEndian(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }
    static void SwapEndianBuff(uint8_t* buf, uint32_t bytes) {
        for (uint32_t j = 0; j + 1 < bytes; j += 2) std::swap(buf[j], buf[j + 1]);
    }
    static void SwapBuff(uint8_t* buf, uint32_t bytes) {
        for (uint32_t j = 0; j + 3 < bytes; j += 4) {
            std::swap(buf[j], buf[j + 3]);
            std::swap(buf[j + 1], buf[j + 2]);
        }
    }

    DutArrays<uint32_t> m_dwBlockMap;
    uint8_t* m_header_page[kMaxPartitions] = {};
    uint8_t* m_blank_page = nullptr;
    PartitionedImageHeader m_header;
    BlankRange m_Blank_info[kMaxPartitions] = {};
    uint32_t m_tot_img_blks = 0;
    uint32_t m_tot_real_img_blks = 0;
    uint32_t m_current_header_block = 0;
    bool m_header_block_valid = false;
    uint32_t m_header_blocks = 1;

private:
    void SwitchProgramList();
    void BuildHeaderPages();
    void BuildHeaderPage(uint32_t p);
    void MapBlocks();
    bool MapSocket(int dut);
    uint8_t* TakePage();
    // The UBI partition whose data hold logical block `logical`; -1: none.
    int UbiDataPartitionOf(uint32_t logical) const;
    int BlankPartitionOf(uint32_t logical) const;
    bool PageErased(const uint8_t* page) const;
    void LeaveOutUnmapped(uint32_t logical, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const;
};

uint8_t* BBMgr_VORSKUBI::TakePage() {
    auto* page = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
    if (page == nullptr) FailAllocation();
    std::memset(page, 0xFF, m_page_sz_bytes);
    return page;
}

void BBMgr_VORSKUBI::Initialize() {
    BadBlockMgr::Initialize();
    std::memset(m_Blank_info, 0, sizeof m_Blank_info);
    m_header_block_valid = false;
    m_header.Read(*this, m_header_blocks);
    m_tot_img_blks = m_header.DataEnd();
    SwitchProgramList();
    m_dwBlockMap.Allocate(m_flashapi_p, m_img_blocks, UNMAPPED);
    BuildHeaderPages();
    if (m_blank_page == nullptr) m_blank_page = TakePage();
}

void BBMgr_VORSKUBI::SwitchProgramList() {
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 0);
    m_flashapi_p->BlockEnableCommit();
    uint32_t t = m_tot_img_blks;
    for (uint32_t k = 0; k < m_header.Partitions(); ++k) {
        if (!m_header.IsUbi(k) || m_header.Empty(k)) continue;
        const PartitionedImageHeader::Entry& e = m_header[k];
        for (uint32_t l = e.LStart + 1; l <= e.LStart + e.LSize; ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 1);
        const uint64_t end = uint64_t{t} + (e.PSize - e.LSize);
        if (t >= m_img_blocks) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: dwSt < m_img_blocks");
        if (end >= m_img_blocks) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: dwEnd < m_img_blocks");
        m_Blank_info[k] = {t, static_cast<uint32_t>(end)};
        for (uint32_t l = t; l < end; ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 1);
        m_flashapi_p->BlockEnableCommit();
        t = static_cast<uint32_t>(end);
    }
    m_tot_real_img_blks = t;
    for (uint32_t l = t; l < m_img_blocks; ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 0);
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_VORSKUBI::BuildHeaderPages() {
    for (uint32_t k = 0; k < m_header.Partitions(); ++k) {
        if (!m_header.IsUbi(k)) {
            dbgprintf("UBIFSNONE[%d]\n", static_cast<int>(k));
            continue;
        }
        if (m_header_page[k] == nullptr && !m_header.Empty(k)) BuildHeaderPage(k);
    }
}

void BBMgr_VORSKUBI::BuildHeaderPage(uint32_t p) {
    uint8_t sequence[4];
    uint8_t* dst = sequence;
    const uint64_t at = uint64_t{m_page_sz_bytes} * m_pages_per_blk * (m_header[p].LStart + 1) + kSequenceAt;
    if (m_flashapi_p->ImageBufGet(at, &dst, sizeof sequence) != sizeof sequence)
        PartitionedImageHeader::Refuse(*this, __LINE__, __FILE_NAME__,
                                       "Image Error: a UBI partition's first data block lies beyond the image.");
    uint8_t* page = TakePage();
    m_header_page[p] = page;
    static const uint8_t kFixed[24] = {0x23, 0x49, 0x42, 0x55, 0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0,
                                       0,    0,    0,    0,    0x00, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
    std::memcpy(page, kFixed, sizeof kFixed);
    std::memcpy(page + kSequenceAt, sequence, sizeof sequence);
    std::memset(page + kSequenceAt + 4, 0x00, kCrcAt - kSequenceAt - 4);
    uint8_t copy[kCrcAt];
    std::memcpy(copy, page, kCrcAt);
    SwapBuff(copy, kCrcAt);
    StoreLE32(page + kCrcAt, ecc::Crc32ReflectedUpdate(0xFFFFFFFF, copy, kCrcAt));
    static_assert(kCrcAt + 4 == kHeaderBytes, "the CRC closes the header");
    CalculateSpareData(page, page + m_mainarea_sz_bytes, m_mainarea_sz_bytes);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
}

// ---------------------------------------------------------------- mapping

bool BBMgr_VORSKUBI::BadBlocksReadNotify() {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop)
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) stop |= MapSocket(i);
    m_header_block_valid = false;
    return stop;
}

bool BBMgr_VORSKUBI::MapSocket(int dut) {
    uint32_t* map = m_dwBlockMap[dut];
    for (uint32_t l = 0; l < m_img_blocks; ++l) map[l] = UNMAPPED;
    bool no_socket_left = false;
    for (uint32_t k = 0; k < m_header.Partitions(); ++k) {
        if (m_header.Empty(k)) continue;
        const PartitionedImageHeader::Entry& e = m_header[k];
        const uint32_t phys_end = e.PStart + e.PSize;  // on the device, checked with the header
        const uint32_t bad = ListedBad(dut).CountIn(e.PStart, phys_end);
        if (bad > e.PSize - e.LSize) {
            no_socket_left |= FailSocketF(dut, "Not enough blocks in partition %d on SKT %d \n", static_cast<int>(k),
                                          static_cast<int>(SocketNumChange(dut + 1)));
        }
        // The data onto the partition's good blocks in order; none lands outside it.
        for (uint32_t l = e.LStart + 1, n = 0; l <= e.LStart + e.LSize; ++l, ++n) {
            const uint32_t phys = SkipListedBadBlocks(dut, e.PStart + n, e.PStart);
            if (phys >= phys_end) break;
            map[l] = phys;
        }
        if (!m_header.IsUbi(k)) continue;
        const BlankRange& r = m_Blank_info[k];
        for (uint32_t l = r.start; l < r.end; ++l) {
            const uint32_t phys = SkipListedBadBlocks(dut, e.PStart + e.LSize + (l - r.start), e.PStart);
            map[l] = phys < phys_end ? phys : UNMAPPED;
        }
    }
    return no_socket_left;
}

void BBMgr_VORSKUBI::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical >= m_img_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_img_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = m_dwBlockMap[s][logical];
        if (logical < m_tot_real_img_blks && logical + 9 >= m_tot_real_img_blks)
            dbgprintf("skt = %d, blk = %d, actual blk = %d\n", s, static_cast<int>(logical), static_cast<int>(phys[s]));
    }
}

// ---------------------------------------------------------------- pages

int BBMgr_VORSKUBI::UbiDataPartitionOf(uint32_t logical) const {
    for (uint32_t k = 0; k < m_header.Partitions(); ++k) {
        const PartitionedImageHeader::Entry& e = m_header[k];
        if (m_header.IsUbi(k) && e.LStart < logical && logical <= e.LStart + e.LSize) return static_cast<int>(k);
    }
    return -1;
}

int BBMgr_VORSKUBI::BlankPartitionOf(uint32_t logical) const {
    for (uint32_t k = 0; k < m_header.Partitions(); ++k)
        if (m_header.IsUbi(k) && m_Blank_info[k].start <= logical && logical < m_Blank_info[k].end)
            return static_cast<int>(k);
    return -1;
}

bool BBMgr_VORSKUBI::PageErased(const uint8_t* page) const {
    for (uint32_t j = 0; j < m_page_sz_bytes; ++j)
        if (page[j] != 0xFF) return false;
    return true;
}

// A socket with no block for this logical block writes nothing of it.
void BBMgr_VORSKUBI::LeaveOutUnmapped(uint32_t logical, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM]) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical >= m_img_blocks || m_dwBlockMap[s][logical] != UNMAPPED) continue;
        if (mode == DATA_MODE_COMMON)
            for (int j = 1; j < MAX_SOCKET_NUM; ++j) data[j] = data[0];
        mode = DATA_MODE_PER_DUT;
        data[s] = nullptr;
        dbgprintf("Skip to program : block_num == %d && page_num == %d on Skt = %d\n", static_cast<int>(logical),
                  static_cast<int>(page), 4 - s);
    }
}

void BBMgr_VORSKUBI::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const int data_part = block < m_tot_img_blks ? UbiDataPartitionOf(block) : -1;
    if (data_part >= 0) {
        if (!m_header_block_valid || block != m_current_header_block) m_header_block_valid = false;
        if (page == 0 && PageErased(data[0])) {
            data[0] = m_header_page[data_part];
            m_current_header_block = block;
            m_header_block_valid = true;
        } else if (m_header_block_valid) {
            data[0] = nullptr;
        }
    } else if (block < m_tot_real_img_blks) {
        const int blank = BlankPartitionOf(block);
        if (blank >= 0) data[0] = page == 0 && PageErased(data[0]) ? m_header_page[blank] : nullptr;
    }
    for (int s = 1; s < MAX_SOCKET_NUM; ++s) data[s] = data[0];
    LeaveOutUnmapped(block, page, mode, data);
}

BBMgr_VORSKUBI::~BBMgr_VORSKUBI() {
    m_dwBlockMap.Release(m_flashapi_p);
    for (auto& page : m_header_page) {
        if (page != nullptr) m_flashapi_p->Free(page);
        page = nullptr;
    }
    if (m_blank_page != nullptr) m_flashapi_p->Free(m_blank_page);
}

BB_REGISTER_SCHEME("VORSK UBI Style", 250, ConstructIn<BBMgr_VORSKUBI>);
