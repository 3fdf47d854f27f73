// "Samsung GBBM2.2 For QAF File" (ID 77): the six-block GBBM 2.2 layout with
// the partition table read from the numbered settings up to the first
// missing one (start and length optionally in bytes), page kinds 0 to 4, one
// map sector per map page, and on 2048-byte main areas the 4-byte QAF sector
// code in the spare of every generated page.
#include <cstring>

#include "bbm/families/BBMgr_SamsungPCB.h"
#include "ecc/XsrSectorEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose.h"

class BBMgr_GBBM2_QAF_RFS121 : public BBMgr_SamsungPCB {
public:
    template <class... A>
    explicit BBMgr_GBBM2_QAF_RFS121(A... a) : BBMgr_SamsungPCB(a...) {
        dbgprintf("BBMgr_GBBM2_QAF_RFS121::ctor\n");
    }
    ~BBMgr_GBBM2_QAF_RFS121() override { dbgprintf("BBMgr_GBBM2_QAF_RFS121: dtor\n"); }

    void Initialize() override {
        const uint32_t complete = InitializePartInfo();
        m_partition_num = QafRecordCount(complete);
        dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));

        InitializeWithRbaAllowance(kPcbBlocks);
        AllocatePages(nullptr);
        ReadLayoutSettings();
        EvtLogf("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
        CheckLayout(true);
        CheckPageSize();
        m_usDataBlkAmount = m_img_blocks - (m_usRBABlkAmount + m_usUBAStartNo);
        EnableBlocks(m_usRBAStartNo, m_usRBAStartNo + kPcbBlocks, true);
        std::memset(m_empty_map, 0xFF, sizeof m_empty_map);
        MapHeader(KIND_UNLOCKED_MAP, m_empty_map);
    }

    uint32_t NumBlocksReadGet() override { return m_usDataBlkAmount + kPcbBlocks; }

    // The QAF sector code of data[0..511] into ecc[0..3].
    static void GetECC(const uint8_t* data, uint8_t* ecc) { xsr::QafSectorEcc(data, ecc); }

    void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind) override {
        uint8_t e[4];
        GetECC(page, e);
        spare[0] = 0xFF;
        spare[1] = 0xFF;
        if (kind > KIND_LOCKED_MAP) {
            dbgprintf("special_block = %d\n", kind);
            ExcErrorMsg(ERR_ALG_USAGE, __LINE__, __FILE_NAME__, "Not a special block.");
        }
        const uint8_t rest[14] = {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, e[0], e[1], e[2], e[3], 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(spare + 2, rest, sizeof rest);
    }

protected:
    static constexpr uint32_t kPcbBlocks = 6;

    const Layout& Params() const override {
        static const Layout layout = {kPcbBlocks, 4, 5, 127, 1, true, false, Small16Spare::MARKERS_5_21, true, true};
        return layout;
    }
    void FillPartitionRecords() override { FillRecordsInBlocks(); }
    uint32_t SmallPageKind(uint32_t d, uint32_t page, bool x16) const override {
        return SixBlockSmallPageKind(d, page, x16);
    }
    bool LargePage(uint32_t d, uint32_t page, int dut, Assembly& a, ImagePageInfo&) override {
        if (page > 1 || (d != 2 && d != 4)) return false;
        const bool unlocked = d == 2;
        auto put = [&](uint32_t s, const uint8_t* sector, const uint8_t* chunk) {
            a.sector[s].bytes = sector;
            a.chunk[s].bytes = chunk;
        };
        if (page == 1) {
            const uint32_t map = unlocked ? KIND_UNLOCKED_MAP : KIND_LOCKED_MAP;
            for (uint32_t s = 0; s < 4; ++s) put(s, s < 2 ? KindSector(map, dut) : m_empty_map, KindChunk(map, dut));
            return true;
        }
        const uint32_t header = unlocked ? KIND_UNLOCKED_HEADER : KIND_LOCKED_HEADER;
        for (uint32_t s = 0; s < 2; ++s) put(s, KindSector(header, dut), KindChunk(header, dut));
        for (uint32_t s = 2; s < 4; ++s) {
            if (unlocked)
                put(s, Blank(), BlankChunk());
            else
                put(s, KindSector(KIND_PARTITION, dut), KindChunk(KIND_PARTITION, dut));
        }
        return true;
    }

private:
    uint8_t m_empty_map[SECTOR_BYTES];
};

BB_REGISTER_SCHEME("Samsung GBBM2.2 For QAF File", 77, ConstructIn<BBMgr_GBBM2_QAF_RFS121>);
