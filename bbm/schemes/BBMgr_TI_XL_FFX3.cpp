// "TI X-Loader and FFX3.0" (ID 141): two boot images, each skip-mapped in its
// own area with padding blocks behind it that absorb its bad blocks, then a
// FlashFX Pro 3.0 file-system area from F up to a reserve of m_blk_bad_max
// blocks at the top, mapped by form B with entries relative to F.
//
//   img1_start .. + size - 1, padding    first image, skip-mapped
//   img2_start .. + size - 1, padding    second image, skip-mapped
//   F .. img - R - 1                     file system, bad blocks replaced
//   img - R, img - R + 1                 the two BMP blocks (in the reserve)
//
// Padding blocks are not programmed and translate to block 0. The BMP header
// describes the file-system area: N = D - F blocks, a reserve of 3N / 128.
#include <cstdio>

#include "bbm/families/BBMgrDatalight_v3.h"
#include "bbm/formats/FlashFxBlockMap.h"
#include "bbm/ReserveReplacement.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

class BBMgr_TI_XL_FFX3 : public BBMgrDatalight_v3 {
public:
    using BBMgrDatalight_v3::BBMgrDatalight_v3;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return false; }
    bool BMPBufferGenerate() override;
    ~BBMgr_TI_XL_FFX3() override {
        dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
        m_map_p.Release(m_flashapi_p);
    }

    DutArrays<uint32_t> m_map_p;  // per DUT: physical block of each logical block below F
    uint32_t m_img1_start = 0, m_img1_size = 52;
    uint32_t m_img2_start = 53, m_img2_size = 56;
    uint32_t m_fs_start = 165;
    uint32_t m_img1_pad = 0, m_img2_pad = 0;

private:
    void MapBlocks(int dut);
    flashfx::BmpHeader TiHeader() const;
};

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    m_flashapi_p->SFValueGet("TI Parition: 1st Image Start Block", &m_img1_start);
    m_flashapi_p->SFValueGet("TI Partition: 2nd Image Start Block", &m_img2_start);
    m_flashapi_p->SFValueGet("TI Partition: FS Image Start Block", &m_fs_start);
    m_flashapi_p->SFValueGet("TI Partition: 1st Image Code Size (blocks)", &m_img1_size);
    m_flashapi_p->SFValueGet("TI Partition: 2nd Image Code Size (blocks)", &m_img2_size);
    EvtLogf("1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img1_start), static_cast<int>(m_img1_size));
    EvtLogf("2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img2_start), static_cast<int>(m_img2_size));
    EvtLogf("FFX ptn, start at blk #%d\n", static_cast<int>(m_fs_start));
    if (!(m_img1_start < m_img2_start && m_img2_start < m_fs_start))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image 1 followed by 2 then File System");
    // Each image with its padding must end where the next area starts, and the areas on the device.
    if (uint64_t{m_img1_start} + m_img1_size > m_img2_start)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "TI Partition: 1st Image Code Size (blocks) runs into the 2nd image");
    if (uint64_t{m_img2_start} + m_img2_size > m_fs_start)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "TI Partition: 2nd Image Code Size (blocks) runs into the file system");
    if (uint64_t{m_fs_start} + m_blk_bad_max + 2 > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "TI Partition: FS Image Start Block leaves no file-system area on the device");
    m_img1_pad = m_img2_start - m_img1_start - m_img1_size;
    m_img2_pad = m_fs_start - m_img2_start - m_img2_size;
    m_map_p.Allocate(m_flashapi_p, m_dev_blocks, 0);
    for (uint32_t b = m_img1_start + m_img1_size; b < m_img2_start; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    for (uint32_t b = m_img2_start + m_img2_size; b < m_fs_start; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    SetUpReserve(m_blk_bad_max);
}

// Skip-maps each section on from its own start with one cursor over the
// ascending list; listed blocks the sections never reach (padding) are passed.
void BBMgr_TI_XL_FFX3::MapBlocks(int dut) {
    uint32_t* map = m_map_p[dut];
    const BadBlkTable* list = m_bad_blk_table[dut];
    const uint32_t listed = m_bad_blk_listed[dut];
    for (uint32_t l = 0; l < m_fs_start; ++l) map[l] = 0;
    const struct {
        uint32_t first, end;
    } sections[] = {{0, m_img1_start}, {m_img1_start, m_img1_start + m_img1_size}, {m_img2_start, m_img2_start + m_img2_size}};
    uint32_t j = 0;
    for (const auto& section : sections) {
        uint32_t p = section.first;
        for (uint32_t l = section.first; l < section.end; ++l) {
            while (j < listed && list[j].bad_blk < p) ++j;
            while (j < listed && list[j].bad_blk == p) ++j, ++p;
            map[l] = p++;
        }
    }
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t c1 = ListedBad(i).CountIn(0, m_img2_start);
        const uint32_t c2 = ListedBad(i).CountIn(m_img2_start, m_fs_start);
        const int socket = static_cast<int>(SocketNumChange(i + 1));
        if (c1 > m_img1_pad)
            no_socket_left |= FailSocketF(
                i, "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
                static_cast<int>(m_img1_pad), socket);
        else if (c2 > m_img2_pad)
            no_socket_left |= FailSocketF(
                i, "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
                static_cast<int>(m_img2_pad), socket);
    }
    if (no_socket_left) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) MapBlocks(i);
    return BMPBufferGenerate();
}

flashfx::BmpHeader BBMgr_TI_XL_FFX3::TiHeader() const {
    const uint32_t n = m_dev_blocks - m_fs_start;
    uint32_t data_blocks = n - 3 * n / 128;
    InsertParityBit(data_blocks, 1, 31);
    uint16_t block_words = static_cast<uint16_t>(m_page_size * m_pages_per_blk);
    InsertParityBit(block_words, 1, 15);
    uint16_t reserve = static_cast<uint16_t>(3 * n / 128);
    InsertParityBit(reserve, 1, 15);
    return {data_blocks, block_words, reserve};
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
    uint32_t* map = static_cast<uint32_t*>(m_flashapi_p->Malloc(flashfx::MapEntries(m_mainarea_sz_bytes) * 4));
    if (map == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Malloc is not successful.");
    flashfx::FormBArea area;
    area.fs_start = m_fs_start;
    area.relative_entries = true;
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_bmp_phys_blk[i] = flashfx::BlockMapFormB(*this, i, map, m_rba_blk_count, area);
        m_socket_failed[i] = flashfx::CheckBmpSocket(*this, i, m_rba_blk_count, no_socket_left);
        BuildBmpPages(i, map, TiHeader());
    }
    m_flashapi_p->Free(map);
    return no_socket_left;
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (logical < m_fs_start) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = m_map_p[i][logical];
        return;
    }
    BBMgrDatalight_v3::BlockNumTranslate(logical, phys);
}

}  // namespace

BB_REGISTER_SCHEME("TI X-Loader and FFX3.0", 141, ConstructIn<BBMgr_TI_XL_FFX3>);
