// "Skip MPF QKLL" (ID 237): bad blocks skipped inside 16 partitions ("QMP
// Partition N Start/End/Length/Attribute", all required); only block 0 and
// each partition's data blocks are programmed. Block 0 carries per socket a
// bad-block list page (pages 0 to 2) and a status page (page 3), both built
// in the host's work space:
//
//   list page:   BA DD B1 0C, count c (BE16), c listed blocks (BE16 each,
//                in list order), CRC-16 of the bytes before it (low byte first)
//   status page: "STAT", c (BE16), 00 01, 00 01, six 00, 00 00 00 00 at 1266,
//                CRC-16 of bytes 0 to 2019 at 2020 (low byte first)
//
// Every other byte is 0xFF; spare bytes 4 + 14 s (s = 0 to 3) of both pages
// hold the 13-byte BCH-8 parity of main bytes 512 s to 512 s + 511.
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_MultiPartition.h"
#include "bbm/SchemePages.h"
#include "ecc/BchM13T8.h"
#include "ecc/Crc16_8005.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kMainBytes = 2048;  // both pages are laid out for 2048-byte main areas
constexpr uint32_t kSectors = kMainBytes / kBch8DataBytes;
constexpr uint32_t kParityStart = 4;   // spare offset of sector 0's parity
constexpr uint32_t kParityStride = 14;
constexpr uint32_t kSpareNeed = kParityStart + (kSectors - 1) * kParityStride + kBch8ParityBytes;
constexpr uint32_t kListHead = 6;      // magic and count
constexpr uint32_t kListPages = 3;     // pages 0 to 2 of block 0 carry the list page
constexpr uint32_t kStatusPage = 3;
constexpr uint32_t kStatusCrcAt = 2020;
constexpr uint32_t kStatusZerosAt = 1266;
constexpr uint8_t kListMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr uint8_t kStatusMagic[4] = {'S', 'T', 'A', 'T'};

void StoreBE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// The CRC is stored low byte first.
void StoreCrc(uint8_t* page, uint32_t length) {
    const uint16_t crc = Crc16_8005(page, length);
    page[length] = static_cast<uint8_t>(crc);
    page[length + 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace

class BBMgr_MPF_QKKL : public BBMgr_MultiPartition {
public:
    static const PartitionFamily kFamily;

    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // The reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.OnDut();

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return BBMgr_Skip::NumBlocksReadGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    ~BBMgr_MPF_QKKL() override { dbgprintf("BBMgr_MPF_QKKL: dtor\n"); }

    uint32_t m_main_bytes = m_mainarea_sz_bytes;
    uint32_t m_spare_bytes = m_spare_sz_bytes;
    uint32_t m_page_bytes = m_page_sz_bytes;
    uint32_t m_block_bytes = m_page_sz_bytes * m_pages_per_blk;
    uint32_t m_part_attribute[kPartitions] = {};  // read, not used further
    uint32_t m_ws_size = 0;
    uint8_t* m_ws_p = nullptr;

    uint8_t* ListPage(int dut) const { return m_ws_p + 2 * dut * m_page_bytes; }
    uint8_t* StatusPage(int dut) const { return ListPage(dut) + m_page_bytes; }

private:
    void CheckPageLayout() const;
    void SwitchProgramList();
    void BuildPages(int dut) const;
    void StoreParities(uint8_t* page) const;
};

const PartitionFamily BBMgr_MPF_QKKL::kFamily = {"QMP Partition", 1};

void BBMgr_MPF_QKKL::CheckPageLayout() const {
    if (m_main_bytes != kMainBytes || m_spare_bytes < kSpareNeed)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Block 0 list pages need a 2048-byte main area and 59 spare bytes per page.");
    // The list must end with its CRC inside the main area.
    if (kListHead + 2 * (uint64_t{m_blk_bad_max} + 1) + 2 > kMainBytes)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Too many bad blocks allowed for the block 0 list page.");
}

void BBMgr_MPF_QKKL::Initialize() {
    BadBlockMgr::Initialize();
    CheckPageLayout();
    ReadPartitions(kFamily, kPartitions);
    for (uint32_t n = 0; n < kPartitions; ++n) {
        char name[48];
        PartitionSettingName(n, "Attribute", name, sizeof name);
        SFValueGetPrivate(name, &m_part_attribute[n], __LINE__, __FILE_NAME__);
    }
    SwitchProgramList();
    m_ws_size = 2 * MAX_SOCKET_NUM * m_page_bytes;  // 0x4200 on 2112-byte pages
    m_ws_p = WorkSpaceOfAtLeast(m_flashapi_p, m_ws_size);
    m_maps.Allocate();
}

void BBMgr_MPF_QKKL::SwitchProgramList() {
    CheckStartAndLength();
    KeepOnlyDataBlocks(false);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
    m_flashapi_p->BlockEnableCommit();
}

bool BBMgr_MPF_QKKL::BadBlocksReadNotify() {
    const bool failed = BadBlockMgr::BadBlocksReadNotify();
    if (!failed) MapBlocks();
    // The list pages go to block 0 whichever partition holds it.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (m_maps.At(i, 0) == BlockMaps::UNMAPPED) m_maps.Set(i, 0, 0);
    std::memset(m_ws_p, 0xFF, m_ws_size);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildPages(i);
    return failed;
}

void BBMgr_MPF_QKKL::BuildPages(int dut) const {
    const uint32_t count = m_bad_blk_listed[dut];
    uint8_t* list = ListPage(dut);
    std::memcpy(list, kListMagic, sizeof kListMagic);
    StoreBE16(list + 4, count);
    for (uint32_t k = 0; k < count; ++k) StoreBE16(list + kListHead + 2 * k, m_bad_blk_table[dut][k].bad_blk);
    StoreCrc(list, kListHead + 2 * count);
    StoreParities(list);

    uint8_t* status = StatusPage(dut);
    std::memcpy(status, kStatusMagic, sizeof kStatusMagic);
    StoreBE16(status + 4, count);
    StoreBE16(status + 6, 1);
    StoreBE16(status + 8, 1);
    std::memset(status + 10, 0, 6);
    std::memset(status + kStatusZerosAt, 0, 4);
    StoreCrc(status, kStatusCrcAt);
    StoreParities(status);
}

void BBMgr_MPF_QKKL::StoreParities(uint8_t* page) const {
    codeparams code;
    decparams unused;
    initialize_BCH(&code, &unused);
    for (uint32_t s = 0; s < kSectors; ++s)
        bch_compute_checks(&code, page + s * kBch8DataBytes, page + m_main_bytes + kParityStart + s * kParityStride);
}

void BBMgr_MPF_QKKL::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    m_maps.TranslateChecked(logical, phys);
}

void BBMgr_MPF_QKKL::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    if (block != 0 || page > kStatusPage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = page < kListPages ? ListPage(i) : StatusPage(i);
}

BB_REGISTER_SCHEME("Skip MPF QKLL", 237, ConstructIn<BBMgr_MPF_QKKL>);
