#include "gui/dialogs/ualertcontroller.h"

#include "base/fstring.h"
#include "gui/app/uapp.h"

#include <windows.h>

int32 UAlertController::showAlert (const char16* message, int32 kind, const char16* firstTitle,
                                   const char16* secondTitle, const char16* thirdTitle, const char16* dontAskText)
{
	UINT type = secondTitle ? MB_OKCANCEL : MB_OK;
	const String& caption = UApplication::getApplicationName ();
	int answer = MessageBoxW (nullptr, reinterpret_cast<LPCWSTR> (message ? message : u""),
	                          reinterpret_cast<LPCWSTR> (caption.text16 ()), type);
	return answer == IDCANCEL ? 2 : 1;
}
