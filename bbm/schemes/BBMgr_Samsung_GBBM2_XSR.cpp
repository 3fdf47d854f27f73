// "Samsung GBBM2 XSR" (ID 262): the GBBM2 block layout (two unlocked control
// blocks at the bottom of the RBA, a locked one at the top of the device)
// with the partition table read from the numbered settings up to the first
// missing one, its own "PARTI" partition page (main area 0x00 around the
// sector), a locked map header FE FC 00 00, and on 16-bit 2048-byte pages
// the 16-bit ECC_GenM code of every sector put into its chunk as the pages
// are handed out.
#include <cstring>

#include "bbm/families/BBMgr_SamsungPCB.h"
#include "ecc/XsrSectorEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_Samsung_GBBM2_XSR : public BBMgr_SamsungPCB {
public:
    template <class... A>
    explicit BBMgr_Samsung_GBBM2_XSR(A... a) : BBMgr_SamsungPCB(a...) {
        dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
    }
    ~BBMgr_Samsung_GBBM2_XSR() override { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

    void Initialize() override {
        dbgprintf("OK1\n");
        const uint32_t complete = InitializePartInfo(true);
        dbgprintf("OK1\n");
        m_partition_num = QafRecordCount(complete);
        dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));

        InitializeWithRbaAllowance(kPcbBlocks);
        AllocatePages(nullptr);
        ReadLayoutSettings();
        EvtLogf("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
        CheckLayout(true);
        CheckPageSize();
        m_usDataBlkAmount = m_img_blocks - (m_usRBABlkAmount + m_usUBAStartNo);
        EnableBlocks(m_usDataBlkAmount, m_usDataBlkAmount + kPcbBlocks, true);
        BuildFixedSectors();
    }

protected:
    static constexpr uint32_t kPcbBlocks = 3;

    const Layout& Params() const override {
        static const Layout layout = {kPcbBlocks, 2, 5, 127, 1, true, false, Small16Spare::MARKERS_5_21, false, true};
        return layout;
    }
    void FillPartitionRecords() override { FillRecordsInBlocks(); }
    void MapHeader(uint32_t kind, uint8_t* sector) const override {
        BBMgr_SamsungPCB::MapHeader(kind, sector);
        if (kind == KIND_LOCKED_MAP) sector[2] = 0x00;
    }
    void BuildKind(uint32_t kind, int dut, uint8_t* page) override {
        if (kind != KIND_PARTITION) return BBMgr_SamsungPCB::BuildKind(kind, dut, page);
        std::memset(page, 0x00, m_mainarea_sz_bytes);
        WritePartitionSector(page, "PARTI\0\0\0", 0x00011000);
    }
    uint32_t SmallPageKind(uint32_t d, uint32_t page, bool x16) const override {
        if (d == 1) return NONE;
        const bool unlocked = d == 0;
        if (!x16) {
            if (page < 2) return unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
            if (page < 4) return unlocked ? NONE : uint32_t{KIND_PARTITION};
            return unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
        }
        if (page == 0) return unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
        if (page == 1) return unlocked ? NONE : uint32_t{KIND_PARTITION};
        if (page < 4) return unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
        return NONE;
    }
    bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo&) override {
        if (page > 1 || d == 1) return false;
        const bool unlocked = d == 0;
        auto put = [&](uint32_t s, const uint8_t* sector, const uint8_t* chunk) {
            a.sector[s].bytes = sector;
            a.chunk[s].bytes = chunk;
        };
        if (page == 1) {
            const uint32_t map = unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
            for (uint32_t s = 0; s < 4; ++s)
                put(s, s < 2 ? KindSector(map, dut) : (unlocked ? m_bare_unlocked_map : m_bare_locked_map),
                    KindChunk(map, dut));
            return true;
        }
        const uint32_t header = unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
        for (uint32_t s = 0; s < 2; ++s) put(s, KindSector(header, dut), KindChunk(header, dut));
        for (uint32_t s = 2; s < 4; ++s) {
            if (unlocked)
                put(s, m_f_sector, m_g_chunk);
            else
                put(s, KindSector(KIND_PARTITION, dut), KindChunk(KIND_PARTITION, dut));
        }
        return true;
    }
    // Blank pages need no codes: the code of an erased sector is FF FF FF.
    void FinishLargePage(uint32_t, uint32_t, int, uint8_t* out, const Assembly&) override { PutSectorCodes(out); }

private:
    // Chunk bytes 8-11 of every sector: e1 e0 FF e2 of the 16-bit ECC_GenM over
    // the sector with the 16-bit halves of each 32-bit word exchanged.
    void PutSectorCodes(uint8_t* out) const {
        for (uint32_t k = 0; k < 4; ++k) {
            uint8_t copy[SECTOR_BYTES];
            const uint8_t* sector = out + SECTOR_BYTES * k;
            for (uint32_t w = 0; w < SECTOR_BYTES; w += 4) {
                copy[w] = sector[w + 2];
                copy[w + 1] = sector[w + 3];
                copy[w + 2] = sector[w];
                copy[w + 3] = sector[w + 1];
            }
            uint8_t e[3];
            ECC_GenM(e, copy, 0);
            uint8_t* chunk = out + m_mainarea_sz_bytes + CHUNK_BYTES * k;
            chunk[8] = e[1];
            chunk[9] = e[0];
            chunk[10] = 0xFF;
            chunk[11] = e[2];
        }
    }
    void BuildFixedSectors() {
        std::memset(m_f_sector, 0xFF, sizeof m_f_sector);
        const uint8_t f[4] = {0x01, 0xF8, 0x00, 0x00};
        std::memcpy(m_f_sector + 4, f, sizeof f);
        std::memset(m_g_chunk, 0xFF, sizeof m_g_chunk);
        m_g_chunk[4] = 0xFE;
        std::memset(m_bare_unlocked_map, 0xFF, sizeof m_bare_unlocked_map);
        MapHeader(KIND_UNLOCKED_MAP, m_bare_unlocked_map);
        std::memset(m_bare_locked_map, 0xFF, sizeof m_bare_locked_map);
        MapHeader(KIND_LOCKED_MAP, m_bare_locked_map);
    }

    uint8_t m_f_sector[SECTOR_BYTES];
    uint8_t m_g_chunk[CHUNK_BYTES];
    uint8_t m_bare_unlocked_map[SECTOR_BYTES];
    uint8_t m_bare_locked_map[SECTOR_BYTES];
};

BB_REGISTER_SCHEME("Samsung GBBM2 XSR", 262, ConstructIn<BBMgr_Samsung_GBBM2_XSR>);
