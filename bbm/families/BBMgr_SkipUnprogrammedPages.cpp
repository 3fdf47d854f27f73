#include "bbm/families/BBMgr_SkipUnprogrammedPages.h"

#include <algorithm>

void BBMgr_SkipUnprogrammedPages::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                              uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (LeftUnprogrammed(block, page, data[0])) std::fill(data, data + MAX_SOCKET_NUM, nullptr);
}
