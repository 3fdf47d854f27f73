// Registry entry of "QMP v2.1 Enhance" (ID 266): the Qualcomm multi-partition
// v2.1 scheme under its own ID and name.
#include "bbm/schemes/BBMgr_QualcommMPF_21.h"

BB_REGISTER_SCHEME("QMP v2.1 Enhance", 266, ConstructIn<BBMgr_QualcommMPF_21>);
