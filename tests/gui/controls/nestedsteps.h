#pragma once
// Steps that run inside a nested loop (a pop-up's, a menu's): each is a
// message posted to a window of the test's own and runs when whatever loop
// is running dispatches it.

#include <windows.h>

#include <deque>
#include <functional>

namespace nestedsteps {

class NestedSteps
{
public:
	NestedSteps ()
	{
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &NestedSteps::proc;
		windowClass.lpszClassName = u"NestedTestSteps";
		RegisterClassW (&windowClass);
		handle = CreateWindowExW (0, u"NestedTestSteps", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
		                          nullptr);
		current = this;
	}
	~NestedSteps ()
	{
		current = nullptr;
		DestroyWindow (handle);
		UnregisterClassW (u"NestedTestSteps", nullptr);
	}
	NestedSteps (const NestedSteps&) = delete;
	NestedSteps& operator= (const NestedSteps&) = delete;

	void add (std::function<void ()> step)
	{
		steps.push_back (std::move (step));
		PostMessageW (handle, WM_APP, 0, 0);
	}
	int ran = 0;

private:
	static LRESULT CALLBACK proc (HWND window, UINT message, WPARAM w, LPARAM l)
	{
		if (message == WM_APP && current && !current->steps.empty ())
		{
			auto step = std::move (current->steps.front ());
			current->steps.pop_front ();
			current->ran++;
			step ();
			return 0;
		}
		return DefWindowProcW (window, message, w, l);
	}
	static inline NestedSteps* current = nullptr;
	HWND handle = nullptr;
	std::deque<std::function<void ()>> steps;
};

} // namespace nestedsteps
