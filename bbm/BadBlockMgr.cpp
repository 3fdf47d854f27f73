// BadBlockMgr: defaults of the scheme operations, the bad-block lists and
// socket rules, and the helpers that schemes share.
#include "bbm/BadBlockMgr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "platform/ose.h"

// These texts are the keys handed to the host's settings lookup, and some also appear in messages,
// so rewording one changes which setting is read.
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";

namespace {

// Room of one formatted event-log or failure line, its NUL included.
constexpr size_t LINE_TEXT_MAX = 256;

// Names of the "Spare area" setting's values, as the event log shows them.
const char* SpareAreaOptionName(uint32_t value) {
    // The setting's value is the index, so the order of the names matters. Values from 6 up get
    // the fallback text.
    static const char* const names[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
    return value < sizeof names / sizeof names[0] ? names[value] : "unkonw option";
}

// Appends a formatted piece at the end of text (never overlapping its own buffer).
void AppendTo(std::vector<char>& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendTo(std::vector<char>& text, const char* format, ...) {
    // The buffer must hold a terminated string on entry; PostBadBlockInfo ensures that by filling
    // it with zeros. The length passed on is the room left, NUL included, so a long piece is cut,
    // not written past the end.
    size_t used = std::strlen(text.data());
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data() + used, text.size() - used, format, args);
    va_end(args);
}

}  // namespace

// Page and spare sizes come in device words and data_width in bits: 1024 + 32 words at 16 bits
// give 2048 main bytes, 64 spare bytes and 2112 bytes per page. No setting is read and no list is
// allocated here; Initialize does both.
BadBlockMgr::BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                         uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                         uint32_t whole_max_size, uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_start(die_start),
      m_die_img_start(die_img_start),
      m_whole_max_size(whole_max_size),
      m_die_end(die_end),
      m_die_img_end(die_img_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_mainarea_sz_words(page_size),
      m_spare_sz_words(spare_size),
      m_page_sz_words(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * data_width / 8),
      m_spare_sz_bytes(spare_size * data_width / 8),
      m_total_page_sz_bytes((page_size + spare_size) * data_width / 8),
      m_page_sz_bytes((page_size + spare_size) * data_width / 8),
      m_dev_word_size(data_width / 8),
      m_dev_bus_width(data_width),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_init_done(false),
      m_flashapi_p(flash_api),
      m_bad_blk_table{},
      m_bad_blk_scratch(nullptr),
      m_bad_blk_listed{},
      m_bad_blk_found{},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0) {}

// ---------------------------------------------------------------- set-up

void BadBlockMgr::Initialize() {
    uint32_t start = 0;
    uint32_t size = 0;
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &start);
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &size);
    m_needed_good_blk_start = start;
    m_needed_good_blk_size = size;
    // Added in 64 bits, since a start of 0xFFFFFFFF and a size of 2 would wrap to 1 in 32 bits and
    // pass. An area that ends exactly at the device's end is accepted.
    if (uint64_t{start} + size > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "NeededGoodBlock area exceeds device size.");

    // Makes the word counts per page include the spare area. The "Spare area" setting read next is
    // only logged and does not change this flag.
    m_prog_spare = 1;

    uint32_t spare_area = 0;
    if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &spare_area)) {
        std::string line = std::string("Spare Area settings = ") + SpareAreaOptionName(spare_area);
        m_flashapi_p->EvtLogPost(line.c_str());
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // The lists hold one entry per allowed bad block: an allowance above the
    // device's blocks (from a setting that sizes it) is refused before it
    // reaches an allocation.
    if (m_blk_bad_max > m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Bad block allowance of %u blocks exceeds the device's %u blocks.",
              m_blk_bad_max, m_dev_blocks);
    // A second Initialize starts with fresh lists.
    ReleaseLists();
    // The extra entry holds the first block over the allowance: with 20 allowed a list takes 21,
    // and a count of 21 is what CheckSocketRules fails a socket for.
    m_bad_blk_capacity = m_blk_bad_max + 1;
    for (auto& list : m_bad_blk_table) list = new BadBlkTable[m_bad_blk_capacity]();
    m_bad_blk_scratch = new uint32_t[m_bad_blk_capacity]();
    std::fill(std::begin(m_bad_blk_listed), std::end(m_bad_blk_listed), 0u);
    std::fill(std::begin(m_bad_blk_found), std::end(m_bad_blk_found), 0u);
    m_post_count = 0;
    // Set last, because NewDevicesNotify and ReportBadBlock take this flag as proof that the lists
    // exist.
    m_init_done = true;
}

// Works before the first Initialize too, since delete[] ignores NULL. The pointers are cleared
// because the destructor calls this again after Initialize has used it.
void BadBlockMgr::ReleaseLists() {
    for (auto& list : m_bad_blk_table) {
        delete[] list;
        list = nullptr;
    }
    delete[] m_bad_blk_scratch;
    m_bad_blk_scratch = nullptr;
    m_bad_blk_capacity = 0;
}

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("BadBlockMgr: dtor\n");
    ReleaseLists();
}

// ---------------------------------------------------------------- counts and page data

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
    // A count of words, not bytes: 1024 main and 32 spare words give 1056, or 1024 while
    // m_prog_spare is 0.
    return m_page_size + (m_prog_spare ? m_spare_sz_words : 0);
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t block, uint32_t page) {
    return NumWordsProgPerPageGet(block, page);
}

// Finds the page's place in the image and gives all sockets the same pointer into the window, so a
// change made through one entry shows in the others.
void BadBlockMgr::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    mode = DATA_MODE_COMMON;
    // The image holds main and spare area together, page after page. With 64 pages of 2112 bytes
    // per block, block 2 page 3 starts at (2 * 64 + 3) * 2112 = 276672. The sum runs in 64 bits
    // because an image can exceed 4 GiB.
    const uint64_t offset = (uint64_t{block} * m_pages_per_blk + page) * m_page_sz_bytes;
    const uint64_t image_bytes = uint64_t{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes;
    // A block is refused only when it lies beyond both counts, as the program and read counts of a
    // scheme may differ. The page needs its own test: a page number equal to m_pages_per_blk would
    // otherwise quietly name page 0 of the next block.
    if (offset >= image_bytes || (block >= NumBlocksProgGet() && block >= NumBlocksReadGet()) ||
        page >= m_pages_per_blk)
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "block %u page %u lies beyond the image", block, page);

    uint8_t* page_p = ImagePageInWindow(offset, window);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = page_p;
}

// The distance from the window's start is taken modulo 2^32 and read as signed, so an offset
// before the window comes out negative and is refused. The whole page must fit: in a window of
// 4224 bytes, a page of 2112 bytes may start at 0 to 2112.
bool BadBlockMgr::PageInWindow(uint64_t offset, const ImagePageInfo& window, uint8_t** page) const {
    // Position in the window in the target's 32-bit address arithmetic.
    const int64_t start = static_cast<int32_t>(static_cast<uint32_t>(offset) - window.beg_offset);
    // end_data_p points at the last byte, not past it, hence the + 1.
    const int64_t window_bytes = window.end_data_p - window.beg_data_p + 1;
    if (window.beg_data_p == nullptr || start < 0 || start + m_page_sz_bytes > window_bytes) return false;
    *page = window.beg_data_p + start;
    return true;
}

// For callers that cannot go on without the page: a miss is an error here, whereas ImagePageFetch
// falls back to asking the host.
uint8_t* BadBlockMgr::ImagePageInWindow(uint64_t offset, const ImagePageInfo& window) const {
    uint8_t* page = nullptr;
    if (!PageInWindow(offset, window, &page))
        Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "image offset %llu lies outside the image window",
              static_cast<unsigned long long>(offset));
    return page;
}

// The result points either into the window or at buf, so callers must use the returned pointer and
// not assume that buf was filled. buf needs room for m_page_sz_bytes, and an image too short for
// the page is an error.
uint8_t* BadBlockMgr::ImagePageFetch(uint64_t offset, const ImagePageInfo& window, uint8_t* buf) {
    uint8_t* page = nullptr;
    if (PageInWindow(offset, window, &page)) return page;
    ImageBytesGetAll(offset, buf, m_page_sz_bytes, ERR_ADDR_RANGE, nullptr);
    return buf;
}

uint32_t BadBlockMgr::ImageBytesGet(uint64_t offset, uint8_t* dst, uint32_t length) {
    uint8_t* at = dst;
    // The count is capped at length, so that a host reporting more than was asked cannot make the
    // copy below run past dst. The result may be smaller than length; callers have to check it.
    const uint32_t got = std::min(m_flashapi_p->ImageBufGet(offset, &at, length), length);
    // A host that hands out its own buffer instead of filling ours.
    if (got != 0 && at != nullptr && at != dst) std::memmove(dst, at, got);
    return got;
}

// Reads the range in pieces of at most buf_bytes and stops at the first byte that is not 0xFF.
// Bytes past the image's end count as erased, so a range wholly beyond it gives true, as does a
// length of 0. buf_bytes must not be 0, or the loop would make no progress.
bool BadBlockMgr::ImageBytesErased(uint64_t offset, uint64_t length, uint8_t* buf, uint32_t buf_bytes) {
    while (length != 0) {
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(length, buf_bytes));
        const uint32_t got = ImageBytesGet(offset, buf, want);
        for (uint32_t j = 0; j < got; ++j)
            if (buf[j] != 0xFF) return false;
        // Tested after the bytes were compared, so a short last piece is still examined.
        if (got < want) return true;  // the image ends here
        offset += got;
        length -= got;
    }
    return true;
}

void BadBlockMgr::ImageBytesGetAll(uint64_t offset, uint8_t* dst, uint32_t length, uint32_t code,
                                   const char* message) {
    if (ImageBytesGet(offset, dst, length) < length) ExcErrorMsg(code, __LINE__, __FILE_NAME__, message);
}

void BadBlockMgr::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
    DATA_MODE_E mode;
    uint8_t* pages[MAX_SOCKET_NUM];
    // The qualified name bypasses an override of PageDataGet in a derived scheme, so this gives
    // the plain image layout. All entries are equal there, so the first one will do.
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    data = pages[0];
}

// ---------------------------------------------------------------- bad-block reports

void BadBlockMgr::NewDevicesNotify() {
    if (!m_init_done) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "not intialized");
    // Forgets the previous devices' blocks but keeps the allocated lists, which only Initialize
    // replaces.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::fill(m_bad_blk_table[i], m_bad_blk_table[i] + m_bad_blk_capacity, BadBlkTable{0, 0});
        m_bad_blk_listed[i] = 0;
        m_bad_blk_found[i] = 0;
    }
}

// Bit i of the mask stands for socket i, so 0x5 records the block for sockets 0 and 2. Blocks are
// kept in the order reported and without a check for duplicates.
int BadBlockMgr::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    if (!m_init_done) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "not intialized");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(socket_mask & (1u << i))) continue;
        // One entry beyond the maximum is kept, so that the rule check sees the excess.
        if (m_bad_blk_listed[i] <= m_blk_bad_max && m_bad_blk_listed[i] < m_bad_blk_capacity)
            m_bad_blk_table[i][m_bad_blk_listed[i]++].bad_blk = block;
        // Counts each report, stored or not: with an allowance of 2 and 5 reports, 3 blocks are
        // listed and 5 found. PostBadBlockInfo shows the difference.
        ++m_bad_blk_found[i];
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(uint8_t*) { return 0; }

bool BadBlockMgr::FailSocket(int dut, const char* line, uint32_t address, uint16_t data) {
    return FailSocketOp(AlgorithmTypes::READ, dut, line, address, data);
}

// For failures without a location: address 0 and data 1 are passed on. As with the other Fail
// helpers for sockets, true means that the host has no socket left.
bool BadBlockMgr::FailSocketF(int dut, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool none_left = FailSocketV(dut, 0, 1, format, args);
    va_end(args);
    return none_left;
}

bool BadBlockMgr::FailSocketAtF(int dut, uint32_t address, uint16_t data, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool none_left = FailSocketV(dut, address, data, format, args);
    va_end(args);
    return none_left;
}

bool BadBlockMgr::FailSocketV(int dut, uint32_t address, uint16_t data, const char* format, va_list args) {
    char text[LINE_TEXT_MAX];
    // A text longer than 255 characters is cut to fit.
    std::vsnprintf(text, sizeof text, format, args);
    return FailSocket(dut, text, address, data);
}

bool BadBlockMgr::FailSocketOp(AlgorithmTypes::DEV_OP_E op, int dut, const char* line, uint32_t address,
                               uint16_t data) {
    // Logged before the socket is failed, so the reason precedes whatever the host does about the
    // failure. A NULL line logs nothing.
    if (line != nullptr) m_flashapi_p->EvtLogPost(line);
    // The host takes a one-bit mask, so dut 2 becomes 0x04. Its answer 0 is turned into true,
    // which callers read as no socket left.
    return m_flashapi_p->SocketFailSet(op, static_cast<uint8_t>(1u << dut), address, data) == 0;
}

bool BadBlockMgr::BadBlocksReadNotify() { return CheckSocketRules(true); }

// Applies the allowance, the block 0 rule and the required good area to each socket. It goes on
// after a failure, so each bad socket gets its own message, and returns true if one of the
// failures left no socket.
bool BadBlockMgr::CheckSocketRules(bool block0_must_be_good) {
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const uint32_t socket = SocketNumChange(i + 1);
        if (m_bad_blk_listed[i] > m_blk_bad_max) {
            const uint32_t need = m_bad_blk_listed[i] + 1;
            // Drops the extra entry that only signalled the excess, so code that walks the list
            // afterwards sees no more blocks than allowed.
            m_bad_blk_listed[i] = m_blk_bad_max;
            if (FailSocketF(i, "To many bad blocks on Skt%u, need:%u blocks", socket, need)) no_socket_left = true;
            continue;
        }
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            const uint32_t block = m_bad_blk_table[i][k].bad_blk;
            if (block == 0) {
                if (!block0_must_be_good) continue;
                if (FailSocketF(i, "Block 0 is bad on Skt%u", socket)) no_socket_left = true;
                // One message is enough to fail a socket, so the rest of its list is not examined.
                break;
            }
            // Subtracting after the lower bound was tested avoids an overflow in start + size.
            // Start 10 with size 5 covers blocks 10 to 14; a size of 0 matches nothing.
            if (block >= m_needed_good_blk_start && block - m_needed_good_blk_start < m_needed_good_blk_size) {
                if (FailSocketF(i, "Bad block in Required good block area on Skt%u", socket)) no_socket_left = true;
                break;
            }
        }
    }
    return no_socket_left;
}

void BadBlockMgr::NewImageDataNotify() {}

uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }

void BadBlockMgr::PostBadBlockInfo() {
    ++m_post_count;
    const uint32_t most_listed = *std::max_element(std::begin(m_bad_blk_listed), std::end(m_bad_blk_listed));
    // Sized for the longest list and used for all sockets: 60 characters for the fixed text and 8
    // per block, so 10 blocks give 140. Eight fit a space, a comma and a number of six digits.
    const int buf_len = static_cast<int>(8 * most_listed + 60);
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();

    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::vector<char> text(buf_len, '\0');
        auto check_room = [&] {
            if (!(std::strlen(text.data()) + 6 < static_cast<size_t>(buf_len)))
                ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: strlen(msg)+6 < buf_len");
        };
        AppendTo(text, "Skt%u bad blocks= ", SocketNumChange(i + 1));
        check_room();
        if (!(active & (1u << i))) {
            AppendTo(text, "<disabled> ");
        } else {
            AppendTo(text, "<%2u>", m_bad_blk_found[i]);
            // The counts differ once reports exceeded what the list may hold, or after
            // CheckSocketRules has shortened it.
            if (m_bad_blk_found[i] > m_bad_blk_listed[i]) {
                check_room();
                AppendTo(text, " found(only %2u listed)", m_bad_blk_listed[i]);
            }
        }
        for (uint32_t k = 0; k < m_bad_blk_listed[i]; ++k) {
            check_room();
            AppendTo(text, " %u,", m_bad_blk_table[i][k].bad_blk);
        }
        // Decided by the buffer's size and not by the text's length, so a short text may take the
        // splitting path too; MgrLogMsg then posts it whole.
        if (buf_len > static_cast<int>(MSG_PIECE_MAX))
            MgrLogMsg(text.data(), buf_len);
        else
            m_flashapi_p->EvtLogPost(text.data());
    }
}

// ---------------------------------------------------------------- optional hooks

int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, uint8_t*, int*) { return 2; }
// The hook defaults from here to TotallyErrorBitsAllowedInBlock ignore their arguments and return
// constants. Output parameters keep what the caller put in them, so they need a value before the
// call.
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}
bool BadBlockMgr::FillBadBlocksWithZeros() { return false; }
bool BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return false; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
uint32_t BadBlockMgr::GetNumBlocksPreProg() { return 0; }
int32_t BadBlockMgr::GetPreProgBlock(uint32_t, uint32_t*) { return -1; }
bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }
BB_MARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }
int BadBlockMgr::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(uint8_t*) { return false; }
int BadBlockMgr::GetPIValue(uint32_t*, uint32_t) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
bool BadBlockMgr::NeedBBMStyleErase() { return false; }
int32_t BadBlockMgr::ErrorBitsAllowedPerSector(int) { return -1; }
int32_t BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }

// ---------------------------------------------------------------- helpers for schemes

uint32_t BadBlockMgr::BadList::IndexOf(uint32_t block) const {
    // An absent block yields m_count, one past the last entry, which Find tests for.
    uint32_t k = 0;
    while (k < m_count && m_entries[k].bad_blk != block) ++k;
    return k;
}

BadBlockMgr::BadBlkTable* BadBlockMgr::BadList::Find(uint32_t block) const {
    const uint32_t k = IndexOf(block);
    return k < m_count ? &m_entries[k] : nullptr;
}

BadBlockMgr::BadBlkTable* BadBlockMgr::BadList::FindLast(uint32_t block) const {
    // The test looks at k before decrementing it, so the unsigned index reaches 0 without
    // wrapping. When a block is listed twice this returns the later entry, while Find returns the
    // earlier one.
    for (uint32_t k = m_count; k-- > 0;)
        if (m_entries[k].bad_blk == block) return &m_entries[k];
    return nullptr;
}

// The range includes lo and excludes hi. hi has 64 bits so that a range can include block
// 0xFFFFFFFF. The result is the first match in list order, which need not be the lowest block.
BadBlockMgr::BadBlkTable* BadBlockMgr::BadList::FindIn(uint32_t lo, uint64_t hi) const {
    for (uint32_t k = 0; k < m_count; ++k)
        if (lo <= m_entries[k].bad_blk && m_entries[k].bad_blk < hi) return &m_entries[k];
    return nullptr;
}

uint32_t BadBlockMgr::BadList::CountIn(uint32_t lo, uint64_t hi) const {
    uint32_t n = 0;
    // Each comparison adds 0 or 1. A block listed twice counts twice.
    for (uint32_t k = 0; k < m_count; ++k) n += lo <= m_entries[k].bad_blk && m_entries[k].bad_blk < hi;
    return n;
}

uint32_t BadBlockMgr::BadList::ReplacementOf(uint32_t block) const {
    // A block that is not listed stands for itself.
    const BadBlkTable* e = Find(block);
    return e != nullptr ? e->replace_blk : block;
}

// Moves a logical number up by one for each listed bad block from start on that it passes. With
// blocks 2 and 3 bad and start 0, logical 2 first counts block 2 and moves to 3, then counts block
// 3 and moves to 4, where nothing new is found. The list need not be sorted, but it must not hold
// a block twice.
uint32_t BadBlockMgr::SkipListedBadBlocks(int dut, uint32_t logical, uint32_t start) const {
    uint32_t p = logical;
    uint32_t lo = start;
    uint32_t skipped;
    do {
        skipped = ListedBad(dut).CountIn(lo, uint64_t{p} + 1);
        // The next round starts above the range already counted, so no bad block moves the number
        // twice. It ends when the newly covered range holds none.
        lo = p + 1;
        p += skipped;
    } while (skipped != 0);
    return p;
}

// Sockets can get different numbers: with block 2 bad on socket 0 alone and start 0, logical 5
// becomes 6 there and stays 5 on the others.
void BadBlockMgr::BlockNumTranslate_Skip(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start) {
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = SkipListedBadBlocks(i, logical, start);
        // An inactive DUT keeps its out-of-range number; it never reaches the bus.
        if (phys[i] >= m_dev_blocks && (active & (1u << i)))
            FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}

// Reverses the bytes inside each group of width bits: at 32 bits, 11 22 33 44 becomes 44 33 22 11,
// while 8 bits only copies. The defaults are in place for a NULL dst, the bus width for width 0
// and one whole page for count 0.
void BadBlockMgr::BBMgr_SwapEndian(uint8_t* src, uint32_t count, uint8_t* dst, uint8_t width) {
    if (src == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "wrong parameters 1\n");
    if (dst == nullptr) dst = src;
    if (width == 0) width = static_cast<uint8_t>(8 * m_dev_word_size);
    if (count == 0) count = m_page_sz_bytes;

    uint32_t group;
    switch (width) {
        case 8: group = 1; break;
        case 16: group = 2; break;
        case 32: group = 4; break;
        default: ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "wrong parameters 2\n");
    }
    // count is in bytes. A partial group at the end would make the reversal run past the buffer.
    if (count % group != 0) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "wrong parameters A\n");

    // The reversal then works on dst alone, so overlapping buffers give the right result in dst.
    if (dst != src) std::memmove(dst, src, count);
    for (uint32_t k = 0; k < count; k += group) std::reverse(dst + k, dst + k + group);
}

// The table scan's buffers hold 16-bit words as read from the bus; the bytes
// come out in the target's memory order, whatever this processor's order is.
void BadBlockMgr::BBTable_Flexmemcpy(uint8_t* dst, const uint16_t* src, uint32_t count, uint8_t width) {
    if (width == 0) width = static_cast<uint8_t>(8 * m_dev_word_size);
    // count is in words here, unlike in BBMgr_SwapEndian, so the default is the page's word count.
    if (count == 0) count = m_page_sz_words;
    if (dst == nullptr || src == nullptr || (width != 8 && width != 16))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "BBTable_Flexmemcpy Error\n");
    TableWordsToBytes(src, count, width / 8, dst);
}

// With two bytes per word the high byte goes first: 0x1234 becomes 12 34, and dst needs 2 * count
// bytes. Any other word_bytes keeps just the low byte, so 0xFF12 becomes 12.
void TableWordsToBytes(const uint16_t* words, uint32_t count, uint32_t word_bytes, uint8_t* dst) {
    for (uint32_t j = 0; j < count; ++j) {
        if (word_bytes == 2) {
            dst[2 * j] = static_cast<uint8_t>(words[j] >> 8);
            dst[2 * j + 1] = static_cast<uint8_t>(words[j]);
        } else {
            dst[j] = static_cast<uint8_t>(words[j]);
        }
    }
}

// Acts only on a setting of 1; otherwise the offset from the constructor stays. The page size is
// checked first because the new offset is meant for pages of LARGE_PAGE_WORDS words.
void BadBlockMgr::LargePageMarkerSetting(uint32_t offset) {
    uint32_t marker_setting = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &marker_setting) && marker_setting == 1) {
        if (m_page_size != LARGE_PAGE_WORDS)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = offset;
    }
}

// The sizes are in bytes while m_page_size is in words, hence the product: 1024 words of 2 bytes
// match 2048. An empty list refuses every page size.
void BadBlockMgr::RequirePageSize(std::initializer_list<uint32_t> main_area_bytes) const {
    for (uint32_t bytes : main_area_bytes)
        if (m_page_size * m_dev_word_size == bytes) return;
    ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Page Size is not supported");
}

// Returns the number of bytes copied, at most size, or -1 when the host has no such text; 0 means
// an empty text or a size of 0. No NUL is added, so the caller must go by the count.
int32_t BadBlockMgr::TextSettingCopy(const char* name, uint8_t* dst, uint32_t size) {
    char* text = nullptr;
    if (m_flashapi_p->SFStringGet(name, &text) == 0 || text == nullptr) return -1;
    const size_t n = strnlen(text, size);
    std::memcpy(dst, text, n);
    return static_cast<int32_t>(n);
}

bool BadBlockMgr::ImageWordsLowFirst() { return m_flashapi_p->ByteOrderGet(8) != 0; }

void BadBlockMgr::ToImageWordOrder(uint8_t* buf, uint32_t count) {
    // Only 16-bit devices whose host does not report low byte first need the swap. The loop stops
    // before an odd last byte, which stays in place.
    if (m_dev_word_size != 2 || ImageWordsLowFirst()) return;
    for (uint32_t k = 0; k + 1 < count; k += 2) std::swap(buf[k], buf[k + 1]);
}

// Callers count on this not returning: ImagePageInWindow, for one, would hand out NULL if it did.
void BadBlockMgr::Failf(uint32_t code, uint16_t line, const char* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ExcErrorMsgV(code, line, file, format, args);
}

// line and file are the caller's, so the error points at the place that found the bad number and
// not at this helper.
void BadBlockMgr::FailLogicalBlock(uint16_t line, const char* file, uint32_t logical, uint32_t blocks) {
    Failf(ERR_ADDR_RANGE, line, file, "logical block %u lies beyond the %u blocks laid out", logical, blocks);
}

void BadBlockMgr::FailBeyondDevice(uint16_t line, const char* file, uint32_t logical, int dut, uint32_t phys) const {
    Failf(ERR_ADDR_RANGE, line, file, "logical block %u lands on block %u of DUT %d, beyond the device's %u blocks",
          logical, phys, dut, m_dev_blocks);
}

// Formats once, so that the event log and the error carry the same words, cut to 255 characters.
// The log entry goes first because the error ends the operation.
void BadBlockMgr::FailLoggedf(uint32_t code, uint16_t line, const char* file, const char* format, ...) const {
    char text[LINE_TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_flashapi_p->EvtLogPost(text);
    ExcErrorMsg(code, line, file, text);
}

void BadBlockMgr::EvtLogf(const char* format, ...) const {
    std::vector<char> text(LINE_TEXT_MAX, '\0');
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    m_flashapi_p->EvtLogPost(text.data());
}

int BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file) {
    return ReadRequiredSetting(m_flashapi_p, name, value, MISSING_PARAMETER, line, file);
}

void BadBlockMgr::RequireSetting(const char* name, uint32_t* value, MISSING_SETTING_E wording, uint16_t line,
                                 const char* file) {
    // The default argument is the caller's path; errors name the file alone, as __FILE_NAME__ does.
    const char* slash = std::strrchr(file, '/');
    // Keeps what follows the last slash, so "bbm/X.cpp" becomes "X.cpp"; a name without a slash is
    // used whole.
    ReadRequiredSetting(m_flashapi_p, name, value, wording, line, slash != nullptr ? slash + 1 : file);
}

// A missing setting ends in error 553, so callers that get control back have a value. wording
// changes only the text, not the code.
int BadBlockMgr::ReadRequiredSetting(FlashProgAPI* host, const char* name, uint32_t* value, MISSING_SETTING_E wording,
                                     uint16_t line, const char* file) {
    int found = host->SFValueGet(name, value);
    if (!found) {
        const std::string text = wording == MISSED_SPECIAL_FEATURE
                                     ? std::string("Missed Special Feature '") + name + "'"
                                     : std::string("Missing parameter: ") + name;
        ExcErrorMsg(ERR_ALG_FAILURE, line, file, text.c_str());
    }
    return found;
}

// Splits a long text into several log entries, cutting after commas so that a block number is not
// torn apart. Texts of up to MSG_PIECE_MAX characters go out as one entry.
void BadBlockMgr::MgrLogMsg(const char* text, int buf_len) {
    // The search for the NUL stops at buf_len, so an unterminated buffer is not read past its end.
    // A NULL text counts as empty.
    const size_t n = (buf_len > 0 && text != nullptr) ? strnlen(text, static_cast<size_t>(buf_len)) : 0;
    auto post = [&](size_t from, size_t count) {
        std::string piece(text + from, count);
        m_flashapi_p->EvtLogPost(piece.c_str());
    };
    if (n <= MSG_PIECE_MAX) {
        post(0, n);
        return;
    }
    size_t p = 0;
    while (n - p > MSG_PIECE_MAX) {
        // The last comma within the window p + 1 .. p + 84 ends the piece.
        size_t cut = 0;
        // Looks backwards, so the piece is as long as possible. Since q stays above p, a cut of 0
        // can only mean that no comma was found.
        for (size_t q = p + MSG_PIECE_MAX - 1; q > p; --q) {
            if (text[q] == ',') {
                cut = q;
                break;
            }
        }
        // The comma stays with the piece: from p = 0, a comma at 80 gives 81 characters. Without a
        // comma one character goes out, so p still advances and the loop ends.
        const size_t piece = cut != 0 ? cut - p + 1 : 1;
        post(p, piece);
        p += piece;
    }
    post(p, n - p);
}

namespace {

uint64_t HostImageBytes(FlashProgAPI* host) {
    // The host gives the size as decimal text. A NULL or non-numeric text yields 0, which
    // HostImageSized and HostImageBlocks treat as size unknown.
    const char* size_text = host->InfoStringGet(INFO_IMAGE_SIZE);
    return size_text != nullptr ? std::strtoull(size_text, nullptr, 10) : 0;
}

}  // namespace

bool BadBlockMgr::HostImageSized() const { return HostImageBytes(m_flashapi_p) != 0; }

// A started block counts as a whole one: with 135168 bytes per block, 200000 bytes make 2 blocks.
// The result never exceeds m_img_blocks, which also stands in when the host gives no size.
uint32_t BadBlockMgr::HostImageBlocks() const {
    const uint64_t bytes = HostImageBytes(m_flashapi_p);
    const uint64_t block_bytes = uint64_t{m_pages_per_blk} * m_page_sz_bytes;
    if (bytes == 0 || block_bytes == 0) return m_img_blocks;
    const uint64_t blocks = (bytes + block_bytes - 1) / block_bytes;
    return static_cast<uint32_t>(std::min<uint64_t>(blocks, m_img_blocks));
}

bool BadBlockMgr::ImageMarkCheckOn() const {
    // Starts at 1, so the check stays on when the host writes no value.
    uint32_t check = 1;
    m_flashapi_p->SFValueGet("Check BB Marker In DataFile", &check);
    return check != 0;
}

// Leaves room for the full allowance: 1024 device blocks with 20 allowed bad ones hold at most
// 1004 image blocks. An allowance that reaches the device's size gives 0, where a plain
// subtraction could wrap.
uint32_t BadBlockMgr::ImageBlocksWithinAllowance() const {
    // A device with more bad blocks than allowed is failed, so this count always fits.
    return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0u);
}

// Returns one past the last block enabled for programming: of 10 blocks with 0, 3 and 7 enabled it
// gives 8. Disabled blocks before that stay inside the range, and 0 means that none is enabled.
uint32_t BadBlockMgr::ProgramListEnd(uint32_t count) const {
    for (uint32_t end = count; end > 0; --end)
        if (m_flashapi_p->BlockEnableGet(BLOCK_PROGRAM, end - 1) != 0) return end;
    return 0;
}

// Returns the whole image's size once the limits hold. With m_whole_max_size at 0 only max_size
// applies. Otherwise the image is held against the whole maximum, the die's share of the image
// against the die's area, and that area against max_size.
uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t max_size) {
    const char* size_text = m_flashapi_p->InfoStringGet(INFO_IMAGE_SIZE);
    const uint32_t image_size = size_text != nullptr ? static_cast<uint32_t>(std::strtoul(size_text, nullptr, 10)) : 0;
    auto fail = [](uint16_t line, const char* what, uint32_t provided, uint32_t max) {
        Failf(ERR_IMAGE_SIZE, line, __FILE_NAME__, "%s (%u bytes provided, %u bytes max)", what, provided, max);
    };
    if (m_whole_max_size == 0) {
        if (image_size > max_size)
            fail(__LINE__, "User data image size exceeds maximum available size", image_size, max_size);
        return image_size;
    }
    if (image_size > m_whole_max_size)
        fail(__LINE__, "Whole user data image size exceeds whole maximum available size on the devic", image_size,
             m_whole_max_size);
    // Both differences are unsigned, so each end must not lie before its start.
    const uint32_t die_image = m_die_img_end - m_die_img_start;
    const uint32_t die_area = m_die_end - m_die_start;
    if (die_image > die_area)
        fail(__LINE__, "User data image size for the Die exceeds maximum available size on the Die", die_image,
             die_area);
    if (die_area > max_size)
        fail(__LINE__,
             "User data image size exceeds maximum available size on the Die for the requirement of the "
             "BadBlockScheme",
             die_area, max_size);
    return image_size;
}

uint32_t BadBlockMgr::GetBadBlockTable(uint32_t dut, uint32_t** table) {
    if (table == nullptr) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: pBBTable != NULL");
    if (dut >= MAX_SOCKET_NUM) ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: nDUT < MAX_SOCKET_NUM");
    // The block numbers are copied into one buffer shared by all DUTs, so the next call overwrites
    // the result. The caller must not free it, and Initialize or the destructor ends its life.
    // Before Initialize the count is 0 and the table NULL.
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) m_bad_blk_scratch[k] = m_bad_blk_table[dut][k].bad_blk;
    *table = m_bad_blk_scratch;
    return m_bad_blk_listed[dut];
}
