// The font chooser, answered from the queue a test scripts. Like the colour
// chooser it has a hidden window of its own for its hook.

#include "windows.h"
#include "winposix/testing.h"
#include "winposix/wincommdlg.h"

#include <deque>
#include <mutex>

using namespace winposix::testing;

namespace {

// Answers ChooseFontW from scripted data instead of a user. A test queues answers with
// scriptFontDialog, and each valid ChooseFontW call takes the front one and records what it was
// asked. Answers and requests share one process-wide record under one mutex; fontDialogRequests
// returns a copy of the requests, and clearFontDialogs empties both.
struct FontScript
{
	std::mutex lock;
	std::deque<FontDialogAnswer> answers;
	std::vector<FontDialogRequest> requests;
};

FontScript& fontScript ()
{
	// Allocated once and not deleted, so the record still exists while other statics are destroyed
	// at exit.
	static FontScript* instance = new FontScript;
	return *instance;
}

const char16_t* const kFontDialogClass = u"WinposixFontDialog";

bool registerFontDialogClass ()
{
	WNDCLASSW windowClass {};
	windowClass.lpfnWndProc = &DefWindowProcW;
	windowClass.lpszClassName = kFontDialogClass;
	return RegisterClassW (&windowClass) != 0;
}

} // namespace

BOOL ChooseFontW (LPCHOOSEFONTW info)
{
	if (!info || info->lStructSize != sizeof (CHOOSEFONTW) || !info->lpLogFont)
		return FALSE;
	// The initializer runs once, at the first valid call, so the class is registered before a hook
	// window is created.
	static bool registered = registerFontDialogClass ();
	(void)registered;
	FontDialogRequest request;
	request.owner = info->hwndOwner;
	request.flags = info->Flags;
	request.structSize = info->lStructSize;
	request.initialColor = (info->Flags & CF_EFFECTS) ? info->rgbColors : 0;
	if (info->Flags & CF_INITTOLOGFONTSTRUCT)
		request.initialFont = *info->lpLogFont;
	FontDialogAnswer answer;
	{
		FontScript& state = fontScript ();
		std::lock_guard<std::mutex> guard (state.lock);
		if (!state.answers.empty ())
		{
			answer = state.answers.front ();
			state.answers.pop_front ();
		}
		state.requests.push_back (request);
	}
	// The lock is already released here, so a hook may itself script answers or open another
	// chooser without deadlocking.
	if ((info->Flags & CF_ENABLEHOOK) && info->lpfnHook)
		if (HWND dialog = CreateWindowExW (0, kFontDialogClass, u"Font", WS_POPUP, 0, 0, 420, 380, info->hwndOwner,
		                                   nullptr, nullptr, nullptr))
		{
			info->lpfnHook (dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM> (info));
			info->lpfnHook (dialog, WM_DESTROY, 0, 0);
			DestroyWindow (dialog);
		}
	// A refusal still leaves a recorded request and a hook that has run; only the write-back of
	// font and colour is skipped.
	if (!answer.confirm)
		return FALSE;
	*info->lpLogFont = answer.font;
	if (info->Flags & CF_EFFECTS)
		info->rgbColors = answer.color;
	return TRUE;
}

namespace winposix::testing {

void scriptFontDialog (const FontDialogAnswer& answer)
{
	FontScript& state = fontScript ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.answers.push_back (answer);
}

std::vector<FontDialogRequest> fontDialogRequests ()
{
	FontScript& state = fontScript ();
	std::lock_guard<std::mutex> guard (state.lock);
	return state.requests;
}

void clearFontDialogs ()
{
	FontScript& state = fontScript ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.answers.clear ();
	state.requests.clear ();
}

} // namespace winposix::testing
