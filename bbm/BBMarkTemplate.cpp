#include "bbm/BBMarkTemplate.h"

#include <algorithm>

#include "frame/LM_Phapi.h"

BBMarkTemplate::~BBMarkTemplate() { Release(); }

void BBMarkTemplate::Release() {
    if (m_codes != nullptr) m_host->Free(m_codes);
    m_codes = nullptr;
    m_entries = 0;
}

void BBMarkTemplate::Create(FlashProgAPI* host, uint32_t entries, uint32_t bytes) {
    LM_ASSERT(m_codes == nullptr);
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
