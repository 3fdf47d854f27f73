// "QMP with Special BB Mark" (ID 219): the Qualcomm multi-partition scheme
// for devices programmed before, which carry their bad-block marks in the
// main area: with "bad block detection" on, StdNand reads the chosen pages
// of every block ("BBM location Page within Block", "BBM location Pages")
// and the scheme judges the mark bytes at "BBM location in Main Area" ("BBM
// bytes in Main Area" long). A block is bad on a socket when any mark byte
// of a checked page is not 0xFF there.
#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/families/BBMgr_QualcommMPF.h"
#include "bbm/ConstructLine.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kPageSetting = "BBM location Page within Block";
const char* const kPagesSetting = "BBM location Pages";
const char* const kLocationSetting = "BBM location in Main Area";
const char* const kBytesSetting = "BBM bytes in Main Area";

constexpr uint16_t kGoodMark = 0xFFFF;   // what a good block reads, and the mask of words not compared
constexpr uint16_t kCompareWord = 0x0000;
constexpr uint16_t kCompareLowByte = 0xFF00;
constexpr uint32_t kDutBits = 0x0F;

}  // namespace

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    using BBMgr_QualcommMPF::BBMgr_QualcommMPF;
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_QualcommMPF::kSchemeRecord.Strict();

    void Initialize() override;
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
    int BB_MarkGetNumPages(int) override { return m_bbm_pages; }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_QMP_spBBM() override;

    uint8_t* m_BBTable = nullptr;  // per block: the DUTs whose checked pages showed a mark
    uint16_t m_bbm_page = 0;       // first page of a block checked
    uint16_t m_bbm_pages = 2;      // pages checked
    uint16_t m_bbm_main_loc = 0;   // first main-area word of the mark (bytes on x8)
    uint16_t m_bbm_main_bytes = 0; // length of the mark in bytes

private:
    ConstructLine m_construct_line{"BBMgr_QMP_spBBM construct\n"};

    void ReadMarkSettings();
    void PostMarkSettings();
    void CheckWidth() const;
    // The page words that hold the mark, in order; calls f(word, compare mask).
    template <class F>
    void ForEachMarkWord(F f) const;
};

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    if (m_BBTable == nullptr) {
        m_BBTable = new (std::nothrow) uint8_t[m_dev_blocks];
        if (m_BBTable == nullptr)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Not Enough Available Memory., NULL == m_BBTable\n");
        std::memset(m_BBTable, 0, m_dev_blocks);
    }
    ReadMarkSettings();
    PostMarkSettings();
}

// Each setting is taken only when it fits the page; otherwise the default stays.
void BBMgr_QMP_spBBM::ReadMarkSettings() {
    m_bbm_page = 0;
    m_bbm_pages = 2;
    m_bbm_main_loc = 0;
    m_bbm_main_bytes = static_cast<uint16_t>(m_dev_word_size);
    uint32_t value = 0;
    if (m_flashapi_p->SFValueGet(kPageSetting, &value) && value < m_pages_per_blk)
        m_bbm_page = static_cast<uint16_t>(value);
    if (m_flashapi_p->SFValueGet(kPagesSetting, &value) && value <= m_pages_per_blk - m_bbm_page)
        m_bbm_pages = static_cast<uint16_t>(value);
    if (m_flashapi_p->SFValueGet(kLocationSetting, &value) && value < m_page_size)
        m_bbm_main_loc = static_cast<uint16_t>(value);
    if (m_flashapi_p->SFValueGet(kBytesSetting, &value) &&
        uint64_t{value} <= uint64_t{m_dev_word_size} * (m_page_size - m_bbm_main_loc))
        m_bbm_main_bytes = static_cast<uint16_t>(value);
}

void BBMgr_QMP_spBBM::PostMarkSettings() {
    m_flashapi_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    EvtLogf("BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
            m_bbm_main_loc, m_bbm_main_bytes);
    EvtLogf("In page #%d to #%d, (0 based) of each block\n", m_bbm_page, m_bbm_page + m_bbm_pages - 1);
    m_flashapi_p->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    if (m_BBTable != nullptr) std::memset(m_BBTable, 0, m_dev_blocks);
    return 1;
}

void BBMgr_QMP_spBBM::CheckWidth() const {
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "DEVICE WIDTH not supported!\n");
}

// x8: one word per mark byte, its low byte compared. x16: one word per two
// mark bytes, compared whole; an odd last byte compares the low byte only.
template <class F>
void BBMgr_QMP_spBBM::ForEachMarkWord(F f) const {
    if (m_dev_word_size == 1) {
        for (uint32_t j = 0; j < m_bbm_main_bytes; ++j) f(m_bbm_main_loc + j, kCompareLowByte);
        return;
    }
    for (uint32_t j = 0; j < m_bbm_main_bytes; j += 2)
        f(m_bbm_main_loc + j / 2, j + 1 < m_bbm_main_bytes ? kCompareWord : kCompareLowByte);
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* mask) {
    CheckWidth();
    page = m_bbm_page + index;
    // Every word of the page is read; only the mark words are compared.
    for (uint32_t k = 0; k < m_page_sz_words; ++k) expected[k] = mask[k] = kGoodMark;
    ForEachMarkWord([&](uint32_t word, uint16_t compare) { mask[word] = compare; });
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, uint16_t* result) {
    CheckWidth();
    uint32_t duts = 0;
    ForEachMarkWord([&](uint32_t word, uint16_t) { duts |= result[word]; });
    duts &= kDutBits;
    if (block >= 0 && static_cast<uint32_t>(block) < m_dev_blocks && m_BBTable != nullptr)
        m_BBTable[block] |= static_cast<uint8_t>(duts);
    // Bits 8-15 stay clear: the scan goes on whatever the page shows.
    return static_cast<int>(duts);
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(uint8_t* info) {
    if (m_BBTable != nullptr) std::memcpy(info, m_BBTable, m_dev_blocks);
    return true;
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
    delete[] m_BBTable;
}

BB_REGISTER_SCHEME("QMP with Special BB Mark", 219, ConstructIn<BBMgr_QMP_spBBM>);
