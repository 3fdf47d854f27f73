// "Skip HCC EFFS" (ID 166): the image is skipped onto each socket's good
// blocks as by BBMgr_Skip, and the last page of block 0 is replaced on every
// socket by the bad-block list page that the HCC EFFS file system reads.
//
// List page (2048-byte main area; little-endian): 42 23 1A BB, the CRC of
// bytes 8-2047, the count n (16 bits), n 16-bit block numbers, 0xFF to byte
// 2047; spare bytes 0-3 0xFF (the factory mark), 4-7 the parity word of the
// main area, 8-11 53 74 98 78, the rest 0xFF.
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/SchemePages.h"
#include "ecc/EffsCrc32.h"
#include "ecc/EffsParityWord.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() override;

    static constexpr uint32_t MAIN_BYTES = 2048;
    static constexpr uint32_t SPARE_BYTES_USED = 12;

    uint32_t m_page_bytes = 0;
    SchemePages m_page_buf;

private:
    void BuildListPage(int dut) const;
};

namespace {

constexpr uint8_t kListMagic[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr uint8_t kSpareMagic[4] = {0x53, 0x74, 0x98, 0x78};
constexpr uint32_t kCrcAt = 4;
constexpr uint32_t kCountAt = 8;
constexpr uint32_t kFirstEntry = 10;
constexpr uint32_t kEntryBytes = 2;
constexpr uint32_t kParityAt = 2052;
constexpr uint32_t kSpareMagicAt = 2056;

}  // namespace

void BBMgr_Skip_HCC_EFFS::Initialize() {
    BadBlockMgr::Initialize();
    m_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
    if (m_mainarea_sz_bytes != MAIN_BYTES || m_spare_sz_bytes < SPARE_BYTES_USED ||
        kFirstEntry + kEntryBytes * uint64_t{m_blk_bad_max} > MAIN_BYTES)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "Skip HCC EFFS list page needs a 2048-byte main area");
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_bytes, 0xFF);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    // Sockets failed by the rules get their page too.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) BuildListPage(i);
    return stop;
}

void BBMgr_Skip_HCC_EFFS::BuildListPage(int dut) const {
    uint8_t* page = m_page_buf[dut];
    m_page_buf.Fill(dut, 0xFF);
    std::memcpy(page, kListMagic, sizeof kListMagic);
    std::memcpy(page + kSpareMagicAt, kSpareMagic, sizeof kSpareMagic);
    StoreLE16(page + kCountAt, static_cast<uint16_t>(m_bad_blk_listed[dut]));
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k)
        StoreLE16(page + kFirstEntry + kEntryBytes * k, static_cast<uint16_t>(m_bad_blk_table[dut][k].bad_blk));
    CalculateECC_Page63_CRC32(page + kCrcAt, page + kCountAt, MAIN_BYTES - kCountAt);
    CalculateECC_SpareArea(page + kParityAt, page, MAIN_BYTES);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block == 0 && page == m_pages_per_blk - 1) {
        m_page_buf.HandOutPerDut(mode, data);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
    m_page_buf.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip HCC EFFS", 166, ConstructIn<BBMgr_Skip_HCC_EFFS>);
