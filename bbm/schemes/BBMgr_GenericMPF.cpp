// Registry entry of "Generic Multiple Partition" (ID 116).
#include "bbm/families/BBMgr_GenericMPF.h"

BB_REGISTER_SCHEME("Generic Multiple Partition", 116, ConstructIn<BBMgr_GenericMPF>);
