// GBBM2 layout (see BBMgr_GBBM2Layout.h).
#include "bbm/families/BBMgr_GBBM2Layout.h"

#include <cstring>

#include "frame/LM_Phapi.h"

namespace {

constexpr uint32_t kPcbBlocks = 3;

}  // namespace

const char* const BBMgr_GBBM2Layout::m_OS_startblk_str = "OS: Start block";
const char* const BBMgr_GBBM2Layout::m_OS_numblks_str = "OS: Number of blocks";

void BBMgr_GBBM2Layout::Initialize() {
    InitializeWithRbaAllowance(kPcbBlocks);
    AllocatePages(nullptr);
    ReadLayoutSettings();
    uint32_t unused = 0;
    SFValueGetPrivate(m_OS_startblk_str, &unused, __LINE__, __FILE_NAME__);
    SFValueGetPrivate(m_OS_numblks_str, &unused, __LINE__, __FILE_NAME__);
    EvtLogf("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
    ReadSchemeSettings();
    CheckLayout(true);
    CheckPageSize();
    m_usDataBlkAmount = m_img_blocks - (m_usRBABlkAmount + m_usUBAStartNo);
    std::memset(m_bare_map, 0xFF, sizeof m_bare_map);
    MapHeader(KIND_UNLOCKED_MAP, m_bare_map);
    // The partition-control blocks, which lie beyond the read range of the image area.
    EnableBlocks(m_usDataBlkAmount, m_usDataBlkAmount + kPcbBlocks, true);
}

uint32_t BBMgr_GBBM2Layout::SmallPageKind(uint32_t d, uint32_t page, bool) const {
    if (d == 1) return NONE;
    const bool unlocked = d == 0;
    if (page < 2) return unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
    if (page < 4) return unlocked ? NONE : IMAGE;
    return unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
}

void BBMgr_GBBM2Layout::HeaderSectors(uint32_t kind, int dut, Assembly& a) const {
    for (uint32_t s = 0; s < 2; ++s) {
        a.sector[s].bytes = KindSector(kind, dut);
        a.chunk[s].bytes = KindChunk(kind, dut);
    }
}

bool BBMgr_GBBM2Layout::LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo& window) {
    if (page > 1 || d == 1) return false;
    const bool unlocked = d == 0;
    if (page == 1) {
        const uint32_t map = unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
        for (uint32_t s = 0; s < 4; ++s) {
            a.sector[s].bytes = s < 2 ? KindSector(map, dut) : m_bare_map;
            a.chunk[s].bytes = KindChunk(map, dut);
        }
        return true;
    }
    if (unlocked) {
        HeaderSectors(KIND_UNLOCKED_HEADER, dut, a);
        for (uint32_t s = 2; s < 4; ++s) a.chunk[s].bytes = BlankChunk();
        return true;
    }
    DATA_MODE_E mode;
    uint8_t* image[MAX_SOCKET_NUM];
    BadBlockMgr::PageDataGet(m_usDataBlkAmount + d, page, mode, image, window);
    a.base = image[0];
    HeaderSectors(KIND_LOCKED_HEADER, dut, a);
    return true;
}
