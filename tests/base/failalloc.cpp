/*
 * Replaces the two nothrow forms of new so that a guard can make a chosen run of them answer null.
 * The guard sets per-thread counters, and each replaced call asks failThisOne () before passing on
 * to the ordinary new. One guard at a time may be active on a thread, since the end of one clears
 * the counters for all.
 */
#include "failalloc.h"

#include <new>

namespace failalloc {

thread_local int skipNext = 0;
thread_local int failNext = 0;
thread_local int failedTotal = 0;

bool failThisOne ()
{
	// The skip count runs down only while failures are still due. With count 2 and skip 1 the
	// calls answer: memory, null, null, memory.
	if (failNext <= 0)
		return false;
	if (skipNext > 0)
	{
		skipNext--;
		return false;
	}
	failNext--;
	failedTotal++;
	return true;
}

} // namespace failalloc

// The replacements hand out the ordinary forms' memory, so that sanitizers see
// matching allocations and releases.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
	if (failalloc::failThisOne ())
		return nullptr;
	try
	{
		return ::operator new (size);
	}
	catch (...)
	{
		return nullptr;
	}
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
	if (failalloc::failThisOne ())
		return nullptr;
	try
	{
		return ::operator new[] (size);
	}
	catch (...)
	{
		return nullptr;
	}
}

FailAllocations::FailAllocations (int count, int skip) : failedBefore (failalloc::failedTotal)
{
	failalloc::skipNext = skip;
	failalloc::failNext = count;
}

FailAllocations::~FailAllocations ()
{
	failalloc::skipNext = 0;
	failalloc::failNext = 0;
}

int FailAllocations::failed () const
{
	// The total is not reset between guards, so the value taken at construction is subtracted.
	return failalloc::failedTotal - failedBefore;
}
