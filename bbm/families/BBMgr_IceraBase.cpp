#include "bbm/families/BBMgr_IceraBase.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "ecc/ChecksumI4.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[BBMgr_IceraBase::MAX_PARTITIONS] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[BBMgr_IceraBase::MAX_PARTITIONS] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

constexpr uint32_t kBootCopiesInHeader = 4;

}  // namespace

uint32_t BBMgr_IceraBase::NumBlocksProgGet() { return ProgramBlocks(); }

uint32_t BBMgr_IceraBase::ProgramBlocks() const {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

void BBMgr_IceraBase::ToLittleEndianView(uint8_t* page) const {
    if (m_dev_word_size != 2) return;
    for (uint32_t j = 0; j + 1 < m_page_sz_bytes; j += 2) std::swap(page[j], page[j + 1]);
}

bool BBMgr_IceraBase::IsValidPartition(uint32_t i) const {
    return m_dwFSPartStart[i] < ProgramBlocks() && m_dwFSPartDataBlocks[i] != 0;
}

int BBMgr_IceraBase::FindFSPartition(uint32_t block) const {
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i)
        if (IsValidPartition(i) && m_dwFSPartStart[i] <= block && block - m_dwFSPartStart[i] < m_dwFSPartDataBlocks[i])
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- set-up

void BBMgr_IceraBase::Initialize() {
    dbgprintf("%s::Initialize ()\n", Name());
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
              static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
              static_cast<int>(m_page_sz_bytes));
    BadBlockMgr::Initialize();
    ReadSettings();
    BuildPartitions();
    if (m_dwImageFSStartBlock < uint64_t{m_dwNumHeaderCpy} + uint64_t{m_dwBootCodeBlocks} * m_dwBootCodeCopies)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Filesystem start block error");
    // The boot spare runs up to the file system's start, which must lie on
    // the device. A start at or past V but on the device holds only image
    // blocks that are never programmed anyway, so it is kept.
    if (m_dwImageFSStartBlock >= m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "ICERA: Filesystem Start Block %u lies at or beyond the device's %u blocks.",
              static_cast<unsigned>(m_dwImageFSStartBlock), static_cast<unsigned>(m_dev_blocks));
    m_dwBootSpareBlocks = m_dwImageFSStartBlock - (m_dwNumHeaderCpy + m_dwBootCodeBlocks * m_dwBootCodeCopies);
    CheckLayout();

    m_HeaderPage_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    m_BitmapPage_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    m_EccPage_p.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
    SwitchProgramList();
    for (auto& listed : m_bad_blk_listed) listed = 0;
    m_flashapi_p->BlockEnableCommit();

    if (m_BadBlockInfo_p == nullptr) m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
    if (m_BadBlockInfo_p == nullptr)
        ExcErrorMsg(ERR_INTERNAL, __LINE__, __FILE_NAME__, "assert failed: m_BadBlockInfo_p");
    std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);

    dbgprintf("%s:\n", Name());
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", static_cast<int>(m_dwNumHeaderCpy),
              static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
              static_cast<int>(m_dwImageFSStartBlock));
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i)
        if (IsValidPartition(i))
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", static_cast<int>(i),
                      static_cast<int>(m_dwFSPartStart[i]), static_cast<int>(m_dwFSPartDataBlocks[i]),
                      static_cast<int>(m_dwFSPartBBMax[i]));
}

void BBMgr_IceraBase::ReadSettings() {
    auto read = [this](const char* name, uint32_t fallback) {
        uint32_t value = fallback;
        if (!m_flashapi_p->SFValueGet(name, &value)) value = fallback;
        return value;
    };
    m_dwNumHeaderCpy = read("ICERA: Header Copies", 4);
    m_dwMaxBBallowedWithinHeaderArea = read("ICERA: Max BB in Header Area", 0);
    m_dwBootCodeBlocks = read("ICERA: Boot Code Blocks", 1);
    m_dwBootCodeCopies = read("ICERA: Boot Code Copies", 4);
    m_dwImageFSStartBlock = read(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], 16);
    if (m_dwNumHeaderCpy == 0)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "ICERA: Header Copies must be at least 1.");
    if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Too many BB allowed in header area!");
}

void BBMgr_IceraBase::BuildPartitions() {
    const uint32_t v = NumBlocksProgGet();
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i) {
        uint32_t value = 0;
        if (i == 0) {
            m_dwFSPartStart[0] = m_dwImageFSStartBlock;
        } else {
            m_dwFSPartStart[i] = v;
            if (m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[i], &value) && m_dwFSPartStart[i - 1] < value &&
                value < v)
                m_dwFSPartStart[i] = value;
        }
        const uint32_t room = v > m_dwFSPartStart[i] ? v - m_dwFSPartStart[i] : 0;
        m_dwFSPartDataBlocks[i] = room;
        value = 0;
        if (m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[i], &value) && value != 0 && value < room)
            m_dwFSPartDataBlocks[i] = value;
    }
    for (uint32_t i = 0; i < MAX_PARTITIONS; ++i) {
        m_dwFSPartBBMax[i] = static_cast<int32_t>(m_blk_bad_max);
        if (!IsValidPartition(i)) continue;
        for (uint32_t k = 0; k < MAX_PARTITIONS; ++k) {
            if (!IsValidPartition(k) || m_dwFSPartStart[k] <= m_dwFSPartStart[i]) continue;
            m_dwFSPartBBMax[i] = static_cast<int32_t>(int64_t{m_dwFSPartStart[k]} -
                                                      (int64_t{m_dwFSPartStart[i]} + m_dwFSPartDataBlocks[i]));
            if (m_dwFSPartBBMax[i] < 0) {
                dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                          static_cast<int>(i), static_cast<int>(m_dwFSPartStart[i]),
                          static_cast<int>(m_dwFSPartDataBlocks[i]), static_cast<int>(m_dwFSPartBBMax[i]));
                dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", static_cast<int>(k),
                          static_cast<int>(m_dwFSPartStart[k]));
                ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "FS partition settings overlapped!");
            }
            break;
        }
    }
}

// The device and the page must hold the layout: the header blocks within the
// image, the bitmap of every block in one main area, a run code slot in the
// spare area for each run.
void BBMgr_IceraBase::CheckLayout() const {
    auto refuse = [](uint16_t line, const char* text) { ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text); };
    if (m_img_blocks > m_dev_blocks) refuse(__LINE__, "Image blks exceed device blks");
    if (m_dev_blocks == 0) refuse(__LINE__, "UBA area exceeds device size.");
    if (m_blk_bad_max == m_dev_blocks) refuse(__LINE__, "UBA start block is in RBA area.");
    if (m_dwNumHeaderCpy > ProgramBlocks()) refuse(__LINE__, "ICERA: Header Copies exceed the device.");
    if (uint64_t{m_dev_blocks} > uint64_t{m_mainarea_sz_bytes} * 8)
        refuse(__LINE__, "ICERA: the bad block bitmap does not fit into one page.");
    if (m_mainarea_sz_bytes < HEADER_BYTES || Runs() == 0 || m_mainarea_sz_bytes + 16 * Runs() > m_page_sz_bytes)
        refuse(__LINE__, "ICERA: the spare area has no room for the page codes.");
}

void BBMgr_IceraBase::SwitchProgramList() {
    const uint32_t boot_end = m_dwNumHeaderCpy + m_dwBootCodeBlocks * m_dwBootCodeCopies;
    for (uint32_t b = boot_end; b < m_dwImageFSStartBlock; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    for (uint32_t b = m_dwImageFSStartBlock; b < NumBlocksProgGet(); ++b)
        if (FindFSPartition(b) < 0) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
}

// ---------------------------------------------------------------- layout

void BBMgr_IceraBase::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = logical;
    if (logical < m_dwNumHeaderCpy) return;
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, phys, m_dwNumHeaderCpy);
        return;
    }
    const int p = FindFSPartition(logical);
    BlockNumTranslate_Skip(logical, phys, p >= 0 ? m_dwFSPartStart[p] : m_dwImageFSStartBlock);
}

bool BBMgr_IceraBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (CheckSocket(i)) return true;
    return false;
}

// The first area of DUT `dut` with more bad blocks than it can absorb fails
// the socket; true when the host says that no socket is left.
bool BBMgr_IceraBase::CheckSocket(int dut) {
    const BadList listed = ListedBad(dut);
    const uint32_t h = listed.CountIn(0, m_dwNumHeaderCpy);
    const uint32_t b = listed.CountIn(m_dwNumHeaderCpy, m_dwImageFSStartBlock);
    uint32_t p[MAX_PARTITIONS] = {};
    for (uint32_t m = 0; m < MAX_PARTITIONS; ++m)
        if (IsValidPartition(m))
            p[m] = listed.CountIn(m_dwFSPartStart[m],
                                  uint64_t{m_dwFSPartStart[m]} + m_dwFSPartDataBlocks[m] + m_dwFSPartBBMax[m]);
    const int socket = static_cast<int>(SocketNumChange(dut + 1));
    if (h > m_dwMaxBBallowedWithinHeaderArea)
        return FailSocketF(dut, "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                           static_cast<int>(h), socket, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    if (b > m_dwBootSpareBlocks)
        return FailSocketF(dut,
                           "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                           static_cast<int>(b), socket, static_cast<int>(m_dwBootSpareBlocks));
    for (uint32_t m = 0; m < MAX_PARTITIONS; ++m) {
        if (!IsValidPartition(m) || static_cast<int64_t>(p[m]) <= m_dwFSPartBBMax[m]) continue;
        return FailSocketF(dut, "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                           static_cast<int>(p[m]), static_cast<int>(m), socket, static_cast<int>(m_dwFSPartBBMax[m]));
    }
    return false;
}

// ---------------------------------------------------------------- pages

void BBMgr_IceraBase::BuildHeaderPage(int dut, uint32_t copy, const uint8_t* image_page) {
    uint8_t* header = m_HeaderPage_p[dut];
    std::memcpy(header, image_page, m_page_sz_bytes);
    ToLittleEndianView(header);
    StoreLE32(header + 16, m_dev_blocks);
    StoreLE32(header + 20, copy & 0xFF);
    for (uint32_t c = 0; c < kBootCopiesInHeader; ++c) StoreLE32(header + 24 + 4 * c, BootBlock(dut, c * m_dwBootCodeBlocks));
    WriteHeaderTail(dut, header);
    StoreLE32(header, CalculateChecksumI4(header + 4, HEADER_BYTES - 4));
}

void BBMgr_IceraBase::BuildBitmapPage(int dut) {
    uint8_t* bitmap = m_BitmapPage_p[dut];
    std::memset(bitmap, 0x00, m_mainarea_sz_bytes);
    std::memset(bitmap + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    for (uint32_t k = 0; k < m_bad_blk_listed[dut]; ++k) {
        const uint32_t b = m_bad_blk_table[dut][k].bad_blk;
        bitmap[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
    }
}

void BBMgr_IceraBase::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dwNumHeaderCpy) return;
    uint8_t* image_page = data[0];
    if (page <= 1) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            uint8_t* generated;
            if (page == 0) {
                BuildHeaderPage(i, block, image_page);
                generated = m_HeaderPage_p[i];
            } else {
                BuildBitmapPage(i);
                generated = m_BitmapPage_p[i];
            }
            uint8_t* out = m_EccPage_p[i];
            std::memcpy(out, generated, m_page_sz_bytes);
            StoreRunCodes(out);
            ToLittleEndianView(out);  // back to the device's word order
        }
        m_EccPage_p.HandOutPerDut(mode, data);
    }
    if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
    // A header block that is bad on a socket is not written there.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!ListedBad(i).Has(block)) continue;
        if (mode == DATA_MODE_COMMON)
            for (int j = 1; j < MAX_SOCKET_NUM; ++j) data[j] = data[0];
        mode = DATA_MODE_PER_DUT;
        data[i] = nullptr;
    }
}

// ---------------------------------------------------------------- table read-back

int BBMgr_IceraBase::BB_InitialHandleBBMark() {
    if (m_BadBlockInfo_p != nullptr) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    m_dwLastTablePage = -1;
    return 1;
}

int BBMgr_IceraBase::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = 1;
    return 1;
}

// A copy whose code is wrong on a socket gives none of its bits for that
// socket; the reading goes on with the next copy. Only a wrong last copy ends
// the reading without a table (0), as the table is taken from complete reads.
int BBMgr_IceraBase::BB_TableAnalyzeResult(int index, uint16_t** data) {
    if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    const uint32_t words = m_page_sz_bytes / m_dev_word_size;
    bool damaged = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(active & (1u << i))) continue;
        uint8_t* page = m_EccPage_p[i];
        std::memset(page, 0xFF, m_page_sz_bytes);
        TableWordsToBytes(data[i], words, m_dev_word_size, page);
        ToLittleEndianView(page);
        if (!RunCodesRight(i, index, page)) {
            m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
            damaged = true;
            continue;
        }
        TableWordsToBytes(data[i], words, m_dev_word_size, page);
        ToLittleEndianView(page);
        for (uint32_t j = 0; j < m_mainarea_sz_bytes && 8 * j < m_dev_blocks; ++j)
            for (uint32_t k = 0; k < 8; ++k)
                if ((page[j] >> k & 1) && 8 * j + k < m_dev_blocks)
                    m_BadBlockInfo_p[8 * j + k] |= static_cast<uint8_t>(1u << i);
    }
    if (damaged && static_cast<uint32_t>(index) + 1 == m_dwNumHeaderCpy) return 0;
    m_dwLastTablePage = index;
    return 1;
}

bool BBMgr_IceraBase::BB_GetBadBlockInfo(uint8_t* info) {
    if (info == nullptr || m_dwLastTablePage + 1 != static_cast<int32_t>(m_dwNumHeaderCpy)) return false;
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}

BBMgr_IceraBase::~BBMgr_IceraBase() {
    m_HeaderPage_p.Release(m_flashapi_p);
    m_BitmapPage_p.Release(m_flashapi_p);
    m_EccPage_p.Release(m_flashapi_p);
    if (m_BadBlockInfo_p != nullptr) m_flashapi_p->Free(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}
