// Opening documents and web addresses: ShellExecuteW and FindExecutableW.
// Programs start through posix_spawn with an argument vector, never through a
// shell, so a file name or an address is always one argument and cannot change
// the command.

#include "paths.h"
#include "shell.h"
#include "utf.h"

#include "windows.h"
#include "winposix/testing.h"
#include "winposix/winshell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Turns a request to open a file, folder, web address or program into an ordered list of argument
// vectors and starts the first one that works. ShellExecuteW gathers its texts in a request,
// decide resolves them to host paths or addresses and fills a Launch, and spawn tries the
// candidates in turn. FindExecutableW uses the same path and browser helpers but only names a
// program. Between deciding and spawning, a mutex-guarded state shared with the testing functions
// can record the request and answer in place of a real start.
extern char** environ;

using namespace winposix;

namespace {

constexpr INT_PTR kStarted = 42;  // any value above 32 means success

// The Windows interface returns a plain number dressed as a handle: above 32 is success, and the
// SE_ERR_ values lie at or below it.
HINSTANCE answer (INT_PTR value) { return reinterpret_cast<HINSTANCE> (value); }

// What ShellExecuteW will run: argument vectors tried in turn until one starts.
struct Launch
{
	// When this is not 0, ShellExecuteW returns it at once and the candidates are not looked at.
	INT_PTR error = 0;  // a failure found before anything runs
	// Best choice first. Each vector holds at least the program, because spawn reads command[0]
	// without a check.
	std::vector<std::vector<std::string>> candidates;
	std::string folder;  // the working folder, empty for this process's own
};

// --- Test interception ------------------------------------------------------

struct Interception
{
	// Guards all the fields below; they are read and written only while it is held.
	std::mutex lock;
	bool active = false;
	// The answer given when no handler is set.
	INT_PTR result = kStarted;
	std::function<INT_PTR (const testing::ShellOpenRequest&)> handler;
	std::vector<testing::ShellOpenRequest> requests;
};

Interception& interception ()
{
	// Allocated once and never deleted, so it stays usable for calls made while static objects are
	// being destroyed at exit.
	static auto* state = new Interception;
	return *state;
}

// --- Texts ------------------------------------------------------------------

std::u16string wide (LPCWSTR text) { return text ? std::u16string (text, wideLength (text)) : std::u16string (); }

bool startsWithNoCase (std::u16string_view text, std::u16string_view prefix)
{
	// The length test comes first, so a text shorter than the prefix is not compared.
	return text.size () >= prefix.size () && equalNoCase (text.substr (0, prefix.size ()), prefix);
}

// "http:", "mailto:"; a single letter before the colon is a drive, not a scheme.
bool urlScheme (std::u16string_view text, std::u16string& scheme)
{
	size_t colon = text.find (u':');
	// A colon at index 0 or 1 is refused, which keeps "C:\x" a path.
	if (colon == std::u16string_view::npos || colon < 2)
		return false;
	for (size_t i = 0; i < colon; i++)
	{
		char16_t c = text[i];
		bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
		bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
		// The first character must be a letter; digits, plus, minus and dot are allowed only after
		// it.
		if (!letter && !(i > 0 && other))
			return false;
	}
	scheme = text.substr (0, colon);
	for (char16_t& c : scheme)
		if (c >= u'A' && c <= u'Z')
			c = static_cast<char16_t> (c + 32);
	return true;
}

// Works on UTF-8 bytes: "a b" becomes "a%20b", and one character outside ASCII becomes several
// escapes. Slashes stay so the path keeps its parts, while a percent sign is itself escaped.
std::string percentEncode (const std::string& path)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	// The bytes must be unsigned: a negative char would make c >> 4 a negative index into digits.
	for (unsigned char c : path)
	{
		bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
		            c == '-' || c == '.' || c == '_' || c == '~';
		if (keep)
			out += static_cast<char> (c);
		else
		{
			out += '%';
			out += digits[c >> 4];
			out += digits[c & 0xF];
		}
	}
	return out;
}

std::string percentDecode (const std::string& text)
{
	auto digit = [] (char c) {
		return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
	};
	std::string out;
	for (size_t i = 0; i < text.size (); i++)
	{
		// A percent sign without two hex digits after it is kept as it stands, so "100%" is
		// unchanged while "%41" gives 4 * 16 + 1 = 65, "A".
		if (text[i] == '%' && i + 2 < text.size () && digit (text[i + 1]) >= 0 && digit (text[i + 2]) >= 0)
		{
			out += static_cast<char> (digit (text[i + 1]) * 16 + digit (text[i + 2]));
			i += 2;
		}
		else
			out += text[i];
	}
	return out;
}

// Splits parameters as a Windows program splits its command line: blanks
// separate, double quotes group, a backslash escapes a quote, "" inside quotes
// is one quote. a "b c" d\"e gives {a, b c, d"e}.
std::vector<std::string> splitCommandLine (std::u16string_view text)
{
	std::vector<std::string> arguments;
	size_t i = 0;
	while (true)
	{
		while (i < text.size () && (text[i] == u' ' || text[i] == u'\t'))
			i++;
		if (i >= text.size ())
			return arguments;
		std::u16string argument;
		// Quotes may open and close inside one argument. A lone "" still yields an empty argument,
		// and a quote that is never closed runs to the end of the text.
		bool quoted = false;
		while (i < text.size ())
		{
			char16_t c = text[i];
			if (c == u'\\')
			{
				// Backslashes count as escapes only in front of a quote, so C:\a\b passes
				// unchanged. Before a quote each pair gives one backslash: three and a quote give
				// one backslash and a literal quote, while two give one backslash and leave the
				// quote for the next turn to open or close a group.
				size_t run = 0;
				while (i < text.size () && text[i] == u'\\')
					run++, i++;
				if (i < text.size () && text[i] == u'"')
				{
					argument.append (run / 2, u'\\');
					if (run % 2)
					{
						argument += u'"';
						i++;
					}
				}
				else
					argument.append (run, u'\\');
			}
			else if (c == u'"')
			{
				if (quoted && i + 1 < text.size () && text[i + 1] == u'"')
				{
					// Both quotes are consumed and the group stays open.
					argument += u'"';
					i += 2;
				}
				else
				{
					quoted = !quoted;
					i++;
				}
			}
			else if ((c == u' ' || c == u'\t') && !quoted)
				break;
			else
			{
				argument += c;
				i++;
			}
		}
		arguments.push_back (utf16ToUtf8 (argument));
	}
}

// --- Programs -----------------------------------------------------------------

bool isProgram (const std::string& path)
{
	struct stat st;
	// The regular-file test is needed because folders usually have the execute bit too. stat
	// follows links, so a link to a program counts.
	return stat (path.c_str (), &st) == 0 && S_ISREG (st.st_mode) && access (path.c_str (), X_OK) == 0;
}

// A program name looked up on $PATH as execvp would; empty when none is found.
std::string findOnPath (const std::string& name)
{
	if (name.empty ())
		return {};
	// A name with a slash is a path already and is not searched for.
	if (name.find ('/') != std::string::npos)
		return isProgram (name) ? name : std::string ();
	const char* variable = getenv ("PATH");
	std::string list = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
	size_t start = 0;
	// The comparison includes the end, so an empty last entry is seen: "/bin:" gives "/bin" and
	// then "", which stands for the current folder. After the last entry start is size + 1 and the
	// loop ends.
	while (start <= list.size ())
	{
		size_t end = list.find (':', start);
		if (end == std::string::npos)
			end = list.size ();
		std::string folder = list.substr (start, end - start);
		std::string candidate = (folder.empty () ? "." : folder) + "/" + name;
		if (isProgram (candidate))
			return candidate;
		start = end + 1;
	}
	return {};
}

// The commands of $BROWSER for an address: a colon-separated list of
// programs with arguments; "%s" stands for the address and "%%" for a percent
// sign; without "%s" the address is added as the last argument.
std::vector<std::vector<std::string>> browserCommands (const std::string& address)
{
	// For example, "view -n %s:show" gives {view, -n, address} and {show, address}, in that order.
	// An unset or empty variable gives no commands, and callers fall back to xdg-open.
	std::vector<std::vector<std::string>> commands;
	const char* variable = getenv ("BROWSER");
	if (!variable)
		return commands;
	std::string list = variable;
	size_t start = 0;
	while (start <= list.size ())
	{
		size_t end = list.find (':', start);
		if (end == std::string::npos)
			end = list.size ();
		std::string entry = list.substr (start, end - start);
		// Moved on before the entry is read, so the continue for an empty entry below cannot loop
		// forever.
		start = end + 1;
		std::vector<std::string> command;
		bool placed = false;
		size_t at = 0;
		while (at < entry.size ())
		{
			// The entry is cut into words before "%s" is replaced; an address with blanks in it
			// therefore remains one argument.
			size_t wordEnd = entry.find_first_of (" \t", at);
			if (wordEnd == std::string::npos)
				wordEnd = entry.size ();
			std::string word = entry.substr (at, wordEnd - at);
			at = wordEnd + 1;
			if (word.empty ())
				continue;
			std::string expanded;
			for (size_t i = 0; i < word.size (); i++)
			{
				if (word[i] == '%' && i + 1 < word.size () && word[i + 1] == 's')
				{
					expanded += address;
					placed = true;
					i++;
				}
				else if (word[i] == '%' && i + 1 < word.size () && word[i + 1] == '%')
				{
					expanded += '%';
					i++;
				}
				else
					expanded += word[i];
			}
			command.push_back (expanded);
		}
		// Skipping blank entries keeps the rule that every command has a first element, which
		// spawn and FindExecutableW rely on.
		if (command.empty ())
			continue;
		if (!placed)
			command.push_back (address);
		commands.push_back (command);
	}
	return commands;
}

// Starts a program detached from this process: its own session, standard
// input from /dev/null, default signal handling. Answers 0 or an errno value.
int spawn (const std::vector<std::string>& command, const std::string& folder)
{
	// The pointers refer to the strings in command, so that vector must stay unchanged until the
	// spawn call returns. The const_cast only meets the char* type that posix_spawn asks for.
	std::vector<char*> arguments;
	for (const std::string& argument : command)
		arguments.push_back (const_cast<char*> (argument.c_str ()));
	// The argument vector must end with a null pointer.
	arguments.push_back (nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
	// The folder changes in the child alone; this process keeps its own.
	if (!folder.empty ())
		posix_spawn_file_actions_addchdir_np (&actions, folder.c_str ());
	posix_spawnattr_t attributes;
	posix_spawnattr_init (&attributes);
	sigset_t none, defaults;
	sigemptyset (&none);
	sigemptyset (&defaults);
	// A signal ignored here would stay ignored in the started program, as exec keeps that setting,
	// so these go back to their defaults.
	for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGUSR1, SIGUSR2})
		sigaddset (&defaults, signal);
	posix_spawnattr_setsigmask (&attributes, &none);
	posix_spawnattr_setsigdefault (&attributes, &defaults);
	// The mask and the default set take effect only with their flags given here. The new session
	// detaches the program from this process's terminal.
	posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

	pid_t child = 0;
	// A name with a slash is run as that path; a bare one such as "xdg-open" is searched for on
	// $PATH.
	int error = command[0].find ('/') != std::string::npos
	                ? posix_spawn (&child, command[0].c_str (), &actions, &attributes, arguments.data (), environ)
	                : posix_spawnp (&child, command[0].c_str (), &actions, &attributes, arguments.data (), environ);
	posix_spawnattr_destroy (&attributes);
	posix_spawn_file_actions_destroy (&actions);
	// posix_spawn returns its error number directly and errno is not consulted. The attributes and
	// actions are freed first, on success and failure alike.
	if (error)
		return error;
	// The program runs on; a thread of its own collects its end so no zombie is left.
	std::thread ([child] {
		// The exit status is dropped: a program that starts and fails later still counts as
		// started.
		int status;
		while (waitpid (child, &status, 0) < 0 && errno == EINTR)
		{
		}
	}).detach ();
	return 0;
}

// --- Deciding what to run -------------------------------------------------------

bool isRelative (std::u16string_view path)
{
	if (path.empty () || path[0] == u'\\' || path[0] == u'/')
		return false;
	return !(path.size () >= 2 && path[1] == u':');
}

// Joins a relative file to the given folder: "a.txt" with "C:\docs" gives "C:\docs\a.txt". Without
// a folder, or with a path that is not relative, the file comes back unchanged.
std::u16string inFolder (const std::u16string& file, const std::u16string& folder)
{
	if (folder.empty () || !isRelative (file))
		return file;
	std::u16string joined = folder;
	if (joined.back () != u'\\' && joined.back () != u'/')
		joined += u'\\';
	return joined + file;
}

// Any state but a missing folder on the way counts as a missing file, so this is meant for paths
// already known not to be Exists.
INT_PTR missing (const HostPath& path) { return path.state == PathState::PathMissing ? SE_ERR_PNF : SE_ERR_FNF; }

// "explorer.exe" shows a folder, or with "/select,<path>" the folder that holds path.
void explorerLaunch (const std::u16string& parameters, Launch& launch)
{
	std::u16string target = parameters;
	auto trim = [] (std::u16string& text) {
		size_t first = text.find_first_not_of (u" \t");
		size_t last = text.find_last_not_of (u" \t");
		text = first == std::u16string::npos ? std::u16string () : text.substr (first, last - first + 1);
	};
	trim (target);
	bool select = startsWithNoCase (target, u"/select,");
	// Cuts the eight characters of "/select,"; the second trim removes blanks that stood after the
	// comma.
	if (select)
		target = target.substr (8);
	trim (target);
	// The size test stops a single quote character from being taken as both the opening and the
	// closing one.
	if (target.size () >= 2 && target.front () == u'"' && target.back () == u'"')
		target = target.substr (1, target.size () - 2);
	std::string host;
	if (target.empty ())
		host = homeFolder ();
	else
	{
		HostPath path = resolvePath (target.c_str ());
		if (path.state != PathState::Exists)
		{
			launch.error = missing (path);
			return;
		}
		// A root has no folder above it, so selecting a root shows the root itself.
		host = select && !path.isRoot ? path.parent () : path.path;
	}
	launch.candidates.push_back ({"xdg-open", host});
}

// A file:/// address that names a Windows path ("file:///Z:\doc\a.htm#part")
// becomes the address of the host file ("file:///doc/a.htm#part").
void fileAddressLaunch (const std::u16string& address, Launch& launch)
{
	std::u16string rest = address.substr (5);  // after "file:"
	size_t slashes = rest.find_first_not_of (u"/");
	rest = slashes == std::u16string::npos ? std::u16string () : rest.substr (slashes);
	// The fragment or query is cut off before decoding, so a "%23" in a file name becomes "#"
	// without being mistaken for the start of a fragment.
	size_t mark = rest.find_first_of (u"#?");
	std::u16string suffix = mark == std::u16string::npos ? std::u16string () : rest.substr (mark);
	std::u16string pathText = rest.substr (0, mark);
	// Backslashes mean a Windows path text put in as it is; otherwise it is a URL path.
	if (pathText.find (u'\\') == std::u16string::npos)
		pathText = utf8ToUtf16 (percentDecode (utf16ToUtf8 (pathText)));
	bool drive = pathText.size () >= 2 && pathText[1] == u':';
	HostPath path = resolvePath ((drive ? pathText : u"Z:\\" + pathText).c_str ());
	if (path.state != PathState::Exists)
	{
		launch.error = missing (path);
		return;
	}
	// The path is encoded again for the address, but the suffix is added as it came, so its "#" or
	// "?" keeps its meaning.
	std::string hostAddress = "file://" + percentEncode (path.path) + utf16ToUtf8 (suffix);
	launch.candidates = browserCommands (hostAddress);
	launch.candidates.push_back ({"xdg-open", hostAddress});
}

// Picks what to run without starting anything. The order of the checks counts: verb, file and
// folder are validated first, then addresses and explorer are recognised, and only what remains is
// resolved as a path.
Launch decide (const std::u16string& verb, const std::u16string& file, const std::u16string& parameters,
               const std::u16string& directory)
{
	Launch launch;
	// An empty verb means the default action, treated like "open".
	if (!verb.empty () && !equalNoCase (verb, u"open"))
	{
		launch.error = SE_ERR_NOASSOC;
		return launch;
	}
	if (file.empty ())
	{
		launch.error = SE_ERR_FNF;
		return launch;
	}
	// The folder is checked for addresses and explorer too, so a bad one fails each kind of
	// request.
	if (!directory.empty ())
	{
		HostPath folder = resolvePath (directory.c_str ());
		struct stat st;
		if (folder.state != PathState::Exists || stat (folder.path.c_str (), &st) != 0 || !S_ISDIR (st.st_mode))
		{
			launch.error = SE_ERR_PNF;
			return launch;
		}
		launch.folder = folder.path;
	}

	std::u16string scheme;
	if (urlScheme (file, scheme))
	{
		if (scheme == u"file")
			fileAddressLaunch (file, launch);
		else
		{
			std::string address = utf16ToUtf8 (file);
			// The $BROWSER commands serve web addresses only; "mailto:" and other schemes go
			// straight to xdg-open.
			if (scheme == u"http" || scheme == u"https")
				launch.candidates = browserCommands (address);
			launch.candidates.push_back ({"xdg-open", address});
		}
		return launch;
	}

	if (equalNoCase (file, u"explorer.exe") || equalNoCase (file, u"explorer"))
	{
		explorerLaunch (parameters, launch);
		return launch;
	}

	HostPath path = resolvePath (inFolder (file, directory).c_str ());
	if (path.state != PathState::Exists)
	{
		launch.error = missing (path);
		return launch;
	}
	if (isProgram (path.path))
	{
		// The program's host path comes first as its argument 0, followed by the split parameters.
		std::vector<std::string> command {path.path};
		for (std::string& argument : splitCommandLine (parameters))
			command.push_back (std::move (argument));
		launch.candidates.push_back (command);
	}
	// Documents and folders, and program files that cannot be run after all
	// (a data file marked executable on a foreign file system).
	launch.candidates.push_back ({"xdg-open", path.path});
	return launch;
}

// Turns the errno value of the last start attempt into a shell error; an unlisted one, such as
// ENOENT, reads as no program for the file.
INT_PTR failureFor (int error)
{
	switch (error)
	{
		case ENOMEM: return SE_ERR_OOM;
		case EACCES:
		case EPERM: return SE_ERR_ACCESSDENIED;
		default: return SE_ERR_NOASSOC;
	}
}

} // namespace

HINSTANCE ShellExecuteW (HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show)
{
	testing::ShellOpenRequest request;
	request.verb = wide (verb);
	request.file = wide (file);
	request.parameters = wide (parameters);
	request.directory = wide (directory);
	request.show = show;
	Launch launch = decide (request.verb, request.file, request.parameters, request.directory);
	// Failures found by decide return before the interception, so they are neither recorded nor
	// passed to a handler.
	if (launch.error)
		return answer (launch.error);
	// Only the preferred command is recorded, though a real start might fall through to a later
	// one.
	if (!launch.candidates.empty ())
		request.command = launch.candidates.front ();

	{
		Interception& state = interception ();
		std::unique_lock<std::mutex> guard (state.lock);
		if (state.active)
		{
			state.requests.push_back (request);
			// The handler and result are copied and the lock released before the call, so a
			// handler may itself use ShellExecuteW or shellOpenRequests without a deadlock.
			auto handler = state.handler;
			INT_PTR result = state.result;
			guard.unlock ();
			return answer (handler ? handler (request) : result);
		}
	}

	// Stands if there is no candidate at all, giving SE_ERR_NOASSOC.
	int error = ENOENT;
	for (const std::vector<std::string>& command : launch.candidates)
	{
		error = spawn (command, launch.folder);
		if (error == 0)
			return answer (kStarted);
		// A missing or unusable program: the next one may do.
		if (error != ENOENT && error != ENOEXEC && error != EACCES && error != ENOTDIR)
			break;
	}
	return answer (failureFor (error));
}

HINSTANCE FindExecutableW (LPCWSTR file, LPCWSTR directory, LPWSTR result)
{
	// Emptied first, so the caller finds an empty string rather than old contents after a failure.
	if (result)
		result[0] = 0;
	if (!file || !file[0] || !result)
		return answer (SE_ERR_FNF);
	HostPath path = resolvePath (inFolder (wide (file), wide (directory)).c_str ());
	if (path.state != PathState::Exists)
		return answer (missing (path));

	std::string program;
	if (isProgram (path.path))
		program = path.path;
	else
	{
		std::string extension = path.leaf ();
		size_t dot = extension.find_last_of ('.');
		// Takes the part from the last dot: "a.tar.gz" gives ".gz", and a name without a dot gives
		// an empty text.
		extension = dot == std::string::npos ? std::string () : extension.substr (dot);
		std::transform (extension.begin (), extension.end (), extension.begin (),
		                [] (unsigned char c) { return static_cast<char> (tolower (c)); });
		// Only the program names matter here, so "x" merely fills the place of an address. The
		// loop stops at the first browser found on $PATH.
		if (extension == ".htm" || extension == ".html")
			for (const std::vector<std::string>& command : browserCommands ("x"))
				if (!(program = findOnPath (command[0])).empty ())
					break;
		if (program.empty ())
			program = findOnPath ("xdg-open");
	}
	std::u16string text = program.empty () ? std::u16string () : windowsPath (program);
	// The length must leave room for the closing null: with MAX_PATH at 260, at most 259
	// characters fit. The result buffer must therefore hold MAX_PATH characters.
	if (text.empty () || text.size () >= MAX_PATH)
		return answer (SE_ERR_NOASSOC);
	std::copy (text.begin (), text.end (), result);
	result[text.size ()] = 0;
	return answer (kStarted);
}

namespace winposix::testing {

// From here on ShellExecuteW records requests instead of starting programs, and answers with the
// handler if there is one, else with result. Each call begins with an empty record.
void interceptShellOpens (INT_PTR result, std::function<INT_PTR (const ShellOpenRequest&)> handler)
{
	Interception& state = interception ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.active = true;
	state.result = result;
	state.handler = std::move (handler);
	state.requests.clear ();
}

void stopInterceptingShellOpens ()
{
	Interception& state = interception ();
	std::lock_guard<std::mutex> guard (state.lock);
	state.active = false;
	state.handler = nullptr;
	// The record goes as well, so tests must read shellOpenRequests before stopping.
	state.requests.clear ();
}

std::vector<ShellOpenRequest> shellOpenRequests ()
{
	Interception& state = interception ();
	std::lock_guard<std::mutex> guard (state.lock);
	// The copy is made while the lock is held, so later requests do not change what the caller
	// got.
	return state.requests;
}

} // namespace winposix::testing
