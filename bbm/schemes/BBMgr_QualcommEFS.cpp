// Registry entry of "Qualcomm MSM6100 EFS style" (ID 9).
#include "bbm/families/BBMgr_QualcommEFS.h"

BB_REGISTER_SCHEME("Qualcomm MSM6100 EFS style", 9, ConstructIn<BBMgr_QualcommEFS>);
