// Reaching the user's other processes: the per-user runtime folder, each
// process's socket there, and the windows of other processes as handles of
// this one.
//
// A process that makes a top-level window listens on "proc-<pid>.sock" in the
// runtime folder. Another process of the user asks it for a window by class
// and title, or hands it a posted message, which it puts into the target
// thread's queue before it answers. The folder is the user's alone (0700),
// the socket owner-only, and each caller's user is checked again on accept
// (SO_PEERCRED), so a process of another user is refused even where it could
// reach the socket.

#include "crossproc.h"

#include "paths.h"
#include "shell.h"
#include "wipe.h"

#include "winposix/testing.h"

#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace winposix::crossproc {

namespace {

constexpr uint32_t magic = 0x31585057;  // "WPX1"
constexpr uint32_t findRequest = 1;
constexpr uint32_t postRequest = 2;
constexpr uint32_t aliveRequest = 3;
constexpr uint32_t sendRequest = 4;
constexpr uint32_t noText = 0xFFFFFFFF;
constexpr uint32_t maxPayload = 8192;
constexpr uint32_t maxSendPayload = 4u << 20;  // a WM_COPYDATA's bytes and its header
constexpr uint32_t maxText = 1024;  // characters of a class name or title
constexpr int ioSeconds = 5;

// ---- The runtime folder -------------------------------------------------------------------

std::mutex& folderLock ()
{
	static auto* m = new std::mutex;
	return *m;
}

struct FolderChoice
{
	bool overridden = false;
	std::string base;
};

FolderChoice& choice ()
{
	static auto* c = new FolderChoice;
	return *c;
}

bool privateFolder (const std::string& path)
{
	struct stat st;
	return lstat (path.c_str (), &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == geteuid () && (st.st_mode & 077) == 0;
}

// Where the runtime folder is to be, before any check; the base may be made
// here when it is one of the stand-in's own choosing.
struct Place
{
	std::string base;
	bool makeBase = false;
	std::string folder;
};

Place intendedPlace ()
{
	Place place;
	{
		std::lock_guard<std::mutex> guard (folderLock ());
		if (choice ().overridden)
		{
			place.base = choice ().base;
			place.makeBase = true;
		}
	}
	if (place.base.empty ())
	{
		std::string root = getSpecialFolderRoot ();
		if (!root.empty ())
		{
			place.base = root + "/run";
			place.makeBase = true;
		}
	}
	if (place.base.empty ())
	{
		const char* env = getenv ("XDG_RUNTIME_DIR");
		if (env && *env)
			place.base = env;
	}
	place.folder = place.base.empty () ? std::string () : place.base + "/winposix";
	return place;
}

// ---- Wire helpers ---------------------------------------------------------------------------------

bool sendAll (int fd, const void* data, size_t size)
{
	auto* p = static_cast<const char*> (data);
	while (size)
	{
		ssize_t n = send (fd, p, size, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		p += n;
		size -= static_cast<size_t> (n);
	}
	return true;
}

bool receiveAll (int fd, void* data, size_t size)
{
	auto* p = static_cast<char*> (data);
	while (size)
	{
		ssize_t n = recv (fd, p, size, 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		p += n;
		size -= static_cast<size_t> (n);
	}
	return true;
}

struct Writer
{
	std::string bytes;
	template <class T>
	void put (T value)
	{
		bytes.append (reinterpret_cast<const char*> (&value), sizeof (value));
	}
	void text (const std::u16string* t)
	{
		put<uint32_t> (t ? static_cast<uint32_t> (t->size ()) : noText);
		if (t)
			bytes.append (reinterpret_cast<const char*> (t->data ()), t->size () * sizeof (char16_t));
	}
};

struct Reader
{
	const std::string& bytes;
	size_t at = 0;
	bool ok = true;
	template <class T>
	T get ()
	{
		T value {};
		if (at + sizeof (T) > bytes.size ())
		{
			ok = false;
			return value;
		}
		memcpy (&value, bytes.data () + at, sizeof (T));
		at += sizeof (T);
		return value;
	}
	bool text (std::u16string& out, bool& present)
	{
		uint32_t count = get<uint32_t> ();
		present = count != noText;
		if (!ok || !present)
			return ok;
		if (count > maxText || at + count * sizeof (char16_t) > bytes.size ())
			return ok = false;
		out.assign (reinterpret_cast<const char16_t*> (bytes.data () + at), count);
		at += count * sizeof (char16_t);
		return true;
	}
};

void setTimeouts (int fd, long milliseconds = ioSeconds * 1000L)
{
	timeval tv {milliseconds / 1000, static_cast<suseconds_t> (milliseconds % 1000 * 1000)};
	setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
	setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));
}

// A socket's address. A path too long for sun_path (a runtime folder deep in
// a home folder) is reached through the open folder instead, while this lives.
struct SocketAddress
{
	sockaddr_un address {};
	int folder = -1;

	SocketAddress () = default;
	SocketAddress (const SocketAddress&) = delete;
	SocketAddress& operator= (const SocketAddress&) = delete;
	~SocketAddress ()
	{
		if (folder >= 0)
			close (folder);
	}
	bool fill (const std::string& path)
	{
		std::string name = path;
		if (name.size () >= sizeof (address.sun_path))
		{
			size_t slash = path.find_last_of ('/');
			if (slash == std::string::npos || folder >= 0)
				return false;
			folder = open (path.substr (0, slash).c_str (), O_PATH | O_DIRECTORY | O_CLOEXEC);
			if (folder < 0)
				return false;
			name = "/proc/self/fd/" + std::to_string (folder) + path.substr (slash);
			if (name.size () >= sizeof (address.sun_path))
				return false;
		}
		address.sun_family = AF_UNIX;
		memcpy (address.sun_path, name.c_str (), name.size () + 1);
		return true;
	}
	sockaddr* get () { return reinterpret_cast<sockaddr*> (&address); }
};

enum class Exchange
{
	done,
	unreachable,  // nobody listens there
	failed
};

// One request and its answer.
Exchange exchange (const std::string& path, uint32_t kind, const std::string& payload, std::string& answer, size_t answerSize,
                   long ioMilliseconds = ioSeconds * 1000L)
{
	SocketAddress address;
	if (!address.fill (path))
		return Exchange::failed;
	int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return Exchange::failed;
	setTimeouts (fd, ioMilliseconds);
	if (connect (fd, address.get (), sizeof (address.address)) != 0)
	{
		bool gone = errno == ECONNREFUSED || errno == ENOENT;
		close (fd);
		return gone ? Exchange::unreachable : Exchange::failed;
	}
	Writer header;
	header.put<uint32_t> (magic);
	header.put<uint32_t> (kind);
	header.put<uint32_t> (static_cast<uint32_t> (payload.size ()));
	answer.assign (answerSize, '\0');
	bool ok = sendAll (fd, header.bytes.data (), header.bytes.size ()) && sendAll (fd, payload.data (), payload.size ()) &&
	          receiveAll (fd, answer.data (), answerSize);
	close (fd);
	return ok ? Exchange::done : Exchange::failed;
}

// ---- Serving the other processes -------------------------------------------------------------

std::string handleFind (const std::string& payload)
{
	Reader r {payload};
	std::u16string cls, title;
	bool hasClass = false, hasTitle = false;
	Writer answer;
	HWND found = nullptr;
	// This process's own top-level windows only.
	if (r.text (cls, hasClass) && r.text (title, hasTitle))
		found = FindWindowExW (nullptr, nullptr, hasClass ? cls.c_str () : nullptr, hasTitle ? title.c_str () : nullptr);
	answer.put<uint64_t> (reinterpret_cast<uintptr_t> (found));
	answer.put<uint32_t> (found ? GetWindowThreadProcessId (found, nullptr) : 0);
	answer.put<uint32_t> (static_cast<uint32_t> (getpid ()));
	return answer.bytes;
}

std::string handlePost (const std::string& payload)
{
	Reader r {payload};
	auto handle = reinterpret_cast<HWND> (static_cast<uintptr_t> (r.get<uint64_t> ()));
	UINT message = r.get<uint32_t> ();
	WPARAM wParam = static_cast<WPARAM> (r.get<uint64_t> ());
	LPARAM lParam = static_cast<LPARAM> (r.get<uint64_t> ());
	bool posted = false;
	// Another process may write any request: a message whose parameter is an
	// address in the poster's memory is refused here as well.
	if (r.ok && !carriesPointer (message))
	{
		UserLock lock;
		Window* w = lookupWindow (handle);
		if (w && !w->isRoot () && !w->destroying)
			posted = postToThread (w->threadId, {handle, message, wParam, lParam, GetTickCount (), cursorPosition (), 0});
	}
	Writer answer;
	answer.put<uint64_t> (posted ? 1 : 0);
	return answer.bytes;
}

std::string handleAlive (const std::string& payload)
{
	Reader r {payload};
	auto handle = reinterpret_cast<HWND> (static_cast<uintptr_t> (r.get<uint64_t> ()));
	bool live = false;
	if (r.ok)
	{
		UserLock lock;
		Window* w = lookupWindow (handle);
		live = w && !w->isRoot () && !w->destroying;
	}
	Writer answer;
	answer.put<uint64_t> (live ? 1 : 0);
	return answer.bytes;
}

// A message sent from another process: handed to the window's thread as a
// send from this one, which waits no longer than the sender does.
std::string handleSend (const std::string& payload)
{
	Reader r {payload};
	auto handle = reinterpret_cast<HWND> (static_cast<uintptr_t> (r.get<uint64_t> ()));
	UINT message = r.get<uint32_t> ();
	WPARAM wParam = static_cast<WPARAM> (r.get<uint64_t> ());
	LPARAM lParam = static_cast<LPARAM> (r.get<uint64_t> ());
	UINT timeout = r.get<uint32_t> ();
	UINT flags = r.get<uint32_t> () & SMTO_ABORTIFHUNG;
	COPYDATASTRUCT data {};
	std::string bytes;
	if (r.ok && message == WM_COPYDATA)
	{
		data.dwData = static_cast<ULONG_PTR> (r.get<uint64_t> ());
		data.cbData = r.get<uint32_t> ();
		if (r.ok && r.at + data.cbData <= payload.size ())
			bytes.assign (payload.data () + r.at, data.cbData);
		else
			r.ok = false;
		data.lpData = bytes.empty () ? nullptr : bytes.data ();
		lParam = reinterpret_cast<LPARAM> (&data);
		wParam = 0;  // the sender's window means nothing here
	}
	uint64_t status = 0;  // 0 not delivered, 1 answered, 2 timed out
	ULONG_PTR result = 0;
	bool mine = false;
	{
		UserLock lock;
		Window* w = lookupWindow (handle);
		mine = w && !w->isRoot () && !w->destroying;
	}
	if (r.ok && mine && (message == WM_COPYDATA || !carriesPointer (message)))
	{
		if (SendMessageTimeoutW (handle, message, wParam, lParam, SMTO_BLOCK | flags, timeout, &result))
			status = 1;
		else if (GetLastError () == ERROR_TIMEOUT)
			status = 2;
	}
	// A receiver that takes it late has a copy of its own.
	wipeWorkingCopy (bytes);
	Writer answer;
	answer.put<uint64_t> (status);
	answer.put<uint64_t> (static_cast<uint64_t> (result));
	return answer.bytes;
}

void serveOne (int fd)
{
	ucred peer {};
	socklen_t length = sizeof (peer);
	if (getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid ())
		return;
	setTimeouts (fd);
	uint32_t header[3];
	if (!receiveAll (fd, header, sizeof (header)) || header[0] != magic ||
	    header[2] > (header[1] == sendRequest ? maxSendPayload : maxPayload))
		return;
	std::string payload (header[2], '\0');
	bool received = receiveAll (fd, payload.data (), payload.size ());
	std::string answer;
	switch (received ? header[1] : 0)
	{
	case findRequest: answer = handleFind (payload); break;
	case postRequest: answer = handlePost (payload); break;
	case aliveRequest: answer = handleAlive (payload); break;
	case sendRequest: answer = handleSend (payload); break;
	default: break;
	}
	// A handed-over argument may carry a secret (a login redirect's token).
	wipeWorkingCopy (payload);
	if (!answer.empty ())
		sendAll (fd, answer.data (), answer.size ());
}

struct Listener
{
	std::mutex lock;
	int socket = -1;
	int wake[2] = {-1, -1};
	std::thread thread;
	std::string path;
	std::string folder;
	bool listening = false;
};

// Never destroyed: its thread may still run while the process exits.
Listener& listener ()
{
	static auto* l = new Listener;
	return *l;
}

char exitPath[4096];

void removeAtExit () { if (exitPath[0]) unlink (exitPath); }

void serve (int socketFd, int wakeFd)
{
	for (;;)
	{
		pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
		if (poll (fds, 2, -1) < 0)
		{
			if (errno == EINTR)
				continue;
			return;
		}
		if (fds[1].revents)
			return;
		if (!(fds[0].revents & POLLIN))
			continue;
		int client = accept4 (socketFd, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			continue;
		serveOne (client);
		close (client);
	}
}

// Under the listener's lock.
void stop (Listener& l)
{
	if (!l.listening)
		return;
	char byte = 1;
	if (write (l.wake[1], &byte, 1) < 0)
		return;
	l.thread.join ();
	close (l.socket);
	close (l.wake[0]);
	close (l.wake[1]);
	unlink (l.path.c_str ());
	exitPath[0] = 0;
	l.listening = false;
	l.path.clear ();
	l.folder.clear ();
}

// ---- Windows of other processes ----------------------------------------------------------------

struct Remote
{
	DWORD process;
	DWORD thread;
	uint64_t handle;
	std::string socket;
};

// Under the window system's lock.
std::unordered_map<uintptr_t, Remote>& remotes ()
{
	static auto* map = new std::unordered_map<uintptr_t, Remote>;
	return *map;
}

std::optional<Remote> remoteOf (HWND window)
{
	UserLock lock;
	auto it = remotes ().find (reinterpret_cast<uintptr_t> (window));
	if (it == remotes ().end ())
		return std::nullopt;
	return it->second;
}

void forget (HWND window)
{
	UserLock lock;
	remotes ().erase (reinterpret_cast<uintptr_t> (window));
}

// The handle this process gives another process's window (the same one each time).
HWND enter (const Remote& r)
{
	UserLock lock;
	for (auto& [handle, known] : remotes ())
		if (known.process == r.process && known.handle == r.handle)
		{
			known = r;
			return reinterpret_cast<HWND> (handle);
		}
	HWND handle = newWindowHandle ();
	remotes ().emplace (reinterpret_cast<uintptr_t> (handle), r);
	return handle;
}

// The sockets of the user's other processes, by process ID.
std::vector<std::string> otherProcesses (const std::string& folder)
{
	std::vector<std::pair<unsigned long, std::string>> list;
	DIR* dir = opendir (folder.c_str ());
	if (!dir)
		return {};
	while (dirent* entry = readdir (dir))
	{
		unsigned long pid = 0;
		int end = 0;
		if (sscanf (entry->d_name, "proc-%lu.sock%n", &pid, &end) == 1 && entry->d_name[end] == 0 && end > 0 &&
		    pid != static_cast<unsigned long> (getpid ()))
			list.push_back ({pid, folder + "/" + entry->d_name});
	}
	closedir (dir);
	std::sort (list.begin (), list.end ());
	std::vector<std::string> sockets;
	for (auto& entry : list)
		sockets.push_back (entry.second);
	return sockets;
}

// Asks one process for a window; nullopt when nobody listens there any more.
std::optional<HWND> askForWindow (const std::string& socket, const Writer& payload)
{
	std::string answer;
	Exchange result = exchange (socket, findRequest, payload.bytes, answer, sizeof (uint64_t) + 2 * sizeof (uint32_t));
	if (result == Exchange::unreachable)
		return std::nullopt;
	if (result != Exchange::done)
		return nullptr;
	uint64_t handle;
	uint32_t thread, process;
	memcpy (&handle, answer.data (), sizeof (handle));
	memcpy (&thread, answer.data () + sizeof (handle), sizeof (thread));
	memcpy (&process, answer.data () + sizeof (handle) + sizeof (thread), sizeof (process));
	if (!handle)
		return nullptr;
	return enter ({process, thread, handle, socket});
}

bool findPayload (LPCWSTR className, LPCWSTR windowName, Writer& payload)
{
	if (className && IS_INTRESOURCE (className))
		return false;  // class atoms belong to their process
	std::u16string cls = className ? className : u"", title = windowName ? windowName : u"";
	if (cls.size () > maxText || title.size () > maxText)
		return false;
	payload.text (className ? &cls : nullptr);
	payload.text (windowName ? &title : nullptr);
	return true;
}

std::optional<bool> ask (HWND window, uint32_t kind, const Writer& payload)
{
	std::optional<Remote> r = remoteOf (window);
	if (!r)
		return std::nullopt;
	std::string answer;
	Exchange result = exchange (r->socket, kind, payload.bytes, answer, sizeof (uint64_t));
	uint64_t value = 0;
	if (result == Exchange::done)
		memcpy (&value, answer.data (), sizeof (value));
	if (result == Exchange::done && value)
		return true;
	if (result != Exchange::failed)
		forget (window);  // the window or its process is gone: the handle goes stale
	SetLastError (ERROR_INVALID_WINDOW_HANDLE);
	return false;
}

} // namespace

std::string userFolder (const char* name)
{
	std::string data;
	if (!specialFolderHost (CSIDL_LOCAL_APPDATA, data) || data.empty () || data[0] != '/' || !makeFolders (data, 0700))
	{
		SetLastError (ERROR_PATH_NOT_FOUND);
		return "";
	}
	std::string own = data + "/winposix";
	std::string folder = own + "/" + name;
	mkdir (own.c_str (), 0700);
	mkdir (folder.c_str (), 0700);
	if (!privateFolder (own) || !privateFolder (folder))
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return "";
	}
	return folder;
}

std::string runtimeFolder ()
{
	Place place = intendedPlace ();
	if (place.folder.empty ())
		return userFolder ("run");
	if (!place.base.empty ())
	{
		if (place.makeBase)
			mkdir (place.base.c_str (), 0700);
		if (!privateFolder (place.base))
		{
			SetLastError (ERROR_ACCESS_DENIED);
			return "";
		}
	}
	mkdir (place.folder.c_str (), 0700);
	if (!privateFolder (place.folder))
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return "";
	}
	return place.folder;
}

void startListening ()
{
	Listener& l = listener ();
	std::string wanted = intendedPlace ().folder;
	std::lock_guard<std::mutex> guard (l.lock);
	if (l.listening && (l.folder == wanted || (wanted.empty () && l.folder == runtimeFolder ())))
		return;
	stop (l);
	std::string folder = runtimeFolder ();
	if (folder.empty ())
		return;
	std::string stem = folder + "/proc-" + std::to_string (getpid ());
	std::string path = stem + ".sock", fresh = stem + ".new";
	SocketAddress address, named;
	if (!named.fill (path) || !address.fill (fresh))
		return;
	int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return;
	unlink (fresh.c_str ());  // left by an earlier process of this ID
	mode_t old = umask (077);
	bool bound = bind (fd, address.get (), sizeof (address.address)) == 0;
	umask (old);
	// Others see the socket under its name only once it listens: a name that
	// refuses connections belongs to a process that is gone.
	if (!bound || chmod (fresh.c_str (), 0600) != 0 || listen (fd, 16) != 0 || rename (fresh.c_str (), path.c_str ()) != 0)
	{
		close (fd);
		unlink (fresh.c_str ());
		return;
	}
	if (pipe2 (l.wake, O_CLOEXEC) != 0)
	{
		close (fd);
		unlink (path.c_str ());
		return;
	}
	l.socket = fd;
	l.path = path;
	l.folder = folder;
	l.listening = true;
	l.thread = std::thread (serve, fd, l.wake[0]);
	static bool registered = (std::atexit (removeAtExit), true);
	(void) registered;
	if (path.size () < sizeof (exitPath))
		memcpy (exitPath, path.c_str (), path.size () + 1);
}

HWND findRemote (LPCWSTR className, LPCWSTR windowName)
{
	Writer payload;
	if (!findPayload (className, windowName, payload))
		return nullptr;
	std::string folder = runtimeFolder ();
	if (folder.empty ())
		return nullptr;
	for (const std::string& socket : otherProcesses (folder))
	{
		std::optional<HWND> found = askForWindow (socket, payload);
		if (!found)
		{
			// Nobody listens there any more: the process ended without cleaning up.
			struct stat st;
			if (lstat (socket.c_str (), &st) == 0 && S_ISSOCK (st.st_mode))
				unlink (socket.c_str ());
			continue;
		}
		if (*found)
			return *found;
	}
	return nullptr;
}

HWND findThrough (const std::string& socket, LPCWSTR className, LPCWSTR windowName)
{
	Writer payload;
	if (!findPayload (className, windowName, payload))
		return nullptr;
	return askForWindow (socket, payload).value_or (nullptr);
}

std::optional<bool> post (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	std::optional<Remote> r = remoteOf (window);
	if (!r)
		return std::nullopt;
	Writer payload;
	payload.put<uint64_t> (r->handle);
	payload.put<uint32_t> (message);
	payload.put<uint64_t> (static_cast<uint64_t> (wParam));
	payload.put<uint64_t> (static_cast<uint64_t> (lParam));
	return ask (window, postRequest, payload);
}

std::optional<bool> alive (HWND window)
{
	std::optional<Remote> r = remoteOf (window);
	if (!r)
		return std::nullopt;
	Writer payload;
	payload.put<uint64_t> (r->handle);
	return ask (window, aliveRequest, payload);
}

std::optional<Answer> send (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout)
{
	std::optional<Remote> r = remoteOf (window);
	if (!r)
		return std::nullopt;
	Answer outcome;
	Writer payload;
	// A handed-over argument may carry a secret (a login redirect's token).
	struct Wiped
	{
		std::string& bytes;
		~Wiped () { wipeWorkingCopy (bytes); }
	} wiped {payload.bytes};
	payload.put<uint64_t> (r->handle);
	payload.put<uint32_t> (message);
	payload.put<uint64_t> (static_cast<uint64_t> (wParam));
	payload.put<uint64_t> (message == WM_COPYDATA ? 0 : static_cast<uint64_t> (lParam));
	payload.put<uint32_t> (timeout);
	payload.put<uint32_t> (flags);
	if (message == WM_COPYDATA)
	{
		const auto* data = reinterpret_cast<const COPYDATASTRUCT*> (lParam);
		if (!data || (data->cbData && !data->lpData) || data->cbData > maxSendPayload - 64)
			return outcome;
		payload.put<uint64_t> (static_cast<uint64_t> (data->dwData));
		payload.put<uint32_t> (data->cbData);
		payload.bytes.append (static_cast<const char*> (data->lpData), data->cbData);
	}
	else if (carriesPointer (message))
		return outcome;
	std::string answer;
	// The other side waits up to the timeout; its answer comes a little after.
	Exchange result = exchange (r->socket, sendRequest, payload.bytes, answer, 2 * sizeof (uint64_t),
	                            static_cast<long> (timeout) + ioSeconds * 1000L);
	if (result != Exchange::done)
	{
		// No answer in time from a process that is there: hung, as far as
		// the sender can tell.
		if (result == Exchange::unreachable)
			forget (window);
		outcome.timedOut = result == Exchange::failed;
		return outcome;
	}
	uint64_t status = 0;
	memcpy (&status, answer.data (), sizeof (status));
	memcpy (&outcome.result, answer.data () + sizeof (status), sizeof (outcome.result));
	outcome.delivered = status == 1;
	outcome.timedOut = status == 2;
	return outcome;
}

bool owner (HWND window, DWORD& process, DWORD& thread)
{
	std::optional<Remote> r = remoteOf (window);
	if (!r)
		return false;
	process = r->process;
	thread = r->thread;
	return true;
}

} // namespace winposix::crossproc

namespace winposix::testing {

void useRuntimeFolder (const char* folder)
{
	{
		std::lock_guard<std::mutex> guard (crossproc::folderLock ());
		crossproc::choice ().overridden = folder && *folder;
		crossproc::choice ().base = folder ? folder : "";
	}
	crossproc::Listener& l = crossproc::listener ();
	std::lock_guard<std::mutex> guard (l.lock);
	crossproc::stop (l);
}

std::string runtimeFolder ()
{
	return crossproc::runtimeFolder ();
}

std::string crossProcessSocket ()
{
	crossproc::Listener& l = crossproc::listener ();
	std::lock_guard<std::mutex> guard (l.lock);
	return l.listening ? l.path : "";
}

HWND findWindowThrough (const std::string& socket, const char16_t* className, const char16_t* windowName)
{
	return crossproc::findThrough (socket, className, windowName);
}

} // namespace winposix::testing
