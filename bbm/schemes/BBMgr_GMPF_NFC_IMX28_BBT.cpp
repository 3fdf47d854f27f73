// "Generic MPF NFC IMX28 BBT" (ID 281): partitioned images for devices an
// i.MX28 boots from. The image's first blocks are the boot area:
//
//   0 .. FCB copies - 1        firmware control blocks (image; block 0 page 0 checked)
//   FCB copies .. FW start - 1 discovered-bad-block tables (DBBT), per socket:
//                              page 0 header, page 4 table of the socket's bad blocks
//   FW start ..                firmware, then the later partitions
//   "ChipID-Sector"            chip-identification page (page 0), when enabled
//
// The partitions are those of BBMgr_BootAreaMPF: partition 0 (and 1 while
// the scheme writes the DBBTs) keeps its bad blocks in place. Generated pages
// carry the boot ROM's BCH parity behind each 512-byte chunk (ecc/Imx28Bch.h)
// and are byte-swapped word by word on x16 devices. At power-up the DBBTs a
// previous job wrote give each socket's bad blocks.
//
// DBBT pages (least significant byte first; BCH parity behind each chunk):
//   header  0-9 image, 10-13 checksum of 14-521, 14-17 "DBBT", 22-25 count n,
//           26-29 n * 4 / 2048 + 1, rest image
//   table   0 00, 1-9 FF, 10-13 00, 14-17 n, 18 + 4j bad block j, byte
//           m_page_size FF, all else 00
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/families/BBMgr_BootAreaMPF.h"
#include "bbm/SchemePages.h"
#include "ecc/Imx28Bch.h"
#include "ecc/Imx28Checksum.h"
#include "ecc/Imx28FcbParity.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kMallocFailed = "Malloc is not successful.";
constexpr uint8_t kDbbtTag[4] = {'D', 'B', 'B', 'T'};

// FCB page: the 512 FCB bytes from 12, their checksum at 12-15 over 16-523,
// one parity byte per FCB byte from 524.
constexpr uint32_t kFcbAt = 12;
constexpr uint32_t kFcbBytes = 512;
constexpr uint32_t kFcbParityAt = kFcbAt + kFcbBytes;

// DBBT pages.
constexpr uint32_t kDbbtHeaderPage = 0;
constexpr uint32_t kDbbtTablePage = 4;
constexpr uint32_t kChecksumAt = 10;
constexpr uint32_t kChecksumFrom = 14;
constexpr uint32_t kChecksumBytes = 508;  // bytes 14-521: chunk 0's data behind the checksum
constexpr uint32_t kTagAt = 14;
constexpr uint32_t kHeaderCountAt = 22;
constexpr uint32_t kHeaderPagesAt = 26;
constexpr uint32_t kTableCountAt = 14;
constexpr uint32_t kTableEntriesAt = 18;
// Entries stay inside chunk 0's data, before its parity at byte 522.
constexpr uint32_t kTableEntries =
    (ecc::kImx28MetadataBytes + ecc::kImx28ChunkDataBytes - kTableEntriesAt) / 4;  // 126

constexpr int kTablePages = 25;
constexpr uint32_t kSignatureBytes = 32;
constexpr uint32_t kChipIdMoveTo = 10;

}  // namespace

class BBMgr_GMPF_NFC_IMX28_BBT : public BBMgr_BootAreaMPF {
public:
    using BBMgr_BootAreaMPF::BBMgr_BootAreaMPF;

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, uint16_t** data) override;
    int BB_TableGetNumPages() override { return kTablePages; }
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~BBMgr_GMPF_NFC_IMX28_BBT() override;

    // "BBT Enabled": 0 writes the last partition's data counted down from its
    // end; a job without the setting writes every partition from its start.
    uint32_t m_bbt_enabled = 1;
    uint32_t m_fw_start_blk = 8;   // "iMX FW Starting Block #"
    uint32_t m_fcb_copies = 4;     // "iMX FCB Copies"
    uint32_t m_dbbt_create = 0;    // "iMX DBBT Create?"
    uint32_t m_dbbt_copies = 4;    // "iMX DBBT Copies (if enabled)", only logged
    uint32_t m_chipid_prog = 0;    // "ChipID-Programming"; 2 when "SIGNATURE" exists
    uint32_t m_chipid_blk = 4096;  // "ChipID-Sector"
    bool m_chipid_asked = false;   // "ChipID-Programming" non-zero or "ChipID-Sector" given
    uint8_t m_chip_signature[kSignatureBytes];

protected:
    void LayoutRefused(uint32_t n, const char* message) override;

private:
    void ReadSettings();
    void CheckGeometryAndSettings() const;
    bool WritesChipId() const;
    void EditProgramList();
    void Checksum(const uint8_t* page, uint8_t* out4, uint32_t start, uint32_t length);
    void CheckFcb(uint32_t block, uint32_t page, const uint8_t* image);
    void BuildDbbtPages(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);
    void WriteDbbtHeader(int dut, uint32_t block, uint32_t page, uint8_t* buf);
    void WriteDbbtTable(int dut, uint8_t* buf) const;
    void BuildChipIdPages(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]);
    // Per-DUT pages from the image page: every active DUT's copy built by
    // build(dut, page) and handed out in the device's word order.
    template <class Build>
    void BuildPerDut(DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM], Build build);
    uint32_t LastChunkParityAt() const;
    void DbbtPageOfIndex(int index, int& block, int& page) const;

    SchemePages m_page_buf;        // per socket: generated pages and pages read back
    SchemePages m_dbbt_bad_info;   // one byte per block: bit i = the DBBT read back from DUT i lists it
    bool m_dbbt_header[MAX_SOCKET_NUM] = {};     // a DBBT header page was read back from the DUT
    uint32_t m_dbbt_count[MAX_SOCKET_NUM] = {};  // the entry count it announced
    int32_t m_dbbt_found = -1;     // header pages found in the read-back, -1: none
    bool m_programming = false;    // block 0 page 0 passed the FCB checksum in this job
    uint32_t m_once = 0;           // DBBT header and chip-ID pages generated in this job
};

// ---------------------------------------------------------------- set-up

void BBMgr_GMPF_NFC_IMX28_BBT::ReadSettings() {
    m_flashapi_p->SFValueGet("BBT Enabled", &m_bbt_enabled);
    m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_debug_level);
    m_flashapi_p->SFValueGet("iMX FW Starting Block #", &m_fw_start_blk);
    m_flashapi_p->SFValueGet("iMX DBBT Create?", &m_dbbt_create);
    m_flashapi_p->SFValueGet("iMX FCB Copies", &m_fcb_copies);
    m_flashapi_p->SFValueGet("iMX DBBT Copies (if enabled)", &m_dbbt_copies);
    m_chipid_asked = m_flashapi_p->SFValueGet("ChipID-Programming", &m_chipid_prog) != 0 && m_chipid_prog != 0;
    m_chipid_asked = m_flashapi_p->SFValueGet("ChipID-Sector", &m_chipid_blk) != 0 || m_chipid_asked;
    std::memset(m_chip_signature, 0xFF, sizeof m_chip_signature);
    // At most the text's own characters; the text stays the host's.
    if (TextSettingCopy("SIGNATURE", m_chip_signature, sizeof m_chip_signature) >= 0) {
        if (m_chip_signature[0] != 0xFF)
            EvtLogf("BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x", static_cast<int>(m_chipid_blk),
                    m_chip_signature[0], m_chip_signature[1], m_chip_signature[2], m_chip_signature[30]);
        m_chipid_prog = 2;
    }
    EvtLogf("BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d", __DATE__, __TIME__,
            static_cast<int>(m_fw_start_blk), static_cast<unsigned>(m_fcb_copies), static_cast<unsigned>(m_dbbt_copies),
            static_cast<unsigned>(m_dbbt_create), static_cast<int>(m_chipid_prog), static_cast<int>(m_chipid_blk),
            static_cast<int>(m_debug_level));
}

void BBMgr_GMPF_NFC_IMX28_BBT::CheckGeometryAndSettings() const {
    // The FCB and the generated pages need whole chunks with their parity (2048-byte main areas and more).
    if (m_mainarea_sz_bytes < 2048 || ecc::Imx28BootPageChunks(m_page_sz_bytes) == 0)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
              "i.MX28 boot pages need a main area of 2048 bytes or more; the device has %u + %u bytes",
              m_mainarea_sz_bytes, m_spare_sz_bytes);
    // The firmware starts on the device: from there on the image's pages are its own.
    if (m_fw_start_blk >= m_dev_blocks)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "iMX FW Starting Block # %u lies beyond the device (%u blocks)",
              m_fw_start_blk, m_dev_blocks);
    // A chip-ID page asked for by its settings needs its block on the device;
    // one that only a "SIGNATURE" text turned on, with the default sector
    // beyond the device, is simply not written.
    if (m_chipid_prog != 0 && m_chipid_blk >= m_dev_blocks && m_chipid_asked)
        Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "ChipID-Sector %u lies beyond the device (%u blocks)",
              m_chipid_blk, m_dev_blocks);
}

bool BBMgr_GMPF_NFC_IMX28_BBT::WritesChipId() const { return m_chipid_prog != 0 && m_chipid_blk < m_dev_blocks; }

void BBMgr_GMPF_NFC_IMX28_BBT::LayoutRefused(uint32_t n, const char* message) {
    const int index = static_cast<int>(n), blocks = static_cast<int>(m_dev_blocks);
    const int start = static_cast<int>(m_part_start[n]), end = static_cast<int>(m_part_end[n]);
    if (std::strcmp(message, "Partition End Address exceeds device size.") == 0)
        EvtLogf("Partition Table Error: Partition End Address exceeds device size %x  %d %d ", index, blocks, end);
    else if (std::strcmp(message, "Partition Start address exceeds end address.") == 0)
        EvtLogf("Partition Table Error: Partition Start address exceeds end address %x  %d %d %d", index, blocks, start,
                end);
    else if (std::strcmp(message, "Partition length exceeds partition size.") == 0)
        EvtLogf("Partition Table Error: Partition length exceeds partition size %x  %d %d %d", index, blocks, start,
                end);
}

void BBMgr_GMPF_NFC_IMX28_BBT::Initialize() {
    ReadSettings();
    BadBlockMgr::Initialize();
    CheckGeometryAndSettings();
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF, kMallocFailed);
    m_dbbt_bad_info.Allocate(m_flashapi_p, 1, m_dev_blocks, 0x00, kMallocFailed);

    // Partition 1 keeps its bad blocks in place too while the DBBTs are written.
    m_in_place_partitions = m_dbbt_create != 0 ? 2 : 1;
    m_in_place_log_level = 1;
    ReadBootAreaLayout();
    EditProgramList();
    m_maps.Allocate();
    BuildBootAreaTemplate();
}

void BBMgr_GMPF_NFC_IMX28_BBT::EditProgramList() {
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    const uint32_t from_start = m_part_count == 0 ? 0 : m_part_count - (m_bbt_enabled != 0 ? 0 : 1);
    for (uint32_t n = 0; n < from_start; ++n) {
        if (!IsPartitionUsed(n)) continue;
        for (uint32_t j = 0; j < m_part_length[n]; ++j)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_part_start[n] + j, 1);
    }
    if (from_start < m_part_count) {
        const uint32_t n = m_part_count - 1;  // the last used partition
        for (uint32_t j = 0; j < m_part_length[n]; ++j)
            m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_part_end[n] - j, 1);
        m_data_last[n] = m_part_end[n];
    }
    if (WritesChipId()) {
        m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, m_chipid_blk, 1);
        EvtLogf("iMX28 - Enabled CHIP_ID Block: %d", static_cast<int>(m_chipid_blk));
    } else if (m_chipid_prog != 0) {
        EvtLogf("iMX28 - No CHIP_ID page: ChipID-Sector %d lies beyond the device", static_cast<int>(m_chipid_blk));
    }
    m_flashapi_p->BlockEnableCommit();
}

BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() {
    dbgprintf("IMX28 dtor %x\n", 0x40u);
    m_page_buf.Release(m_flashapi_p);
    m_dbbt_bad_info.Release(m_flashapi_p);
}

// ---------------------------------------------------------------- maps

bool BBMgr_GMPF_NFC_IMX28_BBT::BadBlocksReadNotify() {
    m_programming = false;
    m_once = 0;
    if (BBMgr_BootAreaMPF::BadBlocksReadNotify()) return true;
    if (m_dbbt_create == 0) return false;
    // The DBBT table page holds this many entries; a socket with more cannot boot from it.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_bad_blk_listed[i] <= kTableEntries) continue;
        if (FailSocketF(i, "DBBT holds at most %u bad blocks, DUT%d has %u", kTableEntries,
                        static_cast<int>(SocketNumChange(i + 1)), m_bad_blk_listed[i]))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- page data

void BBMgr_GMPF_NFC_IMX28_BBT::Checksum(const uint8_t* page, uint8_t* out4, uint32_t start, uint32_t length) {
    ecc::ComputeCheckSum_IMX28(page, out4, start, length);
    if (m_debug_level > 1)
        EvtLogf("CheckSum32 : %4x %2x %2x %2x %2x ", static_cast<unsigned>(LoadLE32(out4)), out4[0], out4[1], out4[2],
                out4[3]);
}

void BBMgr_GMPF_NFC_IMX28_BBT::CheckFcb(uint32_t block, uint32_t page, const uint8_t* image) {
    uint8_t sum[4];
    Checksum(image, sum, kFcbAt + 4, kFcbBytes - 4);
    if (std::memcmp(sum, image + kFcbAt, sizeof sum) != 0) return;  // no FCB: nothing to check
    m_programming = true;
    const int L = static_cast<int>(block), pg = static_cast<int>(page);
    const unsigned size = m_page_sz_bytes;
    EvtLogf("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.", L, pg, size, sum[0], sum[1],
            sum[2], sum[3]);
    for (uint32_t k = 0; k < kFcbBytes; ++k) {
        const uint8_t parity = ecc::Imx28FcbParity(image[kFcbAt + k]);
        if (parity == image[kFcbParityAt + k]) continue;
        EvtLogf("FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!", L, pg, size, parity,
                image[kFcbParityAt + k]);
        ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "FCB ECC error in Image!");
    }
    EvtLogf("FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.", L, pg, size);
}

uint32_t BBMgr_GMPF_NFC_IMX28_BBT::LastChunkParityAt() const {
    const uint32_t chunks = ecc::Imx28BootPageChunks(m_page_sz_bytes);
    return ecc::kImx28MetadataBytes + ecc::kImx28ChunkBytes * (chunks - 1) + ecc::kImx28ChunkDataBytes;
}

void BBMgr_GMPF_NFC_IMX28_BBT::WriteDbbtHeader(int dut, uint32_t block, uint32_t page, uint8_t* buf) {
    const uint32_t n = m_bad_blk_listed[dut];
    StoreLE32(buf + kHeaderCountAt, n);
    StoreLE32(buf + kHeaderPagesAt, n * 4 / 2048 + 1);
    Checksum(buf, buf + kChecksumAt, kChecksumFrom, kChecksumBytes);
    ecc::Imx28StoreBootPageParity(buf, m_page_sz_bytes);
    const uint8_t* parity = buf + LastChunkParityAt();
    if (m_once++ == 0)
        EvtLogf("DBBT Blk:%d P:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
                static_cast<int>(block), static_cast<int>(page), buf[10], buf[11], buf[12], buf[13], parity[0],
                parity[1], parity[2], parity[3], parity[4], parity[5], parity[6], parity[7], parity[8], parity[9],
                parity[10], parity[11], parity[12]);
    // Known-answer check of the encoder: the last chunk's parity once more by
    // plain bit-serial division of the page just written.
    uint8_t expected[ecc::kImx28ParityBytes];
    ecc::Imx28BchParityBitSerial(parity - ecc::kImx28ChunkDataBytes, ecc::kImx28ChunkDataBytes, expected);
    for (uint32_t k : {0u, 1u, 2u, 10u, 11u, 12u})
        if (parity[k] != expected[k])
            ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "DBBT->ECC Generation error!");
}

void BBMgr_GMPF_NFC_IMX28_BBT::WriteDbbtTable(int dut, uint8_t* buf) const {
    const uint32_t n = std::min(m_bad_blk_listed[dut], kTableEntries);  // more fail the socket at power-up
    std::memset(buf, 0x00, m_page_sz_bytes);
    std::memset(buf + 1, 0xFF, 9);
    StoreLE32(buf + kTableCountAt, n);
    for (uint32_t j = 0; j < n; ++j) StoreLE32(buf + kTableEntriesAt + 4 * j, m_bad_blk_table[dut][j].bad_blk);
    buf[m_page_size] = 0xFF;
    ecc::Imx28StoreBootPageParity(buf, m_page_sz_bytes);
}

template <class Build>
void BBMgr_GMPF_NFC_IMX28_BBT::BuildPerDut(DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM], Build build) {
    mode = DATA_MODE_PER_DUT;
    const uint8_t* image = data[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) std::memcpy(m_page_buf[i], image, m_page_sz_bytes);
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0) continue;
        uint8_t* buf = m_page_buf[i];
        build(i, buf);
        // The page as the device holds it: every word byte-swapped on x16.
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
        data[i] = buf;
    }
}

void BBMgr_GMPF_NFC_IMX28_BBT::BuildDbbtPages(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                              uint8_t* data[MAX_SOCKET_NUM]) {
    BuildPerDut(mode, data, [&](int dut, uint8_t* buf) {
        if (page == kDbbtHeaderPage) {
            if (std::memcmp(buf + kTagAt, kDbbtTag, sizeof kDbbtTag) == 0) WriteDbbtHeader(dut, block, page, buf);
        } else if (m_bad_blk_listed[dut] > 0) {
            WriteDbbtTable(dut, buf);
        }
    });
}

void BBMgr_GMPF_NFC_IMX28_BBT::BuildChipIdPages(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                                uint8_t* data[MAX_SOCKET_NUM]) {
    const int L = static_cast<int>(block), pg = static_cast<int>(page);
    EvtLogf("CHIP-ID - blk: %d %d %x %x %x", L, static_cast<int>(m_chipid_prog), m_chip_signature[0],
            m_chip_signature[1], m_chip_signature[2]);
    BuildPerDut(mode, data, [&](int, uint8_t* buf) {
        if (m_chip_signature[0] != 0xFF || m_chip_signature[1] != 0xFF)
            std::memcpy(buf, m_chip_signature, kSignatureBytes);
        if (std::any_of(buf + 7, buf + 13, [](uint8_t b) { return b != 0xFF; })) {
            EvtLogf("CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X", L, pg,
                    static_cast<int>(kChipIdMoveTo), buf[0], buf[1], buf[2], buf[3]);
            std::memmove(buf + kChipIdMoveTo, buf, kSignatureBytes);
            std::memset(buf, 0xFF, kChipIdMoveTo);
        }
        ecc::Imx28StoreBootPageParity(buf, m_page_sz_bytes);
        ++m_once;
        const uint8_t* p = buf + ecc::kImx28MetadataBytes + ecc::kImx28ChunkDataBytes;  // chunk 0's parity
        EvtLogf("CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  "
                "%2X%2X%2X%2X %2X ",
                L, pg, buf[14], buf[15], buf[16], buf[17], buf[18], buf[19], buf[20], buf[21], buf[22], buf[23],
                buf[24], buf[25], p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12]);
    });
}

void BBMgr_GMPF_NFC_IMX28_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                           uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (block < m_fw_start_blk) {
        if (block < m_fcb_copies) {
            if (block == 0 && page == 0) CheckFcb(block, page, data[0]);
        } else if (m_dbbt_create != 0 && (page == kDbbtHeaderPage || page == kDbbtTablePage)) {
            BuildDbbtPages(block, page, mode, data);
        }
    } else if (block == m_chipid_blk && page == 0 && m_programming && m_chipid_prog != 0) {
        BuildChipIdPages(block, page, mode, data);
    }
    // The boot area keeps its bad blocks in place: they are not written.
    WithholdBadBlocks(block, page, mode, data, "PageDataGet-Device bad block igored DUT %x block: %x");
}

// ---------------------------------------------------------------- DBBT read-back

int BBMgr_GMPF_NFC_IMX28_BBT::BB_InitialHandleBBMark() {
    m_dbbt_found = -1;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_dbbt_header[i] = false;
        m_dbbt_count[i] = 0;
    }
    std::memset(m_dbbt_bad_info[0], 0, m_dev_blocks);
    return 1;
}

// The DBBT pages the scheme writes, header then table of each DBBT block in
// turn, over again until the 25 indices are used.
void BBMgr_GMPF_NFC_IMX28_BBT::DbbtPageOfIndex(int index, int& block, int& page) const {
    const uint32_t last = std::min(m_fw_start_blk, m_dev_blocks);
    const uint32_t pages = last > m_fcb_copies ? 2 * (last - m_fcb_copies) : 0;
    if (pages == 0) {  // no DBBT area: a page that never holds a DBBT
        block = 0;
        page = 0;
        return;
    }
    const uint32_t k = static_cast<uint32_t>(index) % pages;
    block = static_cast<int>(m_fcb_copies + k / 2);
    page = static_cast<int>(k % 2 == 0 ? kDbbtHeaderPage : kDbbtTablePage);
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index >= kTablePages) return 0;
    DbbtPageOfIndex(index, block, page);
    if (m_debug_level > 2) EvtLogf("TableQuery  pI, bchkI, pchkI  %d %d %d", index, block, page);
    return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableAnalyzeResult(int index, uint16_t** data) {
    if (index < 0 || index >= kTablePages) return 0;
    if (m_debug_level != 0 && index == 0)
        EvtLogf("Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X", index, kTablePages,
                static_cast<unsigned>(m_page_size));
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    uint8_t* bad_info = m_dbbt_bad_info[0];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0 || data[i] == nullptr) continue;
        uint8_t* buf = m_page_buf[i];
        BBTable_Flexmemcpy(buf, data[i], m_page_size + m_spare_sz_words, 0);
        BBMgr_SwapEndian(buf, 0, nullptr, 0);
        if (!m_dbbt_header[i] && std::memcmp(buf + kTagAt, kDbbtTag, sizeof kDbbtTag) == 0) {
            const uint32_t count = LoadLE32(buf + kHeaderCountAt);
            // A count no table of this scheme holds: not a DBBT written here,
            // so the device is taken as one without a DBBT.
            if (count > kTableEntries) {
                EvtLogf("DBBT count %u read back from DUT%d exceeds the table's %u entries: header ignored", count,
                        static_cast<int>(SocketNumChange(i + 1)), kTableEntries);
                continue;
            }
            m_dbbt_header[i] = true;
            m_dbbt_count[i] = count;
            ++m_dbbt_found;
            if (m_debug_level != 0 && index < 5)
                EvtLogf("DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x", i, index, 0u,
                        static_cast<unsigned>(count));
        } else if (m_dbbt_count[i] != 0 && LoadLE32(buf + kTableCountAt) == m_dbbt_count[i]) {
            for (uint32_t j = 0; j < m_dbbt_count[i]; ++j) {
                const uint32_t b = LoadLE32(buf + kTableEntriesAt + 4 * j);
                if (b < m_dev_blocks) bad_info[b] |= static_cast<uint8_t>(1u << i);
                if (m_debug_level > 1)
                    EvtLogf("  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d", i, index,
                            static_cast<int>(m_dbbt_count[i]), static_cast<int>(j), static_cast<int>(b));
            }
            if (m_debug_level != 0)
                EvtLogf("DBBT-Table found in Dut: %d  indx: %d  BB Count: %x", i, index,
                        static_cast<unsigned>(m_dbbt_count[i]));
        }
    }
    return 1;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::BB_GetBadBlockInfo(uint8_t* info) {
    if (info == nullptr || m_dbbt_found == -1) return false;
    const uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if ((active & (1u << i)) == 0 || m_dbbt_header[i]) continue;
        // No socket left: the failure ends the scan.
        if (FailSocketAtF(i, 0x4242, 1, "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x",
                          static_cast<unsigned>(SocketNumChange(i + 1)), static_cast<unsigned>(i),
                          static_cast<unsigned>(m_dbbt_found)))
            break;
    }
    std::memcpy(info, m_dbbt_bad_info[0], m_dev_blocks);
    return true;
}

BB_REGISTER_SCHEME("Generic MPF NFC IMX28 BBT", 281, ConstructIn<BBMgr_GMPF_NFC_IMX28_BBT>);
