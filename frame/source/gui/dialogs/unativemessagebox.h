#pragma once
// The platform's own message box, for the moments when a native dialog owns
// the screen and no framework dialog can be shown.

#include "base/ftypes.h"

// kind: 0 warning, 1 question, 2 information, other no icon. buttons: 0 OK,
// 1 OK/Cancel, 2 Retry/Cancel, 3 Yes/No, 4 Yes/No/Cancel. Unlike the alert
// boxes it answers 0 for OK and Yes, 2 for Retry, 3 for No and 1 for
// everything else (Cancel, closing the box, failure).
int32 showNativeMessageBox (const char16* message, int32 kind, int32 buttons);
