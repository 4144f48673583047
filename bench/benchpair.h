#pragma once
// Side-by-side measurements: every piece of work is registered twice, once as
// done by the framework ("ours") and once by its baseline ("base"), under the
// names "<work>/ours/<size>" and "<work>/base/<size>". scripts/bench pairs
// them by that name into one table row. Work inside the process is timed by
// its CPU time, which other load on the machine disturbs least; work done in
// child processes by the wall clock (realTime), so that the children count.
// Each side's loop is written `for (auto _ : bench::timed (state))`: on the
// side's first run in the program the heap memory it holds is counted from
// the loop's start to the end of the run, and scripts/bench shows the peak.

#include "peakmemory.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

namespace bench {

namespace detail {
inline bool measuring = false;
}

// The state itself; starts counting when the run is the one measured. The
// set-up and check before the loop are not counted.
inline benchmark::State& timed (benchmark::State& state)
{
	if (detail::measuring)
		memory::start ();
	return state;
}

using Body = std::function<void (benchmark::State&)>;

inline benchmark::internal::Benchmark* registerOne (const std::string& work, const char* side, int64_t size,
                                                     const Body& body, bool realTime)
{
	std::string name = work + "/" + side + "/" + std::to_string (size);
	// The peak of the first run that reached its loop, shown with every run.
	auto peak = std::make_shared<int64_t> (-1);
	auto* b = benchmark::RegisterBenchmark (name.c_str (), [body, peak] (benchmark::State& state) {
		detail::measuring = *peak < 0;
		body (state);
		if (detail::measuring)
			*peak = memory::stop ();
		detail::measuring = false;
		if (*peak >= 0)
			state.counters["peak_bytes"] = static_cast<double> (*peak);
	});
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
