// The colour chooser, answered from the queue a test scripts. The dialog has a
// hidden window of its own so that the hook can place it and read its place.

#include "windows.h"
#include "winposix/testing.h"
#include "winposix/wincommdlg.h"

#include <deque>
#include <mutex>

using namespace winposix::testing;

namespace {

// Answers ChooseColorW from a script instead of from a user. Each call takes the oldest queued
// answer, creates a popup window without WS_VISIBLE, calls the caller's hook on it directly and
// records what the caller asked for. Answers and requests share one lock, held only while the
// queues are touched, so the hook runs unlocked and may call the scripting functions itself.
struct ColorScript
{
	std::mutex lock;
	std::deque<ColorDialogAnswer> answers;
	std::vector<ColorDialogRequest> requests;
};

ColorScript& colorScript ()
{
	static ColorScript* instance = new ColorScript;
	return *instance;
}

const char16_t* const kDialogClass = u"WinposixColorDialog";
constexpr int kDialogWidth = 222;
constexpr int kDialogHeight = 326;

bool registerDialogClass ()
{
	WNDCLASSW windowClass {};
	windowClass.lpfnWndProc = &DefWindowProcW;
	windowClass.lpszClassName = kDialogClass;
	return RegisterClassW (&windowClass) != 0;
}

} // namespace

BOOL ChooseColorW (LPCHOOSECOLORW info)
{
	if (!info || info->lStructSize != sizeof (CHOOSECOLORW))
		return FALSE;
	// The static initialiser registers the class once per process, before the first window needs
	// it.
	static bool registered = registerDialogClass ();
	(void)registered;
	ColorDialogRequest request;
	request.owner = info->hwndOwner;
	request.initial = (info->Flags & CC_RGBINIT) ? info->rgbResult : 0;
	request.flags = info->Flags;
	request.structSize = info->lStructSize;
	if (info->lpCustColors)
		request.customColors.assign (info->lpCustColors, info->lpCustColors + 16);
	ColorDialogAnswer answer;
	{
		ColorScript& state = colorScript ();
		std::lock_guard<std::mutex> guard (state.lock);
		if (!state.answers.empty ())
		{
			answer = state.answers.front ();
			state.answers.pop_front ();
		}
	}
	HWND dialog = CreateWindowExW (0, kDialogClass, u"Color", WS_POPUP, 0, 0, kDialogWidth, kDialogHeight,
	                               info->hwndOwner, nullptr, nullptr, nullptr);
	bool hooked = (info->Flags & CC_ENABLEHOOK) && info->lpfnHook && dialog;
	if (hooked)
		info->lpfnHook (dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM> (info));
	// Read after WM_INITDIALOG, so the place the hook chose is recorded, and before the scripted
	// move, which must not show up in it.
	if (dialog)
		GetWindowRect (dialog, &request.shownAt);
	if (dialog && answer.move)
		SetWindowPos (dialog, nullptr, answer.moveTo.x, answer.moveTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
	// Comes after the move and before DestroyWindow, so the hook can still read the final position
	// from a live window.
	if (hooked)
		info->lpfnHook (dialog, WM_DESTROY, 0, 0);
	if (dialog)
		DestroyWindow (dialog);
	{
		ColorScript& state = colorScript ();
		std::lock_guard<std::mutex> guard (state.lock);
		// Recorded whether or not the answer confirms, so cancelled calls are listed too.
		state.requests.push_back (request);
	}
	if (!answer.confirm)
		return FALSE;
	// Written only on confirmation; a cancelled call leaves the caller's colour as it was.
	info->rgbResult = answer.color;
	return TRUE;
}

namespace winposix::testing {

void scriptColorDialog (const ColorDialogAnswer& answer)
{
	ColorScript& state = colorScript ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.answers.push_back (answer);
}

std::vector<ColorDialogRequest> colorDialogRequests ()
{
	ColorScript& state = colorScript ();
	std::lock_guard<std::mutex> guard (state.lock);
	return state.requests;
}

void clearColorDialogs ()
{
	ColorScript& state = colorScript ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.answers.clear ();
	state.requests.clear ();
}

} // namespace winposix::testing
