#include "bbm/families/BBMgr_MtkPartitions.h"

#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kBootRecords = 8;
constexpr uint32_t kBootRecordBytes = 64;
constexpr uint32_t kBootValuesAt = 50;
constexpr uint32_t kBootValues = 6;
constexpr uint32_t kPatternCountAt[] = {0x40, 0x140};
constexpr uint32_t kPatternCountBias = 12;

}  // namespace

BBMgr_MtkPartitions::BBMgr_MtkPartitions(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                         FlashProgAPI* flash_api, uint8_t data_width, uint32_t die_start,
                                         uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                                         uint32_t whole_max_size, uint32_t bb_mark_offset, const Format& format)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                     data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset),
      m_format(format),
      m_spare(m_mainarea_sz_bytes, m_spare_sz_bytes, format.spare) {}

BBMgr_MtkPartitions::~BBMgr_MtkPartitions() {
    m_map_p.Release(m_flashapi_p);
    m_BadBlksInRegion.Release(m_flashapi_p);
    m_page_buf_p.Release(m_flashapi_p);
    m_fs_table.Release(m_flashapi_p);
}

void BBMgr_MtkPartitions::Refuse(const char* what) const {
    Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s: %s", m_format.scheme_name, what);
}

void BBMgr_MtkPartitions::Initialize() {
    BadBlockMgr::Initialize();
    // The generated pages place their fields by byte for 8-bit devices.
    if (m_dev_bus_width != 8) Refuse("16-bit devices are not supported");
    if (!mtk::SpareWriter::Fits(m_mainarea_sz_bytes, m_spare_sz_bytes))
        Refuse("the spare area cannot hold the MediaTek spare codes");
    ReadPartitions();
    ReadLayoutSettings();
    FindFileSystem();
    CheckCodePartitions();

    m_map_p.Allocate(m_flashapi_p, m_dev_blocks, UNUSED);
    m_page_buf_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    if (m_fs_exist) {
        m_BadBlksInRegion.Allocate(m_flashapi_p, m_region_num, 0);
        const uint64_t table_block = uint64_t{m_FS_Start} + m_logical_blk_num + m_region_num;
        m_fs_table.Read(m_flashapi_p, table_block * m_pages_per_blk * m_page_sz_bytes, m_logical_blk_num,
                        m_region_num, false, mtk::FsMapTable::REGION_BY_REGION);
    }
    SetProgramList();
}

void BBMgr_MtkPartitions::ReadPartitions() {
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i) {
        char name[64];
        auto required = [&](const char* field, uint32_t* value) {
            std::snprintf(name, sizeof name, "MTK Partition %u %s", i + 1, field);
            SFValueGetPrivate(name, value, __LINE__, __FILE_NAME__);
        };
        required("Start", &m_part_start[i]);
        required("Size", &m_part_size[i]);
        required("CodeFlag", &m_part_codeflag[i]);
        required(m_format.flag_setting, &m_part_mflag[i]);
        if (m_format.max_blocks) required("Max blocks", &m_part_maxblocks[i]);
        if (m_part_start[i] != UNUSED && m_part_start[i] > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Address exceeds device size.");
    }
}

void BBMgr_MtkPartitions::FindFileSystem() {
    // Without a CodeFlag-0 partition every partition is code and there is no
    // file-system area.
    m_Codepart_num = MAX_PARTITIONS;
    m_FS_Start = m_dev_blocks;
    m_fs_exist = 0;
    m_region_num = 0;
    m_logical_blk_num = 0;
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i) {
        if (m_part_codeflag[i] != 0) continue;
        m_Codepart_num = i;
        if (m_part_start[i] != UNUSED) {
            m_FS_Start = m_part_start[i];
            m_fs_exist = 1;
            m_region_num = m_part_size[i] / mtk::REGION_BLOCKS;
            m_logical_blk_num = m_format.max_blocks ? m_part_maxblocks[i] : m_part_mflag[i];
        }
        break;
    }
    dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", static_cast<int>(m_region_num),
              static_cast<int>(m_logical_blk_num), static_cast<int>(m_Codepart_num));
    if (m_fs_exist && uint64_t{m_FS_Start} + uint64_t{mtk::REGION_BLOCKS} * m_region_num > m_dev_blocks) {
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s: MTK Partition %u Size: the FS regions exceed the device",
              m_format.scheme_name, m_Codepart_num + 1);
    }
}

// Every code partition lies below the file-system partition (on the device
// without one): the code area is skip-mapped up to there, and the block
// tables name the blocks of their partition only.
void BBMgr_MtkPartitions::CheckCodePartitions() const {
    for (uint32_t i = 0; i < m_Codepart_num; ++i) {
        if (!IsCodePartition(i)) continue;
        const uint64_t end = uint64_t{m_part_start[i]} + m_part_size[i];
        if (end > m_dev_blocks)
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "%s: MTK Partition %u Size exceeds device size",
                  m_format.scheme_name, i + 1);
        if (m_fs_exist && end > m_FS_Start)
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                  "%s: MTK Partition %u Size: the partition runs into the FS partition", m_format.scheme_name, i + 1);
    }
    CheckLayoutPartitions();
}

void BBMgr_MtkPartitions::SetProgramList() {
    for (uint32_t i = 0; i < m_Codepart_num; ++i) {
        if (IsCodePartition(i) && m_part_start[i] < m_dev_blocks)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_part_start[i], 1);
    }
    if (m_fs_exist) {
        const mtk::RegionArea area = Area();
        for (uint32_t r = 0; r < m_region_num; ++r) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, area.PatternLogical(r), 1);
        // The gap after the last code partition (an unused partition before
        // the file system closes none): its skip-mapped blocks could reach the
        // FS regions.
        const uint32_t last = LastCodeBlock();
        if (last != UNUSED) {
            for (uint32_t b = last + 1; b < m_FS_Start; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
            dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(last + 1), static_cast<int>(m_FS_Start));
        }
        const uint32_t rest = area.PatternLogical(m_region_num);
        for (uint32_t b = rest; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
        dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(rest), static_cast<int>(m_dev_blocks));
    }
    LayoutProgramList();
    // Committed in every layout: the first blocks of the code partitions are
    // enabled also without a file system.
    m_flashapi_p->BlockEnableCommit();
}

bool BBMgr_MtkPartitions::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (CheckFileSystemBadBlocks()) return true;
    if (MapBlocks()) return true;
    // Blocks the layout leaves out (past the last partition of a layout
    // without file system, say) get no data.
    SwitchOffUnplacedBlocks(m_flashapi_p, m_map_p, NumBlocksProgGet(), UNUSED);
    return false;
}

bool BBMgr_MtkPartitions::CheckFileSystemBadBlocks() {
    if (!m_fs_exist) return false;
    bool no_socket_left = false;
    // The regions' blocks: FS_Start .. FS_Start + 256 R - 1, in one layout
    // with the block after them.
    const uint64_t end = uint64_t{m_FS_Start} + uint64_t{mtk::REGION_BLOCKS} * m_region_num +
                         (m_format.fs_bound_counted ? 1 : 0);
    const int64_t limit = int64_t{mtk::REGION_DATA_BLOCKS} * m_region_num - m_logical_blk_num;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        m_fs_over[dut] = false;
        const uint32_t count = ListedBad(dut).CountIn(m_FS_Start, end);
        if (count <= limit) continue;
        m_fs_over[dut] = true;
        if (FailSocketF(dut, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                        static_cast<int>(count), static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(limit)))
            no_socket_left = true;
    }
    return no_socket_left;
}

void BBMgr_MtkPartitions::SkipMapFromBlockZero(int dut, uint32_t count) {
    for (uint32_t l = 0; l < count && l < m_dev_blocks; ++l) {
        const uint32_t p = SkipListedBadBlocks(dut, l, 0);
        m_map_p[dut][l] = p < m_dev_blocks ? p : UNUSED;
    }
}

bool BBMgr_MtkPartitions::MapCodeArea(int dut, bool*) {
    SkipMapFromBlockZero(dut, m_FS_Start);
    return true;
}

uint32_t BBMgr_MtkPartitions::LastCodeBlock() const {
    uint32_t last = UNUSED;
    for (uint32_t i = 0; i < m_Codepart_num; ++i) {
        if (!IsCodePartition(i) || m_part_size[i] == 0) continue;
        const uint32_t end = m_part_start[i] + m_part_size[i] - 1;
        if (last == UNUSED || end > last) last = end;
    }
    return last;
}

bool BBMgr_MtkPartitions::MapBlocks() {
    bool no_socket_left = false;
    const mtk::RegionArea area = Area();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        for (uint32_t l = 0; l < m_dev_blocks; ++l) m_map_p[dut][l] = UNUSED;
        if (!MapCodeArea(dut, &no_socket_left)) continue;
        // Every code block must find a block of its own below the file-system
        // regions (below the device's end without them), or two image blocks
        // would share one.
        const uint32_t last_code = LastCodeBlock();
        if (last_code != UNUSED) {
            const uint32_t last = Phys(dut, last_code);
            if (last == UNUSED || (m_fs_exist && last >= m_FS_Start)) {
                if (FailSocketF(dut, "Code partitions do not fit on DUT%d \n", static_cast<int>(SocketNumChange(dut + 1))))
                    no_socket_left = true;
                continue;
            }
        }
        // A socket failed for its file-system bad blocks is not placed.
        if (!m_fs_exist || m_fs_over[dut]) continue;
        mtk::CountBadPerRegion(*this, dut, area, m_BadBlksInRegion[dut]);
        uint32_t entry = 0;
        const mtk::PlaceResult placed =
            mtk::PlaceRegions(*this, dut, area, m_fs_table, m_BadBlksInRegion[dut], m_map_p[dut], &entry);
        if (placed != mtk::PlaceResult::PLACED && mtk::FailPlacement(*this, dut, placed, entry)) no_socket_left = true;
    }
    return no_socket_left;
}

void BBMgr_MtkPartitions::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        phys[dut] = Phys(dut, logical);
        if (phys[dut] != UNUSED) continue;
        dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), dut);
        phys[dut] = m_dev_blocks - 1;
    }
}

void BBMgr_MtkPartitions::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const uint8_t* image = data[0];
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        uint8_t* buf = m_page_buf_p[dut];
        std::memcpy(buf, image, m_page_sz_bytes);
        // Whether a page is generated depends on its place only, so DUT 0 decides for all.
        if (!GenerateFamilyPages(block, page, dut, buf)) return;
    }
    m_page_buf_p.HandOutPerDut(mode, data);
}

bool BBMgr_MtkPartitions::GenerateFamilyPages(uint32_t block, uint32_t page, int dut, uint8_t* buf) {
    if (block == 0 && page == 0) {
        BootRecords(dut, buf);
        return true;
    }
    if (GenerateListPages(block, page, dut, buf)) return true;
    if (block < m_FS_Start) return BlockTable(block, page, dut, buf);
    if (!m_fs_exist || page != 0) return false;
    const mtk::RegionArea area = Area();
    if (block < area.PatternLogical(0) || block >= area.PatternLogical(m_region_num)) return false;
    const uint32_t count = m_BadBlksInRegion[dut][block - area.PatternLogical(0)] + kPatternCountBias;
    for (uint32_t at : kPatternCountAt) StoreLE32(buf + at, count);
    PatternSpare(buf, count);
    return true;
}

void BBMgr_MtkPartitions::BootRecords(int dut, uint8_t* buf) const {
    for (uint32_t k = 0; k < kBootRecords; ++k) {
        for (uint32_t j = 1; j <= kBootValues; ++j) {
            const uint32_t value = j < m_part_size[0] ? Phys(dut, j) : 0;
            StoreLE16(buf + kBootRecordBytes * k + kBootValuesAt + 2 * (j - 1), static_cast<uint16_t>(value));
        }
    }
    NormalSpare(buf);
}

bool BBMgr_MtkPartitions::BlockTable(uint32_t block, uint32_t page, int dut, uint8_t* buf) const {
    for (uint32_t i = 0; i < m_Codepart_num; ++i) {
        if (!IsCodePartition(i) || m_part_start[i] != block || m_part_mflag[i] != 1 || m_part_codeflag[i] != 1)
            continue;
        const uint32_t per_page = m_page_size / 4;
        const uint64_t first = uint64_t{page} * per_page;
        const uint32_t size = m_part_size[i];
        if (first > size || (first == size && !m_format.empty_table_page)) return false;
        for (uint32_t k = 0; k < per_page && first + k < size; ++k)
            StoreLE32(buf + 4 * k, Phys(dut, static_cast<uint32_t>(block + 1 + first + k)));
        NormalSpare(buf);
        return true;
    }
    return false;
}

void BBMgr_MtkPartitions::NormalSpare(uint8_t* buf) const {
    m_spare.Write(EccVersion(), buf, buf + m_mainarea_sz_bytes, false, 0);
}

void BBMgr_MtkPartitions::PatternSpare(uint8_t* buf, uint32_t count) const {
    m_spare.Write(EccVersion(), buf, buf + m_mainarea_sz_bytes, true, count);
}
