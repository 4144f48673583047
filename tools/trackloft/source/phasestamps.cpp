#include "phasestamps.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include <curl/curl.h>
#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

struct Stamp
{
	const char* name;
	long long nanoseconds;
};

constexpr int kStampCount = 64;
Stamp stamps[kStampCount];
std::atomic<int> stampsTaken {0};

const char* phaseFile ()
{
	static const char* file = std::getenv ("TRACKLOFT_PHASES");
	return file && *file ? file : nullptr;
}

#ifdef _WIN32
// Read, write and delete, and its entries, for the user this process runs as,
// named by SID (Wine gives "OW", the owner's rights, to nobody), nobody else,
// nothing inherited. Null when the user cannot be found; freed with LocalFree.
PSECURITY_DESCRIPTOR makeUserOnlyDescriptor ()
{
	HANDLE token = nullptr;
	if (!OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &token))
		return nullptr;
	DWORD size = 0;
	GetTokenInformation (token, TokenUser, nullptr, 0, &size);
	std::string block (size, '\0');
	LPWSTR sid = nullptr;
	if (size && GetTokenInformation (token, TokenUser, block.data (), size, &size))
		ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (block.data ())->User.Sid, &sid);
	CloseHandle (token);
	if (!sid)
		return nullptr;
	std::wstring text = L"D:P(A;;FRFWSDRCWDWO;;;";
	text += sid;
	text += L")";
	LocalFree (sid);
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	if (!ConvertStringSecurityDescriptorToSecurityDescriptorW (text.c_str (), SDDL_REVISION_1, &descriptor, nullptr))
		return nullptr;
	return descriptor;
}
#endif

// Writes the text to the file named, emptied first, or made for its user
// alone: it may be named anywhere, also where others can look. A file that is
// there keeps its rights. This is the one file the program writes in place
// of the safe save, by design: a benchmark's own file, written once at the
// end of the run, which nothing reads back. False when it was not written.
bool writePhaseFile (const char* file, const std::string& text)
{
#ifdef _WIN32
	PSECURITY_DESCRIPTOR descriptor = makeUserOnlyDescriptor ();
	if (!descriptor)
		return false;
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE handle = CreateFileA (file, GENERIC_WRITE, 0, &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	LocalFree (descriptor);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	DWORD written = 0;
	bool whole = WriteFile (handle, text.data (), static_cast<DWORD> (text.size ()), &written, nullptr) &&
	             written == text.size ();
	return CloseHandle (handle) && whole;
#else
	int descriptor = open (file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (descriptor < 0)
		return false;
	bool whole = write (descriptor, text.data (), text.size ()) == static_cast<ssize_t> (text.size ());
	return close (descriptor) == 0 && whole;
#endif
}

} // namespace

void stampPhase (const char* name)
{
	if (!phaseFile ())
		return;
	long long now = std::chrono::duration_cast<std::chrono::nanoseconds> (
	                    std::chrono::steady_clock::now ().time_since_epoch ())
	                    .count ();
	int at = stampsTaken.fetch_add (1);
	if (at < kStampCount)
		stamps[at] = {name, now};
}

void writePhaseStamps ()
{
	const char* file = phaseFile ();
	if (!file)
		return;
	int count = stampsTaken.load ();
	std::string text;
	for (int i = 0; i < count && i < kStampCount; i++)
		text.append (stamps[i].name).append ("\t").append (std::to_string (stamps[i].nanoseconds)).append ("\n");
	// The benchmark finds the file missing or short: nothing more to tell.
	(void)writePhaseFile (file, text);
}

void stampFigure (const char* name, long long nanoseconds)
{
	if (!phaseFile ())
		return;
	int at = stampsTaken.fetch_add (1);
	if (at < kStampCount)
		stamps[at] = {name, nanoseconds};
}

void stampTransferFigures (void* curl)
{
	if (!phaseFile ())
		return;
	curl_off_t microseconds = 0;
	if (curl_easy_getinfo (curl, CURLINFO_PRETRANSFER_TIME_T, &microseconds) == CURLE_OK)
		stampFigure ("figure POST pre-transfer", microseconds * 1000);
	if (curl_easy_getinfo (curl, CURLINFO_TOTAL_TIME_T, &microseconds) == CURLE_OK)
		stampFigure ("figure POST total", microseconds * 1000);
#ifdef _WIN32
	FILETIME created, ended, kernel, user;
	if (GetThreadTimes (GetCurrentThread (), &created, &ended, &kernel, &user))
	{
		auto ticks = [] (const FILETIME& t) { return (static_cast<long long> (t.dwHighDateTime) << 32) | t.dwLowDateTime; };
		stampFigure ("figure upload thread CPU", (ticks (kernel) + ticks (user)) * 100);
	}
#else
	timespec cpu {};
	if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
		stampFigure ("figure upload thread CPU", cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
#endif
}
