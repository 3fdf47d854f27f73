#include "bbm/families/BBMgr_MtkKbf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/formats/MtkFotaPages.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPatternCountBias = 12;
constexpr uint32_t kCodeGap = 5;  // physical blocks left free before partition 3 in format 1

}  // namespace

BBMgr_MtkKbf::BBMgr_MtkKbf(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                           uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                           uint32_t whole_max_size, uint32_t bb_mark_offset, const Revision& revision)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                     data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset),
      m_revision(revision) {}

BBMgr_MtkKbf::~BBMgr_MtkKbf() {
    m_dwBlockMap.Release(m_flashapi_p);
    m_dwReMapIndex.Release(m_flashapi_p);
    m_page_buf.Release(m_flashapi_p);
    m_ex_header.Release(m_flashapi_p);
    m_BadBlksInRegion.Release(m_flashapi_p);
    m_fs_remap.Release(m_flashapi_p);
    m_fmd4_table.Release(m_flashapi_p);
    if (m_pattern_data != nullptr) m_flashapi_p->Free(m_pattern_data);
    if (m_fmd5_map != nullptr) m_flashapi_p->Free(m_fmd5_map);
    if (m_regions != nullptr) {
        for (uint32_t r = 0; r < m_region_num; ++r)
            if (m_regions[r].entry != nullptr) m_flashapi_p->Free(m_regions[r].entry);
        m_flashapi_p->Free(m_regions);
    }
}

// ---- settings and the image's structures ----

void BBMgr_MtkKbf::ReadImage(uint64_t offset, uint8_t* dst, uint32_t length, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s lies beyond the image", what);
    ImageBytesGetAll(offset, dst, length, ERR_ALG_FAILURE, text);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(dst, length & ~1u, nullptr, 16);
}

uint32_t BBMgr_MtkKbf::ReadImageLE32(uint64_t offset, const char* what) {
    uint8_t bytes[4];
    ReadImage(offset, bytes, 4, what);
    return LoadLE32(bytes);
}

void BBMgr_MtkKbf::ReadSettings() {
    auto get = [&](const char* name, uint32_t* value) { m_flashapi_p->SFValueGet(name, value); };
    get("FMD Version", &m_fmd_version);
    get("ECC Version", &m_ecc_version);
    get("Feature set", &m_Feature);
    get("Map Table Offset", &m_map_table_offset);
    if (Format() == 1) {
        uint32_t block = 0;
        get("Ex-Header Block", &block);
        m_ex_header0 = static_cast<uint16_t>(block);
        m_ex_header1 = static_cast<uint16_t>(block >> 16);
        get("Ex-Header Addr", &m_ex_addr);
    } else {
        uint32_t fs_start = UNUSED;
        get("FielSystem Start Block", &fs_start);
        m_FS_Start_L = fs_start == UNUSED ? m_dev_blocks : fs_start;
        if (fs_start != UNUSED) {
            m_fs_exist = 1;
            get("FielSystem Start Physical Block", &m_FS_Start_P);
            get("FileSystem Physical number of Blocks", &m_fs_phys_blocks);
        }
    }
    uint32_t partitions = 0;
    get("Max Partitions", &partitions);
    if (partitions == 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image Error: Number of Partitions set to 0.");
    if (partitions > MAX_PARTITIONS)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Max Partitions %u exceeds %u", partitions, MAX_PARTITIONS);
    for (uint32_t i = 0; i < partitions; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "MTK Partition %u Start", i);
        get(name, &m_dwPartitionStartBlock[i]);
        std::snprintf(name, sizeof name, "MTK Partition %u Size", i);
        get(name, &m_dwPartitionSize[i]);
        std::snprintf(name, sizeof name, "MTK Partition %u Attribute", i);
        get(name, &m_dwPartitionAttr[i]);
        std::snprintf(name, sizeof name, "MTK Partition %u Max Blks", i);
        get(name, &m_dwPartitionMaxblocks[i]);
        if (m_dwPartitionStartBlock[i] != UNUSED && m_dwPartitionStartBlock[i] > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Partition Address exceeds device size.");
        // Partitions lie on the device: every table and map indexes by their blocks.
        if (m_dwPartitionStartBlock[i] != UNUSED &&
            uint64_t{m_dwPartitionStartBlock[i]} + m_dwPartitionSize[i] > m_dev_blocks)
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "MTK Partition %u Size exceeds device size", i);
    }
    if (Format() != 1) {
        m_num_code_partitions = partitions;
    } else {
        m_FS_Start_L = m_dev_blocks;
        for (uint32_t i = 0; i < partitions; ++i) {
            if ((m_dwPartitionAttr[i] & mtk::ATTR_FS) == 0) continue;
            m_num_code_partitions = i;
            m_fs_exist = 1;
            break;
        }
    }
    m_num_fs_partitions = partitions - m_num_code_partitions;
    m_header_blocks = m_dwPartitionStartBlock[0];
    if (m_header_blocks == UNUSED || m_header_blocks >= m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "MTK Partition 0 Start must name a block of the device");
}

void BBMgr_MtkKbf::ReadFmd5MapTable() {
    const uint32_t count = ReadImageLE32(m_map_table_offset, "FMD5 map table count");
    if (count > m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FMD5 map table count %u exceeds the device", count);
    m_fmd5_map = static_cast<uint32_t*>(m_flashapi_p->Malloc(4 * std::max(count, 1u)));
    if (m_fmd5_map == nullptr) FailAllocation();
    m_fmd5_map_count = count;
    for (uint32_t k = 0; k < count; ++k) {
        // Main-data offsets: the spare bytes of the pages before are skipped.
        const uint64_t o = uint64_t{m_map_table_offset} + 4 + 4ull * k;
        const uint32_t v = ReadImageLE32(o + (o / m_mainarea_sz_bytes) * m_spare_sz_bytes, "FMD5 map table");
        if (v >= m_dev_blocks) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FMD5 map table: entry %u names a block beyond the device", k);
        m_fmd5_map[k] = v;
    }
}

mtk::Fmd5Region BBMgr_MtkKbf::ReadRegion(uint32_t index, uint32_t first, uint32_t room, bool first_partition) {
    uint8_t h[mtk::FMD5_HEADER_BYTES];
    ReadImage(BlockBytes() * first, h, mtk::FMD5_HEADER_BYTES, "FS region header");
    uint32_t words[mtk::FMD5_HEADER_WORDS];
    for (uint32_t w = 0; w < mtk::FMD5_HEADER_WORDS; ++w) words[w] = LoadLE32(h + 4 * w);
    const uint32_t table_bytes = m_pages_per_blk * m_mainarea_sz_bytes;
    mtk::Fmd5Region r = mtk::DecodeFmd5Header(words, first, table_bytes, false);
    r.first_partition = first_partition;
    bool past = false;
    if (const char* field = mtk::CheckFmd5Header(r, room, BlockBytes(), table_bytes, false, &past))
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS region %u at block %u: %s", index, first, field);
    return r;
}

// Into `r` kept by the scheme, so that a refused table is returned with the scheme.
void BBMgr_MtkKbf::ReadRegionTable(uint32_t index, mtk::Fmd5Region& r) {
    r.entry = static_cast<uint32_t*>(m_flashapi_p->Malloc(4 * std::max(r.entries, 1u)));
    if (r.entry == nullptr) FailAllocation();
    uint8_t* raw = reinterpret_cast<uint8_t*>(r.entry);
    ReadImage(BlockBytes() * r.first + mtk::FMD5_HEADER_BYTES, raw, 4 * r.entries, "FS region block table");
    for (uint32_t t = 0; t < r.entries; ++t) r.entry[t] = LoadLE32(raw + 4 * t);
    for (uint32_t t = 0; t < r.entries; ++t)
        if (const char* what = mtk::CheckFmd5Entry(r, t, m_dev_blocks))
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS region %u at block %u: block table entry %u %s", index,
                  r.first, t, what);
}

void BBMgr_MtkKbf::ScanRegions() {
    // Two walks as the image lies: count the regions, then read them.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t count = 0;
        const uint32_t areas = Format() == 1 ? m_num_fs_partitions : 1;
        for (uint32_t a = 0; a < areas; ++a) {
            const uint32_t start = Format() == 1 ? Start(m_num_code_partitions + a) : m_FS_Start_L;
            const uint32_t length = Format() == 1 ? Size(m_num_code_partitions + a) : m_logical_blk_num;
            if (start == UNUSED) continue;
            if (uint64_t{start} + length > m_dev_blocks)
                Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS partition at block %u exceeds the device", start);
            for (uint32_t o = 0; o < length;) {
                if (count >= 0xFFFF) Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS partition: too many regions");
                const mtk::Fmd5Region r = ReadRegion(count, start + o, length - o, a == 0);
                if (pass == 0) {
                    // Lead blocks are not programmed; the mapping-table block is.
                    for (uint32_t b = 0; b < r.lead; ++b)
                        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, start + o + b, 0);
                    m_flashapi_p->BlockEnableCommit();
                    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, r.MapBlock(), 1);
                    m_flashapi_p->BlockEnableCommit();
                } else {
                    m_regions[count] = r;
                    ReadRegionTable(count, m_regions[count]);
                }
                o += r.lead + r.data + 1;
                ++count;
            }
        }
        if (pass == 0) {
            m_region_num = static_cast<uint16_t>(count);
            m_regions = static_cast<mtk::Fmd5Region*>(m_flashapi_p->Malloc(sizeof(mtk::Fmd5Region) * std::max(count, 1u)));
            if (m_regions == nullptr) FailAllocation();
            for (uint32_t r = 0; r < count; ++r) m_regions[r] = mtk::Fmd5Region{};
        }
    }
}

void BBMgr_MtkKbf::Initialize() {
    BadBlockMgr::Initialize();
    if (!mtk::SpareWriter::Fits(m_mainarea_sz_bytes, m_spare_sz_bytes))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "MTK KBF: the spare area cannot hold the MediaTek spare codes");
    ReadSettings();
    m_spare = mtk::SpareWriter(m_mainarea_sz_bytes, m_spare_sz_bytes, {4, !Fmd5()});
    if (Format() != 1 && m_fs_exist) {
        m_logical_blk_num = ReadImageLE32(m_map_table_offset, "Map Table Offset: the map table");
        if (m_fs_phys_blocks / mtk::REGION_BLOCKS > 0xFFFF)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FileSystem Physical number of Blocks: too many regions");
        m_region_num = static_cast<uint16_t>(m_fs_phys_blocks / mtk::REGION_BLOCKS);
    }
    m_dwBlockMap.Allocate(m_flashapi_p, m_dev_blocks, UNUSED);
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    if (Fmd5()) m_dwReMapIndex.Allocate(m_flashapi_p, m_dev_blocks, UNUSED);
    if (!Fmd5() && m_fs_exist && m_pattern_data == nullptr) {
        if (m_map_table_offset < m_page_sz_bytes)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Map Table Offset: no pattern page before the map table");
        m_pattern_data = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (m_pattern_data == nullptr) FailAllocation();
        ImageBytesGetAll(m_map_table_offset - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes, ERR_ALG_FAILURE,
                         "Map Table Offset: the pattern page lies beyond the image");
    }
    for (uint32_t b = 0; b < m_header_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();

    if (m_fs_exist && Fmd5()) {
        if (Format() == 1) m_FS_Start_L = Start(m_num_code_partitions);
        ReadFmd5MapTable();
        ScanRegions();
        m_fs_remap.Allocate(m_flashapi_p, std::max(m_blk_bad_max, 1u), Remap{UNUSED, UNUSED, UNUSED, UNUSED, UNUSED});
    } else if (m_fs_exist && Format() != 1) {
        const mtk::RegionArea area{m_FS_Start_L, m_FS_Start_P, m_region_num, m_logical_blk_num};
        if (uint64_t{m_FS_Start_P} + uint64_t{mtk::REGION_BLOCKS} * m_region_num > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FileSystem Physical number of Blocks: the FS regions exceed the device");
        if (uint64_t{m_FS_Start_L} + m_logical_blk_num + m_region_num > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FielSystem Start Block: the FS blocks exceed the device");
        m_fmd4_table.Read(m_flashapi_p, uint64_t{m_map_table_offset} + 4, m_logical_blk_num, m_region_num,
                          m_dev_word_size == 2, mtk::FsMapTable::ASCENDING);
        for (uint32_t r = 0; r < m_region_num; ++r) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, area.PatternLogical(r), 1);
        m_flashapi_p->BlockEnableCommit();
        for (uint32_t b = area.PatternLogical(m_region_num); b < m_dev_blocks; ++b)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
        m_flashapi_p->BlockEnableCommit();
        m_BadBlksInRegion.Allocate(m_flashapi_p, std::max<uint32_t>(m_region_num, 1), 0);
    }
    SetProgramList();
    if (Format() == 1) {
        if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Ex-Header Block names a block beyond the device");
        if (uint64_t{m_ex_addr} + EX_HEADER_BYTES > uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Ex-Header Addr: the ex-header exceeds its block");
        m_ex_header.Allocate(m_flashapi_p, EX_HEADER_BYTES, 0);
        CheckCodeImages();
    }
    CheckReservedWindows();
}

bool BBMgr_MtkKbf::MaxBlksUsed(uint32_t i) const {
    const uint32_t n = m_num_code_partitions, f = Format();
    // A window starts the next partition: in FMD 5 from partition 1 on; in
    // FMD 4 from the first partition with one (searched from 2 in format 2,
    // from 4 in format 1) on, or the one before that.
    bool window = false;
    if (i + 1 < n && m_dwPartitionMaxblocks[i] != 0) {
        if (Fmd5()) {
            window = i >= 1;
        } else if (f == 2 || f == 1) {
            const uint32_t from = f == 2 ? 2 : 4;
            window = i >= from || (i + 1 == from && m_dwPartitionMaxblocks[from] != 0);
        }
    }
    const bool space = (f == 1 || f == 2) && i >= (f == 1 ? 3u : 2u) && i < ListedEnd() && i != LeftOut();
    return window || space;
}

void BBMgr_MtkKbf::CheckReservedWindows() const {
    for (uint32_t i = 0; i < m_num_code_partitions; ++i)
        if (m_dwPartitionMaxblocks[i] > m_dev_blocks && MaxBlksUsed(i))
            Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "MTK Partition %u Max Blks exceeds device size", i);
}

void BBMgr_MtkKbf::CheckCodeImages() {
    const uint32_t n = m_num_code_partitions;
    const bool b_image_last = m_revision.b_image && n > 0 && (Attr(n - 1) & mtk::ATTR_B_IMAGE);
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (m_revision.b_image && (Attr(i) & mtk::ATTR_B_IMAGE))
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "B-Image is not the last code image");
        if ((Attr(i) & mtk::ATTR_U_IMAGE) == 0) continue;
        if (!b_image_last) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "U-Image is not the last code image");
        m_u_image_idx = i;
    }
}

void BBMgr_MtkKbf::SetProgramList() {
    const uint32_t n = m_num_code_partitions;
    for (uint32_t i = 0; i < n; ++i) {
        if (Start(i) == UNUSED) continue;
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, Start(i), 1);
        const uint32_t next = i + 1 < n ? Start(i + 1) : m_FS_Start_L;
        for (uint64_t b = uint64_t{Start(i)} + Size(i); b < next && b < m_dev_blocks; ++b)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, static_cast<uint32_t>(b), 0);
    }
    m_flashapi_p->BlockEnableCommit();
}

// ---- bad blocks and maps ----

bool BBMgr_MtkKbf::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (CheckFileSystemBadBlocks()) return true;
    const bool stop = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
    if (stop) return true;
    // Blocks past the layout (after the last file-system region, say) get no data.
    SwitchOffUnplacedBlocks(m_flashapi_p, m_dwBlockMap, NumBlocksProgGet(), UNUSED);
    if (Format() == 1) MakeExHeaderPage();
    return false;
}

bool BBMgr_MtkKbf::CheckFileSystemBadBlocks() {
    bool stop = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        m_fs_over[dut] = false;
        if (!m_fs_exist || Format() == 1) continue;
        const uint64_t end = uint64_t{m_FS_Start_P} + uint64_t{mtk::REGION_BLOCKS} * m_region_num;
        const uint32_t count = ListedBad(dut).CountIn(m_FS_Start_P, end);
        const int64_t limit = int64_t{m_region_num} * mtk::REGION_DATA_BLOCKS - m_logical_blk_num;
        if (count <= limit) continue;
        m_fs_over[dut] = true;
        if (FailSocketF(dut, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(count), static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(limit)))
            stop = true;
    }
    return stop;
}

uint32_t BBMgr_MtkKbf::LastCodeBlock() const {
    uint32_t last = UNUSED;
    for (uint32_t i = 0; i < m_num_code_partitions; ++i) {
        if (Start(i) == UNUSED || Size(i) == 0) continue;
        const uint32_t end = Start(i) + Size(i) - 1;
        if (last == UNUSED || end > last) last = end;
    }
    return last;
}

void BBMgr_MtkKbf::Place(int dut, uint32_t logical, uint32_t p0, uint32_t offset) {
    if (logical >= m_dev_blocks) return;
    const uint32_t p = SkipListedBadBlocks(dut, p0 + offset, p0);
    m_dwBlockMap[dut][logical] = p < m_dev_blocks ? p : UNUSED;
}

bool BBMgr_MtkKbf::FMD4MapCode(int dut, bool* stop) {
    const uint32_t n = m_num_code_partitions, f = Format();
    uint32_t q = f == 1 ? 4 : 2;
    while (q < n && m_dwPartitionMaxblocks[q] == 0) ++q;
    if (f == 3) q = n;
    const uint32_t end = q < n ? Start(q) : m_FS_Start_L;
    if (f == 1) {
        for (uint32_t l = m_header_blocks; l < Start(3) && l < m_dev_blocks; ++l) Place(dut, l, 0, l - m_header_blocks);
        for (uint32_t l = std::max(Start(3), m_header_blocks); l < end && l < m_dev_blocks; ++l)
            Place(dut, l, 0, l - m_header_blocks + kCodeGap);
    } else {
        for (uint32_t l = m_header_blocks; l < end && l < m_dev_blocks; ++l) Place(dut, l, 0, l - m_header_blocks);
    }
    for (uint32_t p = q; p < n; ++p) {
        if (Start(p) == UNUSED || Start(p - 1) == UNUSED || Size(p - 1) == 0) continue;
        const uint32_t prev_last = Map(dut, Start(p - 1) + Size(p - 1) - 1);
        const uint64_t base = m_dwPartitionMaxblocks[p - 1] != 0
                                  ? uint64_t{Map(dut, Start(p - 1))} + m_dwPartitionMaxblocks[p - 1]
                                  : uint64_t{prev_last} + 1;
        // The previous partition must end inside its reserved window.
        if (prev_last == UNUSED || prev_last >= base || base >= m_dev_blocks) {
            if (FailSocketF(dut, "MTK Partition %d exceeds its Max Blks on DUT%d \n", static_cast<int>(p - 1),
                        static_cast<int>(SocketNumChange(dut + 1))))
                *stop = true;
            return false;
        }
        for (uint32_t k = 0; k < Size(p); ++k) Place(dut, Start(p) + k, static_cast<uint32_t>(base), k);
    }
    // Every code block needs a block of its own.
    const uint32_t last = LastCodeBlock();
    if (last != UNUSED && Map(dut, last) == UNUSED) {
        if (FailSocketF(dut, "Code partitions do not fit on DUT%d \n", static_cast<int>(SocketNumChange(dut + 1)))) *stop = true;
        return false;
    }
    return true;
}

bool BBMgr_MtkKbf::FMD4MapBlocks() {
    bool stop = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        for (uint32_t l = 0; l < m_dev_blocks; ++l) m_dwBlockMap[dut][l] = UNUSED;
        if (!FMD4MapCode(dut, &stop) || !m_fs_exist || m_fs_over[dut]) continue;
        const int socket = static_cast<int>(SocketNumChange(dut + 1));
        const uint32_t last_code = LastCodeBlock();
        const uint32_t last = last_code != UNUSED ? Map(dut, last_code) : 0;
        // A code block on the first region block would share it with the pattern block.
        if (last_code != UNUSED && last >= m_FS_Start_P) {
            if (FailSocketF(dut, "FS Image start after %d, on DUT%d, currently %d \n", static_cast<int>(m_FS_Start_P), socket,
                        static_cast<int>(last)))
                stop = true;
            continue;
        }
        if (Format() == 1) {
            // Format 1 keeps its file system in FMD 5 only: every socket is failed.
            if (FailSocketF(dut, "Format 3 does not use FMD4x \n")) stop = true;
            continue;
        }
        const mtk::RegionArea area{m_FS_Start_L, m_FS_Start_P, m_region_num, m_logical_blk_num};
        mtk::CountBadPerRegion(*this, dut, area, m_BadBlksInRegion[dut]);
        uint32_t entry = 0;
        const mtk::PlaceResult placed =
            mtk::PlaceRegions(*this, dut, area, m_fmd4_table, m_BadBlksInRegion[dut], m_dwBlockMap[dut], &entry);
        if (placed != mtk::PlaceResult::PLACED && mtk::FailPlacement(*this, dut, placed, entry)) stop = true;
    }
    return stop;
}

bool BBMgr_MtkKbf::FMD5MapCode(int dut, bool* stop) {
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    for (uint32_t k = 0; k < Size(0); ++k) Place(dut, Start(0) + k, 0, k);
    const uint32_t last0 = Size(0) > 0 ? Map(dut, Start(0) + Size(0) - 1) : UNUSED;
    uint32_t k = 0;
    while (k < m_fmd5_map_count && m_fmd5_map[k] != last0) ++k;
    auto fail = [&] {
        if (FailSocketF(dut, "Code partitions do not fit on DUT%d \n", socket)) *stop = true;
        return false;
    };
    if (last0 == UNUSED || k >= m_fmd5_map_count) return fail();
    ++k;
    for (uint32_t p = 1; p < m_num_code_partitions; ++p) {
        if (Start(p) == UNUSED) continue;
        if (p > 1 && m_dwPartitionMaxblocks[p - 1] != 0 && Start(p - 1) != UNUSED) {
            const uint32_t from = m_dwReMapIndex[dut][Start(p - 1)];
            if (from == UNUSED) return fail();
            const uint64_t window_end = uint64_t{from} + m_dwPartitionMaxblocks[p - 1];
            // The previous partition's blocks (rotated or not) lie inside its window.
            uint32_t highest = 0;
            for (uint32_t j = 0; j < Size(p - 1); ++j) highest = std::max(highest, m_dwReMapIndex[dut][Start(p - 1) + j]);
            if (Size(p - 1) > 0 && highest >= window_end) {
                if (FailSocketF(dut, "MTK Partition %d exceeds its Max Blks on DUT%d \n", static_cast<int>(p - 1), socket))
                    *stop = true;
                return false;
            }
            k = static_cast<uint32_t>(std::min<uint64_t>(window_end, m_fmd5_map_count));
        }
        if (Start(p - 1) != UNUSED && Start(3) == Start(p - 1) + Size(p - 1)) k += kCodeGap;
        for (uint32_t j = 0; j < Size(p); ++j) {
            while (k < m_fmd5_map_count && ListedBad(dut).Has(m_fmd5_map[k])) ++k;
            if (k >= m_fmd5_map_count) return fail();
            m_dwBlockMap[dut][Start(p) + j] = m_fmd5_map[k];
            m_dwReMapIndex[dut][Start(p) + j] = k;
            ++k;
        }
        if (m_revision.rotation && (Attr(p) & mtk::ATTR_ROTATE)) RotatePartition(dut, p);
    }
    return true;
}

// The first block's placement moves to the last block, every other block takes the one after it.
void BBMgr_MtkKbf::RotatePartition(int dut, uint32_t p) {
    if (Size(p) < 2) return;
    uint32_t* maps[] = {m_dwBlockMap[dut] + Start(p), m_dwReMapIndex[dut] + Start(p)};
    for (uint32_t* map : maps) std::rotate(map, map + 1, map + Size(p));
}

bool BBMgr_MtkKbf::FMD5MapRegions(int dut, bool* stop) {
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    auto no_remap_block = [&] {
        if (FailSocketF(dut, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", socket)) *stop = true;
        return false;
    };
    m_fs_remap_count[dut] = 0;
    for (uint32_t c = 0; c < m_region_num; ++c) {
        const mtk::Fmd5Region& r = m_regions[c];
        uint32_t cursor[mtk::FMD5_MAX_GROUPS];
        for (uint32_t g = 0; g < r.groups; ++g) cursor[g] = r.rvd_start;
        for (uint32_t j = 0; j < r.data; ++j) {
            const uint32_t g = r.entry[j] & 0xFF;
            uint32_t block = r.entry[j] >> 8;
            while (ListedBad(dut).Has(block)) {
                uint32_t t = cursor[g];
                while (t < r.entries && (r.entry[t] & 0xFF) != g) ++t;
                if (t >= r.entries || m_fs_remap_count[dut] >= m_blk_bad_max) return no_remap_block();
                block = r.entry[t] >> 8;
                const uint32_t ord = t / r.groups;
                m_fs_remap[dut][m_fs_remap_count[dut]++] = Remap{c, j, g, ord + 1, ord};
                cursor[g] = t + 1;
            }
            m_dwBlockMap[dut][r.MapBlock() + 1 + j] = block;
            if (r.first_partition && j == 0 && block < m_FS_Start_P) {
                if (FailSocketF(dut, "FS Image start after %d, on DUT%d, currently %d \n", static_cast<int>(m_FS_Start_P),
                            socket, static_cast<int>(block)))
                    *stop = true;
                return false;
            }
        }
        uint32_t t = r.entries;
        while (t > 0 && t - 1 > cursor[0] && (ListedBad(dut).Has(r.entry[t - 1] >> 8) || (r.entry[t - 1] & 0xFF) != 0)) --t;
        if (t == 0 || t - 1 <= cursor[0]) return no_remap_block();
        m_dwBlockMap[dut][r.MapBlock()] = r.entry[t - 1] >> 8;
    }
    return true;
}

void BBMgr_MtkKbf::ClearRemapRecords(int dut) {
    if (m_fs_remap[dut] == nullptr) return;
    for (uint32_t k = 0; k < m_blk_bad_max; ++k) m_fs_remap[dut][k] = Remap{UNUSED, UNUSED, UNUSED, UNUSED, UNUSED};
    m_fs_remap_count[dut] = 0;
}

bool BBMgr_MtkKbf::FMD5MapBlocks() {
    bool stop = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        for (uint32_t l = 0; l < m_dev_blocks; ++l) m_dwBlockMap[dut][l] = m_dwReMapIndex[dut][l] = UNUSED;
        ClearRemapRecords(dut);
        if (!FMD5MapCode(dut, &stop) || !m_fs_exist || m_fs_over[dut]) continue;
        FMD5MapRegions(dut, &stop);
    }
    return stop;
}

// ---- the ex-header (format 1) ----

void BBMgr_MtkKbf::MakeExHeaderPage() {
    uint8_t image[EX_HEADER_BYTES];
    const uint32_t page = m_ex_addr / m_mainarea_sz_bytes, at = m_ex_addr % m_mainarea_sz_bytes;
    const uint32_t first = std::min(EX_HEADER_BYTES, m_mainarea_sz_bytes - at);
    const uint64_t block = BlockBytes() * m_ex_header0;
    uint8_t* buf = m_page_buf[0];
    ReadImage(block + uint64_t{page} * m_page_sz_bytes, buf, m_page_sz_bytes, "Ex-Header Addr: the ex-header");
    std::memcpy(image, buf + at, first);
    if (first < EX_HEADER_BYTES) {
        ReadImage(block + uint64_t{page + 1} * m_page_sz_bytes, buf, m_page_sz_bytes, "Ex-Header Addr: the ex-header");
        std::memcpy(image + first, buf, EX_HEADER_BYTES - first);
    }
    const uint32_t from = m_ex_header0 != 0 ? Start(1) : 0;
    const uint32_t last = Start(1) + Size(1) - 1;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        uint8_t* h = m_ex_header[dut];
        std::memcpy(h, image, EX_HEADER_BYTES);
        for (uint32_t k = 0; k < 10; ++k)
            if (from + k <= last) StoreLE32(h + 0x20 + 4 * k, Phys(dut, from + k));
        StoreLE32(h + 0x48, Phys(dut, last));
    }
}

bool BBMgr_MtkKbf::ExHeaderFilled(uint32_t k) const {
    const uint32_t from = m_ex_header0 != 0 ? Start(1) : 0;
    const uint32_t last = Start(1) + Size(1) - 1;
    if (k >= 0x48 && k < 0x4C) return true;
    return k >= 0x20 && k < 0x48 && from + (k - 0x20) / 4 <= last;
}

bool BBMgr_MtkKbf::IsExHeaderPage(uint32_t, uint32_t page) const {
    const uint32_t first = m_ex_addr / m_mainarea_sz_bytes;
    const uint32_t last = (m_ex_addr + EX_HEADER_BYTES - 1) / m_mainarea_sz_bytes;
    return page >= first && page <= last;
}

void BBMgr_MtkKbf::ExHeaderPage(uint32_t page, int dut, uint8_t* buf) const {
    for (uint32_t k = 0; k < EX_HEADER_BYTES; ++k) {
        const uint32_t b = m_ex_addr + k;
        if (b / m_mainarea_sz_bytes != page) continue;
        if (!m_revision.own_ex_header_bytes || ExHeaderFilled(k)) buf[b % m_mainarea_sz_bytes] = m_ex_header[dut][k];
    }
    Spare(buf, false);
}

// ---- translation and pages ----

void BBMgr_MtkKbf::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        phys[dut] = Map(dut, logical);
        if (phys[dut] == UNUSED) phys[dut] = m_dev_blocks - 1;
    }
}

uint32_t BBMgr_MtkKbf::ListedEnd() const {
    const uint32_t n = m_num_code_partitions;
    const uint32_t closing = m_revision.b_image ? mtk::ATTR_B_IMAGE : mtk::ATTR_U_IMAGE;
    if (Format() == 1 && n > 0 && (Attr(n - 1) & closing)) return n - 1;
    return n;
}

uint32_t BBMgr_MtkKbf::LeftOut() const {
    return m_u_image_idx > 0 && m_u_image_idx < ListedEnd() ? m_u_image_idx : UNUSED;
}

uint32_t BBMgr_MtkKbf::ListedCount(uint32_t i0) const {
    const uint32_t e = ListedEnd();
    if (e <= i0) return 0;
    return e - i0 - (LeftOut() != UNUSED && LeftOut() >= i0 ? 1 : 0);
}

void BBMgr_MtkKbf::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const uint8_t* image = data[0];
    const bool pattern = !Fmd5() && m_fs_exist && Format() != 1 && page == 0 && block >= m_FS_Start_L + m_logical_blk_num &&
                         block < m_FS_Start_L + m_logical_blk_num + m_region_num;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
        uint8_t* buf = m_page_buf[dut];
        std::memcpy(buf, pattern ? m_pattern_data : image, m_page_sz_bytes);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
        if (!Generate(block, page, dut, buf)) return;  // decided by the page's place: the same on every socket
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
    }
    m_page_buf.HandOutPerDut(mode, data);
}

bool BBMgr_MtkKbf::Generate(uint32_t block, uint32_t page, int dut, uint8_t* buf) {
    const uint32_t f = Format(), n = m_num_code_partitions;
    if (block == Start(0) && page == 0) {
        BootRecords(dut, buf);
        return true;
    }
    if (block >= m_FS_Start_L) {
        if (!m_fs_exist) return false;
        if (!Fmd5() && f != 1) {
            const uint32_t first = m_FS_Start_L + m_logical_blk_num;
            if (page != 0 || block < first || block >= first + m_region_num) return false;
            const uint32_t count = m_BadBlksInRegion[dut][block - first] + kPatternCountBias;
            StoreLE32(buf + 0x40, count);
            StoreLE32(buf + 0x140, count);
            Spare(buf, true);
            return true;
        }
        return Fmd5() && f == 1 && MappingTablePage(block, page, dut, buf);
    }
    uint32_t fota = UNUSED, first_table = n;
    if (f == 1) {
        if (block == m_ex_header0 || block == m_ex_header1) {
            if (!IsExHeaderPage(block, page)) return false;
            ExHeaderPage(page, dut, buf);
            return true;
        }
        fota = Start(2);
        first_table = 4;
    } else if (f == 2) {
        fota = Start(1);
        first_table = 3;
    } else if (f == 3) {
        if (block == Start(1) && page == m_pages_per_blk - 1) {
            ListPage(dut, buf);
            return true;
        }
        first_table = 2;
    }
    if (fota != UNUSED && block == fota && page <= 2) {
        if (page == 0) {
            mtk::WriteFotaHeader(buf);  // no spare codes
        } else if (page == 1) {
            SpacePage(dut, buf);
        } else {
            ListPage(dut, buf);
        }
        return true;
    }
    for (uint32_t i = first_table; i < n; ++i)
        if ((Attr(i) & mtk::ATTR_TABLE) && Start(i) == block) return BlockTable(block, page, dut, buf);
    return false;
}

void BBMgr_MtkKbf::BootRecords(int dut, uint8_t* buf) const {
    uint32_t x = 0;
    if (Format() == 1)
        for (uint32_t w = 0; w < EX_HEADER_BYTES / 4; ++w) x ^= LoadLE32(m_ex_header[dut] + 4 * w);
    for (uint32_t k = 0; k < 8; ++k) {
        uint8_t* record = buf + 64 * k;
        if (Format() == 1) StoreLE32(record + 0x18, LoadLE32(record + 0x18) ^ x);
        for (uint32_t j = 1; j <= 6; ++j) {
            const uint32_t l = Start(0) + j;
            StoreLE16(record + 0x32 + 2 * (j - 1), static_cast<uint16_t>(l < Start(1) ? Map(dut, l) : 0));
        }
    }
    Spare(buf, false);
}

void BBMgr_MtkKbf::SpacePage(int dut, uint8_t* buf) const {
    const uint32_t i0 = Format() == 1 ? 3 : 2, e = ListedEnd(), n = m_num_code_partitions;
    mtk::SpaceContent content;
    content.listed = ListedCount(i0);
    for (uint32_t k = 0; k < mtk::SPACE_SLOTS; ++k) {
        const uint32_t i = i0 + k;
        if (i >= e || i == LeftOut() || Start(i) == UNUSED) continue;
        const uint32_t first = Phys(dut, Start(i)), last = Phys(dut, Start(i) + Size(i) - 1);
        content.slots[k] = {true, first, last, m_dwPartitionMaxblocks[i] != 0 ? first + m_dwPartitionMaxblocks[i] - 1 : last};
    }
    // The U-image, then (in the revision with a B-image) the B-image.
    auto image = [&](uint32_t i) { return mtk::SpaceImage{true, Phys(dut, Start(i)), Phys(dut, Start(i) + Size(i) - 1)}; };
    if (!m_revision.b_image) {
        if (n > 0 && (Attr(n - 1) & mtk::ATTR_U_IMAGE)) content.u_image = image(n - 1);
    } else {
        if (LeftOut() != UNUSED) content.u_image = image(LeftOut());
        if (n > 0 && (Attr(n - 1) & mtk::ATTR_B_IMAGE)) content.b_image = image(n - 1);
    }
    mtk::WriteSpacePage(buf, mtk::FOTA_SPACE, content);
    Spare(buf, false);
}

void BBMgr_MtkKbf::ListPage(int dut, uint8_t* buf) const {
    const uint32_t i0 = Format() == 3 ? 1 : 2, e = ListedEnd();
    uint32_t marked = UNUSED;
    for (uint32_t k = 0; k < 10; ++k) {
        const uint32_t i = i0 + k;
        if (i == LeftOut()) continue;  // the U-image's entry stays as the image has it
        uint8_t* entry = buf + 16 * k;
        const bool listed = i < e && !(Format() == 1 && k == 0);
        StoreLE32(entry + 8, listed ? Phys(dut, Start(i)) : 0);
        if (Attr(i) & mtk::ATTR_TABLE) {
            std::memcpy(entry + 12, "ENFB", 4);
        } else if (Attr(i) & mtk::ATTR_RESB) {
            std::memcpy(entry + 12, "RESB", 4);
        }
        if (listed && (Attr(i) & mtk::ATTR_LIST_BLOCK)) marked = Phys(dut, Start(i));
    }
    if (marked != UNUSED) StoreLE32(buf + 8, marked);
    StoreLE32(buf + 160, ListedCount(i0));
    Spare(buf, false);
}

bool BBMgr_MtkKbf::BlockTable(uint32_t block, uint32_t page, int dut, uint8_t* buf) const {
    uint32_t i = 0;
    while (Start(i) != block) ++i;
    uint32_t q = page;
    if (Format() == 1 && (Attr(i) & mtk::ATTR_TABLE_PAGE1)) {
        if (page == 0) return false;
        q = page - 1;
    }
    const uint32_t per_page = m_mainarea_sz_bytes / 4;
    const uint64_t first = uint64_t{q} * per_page;
    if (first > Size(i)) return false;
    for (uint32_t k = 0; k < per_page && first + k < Size(i); ++k)
        StoreLE32(buf + 4 * k, Phys(dut, static_cast<uint32_t>(block + 1 + first + k)));
    Spare(buf, false);
    return true;
}

void BBMgr_MtkKbf::StoreTable16(uint8_t* buf, uint32_t page, uint64_t at, uint32_t value) const {
    for (uint32_t b = 0; b < 2; ++b)
        if ((at + b) / m_mainarea_sz_bytes == page)
            buf[(at + b) % m_mainarea_sz_bytes] = static_cast<uint8_t>(value >> (8 * b));
}

bool BBMgr_MtkKbf::MappingTablePage(uint32_t block, uint32_t page, int dut, uint8_t* buf) const {
    for (uint32_t c = 0; c < m_region_num; ++c) {
        const mtk::Fmd5Region& r = m_regions[c];
        if (block != r.MapBlock()) continue;
        if (uint64_t{page} * m_mainarea_sz_bytes >= r.table_size) return false;
        for (uint32_t k = 0; k < m_fs_remap_count[dut]; ++k) {
            const Remap& m = m_fs_remap[dut][k];
            if (m.region != c) continue;
            StoreTable16(buf, page, 2ull * m.data_idx, m.repl_ord);
            StoreTable16(buf, page, uint64_t{r.table_size} - 16 + 2 * m.group, m.next_ord);
        }
        Spare(buf, true);
        return true;
    }
    return false;
}

void BBMgr_MtkKbf::Spare(uint8_t* buf, bool fs_page) const {
    m_spare.Write(m_ecc_version, buf, buf + m_mainarea_sz_bytes, fs_page, 0);
}
