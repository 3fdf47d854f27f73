// BBMarkTemplate: a special bad-block-mark template (SPECIAL_BBMARK_E codes,
// one per spare byte or word, ended by SBM_END) in the host heap, as a scheme
// hands it to StdNand with GetSpecialBBmark.
//
// Positions are checked: a code is only ever written before the SBM_END
// entry, so neither a setting nor a small spare area can write outside the
// template or remove its end code.
#pragma once

#include <cstdint>

#include "platform/progapi.h"

class BBMarkTemplate {
public:
    BBMarkTemplate() = default;
    ~BBMarkTemplate();
    BBMarkTemplate(const BBMarkTemplate&) = delete;
    BBMarkTemplate& operator=(const BBMarkTemplate&) = delete;

    // Takes `entries` codes from the host heap, all SBM_SKIP, the last
    // SBM_END (error 553 "Malloc is not successful." without heap). A
    // template of fewer than two entries has no room for a code and is
    // error 553 too.
    void Create(FlashProgAPI* host, uint32_t entries);
    void Release();
    bool Exists() const { return m_codes != nullptr; }

    uint16_t* Codes() const { return m_codes; }
    uint32_t Entries() const { return m_entries; }
    // Positions that may carry a code: 0 .. Entries() - 2.
    bool Holds(uint32_t index) const { return m_codes != nullptr && m_entries >= 2 && index <= m_entries - 2; }

    // Writes a code the scheme places itself; a position outside the
    // template is error 553 (the spare area is too small for the layout).
    void Set(uint32_t index, uint16_t code);
    // Writes a code at a position that a setting gave; a position outside
    // the template is error 553 naming the setting and the template's length.
    void SetFromSetting(uint32_t index, uint16_t code, const char* setting_name);

private:
    FlashProgAPI* m_host = nullptr;
    uint16_t* m_codes = nullptr;
    uint32_t m_entries = 0;
};
