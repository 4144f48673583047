#pragma once
// Side-by-side measurements: every piece of work is registered twice, once as
// done by the framework ("ours") and once by its baseline ("base"), under the
// names "<work>/ours/<size>" and "<work>/base/<size>". scripts/bench pairs
// them by that name into one table row. Work inside the process is timed by
// its CPU time, which other load on the machine disturbs least; work done in
// child processes by the wall clock (realTime), so that the children count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace bench {

// The peak resident memory of the process while a benchmark runs once more
// after its timing (set-up and check included): the kernel's high-water
// mark, reset before the run. scripts/bench shows it per side.
class PeakMemory: public benchmark::MemoryManager
{
public:
	void Start () override
	{
		if (FILE* f = std::fopen ("/proc/self/clear_refs", "w"))
		{
			std::fputs ("5", f);
			std::fclose (f);
		}
	}
	void Stop (Result& result) override
	{
		result.num_allocs = 0;
		result.max_bytes_used = 0;
		FILE* f = std::fopen ("/proc/self/status", "r");
		if (!f)
			return;
		char line[256];
		long kilobytes = 0;
		while (std::fgets (line, sizeof (line), f))
			if (std::sscanf (line, "VmHWM: %ld kB", &kilobytes) == 1)
				break;
		std::fclose (f);
		result.max_bytes_used = static_cast<int64_t> (kilobytes) * 1024;
	}
	void Stop (Result* result) override { Stop (*result); }
};

inline const bool peakMemoryMeasured = [] {
	static PeakMemory manager;
	benchmark::RegisterMemoryManager (&manager);
	return true;
}();

using Body = std::function<void (benchmark::State&)>;

inline benchmark::internal::Benchmark* registerOne (const std::string& work, const char* side, int64_t size,
                                                     const Body& body, bool realTime)
{
	std::string name = work + "/" + side + "/" + std::to_string (size);
	auto* b = benchmark::RegisterBenchmark (name.c_str (), [body] (benchmark::State& state) { body (state); });
	if (realTime)
		b->UseRealTime ();
	return b->Unit (benchmark::kMillisecond);
}

// Registers the pair for one size; iterations > 0 fixes the count of runs.
inline void registerPair (const std::string& work, int64_t size, const Body& ours, const Body& base,
                          int iterations = 0, bool realTime = false)
{
	auto* a = registerOne (work, "ours", size, ours, realTime);
	auto* b = registerOne (work, "base", size, base, realTime);
	if (iterations > 0)
	{
		a->Iterations (iterations);
		b->Iterations (iterations);
	}
}

// Runs a registration function before main, from a file-level object.
struct Registrar
{
	explicit Registrar (void (*registerAll) ()) { registerAll (); }
};

} // namespace bench
