// The names of the user and of the machine.

#include "utf.h"

#include "windows.h"
#include "winposix/testing.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

// Answers the Win32 queries for the user and machine names from POSIX sources and hands them out
// as UTF-16. Each query fetches the name first, treats an empty one as a general failure, and only
// then checks the buffer, so a call with a short buffer learns the size to allocate. A test may
// override the machine name; this mutex guards the override between its setter and the readers.
std::mutex nameLock;
std::u16string* testComputerName = nullptr;  // set by a test, else null

std::u16string userName ()
{
	std::vector<char> buffer (16384);
	passwd entry;
	passwd* found = nullptr;
	if (getpwuid_r (geteuid (), &entry, buffer.data (), buffer.size (), &found) == 0 && found && found->pw_name &&
	    found->pw_name[0])
		return winposix::utf8ToUtf16 (found->pw_name);
	// A user without an entry in the password database (a container's uid).
	for (const char* variable : {"USER", "LOGNAME"})
		if (const char* name = getenv (variable); name && name[0])
			return winposix::utf8ToUtf16 (name);
	return {};
}

// Windows reports the NetBIOS name: upper case, at most 15 characters.
std::u16string computerName ()
{
	{
		std::lock_guard<std::mutex> guard (nameLock);
		if (testComputerName)
			return *testComputerName;
	}
	char host[256] = {};
	if (gethostname (host, sizeof (host) - 1) != 0 || !host[0])
		return {};
	// Only the host part counts: "node7.lan" is cut to "node7" and ends as "NODE7". Without a dot,
	// find gives npos and the name stays whole.
	std::string name = host;
	name = name.substr (0, name.find ('.'));
	std::u16string wide = winposix::utf8ToUtf16 (name);
	for (char16_t& c : wide)
		if (c >= u'a' && c <= u'z')
			c = static_cast<char16_t> (c - 32);
	if (wide.size () > MAX_COMPUTERNAME_LENGTH)
		wide.resize (MAX_COMPUTERNAME_LENGTH);
	return wide;
}

} // namespace

BOOL GetUserNameW (LPWSTR buffer, LPDWORD size)
{
	if (!size)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	std::u16string name = userName ();
	if (name.empty ())
	{
		SetLastError (ERROR_GEN_FAILURE);
		return FALSE;
	}
	// Includes the terminator and is reported on success too: "anna" gives 5 either way.
	DWORD needed = static_cast<DWORD> (name.size () + 1);
	if (!buffer || *size < needed)
	{
		*size = needed;
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return FALSE;
	}
	std::copy (name.begin (), name.end (), buffer);
	buffer[name.size ()] = 0;
	*size = needed;
	return TRUE;
}

BOOL GetComputerNameW (LPWSTR buffer, LPDWORD size)
{
	if (!size)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	std::u16string name = computerName ();
	if (name.empty ())
	{
		SetLastError (ERROR_GEN_FAILURE);
		return FALSE;
	}
	// A short buffer is told the size with the terminator, a successful call the length without
	// it: for "NODE7" first 6, then 5.
	if (!buffer || *size < name.size () + 1)
	{
		*size = static_cast<DWORD> (name.size () + 1);
		SetLastError (ERROR_BUFFER_OVERFLOW);
		return FALSE;
	}
	std::copy (name.begin (), name.end (), buffer);
	buffer[name.size ()] = 0;
	*size = static_cast<DWORD> (name.size ());
	return TRUE;
}

namespace winposix::testing {

void setComputerName (const char16_t* name)
{
	std::lock_guard<std::mutex> guard (nameLock);
	// The override is an owned copy; a null name brings the real host name back.
	delete testComputerName;
	testComputerName = name ? new std::u16string (name) : nullptr;
}

} // namespace winposix::testing
