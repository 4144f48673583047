// The process as Windows shows it: command line, program file, long path
// names, window ghosting, and the window system's entry points of "user32.dll".

#include "display.h"
#include "handles.h"
#include "module.h"
#include "paths.h"
#include "utf.h"
#include "window.h"
#include "wipe.h"

#include "winposix/entryarguments.h"
#include "winposix/testing.h"
#include "winposix/windisplay.h"
#include "winposix/winpaint.h"
#include "winposix/winprocess.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix {

namespace {

// Answers what a program asks about itself and other processes, drawing on /proc and on main's
// arguments. File paths are read as host links, turned into Windows form by windowsPath and copied
// into the caller's buffer. The command line is built on first request and then kept, so
// takeProgramArguments has to run before the first GetCommandLineW for its arguments to count.
// processLock guards the one CommandLine record that the entry, the command line, the test
// override and someoneAnswers share.
std::mutex& processLock ()
{
	// Made on the heap and not deleted, so the lock still works for code that runs while static
	// objects are destroyed at exit.
	static auto* m = new std::mutex;
	return *m;
}

// Read and written under processLock. The text comes from arguments when overridden is set, else
// from entryArguments when there are some, else from /proc/self/cmdline.
struct CommandLine
{
	bool overridden = false;
	std::vector<std::string> arguments;
	// A deque keeps its elements in place on push_back. A vector would move them when it grows,
	// and a short string holds its characters inside itself, so pointers handed out earlier would
	// dangle.
	std::deque<std::u16string> texts;  // every text handed out stays valid
	// main's arguments, when the program's entry handed them over.
	int entryCount = 0;
	// Borrowed, not copied: the strings must stay alive and writable until takeEntryArguments has
	// read and overwritten them.
	char** entryArguments = nullptr;
	// The process is a program started through the entry, not a test program.
	bool program = false;
};

CommandLine& commandLine ()
{
	static auto* c = new CommandLine;
	return *c;
}

// Atomic because it is set and read without processLock.
std::atomic<bool> ghostingDisabled {false};

std::string programPath ()
{
	char buffer[PATH_MAX];
	// readlink writes no terminator, so the string is built from the returned length. On failure
	// the result is "/", which still maps to a valid Windows path.
	ssize_t n = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
	return n > 0 ? std::string (buffer, static_cast<size_t> (n)) : std::string ("/");
}

// A handle of OpenProcess: the process ID it was opened for.
struct ProcessObject: KernelObject
{
	explicit ProcessObject (DWORD id) : processId (id) {}
	DWORD processId;
};

// The program file of a process by ID; "" when it cannot be read (ended, or
// another user's).
std::string imageOf (DWORD processId)
{
	std::string link = "/proc/" + std::to_string (processId) + "/exe";
	char buffer[PATH_MAX];
	ssize_t n = readlink (link.c_str (), buffer, sizeof (buffer) - 1);
	return n > 0 ? std::string (buffer, static_cast<size_t> (n)) : std::string ();
}

// The kernel ends each argument with a NUL, so "prog\0a\0\0" splits into "prog", "a" and "", and
// the first is dropped. Empty arguments therefore survive.
std::vector<std::string> ownArguments ()
{
	std::ifstream in ("/proc/self/cmdline", std::ios::binary);
	std::string all ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	std::vector<std::string> list;
	size_t start = 0;
	while (start < all.size ())
	{
		size_t end = all.find ('\0', start);
		// The last piece may lack its NUL; it then runs to the end of the data.
		if (end == std::string::npos)
			end = all.size ();
		list.push_back (all.substr (start, end - start));
		start = end + 1;
	}
	if (!list.empty ())
		list.erase (list.begin ());  // the program, which comes from its file
	return list;
}

// One argument as CommandLineToArgvW reads it back: in quotes when it holds
// blanks, with the backslashes before a quote doubled.
std::u16string quoted (const std::u16string& text)
{
	// An empty argument needs quotes too, or it would vanish between two blanks.
	bool needsQuotes = text.empty () || text.find_first_of (u" \t\"") != std::u16string::npos;
	if (!needsQuotes)
		return text;
	std::u16string out;
	// Enough for the worst case: k backslashes and a quote, k + 1 characters, become 2k + 2, and
	// the outer quotes add two.
	out.reserve (2 * text.size () + 2);
	out += u'"';
	size_t backslashes = 0;
	for (char16_t c : text)
	{
		if (c == u'\\')
		{
			// Held back until the next character shows whether they stand before a quote;
			// elsewhere a backslash is literal and is not doubled.
			backslashes++;
			continue;
		}
		// One backslash before a quote gives 2 * 1 + 1 = 3 backslashes and the quote: two read
		// back as the backslash, the third escapes the quote.
		if (c == u'"')
			out.append (2 * backslashes + 1, u'\\');
		else
			out.append (backslashes, u'\\');
		backslashes = 0;
		out += c;
	}
	// Backslashes at the end stand before the closing quote, so they are doubled too; otherwise
	// the last would escape it.
	out.append (2 * backslashes, u'\\');
	return out + u"\"";
}

// An argument may carry a secret (a login redirect's token): the working
// copies are made at their full size (a string that grows leaves copies
// behind in the blocks it gives back) and wiped.
std::u16string buildCommandLine (const std::vector<std::string>& arguments)
{
	std::u16string program = windowsPath (programPath ());
	std::vector<std::u16string> pieces;
	pieces.reserve (arguments.size ());
	// Counts the program with its two quotes, then a blank and the piece for each argument: a
	// program of 10 characters with pieces of 3 and 5 needs 12 + 4 + 6 = 22.
	size_t size = program.size () + 2;
	for (const std::string& a : arguments)
	{
		// A leading slash marks a host path: "/home/me" is passed on as "Z:\home\me". Other
		// arguments are only converted to UTF-16.
		std::u16string wide = !a.empty () && a[0] == '/' ? windowsPath (a) : utf8ToUtf16 (a);
		pieces.push_back (quoted (wide));
		wipeWorkingCopy (wide);
		size += 1 + pieces.back ().size ();
	}
	std::u16string text;
	text.reserve (size);
	text += u'"';
	text += program;
	text += u'"';
	for (std::u16string& piece : pieces)
	{
		text += u' ';
		text += piece;
		wipeWorkingCopy (piece);
	}
	return text;
}

// The command line of main's arguments; those after the program are then
// overwritten in place, so that /proc/<pid>/cmdline no longer shows them.
std::u16string takeEntryArguments (CommandLine& c)
{
	std::vector<std::string> list;
	// entryCount may be 0; without the test, -1 would turn into a huge size.
	list.reserve (c.entryCount > 1 ? static_cast<size_t> (c.entryCount - 1) : 0);
	for (int i = 1; i < c.entryCount; i++)
		list.emplace_back (c.entryArguments[i] ? c.entryArguments[i] : "");
	std::u16string text = buildCommandLine (list);
	for (std::string& a : list)
		wipeWorkingCopy (a);
	for (int i = 1; i < c.entryCount; i++)
		if (char* a = c.entryArguments[i])
		{
			// volatile keeps the compiler from dropping stores that nothing reads later. The
			// length is taken before the first store, since zeroing the first byte would make
			// strlen answer 0.
			volatile char* bytes = a;
			for (size_t k = 0, n = strlen (a); k < n; k++)
				bytes[k] = 0;
		}
	return text;
}

} // namespace

} // namespace winposix

using namespace winposix;

LPWSTR GetCommandLineW ()
{
	std::lock_guard<std::mutex> guard (processLock ());
	CommandLine& c = commandLine ();
	// Built once only: takeEntryArguments zeroes its source, so a second build would find empty
	// arguments.
	if (c.texts.empty ())
	{
		if (c.overridden || !c.entryArguments)
			c.texts.push_back (buildCommandLine (c.overridden ? c.arguments : ownArguments ()));
		else
			c.texts.push_back (takeEntryArguments (c));
	}
	return c.texts.back ().data ();
}

namespace {

// Whether anyone answers what the windows show: a person on the display, or
// the test that runs the process (in its own code, or through the scripted
// answers of the environment).
bool someoneAnswers ()
{
	// Asked before processLock is taken, which then covers only the look at the flag.
	if (display::active ())
		return true;
	{
		std::lock_guard<std::mutex> guard (processLock ());
		if (!commandLine ().program)
			return true;
	}
	// Being set is what counts, even with an empty value.
	return getenv ("WINPOSIX_WINDOW_KEYS") || getenv ("WINPOSIX_MESSAGE_BOX_ANSWERS");
}

} // namespace

// The address of a static byte serves as a unique handle that is not null;
// GetUserObjectInformationW compares against it.
HWINSTA GetProcessWindowStation ()
{
	static char station;
	return reinterpret_cast<HWINSTA> (&station);
}

BOOL GetUserObjectInformationW (HANDLE object, int index, PVOID information, DWORD length, LPDWORD needed)
{
	if (!object || object != static_cast<HANDLE> (GetProcessWindowStation ()))
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	if (index != UOI_FLAGS)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// Written before the buffer is checked, so a caller can pass no buffer, read the size and call
	// again.
	if (needed)
		*needed = sizeof (USEROBJECTFLAGS);
	if (!information || length < sizeof (USEROBJECTFLAGS))
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return FALSE;
	}
	USEROBJECTFLAGS flags {};
	flags.dwFlags = someoneAnswers () ? WSF_VISIBLE : 0;
	memcpy (information, &flags, sizeof (flags));
	return TRUE;
}

DWORD GetModuleFileNameW (HMODULE module, LPWSTR buffer, DWORD size)
{
	if (module && module != GetModuleHandleW (nullptr))
	{
		SetLastError (ERROR_MOD_NOT_FOUND);
		return 0;
	}
	if (!buffer || size == 0)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	std::u16string path = windowsPath (programPath ());
	// The terminator needs room as well: a path of 10 characters with size 10 is cut to 9 plus the
	// terminator, and the return value 10 equals size, which a complete copy never returns.
	if (path.size () >= size)
	{
		memcpy (buffer, path.data (), (size - 1) * sizeof (WCHAR));
		buffer[size - 1] = 0;
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return size;
	}
	memcpy (buffer, path.data (), path.size () * sizeof (WCHAR));
	buffer[path.size ()] = 0;
	SetLastError (ERROR_SUCCESS);
	return static_cast<DWORD> (path.size ());
}

HANDLE OpenProcess (DWORD desiredAccess, BOOL, DWORD processId)
{
	struct stat st;
	std::string folder = "/proc/" + std::to_string (processId);
	if (processId == 0 || stat (folder.c_str (), &st) != 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	// No right beyond the limited query is granted, and the owner of the /proc folder must be the
	// effective user.
	if ((desiredAccess & ~static_cast<DWORD> (PROCESS_QUERY_LIMITED_INFORMATION)) || st.st_uid != geteuid ())
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return nullptr;
	}
	return registerHandle (new ProcessObject (processId));
}

BOOL QueryFullProcessImageNameW (HANDLE process, DWORD flags, LPWSTR name, PDWORD size)
{
	if (!name || !size || flags != 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	DWORD processId = static_cast<DWORD> (getpid ());
	// The current process's pseudo handle is answered from getpid, without a handle lookup.
	if (process != GetCurrentProcess ())
	{
		Retained<ProcessObject> object (retainHandleAs<ProcessObject> (process));
		if (!object)
			return FALSE;
		processId = object->processId;
	}
	std::string image = imageOf (processId);
	if (image.empty ())
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return FALSE;
	}
	std::u16string path = windowsPath (image);
	// On entry *size counts the terminator, on success it becomes the length without it. A failure
	// leaves it unchanged.
	if (path.size () >= *size)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return FALSE;
	}
	memcpy (name, path.data (), path.size () * sizeof (WCHAR));
	name[path.size ()] = 0;
	*size = static_cast<DWORD> (path.size ());
	return TRUE;
}

DWORD GetLongPathNameW (LPCWSTR shortPath, LPWSTR longPath, DWORD size)
{
	if (!shortPath)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	// A copy, so both parameters may name the same buffer. The result is this text as written; the
	// disk lookup only decides whether the path exists.
	std::u16string text = shortPath;
	HostPath host = resolvePath (shortPath);
	if (text.empty () || host.state == PathState::Invalid)
	{
		SetLastError (host.error ? host.error : ERROR_INVALID_NAME);
		return 0;
	}
	if (host.state != PathState::Exists)
	{
		SetLastError (host.error ? host.error : ERROR_FILE_NOT_FOUND);
		return 0;
	}
	// A short buffer gets the size with terminator, success the length without: 12 characters
	// return 13 or 12.
	if (!longPath || text.size () >= size)
		return static_cast<DWORD> (text.size () + 1);
	memmove (longPath, text.data (), text.size () * sizeof (WCHAR));
	longPath[text.size ()] = 0;
	return static_cast<DWORD> (text.size ());
}

void DisableProcessWindowsGhosting () { ghostingDisabled = true; }

DWORD ExpandEnvironmentStringsW (LPCWSTR source, LPWSTR destination, DWORD size)
{
	if (!source)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	std::u16string text = source;
	std::u16string out;
	size_t at = 0;
	while (at < text.size ())
	{
		size_t open = text.find (u'%', at);
		// Without an opening % the second search is skipped, since npos + 1 wraps to 0 and would
		// search from the start.
		size_t close = open == std::u16string::npos ? open : text.find (u'%', open + 1);
		if (close == std::u16string::npos)
		{
			out.append (text, at, std::u16string::npos);
			break;
		}
		out.append (text, at, open - at);
		std::string name = utf16ToUtf8 (std::u16string_view (text).substr (open + 1, close - open - 1));
		// "%%" gives an empty name, which is not looked up; both signs end up in the output.
		const char* value = name.empty () ? nullptr : getenv (name.c_str ());
		if (value)
		{
			out += utf8ToUtf16 (value);
			at = close + 1;
		}
		else
		{
			// Not a variable: the first % stays and the second may open one.
			out.append (text, open, close - open);
			// With X unset and HOME set, "%X%HOME%" first emits "%X", then starts again at the
			// second %, so HOME is still expanded.
			at = close;
		}
	}
	// Counts the terminator. When it exceeds size, nothing is written and the caller learns what
	// to allocate.
	DWORD needed = static_cast<DWORD> (out.size () + 1);
	if (destination && needed <= size)
	{
		memcpy (destination, out.data (), out.size () * sizeof (WCHAR));
		destination[out.size ()] = 0;
	}
	return needed;
}

namespace winposix {

void registerUser32Module ()
{
	// FARPROC erases the signatures, so a caller must cast an address back to the function's own
	// type before calling it.
	addModule ("user32.dll", true,
	           {{"SetLayeredWindowAttributes", reinterpret_cast<FARPROC> (&SetLayeredWindowAttributes)},
	            {"UpdateLayeredWindow", reinterpret_cast<FARPROC> (&UpdateLayeredWindow)},
	            {"GetSystemMetrics", reinterpret_cast<FARPROC> (&GetSystemMetrics)},
	            {"MonitorFromWindow", reinterpret_cast<FARPROC> (&MonitorFromWindow)},
	            {"MonitorFromRect", reinterpret_cast<FARPROC> (&MonitorFromRect)},
	            {"MonitorFromPoint", reinterpret_cast<FARPROC> (&MonitorFromPoint)},
	            {"EnumDisplayMonitors", reinterpret_cast<FARPROC> (&EnumDisplayMonitors)},
	            {"EnumDisplayDevicesW", reinterpret_cast<FARPROC> (&EnumDisplayDevicesW)},
	            {"GetMonitorInfoW", reinterpret_cast<FARPROC> (&GetMonitorInfoW)},
	            {"GetMonitorInfoA", reinterpret_cast<FARPROC> (&GetMonitorInfoA)},
	            {"DisableProcessWindowsGhosting", reinterpret_cast<FARPROC> (&DisableProcessWindowsGhosting)}});
}

// Keeps the pointers only. With null arguments the command line falls back to /proc/self/cmdline.
void takeProgramArguments (int count, char** arguments)
{
	std::lock_guard<std::mutex> guard (processLock ());
	CommandLine& c = commandLine ();
	c.entryCount = arguments ? count : 0;
	c.entryArguments = arguments;
	c.program = true;
}

} // namespace winposix

namespace winposix::testing {

void setProgramArguments (std::vector<std::string> arguments)
{
	std::lock_guard<std::mutex> guard (processLock ());
	CommandLine& c = commandLine ();
	c.overridden = true;
	c.arguments = std::move (arguments);
	// Added rather than replaced, so texts handed out before stay valid while GetCommandLineW
	// returns the newest.
	c.texts.push_back (buildCommandLine (c.arguments));
}

bool windowsGhostingDisabled () { return ghostingDisabled; }

} // namespace winposix::testing
