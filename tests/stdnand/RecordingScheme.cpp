/*
 * Puts a call log and settable answers between StdNand and the plain skip scheme. The notify and
 * report overrides log their call before they forward to BBMgr_Skip, so the entry is there even if
 * the base call throws. The settable answers come from the one object behind Knobs(), which lives
 * apart from any scheme object and keeps its state until it is reset.
 */
#include "stdnand/RecordingScheme.h"

#include <cstdio>
#include <cstring>

namespace stdnand_test {

RecordingKnobs& Knobs() {
    static RecordingKnobs knobs;
    return knobs;
}

void RecordingScheme::BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) {
    BBMgr_Skip::BlockNumTranslate(logical, phys);
    // Must follow the base call to replace its result for this one DUT: with 1024 device blocks,
    // logical 5 becomes 1029, past last block 1023.
    if (Knobs().beyond_dut) phys[*Knobs().beyond_dut] = m_dev_blocks + logical;
}

uint32_t RecordingScheme::NumBlocksProgGet() {
    return Knobs().prog_blocks != 0 ? Knobs().prog_blocks : BBMgr_Skip::NumBlocksProgGet();
}

void RecordingScheme::NewDevicesNotify() {
    Knobs().calls.push_back("NewDevicesNotify");
    BBMgr_Skip::NewDevicesNotify();
}

int RecordingScheme::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    char text[64];
    std::snprintf(text, sizeof text, "ReportBadBlock(0x%X,%u)", socket_mask, block);
    Knobs().calls.push_back(text);
    return BBMgr_Skip::ReportBadBlock(socket_mask, block);
}

int RecordingScheme::ReportBackBadBlock(uint8_t* info) {
    Knobs().calls.push_back("ReportBackBadBlock");
    return BBMgr_Skip::ReportBackBadBlock(info);
}

void RecordingScheme::PostBadBlockInfo() {
    Knobs().calls.push_back("PostBadBlockInfo");
    BBMgr_Skip::PostBadBlockInfo();
}

bool RecordingScheme::BadBlocksReadNotify() {
    Knobs().calls.push_back("BadBlocksReadNotify");
    // A refusal short-circuits, so the base scheme is then not notified.
    return Knobs().refuse_bad_blocks || BBMgr_Skip::BadBlocksReadNotify();
}

int RecordingScheme::GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t*, int* mark_pages) {
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // Copied into a member because the caller gets pointers into it that must outlive this
        // call; the next call replaces them.
        m_mark_lists[i] = Knobs().mark_bad[i];
        counts[i] = static_cast<int>(m_mark_lists[i].size());
        lists[i] = m_mark_lists[i].empty() ? nullptr : m_mark_lists[i].data();
    }
    *mark_pages = 1;
    return Knobs().mark_bad_result;
}

int RecordingScheme::BB_MarkQueryPage(int, int, int& page, uint16_t* expected, uint16_t* mask) {
    page = 0;
    for (uint32_t k = 0; k < m_page_sz_words; ++k) {
        expected[k] = 0xFFFF;
        mask[k] = 0;
    }
    return 0;
}

int RecordingScheme::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return Knobs().analyze_answer; }

bool RecordingScheme::BB_GetBadBlockInfo(uint8_t* info) {
    if (!Knobs().fills_bad_block_info) return false;
    // One byte per block, with bit 0 for DUT 0; listed blocks must lie below m_dev_blocks.
    std::memset(info, 0, m_dev_blocks);
    for (uint32_t b : Knobs().info_bad_on_dut0) info[b] |= 1;
    return true;
}

}  // namespace stdnand_test

BB_REGISTER_SCHEME("Recording scheme for tests", stdnand_test::RecordingScheme::ID, ConstructIn<stdnand_test::RecordingScheme>);
