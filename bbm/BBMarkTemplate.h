// A special bad-block-mark template as schemes hand it to StdNand
// (GetSpecialBBmark): one SPECIAL_BBMARK_E code per spare byte (x8) or spare
// word (x16), in the host heap, returned to it when the owner goes.
//
// Positions are checked against the template's length, so no setting can
// write past it; a scheme range-checks its settings first and gives its own
// message.
#pragma once

#include <cstdint>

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
    bool Exists() const { return m_codes != nullptr; }
    uint32_t Entries() const { return m_entries; }
    // The code at `position`; a position past the template is error 32.
    void Set(uint32_t position, SPECIAL_BBMARK_E code);
    // The codes for StdNand; NULL before Create.
    uint16_t* Codes() { return m_codes; }
    // Returns the codes to the host heap; Create may follow.
    void Release();

private:
    FlashProgAPI* m_host = nullptr;
    uint16_t* m_codes = nullptr;
    uint32_t m_entries = 0;
};
