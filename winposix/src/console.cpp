// The standard handles and the console functions (see winconsole.h).

#include "winposix/winconsole.h"
#include "winposix/winfile.h"
#include "winposix/testing.h"

#include "handles.h"
#include "utf.h"

#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace winposix {
namespace {

// Cells, cursor and attribute of a console screen. fd is the terminal the cells
// are repainted on, or -1 for an emulated screen that shows nowhere.
struct Screen
{
	int columns = 80;
	int rows = 25;
	std::vector<char16_t> chars;
	std::vector<WORD> attrs;
	int cx = 0;
	int cy = 0;
	WORD attribute = 7;
	DWORD cursorSize = 25;
	bool visible = true;
	int fd = -1;

	// Sizes of zero or less fall back to 80 by 25. All cells become blanks with attribute 7 and
	// the old contents are lost, but the cursor is not moved, so a smaller size needs a cursor
	// that still fits.
	void resize (int c, int r)
	{
		columns = c > 0 ? c : 80;
		rows = r > 0 ? r : 25;
		chars.assign (size_t (columns) * size_t (rows), u' ');
		attrs.assign (size_t (columns) * size_t (rows), 7);
	}
	size_t cellCount () const { return chars.size (); }
};

struct StdStream: KernelObject
{
	explicit StdStream (DWORD which) : which (which) {}
	DWORD which;
};

// One lock guards all the fields. It is not recursive, so helpers that take a State or Screen
// expect the caller to hold it and do not lock again.
struct State
{
	std::mutex lock;
	HANDLE handles[3] = {};
	bool available = true;

	// A test console replaces the process's streams.
	bool emulated = false;
	Screen testScreen;
	std::u16string testInput;
	size_t testInputPos = 0;

	// The terminal behind standard output, made on first use.
	bool terminalChecked = false;
	bool hasTerminal = false;
	Screen terminal;

	// Input decoding: a line feed read from the stream arrives as CR LF.
	bool pendingLineFeed = false;
	// Whether the last unit delivered was a CR; a line feed that follows one is passed on without
	// a second CR.
	bool lastWasReturn = false;
};

State& state ()
{
	static State* s = new State;
	return *s;
}

int indexOf (DWORD which)
{
	if (which == STD_INPUT_HANDLE)
		return 0;
	if (which == STD_OUTPUT_HANDLE)
		return 1;
	if (which == STD_ERROR_HANDLE)
		return 2;
	return -1;
}

// Loops because write may accept only part of the bytes. The first error or zero result ends it,
// and the rest is dropped without a report.
void writeAll (int fd, const std::string& bytes)
{
	size_t done = 0;
	while (done < bytes.size ())
	{
		ssize_t n = ::write (fd, bytes.data () + done, bytes.size () - done);
		if (n <= 0)
			return;
		done += size_t (n);
	}
}

// Asks the terminal where its cursor stands; false when it does not answer.
bool queryCursor (int& column, int& row)
{
	if (!isatty (0))
		return false;
	termios saved;
	if (tcgetattr (0, &saved) != 0)
		return false;
	termios raw = saved;
	// Without line mode the reply can be read before Enter is pressed, and without echo it does
	// not appear on the screen.
	raw.c_lflag &= ~tcflag_t (ICANON | ECHO);
	// With both values zero, read returns at once; the waiting is left to poll below, which allows
	// 200 ms for each byte.
	raw.c_cc[VMIN] = 0;
	raw.c_cc[VTIME] = 0;
	tcsetattr (0, TCSANOW, &raw);
	writeAll (1, "\x1b[6n");
	std::string answer;
	pollfd p {0, POLLIN, 0};
	while (answer.size () < 32 && poll (&p, 1, 200) > 0)
	{
		char c;
		if (::read (0, &c, 1) != 1)
			break;
		answer += c;
		if (c == 'R')
			break;
	}
	// Restored before the reply is parsed, so that a malformed answer cannot leave the terminal in
	// raw mode.
	tcsetattr (0, TCSANOW, &saved);
	int r = 0, c = 0;
	if (sscanf (answer.c_str (), "\x1b[%d;%dR", &r, &c) != 2)
		return false;
	// The reply counts from 1 and gives the row first: ESC[5;12R becomes row 4, column 11.
	row = r - 1;
	column = c - 1;
	return true;
}

// The screen of a standard stream; null when it has none. Caller holds the lock.
Screen* screenOf (State& s, DWORD which)
{
	// An emulated console takes precedence over any real terminal, and its output and error
	// streams write to the same screen.
	if (s.emulated)
		return which == STD_INPUT_HANDLE ? nullptr : &s.testScreen;
	// On the real streams only standard output has a screen; text for standard error goes out as
	// plain bytes.
	if (which != STD_OUTPUT_HANDLE)
		return nullptr;
	if (!s.terminalChecked)
	{
		// Set before the probe, so the terminal is examined once, whatever the result. The size
		// found here is kept from then on.
		s.terminalChecked = true;
		winsize size {};
		if (isatty (1) && ioctl (1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
		{
			s.hasTerminal = true;
			s.terminal.resize (size.ws_col, size.ws_row);
			s.terminal.fd = 1;
			int column = 0, row = 0;
			// If the terminal does not answer, or reports a place outside the screen, the cursor
			// stays at 0, 0, which keeps it within the cells.
			if (queryCursor (column, row) && column < s.terminal.columns && row < s.terminal.rows)
			{
				s.terminal.cx = column;
				s.terminal.cy = row;
			}
		}
	}
	return s.hasTerminal ? &s.terminal : nullptr;
}

int fdOf (DWORD which)
{
	return which == STD_INPUT_HANDLE ? 0 : (which == STD_OUTPUT_HANDLE ? 1 : 2);
}

void appendSgr (std::string& out, WORD a)
{
	// Console attributes hold blue in bit 0 and red in bit 2, while ANSI colours have them the
	// other way round, so the two are swapped. Attribute 0x1F, bright white on blue, gives
	// foreground 97 and background 44.
	auto ansi = [] (int bits) { return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0); };
	int fg = ansi (a & 7) + ((a & FOREGROUND_INTENSITY) ? 90 : 30);
	int bg = ansi ((a >> 4) & 7) + ((a & BACKGROUND_INTENSITY) ? 100 : 40);
	out += "\x1b[0;" + std::to_string (fg) + ";" + std::to_string (bg) + "m";
}

void appendMove (std::string& out, int column, int row)
{
	out += "\x1b[" + std::to_string (row + 1) + ";" + std::to_string (column + 1) + "H";
}

// Shows cells [from, to) and puts the terminal's cursor where the screen's is.
void repaint (Screen& screen, size_t from, size_t to)
{
	if (screen.fd < 0)
		return;
	std::string out;
	// Differs from ordinary attributes, so the first cell writes its colours; later cells write
	// them only on a change.
	WORD current = 0xFFFF;
	for (size_t i = from; i < to && i < screen.cellCount (); i++)
	{
		// Each row gets its own cursor move instead of relying on the terminal to wrap after the
		// last column.
		if (i == from || i % size_t (screen.columns) == 0)
			appendMove (out, int (i % size_t (screen.columns)), int (i / size_t (screen.columns)));
		if (screen.attrs[i] != current)
		{
			current = screen.attrs[i];
			appendSgr (out, current);
		}
		out += utf16ToUtf8 (std::u16string_view (&screen.chars[i], 1));
	}
	out += "\x1b[0m";
	appendMove (out, screen.cx, screen.cy);
	writeAll (screen.fd, out);
}

// Drops the top row and adds a blank one at the bottom in the current attribute, so both vectors
// keep their size. The row that leaves is not stored anywhere.
void scrollUp (Screen& screen)
{
	size_t columns = size_t (screen.columns);
	screen.chars.erase (screen.chars.begin (), screen.chars.begin () + long (columns));
	screen.attrs.erase (screen.attrs.begin (), screen.attrs.begin () + long (columns));
	screen.chars.insert (screen.chars.end (), columns, u' ');
	screen.attrs.insert (screen.attrs.end (), columns, screen.attribute);
	if (screen.fd >= 0)
	{
		std::string out;
		// A line feed scrolls the terminal only from its bottom row, so the cursor goes there
		// first.
		appendMove (out, 0, screen.rows - 1);
		out += "\n";
		writeAll (screen.fd, out);
	}
}

void newLine (Screen& screen)
{
	screen.cx = 0;
	if (screen.cy + 1 < screen.rows)
		screen.cy++;
	else
		scrollUp (screen);
}

void put (Screen& screen, const char16_t* text, size_t count)
{
	for (size_t k = 0; k < count; k++)
	{
		char16_t c = text[k];
		if (c == u'\n')
		{
			newLine (screen);
			continue;
		}
		if (c == u'\r')
		{
			screen.cx = 0;
			continue;
		}
		// Backspace only moves the cursor; the cell keeps its character, and column 0 is the
		// limit.
		if (c == u'\b')
		{
			if (screen.cx > 0)
				screen.cx--;
			continue;
		}
		// Needs the cursor inside the screen. With 80 columns, row 2 and column 5 give cell 165.
		size_t i = size_t (screen.cy) * size_t (screen.columns) + size_t (screen.cx);
		screen.chars[i] = c;
		screen.attrs[i] = screen.attribute;
		screen.cx++;
		repaint (screen, i, i + 1);
		// Wraps as soon as the last column is filled, so the next character's index is valid. A
		// line feed after exactly 80 characters on an 80-column screen therefore leaves an empty
		// row.
		if (screen.cx >= screen.columns)
			newLine (screen);
	}
}

StdStream* retainStream (HANDLE handle)
{
	return retainHandleAs<StdStream> (handle);
}

// Runs f (screen) on the screen behind an output handle under the lock.
template <class F>
BOOL withScreen (HANDLE output, F f)
{
	Retained<StdStream> stream (retainStream (output));
	if (!stream)
		return FALSE;
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	Screen* screen = screenOf (s, stream->which);
	if (!screen)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	// The callback runs with the lock held, so it must not call a function that takes the state
	// lock again.
	return f (*screen);
}

// Next unit of the emulated input or of a line feed still owed; false when
// neither has one. Caller holds the lock.
bool nextQueued (State& s, char16_t& c, bool& atEnd)
{
	atEnd = false;
	// The owed line feed goes first, ahead of any new input, even when the buffer filled up right
	// after its CR and a new call has begun.
	if (s.pendingLineFeed)
	{
		s.pendingLineFeed = false;
		c = u'\n';
		return true;
	}
	if (!s.emulated)
		return false;
	atEnd = s.testInputPos >= s.testInput.size ();
	if (atEnd)
		return false;
	c = s.testInput[s.testInputPos++];
	return true;
}

// One UTF-8 sequence from standard input; false at its end.
bool readStream (char16_t& c)
{
	unsigned char first;
	// Reads single bytes without a buffer, so nothing beyond this character is taken from standard
	// input.
	if (::read (0, &first, 1) != 1)
		return false;
	std::string bytes (1, char (first));
	// The lead byte tells how many bytes follow: 0xC3 means one more, 0xE2 two and 0xF0 three.
	int more = first >= 0xF0 ? 3 : (first >= 0xE0 ? 2 : (first >= 0xC0 ? 1 : 0));
	for (int i = 0; i < more; i++)
	{
		char b;
		if (::read (0, &b, 1) != 1)
			break;
		bytes += b;
	}
	std::u16string wide = utf8ToUtf16 (bytes);
	if (wide.empty ())
		return false;
	c = wide[0];
	return true;
}

} // namespace
} // namespace winposix

using namespace winposix;

BOOL AttachConsole (DWORD)
{
	SetLastError (ERROR_INVALID_HANDLE);
	return FALSE;
}

HANDLE GetStdHandle (DWORD which)
{
	int index = indexOf (which);
	if (index < 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return INVALID_HANDLE_VALUE;
	}
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	if (!s.available)
		return nullptr;
	// Each stream is registered on first request and the same handle is returned from then on.
	if (!s.handles[index])
		s.handles[index] = registerHandle (new StdStream (which));
	return s.handles[index];
}

BOOL WriteConsoleW (HANDLE output, const void* text, DWORD count, LPDWORD written, LPVOID)
{
	if (written)
		*written = 0;
	Retained<StdStream> stream (retainStream (output));
	if (!stream || stream->which == STD_INPUT_HANDLE)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	const char16_t* units = static_cast<const char16_t*> (text);
	if (!units && count > 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	State& s = state ();
	{
		std::lock_guard<std::mutex> guard (s.lock);
		if (Screen* screen = screenOf (s, stream->which))
		{
			put (*screen, units, count);
			if (written)
				*written = count;
			return TRUE;
		}
	}
	// Reached when the stream has no screen, such as redirected output: the text goes to the
	// descriptor as UTF-8, after the lock has been released.
	writeAll (fdOf (stream->which), utf16ToUtf8 (std::u16string_view (units, count)));
	if (written)
		*written = count;
	return TRUE;
}

BOOL ReadConsoleW (HANDLE input, LPVOID buffer, DWORD count, LPDWORD read, LPVOID)
{
	if (read)
		*read = 0;
	Retained<StdStream> stream (retainStream (input));
	if (!stream || stream->which != STD_INPUT_HANDLE)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	if (!buffer)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	State& s = state ();
	char16_t* out = static_cast<char16_t*> (buffer);
	DWORD n = 0;
	while (n < count)
	{
		char16_t c;
		bool atEnd = false;
		bool got;
		{
			std::lock_guard<std::mutex> guard (s.lock);
			got = nextQueued (s, c, atEnd);
			// Emulated input that has run out counts as the end, so the loop does not fall through
			// to the process's real standard input.
			if (got || s.emulated)
				atEnd = !got;
		}
		if (!got && !atEnd)
		{
			// Read without the lock, because it can block until input arrives and other threads
			// must still be able to write to the console.
			got = readStream (c);
			std::lock_guard<std::mutex> guard (s.lock);
			// A line ends with CR LF, as the console delivers it.
			if (got && c == u'\n' && !s.lastWasReturn)
			{
				// The CR is delivered now and the line feed on the next pass: "a", LF from the
				// stream arrives as "a", CR, LF. Emulated input does not pass through here and
				// keeps its line ends as given.
				c = u'\r';
				s.pendingLineFeed = true;
			}
		}
		if (!got)
			break;
		{
			std::lock_guard<std::mutex> guard (s.lock);
			s.lastWasReturn = c == u'\r';
		}
		out[n++] = c;
		// A call returns at most one line, including its line feed.
		if (c == u'\n')
			break;
	}
	if (read)
		*read = n;
	// Only a call that got nothing reports the end; one that got some text before it succeeds.
	if (n == 0 && count > 0)
	{
		SetLastError (ERROR_HANDLE_EOF);
		return FALSE;
	}
	return TRUE;
}

BOOL GetConsoleScreenBufferInfo (HANDLE output, PCONSOLE_SCREEN_BUFFER_INFO info)
{
	if (!info)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	return withScreen (output, [info] (Screen& screen) {
		info->dwSize = {SHORT (screen.columns), SHORT (screen.rows)};
		info->dwCursorPosition = {SHORT (screen.cx), SHORT (screen.cy)};
		info->wAttributes = screen.attribute;
		// The window covers the whole buffer and its edges are inclusive, so 80 by 25 gives right
		// 79 and bottom 24.
		info->srWindow = {0, 0, SHORT (screen.columns - 1), SHORT (screen.rows - 1)};
		info->dwMaximumWindowSize = info->dwSize;
		return TRUE;
	});
}

BOOL SetConsoleCursorPosition (HANDLE output, COORD position)
{
	return withScreen (output, [position] (Screen& screen) {
		// Refusing places outside the screen keeps the cell index computed in put within the
		// vectors.
		if (position.X < 0 || position.X >= screen.columns || position.Y < 0 || position.Y >= screen.rows)
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return FALSE;
		}
		screen.cx = position.X;
		screen.cy = position.Y;
		if (screen.fd >= 0)
		{
			std::string out;
			appendMove (out, screen.cx, screen.cy);
			writeAll (screen.fd, out);
		}
		return TRUE;
	});
}

BOOL GetConsoleCursorInfo (HANDLE output, PCONSOLE_CURSOR_INFO info)
{
	if (!info)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	return withScreen (output, [info] (Screen& screen) {
		info->dwSize = screen.cursorSize;
		info->bVisible = screen.visible ? TRUE : FALSE;
		return TRUE;
	});
}

BOOL SetConsoleCursorInfo (HANDLE output, const CONSOLE_CURSOR_INFO* info)
{
	if (!info || info->dwSize < 1 || info->dwSize > 100)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	return withScreen (output, [info] (Screen& screen) {
		// The size is only stored for GetConsoleCursorInfo; visibility is also sent to a real
		// terminal.
		screen.cursorSize = info->dwSize;
		screen.visible = info->bVisible != FALSE;
		if (screen.fd >= 0)
			writeAll (screen.fd, screen.visible ? "\x1b[?25h" : "\x1b[?25l");
		return TRUE;
	});
}

namespace {

template <class F>
BOOL fillCells (HANDLE output, DWORD length, COORD start, LPDWORD written, F set)
{
	if (written)
		*written = 0;
	return withScreen (output, [&] (Screen& screen) {
		if (start.X < 0 || start.X >= screen.columns || start.Y < 0 || start.Y >= screen.rows)
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return FALSE;
		}
		size_t from = size_t (start.Y) * size_t (screen.columns) + size_t (start.X);
		size_t to = from + length;
		// A fill runs on across row ends but stops at the last cell. On 80 by 25, a length of 50
		// from column 70 of row 24 covers cells 1990 to 1999 and reports 10.
		if (to > screen.cellCount ())
			to = screen.cellCount ();
		for (size_t i = from; i < to; i++)
			set (screen, i);
		// Repainting also returns the terminal's cursor to the screen's own position, which a fill
		// does not change.
		repaint (screen, from, to);
		if (written)
			*written = DWORD (to - from);
		return TRUE;
	});
}

} // namespace

BOOL FillConsoleOutputAttribute (HANDLE output, WORD attribute, DWORD length, COORD start, LPDWORD written)
{
	return fillCells (output, length, start, written, [attribute] (Screen& screen, size_t i) { screen.attrs[i] = attribute; });
}

BOOL FillConsoleOutputCharacterW (HANDLE output, WCHAR c, DWORD length, COORD start, LPDWORD written)
{
	return fillCells (output, length, start, written, [c] (Screen& screen, size_t i) { screen.chars[i] = c; });
}

// Affects text written later and rows scrolled in; cells already on the screen keep their
// attributes.
BOOL SetConsoleTextAttribute (HANDLE output, WORD attribute)
{
	return withScreen (output, [attribute] (Screen& screen) {
		screen.attribute = attribute;
		return TRUE;
	});
}

namespace winposix::testing {

// Can be called again to start over with a new screen and input. Handles obtained earlier stay
// usable, because each call looks up the current screen through the stream's number.
void installConsole (int columns, int rows, const char16_t* input)
{
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.emulated = true;
	s.testScreen = Screen ();
	s.testScreen.resize (columns, rows);
	s.testInput = input ? input : u"";
	s.testInputPos = 0;
	s.pendingLineFeed = false;
	s.lastWasReturn = false;
}

// Output goes back to the real streams. The test screen's cells stay in memory, but the functions
// below no longer report them.
void removeConsole ()
{
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.emulated = false;
	s.testInput.clear ();
	s.testInputPos = 0;
	s.pendingLineFeed = false;
}

char16_t consoleChar (int column, int row)
{
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	const Screen& screen = s.testScreen;
	if (!s.emulated || column < 0 || column >= screen.columns || row < 0 || row >= screen.rows)
		return 0;
	return screen.chars[size_t (row) * size_t (screen.columns) + size_t (column)];
}

WORD consoleAttribute (int column, int row)
{
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	const Screen& screen = s.testScreen;
	if (!s.emulated || column < 0 || column >= screen.columns || row < 0 || row >= screen.rows)
		return 0;
	return screen.attrs[size_t (row) * size_t (screen.columns) + size_t (column)];
}

std::u16string consoleRow (int row)
{
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	const Screen& screen = s.testScreen;
	if (!s.emulated || row < 0 || row >= screen.rows)
		return {};
	std::u16string text (&screen.chars[size_t (row) * size_t (screen.columns)], size_t (screen.columns));
	// Trailing blanks are cut, so a blank row gives the same empty text as a row outside the
	// screen.
	while (!text.empty () && text.back () == u' ')
		text.pop_back ();
	return text;
}

// Affects only later GetStdHandle calls, which return null while this is off; handles already
// given out keep working.
void setStdHandlesAvailable (bool available)
{
	State& s = state ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.available = available;
}

} // namespace winposix::testing
