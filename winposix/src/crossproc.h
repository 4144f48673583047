#pragma once
// Reaching the user's other processes: the per-user runtime folder, and the
// windows of other processes as this process sees them.

#include "window.h"

#include <optional>
#include <string>

namespace winposix::crossproc {

// The per-user runtime folder, made owner-only when missing:
// <base>/winposix, where the base is the folder a test chose, else "run" under
// the private root of the special folders, else $XDG_RUNTIME_DIR; without any
// of them userFolder ("run"), never a shared temporary folder, whose names
// another user can take first. "" with ERROR_ACCESS_DENIED when the base or
// the folder is not a folder of the user's own that only the user can reach
// (a symbolic link is refused too).
std::string runtimeFolder ();

// A folder of the stand-in's own in the user's data folder (the local
// application data): <data>/winposix/<name>, made owner-only when missing,
// the same for every session of the user. "" with ERROR_ACCESS_DENIED when
// it or <data>/winposix is not the user's alone.
std::string userFolder (const char* name);

// Lock released. Makes this process reachable by the user's other processes
// (again, when the runtime folder changed since).
void startListening ();

// Lock released. A top-level window of another process by class and title, as
// a handle of this process; null when none.
HWND findRemote (LPCWSTR className, LPCWSTR windowName);
// Lock released. The same, asking only the process listening on the socket.
HWND findThrough (const std::string& socket, LPCWSTR className, LPCWSTR windowName);
// Lock released. For a handle of another process's window: whether the
// message reached the window's thread, or whether the window still lives
// (nullopt: not such a handle).
std::optional<bool> post (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
std::optional<bool> alive (HWND window);
// Lock released. Sends to such a handle and waits up to timeout ms for the
// window procedure's answer; WM_COPYDATA's bytes are carried over, other
// messages with an address in them are refused (not delivered). Of the
// SMTO_ flags, SMTO_ABORTIFHUNG goes along (the other process tells).
struct Answer
{
	bool delivered = false;
	bool timedOut = false;
	uint64_t result = 0;
};
std::optional<Answer> send (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout);
// Lock released. The owning process and thread of such a handle; false for any other handle.
bool owner (HWND window, DWORD& process, DWORD& thread);

} // namespace winposix::crossproc
