#include "gui/app/uieventrecorder.h"

constinit const FUID IUIEditListener::iid (0x68F665EE, 0xF5F74CBA, 0xB9B48E22, 0x0FDB5B1C);

IUIEditListener* UIEventRecorder::editSink = nullptr;
