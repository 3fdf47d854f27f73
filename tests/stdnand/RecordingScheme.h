// A scheme for tests of StdNand: the plain skip scheme that records the calls
// StdNand makes and answers as the test sets it up. Registered under its own
// ID; choose it with "Bad block handling type" = RecordingScheme::ID.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbm/families/BBMgr_Skip.h"

namespace stdnand_test {

struct RecordingKnobs {
    std::vector<std::string> calls;  // "NewDevicesNotify", "ReportBadBlock(0x1,5)", ...
    bool refuse_bad_blocks = false;  // BadBlocksReadNotify answers true
    bool erase_through_scheme = false;
    // Translation: physical block of DUT `beyond_dut` moved to the device's end.
    std::optional<int> beyond_dut;
    uint32_t prog_blocks = 0;        // 0: the skip scheme's count
    // Scheme-chosen mark style and its answers.
    BB_MARK_STYLE_E style = BBMARK_DEFAULT;
    int pagecheck_pages = 1;
    int analyze_answer = 0;          // BB_MarkAnalyzePageResult
    bool fills_bad_block_info = false;
    std::vector<uint32_t> info_bad_on_dut0;  // BB_GetBadBlockInfo: these blocks bad on DUT 0
    // GetBlocksToMarkBad: 0 with these blocks per DUT, else 2 (none).
    std::vector<uint32_t> mark_bad[MAX_SOCKET_NUM];
    int mark_bad_result = 2;
};

// Reset by every test's fixture.
RecordingKnobs& Knobs();

class RecordingScheme : public BBMgr_Skip {
public:
    static constexpr uint32_t ID = 64999;
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;

    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    void NewDevicesNotify() override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    int ReportBackBadBlock(uint8_t* info) override;
    void PostBadBlockInfo() override;
    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override { return Knobs().erase_through_scheme; }
    int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t* mark_page, int* mark_pages) override;
    BB_MARK_STYLE_E BB_QueryStyle() override { return Knobs().style; }
    int BB_MarkGetNumPages(int) override { return Knobs().pagecheck_pages; }
    int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected, uint16_t* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
    bool BB_GetBadBlockInfo(uint8_t* info) override;
    ~RecordingScheme() override = default;

private:
    std::vector<uint32_t> m_mark_lists[MAX_SOCKET_NUM];
};

}  // namespace stdnand_test
