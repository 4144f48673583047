/*
 * Drives ProcessorInfo with a simulated processor count and process affinity mask, then checks it
 * against the real system. The counts are taken at construction while isProcessorActive fetches
 * the mask on each call, so overrides must be set before the object is made. They outlive the
 * object, hence the fixture's reset after each test.
 */
#include "base/fprocessorinfo.h"

#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sched.h>
#include <unistd.h>

namespace testing_ = winposix::testing;

namespace {

class ProcessorInfoTest : public ::testing::Test
{
protected:
	// Runs even after a failed ASSERT, so no simulated value leaks into the test that reads the
	// real machine.
	void TearDown () override
	{
		testing_::setProcessorCount (0);
		testing_::useRealProcessAffinity ();
	}
};

} // namespace

TEST_F (ProcessorInfoTest, CountsTheMachineAndTheProcessMask)
{
	struct Case
	{
		int processors;
		ULONG_PTR mask;  // 0: the affinity call fails
		int32 active;
	};
	const Case cases[] = {
		{8, 0x0F, 4},
		{8, 0xA5, 4},
		{8, 0xFF, 8},
		{1, 0x1, 1},
		{4, 0x0, 0},
		{64, ~ULONG_PTR (0), 64},
	};
	for (const Case& c : cases)
	{
		testing_::setProcessorCount (c.processors);
		testing_::setProcessAffinity (c.mask);
		ProcessorInfo info;
		EXPECT_EQ (info.processorCount, c.processors) << std::hex << c.mask;
		EXPECT_EQ (info.activeProcessorCount, c.active) << std::hex << c.mask;
	}
}

TEST_F (ProcessorInfoTest, OnThisMachineFollowsTheSystem)
{
	cpu_set_t set;
	CPU_ZERO (&set);
	ASSERT_EQ (sched_getaffinity (0, sizeof (set), &set), 0);
	ProcessorInfo info;
	EXPECT_EQ (info.processorCount, int32 (std::clamp (sysconf (_SC_NPROCESSORS_ONLN), 1L, 64L)));
	EXPECT_EQ (info.activeProcessorCount, std::min (CPU_COUNT (&set), 64));
	EXPECT_GE (info.activeProcessorCount, 1);
}

TEST_F (ProcessorInfoTest, IsProcessorActiveAsksForTheMaskAfresh)
{
	testing_::setProcessorCount (8);
	testing_::setProcessAffinity (0x1A5);  // bit 8 lies past the processors counted
	ProcessorInfo info;
	for (int32 index = 0; index < 8; index++)
		EXPECT_EQ (info.isProcessorActive (index), ((0xA5 >> index) & 1) != 0) << index;
	EXPECT_FALSE (info.isProcessorActive (8));
	EXPECT_FALSE (info.isProcessorActive (-1));
	EXPECT_FALSE (info.isProcessorActive (64));

	testing_::setProcessAffinity (0x02);
	EXPECT_FALSE (info.isProcessorActive (0));
	EXPECT_TRUE (info.isProcessorActive (1));
	// 0x1A5 has bits 0, 2, 5, 7 and 8 set: the count includes bit 8, though isProcessorActive (8)
	// answers false.
	EXPECT_EQ (info.activeProcessorCount, 5);  // counted when it was made

	// A mask of 0 makes the affinity call fail, which reads as inactive.
	testing_::setProcessAffinity (0);
	EXPECT_FALSE (info.isProcessorActive (1));
}
