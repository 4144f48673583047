#include "gui/app/icontroller.h"

// A2B7E86101C07E4A8274058E930171CD in stored byte order.
const FUID IController::iid (0x61E8B7A2, 0xC0014A7E, 0x8274058E, 0x930171CD);
