// Until a device file supplies the creator, the module has no algorithm: the
// process then logs that it cannot create one and never answers a link. The
// device file's own AlgoCreate replaces this weak one at link time.
#include "frame/LmAlgMain.h"

__attribute__((weak)) CVAlgorithm* AlgoCreate() { return nullptr; }
