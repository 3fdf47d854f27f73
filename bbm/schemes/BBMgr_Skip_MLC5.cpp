// Registry entry of "Skip bad blocks MLC5" (ID 186): "Skip bad blocks MLC2"
// under another name.
#include "bbm/schemes/BBMgr_Skip_MLC2.h"

BB_REGISTER_SCHEME("Skip bad blocks MLC5", 186, BBMgr_Skip_MLC2::Construct);
