// Message boxes: recorded, answered as a test scripted, modal to their owner.

#include "display.h"
#include "utf.h"
#include "window_msgbox_shown.h"
#include "window.h"

#include "winposix/testing.h"
#include "winposix/winmenu.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>

namespace winposix {

namespace {

// Answers message boxes without a person where possible: MessageBoxW records each box, then asks
// the handler, the queued answers, a window on the display or the default button, in that order.
// The script is one object shared by the process and guarded by its mutex. The testing functions
// fill, read and reset it, and the environment seeds its answers on first use.
struct Script
{
	std::mutex lock;
	std::deque<int> answers;
	// While it is set, the queued answers stay untouched.
	std::function<int (const testing::MessageBoxRecord&)> handler;
	std::vector<testing::MessageBoxRecord> shown;
};

// A program started by a test as a process of its own takes its answers
// from WINPOSIX_MESSAGE_BOX_ANSWERS ("1,2,...") and writes each box's text
// to the file WINPOSIX_MESSAGE_BOX_LOG, one line each, with a backslash and
// "n" for each line break.
void loadEnvironmentAnswers (std::deque<int>& answers)
{
	const char* text = getenv ("WINPOSIX_MESSAGE_BOX_ANSWERS");
	while (text && *text)
	{
		char* end = nullptr;
		long answer = strtol (text, &end, 10);
		// No number could be read, so the rest is dropped: "1,2,x" gives 1 and 2, and "1,,2" gives
		// only 1.
		if (end == text)
			break;
		answers.push_back (static_cast<int> (answer));
		text = *end == ',' ? end + 1 : end;
	}
}

void logToEnvironment (const std::u16string& text)
{
	const char* path = getenv ("WINPOSIX_MESSAGE_BOX_LOG");
	if (!path || !*path)
		return;
	std::string line;
	for (char c : utf16ToUtf8 (text))
		line += c == '\n' ? std::string ("\\n") : std::string (1, c);
	// Opened to append and closed for each box, so earlier lines stay and the text is written out
	// even if the program later ends abruptly.
	if (FILE* file = fopen (path, "a"))
	{
		fprintf (file, "%s\n", line.c_str ());
		fclose (file);
	}
}

Script& script ()
{
	// Never deleted, so a box shown while static objects are being destroyed at exit still finds
	// it.
	static auto* s = [] {
		auto* made = new Script;
		loadEnvironmentAnswers (made->answers);
		return made;
	}();
	return *s;
}

// The buttons of each set, left to right.
const std::vector<int>* buttonsOf (UINT type)
{
	static const std::vector<int> sets[] = {
		{IDOK},
		{IDOK, IDCANCEL},
		{IDABORT, IDRETRY, IDIGNORE},
		{IDYES, IDNO, IDCANCEL},
		{IDYES, IDNO},
		{IDRETRY, IDCANCEL},
		{IDCANCEL, IDTRYAGAIN, IDCONTINUE},
	};
	// The masked value indexes the table: MB_YESNO is 4 and gives Yes and No. Values past the last
	// set give null, which MessageBoxW reports as an invalid style.
	UINT set = type & MB_TYPEMASK;
	return set < sizeof (sets) / sizeof (sets[0]) ? &sets[set] : nullptr;
}

int defaultAnswer (UINT type, const std::vector<int>& buttons)
{
	// MB_DEFBUTTON2 is 0x100, so the shift gives index 1, which is No for a Yes/No box. An index
	// beyond the set falls back to the first button.
	size_t index = (type & MB_DEFMASK) >> 8;
	return buttons[index < buttons.size () ? index : 0];
}

} // namespace

} // namespace winposix

using namespace winposix;

int MessageBoxW (HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
	const std::vector<int>* buttons = buttonsOf (type);
	if (!buttons)
	{
		SetLastError (ERROR_INVALID_MSGBOX_STYLE);
		return 0;
	}
	if (owner && !IsWindow (owner))
	{
		SetLastError (ERROR_INVALID_WINDOW_HANDLE);
		return 0;
	}
	testing::MessageBoxRecord record {owner, text ? text : u"", caption ? caption : u"Error", type};
	// True only if this call disabled the owner, so an owner that was already disabled is not
	// enabled at the end.
	bool disabled = owner && IsWindowEnabled (owner) && !EnableWindow (owner, FALSE);

	int answer = 0;
	bool person = false;  // a person answers it on the display
	std::function<int (const testing::MessageBoxRecord&)> handler;
	{
		Script& s = script ();
		std::lock_guard<std::mutex> guard (s.lock);
		s.shown.push_back (record);
		logToEnvironment (record.text);
		handler = s.handler;
		if (!handler)
		{
			// Decided before the answer is taken from the queue; afterwards an emptied queue would
			// look as if nothing had been scripted.
			person = s.answers.empty () && display::active ();
			answer = s.answers.empty () ? defaultAnswer (type, *buttons) : s.answers.front ();
			if (!s.answers.empty ())
				s.answers.pop_front ();
		}
	}
	// Called without the mutex, so the handler may itself show a box or use the testing functions.
	if (handler)
		answer = handler (record);
	else if (person)
		answer = showMessageBoxWindow (owner, record.text, record.caption, type, *buttons, answer);

	if (disabled)
		EnableWindow (owner, TRUE);
	return answer;
}

namespace winposix::testing {

void answerMessageBoxes (std::vector<int> answers)
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.answers.insert (s.answers.end (), answers.begin (), answers.end ());
}

void setMessageBoxHandler (std::function<int (const MessageBoxRecord&)> handler)
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.handler = std::move (handler);
}

std::vector<MessageBoxRecord> messageBoxes ()
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	return s.shown;
}

void clearMessageBoxes ()
{
	// Also discards answers read from the environment, since script () loads them before they are
	// cleared.
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.shown.clear ();
	s.answers.clear ();
	s.handler = nullptr;
}

} // namespace winposix::testing
