#include "phasestamps.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <curl/curl.h>
#ifdef _WIN32
#include <windows.h>
#else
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
	if (FILE* out = std::fopen (file, "wb"))
	{
		std::fwrite (text.data (), 1, text.size (), out);
		std::fclose (out);
	}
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
