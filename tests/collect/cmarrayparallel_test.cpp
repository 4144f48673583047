/*
 * Checks how a parallel walk over a CmArray divides its elements among threads. A table sets the
 * processors, the threads asked for and the smallest share, and each row runs on a fresh array
 * with a functor that notes its calls. The calls counted and the thread identifiers seen are then
 * held against the row.
 */
#include "collect/cmarray.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace cmarrayparallel_test {

// Notes which thread applied itself to which element, and how often.
class Recorder: public CmArrayFunctor
{
public:
	void apply (CmObject* element) override
	{
		// Several threads call apply on the one recorder, and neither the map nor the set takes
		// concurrent writes.
		std::lock_guard<std::mutex> guard (mutex);
		calls[element]++;
		threads.insert (std::this_thread::get_id ());
	}
	std::mutex mutex;
	std::map<CmObject*, int> calls;
	std::set<std::thread::id> threads;
};

class ProcessorCount
{
public:
	explicit ProcessorCount (int count) { winposix::testing::setProcessorCount (count); }
	~ProcessorCount () { winposix::testing::setProcessorCount (0); }
};

} // namespace cmarrayparallel_test

using namespace cmarrayparallel_test;

TEST (CmArray, PerformParallelSharesOnlyWhereEveryShareHoldsTheMinimum)
{
	struct Case
	{
		int32 elements;
		int processors;
		int32 threadsAsked;
		int32 minimum;
		int32 threadsUsed;
	};
	// With 200 elements and a minimum of 40, 200 / 40 = 5 threads run although 8 processors are
	// set; with 199 elements it is 4.
	const Case cases[] = {
		{79, 8, 0, 40, 1},  {80, 8, 0, 40, 2}, {80, 1, 0, 40, 1}, {200, 4, 0, 40, 4}, {200, 8, 0, 40, 5},
		{199, 8, 0, 40, 4}, {10, 4, 3, 1, 3},  {0, 4, 0, 40, 1},  {5, 4, 0, 0, 4},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.elements << " elements, " << c.processors << " processors");
		ProcessorCount processors (c.processors);
		CmArray array (0, 10);
		array.ownership = 1;
		for (int32 i = 0; i < c.elements; i++)
			array.add (new CmObject);
		Recorder recorder;
		EXPECT_EQ (array.performParallel (recorder, c.threadsAsked, c.minimum), c.threadsUsed);
		EXPECT_EQ (static_cast<int32> (recorder.calls.size ()), c.elements);
		for (auto& [element, times] : recorder.calls)
			EXPECT_EQ (times, 1);
		if (c.threadsUsed == 1)
		{
			// Without elements apply never runs, so the set of threads stays empty.
			if (c.elements)
				EXPECT_EQ (recorder.threads, std::set<std::thread::id> {std::this_thread::get_id ()});
		}
		else
		{
			// Finished threads may hand their identifiers on, so only the bound holds.
			EXPECT_LE (static_cast<int32> (recorder.threads.size ()), c.threadsUsed);
			EXPECT_EQ (recorder.threads.count (std::this_thread::get_id ()), 0u);
		}
	}
}
