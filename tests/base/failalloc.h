#pragma once
// Makes allocations fail on purpose, to reach the paths that run when memory
// is out. Only the nothrow forms of new (scalar and array) fail, and only on
// the thread that asked.

class FailAllocations
{
public:
	// After skip more, the next count nothrow allocations of this thread answer null.
	explicit FailAllocations (int count = 1, int skip = 0);
	// Back to normal, whether or not they all came.
	~FailAllocations ();

	// How many allocations this guard has failed so far.
	int failed () const;

	FailAllocations (const FailAllocations&) = delete;
	FailAllocations& operator= (const FailAllocations&) = delete;

private:
	int failedBefore;
};
