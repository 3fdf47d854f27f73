// Registry entry of "Morvek Navigation Skip" (ID 23): the "Skip Bad Blocks" layout under
// another name.
#include "bbm/BBMgr_Skip.h"

BB_REGISTER_SCHEME("Morvek Navigation Skip", 23, BBMgr_Skip::Construct);
