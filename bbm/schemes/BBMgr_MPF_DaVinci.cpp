// "MPF - Davinci" (ID 284): up to 16 partitions from "QMP Partition 1 Start"
// .. "QMP Partition 16 Length" for DaVinci boot loaders. Partitions 0 and 1
// are the boot area: its blocks keep their places and a bad one is simply
// not written. Partitions 2 and up skip their bad blocks. Page 0 of image
// block 1 (the boot loader's first page) must carry the boot signature
// ED AC A1 at bytes 1 to 3. After each power-up every active socket's
// partition table is posted to the event log.
#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_MultiPartition.h"
#include "bbm/BBMgr_QualcommMPF.h"
#include "bbm/SchemePages.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kKernelBlock = "Kernel Block #";
const char* const kDebugMessages = "Debug Messages in Eventlog";
const char* const kMallocFailed = "Malloc is not successful.";

constexpr uint32_t kDefaultKernelBlock = 50;
constexpr uint32_t kDefaultDebugLevel = 1;
constexpr uint32_t kBootPartitions = 2;     // partitions 0 and 1 keep their bad blocks in place
constexpr uint32_t kBootLoaderBlock = 1;    // image block whose page 0 carries the signature
constexpr uint8_t kBootSignature[3] = {0xED, 0xAC, 0xA1};  // bytes 1 to 3 of that page
constexpr uint32_t kMarkTemplateEntries = 64;

}  // namespace

class BBMgr_MPF_DaVinci : public BBMgr_MultiPartition {
public:
    using BBMgr_MultiPartition::BBMgr_MultiPartition;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructIn<BBMgr_MPF_DaVinci>(params); }

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    uint32_t GetNumBlocksPreProg() override { return 0; }
    bool BBMDisturbBlankCheck() override { return true; }
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    ~BBMgr_MPF_DaVinci() override;

    uint32_t m_kernel_block = kDefaultKernelBlock;  // image blocks below it belong to the boot loaders
    uint32_t m_debug_level = kDefaultDebugLevel;    // 2 and up: the boot area's bad blocks are logged too

protected:
    bool CheckPartitionReserve(int dut, uint32_t n) override;
    // Blocks outside every partition (and data that found no block) stay in place.
    void ResetMap(int dut) override { m_maps.Identity(dut); }
    void MapPartition(int dut, uint32_t n) override;
    const char* ShortPartitionFormat() const override { return "Not enough blocks in partition %d on DUT%d \n"; }

private:
    static bool IsBootPartition(uint32_t n) { return n < kBootPartitions; }
    // The layout rules beyond the base's: a partition with an End needs a
    // Start, and each one must follow the partition just before it.
    void CheckConsecutivePartitions();
    void PrintPartitionTable(int dut, uint32_t n);
    void PrintMappedBlocks(int dut);
    // Position of `block` in DUT `dut`'s bad-block list, -1 when not listed.
    int ListPosition(int dut, uint32_t block) const;
    void CheckBootSignature(const uint8_t* page) const;
    void Log(const char* text) { m_flashapi_p->EvtLogPost(text); }

    SchemePages m_page_bufs;   // per socket one page; kept for the layout's footprint
    SchemePages m_block_bytes; // one byte per device block; kept likewise
};

void BBMgr_MPF_DaVinci::Initialize() {
    m_flashapi_p->SFValueGet(kKernelBlock, &m_kernel_block);
    m_flashapi_p->SFValueGet(kDebugMessages, &m_debug_level);
    char text[128];
    std::snprintf(text, sizeof text, "BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
                  static_cast<int>(m_kernel_block), static_cast<int>(m_debug_level));
    Log(text);

    BadBlockMgr::Initialize();
    m_page_bufs.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, kMallocFailed);
    m_block_bytes.Allocate(m_flashapi_p, 1, m_dev_blocks, 0x00, kMallocFailed);

    ReadPartitions(BBMgr_QualcommMPF::kQmpPartitions, BBMgr_QualcommMPF::QMP_PARTITIONS);
    CheckConsecutivePartitions();
    CheckPartitionLayout(ANY_USED);
    uint32_t count = 0;
    for (uint32_t n = 0; n < BBMgr_QualcommMPF::QMP_PARTITIONS; ++n)
        if (m_part_start[n] != UNUSED) count = n + 1;
    m_part_count = count;
    KeepOnlyDataBlocks(true);

    m_maps.Allocate();
    QmpMarkRules marks;
    marks.x8_one_default_mark = true;
    marks.width_error = "device data width specified nither 16 nor 8!?";
    BuildQmpMarkTemplate(kMarkTemplateEntries, marks);
}

void BBMgr_MPF_DaVinci::CheckConsecutivePartitions() {
    for (uint32_t n = 0; n < m_part_count; ++n) {
        if (m_part_end[n] == UNUSED) continue;
        if (m_part_start[n] == UNUSED)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Start address exceeds end address.");
        // An undefined partition before it ends at all ones.
        if (n > 0 && m_part_end[n - 1] == UNUSED)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition overlap.");
    }
}

// ---------------------------------------------------------------- maps

bool BBMgr_MPF_DaVinci::CheckPartitionReserve(int dut, uint32_t n) {
    if (!IsBootPartition(n)) return BBMgr_MultiPartition::CheckPartitionReserve(dut, n);
    const uint32_t bad = m_maps.BadBlocksIn(dut, m_part_start[n], m_part_end[n]);
    m_part_bad_cnt[dut][n] = bad;
    if (bad < m_part_size[n]) return false;
    char text[96];
    std::snprintf(text, sizeof text, "Not enough good blocks in partition %d on DUT%d \n", static_cast<int>(n),
                  static_cast<int>(SocketNumChange(dut + 1)));
    return FailSocket(dut, text);
}

int BBMgr_MPF_DaVinci::ListPosition(int dut, uint32_t block) const {
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k)
        if (m_bad_blk_table[dut][k].bad_blk == block) return static_cast<int>(k);
    return -1;
}

void BBMgr_MPF_DaVinci::MapPartition(int dut, uint32_t n) {
    if (!IsBootPartition(n)) {
        BBMgr_MultiPartition::MapPartition(dut, n);
        return;
    }
    for (uint32_t L = m_part_start[n]; L <= m_part_end[n]; ++L) {
        m_maps.Set(dut, L, L);
        if (m_debug_level < 2 || !m_maps.IsBad(dut, L)) continue;
        char text[128];
        std::snprintf(text, sizeof text, "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d",
                      static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(n), ListPosition(dut, L),
                      static_cast<int>(L), static_cast<int>(L), static_cast<int>(m_part_end[n]));
        Log(text);
    }
}

bool BBMgr_MPF_DaVinci::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    MapBlocks();
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) {
        if ((active & (1u << i)) == 0) continue;
        for (uint32_t n = 0; n < m_part_count; ++n) PrintPartitionTable(i, n);
    }
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) PrintMappedBlocks(i);
    return false;
}

void BBMgr_MPF_DaVinci::PrintPartitionTable(int dut, uint32_t n) {
    if (n == 0) Log("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(n)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(SocketNumChange(dut + 1)),
                  static_cast<unsigned>(n), static_cast<int>(m_part_start[n]), static_cast<int>(m_part_end[n]),
                  static_cast<int>(m_part_length[n]), static_cast<int>(m_part_bad_cnt[dut][n]));
    Log(text);
}

void BBMgr_MPF_DaVinci::PrintMappedBlocks(int dut) {
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        const uint32_t mapped = m_maps.At(dut, b);
        char text[64];
        if (mapped != b)
            std::snprintf(text, sizeof text, "SKT:%d, Blocks mapped %d --> %d", socket, static_cast<int>(b),
                          static_cast<int>(mapped));
        else if (m_debug_level >= 2)
            std::snprintf(text, sizeof text, "SKT:%d, Blocks mapped %d --> Not used", socket, static_cast<int>(b));
        else
            continue;
        Log(text);
    }
}

void BBMgr_MPF_DaVinci::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical > m_dev_blocks - 1) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Wrong Block # Passed In");
    m_maps.Translate(logical, phys);
}

// ---------------------------------------------------------------- page data

void BBMgr_MPF_DaVinci::CheckBootSignature(const uint8_t* page) const {
    if (std::memcmp(page + 1, kBootSignature, sizeof kBootSignature) == 0) return;
    // An erased page is what the blank check's socket selection asks with, not an image.
    bool erased = true;
    for (uint32_t k = 0; k < m_mainarea_sz_bytes && erased; ++k) erased = page[k] == 0xFF;
    if (erased) return;
    char text[80];
    std::snprintf(text, sizeof text, "Image does not have proper Signature- %2X %2X %2X %2X!", page[1], page[2],
                  page[3], page[4]);
    m_flashapi_p->EvtLogPost(text);
    ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Signature missing in image.");
}

void BBMgr_MPF_DaVinci::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == kBootLoaderBlock && page == 0 && block < m_kernel_block) CheckBootSignature(data[0]);
    // A block that lands on a bad block (the boot area keeps its blocks in
    // place) is not written on that socket.
    uint32_t phys[MAX_SOCKET_NUM];
    m_maps.Translate(block, phys);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (phys[i] == BlockMaps::UNMAPPED || !m_maps.IsBad(i, phys[i])) continue;
        mode = DATA_MODE_PER_DUT;
        data[i] = nullptr;
        if (m_debug_level == 0 || page != 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "Device bad block igored DUT %x block#: %x",
                      static_cast<unsigned>(SocketNumChange(i + 1)), static_cast<unsigned>(block));
        Log(text);
    }
}

BBMgr_MPF_DaVinci::~BBMgr_MPF_DaVinci() {
    dbgprintf("BBMgr_MPF_DaVinci: dtor\n");
    m_page_bufs.Release(m_flashapi_p);
    m_block_bytes.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("MPF - Davinci", 284, BBMgr_MPF_DaVinci::Construct);
