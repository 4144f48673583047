#include "gui/app/icontroller.h"

// A2B7E86101C07E4A8274058E930171CD in stored byte order.
const FUID IController::iid (0x61E8B7A2, 0xC0014A7E, 0x8274058E, 0x930171CD);
constinit const FUID IControllerAttributes::iid (0x4E27A9D3, 0x86B14F52, 0xA0C3581E, 0x7D9F26B4);
