#include "bbm/SchemePages.h"

#include <cstring>

#include "frame/LM_Phapi.h"

void SchemePages::Allocate(FlashProgAPI* host, int count, uint32_t bytes, uint8_t fill, const char* failure_text) {
    LM_ASSERT(count <= MAX_SOCKET_NUM);
    for (int i = 0; i < count; ++i) {
        if (m_page[i] != nullptr) continue;
        m_page[i] = static_cast<uint8_t*>(host->Malloc(bytes));
        if (m_page[i] == nullptr) ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, failure_text);
        std::memset(m_page[i], fill, bytes);
    }
    m_bytes = bytes;
}

void SchemePages::Release(FlashProgAPI* host) {
    for (auto& page : m_page) {
        if (page != nullptr) host->Free(page);
        page = nullptr;
    }
}

void SchemePages::Fill(int i, uint8_t value) const { std::memset(m_page[i], value, m_bytes); }

void SchemePages::HandOutPerDut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const {
    mode = BadBlockMgr::DATA_MODE_PER_DUT;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_page[i];
}

void SchemePages::HandOutCommon(int i, BadBlockMgr::DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM]) const {
    mode = BadBlockMgr::DATA_MODE_COMMON;
    for (int k = 0; k < MAX_SOCKET_NUM; ++k) data[k] = m_page[i];
}

void FailAllocation(const char* text) {
    ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__,
                text != nullptr ? text : "Host memory for the scheme's tables not available");
}

uint32_t SwitchOffUnplacedBlocks(FlashProgAPI* host, const DutArrays<uint32_t>& map, uint32_t count,
                                 uint32_t unmapped) {
    uint32_t off = 0;
    for (uint32_t b = 0; b < count; ++b) {
        bool placed = false;
        for (int dut = 0; dut < MAX_SOCKET_NUM && !placed; ++dut) placed = map[dut][b] != unmapped;
        if (placed || host->BlockEnableGet(BLOCK_PROGRAM, b) == 0) continue;
        host->BlockEnableSet(BLOCK_PROGRAM, b, 0);
        ++off;
    }
    if (off > 0) host->BlockEnableCommit();
    return off;
}

uint8_t* WorkSpaceOfAtLeast(FlashProgAPI* host, uint32_t need) {
    void* space = nullptr;
    const uint32_t size = host->WorkSpaceGet(&space);
    if (space == nullptr || size < need)
        ExcErrorMsg(ERR_WORKSPACE, __LINE__, __FILE_NAME__, "Work Space not large enough, check Database !!!");
    return static_cast<uint8_t*>(space);
}

