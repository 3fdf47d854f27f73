// BadBlockMgr: the base class of every bad-block handling scheme, and the
// scheme registry.
//
// A scheme decides where each logical image block goes on each socket, how
// many blocks and words are programmed or read, where each page's data comes
// from, and whether a socket's bad blocks fit its layout. StdNand drives it
// only through the virtual operations below (kept in the order of the
// scheme's operation table). The defaults describe a linear image with no
// bad-block handling beyond the socket rules of BadBlocksReadNotify.
//
// Schemes are built by numeric ID ("Bad block handling type") from the
// registry, which every scheme file fills from a static initialiser (see
// BB_REGISTER_SCHEME); objects live in the aligned buffer pool and are
// destroyed in place with DeleteObj.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "base/AlgorithmTypes.h"
#include "frame/ImagePageInfo.h"
#include "platform/progapi.h"

// How StdNand finds the device's factory bad-block marks.
enum BB_MARK_STYLE_E {
    BBMARK_DEFAULT = 0,    // StdNand reads the marker bytes itself
    BBMARK_PAGECHECK = 1,  // the scheme names pages and compare masks and judges each read
    BBMARK_TABLE = 2,      // the scheme names the pages of an on-flash table and decodes them
};

// Codes of a special bad-block-mark template: one code per spare byte (x8) or
// spare word (x16), ended by SBM_END. Odd codes combine the position's result
// by AND, even codes by OR; codes 7 to 14 are read and not judged.
enum SPECIAL_BBMARK_E : uint16_t {
    SBM_SKIP = 0,
    SBM_AND_0000 = 1,  // compare mask 0x0000
    SBM_OR_0000 = 2,
    SBM_AND_FF00 = 3,  // compare mask 0xFF00
    SBM_OR_FF00 = 4,
    SBM_AND_00FF = 5,  // compare mask 0x00FF
    SBM_OR_00FF = 6,
    SBM_END = 15,
};

class BadBlockMgr {
public:
    // The values a scheme is built with, in constructor order.
    struct BB_SCHEME_PARAMS {
        uint32_t dev_blocks;     // blocks of the device
        uint32_t img_blocks;     // blocks of the image
        uint32_t pages_per_blk;
        uint32_t blk_bad_max;    // bad blocks allowed per device
        uint32_t page_size;      // main-area words per page
        uint32_t spare_size;     // spare-area words per page
        FlashProgAPI* flash_api;
        uint8_t data_width;      // bus width in bits, 8 or 16
        uint32_t die_start;      // byte address where the die area starts
        uint32_t die_img_start;  // byte address where the die's part of the image starts
        uint32_t die_end;        // byte address where the die area ends
        uint32_t die_img_end;    // byte address where the die's part of the image ends
        uint32_t whole_max_size; // largest user image of the whole device in bytes, 0 = not given
    };

    // One entry of a socket's bad-block list.
    struct BadBlkTable {
        uint32_t bad_blk;      // physical block number
        uint32_t replace_blk;  // for schemes that assign replacements; the base never writes it
    };

    // How PageDataGet hands out a page.
    enum DATA_MODE_E {
        DATA_MODE_COMMON = 0,   // data[0] serves all sockets; NULL: the page is not written
        DATA_MODE_PER_DUT = 1,  // data[i] for DUT i; NULL takes that DUT out for this page
    };

    // What a scheme file's query function hands out.
    enum BB_SUPPORT_QUERY_E {
        BB_QUERY_NAME = 0,
        BB_QUERY_UNIQUE_ID = 1,
        BB_QUERY_FILE_NAME = 2,
        BB_QUERY_CONSTRUCT = 3,
    };

    // Tag of operator new: where the object's memory comes from.
    enum ALIGNED_BUF_E {
        ALIGNED_BUF_POOL = 1,
    };

    using BBSchemeCtr = BadBlockMgr* (*)(BB_SCHEME_PARAMS*);
    using BBSchemeQuery = bool (*)(BB_SUPPORT_QUERY_E, void**);

    static constexpr int MAX_BB_SCHEMES = 256;
    static constexpr uint32_t MSG_PIECE_MAX = 85;  // event-log piece length of MgrLogMsg

    // Names of the settings that the base class and several schemes read.
    static const char* const m_spec_func_RBA_start;
    static const char* const m_spec_func_RBA_size;
    static const char* const m_spec_func_UBA_start;
    static const char* const m_spec_func_BB_type;
    static const char* const m_spec_func_spare_area_type;
    static const char* const m_spec_func_needed_good_blk_start;
    static const char* const m_spec_func_needed_good_blk_size;

    BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                uint32_t whole_max_size, uint32_t bb_mark_offset);

    // ---- virtual operations, in table order ----
    virtual void Initialize();
    virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) = 0;
    virtual uint32_t NumBlocksProgGet() = 0;
    virtual uint32_t NumBlocksReadGet() = 0;
    virtual uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page);
    virtual uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page);
    virtual void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                             ImagePageInfo& window);
    virtual void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window);
    virtual int ReportBadBlock(uint16_t socket_mask, uint32_t block);
    virtual int ReportBackBadBlock(uint8_t* info);
    virtual void NewDevicesNotify();
    virtual bool BadBlocksReadNotify();  // true: the job cannot go on
    virtual void NewImageDataNotify();
    virtual uint32_t GetBadBlockMarkOffset();
    virtual void PostBadBlockInfo();
    // counts[4], lists[4] of physical blocks, one mark page, pages to write per block.
    virtual int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t* mark_page, int* mark_pages);
    virtual void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists);
    virtual bool FillBadBlocksWithZeros();
    virtual bool EraseBadBlockBeforeFillWithZeros();
    virtual bool HasSpecialBBmark();
    virtual uint16_t* GetSpecialBBmark();
    virtual uint32_t GetNumBlocksPreProg();
    virtual int32_t GetPreProgBlock(uint32_t index, uint32_t* blocks);
    virtual void BlockNumTranslate_Skip(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM], uint32_t start);
    virtual void BBMgr_SwapEndian(uint8_t* src, uint32_t count, uint8_t* dst, uint8_t width);
    virtual bool BBMDisturbBlankCheck();
    virtual void BBTable_Flexmemcpy(uint8_t* dst, const uint16_t* src, uint32_t count, uint8_t width);
    virtual BB_MARK_STYLE_E BB_QueryStyle();
    virtual int BB_InitialHandleBBMark();
    virtual int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask);
    virtual int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result);
    virtual int BB_MarkGetNumPages(int block);
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    virtual int BB_TableAnalyzeResult(int index, uint16_t** data);
    virtual int BB_TableGetNumPages();
    virtual bool BB_GetBadBlockInfo(uint8_t* info);
    virtual int GetPIValue(uint32_t* values, uint32_t count);
    virtual int QueryExpOnChipECCState(int block);  // 15: the device's on-chip ECC is expected
    virtual bool NeedBBMStyleErase();
    virtual int32_t ErrorBitsAllowedPerSector(int block);       // -1: no limit
    virtual int32_t TotallyErrorBitsAllowedInBlock(int block);  // -1: no limit
    virtual ~BadBlockMgr();

    // ---- non-virtual helpers for schemes ----
    // Reads a required setting; a missing one is error 553 "Missing parameter: NAME" at the caller's line and file.
    int SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file);
    // How a family words the error 553 for a required setting the host lacks.
    enum MISSING_SETTING_E {
        MISSING_PARAMETER = 0,       // "Missing parameter: NAME"
        MISSED_SPECIAL_FEATURE = 1,  // "Missed Special Feature 'NAME'"
    };
    // Reads required setting `name`; a missing one is error 553 in the family's wording, at the caller's
    // line and file (the defaults take them from the call).
    void RequireSetting(const char* name, uint32_t* value, MISSING_SETTING_E wording = MISSING_PARAMETER,
                        uint16_t line = __builtin_LINE(), const char* file = __builtin_FILE());
    // Operator socket number of DUT n - 1 (callers pass the DUT index + 1).
    static uint32_t SocketNumChange(uint32_t n) { return 5 - n; }
    // Posts a long text to the event log in pieces cut after the last comma.
    void MgrLogMsg(const char* text, int buf_len);
    // Checks the user image size against the scheme's room; returns the image size.
    uint32_t UserDataSizeCheck(uint32_t max_size);
    // The blocks the host's image holds (its size, information text 18, in
    // whole blocks), at most m_img_blocks; m_img_blocks when the host gives no size (or 0).
    uint32_t HostImageBlocks() const;
    // The host gives its image's size (information text 18, non-zero).
    bool HostImageSized() const;
    // The image's blocks, at most the device's blocks less the bad-block
    // allowance: what a skip layout can place whatever the bad blocks.
    uint32_t ImageBlocksWithinAllowance() const;
    // The data-file mark check ("Check BB Marker In DataFile", on unless the
    // host sets 0): StdNand refuses every programmed page whose bad-block
    // mark is not erased, the pages a scheme generates included.
    bool ImageMarkCheckOn() const;
    // One past the highest logical block below `count` that the host's program
    // list enables (the end of what the job programs there); 0 when none is.
    uint32_t ProgramListEnd(uint32_t count) const;
    // A view of the first Count() entries of one DUT's bad-block list, in the
    // order the blocks were reported: not sorted, and a block may stand in it
    // twice, so each query says which entry it answers from.
    class BadList {
    public:
        // `hi` of a range that takes every block from `lo` on.
        static constexpr uint64_t BEYOND_ANY_BLOCK = uint64_t{1} << 32;

        BadList(BadBlkTable* entries, uint32_t count) : m_entries(entries), m_count(count) {}
        uint32_t Count() const { return m_count; }
        // True when an entry holds `block`.
        bool Has(uint32_t block) const { return IndexOf(block) < m_count; }
        // The index of the first entry that holds `block`; Count() when none does.
        uint32_t IndexOf(uint32_t block) const;
        // The first (last) entry that holds `block`; nullptr when none does.
        BadBlkTable* Find(uint32_t block) const;
        BadBlkTable* FindLast(uint32_t block) const;
        // The first entry whose block lies in [lo, hi); nullptr when none does.
        BadBlkTable* FindIn(uint32_t lo, uint64_t hi) const;
        // The entries whose block lies in [lo, hi) (empty when hi <= lo).
        uint32_t CountIn(uint32_t lo, uint64_t hi) const;
        // The replace_blk of the first entry that holds `block`; `block` itself when none does.
        uint32_t ReplacementOf(uint32_t block) const;

    private:
        BadBlkTable* m_entries;
        uint32_t m_count;
    };
    // DUT `dut`'s listed entries (m_bad_blk_listed of them).
    BadList ListedBad(int dut) const { return BadList(m_bad_blk_table[dut], m_bad_blk_listed[dut]); }
    // The first `count` entries of DUT `dut`'s list, for a scheme that keeps a
    // count of its own (the entries it has replaced, say).
    BadList ListedBad(int dut, uint32_t count) const { return BadList(m_bad_blk_table[dut], count); }
    // Copies one DUT's listed bad blocks into the scratch array; returns the count.
    uint32_t GetBadBlockTable(uint32_t dut, uint32_t** table);
    // The skip walk on one DUT: the (logical - start + 1)-th block from start on
    // that is not in the DUT's list (blocks below start are never skipped).
    // The list need not be sorted.
    uint32_t SkipListedBadBlocks(int dut, uint32_t logical, uint32_t start) const;
    // The page at image offset `offset` in the host's image window; a page
    // that does not lie wholly inside the window is error 40.
    uint8_t* ImagePageInWindow(uint64_t offset, const ImagePageInfo& window) const;
    // Fails DUT `dut`'s socket for its bad blocks: posts `line` to the event log
    // (nothing when NULL) and reports READ with the DUT's bit, `address` and
    // `data` to the host. True when the host answers that no socket is left.
    bool FailSocket(int dut, const char* line, uint32_t address = 0, uint16_t data = 1);
    // FailSocket with a printf-formatted event-log line (cut at 255 characters).
    bool FailSocketF(int dut, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // FailSocketF that reports `address` and `data` to the host, as FailSocket does.
    bool FailSocketAtF(int dut, uint32_t address, uint16_t data, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // FailSocketAtF for helpers that take the format and its arguments themselves.
    bool FailSocketV(int dut, uint32_t address, uint16_t data, const char* format, va_list args);
    // FailSocket for another operation: reports `op` (e.g. BBSCAN, PROGRAM) with the DUT's bit, `address` and `data`.
    bool FailSocketOp(AlgorithmTypes::DEV_OP_E op, int dut, const char* line, uint32_t address = 0,
                      uint16_t data = 1);
    // The socket rules of BadBlocksReadNotify (count, block 0, required-good
    // area); a scheme that keeps block 0 in place passes false. True: no socket left.
    bool CheckSocketRules(bool block0_must_be_good);
    // "Bad Block Marker Offset" = 1 moves the marker to `offset` on a device
    // whose main area is LARGE_PAGE_WORDS words; on another page it is error 553.
    void LargePageMarkerSetting(uint32_t offset);
    static constexpr uint32_t LARGE_PAGE_WORDS = 2048;
    // Main areas (main words x bytes per word) of these sizes only; another is error 553 "Page Size is not supported".
    void RequirePageSize(std::initializer_list<uint32_t> main_area_bytes) const;

    // ---- image, text settings and byte order ----
    // Image bytes into a buffer the scheme owns: `length` bytes from image
    // offset `offset` into `dst` through ImageBufGet, whether the host fills
    // `dst` or hands out its own buffer. Returns the bytes delivered (fewer,
    // or 0, at or beyond the image's end); `dst` beyond them is left as it was.
    uint32_t ImageBytesGet(uint64_t offset, uint8_t* dst, uint32_t length);
    // True when the `length` image bytes from `offset` all read 0xFF (bytes the host does
    // not deliver, past the image's end, count as erased); `buf` (`buf_bytes`) is the scratch.
    bool ImageBytesErased(uint64_t offset, uint64_t length, uint8_t* buf, uint32_t buf_bytes);
    // ImageBytesGet that must deliver all `length` bytes: a short delivery is error `code` with `message` (NULL: none).
    void ImageBytesGetAll(uint64_t offset, uint8_t* dst, uint32_t length, uint32_t code = ERR_ADDR_RANGE,
                          const char* message = nullptr);
    // The page (m_page_sz_bytes) at image offset `offset`, from the window when it lies wholly there,
    // else fetched into `buf` (m_page_sz_bytes, the scheme's); a page the host cannot deliver whole is error 40.
    uint8_t* ImagePageFetch(uint64_t offset, const ImagePageInfo& window, uint8_t* buf);
    // True when the page at image offset `offset` lies wholly inside the window (*page then points at it).
    bool PageInWindow(uint64_t offset, const ImagePageInfo& window, uint8_t** page) const;
    // Text setting `name` into a scheme buffer: copies its characters, at most `size` bytes and never past its
    // end (no NUL is added; preset `dst` and pass size - 1 for a C string). The host's text stays the host's.
    // Returns the bytes copied, -1 when the setting is missing (dst unchanged).
    int32_t TextSettingCopy(const char* name, uint8_t* dst, uint32_t size);
    // True when the host's 16-bit image words hold their low byte first (ByteOrderGet(8) non-zero).
    bool ImageWordsLowFirst();
    // For a page built low byte first (the little-endian view): on an x16 device whose image words are high
    // byte first, exchanges the two bytes of every word of `count` bytes in place; otherwise leaves them.
    void ToImageWordOrder(uint8_t* buf, uint32_t count);

    // ---- formatted failure and event-log lines ----
    // Raises `code` through the host with a printf-formatted message; never returns.
    [[noreturn]] static void Failf(uint32_t code, uint16_t line, const char* file, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Raises 40: logical block `logical` is not below `blocks`, the blocks the scheme lays out.
    [[noreturn]] static void FailLogicalBlock(uint16_t line, const char* file, uint32_t logical, uint32_t blocks);
    // Raises 40: logical block `logical` lands on block `phys` of DUT `dut`, beyond the device.
    [[noreturn]] void FailBeyondDevice(uint16_t line, const char* file, uint32_t logical, int dut, uint32_t phys) const;
    // Posts one printf-formatted event-log line (cut at 255 characters).
    void EvtLogf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Posts the printf-formatted message to the event log, then raises `code` with it; never returns.
    [[noreturn]] void FailLoggedf(uint32_t code, uint16_t line, const char* file, const char* format, ...) const
        __attribute__((format(printf, 5, 6)));

    // ---- registry ----
    static int AddBBScheme(BBSchemeQuery query);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* setting_name);
    static int GetAllBBSchemes();
    // The query function of the index-th registered scheme, in registration order; nullptr past the last.
    static BBSchemeQuery BBSchemeAt(int index);
    static bool GetBBSchemeCallBack(int id, BBSchemeQuery* out);
    static bool BBSchemeGetName(BBSchemeQuery query, const char** name);
    static bool BBSchemeContruct(BBSchemeQuery query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
    // Answers one query of a scheme file from its cells (the body of every QueryBBScheme).
    static bool AnswerSchemeQuery(BB_SUPPORT_QUERY_E query, void** out, const char* name, uint32_t id,
                                  const char* file_name, BBSchemeCtr construct);

    static void* operator new(size_t size, ALIGNED_BUF_E);
    // Releases the pool block when a constructor fails.
    static void operator delete(void* p, ALIGNED_BUF_E);
    // Objects are destroyed with DeleteObj; a plain delete releases the pool block too.
    static void operator delete(void* p);
    // Destroys the object in place and pops its block from the aligned buffer pool.
    void DeleteObj();

    // ---- state ----
    uint32_t m_dev_blocks;
    uint32_t m_img_blocks;
    uint32_t m_die_start;
    uint32_t m_die_img_start;
    uint32_t m_whole_max_size;
    uint32_t m_die_end;
    uint32_t m_die_img_end;
    uint32_t m_pages_per_blk;
    uint32_t m_page_size;           // main-area words per page
    uint32_t m_mainarea_sz_words;   // same as m_page_size
    uint32_t m_spare_sz_words;
    uint32_t m_page_sz_words;       // main + spare words
    uint32_t m_mainarea_sz_bytes;
    uint32_t m_spare_sz_bytes;
    uint32_t m_total_page_sz_bytes; // main + spare bytes
    uint32_t m_page_sz_bytes;       // same as m_total_page_sz_bytes
    uint32_t m_dev_word_size;       // bytes per device word, 1 or 2
    uint8_t m_dev_bus_width;        // bits
    uint32_t m_prog_spare;          // non-zero: pages are programmed with their spare area
    uint32_t m_blk_bad_max;
    uint32_t m_needed_good_blk_start;  // required-good area; 0, 0 = none
    uint32_t m_needed_good_blk_size;
    bool m_init_done;
    FlashProgAPI* m_flashapi_p;
    BadBlkTable* m_bad_blk_table[MAX_SOCKET_NUM];  // m_blk_bad_max + 1 entries each
    uint32_t* m_bad_blk_scratch;                   // m_blk_bad_max + 1 entries
    uint32_t m_bad_blk_listed[MAX_SOCKET_NUM];     // entries stored per DUT
    uint32_t m_bad_blk_found[MAX_SOCKET_NUM];      // bad blocks reported per DUT, stored or not
    uint32_t m_bb_mark_offset;
    uint32_t m_post_count;                         // PostBadBlockInfo calls since Initialize

private:
    // Entries allocated per list: a scheme may change m_blk_bad_max after Initialize.
    uint32_t m_bad_blk_capacity = 0;

    static BBSchemeQuery BBQ_Ptrs[MAX_BB_SCHEMES];
    static int iNumBBQEntries;

    void ReleaseLists();
    // The host's required setting `name`; a missing one is error 553 in `wording` at `line` of `file`.
    static int ReadRequiredSetting(FlashProgAPI* host, const char* name, uint32_t* value, MISSING_SETTING_E wording,
                                   uint16_t line, const char* file);
};

namespace scheme_record {
// True when scheme class T declares the record of its family (a public static
// kSchemeRecord) that its family base's constructor takes after the marker offset.
template <class T, class = void>
struct Declared : std::false_type {};
template <class T>
struct Declared<T, std::void_t<decltype(T::kSchemeRecord)>> : std::true_type {};

template <class T, class... Record>
BadBlockMgr* PlaceInPool(BadBlockMgr::BB_SCHEME_PARAMS* p, const Record&... record) {
    return new (BadBlockMgr::ALIGNED_BUF_POOL)
        T(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
          p->flash_api, p->data_width, p->die_start, p->die_img_start, p->die_end, p->die_img_end,
          p->whole_max_size, 0, record...);
}
}  // namespace scheme_record

// The registry's constructor for a scheme of class T: places T in the aligned
// buffer pool, built from the registry's params with marker offset 0 (and
// T::kSchemeRecord when T declares one). A scheme file registers it directly,
// e.g. ConstructIn<BBMgr_Skip>; only a scheme built another way writes its own
// constructor function.
template <class T>
BadBlockMgr* ConstructIn(BadBlockMgr::BB_SCHEME_PARAMS* p) {
    if constexpr (scheme_record::Declared<T>::value)
        return scheme_record::PlaceInPool<T>(p, T::kSchemeRecord);
    else
        return scheme_record::PlaceInPool<T>(p);
}

// Registers a scheme from its source file: the five file-local cells and the
// file's QueryBBScheme. One line per scheme file, at namespace scope:
//   BB_REGISTER_SCHEME("Skip Bad Blocks", 1, ConstructIn<BBMgr_Skip>);
#define BB_REGISTER_SCHEME(display_name, unique_id, construct_fn)                                          \
    namespace {                                                                                            \
    const char* const _BBSchemeName = display_name;                                                        \
    const char* const _BBFileName = __FILE_NAME__;                                                         \
    const uint32_t _BBUniqueID = unique_id;                                                                \
    const BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = construct_fn;                                          \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) {                                \
        return BadBlockMgr::AnswerSchemeQuery(query, out, _BBSchemeName, _BBUniqueID, _BBFileName,         \
                                              _fpBBSchemeCtr);                                             \
    }                                                                                                      \
    [[maybe_unused]] const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);                         \
    }                                                                                                      \
    static_assert(true, "")

// A page that StdNand's table scan read, as bytes in the target's memory
// order: on x16 devices each word high byte first, on x8 devices the low byte
// of each word. `words` are the values read, `count` of them.
void TableWordsToBytes(const uint16_t* words, uint32_t count, uint32_t word_bytes, uint8_t* dst);
