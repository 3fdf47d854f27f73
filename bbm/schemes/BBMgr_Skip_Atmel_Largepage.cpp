// Registry entry of "Skip with Atmel BBM Largepage" (ID 181): the "Skip Bad Blocks" layout under
// another name.
#include "bbm/families/BBMgr_Skip.h"

BB_REGISTER_SCHEME("Skip with Atmel BBM Largepage", 181, ConstructIn<BBMgr_Skip>);
