#include "bbm/families/BBMgr_QualcommEFS.h"

#include <algorithm>
#include <cstdio>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

// The FS area's blocks that are programmed: those of the host's image.
uint32_t BBMgr_QualcommEFS::FsBlocks() {
    const uint32_t end = std::min(NumBlocksProgGet(), HostImageBlocks());
    return m_img_fs_start < end ? end - m_img_fs_start : 0;
}

void BBMgr_QualcommEFS::Initialize() {
    BadBlockMgr::Initialize();
    m_flashapi_p->SFValueGet(m_spec_func_dev_fs_start, &m_dev_fs_start);
    m_flashapi_p->SFValueGet(m_spec_func_img_fs_start, &m_img_fs_start);
    m_flashapi_p->SFValueGet(m_spec_func_boot_size, &m_boot_size);

    if (m_dev_fs_start < m_img_fs_start)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Device FS start is less than the Image FS start.");
    // The two parts of the image must not overlap, so the padding never wraps.
    if (m_boot_size > m_img_fs_start)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Boot/Code Partition Size exceeds the Image FS start.");
    // The FS area moves up by the device start's lead; the part of it that
    // the image fills must still end on the device.
    const uint32_t fs_blocks = FsBlocks();
    if (fs_blocks != 0 && uint64_t{m_dev_fs_start} + fs_blocks > m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "Image FS area does not fit on the device: %u blocks from Device FS start %u, device has %u blocks.",
              fs_blocks, m_dev_fs_start, m_dev_blocks);
    m_fs_padding = m_dev_fs_start - m_boot_size;

    m_maps.Allocate();
    // The image blocks between the parts are not programmed (no commit);
    // blocks from the device end on are never programmed anyway.
    const uint32_t gap_end = std::min(m_img_fs_start, m_dev_blocks);
    for (uint32_t b = m_boot_size; b < gap_end; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
}

// ---------------------------------------------------------------- socket rules

uint32_t BBMgr_QualcommEFS::BadBlocksBeforeFs(int dut) const { return m_maps.BadBlocksIn(dut, 0, m_dev_fs_start); }

bool BBMgr_QualcommEFS::FsAreaFits(int dut) {
    const uint32_t fs_blocks = FsBlocks();
    if (fs_blocks == 0) return true;
    const uint32_t room = m_dev_fs_start < m_dev_blocks ? m_dev_blocks - m_dev_fs_start : 0;
    return room - m_maps.BadBlocksIn(dut, m_dev_fs_start, m_dev_blocks - 1) >= fs_blocks;
}

bool BBMgr_QualcommEFS::CountRuleBroken(int dut, char* text, size_t size) {
    if (m_bad_blk_listed[dut] <= m_blk_bad_max) return false;
    std::snprintf(text, size, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                  static_cast<int>(m_bad_blk_listed[dut]), static_cast<int>(SocketNumChange(dut + 1)),
                  static_cast<int>(m_blk_bad_max));
    return true;
}

bool BBMgr_QualcommEFS::SocketRuleBroken(int dut, char* text, size_t size) {
    const unsigned socket = SocketNumChange(dut + 1);
    if (CountRuleBroken(dut, text, size)) return true;
    if (m_record.dev_fs_start_must_be_good && m_maps.IsBad(dut, m_dev_fs_start)) {
        std::snprintf(text, size, "Device FS Start block is bad on DUT %d.", socket);
        return true;
    }
    if (BadBlocksBeforeFs(dut) > m_fs_padding) {
        std::snprintf(text, size,
                      "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                      "DUT%d \n",
                      static_cast<int>(m_fs_padding), socket);
        return true;
    }
    if (!FsAreaFits(dut)) {
        std::snprintf(text, size,
                      "There are too many bad blocks in the FS area on the device need:%d good blocks from block %d on "
                      "DUT%d \n",
                      static_cast<int>(FsBlocks()), static_cast<int>(m_dev_fs_start), socket);
        return true;
    }
    return false;
}

bool BBMgr_QualcommEFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_maps.LoadBadBlocks();
    bool stop = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        char text[160];
        if (SocketRuleBroken(i, text, sizeof text) && FailSocket(i, text)) stop = true;
    }
    if (!stop) MapBlocks();
    return stop;
}

// ---------------------------------------------------------------- maps

void BBMgr_QualcommEFS::MapGap(int, uint32_t) {}

void BBMgr_QualcommEFS::MapBlocks() {
    m_maps.LoadBadBlocks();
    const uint32_t fs_floor = std::min(m_dev_fs_start, m_dev_blocks);  // the boot walk stays below the FS area
    const uint32_t fs_end = NumBlocksProgGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_maps.Clear(i);
        uint32_t next_phys = 0;
        const uint32_t boot_blocks = std::min(m_boot_size, m_dev_blocks);
        if (boot_blocks != 0 && fs_floor != 0) m_maps.MapGoodBlocks(i, 0, boot_blocks - 1, 0, fs_floor - 1, &next_phys);
        MapGap(i, next_phys);
        if (m_img_fs_start < fs_end && m_dev_fs_start < m_dev_blocks)
            m_maps.MapGoodBlocks(i, m_img_fs_start, fs_end - 1, m_dev_fs_start, m_dev_blocks - 1);
    }
}

void BBMgr_QualcommEFS::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = m_maps.At(i, logical);
        if (phys[i] == BlockMaps::UNMAPPED && m_img_fs_start != 0) phys[i] = m_maps.At(i, m_img_fs_start - 1);
    }
}
