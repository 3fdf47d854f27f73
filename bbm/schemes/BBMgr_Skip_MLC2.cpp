// Registry entry of "Skip bad blocks MLC2" (ID 138).
#include "bbm/schemes/BBMgr_Skip_MLC2.h"

BB_REGISTER_SCHEME("Skip bad blocks MLC2", 138, ConstructIn<BBMgr_Skip_MLC2>);
