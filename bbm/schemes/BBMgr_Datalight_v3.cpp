// "Datalight FlashFX Pro 3.0" (ID 76): the FlashFX Pro layout with the map of
// form A and BMP pages whose spare area stays 0xFF.
#include "bbm/families/BBMgrDatalight_v3.h"

BB_REGISTER_SCHEME("Datalight FlashFX Pro 3.0", 76, ConstructIn<BBMgrDatalight_v3>);
