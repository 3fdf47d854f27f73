// "UBIFS Multiple Partition Style" (ID 282): the layout comes from the
// partitioned image header in the image's first block, not from settings.
//
// The partitioned image header (PartitionedImageHeader: the partitions'
// logical data after the header block and their device extents, the UBI
// flags, with its range checks) gives the partitions; their data are laid
// onto the good blocks of their extents. Page p + 1 of the header block is
// UBI partition p's fill page: page 0 of every block of the partition that the
// data leave free gets it, so that the UBI layer finds them prepared. The fill
// blocks are logical blocks after the image data, one range per UBI
// partition, in partition order.
#include <cstdio>
#include <cstring>
#include <utility>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/formats/PartitionedImageHeader.h"
#include "bbm/SchemePages.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kMaxPartitions = PartitionedImageHeader::MAX_PARTITIONS;
constexpr uint8_t kUbiFlag = PartitionedImageHeader::UBI_FLAG;
constexpr uint32_t UNMAPPED = 0xFFFFFFFF;

}  // namespace

class BBMgr_UBIFSMPF : public BBMgr_Qualcomm {
public:
    struct PartitionEntry {
        uint32_t LStart, LSize, PStart, PSize;
    };
    struct FillRange {
        uint32_t start, end;  // logical blocks carrying the fill pages; end exclusive
    };

    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    uint32_t NumBlocksReadGet() override { return BBMgr_Skip::NumBlocksReadGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_UBIFSMPF() override;

    static uint32_t SwapEndian(uint32_t v) {
        return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
    }
    static void SwapEndianBuff(uint8_t* buf, uint32_t bytes) {
        for (uint32_t j = 0; j + 1 < bytes; j += 2) std::swap(buf[j], buf[j + 1]);
    }
    void MapBlocks();

    DutArrays<uint32_t> m_dwBlockMap;           // per socket, m_img_blocks entries
    uint8_t* m_fill_page[kMaxPartitions] = {};  // UBI partitions' fill pages
    uint8_t* m_blank_page = nullptr;
    PartitionEntry m_part[kMaxPartitions] = {};
    FillRange m_fill_range[kMaxPartitions] = {};
    uint32_t m_num_partitions = 0;              // the header's entries, empty ones (LSize 0) included
    uint32_t m_tot_img_blks = 0;                // header + data + fill
    uint32_t m_tot_real_img_blks = 0;           // header + data
    uint8_t m_is_ubi[kMaxPartitions] = {};
    uint32_t m_header_blocks = 1;
    uint8_t m_fill_overflow = 0;

private:
    bool IsUbi(uint32_t p) const { return m_is_ubi[p] == kUbiFlag; }
    void ReadHeader();
    void CheckPartitions() const;
    void SwitchProgramList();
    void PlanFillRanges();
    void LoadFillPages();
    uint8_t* TakePage();
    // The UBI partition whose fill range holds logical block `logical`; -1: none.
    int FillPartitionOf(uint32_t logical) const;
    void HandOutFill(uint32_t p, uint32_t logical, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);
    void MapSocket(int dut);
};

void BBMgr_UBIFSMPF::Initialize() {
    dbgprintf("BBMgr_UBIFSMPF::Initialize\n");
    BadBlockMgr::Initialize();
    std::memset(m_fill_range, 0, sizeof m_fill_range);
    m_fill_overflow = 0;
    ReadHeader();
    CheckPartitions();
    SwitchProgramList();
    m_dwBlockMap.Allocate(m_flashapi_p, m_img_blocks, UNMAPPED);
    LoadFillPages();
}

void BBMgr_UBIFSMPF::ReadHeader() {
    PartitionedImageHeader header;
    m_header_blocks = 1;
    header.Read(*this, m_header_blocks);
    m_num_partitions = header.Partitions();
    for (uint32_t k = 0; k < kMaxPartitions; ++k) {
        m_is_ubi[k] = header.Flag(k);
        if (k < m_num_partitions) m_part[k] = {header[k].LStart, header[k].LSize, header[k].PStart, header[k].PSize};
    }
    m_tot_img_blks = header.DataEnd();
    m_tot_real_img_blks = m_tot_img_blks;
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
}

// The header's own rules are checked by its reader; a UBI partition also
// needs its fill page in the header block.
void BBMgr_UBIFSMPF::CheckPartitions() const {
    for (uint32_t k = 0; k < m_num_partitions; ++k)
        if (IsUbi(k) && m_part[k].LSize != 0 && k + 1 >= m_pages_per_blk)
            FailLoggedf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                        "Image Error: Partition %d has no fill page in the header block.", static_cast<int>(k));
}

void BBMgr_UBIFSMPF::SwitchProgramList() {
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 0);
    m_flashapi_p->BlockEnableCommit();
    PlanFillRanges();
    for (uint32_t k = 0; k < m_num_partitions; ++k)
        dbgprintf("ubi: [%d], dwinfo -> start = %d, end = %d\n", static_cast<int>(k),
                  static_cast<int>(m_fill_range[k].start), static_cast<int>(m_fill_range[k].end));
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(m_tot_img_blks));
    dbgprintf("m_tot_real_img_blks = %d\n", static_cast<int>(m_tot_real_img_blks));
    for (uint32_t b = m_tot_img_blks; b < m_img_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
}

// The fill ranges follow the data in partition order, each clamped to the
// image's blocks; MapBlocks and PageDataGet use exactly these ranges.
void BBMgr_UBIFSMPF::PlanFillRanges() {
    for (uint32_t k = 0; k < m_num_partitions; ++k) {
        if (!IsUbi(k) || m_part[k].LSize == 0) continue;
        const PartitionEntry& e = m_part[k];
        for (uint32_t l = e.LStart + 1; l <= e.LStart + e.LSize; ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 1);
        m_flashapi_p->BlockEnableCommit();
        const uint32_t fill = e.PSize - e.LSize;
        uint32_t start = m_tot_img_blks;
        uint64_t end = uint64_t{start} + fill;
        if (start >= m_img_blocks) start = m_img_blocks;  // no room left: an empty range
        if (end > m_img_blocks) {
            m_fill_overflow = 1;
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
            end = m_img_blocks;
        }
        m_fill_range[k] = {start, static_cast<uint32_t>(end)};
        dbgprintf("ubi: %d, dwSt = %d, PSize = %d, LSize = %d, dwEnd = %d\n", static_cast<int>(k),
                  static_cast<int>(start), static_cast<int>(e.PSize), static_cast<int>(e.LSize),
                  static_cast<int>(end));
        for (uint32_t l = start; l < end; ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 1);
        m_flashapi_p->BlockEnableCommit();
        m_tot_img_blks = static_cast<uint32_t>(end);
    }
}

uint8_t* BBMgr_UBIFSMPF::TakePage() {
    auto* page = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
    if (page == nullptr) FailAllocation();
    return page;
}

void BBMgr_UBIFSMPF::LoadFillPages() {
    for (uint32_t k = 0; k < m_num_partitions; ++k) {
        if (!IsUbi(k) || m_part[k].LSize == 0) continue;
        if (m_fill_page[k] == nullptr) m_fill_page[k] = TakePage();
        std::memset(m_fill_page[k], 0xFF, m_page_sz_bytes);
        uint8_t* p = m_fill_page[k];
        if (m_flashapi_p->ImageBufGet(uint64_t{k + 1} * m_page_sz_bytes, &p, m_page_sz_bytes) != m_page_sz_bytes)
            FailLoggedf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image Error: the fill page of partition %d is missing.",
                        static_cast<int>(k));
    }
    dbgprintf("UBI Loading complete\n");
    if (m_blank_page == nullptr) {
        m_blank_page = TakePage();
        std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
    }
}

// ---------------------------------------------------------------- mapping

bool BBMgr_UBIFSMPF::BadBlocksReadNotify() {
    dbgprintf("BBMgr_UBIFSMPF::BadBlocksReadNotify\n");
    const bool failed = BadBlockMgr::BadBlocksReadNotify();
    if (!failed) MapBlocks();
    return failed;
}

void BBMgr_UBIFSMPF::MapBlocks() {
    dbgprintf("BBMgr_UBIFSMPF::MapBlocks \n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) MapSocket(i);
}

void BBMgr_UBIFSMPF::MapSocket(int dut) {
    uint32_t* map = m_dwBlockMap[dut];
    for (uint32_t l = 0; l < m_img_blocks; ++l) map[l] = UNMAPPED;
    for (uint32_t k = 0; k < m_num_partitions; ++k) {
        const PartitionEntry& e = m_part[k];
        if (e.LSize == 0) continue;
        const uint32_t phys_end = e.PStart + e.PSize;  // checked to lie on the device
        const uint32_t bad = ListedBad(dut).CountIn(e.PStart, phys_end);
        if (bad > e.PSize - e.LSize) {
            FailSocketF(dut, "Not enough blocks in partition %d on SKT %d \n", static_cast<int>(k),
                        static_cast<int>(SocketNumChange(dut + 1)));
        }
        // Data onto the partition's good blocks in order; none lands outside it.
        uint32_t phys = e.PStart;
        for (uint32_t l = e.LStart + 1; l <= e.LStart + e.LSize; ++l) {
            while (phys < phys_end && ListedBad(dut).Has(phys)) ++phys;
            if (phys >= phys_end) break;
            map[l] = phys++;
        }
        dbgprintf("part: %d, logBlock = %d, logEnd = %d, PhyBlock = %d, phyEnd = %d\n", static_cast<int>(k),
                  static_cast<int>(e.LStart + 1), static_cast<int>(e.LStart + 1 + e.LSize),
                  static_cast<int>(e.PStart), static_cast<int>(phys_end));
    }
    for (uint32_t k = 0; k < m_num_partitions; ++k) {
        if (!IsUbi(k) || m_part[k].LSize == 0) continue;
        const PartitionEntry& e = m_part[k];
        const FillRange& r = m_fill_range[k];
        dbgprintf("ubi: %d, dwSt = %d, dwNextSt = %d\n", static_cast<int>(k), static_cast<int>(r.start),
                  static_cast<int>(r.end));
        for (uint32_t l = r.start; l < r.end; ++l) {
            // The (LSize + j + 1)-th good block of the partition, if it has one.
            const uint32_t candidate = e.PStart + e.LSize + (l - r.start);
            const uint32_t phys = SkipListedBadBlocks(dut, candidate, e.PStart);
            map[l] = phys < e.PStart + e.PSize ? phys : UNMAPPED;
        }
    }
    if (m_fill_overflow != 0) map[0] = m_bad_blk_listed[dut] == 0 ? m_dev_blocks - 1 : UNMAPPED;
}

void BBMgr_UBIFSMPF::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t p = logical < m_img_blocks ? m_dwBlockMap[i][logical] : UNMAPPED;
        // A block the socket does not write reads as itself (PageDataGet hands it no data).
        phys[i] = p != UNMAPPED ? p : logical;
    }
}

// ---------------------------------------------------------------- pages

int BBMgr_UBIFSMPF::FillPartitionOf(uint32_t logical) const {
    for (uint32_t k = 0; k < m_num_partitions; ++k)
        if (IsUbi(k) && m_fill_range[k].start <= logical && logical < m_fill_range[k].end) return static_cast<int>(k);
    return -1;
}

void BBMgr_UBIFSMPF::HandOutFill(uint32_t p, uint32_t logical, uint32_t page, DATA_MODE_E& mode,
                                 uint8_t* data[MAX_SOCKET_NUM]) {
    mode = DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    if (page != 0) return;  // only page 0 of a fill block is written
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_dwBlockMap[i][logical] == UNMAPPED) {
            dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", 4 - i,
                      static_cast<int>(logical), static_cast<int>(page));
            continue;
        }
        data[i] = m_fill_page[p];
    }
}

void BBMgr_UBIFSMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    if (block == 0 && m_fill_overflow != 0) {
        // Block 0 stands in for the last image block of the fill.
        const int p = FillPartitionOf(m_img_blocks - 1);
        if (p >= 0) {
            HandOutFill(static_cast<uint32_t>(p), 0, page, mode, data);
            return;
        }
    }
    if (m_tot_real_img_blks <= block && block < m_tot_img_blks) {
        const int p = FillPartitionOf(block);
        if (p >= 0) {
            HandOutFill(static_cast<uint32_t>(p), block, page, mode, data);
            return;
        }
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (block >= m_img_blocks || m_dwBlockMap[i][block] != UNMAPPED) continue;
        mode = DATA_MODE_PER_DUT;
        data[i] = nullptr;
    }
}

BBMgr_UBIFSMPF::~BBMgr_UBIFSMPF() {
    dbgprintf("BBMgr_UBIFSMPF: dtor\n");
    m_dwBlockMap.Release(m_flashapi_p);
    for (auto& page : m_fill_page) {
        if (page != nullptr) m_flashapi_p->Free(page);
        page = nullptr;
    }
    if (m_blank_page != nullptr) m_flashapi_p->Free(m_blank_page);
}

BB_REGISTER_SCHEME("UBIFS Multiple Partition Style", 282, ConstructIn<BBMgr_UBIFSMPF>);
