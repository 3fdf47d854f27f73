// Registry entry of "Skip BCH24-EC" (ID 251): the "Skip Bad Blocks" layout under
// another name.
#include "bbm/BBMgr_Skip.h"

BB_REGISTER_SCHEME("Skip BCH24-EC", 251, BBMgr_Skip::Construct);
