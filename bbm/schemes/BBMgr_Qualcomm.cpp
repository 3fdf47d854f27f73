// Registry entry of "Qualcomm MSM6100 style" (ID 6).
#include "bbm/families/BBMgr_Qualcomm.h"

BB_REGISTER_SCHEME("Qualcomm MSM6100 style", 6, ConstructIn<BBMgr_Qualcomm>);
