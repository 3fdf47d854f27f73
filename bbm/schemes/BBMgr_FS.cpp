// "File System style" (ID 11): the image lies unchanged on the low blocks
// (the user block area, from block 0); the top m_blk_bad_max blocks are a
// reserved block area from which every listed bad block gets a replacement,
// and page 0 of block 0 carries each socket's replacement map.
//
//   0 .. RBAStart - 1       image blocks, a bad one on its replacement
//   RBAStart .. dev - 1     replacements, good RBA blocks lowest first
//
// Map page (page 0 of block 0, main and spare area): bytes 0-7 are the
// image's; from byte 8 one 4-byte entry per listed bad block, bad block then
// replacement, 16 bits each; 0xFF to the end of the page. A 16-bit value is
// stored low byte first, or high byte first on an x16 device whose image
// words hold their high byte first, so that each value fills one device word.
// No count: the first entry of four 0xFF bytes ends the list.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/ReserveReplacement.h"
#include "bbm/SchemePages.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kImageBytesKept = 8;  // page 0 bytes that stay the image's
constexpr uint32_t kEntryBytes = 4;

}  // namespace

class BBMgrFS : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override {
        return m_img_blocks < m_dev_blocks - m_usRBABlkAmount ? m_img_blocks : m_dev_blocks - m_usRBABlkAmount;
    }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // PageDataGetRead stays the base's: the read side sees the device's pages, not the map.
    bool BadBlocksReadNotify() override;
    ~BBMgrFS() override;

    // Assigns the replacements and fills the map buffers; true when the host
    // answered that no socket is left.
    bool BMPBufferGenerate();

    uint32_t m_usRBAStartNo = 0;
    uint32_t m_usRBABlkAmount = 0;
    uint32_t m_map_page_bytes = 0;
    SchemePages m_fs_map_p;    // per DUT: the map page (bytes from 8 on are used)
    SchemePages m_fs_page0_p;  // per DUT: the outgoing page 0 of block 0

private:
    void AssignReplacements(int dut);
    void WriteMap(int dut);
    void Store16(uint8_t* p, uint32_t value) const;
};

void BBMgrFS::Initialize() {
    m_flashapi_p->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    const uint32_t page_bytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
    BadBlockMgr::Initialize();
    m_map_page_bytes = page_bytes;
    m_fs_map_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, page_bytes, 0xFF, "Allocation of FS map Failed.");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_fs_map_p.Fill(i, 0xFF);
    m_fs_page0_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, page_bytes, 0xFF, "Allocation of FS map page 0 Failed.");

    // The map lives in block 0, so block 0 alone must be good.
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (uint32_t& listed : m_bad_blk_listed) listed = 0;

    m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
    EvtLogf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", m_usRBAStartNo, m_usRBABlkAmount);
    EvtLogf("m_usUBAStartNo=%d", 0);

    if (m_img_blocks > m_dev_blocks) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Image blks exceed device blks");
    if (m_dev_blocks == 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "UBA area exceeds device size.");
    if (m_usRBAStartNo == 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "UBA start block is in RBA area.");

    const uint32_t max_size = m_map_page_bytes * (m_dev_blocks - m_blk_bad_max) * m_pages_per_blk;
    EvtLogf("Max user data size = %d bytes", max_size);
    UserDataSizeCheck(max_size);
}

bool BBMgrFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate() {
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (ListedBad(i).Has(0)) {
            if (FailSocketAtF(i, 0, 0, "Block 0 for map table is bad on DUT%d.", i + 1)) no_socket_left = true;
        }
        AssignReplacements(i);
        WriteMap(i);
    }
    return no_socket_left;
}

// Entry k's candidate is RBAStart + k, moved up past every listed block it
// meets; an ascending list thus hands out the good RBA blocks lowest first.
void BBMgrFS::AssignReplacements(int dut) {
    uint16_t skipped = 0;
    BadBlkTable* list = m_bad_blk_table[dut];
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t candidate = m_usRBAStartNo + k;
        for (uint32_t j = 0; j < m_bad_blk_listed[dut]; ++j)
            if (list[j].bad_blk == candidate + skipped) ++skipped;
        list[k].replace_blk = candidate + skipped;
    }
}

void BBMgrFS::Store16(uint8_t* p, uint32_t value) const {
    const bool high_first = m_dev_word_size == 2 && m_flashapi_p->ByteOrderGet(8) == 0;
    if (high_first)
        StoreBE16(p, static_cast<uint16_t>(value));
    else
        StoreLE16(p, static_cast<uint16_t>(value));
}

void BBMgrFS::WriteMap(int dut) {
    uint8_t* map = m_fs_map_p[dut];
    std::memset(map + kImageBytesKept, 0xFF, m_map_page_bytes - kImageBytesKept);
    // The entries that fit the page: the list holds at most m_blk_bad_max of them.
    const uint32_t room = (m_map_page_bytes - kImageBytesKept) / kEntryBytes;
    for (uint32_t k = 0; k < m_bad_blk_listed[dut] && k < room; ++k) {
        uint8_t* entry = map + kImageBytesKept + kEntryBytes * k;
        Store16(entry, m_bad_blk_table[dut][k].bad_blk);
        Store16(entry + 2, m_bad_blk_table[dut][k].replace_blk);
    }
}

void BBMgrFS::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    const uint32_t unreplaced = logical < m_usRBAStartNo ? logical : logical + m_usRBABlkAmount;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t replaced = ListedBad(i).ReplacementOf(logical);
        phys[i] = replaced != logical ? replaced : unreplaced;
    }
}

void BBMgrFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                          ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (block != 0 || page != 0) return;
    const uint8_t* image = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        uint8_t* out = m_fs_page0_p[i];
        std::memcpy(out, image, kImageBytesKept);
        std::memcpy(out + kImageBytesKept, m_fs_map_p[i] + kImageBytesKept, m_map_page_bytes - kImageBytesKept);
        data[i] = out;
    }
    mode = DATA_MODE_PER_DUT;
}

BBMgrFS::~BBMgrFS() {
    dbgprintf("BBMgrFS: dtor\n");
    m_fs_map_p.Release(m_flashapi_p);
    m_fs_page0_p.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("File System style", 11, ConstructIn<BBMgrFS>);
