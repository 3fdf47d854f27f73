// "Datalight FlashFX Pro 3.3" (ID 206): the "dBBM5.00" table on the lower
// header block W (its bytes 36-38 name U), the table pages' spare area as in
// the image; X = D * 24 / 1024 without "BB: max allowed"; G = image blocks - 2.
#include "bbm/families/BBMgrDatalight_v33.h"

namespace {

const Dbbm5Member kMember = {"BBMgrDatalight_v33: dtor", 24, 2, false};

BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* p) {
    return new (BadBlockMgr::ALIGNED_BUF_POOL) BBMgrDatalight_v33(kMember, *p);
}

}  // namespace

BB_REGISTER_SCHEME("Datalight FlashFX Pro 3.3", 206, Construct);
