// Registry entry of "Skip Bad Blocks" (ID 1).
#include "bbm/families/BBMgr_Skip.h"

BB_REGISTER_SCHEME("Skip Bad Blocks", 1, ConstructIn<BBMgr_Skip>);
