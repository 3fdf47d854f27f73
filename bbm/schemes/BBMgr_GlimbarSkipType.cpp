// "Mixed style Multiple Partition" (ID 203): two fixed partitions. Device
// blocks 0 to 7 hold image blocks 0 to 3 skipped over their bad blocks (at
// most 4); device blocks 8 to the end hold the file system, image blocks 4
// upward, skipped over the bad blocks from block 8 on. The host gives the
// file system's length in blocks ("Glimbar FileSystem Partition Length").
#include <algorithm>
#include <cstdio>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/BlockMaps.h"
#include "bbm/ConstructLine.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kFsLength = "Glimbar FileSystem Partition Length";
constexpr uint32_t kBootBlocks = 8;      // device blocks of the boot partition
constexpr uint32_t kBootImageBlocks = 4; // image blocks it holds
constexpr uint32_t kFsMaxBadDefault = 20;

}  // namespace

class BBMgr_GlimbarSkipType : public BBMgr_Skip {
public:
    static constexpr int PARTITIONS = 2;

    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    // A programmed block without a block on an active socket is error 40.
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        m_maps.TranslateChecked(logical, phys);
    }
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override { return std::min(m_img_blocks, m_dev_blocks); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    ~BBMgr_GlimbarSkipType() override { dbgprintf("BBMgr_GlimbarSkipType: dtor\n"); }

    // Partition 0 is the boot partition, 1 the file system.
    uint32_t m_part_start[PARTITIONS] = {};
    uint32_t m_part_end[PARTITIONS] = {};
    uint32_t m_part_length[PARTITIONS] = {};
    uint32_t m_part_max_bb[PARTITIONS] = {};
    uint32_t m_part_bad_cnt[MAX_SOCKET_NUM][PARTITIONS] = {};
    BlockMaps m_maps{*this};

private:
    ConstructLine m_construct_line{"BBMgr_GlimbarSkipType: construct\n"};

    // Fails DUT `dut` when partition p holds more bad blocks than it may;
    // true when the host answers that no socket is left.
    bool CheckPartition(int dut, int p);
};

void BBMgr_GlimbarSkipType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", "19:03:46");
    BadBlockMgr::Initialize();
    if (m_dev_blocks <= kBootBlocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Device too small for the boot and file system partitions.");

    const uint32_t fs_blocks = m_dev_blocks - kBootBlocks;
    uint32_t length = m_dev_blocks > m_blk_bad_max + kBootBlocks ? fs_blocks - m_blk_bad_max : 0;
    m_flashapi_p->SFValueGet(kFsLength, &length);
    if (length > fs_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Glimbar FileSystem Partition Length exceeds the file system partition.");

    m_part_start[0] = 0;
    m_part_end[0] = kBootBlocks - 1;
    m_part_length[0] = kBootImageBlocks;
    m_part_max_bb[0] = kBootBlocks - kBootImageBlocks;
    m_part_start[1] = kBootBlocks;
    m_part_end[1] = m_dev_blocks - 1;
    m_part_length[1] = length;
    // The file system's spare blocks when fewer than 20, else the allowance;
    // never more than the spare blocks, or the data would not fit.
    const uint32_t spare = fs_blocks - length;
    m_part_max_bb[1] = spare < kFsMaxBadDefault ? spare : std::min(m_blk_bad_max, spare);

    const uint32_t last_image_block = length + kBootImageBlocks;  // first block after the data
    for (uint32_t b = 0; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, b < last_image_block ? 1 : 0);
    m_flashapi_p->BlockEnableCommit();
    m_maps.Allocate();

    if (m_dev_word_size == 2)
        m_flashapi_p->EvtLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
            "16bit mode.\n");
}

bool BBMgr_GlimbarSkipType::CheckPartition(int dut, int p) {
    const uint32_t bad = m_maps.BadBlocksIn(dut, m_part_start[p], m_part_end[p]);
    m_part_bad_cnt[dut][p] = bad;
    if (bad <= m_part_max_bb[p]) return false;
    return FailSocketF(dut, "Not enough blocks in partition %d on skt %d \n", p,
                       static_cast<int>(SocketNumChange(dut + 1)));
}

bool BBMgr_GlimbarSkipType::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool no_socket_left = false;
    m_maps.LoadBadBlocks();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_maps.Clear(i);
        for (int p = 0; p < PARTITIONS; ++p) {
            if (CheckPartition(i, p)) no_socket_left = true;
            // Boot: image blocks 0-3; file system: image block 4 on, from device block 8.
            const uint32_t first_logical = p == 0 ? 0 : kBootImageBlocks;
            const uint32_t last_logical = p == 0 ? kBootImageBlocks - 1 : m_part_end[p];
            m_maps.MapGoodBlocks(i, first_logical, last_logical, m_part_start[p], m_part_end[p]);
        }
    }
    return no_socket_left;
}

BB_REGISTER_SCHEME("Mixed style Multiple Partition", 203, ConstructIn<BBMgr_GlimbarSkipType>);
