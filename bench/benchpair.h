#pragma once
// Side-by-side measurements: every piece of work is registered twice, once as
// done by the framework ("ours") and once by its baseline ("base"), under the
// names "<work>/ours/<size>" and "<work>/base/<size>". scripts/bench pairs
// them by that name into one table row. Work inside the process is timed by
// its CPU time, which other load on the machine disturbs least; work done in
// child processes by the wall clock (realTime), so that the children count.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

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
