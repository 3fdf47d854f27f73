// "Samsung Windows CE style" (ID 16): bad blocks replaced from a reserve at
// the top of the device, with a bad-block information block (BBFI) that
// tells the target every block's replacement.
//
//   0 .. D - M - 2       image blocks in place; a bad one goes to its replacement
//   D - M - 1 .. D - 1   the reserve (M + 1 blocks): the BBFI is its highest good
//                        block, replacements are taken downwards from below it
//   logical D - M - 1    the BBFI block (D device blocks, M the bad-block maximum)
//
// The image is shifted by one page: device page (L, p) holds image page
// (L, p + 1), the last page of block L holds image page (L + 1, 0), and the
// image's page 0 is page 0 of the BBFI block. BBFI pages 1 .. last hold the
// table in 16-bit positions, low byte first: position 0 the count of reserve
// blocks used, then one entry per device block (0xFFFF good, else its
// replacement); each page holds main-area-bytes / 2 positions, its spare
// area is skipped. A filled table page carries the spare area of the image's
// page 0 with make_ecc_512 of its first sector at spare bytes 8 to 10.
//
// The count stored in position 0 takes each bad block above the BBFI once,
// then again (with every bad block of the device) when the table walk
// reaches it, and every bad reserve block passed over. A socket passes only
// with a count below M, so that every bad block finds a good reserve block
// at or above D - M. Should the walk of a failed socket use the reserve up,
// the remaining bad blocks name themselves, so that no entry ever names a
// block outside the reserve.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemePages.h"
#include "ecc/Hamming512.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_SamMS : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    ~BBMgr_SamMS() override {
        m_tables.Release(m_flashapi_p);
        m_buffers.Release(m_flashapi_p);
        dbgprintf("BBMgr_SamMS: dtor\n");
    }

    static constexpr uint16_t GOOD_ENTRY = 0xFFFF;
    static constexpr uint32_t CODE_AT = 8;  // spare byte of make_ecc_512's three bytes

    void Initialize() override {
        CheckGeometry();
        // Buffer 0: the image's page 0, buffer 1: a page fetched from beyond the window.
        m_buffers.Allocate(m_flashapi_p, 2, m_page_sz_bytes, 0xFF);
        m_tables.Allocate(m_flashapi_p, MAX_SOCKET_NUM, TableBytes(), 0xFF);
        // A job without an image (erase, blank check) needs no first page.
        m_first_page_ok = FetchImagePage(0, FirstPage());
        BadBlockMgr::Initialize();
    }

    uint32_t NumBlocksProgGet() override { return ImageBlocksWithinAllowance(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    // Byte offset in a table buffer of block j's entry (position 0 is the count).
    uint32_t EntryOffset(uint32_t j) const {
        const uint32_t per_page = EntriesPerPage();
        const uint32_t k = (j + 1) / per_page;
        return 2 * (j + 1 + k * SkippedPerPage());
    }
    // GetPointerToBlockInBBFI: block j's entry in a table buffer.
    uint8_t* GetPointerToBlockInBBFI(uint8_t* table, uint32_t j) const { return table + EntryOffset(j); }

    bool BadBlocksReadNotify() override {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        if (!m_first_page_ok) m_first_page_ok = FetchImagePage(0, FirstPage());
        bool no_socket_left = false;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (!BuildTable(i) && FailTooMany(i)) no_socket_left = true;
        return no_socket_left;
    }

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        if (logical >= m_dev_blocks) FailLogicalBlock(__LINE__, __FILE_NAME__, logical, m_dev_blocks);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            if (logical == BbfiLogical()) {
                phys[i] = m_bbfi[i];
                continue;
            }
            const uint16_t entry = LoadLE16(GetPointerToBlockInBBFI(m_tables[i], logical));
            phys[i] = entry == GOOD_ENTRY ? logical : entry;
        }
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override {
        if (block == BbfiLogical()) {
            if (page >= m_pages_per_blk) Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "page %u lies beyond the block's %u pages", page, m_pages_per_blk);
            // The tables carry the first page's spare area: without it there is nothing sound to program.
            if (!m_first_page_ok)
                ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Image page 0 not available from the host");
            mode = DATA_MODE_PER_DUT;
            for (int i = 0; i < MAX_SOCKET_NUM; ++i)
                data[i] = page == 0 ? FirstPage() : m_tables[i] + (page - 1) * m_page_sz_bytes;
            return;
        }
        if (page + 1 < m_pages_per_blk) return BadBlockMgr::PageDataGet(block, page + 1, mode, data, window);
        // The last page holds the next block's page 0, which may lie beyond the window.
        BadBlockMgr::PageDataGet(block, page, mode, data, window);  // the range checks of the block
        const uint64_t offset = uint64_t{block + 1} * m_pages_per_blk * m_page_sz_bytes;
        uint8_t* next = nullptr;
        if (!PageInWindow(offset, window, &next)) {
            next = NextPage();
            FetchImagePageOrFail(offset, next);
        }
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = next;
        mode = DATA_MODE_COMMON;
    }

private:
    SchemePages m_buffers;
    SchemePages m_tables;
    uint32_t m_bbfi[MAX_SOCKET_NUM] = {};
    bool m_first_page_ok = false;

    uint8_t* FirstPage() const { return m_buffers[0]; }
    uint8_t* NextPage() const { return m_buffers[1]; }
    uint32_t BbfiLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
    uint32_t ReserveStart() const { return m_dev_blocks - m_blk_bad_max - 1; }
    // 16-bit positions per table page: the main area, then the spare area skipped.
    uint32_t EntriesPerPage() const { return m_mainarea_sz_bytes / 2; }
    uint32_t SkippedPerPage() const { return m_spare_sz_bytes / 2; }
    uint32_t TableBytes() const { return (m_pages_per_blk - 1) * m_page_sz_bytes; }

    // The BBFI block must hold the count and one entry per device block, and
    // an entry a block number; the reserve must lie on the device.
    void CheckGeometry() const {
        if (m_pages_per_blk < 2 || (m_dev_blocks + 1 + EntriesPerPage() - 1) / EntriesPerPage() > m_pages_per_blk - 1)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Bad pBFFI");
        if (m_dev_blocks > GOOD_ENTRY)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                        "Device has more blocks than a BBFI entry can name");
        if (m_blk_bad_max + 2 > m_dev_blocks)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                        "Maximum number of bad blocks leaves no image block below the reserve");
    }

    // One image page into `dst`, what lies beyond the image's end read as
    // erased; false when the host does not deliver a page of the image whole.
    bool FetchImagePage(uint64_t offset, uint8_t* dst) {
        std::memset(dst, 0xFF, m_page_sz_bytes);
        const uint32_t got = ImageBytesGet(offset, dst, m_page_sz_bytes);
        if (got == m_page_sz_bytes) return true;
        const char* size_text = m_flashapi_p->InfoStringGet(INFO_IMAGE_SIZE);
        const uint64_t image_bytes = size_text != nullptr ? std::strtoull(size_text, nullptr, 10) : 0;
        std::memset(dst + got, 0xFF, m_page_sz_bytes - got);
        return image_bytes != 0 && offset + got >= image_bytes;
    }
    void FetchImagePageOrFail(uint64_t offset, uint8_t* dst) {
        if (!FetchImagePage(offset, dst))
            ExcErrorMsg(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Image page not available from the host");
    }

    bool FailTooMany(int dut) {
        return FailSocketF(dut, "Number of bad blocks exceeds maximum on dut%u", SocketNumChange(dut + 1));
    }

    // The socket's BBFI block and table; false when its bad count reaches the maximum.
    bool BuildTable(int dut) {
        uint8_t* table = m_tables[dut];
        std::memset(table, 0xFF, TableBytes());
        m_bbfi[dut] = m_dev_blocks - 1;
        if (m_bad_blk_found[dut] > m_blk_bad_max) return false;
        uint32_t used = 0;
        uint32_t bbfi = m_dev_blocks - 1;
        while (ListedBad(dut).Has(bbfi) && bbfi > ReserveStart()) {
            ++used;
            --bbfi;
        }
        if (ListedBad(dut).Has(bbfi) || used >= m_blk_bad_max) return false;  // the reserve's top used up by bad blocks
        m_bbfi[dut] = bbfi;
        uint32_t r = bbfi;  // the next candidate is r - 1
        for (uint32_t j = 0; j < m_dev_blocks; ++j) {
            uint16_t entry = GOOD_ENTRY;
            if (ListedBad(dut).Has(j)) {
                uint32_t skipped = 0;
                while (r > ReserveStart() && ListedBad(dut).Has(r - 1)) {
                    --r;
                    ++skipped;
                }
                if (r > ReserveStart()) {
                    --r;
                    used += skipped + 1;
                    entry = static_cast<uint16_t>(r);
                } else {
                    // The reserve is used up: only reserve blocks come this late.
                    if (j < ReserveStart()) return false;
                    r += skipped;
                    entry = static_cast<uint16_t>(j);
                }
            }
            StoreLE16(GetPointerToBlockInBBFI(table, j), entry);
        }
        StoreLE16(table, static_cast<uint16_t>(used));
        if (used >= m_blk_bad_max) return false;
        // Each filled page's code covers the page as programmed, the count included.
        for (uint32_t k = 0; (k + 1) * EntriesPerPage() <= m_dev_blocks + 1; ++k)
            CodePage(table + k * m_page_sz_bytes);
        return true;
    }

    // A filled table page: the image's page-0 spare area with the code of the page's first sector.
    void CodePage(uint8_t* page) {
        uint8_t* spare = page + m_mainarea_sz_bytes;
        std::memcpy(spare, FirstPage() + m_mainarea_sz_bytes, m_spare_sz_bytes);
        make_ecc_512(page);
        std::memcpy(spare + CODE_AT, ecc_gen, 3);
    }
};

BB_REGISTER_SCHEME("Samsung Windows CE style", 16, ConstructIn<BBMgr_SamMS>);
