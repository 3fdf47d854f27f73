// "Multi bad block scheme multi partition style" (ID 249), for 2048-byte main
// areas: partitions 0 .. B ("ALG_MBBS: BBS 0 partition") hold a boot loader
// kept in place in groups of blocks ("MBBS BCH4: Blocks Group for U-Boot",
// each group needs one good block); the rest skip bad blocks inside each
// partition. Page 0 of two blocks near the device end holds each socket's
// bad-block table: the primary ("Bbt0", logical block m_dev_blocks - 1) on the
// first good block downward from "BB-Table location", the mirror ("1tbB",
// logical m_dev_blocks - 2) on the next one. Tables found on the devices at
// power-up give the bad blocks and are kept, their version one higher.
//
// Table page, logical form: bytes 0-2047 2 bits per block (block 4b+k in bits
// 2k, 2k+1 of byte b; 11 good, 00 bad), spare bytes 8s .. 8s+7 the 4-bit BCH
// parity of main bytes 512s .. 512s+511, spare 56-59 the signature, spare 60
// the version. On flash each 512-byte sector is followed by its parity, then
// spare bytes 32 to the end; x16 devices swap the bytes of each word.
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_MbbsMPF.h"
#include "ecc/BchM13T4.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kUbootGroup = "MBBS BCH4: Blocks Group for U-Boot";
const char* const kInitVersion = "MBBS BCH4: BB-Table Init Version";
const char* const kTableLocation = "BB-Table location";
const char* const kTableReserved = "BB-Table reserved block number";

constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSectors = kMainBytes / kSectorBytes;
constexpr uint32_t kParityBytes = 8;
constexpr uint32_t kSpareCarried = kSectors * kParityBytes;  // spare bytes below this are parity
constexpr uint32_t kSignatureAt = kMainBytes + 56;
constexpr uint32_t kVersionAt = kMainBytes + 60;
constexpr uint32_t kSpareNeed = 61;
constexpr uint32_t kBlocksPerByte = 4;
constexpr uint32_t kListedGoodBlocks = 20;  // must-be-good entries named in the log

}  // namespace

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_MbbsMPF {
public:
    static const char m_sTableMagic[2][5];
    static const uint8_t m_saBBMark[kBlocksPerByte];

    using BBMgr_MbbsMPF::BBMgr_MbbsMPF;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_bbt_reserved); }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_MBBS_MPF_BCH4() override;

    void ConvertLogicPageToPhysicalPage(const uint8_t* logic, uint8_t* phys) const;
    void ConvertPhysicalPageToLogicPage(const uint8_t* phys, uint8_t* logic) const;

    uint32_t m_bbs_part = 0;
    uint8_t* m_must_be_good = nullptr;
    uint32_t m_bbt_location = m_dev_blocks - 1;
    uint32_t m_bbt_reserved = 4;
    uint32_t m_uboot_group = 3;
    uint32_t m_bbt_init_version = 0;
    uint8_t m_bbt_version_reset = 0;
    SchemePages m_bbt_logic_page;
    SchemePages m_bbt_phys_page;
    uint8_t m_BBTExist = 0;  // bit i: DUT i's table found, or DUT i takes no part

private:
    void CheckGeometry() const;
    void ReadUbootGroup();
    void ReadTableSettings();
    void SwitchOnTableBlocks();
    void ReadMustBeGood();
    bool SocketActive(int dut) const { return m_flashapi_p->SocketStateGet(4 - dut) == SOCKET_ACTIVE; }
    bool TableFound(int dut) const { return (m_BBTExist & (1u << dut)) != 0; }
    // The logical page's signature, parity codes and bits agree.
    bool TableChecks(const uint8_t* logic) const;
    void ComputeParities(uint8_t* logic) const;
    void MapTableBlocks(int dut);
    void CreateBBT(int dut);
};

const char BBMgr_MBBS_MPF_BCH4::m_sTableMagic[2][5] = {"Bbt0", "1tbB"};
const uint8_t BBMgr_MBBS_MPF_BCH4::m_saBBMark[kBlocksPerByte] = {0xFC, 0xF3, 0xCF, 0x3F};

void BBMgr_MBBS_MPF_BCH4::CheckGeometry() const {
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareNeed)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "This BBM only support large page device.");
    if (kBlocksPerByte * kMainBytes < m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BBTable format is wrong.");
}

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BadBlockMgr::Initialize();
    CheckGeometry();
    ReadMbbsPartitions(true);
    m_bbs_part = ReadBoundary(0, 0);
    m_flashapi_p->BlockEnableCommit();
    dbgprintf("BBS %d End block 0x%X\n", static_cast<int>(m_bbs_part), m_part_end[m_bbs_part]);
    RequireDefined(m_bbs_part);
    ReadUbootGroup();
    m_bbt_init_version = 0;
    m_flashapi_p->SFValueGet(kInitVersion, &m_bbt_init_version);
    dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", static_cast<int>(m_bbt_init_version));
    m_bbt_version_reset = m_bbt_init_version != 0 ? 1 : 0;
    dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", m_bbt_version_reset);
    SwitchOffGapBlocks(GapRules{});
    ReadTableSettings();
    SwitchOnTableBlocks();

    m_maps.Allocate();
    m_bad_flags.Allocate(m_flashapi_p, m_dev_blocks, 0);
    m_bbt_logic_page.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    m_bbt_phys_page.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    if (m_must_be_good == nullptr) m_must_be_good = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    if (m_must_be_good == nullptr) FailAllocation();
    std::memset(m_must_be_good, 0, m_dev_blocks);
    ReadMustBeGood();
}

void BBMgr_MBBS_MPF_BCH4::ReadUbootGroup() {
    m_uboot_group = 3;
    m_flashapi_p->SFValueGet(kUbootGroup, &m_uboot_group);
    // A group of no blocks cannot hold the boot loader.
    if (m_uboot_group == 0 || m_part_length[m_bbs_part] % m_uboot_group != 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "U-Boot Size must be multiple of Blocks Group.");
    dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", static_cast<int>(m_uboot_group));
}

void BBMgr_MBBS_MPF_BCH4::ReadTableSettings() {
    m_bbt_location = m_dev_blocks - 1;
    m_bbt_reserved = 4;
    m_flashapi_p->SFValueGet(kTableLocation, &m_bbt_location);
    dbgprintf("BB-Table location %d\n", static_cast<int>(m_bbt_location));
    m_flashapi_p->SFValueGet(kTableReserved, &m_bbt_reserved);
    dbgprintf("BB-Table reserved block number %d\n", static_cast<int>(m_bbt_reserved));
    if (m_bbt_location >= m_dev_blocks || m_bbt_reserved - 1 > m_bbt_location || m_bbt_reserved < 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BB-Table location or reserved block number error.");
}

void BBMgr_MBBS_MPF_BCH4::SwitchOnTableBlocks() {
    for (uint32_t block : {m_dev_blocks - 1, m_dev_blocks - 2}) {
        if (m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, block)) {
            EvtLogf("Warning: BBT reserved block %d may be replaced with BBT information!\n", static_cast<int>(block));
        }
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, block, 1);
    }
    m_flashapi_p->BlockEnableCommit();
}

void BBMgr_MBBS_MPF_BCH4::ReadMustBeGood() {
    m_flashapi_p->EvtLogPost("Good block information start");
    for (uint32_t n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Good Block %d number", static_cast<int>(n));
        uint32_t v = 0;
        if (!m_flashapi_p->SFValueGet(name, &v)) break;
        if (v >= m_dev_blocks) continue;
        m_must_be_good[v] = 1;
        if (n < kListedGoodBlocks)
            EvtLogf("%d. block %d must be good", static_cast<int>(n), static_cast<int>(v));
        else if (n == kListedGoodBlocks)
            m_flashapi_p->EvtLogPost("Only 20 items listed");
    }
    m_flashapi_p->EvtLogPost("Good block information end");
}

// ---------------------------------------------------------------- table pages

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const uint8_t* logic, uint8_t* phys) const {
    if (logic == nullptr || phys == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "ConvertLogicPageToPhysicalPage() Parameter error");
    for (uint32_t s = 0; s < kSectors; ++s) {
        std::memcpy(phys + s * (kSectorBytes + kParityBytes), logic + s * kSectorBytes, kSectorBytes);
        std::memcpy(phys + s * (kSectorBytes + kParityBytes) + kSectorBytes, logic + kMainBytes + s * kParityBytes,
                    kParityBytes);
    }
    std::memcpy(phys + kMainBytes + kSpareCarried, logic + kMainBytes + kSpareCarried,
                m_spare_sz_bytes - kSpareCarried);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const uint8_t* phys, uint8_t* logic) const {
    if (logic == nullptr || phys == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "ConvertPhysicalPageToLogicPage() Parameter error");
    for (uint32_t s = 0; s < kSectors; ++s) {
        std::memcpy(logic + s * kSectorBytes, phys + s * (kSectorBytes + kParityBytes), kSectorBytes);
        std::memcpy(logic + kMainBytes + s * kParityBytes, phys + s * (kSectorBytes + kParityBytes) + kSectorBytes,
                    kParityBytes);
    }
    std::memcpy(logic + kMainBytes + kSpareCarried, phys + kMainBytes + kSpareCarried,
                m_spare_sz_bytes - kSpareCarried);
}

void BBMgr_MBBS_MPF_BCH4::ComputeParities(uint8_t* logic) const {
    for (uint32_t s = 0; s < kSectors; ++s)
        BCH_4bits_m13(logic + s * kSectorBytes, logic + kMainBytes + s * kParityBytes, kSectorBytes, kParityBytes);
}

bool BBMgr_MBBS_MPF_BCH4::TableChecks(const uint8_t* logic) const {
    const uint8_t* signature = logic + kSignatureAt;
    if (std::memcmp(signature, m_sTableMagic[0], 4) != 0 && std::memcmp(signature, m_sTableMagic[1], 4) != 0)
        return false;
    // A table is trusted only when every sector's code checks.
    for (uint32_t s = 0; s < kSectors; ++s) {
        uint8_t parity[kParityBytes];
        BCH_4bits_m13(logic + s * kSectorBytes, parity, kSectorBytes, kParityBytes);
        if (std::memcmp(parity, logic + kMainBytes + s * kParityBytes, kParityBytes) != 0) return false;
    }
    return true;
}

// ---------------------------------------------------------------- table scan

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    m_BBTExist = 0xF0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!SocketActive(i)) m_BBTExist |= static_cast<uint8_t>(1u << i);
        m_bbt_logic_page.Fill(i, 0xFF);
        m_bbt_phys_page.Fill(i, 0xFF);
    }
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", m_BBTExist);
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
    block = static_cast<int>(m_bbt_location) - index;
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, uint16_t** data) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (TableFound(i)) continue;
        uint8_t* phys = m_bbt_phys_page[i];
        uint8_t* logic = m_bbt_logic_page[i];
        TableWordsToBytes(data[i], m_page_sz_words, m_dev_word_size, phys);
        ConvertPhysicalPageToLogicPage(phys, logic);
        BBMgr_SwapEndian(logic, m_page_sz_bytes, nullptr, 0);
        if (!TableChecks(logic)) {
            // Not a table (or a damaged one): nothing of it is kept.
            std::memset(logic, 0xFF, m_page_sz_bytes);
            continue;
        }
        dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", i);
        m_BBTExist |= static_cast<uint8_t>(1u << i);
    }
    return (m_BBTExist & 0x0F) != 0x0F ? 1 : 0;
}

bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(uint8_t* info) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", m_BBTExist);
    if (info == nullptr || (m_BBTExist & 0x0F) != 0x0F) return false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!SocketActive(i)) continue;
        const uint8_t* logic = m_bbt_logic_page[i];
        for (uint32_t b = 0; b < m_dev_blocks; ++b) {
            const uint32_t bits = logic[b / kBlocksPerByte] >> (2 * (b % kBlocksPerByte)) & 3u;
            if (bits == 0) info[b] = static_cast<uint8_t>(info[b] | 1u << i);
        }
    }
    return true;
}

// ---------------------------------------------------------------- mapping

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    uint16_t mask = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* flags = m_bad_flags[i];
        std::memset(flags, 0, m_dev_blocks);
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const uint32_t b = m_bad_blk_table[i][k].bad_blk;
            if (b >= m_dev_blocks) continue;
            flags[b] = 1;
            if (m_must_be_good[b] == 0) continue;
            EvtLogf("Dut %d found bad block at %d", i, static_cast<int>(b));
            mask = static_cast<uint16_t>(mask | 1u << i);
            break;
        }
    }
    if (mask != 0 && m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, static_cast<uint8_t>(mask), 0, 0xFF) == 0)
        return true;
    m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_maps.Clear(i);
        for (uint32_t n = 0; n <= m_bbs_part; ++n)
            if (!MapInPlace(i, n, m_uboot_group, false, true)) break;
        for (uint32_t n = m_bbs_part + 1; n < PARTITIONS; ++n)
            if (IsPartitionUsed(n)) MapSkipped(i, n);
        MapTableBlocks(i);
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) CreateBBT(i);
    return false;
}

void BBMgr_MBBS_MPF_BCH4::MapTableBlocks(int dut) {
    const uint8_t* bad = m_bad_flags[dut];
    uint32_t found = 0;
    for (uint32_t k = 0; k < m_bbt_reserved && found < 2; ++k) {
        const uint32_t b = m_bbt_location - k;
        if (bad[b] != 0) continue;
        m_maps.Set(dut, m_dev_blocks - 1 - found, b);
        ++found;
    }
    if (found != 0) return;
    FailSocketF(dut, "Not enough blocks to store BBTable on SKT %d \n", static_cast<int>(SocketNumChange(dut + 1)));
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT(int dut) {
    uint8_t* logic = m_bbt_logic_page[dut];
    ++logic[kVersionAt];
    dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", dut, logic[kVersionAt]);
    if (!TableFound(dut)) {
        std::memset(logic, 0xFF, m_page_sz_bytes);
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", dut);
        const uint8_t* bad = m_bad_flags[dut];
        for (uint32_t b = 0; b < m_dev_blocks; ++b)
            if (bad[b] != 0) logic[b / kBlocksPerByte] &= m_saBBMark[b % kBlocksPerByte];
    }
    if (m_bbt_version_reset != 0) logic[kVersionAt] = static_cast<uint8_t>(m_bbt_init_version);
}

// ---------------------------------------------------------------- pages

void BBMgr_MBBS_MPF_BCH4::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block + 2 < m_dev_blocks) {
        BBMgr_MbbsMPF::PageDataGet(block, page, mode, data, window);
        return;
    }
    // The table blocks take nothing from the image: page 0 is the table, the others stay erased.
    const uint32_t j = m_dev_blocks - 1 - block;
    mode = DATA_MODE_COMMON;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    if (page != 0) return;
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_maps.At(i, block) == BlockMaps::UNMAPPED) continue;
        uint8_t* logic = m_bbt_logic_page[i];
        std::memcpy(logic + kSignatureAt, m_sTableMagic[j], 4);
        ComputeParities(logic);
        ConvertLogicPageToPhysicalPage(logic, m_bbt_phys_page[i]);
        BBMgr_SwapEndian(m_bbt_phys_page[i], m_page_sz_bytes, nullptr, 0);
        data[i] = m_bbt_phys_page[i];
    }
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    m_bbt_logic_page.Release(m_flashapi_p);
    m_bbt_phys_page.Release(m_flashapi_p);
    if (m_must_be_good != nullptr) m_flashapi_p->Free(m_must_be_good);
}

BB_REGISTER_SCHEME("Multi bad block scheme multi partition style", 249, ConstructIn<BBMgr_MBBS_MPF_BCH4>);
