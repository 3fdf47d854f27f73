#include "support/ProbeScheme.h"

#include <cstring>

#include "bbm/families/BBMgr_Skip.h"

namespace test {

namespace {

ProbeSchemeConfig g_config;

class BBMgr_Probe : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override {
        if (g_config.unmapped.count(logical) != 0) {
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) phys[i] = 0xFFFFFFFF;
            return;
        }
        BBMgr_Skip::BlockNumTranslate(logical, phys);
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (window.image_source == ImagePageInfo::IMAGE_SOURCE_MEMORY && g_config.disturb_blank_check &&
            window.end_data_p - window.beg_data_p + 1 == 2 * static_cast<int64_t>(m_page_sz_bytes)) {
            DutsWithout(block, g_config.disturb_off, mode, data);
            return;
        }
        auto it = g_config.per_dut_blocks.find(block);
        if (it == g_config.per_dut_blocks.end() || data[0] == nullptr) return;
        const std::vector<uint8_t> image_page(data[0], data[0] + m_page_sz_bytes);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            m_pages[i] = ProbePerDutPage(image_page, i);
            data[i] = (it->second & (1u << i)) != 0 ? nullptr : m_pages[i].data();
        }
        mode = DATA_MODE_PER_DUT;
    }

    int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t* mark_page, int* mark_pages) override {
        if (g_config.mark_bad.empty()) return BBMgr_Skip::GetBlocksToMarkBad(counts, lists, mark_page, mark_pages);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            m_mark_lists[i] = g_config.mark_bad[i];
            counts[i] = static_cast<int>(m_mark_lists[i].size());
            lists[i] = m_mark_lists[i].data();
        }
        std::memset(mark_page, g_config.mark_byte, m_page_sz_bytes);
        *mark_pages = g_config.mark_pages;
        return 0;
    }
    void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists) override {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
            counts[i] = 0;
            lists[i] = nullptr;
        }
    }
    bool FillBadBlocksWithZeros() override { return g_config.fill_zeros; }
    bool BBMDisturbBlankCheck() override { return g_config.disturb_blank_check; }
    int32_t TotallyErrorBitsAllowedInBlock(int) override { return g_config.block_budget; }
    uint32_t GetNumBlocksPreProg() override { return static_cast<uint32_t>(g_config.preprog.size()); }
    int32_t GetPreProgBlock(uint32_t index, uint32_t* blocks) override {
        if (index >= g_config.preprog.size()) return -1;
        std::memcpy(blocks, g_config.preprog[index].phys, sizeof g_config.preprog[index].phys);
        return static_cast<int32_t>(g_config.preprog[index].logical);
    }
    ~BBMgr_Probe() override = default;

private:
    static void DutsWithout(uint32_t block, const std::map<uint32_t, uint8_t>& off, DATA_MODE_E& mode,
                            uint8_t* data[MAX_SOCKET_NUM]) {
        auto it = off.find(block);
        if (it == off.end()) return;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = (it->second & (1u << i)) != 0 ? nullptr : data[0];
        mode = DATA_MODE_PER_DUT;
    }

    std::vector<uint8_t> m_pages[MAX_SOCKET_NUM];
    std::vector<uint32_t> m_mark_lists[MAX_SOCKET_NUM];
};

}  // namespace

BB_REGISTER_SCHEME("Probe scheme of the tests", PROBE_SCHEME_ID, ConstructIn<BBMgr_Probe>);

ProbeSchemeConfig& ProbeScheme() { return g_config; }
void ResetProbeScheme() { g_config = ProbeSchemeConfig(); }

std::vector<uint8_t> ProbePerDutPage(const std::vector<uint8_t>& image_page, int dut) {
    std::vector<uint8_t> page = image_page;
    if (!page.empty()) page[0] = static_cast<uint8_t>(0x10 + dut);
    return page;
}

}  // namespace test
