// CmArray::performParallel: shares of an array worked on by threads.

#include "collect/cmarray.h"

#include "base/fprocessorinfo.h"
#include "base/fthread.h"

#include <memory>
#include <vector>

namespace cmarrayparallel {

void applyRange (CmArrayFunctor& functor, CmObject* const* elements, int32 count)
{
	for (int32 i = 0; i < count; i++)
		functor.apply (elements[i]);
}

// Borrows the functor and a stretch of the caller's element block, so both must outlive the
// thread's run.
class Worker: public FThread
{
public:
	Worker (CmArrayFunctor& functor, CmObject* const* elements, int32 count)
	: FThread ("CmArray Worker"), functor (functor), elements (elements), count (count)
	{}

	int32 run () override
	{
		applyRange (functor, elements, count);
		// Set last, so a worker that never ran still reads false and its share is done by the
		// caller.
		done = true;
		return 0;
	}

	CmArrayFunctor& functor;
	CmObject* const* elements;
	int32 count;
	std::atomic<bool> done {false};
};

} // namespace cmarrayparallel

int32 CmArray::performParallel (CmArrayFunctor& functor, int32 threads, int32 minPerThread)
{
	const int32 count = getCount ();
	// The shares point into this local copy, which must stay unresized until the last worker has
	// been waited for.
	std::vector<CmObject*> elements;
	elements.reserve (static_cast<size_t> (count));
	for (int32 i = 0; i < count; i++)
		elements.push_back (at (i));

	if (threads <= 0)
		threads = ProcessorInfo ().processorCount;
	if (minPerThread < 1)
		minPerThread = 1;
	// With 100 elements, 8 threads and a minimum of 30, this stops at 3 (100 / 3 = 33). An empty
	// array drops to 1, as the minimum is at least 1.
	while (threads > 1 && count / threads < minPerThread)
		threads--;
	if (threads <= 1)
	{
		cmarrayparallel::applyRange (functor, elements.data (), count);
		return 1;
	}

	std::vector<std::unique_ptr<cmarrayparallel::Worker>> workers;
	int32 first = 0;
	// 10 elements on 3 threads give shares of 4, 3 and 3, starting at 0, 4 and 7.
	for (int32 t = 0; t < threads; t++)
	{
		// The first count % threads shares take one element more.
		const int32 share = count / threads + (t < count % threads ? 1 : 0);
		workers.push_back (std::make_unique<cmarrayparallel::Worker> (functor, elements.data () + first, share));
		first += share;
	}
	// All are started before the first wait; otherwise the shares would run one after another.
	for (auto& worker : workers)
		worker->start ();
	for (auto& worker : workers)
	{
		worker->waitForEnd (0xFFFFFFFF);
		// A thread that could not be made leaves its share to the caller.
		if (!worker->done)
			cmarrayparallel::applyRange (functor, worker->elements, worker->count);
	}
	return threads;
}
