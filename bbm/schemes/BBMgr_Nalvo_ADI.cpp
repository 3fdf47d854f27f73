// "ADI With Nalvo System" (ID 163): the Nalvo reserved area at the top of
// the device (M + C blocks, M = m_blk_bad_max, C = "Nalvo Version" map copies)
// and a boot loader that reads the first eight blocks through a block map.
//
// Reserved area from S = device blocks - M - C: the first C good blocks carry
// the map copies, the rest are the replacement pool, taken from the device end
// down for the bad blocks between the boot area and S. The reserved-block
// array holds one Nalvo entry per reserved block: free, map block, bad, or the
// bad block a pool block replaces. Each map copy spreads the array over as
// many map pages as it needs (120 entries each), page 0 upward; later pages
// of a copy are erased-looking 0xFF pages. The map pages carry the ADI
// Hamming code of their first 512 bytes and the spare check in their spare
// area.
//
// Logical blocks: 0-7 go through the boot-loader block map (the good blocks
// from block 0 up); the C blocks right after the image's user blocks are the
// map copies; every other block is itself or its replacement.
#include <cstdio>
#include <cstring>
#include <utility>

#include "bbm/BadBlockMgr.h"
#include "bbm/formats/NalvoMapPage.h"
#include "bbm/ReserveReplacement.h"
#include "bbm/SchemePages.h"
#include "ecc/EccSpareGen.h"
#include "ecc/XsrSectorEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_ADI_Nalvo : public BadBlockMgr {
public:
    static constexpr uint32_t BOOT_BLOCKS = 8;

    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return m_img_user_blks + m_map_copies; }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    virtual bool BMPBufferGenerate();
    ~BBMgr_ADI_Nalvo() override;

    uint32_t m_reserved_start_blk = 0;
    uint32_t m_reserved_blks = 0;
    uint32_t m_img_user_blks = 0;
    uint32_t m_page_bytes = 0;
    uint32_t m_rba_entries = 0;
    DutArrays<uint32_t> m_rba_array_p;
    SchemePages m_blank_page_p;
    SchemePages m_map_page_p;
    DutArrays<uint32_t> m_boot_map_p;
    DutArrays<uint32_t> m_map_blk_p;
    uint32_t m_boot_map_entries = BOOT_BLOCKS;
    uint32_t m_boot_code_blks = 0;
    uint32_t m_map_copies = 0;

    void SetSpareAreaValues(const uint8_t* main, uint8_t* spare) const;

private:
    void CheckLayout() const;
    void BootLoaderBlockMapGenerate();
    void PlaceMapCopies(int dut);
    bool IsMapCopy(uint32_t logical) const {
        return logical >= m_img_user_blks && logical - m_img_user_blks < m_map_copies;
    }
    void SwapEndianBuff(uint8_t* page) const {
        for (uint32_t j = 0; j + 1 < m_page_bytes; j += 2) std::swap(page[j], page[j + 1]);
    }
};

void BBMgr_ADI_Nalvo::Initialize() {
    BadBlockMgr::Initialize();
    SFValueGetPrivate("Nalvo Version", &m_map_copies, __LINE__, __FILE_NAME__);
    if (m_map_copies == 0) m_map_copies = 2;
    SFValueGetPrivate("BootCode SizeBlock", &m_boot_code_blks, __LINE__, __FILE_NAME__);
    for (auto& listed : m_bad_blk_listed) listed = 0;
    CheckLayout();

    const uint32_t m = m_blk_bad_max;
    m_reserved_start_blk = m_dev_blocks - m - m_map_copies;
    m_reserved_blks = m + m_map_copies;
    m_img_user_blks = m_img_blocks - m_reserved_blks;
    m_page_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    m_rba_entries = m_reserved_blks;
    m_rba_array_p.Allocate(m_flashapi_p, m_rba_entries, 0xFFFFFFFF);
    m_blank_page_p.Allocate(m_flashapi_p, 1, m_page_bytes, 0xFF);
    m_map_page_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_bytes, 0xFF);
    m_boot_map_p.Allocate(m_flashapi_p, m_boot_map_entries, 0xFFFFFFFF);
    m_map_blk_p.Allocate(m_flashapi_p, m_map_copies, 0xFFFFFFFF);

    if (m_dev_blocks < m_img_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");

    for (uint32_t b = m_boot_code_blks; b < BOOT_BLOCKS; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();
    for (uint32_t c = 0; c < m_map_copies; ++c) {
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_img_user_blks + c, 1);
        m_flashapi_p->BlockEnableSet(BLOCK_ERASE, m_img_user_blks + c, 1);
    }
    m_flashapi_p->BlockEnableCommit();
}

// The settings must leave room for the boot area, the reserved area and the
// image's user blocks, and a map block for every map page of a copy; the map page needs a 16-byte spare area behind 512
// main bytes.
void BBMgr_ADI_Nalvo::CheckLayout() const {
    auto refuse = [](uint16_t line, const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text); };
    if (m_boot_code_blks > BOOT_BLOCKS) refuse(__LINE__, "BootCode SizeBlock above 8 is not supported.");
    const uint64_t reserved = uint64_t{m_blk_bad_max} + m_map_copies;
    if (reserved + BOOT_BLOCKS > m_dev_blocks)
        refuse(__LINE__, "Nalvo Version: the reserved area does not fit the device.");
    if (reserved + BOOT_BLOCKS > m_img_blocks)
        refuse(__LINE__, "Nalvo Version: the reserved area leaves no image blocks.");
    // Every copy must hold the whole map: one page for each 120 entries, within its block.
    const uint64_t map_pages = (reserved + nalvo::kMapEntries - 1) / nalvo::kMapEntries;
    if (map_pages > m_pages_per_blk)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Nalvo Version: the map of %llu reserved blocks needs %llu pages, more than the %u pages of a block.",
              static_cast<unsigned long long>(reserved), static_cast<unsigned long long>(map_pages),
              static_cast<unsigned>(m_pages_per_blk));
    if (m_page_size * m_dev_word_size < nalvo::kMapPageBytes || m_spare_sz_words * m_dev_word_size < 16)
        refuse(__LINE__, "ADI With Nalvo System needs pages of at least 512 main and 16 spare bytes.");
}

uint32_t BBMgr_ADI_Nalvo::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
    return m_page_size + (m_prog_spare || IsMapCopy(block) ? m_spare_sz_words : 0);
}

bool BBMgr_ADI_Nalvo::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool no_socket_left = false;
    const uint32_t padding = BOOT_BLOCKS - m_boot_code_blks;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t in_boot = ListedBad(i).CountIn(1, BOOT_BLOCKS);
        if (in_boot <= padding) continue;
        no_socket_left |= FailSocketF(
            i, "There are too many bad blocks in boot partition on the device need:%d blocks of padding on DUT%d \n",
            static_cast<int>(padding), static_cast<int>(SocketNumChange(i + 1)));
    }
    if (no_socket_left) return true;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_Nalvo::BootLoaderBlockMapGenerate() {
    m_boot_map_p.Fill(0xFFFFFFFF);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint32_t phys = 0;
        for (uint32_t e = 0; e < m_boot_map_entries && phys < m_dev_blocks; ++e, ++phys) {
            while (phys < m_dev_blocks && ListedBad(i).Has(phys)) ++phys;
            m_boot_map_p[i][e] = phys;
        }
    }
}

// Map copy c on the c-th good block from S up; every bad block of the
// reserved area is marked bad at its own entry.
void BBMgr_ADI_Nalvo::PlaceMapCopies(int dut) {
    uint32_t* array = m_rba_array_p[dut];
    uint32_t block = m_reserved_start_blk;
    for (uint32_t c = 0; c < m_map_copies; ++c, ++block) {
        while (block < m_dev_blocks && ListedBad(dut).Has(block)) ++block;
        m_map_blk_p[dut][c] = block;
        if (block < m_dev_blocks) array[block - m_reserved_start_blk] = nalvo::kMapBlock;
    }
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        if (b >= m_reserved_start_blk && b < m_dev_blocks) array[b - m_reserved_start_blk] = nalvo::kBad;
    }
}

bool BBMgr_ADI_Nalvo::BMPBufferGenerate() {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint32_t* array = m_rba_array_p[i];
        for (uint32_t e = 0; e < m_rba_entries; ++e) array[e] = nalvo::kFree;
        PlaceMapCopies(i);
        // The pool lies above the last map copy; the boot blocks have the boot map instead.
        const uint32_t floor = m_map_blk_p[i][m_map_copies - 1] + 1;
        AssignReplacementsFromTop(*this, i, m_dev_blocks - 1, floor, m_reserved_start_blk, BOOT_BLOCKS);
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const BadBlkTable& e = m_bad_blk_table[i][k];
            if (e.replace_blk != e.bad_blk) array[e.replace_blk - m_reserved_start_blk] = e.bad_blk;
        }
    }
    return false;
}

void BBMgr_ADI_Nalvo::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (logical < BOOT_BLOCKS) {
            phys[i] = m_boot_map_p[i][logical];
            continue;
        }
        if (IsMapCopy(logical)) {
            phys[i] = m_map_blk_p[i][logical - m_img_user_blks];
            continue;
        }
        phys[i] = logical;
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const BadBlkTable& e = m_bad_blk_table[i][k];
            if (e.bad_blk != logical) continue;
            phys[i] = e.replace_blk;
            dbgprintf("Skt#%d: Blk#%d replaced by Blk#%d\n", i, static_cast<int>(logical), static_cast<int>(phys[i]));
        }
    }
}

void BBMgr_ADI_Nalvo::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    if (!IsMapCopy(block)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const uint32_t copy = block - m_img_user_blks;
    const uint32_t pages_per_copy = (m_rba_entries + nalvo::kMapEntries - 1) / nalvo::kMapEntries;
    const uint64_t first_entry = uint64_t{page} * nalvo::kMapEntries;
    if (first_entry >= m_rba_entries) {
        m_blank_page_p.HandOutCommon(0, mode, data);
        return;
    }
    const bool swap = m_dev_word_size == 2 && m_flashapi_p->ByteOrderGet(8) == 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* buf = m_map_page_p[i];
        m_map_page_p.Fill(i, 0xFF);
        const uint32_t count = static_cast<uint32_t>(m_rba_entries - first_entry);
        nalvo::WriteMapPage(buf, page + copy * pages_per_copy, page, m_rba_array_p[i] + first_entry,
                            count < nalvo::kMapEntries ? count : nalvo::kMapEntries);
        SetSpareAreaValues(buf, buf + m_page_size * m_dev_word_size);
        if (swap) SwapEndianBuff(buf);
    }
    m_map_page_p.HandOutPerDut(mode, data);
}

void BBMgr_ADI_Nalvo::SetSpareAreaValues(const uint8_t* main, uint8_t* spare) const {
    std::memset(spare, 0xFF, 8);
    xsr::AdiSectorEcc(main, spare + 8, m_dev_word_size);
    uint8_t check[3];
    ECC_SpareGen(spare + 2, check);
    spare[11] = check[0];
    spare[12] = check[1];
    spare[13] = 0xFF;
    spare[14] = check[2];
    spare[15] = 0xFF;
}

BBMgr_ADI_Nalvo::~BBMgr_ADI_Nalvo() {
    m_rba_array_p.Release(m_flashapi_p);
    m_blank_page_p.Release(m_flashapi_p);
    m_map_page_p.Release(m_flashapi_p);
    m_boot_map_p.Release(m_flashapi_p);
    m_map_blk_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("ADI With Nalvo System", 163, ConstructIn<BBMgr_ADI_Nalvo>);
