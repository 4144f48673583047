#pragma once
// The most heap memory a stretch of a benchmark holds at once, counted by the
// bench program's own malloc (bench/peakmemory.cpp), which hands every call
// on to the C library's allocator. Counting is off outside such a stretch, so
// that the timed runs pay one untaken branch per call. Threads are counted
// together; memory mapped without malloc (shared images, the X server's) is
// not seen.

#include <cstdint>

namespace bench::memory {

// Counts from here on: the bytes held now are the zero. False where the
// allocator cannot be replaced (a sanitizer owns it) and where
// BENCH_NO_MEMORY_COUNT is set (bench/profile: the count costs instructions).
bool start ();
// Ends the stretch: the most bytes held above its start at any moment, or
// -1 when no stretch was counted.
int64_t stop ();
// While a stretch is counted: the bytes held now above its start; else -1.
int64_t heldNow ();

} // namespace bench::memory
