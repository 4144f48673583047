#include "phasestamps.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

#include <curl/curl.h>
#include <windows.h>

#include "base/fstream.h"
#include "base/fwidechar.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#ifndef _WIN32
#include <time.h>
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

// The system's path of the file the environment names in the host's form:
// on Windows the name itself, on the stand-in the POSIX path seen through Z:.
std::u16string systemPathOf (const char* file)
{
	std::u16string path;
	UINT codePage = CP_ACP;
#ifndef _WIN32
	if (file[0] != '/')
		return path;
	codePage = CP_UTF8;
#endif
	int length = MultiByteToWideChar (codePage, 0, file, -1, nullptr, 0);
	if (length <= 1)
		return path;
	std::u16string wide (static_cast<size_t> (length), u'\0');
	MultiByteToWideChar (codePage, 0, file, -1, asWCHAR (wide.data ()), length);
	wide.pop_back ();
#ifdef _WIN32
	path = wide;
#else
	path = u"Z:";
	for (char16_t c : wide)
		path += c == u'/' ? u'\\' : c;
#endif
	return path;
}

bool writeText (FStream* stream, void* data)
{
	const auto& text = *static_cast<const std::string*> (data);
	return stream->writeRaw (text.data (), static_cast<int64> (text.size ())) == static_cast<int64> (text.size ());
}

// Writes the text to the file named through the safe save, for its user
// alone: it may be named anywhere, also where others can look. A link under
// the name was planted there (the program makes none), and the file it leads
// to is left alone: nothing is written then. False when it was not written.
bool writePhaseFile (const char* file, const std::string& text)
{
	std::u16string path = systemPathOf (file);
	if (path.empty ())
		return false;
	DWORD attributes = GetFileAttributesW (asWCHAR (path.c_str ()));
	if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
		return false;
	FNPath target (path.c_str (), FPath::kFile);
	std::string copy (text);
	return writeFileSafely (target, true, &writeText, &copy);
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

void holdAtRunEnd ()
{
	static const char* file = std::getenv ("TRACKLOFT_RUN_END");
	static std::atomic<bool> held {false};
	if (!file || !*file || held.exchange (true) || !writePhaseFile (file, std::string ()))
		return;
	std::u16string path = systemPathOf (file);
	for (int i = 0; i < 1000 && GetFileAttributesW (asWCHAR (path.c_str ())) != INVALID_FILE_ATTRIBUTES; i++)
		Sleep (10);
}
