#include "bbm/BBMarkTemplate.h"

#include <algorithm>
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"

BBMarkTemplate::~BBMarkTemplate() { Release(); }

void BBMarkTemplate::Create(FlashProgAPI* host, uint32_t entries) {
    Release();
    if (entries < 2)
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Spare area too small for the special bad block mark template");
    m_codes = static_cast<uint16_t*>(host->Malloc(entries * 2));
    if (m_codes == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Malloc is not successful.");
    m_host = host;
    m_entries = entries;
    std::fill(m_codes, m_codes + entries, uint16_t{SBM_SKIP});
    m_codes[entries - 1] = SBM_END;
}

void BBMarkTemplate::Release() {
    if (m_codes != nullptr) m_host->Free(m_codes);
    m_codes = nullptr;
    m_entries = 0;
}

void BBMarkTemplate::Set(uint32_t index, uint16_t code) {
    if (!Holds(index))
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Spare area too small for the special bad block mark template");
    m_codes[index] = code;
}

void BBMarkTemplate::SetFromSetting(uint32_t index, uint16_t code, const char* setting_name) {
    if (!Holds(index)) {
        char text[160];
        std::snprintf(text, sizeof text, "Invalid setting for \"%s\": %u lies beyond the special bad block mark template (%u entries)",
                      setting_name, index, m_entries);
        ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, text);
    }
    m_codes[index] = code;
}
