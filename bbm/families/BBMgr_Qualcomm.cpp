#include "bbm/families/BBMgr_Qualcomm.h"

#include "platform/ose.h"

void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }
