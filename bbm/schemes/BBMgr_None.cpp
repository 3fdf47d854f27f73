// Registry entry of "None" (ID 0).
#include "bbm/families/BBMgr_None.h"

BB_REGISTER_SCHEME("None", 0, ConstructIn<BBMgr_None>);
