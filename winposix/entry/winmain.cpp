// The stand-in's program entry: the platform starts a Windows program at
// WinMain, so main hands over to it. The program reads its arguments through
// GetCommandLineW, as on the platform, which is made of main's. With an X display in the environment
// the windows are shown there.
#include <windows.h>

#include "winposix/entryarguments.h"
#include "winposix/fontstart.h"
#include "winposix/xdisplay.h"

int WINAPI WinMain (HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

int main (int count, char** arguments)
{
	winposix::takeProgramArguments (count, arguments);
	winposix::showWindowsOnDisplayFromEnvironment ();
	// Meanwhile the program reads its settings and its request.
	winposix::prepareFontsInBackground ();
	char empty[1] = {0};
	int result = WinMain (GetModuleHandleW (nullptr), nullptr, empty, SW_SHOWDEFAULT);
	winposix::waitForPreparedFonts ();
	return result;
}
