/*
 * Checks the processor count, page size and affinity masks that GetSystemInfo and
 * GetProcessAffinityMask report, first against what Linux says and then against values set through
 * the test controls. Those settings outlast a single call, so the fixture undoes them after each
 * test.
 */
#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include <sched.h>
#include <unistd.h>

namespace sysinfo_test {

namespace testing_ = winposix::testing;

namespace {

class Processors : public ::testing::Test
{
protected:
	// Runs after a failed assertion too, so made-up values do not reach the next test.
	void TearDown () override
	{
		testing_::setProcessorCount (0);
		testing_::useRealProcessAffinity ();
	}
};

// A mask with the lowest count bits set: 8 gives 0x100 - 1 = 0xFF. 64 is handled apart because
// shifting a 64-bit value by 64 is undefined.
DWORD_PTR bits (DWORD count)
{
	return count >= 64 ? ~DWORD_PTR (0) : (DWORD_PTR (1) << count) - 1;
}

} // namespace

TEST_F (Processors, GetSystemInfoCountsTheProcessorsOnline)
{
	SYSTEM_INFO info;
	GetSystemInfo (&info);
	// The mask has 64 bits, so no more processors can be reported; the lower bound also turns
	// sysconf's -1 on failure into 1.
	DWORD online = DWORD (std::clamp (sysconf (_SC_NPROCESSORS_ONLN), 1L, 64L));
	EXPECT_EQ (info.dwNumberOfProcessors, online);
	EXPECT_EQ (info.dwActiveProcessorMask, bits (online));
	EXPECT_EQ (info.dwPageSize, DWORD (sysconf (_SC_PAGESIZE)));
	EXPECT_EQ (info.dwAllocationGranularity, 65536u);
}

TEST_F (Processors, TestCountReachesSystemInfoAndTheSystemMask)
{
	struct Case
	{
		int set;
		DWORD reported;
	};
	// 100 is cut to 64, while the values up to the limit pass unchanged.
	const Case cases[] = {{8, 8}, {1, 1}, {64, 64}, {100, 64}};
	for (const Case& c : cases)
	{
		testing_::setProcessorCount (c.set);
		SYSTEM_INFO info;
		GetSystemInfo (&info);
		EXPECT_EQ (info.dwNumberOfProcessors, c.reported) << c.set;

		// Processor 0 is within each count tried, so this process mask adds no bits of its own to
		// the system mask.
		testing_::setProcessAffinity (0x1);
		DWORD_PTR processMask = 0, systemMask = 0;
		ASSERT_TRUE (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask));
		EXPECT_EQ (systemMask, bits (c.reported)) << c.set;
	}

	testing_::setProcessorCount (0);
	SYSTEM_INFO info;
	GetSystemInfo (&info);
	EXPECT_EQ (info.dwNumberOfProcessors, DWORD (std::clamp (sysconf (_SC_NPROCESSORS_ONLN), 1L, 64L)));
}

TEST_F (Processors, TestMaskIsWhatTheProcessReportsUntilTheRealOneReturns)
{
	testing_::setProcessorCount (8);
	testing_::setProcessAffinity (0xF0);
	DWORD_PTR processMask = 0, systemMask = 0;
	ASSERT_TRUE (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask));
	EXPECT_EQ (processMask, 0xF0u);
	EXPECT_EQ (systemMask, 0xFFu);

	// A mask beyond the processors counted still lies inside the system mask.
	testing_::setProcessAffinity (0x300);
	// The system mask is widened to hold both: 0xFF | 0x300 = 0x3FF.
	ASSERT_TRUE (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask));
	EXPECT_EQ (systemMask, 0x3FFu);

	// An empty mask makes the query fail, unlike a count of 0, which ends the override.
	testing_::setProcessAffinity (0);
	SetLastError (0);
	EXPECT_FALSE (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask));
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INVALID_PARAMETER));

	testing_::useRealProcessAffinity ();
	cpu_set_t set;
	CPU_ZERO (&set);
	ASSERT_EQ (sched_getaffinity (0, sizeof (set), &set), 0);
	ASSERT_TRUE (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask));
	// Compares how many processors are allowed, not which; cpu_set_t can hold more than the 64
	// that fit the mask.
	EXPECT_EQ (std::popcount (uint64_t (processMask)), std::min (CPU_COUNT (&set), 64));
}

} // namespace sysinfo_test
