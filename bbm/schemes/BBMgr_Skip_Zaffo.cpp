// "Skip Zaffo" (ID 267): for 8-bit devices with 2048 + 64-byte pages. The
// image is skipped onto each socket's good blocks as by BBMgr_Skip; up to 16
// partitions ("QMP Partition %d Start", "... End", "... Length") decide which
// image blocks stay unprogrammed (the gap in front of each partition and the
// space after the last one), and page 0 of block 0 is replaced on every
// socket by a head page naming partitions 1 to 9 with that socket's physical
// byte addresses.
//
// Head (little-endian): magic 0xB005F1AD, the count 9, nine entries of 28
// bytes {start, size, span in bytes, 16-byte name}, zero to byte 427; 0xFF to
// the end of the main area. Spare: byte 0 0xFF (the factory mark), bytes 1-2
// 85 19, sector s's 13-byte BCH parity (GF(2^13), t = 8) at spare bytes
// 16s + 3 to 16s + 15, the rest 0xFF.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/PartitionOrder.h"
#include "bbm/SchemePages.h"
#include "bbm/SkipPlacement.h"
#include "ecc/BchM13T8.h"
#include "base/ByteOrder.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Skip_Zaffo : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    uint32_t NumBlocksProgGet() override { return BBMgr_Skip::NumBlocksProgGet(); }
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_Zaffo() override;

    // The 13-byte parity of a 512-byte sector; -1 (nothing written) for any other length or code.
    int bch_ecc(const uint8_t* data, uint32_t length, uint8_t* out, int m, int t) const;
    // Reverses the four bytes of every 4-byte group of count bytes in place
    // (count a multiple of 4, else error 553).
    void SwapEndianBuff_4BYTE(uint8_t* buffer, uint32_t count) { BBMgr_SwapEndian(buffer, count, nullptr, 32); }

    static constexpr int PARTITIONS = 16;
    static constexpr int HEAD_ENTRIES = 9;  // the head names partitions 1 to 9
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;
    static constexpr uint32_t MAIN_BYTES = 2048;
    static constexpr uint32_t SPARE_BYTES = 64;

    uint32_t m_part_start[PARTITIONS] = {};
    uint32_t m_part_end[PARTITIONS] = {};
    uint32_t m_part_length[PARTITIONS] = {};
    uint32_t m_part_lead_gap[PARTITIONS] = {};
    uint32_t m_blocksize = 0;
    SchemePages m_page_buf;  // per DUT: the head page

private:
    bool Used(int n) const { return m_part_start[n] != UNUSED; }
    void ReadPartitions();
    void CheckPartitions() const;
    void CheckContiguity() const;
    void SwitchOffGaps();
    // Builds DUT `dut`'s head page; false when the socket cannot hold the partitions.
    bool GenerateHead(int dut);
    uint32_t PhysicalEnd(int dut, uint32_t logical) const;
    void CheckHeadPartitions() const;

    UnfitSockets m_unfit;
};

namespace {

constexpr uint32_t kMagic = 0xB005F1AD;
constexpr uint32_t kHeadBytes = 428;
constexpr uint32_t kEntriesAt = 8;
constexpr uint32_t kEntryBytes = 28;
constexpr uint32_t kNameAt = 12;
constexpr uint8_t kSpareMarker[2] = {0x85, 0x19};
constexpr uint32_t kSectors = 4;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kParityStride = 16;
constexpr uint32_t kParityAt = 3;
const char* const kNames[BBMgr_Skip_Zaffo::HEAD_ENTRIES] = {"boot1", "boot2", "ctrl", "nvdata", "k0",
                                                           "k1",    "root0", "root1", "ZaffoFS"};

std::string PartitionSetting(int n, const char* field) { return "QMP Partition " + std::to_string(n + 1) + " " + field; }

[[noreturn]] void InvalidSetting(uint16_t line, int n, const char* field) {
    const std::string text = "Invalid setting for \"" + PartitionSetting(n, field) + "\"";
    ExcErrorMsg(ERR_ALG_FAILURE, line, __FILE_NAME__, text.c_str());
}

}  // namespace

void BBMgr_Skip_Zaffo::Initialize() {
    BadBlockMgr::Initialize();
    // Spare byte 1 carries a marker byte: on a 16-bit device it would fall into the factory mark word.
    if (m_dev_word_size != 1 || m_mainarea_sz_bytes != MAIN_BYTES || m_spare_sz_bytes != SPARE_BYTES)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Skip Zaffo needs an 8-bit device with 2048 + 64-byte pages");
    ReadPartitions();
    CheckPartitions();
    CheckContiguity();
    SwitchOffGaps();
    m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", m_blocksize);
    m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, 0, 1);
    m_flashapi_p->BlockEnableCommit();
    m_page_buf.Allocate(m_flashapi_p, MAX_SOCKET_NUM, m_page_sz_bytes, 0xFF);
}

void BBMgr_Skip_Zaffo::ReadPartitions() {
    for (int n = 0; n < PARTITIONS; ++n) {
        // All optional: a partition of the head that is missing ends the power-up with error 40.
        m_part_start[n] = m_part_end[n] = UNUSED;
        m_part_length[n] = 0;
        m_flashapi_p->SFValueGet(PartitionSetting(n, "Start").c_str(), &m_part_start[n]);
        m_flashapi_p->SFValueGet(PartitionSetting(n, "End").c_str(), &m_part_end[n]);
        m_flashapi_p->SFValueGet(PartitionSetting(n, "Length").c_str(), &m_part_length[n]);
    }
}

// The gap walk counts the blocks between one used partition's image and the
// next one's start: a partition whose image runs into the next one (or past
// the device) would make that count negative, switching off blocks far
// outside the device.
void BBMgr_Skip_Zaffo::CheckPartitions() const {
    for (int n = 0; n < PARTITIONS; ++n) {
        if (!Used(n)) continue;
        if (m_part_start[n] > m_dev_blocks) InvalidSetting(__LINE__, n, "Start");
        int next = n + 1;
        while (next < PARTITIONS && !Used(next)) ++next;
        const uint64_t limit = next < PARTITIONS ? m_part_start[next] : m_dev_blocks;
        if (uint64_t{m_part_start[n]} + m_part_length[n] > limit) InvalidSetting(__LINE__, n, "Length");
    }
}

void BBMgr_Skip_Zaffo::CheckContiguity() const {
    for (int j = 0; j + 1 < PARTITIONS && Used(j); ++j) {
        if (!Used(j + 1) || m_part_start[j + 1] == m_part_end[j] + 1) continue;
        m_flashapi_p->EvtLogPost("BBMgr_Skip_Zaffo::Initialize===> Partition table check failed!");
        FailLoggedf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "Partition %d start %d not contiguous with Parition %d end %d\n",
                    j + 1, static_cast<int>(m_part_start[j + 1]), j, static_cast<int>(m_part_end[j]));
    }
}

void BBMgr_Skip_Zaffo::SwitchOffGaps() {
    auto switch_off = [this](uint32_t first, uint32_t count) {
        for (uint32_t b = first; b < first + count; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    };
    auto image_end = [this](int n) { return m_part_start[n] + m_part_length[n]; };
    auto used = [this](uint32_t n) { return Used(static_cast<int>(n)); };
    for (int n = PARTITIONS - 1; n >= 0; --n) {
        uint32_t gap = 0;
        if (!Used(n)) {
            // The space after the last partition's image (a used partition
            // further up switches off the blocks below its start itself).
            if (n > 0 && Used(n - 1) && !UsedPartitionAbove(n, PARTITIONS, used)) {
                gap = m_dev_blocks - image_end(n - 1);
                switch_off(image_end(n - 1), gap);
            }
        } else {
            if (n == PARTITIONS - 1) switch_off(image_end(n), m_dev_blocks - image_end(n));
            gap = m_part_start[n] - DataEndOfUsedBelow(n, used, image_end);
            switch_off(m_part_start[n] - gap, gap);
        }
        m_part_lead_gap[n] = gap;
    }
    m_flashapi_p->BlockEnableCommit();
}

uint32_t BBMgr_Skip_Zaffo::PhysicalEnd(int dut, uint32_t logical) const {
    // A partition running to the device's end ends on its last block whatever the bad blocks below.
    return std::min(SkipListedBadBlocks(dut, logical, 0), m_dev_blocks - 1);
}

// The head translates partition 1's Start and every head partition's End: a
// missing one (-1) or one beyond the device lies past the last block.
void BBMgr_Skip_Zaffo::CheckHeadPartitions() const {
    bool beyond = m_part_start[0] >= m_dev_blocks;
    for (int j = 0; j < HEAD_ENTRIES; ++j) beyond = beyond || m_part_end[j] >= m_dev_blocks;
    if (beyond) Failf(ERR_ADDR_RANGE, __LINE__, __FILE_NAME__, "a head partition lies beyond the device's %u blocks", m_dev_blocks);
}

bool BBMgr_Skip_Zaffo::GenerateHead(int dut) {
    const uint32_t first = SkipListedBadBlocks(dut, m_part_start[0], 0);
    if (first >= m_dev_blocks) return false;
    uint8_t* page = m_page_buf[dut];
    m_page_buf.Fill(dut, 0xFF);
    std::memset(page, 0x00, kHeadBytes);
    // The numbers in the processor's own (big-endian) order, then the whole head turned little-endian.
    StoreBE32(page, kMagic);
    StoreBE32(page + 4, HEAD_ENTRIES);
    uint32_t start = first * m_blocksize;
    uint32_t span = m_blocksize * (PhysicalEnd(dut, m_part_end[0]) - first + 1);
    for (int j = 0; j < HEAD_ENTRIES; ++j) {
        if (j > 0) {
            start += span;
            span = m_blocksize * (PhysicalEnd(dut, m_part_end[j]) - start / m_blocksize + 1);
        }
        uint8_t* entry = page + kEntriesAt + kEntryBytes * j;
        StoreBE32(entry, start);
        StoreBE32(entry + 4, m_blocksize * m_part_length[j]);
        StoreBE32(entry + 8, span);
    }
    SwapEndianBuff_4BYTE(page, kHeadBytes);
    for (int j = 0; j < HEAD_ENTRIES; ++j)
        std::strncpy(reinterpret_cast<char*>(page + kEntriesAt + kEntryBytes * j + kNameAt), kNames[j],
                     kEntryBytes - kNameAt - 1);
    uint8_t* spare = page + m_mainarea_sz_bytes;
    std::memcpy(spare + 1, kSpareMarker, sizeof kSpareMarker);
    for (uint32_t s = 0; s < kSectors; ++s)
        bch_ecc(page + kSectorBytes * s, kSectorBytes, spare + kParityStride * s + kParityAt, 13, 8);
    return true;
}

int BBMgr_Skip_Zaffo::bch_ecc(const uint8_t* data, uint32_t length, uint8_t* out, int m, int t) const {
    if (length != kBch8DataBytes || m != 13 || t != 8) return -1;
    codeparams code;
    decparams unused;
    initialize_BCH(&code, &unused);
    bch_compute_checks(&code, data, out);
    return 0;
}

bool BBMgr_Skip_Zaffo::BadBlocksReadNotify() {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (stop) return stop;
    CheckHeadPartitions();
    m_unfit.Clear();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (GenerateHead(i)) continue;
        m_unfit.Failf(*this, i, "Partitions do not fit the device on Skt%u", SocketNumChange(i + 1));
    }
    return m_unfit.NoSocketLeft();
}

void BBMgr_Skip_Zaffo::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                                   ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == 0 && page == 0) m_page_buf.HandOutPerDut(mode, data);
}

BBMgr_Skip_Zaffo::~BBMgr_Skip_Zaffo() {
    dbgprintf("BBMgr_Skip_Zaffo: dtor\n");
    m_page_buf.Release(m_flashapi_p);
}

BB_REGISTER_SCHEME("Skip Zaffo", 267, ConstructIn<BBMgr_Skip_Zaffo>);
