#include "gui/os/win/nativecontrol.h"

NativeControl* NativeControl::create (UPlatformControl* /*control*/, const URect& /*rect*/)
{
	// The native kinds come with the button, switch, progress and text
	// controls that ask for them; no control class asks yet.
	return nullptr;
}
