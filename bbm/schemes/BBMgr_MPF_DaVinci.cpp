<<<<<<< HEAD
// "MPF - Davinci" (ID 284): images for DaVinci processors in up to 16
// partitions ("QMP Partition N Start/End/Length", all required). The boot
// area, partitions 0 and 1, keeps every block in place: a bad block there is
// simply not written. Partitions 2 and up skip their bad blocks. Below the
// kernel block ("Kernel Block #") a logical block is left out on every socket
// that lists a bad block of the same number. Page 0 of image block 1 (the
// boot loader's first page) must carry the boot signature ED AC A1 at bytes 1
// to 3. Each socket's partition table and moved blocks go to the event log.
#include <cstdarg>
#include <cstdio>

#include "bbm/BBMgr_MultiPartition.h"
=======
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
>>>>>>> main
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kKernelBlock = "Kernel Block #";
<<<<<<< HEAD
const char* const kDebugLevel = "Debug Messages in Eventlog";
const char* const kMarkValid = "Special BB Mark Valid";
const char* const kMarkOffset = "Bad Block Marker Offset";
const char* const kMarkMasks = "Bad Block Mark Masks";

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kBootPartitions = 2;     // partitions 0 and 1 keep their blocks in place
constexpr uint32_t kTemplateEntries = 64;
constexpr uint32_t kSmallPageMarkIndex = 5;
constexpr uint32_t kSignatureBlock = 1;     // image block whose page 0 starts the boot loader
constexpr uint8_t kSignature[3] = {0xED, 0xAC, 0xA1};
=======
const char* const kDebugMessages = "Debug Messages in Eventlog";
const char* const kMallocFailed = "Malloc is not successful.";

constexpr uint32_t kDefaultKernelBlock = 50;
constexpr uint32_t kDefaultDebugLevel = 1;
constexpr uint32_t kBootPartitions = 2;     // partitions 0 and 1 keep their bad blocks in place
constexpr uint32_t kBootLoaderBlock = 1;    // image block whose page 0 carries the signature
constexpr uint8_t kBootSignature[3] = {0xED, 0xAC, 0xA1};  // bytes 1 to 3 of that page
constexpr uint32_t kMarkTemplateEntries = 64;
>>>>>>> main

}  // namespace

class BBMgr_MPF_DaVinci : public BBMgr_MultiPartition {
public:
<<<<<<< HEAD
    static const PartitionFamily kFamily;

=======
>>>>>>> main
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
<<<<<<< HEAD
    ~BBMgr_MPF_DaVinci() override { dbgprintf("BBMgr_MPF_DaVinci: dtor\n"); }

    uint32_t m_kernel_block = 50;
    uint32_t m_debug_level = 1;

protected:
    const char* ShortPartitionFormat() const override { return "Not enough blocks in partition %d on DUT%d \n"; }
    bool CheckPartitionReserve(int dut, uint32_t n) override;
    void MapPartition(int dut, uint32_t n) override;

private:
    void CheckPartitions();
    void BuildTemplate();
    void MapDaVinci();
    void PrintPartitionTable(int dut, uint32_t n);
    void PrintMappedBlocks(int dut);
    void CheckSignature(const uint8_t* page);
    void Log(const char* format, ...) const;
};

const PartitionFamily BBMgr_MPF_DaVinci::kFamily = {"QMP Partition", 1};

void BBMgr_MPF_DaVinci::Log(const char* format, ...) const {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_flashapi_p->EvtLogPost(text);
}

void BBMgr_MPF_DaVinci::Initialize() {
    m_flashapi_p->SFValueGet(kKernelBlock, &m_kernel_block);
    m_flashapi_p->SFValueGet(kDebugLevel, &m_debug_level);
    Log("BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
        static_cast<int>(m_kernel_block), static_cast<int>(m_debug_level));
    BadBlockMgr::Initialize();
    ReadPartitions(kFamily, kPartitions);
    CheckPartitions();
    uint32_t count = 0;
    for (uint32_t n = 0; n < kPartitions; ++n)
        if (m_part_start[n] != UNUSED) count = n + 1;
    m_part_count = count;
    KeepOnlyDataBlocks(true);
    m_maps.Allocate();
    BuildTemplate();
}

void BBMgr_MPF_DaVinci::CheckPartitions() {
    auto refuse = [](uint16_t line, const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text); };
    for (uint32_t n = 0; n < kPartitions; ++n) {
        // A used partition needs an end on the device as well.
        if (m_part_end[n] == UNUSED && m_part_start[n] == UNUSED) continue;
        if (m_part_end[n] >= m_dev_blocks) refuse(__LINE__, "Partition End Address exceeds device size.");
        if (m_part_end[n] < m_part_start[n]) refuse(__LINE__, "Partition Start address exceeds end address.");
        if (m_part_size[n] < m_part_length[n]) refuse(__LINE__, "Partition length exceeds partition size.");
        // An unused partition before counts with an end of all ones.
        if (n >= 1 && m_part_start[n] <= m_part_end[n - 1]) refuse(__LINE__, "Partition overlap.");
    }
}

void BBMgr_MPF_DaVinci::BuildTemplate() {
    if (m_special_bbmark.Exists()) return;
    CreateMarkTemplate(kTemplateEntries);
    uint32_t valid = 0, offset = 0, masks = 0;
    m_flashapi_p->SFValueGet(kMarkValid, &valid);
    m_flashapi_p->SFValueGet(kMarkOffset, &offset);
    m_flashapi_p->SFValueGet(kMarkMasks, &masks);
    if (valid != 0) CheckMarkPosition(offset, kMarkOffset);
    if (m_dev_word_size == 1) {
        m_special_bbmark.Set(m_page_size == 512 ? kSmallPageMarkIndex : 0, SBM_AND_FF00);
        if (valid != 0) m_special_bbmark.Set(offset, SBM_AND_FF00);
    } else if (m_dev_word_size == 2) {
        const bool small_page = m_page_size == 256;
        m_special_bbmark.Set(0, SBM_AND_0000);
        if (small_page) m_special_bbmark.Set(kSmallPageMarkIndex, SBM_AND_0000);
        if (valid != 0) {
            m_special_bbmark.Set(offset, SBM_AND_0000);
            const SPECIAL_BBMARK_E code = masks == 1 ? SBM_AND_FF00 : masks == 2 ? SBM_AND_00FF : SBM_AND_0000;
            if (code != SBM_AND_0000) {
                m_special_bbmark.Set(offset, code);
                m_special_bbmark.Set(0, code);
                if (small_page) m_special_bbmark.Set(kSmallPageMarkIndex, code);
            }
        }
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified nither 16 nor 8!?");
    }
}

bool BBMgr_MPF_DaVinci::CheckPartitionReserve(int dut, uint32_t n) {
    if (n >= kBootPartitions) return BBMgr_MultiPartition::CheckPartitionReserve(dut, n);
    const uint32_t bad = m_maps.BadBlocksIn(dut, m_part_start[n], m_part_end[n]);
    m_part_bad_cnt[dut][n] = bad;
    // The boot area needs one good block per partition.
=======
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
>>>>>>> main
    if (bad < m_part_size[n]) return false;
    char text[96];
    std::snprintf(text, sizeof text, "Not enough good blocks in partition %d on DUT%d \n", static_cast<int>(n),
                  static_cast<int>(SocketNumChange(dut + 1)));
    return FailSocket(dut, text);
}

<<<<<<< HEAD
void BBMgr_MPF_DaVinci::MapPartition(int dut, uint32_t n) {
    if (n >= kBootPartitions) {
        // Blocks the partition cannot hold keep their own number, as outside the partitions.
        for (uint32_t l = m_part_start[n]; l <= m_part_end[n]; ++l) m_maps.Set(dut, l, BlockMaps::UNMAPPED);
        BBMgr_MultiPartition::MapPartition(dut, n);
        return;
    }
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        if (b < m_part_start[n] || b > m_part_end[n] || m_debug_level < 2) continue;
        Log("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", 4 - dut, static_cast<int>(n),
            static_cast<int>(k), static_cast<int>(b), static_cast<int>(b), static_cast<int>(m_part_end[n]));
    }
}

void BBMgr_MPF_DaVinci::MapDaVinci() {
    m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_maps.Identity(i);
        for (auto& count : m_part_bad_cnt[i]) count = 0;
        for (uint32_t n = 0; n < m_part_count; ++n) {
            if (!IsPartitionUsed(n)) continue;
            CheckPartitionReserve(i, n);
            MapPartition(i, n);
        }
=======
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
>>>>>>> main
    }
}

bool BBMgr_MPF_DaVinci::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
<<<<<<< HEAD
    MapDaVinci();
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) {
        if ((active & (1u << s)) == 0) continue;
        for (uint32_t n = 0; n < m_part_count; ++n) PrintPartitionTable(s, n);
    }
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s);
=======
    MapBlocks();
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) {
        if ((active & (1u << i)) == 0) continue;
        for (uint32_t n = 0; n < m_part_count; ++n) PrintPartitionTable(i, n);
    }
    for (int i = MAX_SOCKET_NUM - 1; i >= 0; --i) PrintMappedBlocks(i);
>>>>>>> main
    return false;
}

void BBMgr_MPF_DaVinci::PrintPartitionTable(int dut, uint32_t n) {
    if (n == 0) Log("Skt P StartB EndB Size BB");
    if (!IsPartitionUsed(n)) return;
<<<<<<< HEAD
    Log("%3X %1X %4d %4d %4d %4d", 4 - dut, static_cast<unsigned>(n), static_cast<int>(m_part_start[n]),
        static_cast<int>(m_part_end[n]), static_cast<int>(m_part_length[n]), static_cast<int>(m_part_bad_cnt[dut][n]));
}

void BBMgr_MPF_DaVinci::PrintMappedBlocks(int dut) {
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        const uint32_t to = m_maps.At(dut, b);
        if (to != b)
            Log("SKT:%d, Blocks mapped %d --> %d", 4 - dut, static_cast<int>(b), static_cast<int>(to));
        else if (m_debug_level >= 2)
            Log("SKT:%d, Blocks mapped %d --> Not used", 4 - dut, static_cast<int>(b));
=======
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
>>>>>>> main
    }
}

void BBMgr_MPF_DaVinci::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical > m_dev_blocks - 1) ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Wrong Block # Passed In");
<<<<<<< HEAD
    m_maps.TranslateChecked(logical, phys);
}

void BBMgr_MPF_DaVinci::CheckSignature(const uint8_t* page) {
    // Bytes 1 to 3 must match in full.
    if (page[1] == kSignature[0] && page[2] == kSignature[1] && page[3] == kSignature[2]) return;
    Log("Image does not have proper Signature- %2X %2X %2X %2X!", page[1], page[2], page[3], page[4]);
=======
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
>>>>>>> main
    ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Signature missing in image.");
}

void BBMgr_MPF_DaVinci::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
<<<<<<< HEAD
    if (block >= m_kernel_block) return;
    if (block == kSignatureBlock && page == 0) CheckSignature(data[0]);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_maps.IsBad(i, block)) continue;
        mode = DATA_MODE_PER_DUT;
        data[i] = nullptr;
        if (m_debug_level != 0 && page == 0)
            Log("Device bad block igored DUT %x block#: %x", 4 - i, static_cast<unsigned>(block));
    }
}

=======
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

>>>>>>> main
BB_REGISTER_SCHEME("MPF - Davinci", 284, BBMgr_MPF_DaVinci::Construct);
