// Registry entry of "Skip bad blocks MLC4" (ID 176): "Skip bad blocks MLC2"
// under another name.
#include "bbm/schemes/BBMgr_Skip_MLC2.h"

BB_REGISTER_SCHEME("Skip bad blocks MLC4", 176, BBMgr_Skip_MLC2::Construct);
