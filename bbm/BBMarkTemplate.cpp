/*
 * Builds lists of codes that tell which spare bytes or words are judged for a bad-block mark, and
 * with which compare mask. An owned template takes its memory from the host heap, starts out all
 * skip codes, and then receives its end code and its judged positions. The two builders that fill
 * such a template return at once when it already exists, so later calls cost nothing and change
 * nothing. They keep the last entry for the end code and check positions against it before
 * writing. The controller variant returns a plain vector instead and keeps no state.
 */
#include "bbm/BBMarkTemplate.h"

#include <algorithm>
#include <cstdio>

#include "frame/LM_Phapi.h"

BBMarkTemplate::~BBMarkTemplate() { Release(); }

// Frees through the host that Create stored, so that host must outlive the template. Clearing the
// pointer makes a second call, such as the destructor's after an explicit Release, do nothing.
void BBMarkTemplate::Release() {
    if (m_codes != nullptr) m_host->Free(m_codes);
    m_codes = nullptr;
    m_entries = 0;
}

void BBMarkTemplate::Create(FlashProgAPI* host, uint32_t entries, uint32_t bytes) {
    // A template that still holds codes is refused, since overwriting the pointer would lose its
    // block.
    LM_ASSERT(m_codes == nullptr);
    // The fill below writes every entry, so the request is never less than two bytes per entry: 64
    // entries with bytes = 0 take 128 bytes, with bytes = 256 they take 256.
    void* memory = host->Malloc(std::max<uint32_t>(bytes, entries * sizeof(uint16_t)));
    if (memory == nullptr)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Not enough host memory for the bad block mark template");
    m_host = host;
    m_codes = static_cast<uint16_t*>(memory);
    m_entries = entries;
    std::fill(m_codes, m_codes + entries, uint16_t{SBM_SKIP});
}

void BBMarkTemplate::Set(uint32_t position, SPECIAL_BBMARK_E code) {
    LM_ASSERT(position < m_entries);
    m_codes[position] = code;
}

void BBMarkTemplate::CreateEnded(FlashProgAPI* host, uint32_t entries, uint32_t bytes) {
    // One entry goes to the end code, so a single entry would leave nothing to judge, and zero
    // would make entries - 1 wrap.
    LM_ASSERT(entries >= 2);
    Create(host, entries, bytes);
    Set(entries - 1, SBM_END);
}

void BBMarkTemplate::CheckSettingPosition(uint32_t position, const char* setting_name) const {
    // The end code's own index is refused too: with 64 entries, 62 passes and 63 fails. Call this
    // only after Create, because m_entries - 1 wraps while the count is 0.
    if (position < m_entries - 1) return;
    BadBlockMgr::Failf(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                       "Invalid setting for \"%s\": %u lies beyond the special bad block mark template (%u entries)",
                       setting_name, position, m_entries);
}

// ---------------------------------------------------------------- builders

namespace {

const char* const kMarkValid = "Special BB Mark Valid";
const char* const kMarkOffset = "Bad Block Marker Offset";
const char* const kMarkMasks = "Bad Block Mark Masks";

// Spare positions that the QMP templates judge besides any chosen one.
constexpr uint32_t kSmallPageMarkIndex = 5;  // second mark byte/word of 512-byte pages
// m_page_size counts device words, so the same 512-byte page shows up as 512 on x8 and as 256 on
// x16.
constexpr uint32_t kSmallPageWordsX8 = 512;
constexpr uint32_t kSmallPageWordsX16 = 256;

}  // namespace

void BuildQmpMarkTemplate(BBMarkTemplate& mark, BadBlockMgr& scheme, uint32_t entries, const QmpMarkRules& rules) {
    if (mark.Exists()) return;
    FlashProgAPI* host = scheme.m_flashapi_p;
    mark.CreateEnded(host, entries);
    // Positions the layout judges itself lie before the end code too.
    auto fixed = [&mark](uint32_t position, SPECIAL_BBMARK_E code) {
        LM_ASSERT(position + 1 < mark.Entries());
        mark.Set(position, code);
    };
    uint32_t valid = 0, offset = 0, masks = 0;
    host->SFValueGet(kMarkValid, &valid);
    host->SFValueGet(kMarkOffset, &offset);
    host->SFValueGet(kMarkMasks, &masks);

    if (scheme.m_dev_word_size == 1) {
        const bool small_page = scheme.m_page_size == kSmallPageWordsX8;
        if (!(small_page && rules.x8_one_default_mark)) fixed(0, SBM_AND_FF00);
        if (small_page) fixed(kSmallPageMarkIndex, SBM_AND_FF00);
        if (valid != 0) {
            // Set alone would accept the last entry and let the setting overwrite the end code, so
            // this check has to come first.
            mark.CheckSettingPosition(offset, kMarkOffset);
            mark.Set(offset, SBM_AND_FF00);
        }
    } else if (scheme.m_dev_word_size == 2) {
        const bool small_page = scheme.m_page_size == kSmallPageWordsX16;
        fixed(0, SBM_AND_0000);
        if (small_page) fixed(kSmallPageMarkIndex, SBM_AND_0000);
        if (valid != 0) {
            mark.CheckSettingPosition(offset, kMarkOffset);
            mark.Set(offset, SBM_AND_0000);
            // Another compare mask for every judged word.
            const SPECIAL_BBMARK_E code = masks == 1 ? SBM_AND_FF00 : masks == 2 ? SBM_AND_00FF : SBM_AND_0000;
            // The chosen mask replaces the code at every judged position, not just the configured
            // one. With masks = 1 and offset = 3 on a 512-byte page, words 0, 3 and 5 all end up
            // as SBM_AND_FF00. The setting has no effect while "Special BB Mark Valid" is 0.
            if (code != SBM_AND_0000) {
                mark.Set(offset, code);
                fixed(0, code);
                if (small_page) fixed(kSmallPageMarkIndex, code);
            }
        }
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, rules.width_error);
    }
}

void BuildFixedMarkTemplate(BBMarkTemplate& mark, BadBlockMgr& scheme, uint32_t entries,
                            std::initializer_list<uint32_t> positions, uint32_t bytes) {
    if (mark.Exists()) return;
    // The width is settled before anything is allocated, so a refused width leaves no half-built
    // template that a later call would take as finished.
    SPECIAL_BBMARK_E code = SBM_AND_FF00;
    if (scheme.m_dev_word_size == 2)
        code = SBM_AND_0000;
    else if (scheme.m_dev_word_size != 1)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    mark.CreateEnded(scheme.m_flashapi_p, entries, bytes);
    for (uint32_t position : positions) {
        LM_ASSERT(position + 1 < entries);
        mark.Set(position, code);
    }
}

std::vector<uint16_t> NfcControllerMarkCodes(const BadBlockMgr& scheme) {
    constexpr uint32_t kEntries = 64;
    constexpr uint32_t kX8SecondMark = 53;  // the controller's mark byte in the spare area
    constexpr uint32_t kX16SecondMark = 5;
    std::vector<uint16_t> codes(kEntries, SBM_SKIP);
    if (scheme.m_dev_word_size == 1) {
        // Both positions must show a mark, so a position the spare area does
        // not have would hide every mark. On a spare too short for byte 53 the
        // template judges the bytes it has: on 512-byte pages spare byte 5,
        // the device's mark and the controller's own in its one-sector layout
        // (byte 0 there is neither); on other pages byte 0 alone.
        std::vector<uint32_t> judged = {0, kX8SecondMark};
        // Byte 53 exists only from 54 spare bytes up, hence the test includes equality.
        if (kX8SecondMark >= scheme.m_spare_sz_bytes)
            judged = {scheme.m_page_size == kSmallPageWordsX8 ? kSmallPageMarkIndex : 0};
        for (uint32_t position : judged) codes[position] = SBM_AND_FF00;
        // The judged positions are in ascending order, so the end code goes right after the last
        // one: at 54 for {0, 53}, at 6 for {5} and at 1 for {0}.
        codes[judged.back() + 1] = SBM_END;
    } else if (scheme.m_dev_word_size == 2) {
        codes[0] = SBM_AND_0000;
        codes[kX16SecondMark] = SBM_AND_0000;
        codes[kX16SecondMark + 1] = SBM_END;
    } else {
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "device data width specified niether 16 nor 8!?");
    }
    return codes;
}
