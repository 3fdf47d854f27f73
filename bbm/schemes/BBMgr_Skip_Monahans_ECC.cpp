// Registry entry of "Skip With Monahans ECC" (ID 192): the "Skip Bad Blocks" layout under
// another name.
#include "bbm/BBMgr_Skip.h"

BB_REGISTER_SCHEME("Skip With Monahans ECC", 192, BBMgr_Skip::Construct);
