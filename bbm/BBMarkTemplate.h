// A special bad-block-mark template as schemes hand it to StdNand
// (GetSpecialBBmark): one SPECIAL_BBMARK_E code per spare byte (x8) or spare
// word (x16), in the host heap, returned to it when the owner goes.
//
// Positions are checked against the template's length, so no setting can
// write past it; a scheme range-checks its settings first and gives its own
// message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMarkTemplate {
public:
    BBMarkTemplate() = default;
    ~BBMarkTemplate();
    BBMarkTemplate(const BBMarkTemplate&) = delete;
    BBMarkTemplate& operator=(const BBMarkTemplate&) = delete;

    // Takes `bytes` of host heap (at least two per entry) for `entries` codes,
    // all SBM_SKIP. A heap that cannot supply them is error 553.
    void Create(FlashProgAPI* host, uint32_t entries, uint32_t bytes = 0);
    // Create with SBM_END in the last entry (at least two entries).
    void CreateEnded(FlashProgAPI* host, uint32_t entries, uint32_t bytes = 0);
    bool Exists() const { return m_codes != nullptr; }
    uint32_t Entries() const { return m_entries; }
    // The code at `position`; a position past the template is error 32.
    void Set(uint32_t position, SPECIAL_BBMARK_E code);
    // The codes for StdNand; NULL before Create.
    uint16_t* Codes() { return m_codes; }
    // Returns the codes to the host heap; Create may follow.
    void Release();
    // A position read from setting `setting_name` must lie before the end
    // code (the last entry): error 553 naming the setting and the length otherwise.
    void CheckSettingPosition(uint32_t position, const char* setting_name) const;

private:
    FlashProgAPI* m_host = nullptr;
    uint16_t* m_codes = nullptr;
    uint32_t m_entries = 0;
};

// ---- template builders, for any scheme that owns a BBMarkTemplate ----
// Each builds `mark` once for `scheme`'s device (bus width, page size, host)
// and does nothing when it exists already.

// Choices of BuildQmpMarkTemplate.
struct QmpMarkRules {
    // x8: spare byte 5 on 512-byte pages and byte 0 on the others, not both.
    bool x8_one_default_mark = false;
    const char* width_error = "device data width specified niether 16 nor 8!?";
};

// The QMP-style template: `entries` codes ended by SBM_END, spare byte or
// word 0 (and 5 on 512-byte pages) judged, plus the position of "Bad Block
// Marker Offset" when "Special BB Mark Valid" is set, with the compare mask
// chosen by "Bad Block Mark Masks" on x16 devices (1: 0xFF00, 2: 0x00FF).
// A bus width other than 8 or 16 is error 553 with rules.width_error.
void BuildQmpMarkTemplate(BBMarkTemplate& mark, BadBlockMgr& scheme, uint32_t entries,
                          const QmpMarkRules& rules = QmpMarkRules());

// A template of `entries` codes ended by SBM_END (in `bytes` of host heap,
// 0: two per entry) that judges the given positions with the bus width's
// mark code, SBM_AND_FF00 on x8 and SBM_AND_0000 on x16; another width is error 553.
void BuildFixedMarkTemplate(BBMarkTemplate& mark, BadBlockMgr& scheme, uint32_t entries,
                            std::initializer_list<uint32_t> positions, uint32_t bytes = 0);

// The i.MX NAND controller's template, in the language's heap: 64 codes, spare
// bytes 0 and 53 judged with SBM_AND_FF00 and SBM_END at 54 on x8 (a spare
// area without byte 53: byte 5 alone on 512-byte pages, else byte 0), spare
// words 0 and 5 with SBM_AND_0000 and SBM_END at 6 on x16 (the codes after
// the end are SBM_SKIP). Another bus width is error 553 "device data width
// specified niether 16 nor 8!?".
std::vector<uint16_t> NfcControllerMarkCodes(const BadBlockMgr& scheme);
