// "Zerb MultiPartition" (ID 93): three partitions at fixed physical starts,
// boot code [0, T), tokens [T, O) and the OS image [O, device end). Image
// block L goes to device block L pushed up by the socket's bad blocks from
// the start of L's partition, so every partition begins where the host says.
// The last blocks of the boot-code and tokens partitions are a reserve that
// absorbs their bad blocks and is not programmed. No maps: the translation is
// computed from the bad-block lists on every call.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "bbm/ConstructLine.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

namespace {

const char* const kBootCodeMaxBB = "ZMP: BootCode Parition MaxBB";
const char* const kTokensMaxBB = "ZMP: Tokens Parition MaxBB";
const char* const kTokensStart = "ZMP: Tokens Parition Physical Block starts";
const char* const kOSImageStart = "ZMP: OS Image Parition Physical Block starts";

}  // namespace

class BBMgr_ZerbMP : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    bool BadBlocksReadNotify() override;
    ~BBMgr_ZerbMP() override { dbgprintf("BBMgr_ZerbMP: dtor\n"); }

    uint32_t m_dwBootCodeMaxBB = 0;         // reserve blocks at the top of the boot-code partition
    uint32_t m_dwTokensMaxBB = 0;           // reserve blocks at the top of the tokens partition
    uint32_t m_dwTokensPhyStartBlock = 0;   // T: first block of the tokens partition
    uint32_t m_dwOSImagePhyStartBlock = 0;  // O: first block of the OS image partition

private:
    ConstructLine m_construct_line{"BBMgr_ZerbMP: contruct\n"};

    void ReadSetting(const char* name, uint32_t* value, const char* missing_text);
    bool InReserve(uint32_t logical) const;
    uint32_t PartitionStart(uint32_t logical) const;
    // The highest block that no socket lists as bad.
    uint32_t HighestBlockGoodOnAllSockets() const;
};

void BBMgr_ZerbMP::ReadSetting(const char* name, uint32_t* value, const char* missing_text) {
    if (!m_flashapi_p->SFValueGet(name, value)) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, missing_text);
}

void BBMgr_ZerbMP::Initialize() {
    BadBlockMgr::Initialize();
    RequireSetting(kBootCodeMaxBB, &m_dwBootCodeMaxBB, MISSED_SPECIAL_FEATURE);
    RequireSetting(kTokensMaxBB, &m_dwTokensMaxBB, MISSED_SPECIAL_FEATURE);
    ReadSetting(kTokensStart, &m_dwTokensPhyStartBlock, "Missed ZMP: Tokens Parition Physical Block starts'");
    ReadSetting(kOSImageStart, &m_dwOSImagePhyStartBlock, "Missed ZMP: OS Image Parition Physical Block starts'");

    const uint32_t T = m_dwTokensPhyStartBlock;
    const uint32_t O = m_dwOSImagePhyStartBlock;
    if (m_dwBootCodeMaxBB > T)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    // An OS image start below the tokens start leaves the tokens partition no room at all.
    if (O < T || m_dwTokensMaxBB >= O - T)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    if (O > m_dev_blocks)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                    "ERROR: m_dwOSImagePhyStartBlock exceeds the device size");

    for (uint32_t b = T - m_dwBootCodeMaxBB; b < T; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    for (uint32_t b = O - m_dwTokensMaxBB; b < O; ++b) m_flashapi_p->BlockEnableSet(BLOCK_PROGRAM, b, 0);
    m_flashapi_p->BlockEnableCommit();

    dbgprintf("BBMgr_ZerbMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
              static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
              static_cast<int>(m_dwOSImagePhyStartBlock));
}

bool BBMgr_ZerbMP::InReserve(uint32_t logical) const {
    const uint32_t T = m_dwTokensPhyStartBlock;
    const uint32_t O = m_dwOSImagePhyStartBlock;
    return (T - m_dwBootCodeMaxBB <= logical && logical < T) || (O - m_dwTokensMaxBB <= logical && logical < O);
}

uint32_t BBMgr_ZerbMP::PartitionStart(uint32_t logical) const {
    if (logical < m_dwTokensPhyStartBlock) return 0;
    if (logical < m_dwOSImagePhyStartBlock) return m_dwTokensPhyStartBlock;
    return m_dwOSImagePhyStartBlock;
}

uint32_t BBMgr_ZerbMP::HighestBlockGoodOnAllSockets() const {
    for (uint32_t b = m_dev_blocks; b-- > 0;) {
        bool bad = false;
        for (int i = 0; i < MAX_SOCKET_NUM && !bad; ++i) bad = ListedBad(i).Has(b);
        if (!bad) return b;
    }
    return 0;
}

void BBMgr_ZerbMP::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    if (InReserve(logical)) {
        // Reserve blocks are never programmed; they all read from the top good block.
        const uint32_t b = HighestBlockGoodOnAllSockets();
        if (NumBlocksProgGet() > b)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                        "Too many BadBlocks ERROR: Please use another chip to load!");
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = b;
        return;
    }
    const uint32_t start = PartitionStart(logical);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        phys[i] = SkipListedBadBlocks(i, logical, start);
        if (phys[i] >= m_dev_blocks)
            FailBeyondDevice(__LINE__, __FILE_NAME__, logical, i, phys[i]);
    }
}

uint32_t BBMgr_ZerbMP::NumBlocksProgGet() {
    // Never beyond the device, however large the reserves.
    const int64_t room = int64_t{m_dev_blocks} - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    const int64_t blocks = std::min<int64_t>({int64_t{m_img_blocks}, room, int64_t{m_dev_blocks}});
    return blocks > 0 ? static_cast<uint32_t>(blocks) : 0;
}

bool BBMgr_ZerbMP::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const uint32_t T = m_dwTokensPhyStartBlock;
    const uint32_t O = m_dwOSImagePhyStartBlock;
    bool no_socket_left = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int socket = static_cast<int>(SocketNumChange(i + 1));
        const uint32_t listed = m_bad_blk_listed[i];
        if (listed > m_blk_bad_max) {
            if (FailSocketF(i, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(listed),
                            socket, static_cast<int>(m_blk_bad_max)))
                no_socket_left = true;
            continue;
        }
        const uint32_t boot = ListedBad(i).CountIn(0, uint64_t{T} + 1);
        const uint32_t tokens = T < O ? ListedBad(i).CountIn(T + 1, uint64_t{O} + 1) : 0;
        if (boot > m_dwBootCodeMaxBB) {
            if (FailSocketF(i, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                            static_cast<int>(boot), socket))
                no_socket_left = true;
        } else if (tokens > m_dwTokensMaxBB) {
            if (FailSocketF(i, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                            static_cast<int>(tokens), socket))
                no_socket_left = true;
        }
    }
    return no_socket_left;
}

BB_REGISTER_SCHEME("Zerb MultiPartition", 93, ConstructIn<BBMgr_ZerbMP>);
