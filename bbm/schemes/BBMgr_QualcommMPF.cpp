// Registry entry of "Qualcomm Multiple Partition style" (ID 26).
#include "bbm/families/BBMgr_QualcommMPF.h"

BB_REGISTER_SCHEME("Qualcomm Multiple Partition style", 26, ConstructIn<BBMgr_QualcommMPF>);
