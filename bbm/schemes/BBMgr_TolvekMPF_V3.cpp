// Registry entry of "Tolvek Multiple Partition V3 Zembu" (ID 256): the
// Qualcomm multi-partition scheme under its own ID and name.
#include "bbm/families/BBMgr_QualcommMPF.h"

BB_REGISTER_SCHEME("Tolvek Multiple Partition V3 Zembu", 256, ConstructIn<BBMgr_QualcommMPF>);
