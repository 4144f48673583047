#include "phasestamps.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
