// Registry entry of "Skip With 3 ByteECC" (ID 278): the "Skip Bad Blocks" layout under
// another name.
#include "bbm/families/BBMgr_Skip.h"

BB_REGISTER_SCHEME("Skip With 3 ByteECC", 278, ConstructIn<BBMgr_Skip>);
