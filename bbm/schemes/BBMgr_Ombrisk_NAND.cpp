// "Ombrisk NAND" (ID 174): the image's data blocks in place, each bad one
// replaced from a pool just below the top of the device, and five marked
// table blocks on the five highest good blocks: three copies of a 2-bit bad
// block table (BBT, 11 good, 00 bad) and two copies of a 16-bit block map
// (BBM: a bad block's replacement as its offset in the pool, 0xFFFF none).
//
// With T = image blocks - m_blk_bad_max: logical 0 .. T - 6 are data,
// T - 5 .. T - 1 the table blocks ("fN0i", "bB0t", "t1Bb" BBT; "bB0m",
// "m1Bb" BBM, from the top down). The last m_blk_bad_max image blocks have no
// place in the layout and are not programmed. Table pages carry the 3-byte
// Hamming code of each 512-byte sector at spare byte 40 + 3 s (in the
// little-endian byte view), page 0 also spare byte 1 = 0 and its marker in
// the page's last four bytes.
#include <cstdio>
#include <cstring>

#include "bbm/BBMarkTemplate.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "ecc/Hamming3Byte.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char BBM1_MARKER[] = "m1Bb";
const char BBM0_MARKER[] = "bB0m";
const char BBT1_MARKER[] = "t1Bb";
const char BBT0_MARKER[] = "bB0t";
const char NFI_MARKER[] = "fN0i";

constexpr uint32_t kTableBlocks = 5;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kCodesAt = 40;  // spare byte of sector 0's code
constexpr uint32_t kTemplateEntries = 64;
constexpr uint32_t kMaxDeviceBlocks = 8192;

}  // namespace

class BBMgr_Ombrisk_NAND : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override { return ImageBlocksWithinAllowance(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    uint16_t* GetSpecialBBmark() override { return m_SpecialMark.Codes(); }
    ~BBMgr_Ombrisk_NAND() override;

    virtual void MapTableGenerate();
    virtual uint32_t FindReplacement(uint32_t bad_block, uint32_t index, int dut);
    virtual void UPDATE_BBT(uint32_t block, uint8_t* bbt);
    virtual uint16_t UPDATE_BBM(uint32_t block, uint8_t* bbm, uint32_t replacement);
    virtual void InsertTableMarker(uint32_t logical, uint8_t* page);
    // Refuses a job whose data-file check would refuse the table pages (553).
    void CheckTableMarkerAgainstTemplate();

    uint8_t* m_BlankPage_p = nullptr;
    uint32_t m_dwBBTPages = 0;
    uint32_t m_dwBBMPages = 0;
    uint16_t m_wMarkerLen = 4;
    uint32_t m_dwRsvAnchor = 0;
    uint8_t* m_BBT_p[MAX_SOCKET_NUM] = {};
    uint8_t* m_BBM_p[MAX_SOCKET_NUM] = {};
    BBMarkTemplate m_SpecialMark;

private:
    uint32_t MainBytes() const { return m_page_size * m_dev_word_size; }
    uint32_t TableStart() const { return m_img_blocks - m_blk_bad_max; }  // T
    uint32_t PoolStart() const { return m_dwRsvAnchor - 4; }
    uint8_t* TakeImage(uint32_t bytes, const char* failure);
    void CheckLayout() const;
    void StoreSectorCodes(uint8_t* page) const;
    // The n-th good block (n from 1) from the device's top down on DUT `dut`.
    uint32_t GoodFromTop(int dut, uint32_t n) const;
};

uint8_t* BBMgr_Ombrisk_NAND::TakeImage(uint32_t bytes, const char* failure) {
    auto* p = static_cast<uint8_t*>(m_flashapi_p->Malloc(bytes));
    if (p == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, failure);
    std::memset(p, 0xFF, bytes);
    return p;
}

void BBMgr_Ombrisk_NAND::Initialize() {
    BadBlockMgr::Initialize();
    const uint32_t main = MainBytes();
    m_dwBBTPages = (m_dev_blocks + 4 * main - 1) / (4 * main);
    const uint32_t bbm = 2 * m_dev_blocks / main;
    m_dwBBMPages = bbm + (bbm < 1024 && m_page_size > 512 ? 1 : 0);
    m_dwRsvAnchor = m_dev_blocks - m_blk_bad_max - 1;
    CheckLayout();

    if (m_BlankPage_p == nullptr) m_BlankPage_p = TakeImage(m_page_sz_bytes, "Unable to allocate Blank Page memory");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_BBM_p[i] == nullptr)
            m_BBM_p[i] = TakeImage(m_dwBBMPages * m_page_sz_bytes, "Unable to allocate BBM table memory");
        if (m_BBT_p[i] == nullptr)
            m_BBT_p[i] = TakeImage(m_dwBBTPages * m_page_sz_bytes, "Unable to allocate BBT table memory");
    }
    if (m_img_blocks > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    // A template the heap cannot supply is error 553: the scheme always claims one.
    BuildQmpMarkTemplate(m_SpecialMark, *this, kTemplateEntries);
    CheckTableMarkerAgainstTemplate();

    // Image blocks behind the table blocks have no place in the layout.
    for (uint32_t l = TableStart(); l < NumBlocksProgGet(); ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 0);
    m_flashapi_p->BlockEnableCommit();
}

// The layout needs the five table blocks and the pool on the device, the
// tables within one block, and room for the sector codes before the marker.
void BBMgr_Ombrisk_NAND::CheckLayout() const {
    auto refuse = [](uint16_t line, const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text); };
    if (uint64_t{m_blk_bad_max} + kTableBlocks + 1 > m_img_blocks || uint64_t{m_blk_bad_max} + 5 > m_dev_blocks)
        refuse(__LINE__, "Ombrisk NAND: the image leaves no room for the five table blocks.");
    if (m_dwBBMPages > m_pages_per_blk || m_dwBBTPages > m_pages_per_blk)
        refuse(__LINE__, "BBM table is larger than one block");
    const uint32_t sectors = MainBytes() / kSectorBytes;
    if (sectors != 0 && kCodesAt + 3 * sectors + m_wMarkerLen > m_spare_sz_words * m_dev_word_size)
        refuse(__LINE__, "Ombrisk NAND: the spare area has no room for the table page codes.");
}

bool BBMgr_Ombrisk_NAND::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) {
        const uint32_t t = TableStart();
        if (t > 4)
            for (uint32_t l = t - kTableBlocks; l < t; ++l) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, l, 1);
        for (uint32_t b = m_dwRsvAnchor + 1; b < m_dev_blocks; ++b) {
            m_flashapi_p->BlockEnableSet(BLOCK_ERASE, b, 1);
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
        }
        MapTableGenerate();
    }
    m_flashapi_p->BlockEnableCommit();
    return stop;
}

void BBMgr_Ombrisk_NAND::MapTableGenerate() {
    if (m_dev_blocks > kMaxDeviceBlocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BBM table is larger than one block");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::memset(m_BBM_p[i], 0xFF, m_dwBBMPages * m_page_sz_bytes);
        std::memset(m_BBT_p[i], 0xFF, m_dwBBTPages * m_page_sz_bytes);
        for (uint32_t j = 0; j < m_bad_blk_listed[i]; ++j) {
            BadBlkTable& e = m_bad_blk_table[i][j];
            e.replace_blk = e.bad_blk;
            UPDATE_BBT(e.bad_blk, m_BBT_p[i]);
            if (e.bad_blk + 5 > m_dwRsvAnchor) continue;
            e.replace_blk = FindReplacement(e.bad_blk, static_cast<uint16_t>(j), i);
            UPDATE_BBM(e.bad_blk, m_BBM_p[i], e.replace_blk);
        }
    }
}

uint32_t BBMgr_Ombrisk_NAND::FindReplacement(uint32_t, uint32_t index, int dut) {
    return SkipListedBadBlocks(dut, PoolStart() + index, PoolStart());
}

void BBMgr_Ombrisk_NAND::UPDATE_BBT(uint32_t block, uint8_t* bbt) {
    const uint32_t main = MainBytes();
    const uint32_t per_page = 4 * main;
    if (block / per_page >= m_dwBBTPages) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Bad BBT table");
    uint8_t* page = bbt + (block / per_page) * m_page_sz_bytes;
    if (m_dev_word_size == 1) {
        page[(block / 4) % main] &= static_cast<uint8_t>(~(3u << (2 * (block % 4))));
        return;
    }
    // One device word per eight blocks, stored high byte first.
    const uint32_t word = (block / 8) % (main / 2);
    const uint32_t bit = 2 * (block % 8);
    uint8_t& byte = page[2 * word + (bit < 8 ? 1 : 0)];
    byte &= static_cast<uint8_t>(~(3u << (bit % 8)));
}

uint16_t BBMgr_Ombrisk_NAND::UPDATE_BBM(uint32_t block, uint8_t* bbm, uint32_t replacement) {
    const uint32_t main = MainBytes();
    const uint16_t value = static_cast<uint16_t>(replacement - PoolStart());
    uint8_t* entry = bbm + (block / (main / 2)) * m_page_sz_bytes + (2 * block) % main;
    const bool low_first = m_dev_word_size == 1;
    entry[0] = static_cast<uint8_t>(low_first ? value : value >> 8);
    entry[1] = static_cast<uint8_t>(low_first ? value >> 8 : value);
    return value;
}

// On a 16-bit device spare byte 1, which the table pages' page 0 sets to 0,
// is the second byte of mark word 0. A template judging that byte (the
// default SBM_AND_0000, or SBM_AND_FF00) makes the data-file check refuse the
// scheme's own table pages; "Bad Block Mark Masks" 2 with "Special BB Mark
// Valid" judges the first byte only, which the table pages leave erased, and
// the later mark scan does the same with "BB: mark mask" 0x00FF.
void BBMgr_Ombrisk_NAND::CheckTableMarkerAgainstTemplate() {
    if (m_dev_word_size != 2 || !ImageMarkCheckOn() || !m_SpecialMark.Exists()) return;
    const uint16_t code = m_SpecialMark.Codes()[0];
    if (code < SBM_AND_0000 || code > SBM_OR_FF00) return;
    ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                "Ombrisk NAND on a 16-bit device writes 0 to spare byte 1 of its table pages, in the bad block mark "
                "word: set \"Bad Block Mark Masks\" to 2 with \"Special BB Mark Valid\" 1 (and \"BB: mark mask\" "
                "0x00FF), or \"Check BB Marker In DataFile\" to 0");
}

void BBMgr_Ombrisk_NAND::InsertTableMarker(uint32_t logical, uint8_t* page) {
    static const char* const kMarkers[] = {nullptr, BBM1_MARKER, BBM0_MARKER, BBT1_MARKER, BBT0_MARKER, NFI_MARKER};
    page[MainBytes() + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_wMarkerLen, kMarkers[TableStart() - logical], m_wMarkerLen);
}

// Codes in the little-endian byte view: on a 16-bit device byte i of that
// view is byte i ^ 1 of the buffer. A lone last sector leaves its word's
// other half 0xFF.
void BBMgr_Ombrisk_NAND::StoreSectorCodes(uint8_t* page) const {
    const uint32_t sectors = MainBytes() / kSectorBytes;
    const uint32_t swap = m_dev_word_size == 2 ? 1 : 0;
    uint8_t* spare = page + MainBytes();
    for (uint32_t s = 0; s < sectors; ++s) {
        uint8_t code[3];
        ECC_Hamming_3BYTE(page + s * kSectorBytes, code, m_dev_word_size);
        for (uint32_t j = 0; j < 3; ++j) spare[(kCodesAt + 3 * s + j) ^ swap] = code[j];
    }
}

uint32_t BBMgr_Ombrisk_NAND::GoodFromTop(int dut, uint32_t n) const {
    uint32_t block = m_dev_blocks;
    while (n > 0 && block > 0) {
        --block;
        if (!ListedBad(dut).Has(block)) --n;
    }
    return block;
}

void BBMgr_Ombrisk_NAND::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    const uint32_t t = TableStart();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = logical;
        if (logical + kTableBlocks < t) {
            if (const BadBlkTable* e = ListedBad(i).FindLast(logical)) phys[i] = e->replace_blk;
        } else if (logical < t) {
            phys[i] = GoodFromTop(i, logical + 6 - t);
        }
    }
}

void BBMgr_Ombrisk_NAND::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
    const uint32_t t = TableStart();
    if (block + kTableBlocks < t || block >= t) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    const bool bbm = block + 2 >= t;
    const uint32_t pages = bbm ? m_dwBBMPages : m_dwBBTPages;
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (page >= pages) {
            data[i] = m_BlankPage_p;
            continue;
        }
        uint8_t* p = (bbm ? m_BBM_p[i] : m_BBT_p[i]) + page * m_page_sz_bytes;
        if (MainBytes() >= kSectorBytes) StoreSectorCodes(p);
        if (page == 0) InsertTableMarker(block, p);
        data[i] = p;
    }
}

BBMgr_Ombrisk_NAND::~BBMgr_Ombrisk_NAND() {
    if (m_BlankPage_p != nullptr) m_flashapi_p->Free(m_BlankPage_p);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_BBT_p[i] != nullptr) m_flashapi_p->Free(m_BBT_p[i]);
        if (m_BBM_p[i] != nullptr) m_flashapi_p->Free(m_BBM_p[i]);
    }
}

BB_REGISTER_SCHEME("Ombrisk NAND", 174, ConstructIn<BBMgr_Ombrisk_NAND>);
