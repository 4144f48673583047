#include "base/fonetime.h"

#include "base/fonetimesaved.h"

#include "failalloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

std::vector<int> gTrace;

// A procedure that notes its tag in the trace and answers Result.
template <int Tag, bool Result = true>
bool note ()
{
	gTrace.push_back (Tag);
	return Result;
}

using Trace = std::vector<int>;

// Every case starts from empty lists and leaves none behind: the records here
// live on the stack, and a list that outlived them would point at dead records.
// The program's own records come back for the tests after it.
class OneTimeProcedures: public ::testing::Test
{
protected:
	void SetUp () override
	{
		saved.emplace ();
		OneTimeProcedure::discardAll ();
		gTrace.clear ();
	}
	void TearDown () override
	{
		OneTimeProcedure::discardAll ();
		saved.reset ();
	}

	std::optional<OneTimeListsSaved> saved;
};

TEST_F (OneTimeProcedures, StartupRunsByPriorityThenInRegistrationOrder)
{
	OneTimeProcedure a (true, &note<1>, "A", 50);
	OneTimeProcedure b (true, &note<2>, "B", 0);
	OneTimeProcedure c (true, &note<3>, "C", 25);
	OneTimeProcedure d (true, &note<4>, "D", 50);
	OneTimeProcedure e (true, &note<5>, "E", 0);

	EXPECT_TRUE (OneTimeProcedure::runStartup (99));
	EXPECT_EQ (gTrace, (Trace {2, 5, 3, 1, 4}));

	// Each ran once: the list is gone.
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	EXPECT_EQ (gTrace, (Trace {2, 5, 3, 1, 4}));
}

TEST_F (OneTimeProcedures, StagesRunUpToTheirLimitAndKeepTheRest)
{
	OneTimeProcedure a (true, &note<50>, "A", 50);
	OneTimeProcedure b (true, &note<0>, "B", 0);
	OneTimeProcedure c (true, &note<100>, "C", 100);
	OneTimeProcedure d (true, &note<25>, "D", 25);

	struct Stage
	{
		uint32 limit;
		Trace after;
	};
	const Stage stages[] = {
		{0, {0}},
		{0, {0}},  // the priority-0 procedure does not run again
		{99, {0, 25, 50}},
		{100, {0, 25, 50, 100}},
		{100, {0, 25, 50, 100}},
	};
	for (const Stage& stage : stages)
	{
		EXPECT_TRUE (OneTimeProcedure::runStartup (stage.limit));
		EXPECT_EQ (gTrace, stage.after) << "limit " << stage.limit;
	}

	// The emptied list went; a later registration makes a new one.
	OneTimeProcedure late (true, &note<7>, "Late", 0);
	EXPECT_TRUE (OneTimeProcedure::runStartup (0));
	EXPECT_EQ (gTrace, (Trace {0, 25, 50, 100, 7}));
}

TEST_F (OneTimeProcedures, PrioritiesCompareAsUnsignedNumbers)
{
	OneTimeProcedure high (true, &note<1>, "High", 0x80000000u);
	OneTimeProcedure low (true, &note<2>, "Low", 100);
	OneTimeProcedure top (true, &note<3>, "Top", 0xFFFFFFFFu);

	EXPECT_TRUE (OneTimeProcedure::runStartup (0x7FFFFFFF));
	EXPECT_EQ (gTrace, (Trace {2}));
	EXPECT_TRUE (OneTimeProcedure::runStartup (0xFFFFFFFEu));
	EXPECT_EQ (gTrace, (Trace {2, 1}));
	EXPECT_TRUE (OneTimeProcedure::runStartup (0xFFFFFFFFu));
	EXPECT_EQ (gTrace, (Trace {2, 1, 3}));
}

TEST_F (OneTimeProcedures, AFailedStartupProcedureDropsTheOnesNotYetRun)
{
	OneTimeProcedure a (true, &note<1>, "A", 0);
	OneTimeProcedure b (true, &note<2, false>, "B", 25);
	OneTimeProcedure c (true, &note<3>, "C", 25);
	OneTimeProcedure d (true, &note<4>, "D", 50);
	OneTimeProcedure atExit (false, &note<9>, "Exit", 0);

	EXPECT_TRUE (OneTimeProcedure::runStartup (0));
	EXPECT_FALSE (OneTimeProcedure::runStartup (99));
	EXPECT_EQ (gTrace, (Trace {1, 2}));

	// Neither a later stage nor the exit run brings them back.
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	EXPECT_TRUE (OneTimeProcedure::runExit ());
	EXPECT_EQ (gTrace, (Trace {1, 2, 9}));
}

TEST_F (OneTimeProcedures, ExitRunsOnceByPriorityWhateverTheProceduresAnswer)
{
	OneTimeProcedure start (true, &note<1>, "Start", 0);
	OneTimeProcedure a (false, &note<7>, "A", 50);
	OneTimeProcedure b (false, &note<8, false>, "B", 0);
	OneTimeProcedure c (false, &note<9>, "C", 50);

	// Start-up runs leave the exit list alone.
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	EXPECT_EQ (gTrace, (Trace {1}));

	EXPECT_TRUE (OneTimeProcedure::runExit ());
	EXPECT_EQ (gTrace, (Trace {1, 8, 7, 9}));
	EXPECT_TRUE (OneTimeProcedure::runExit ());
	EXPECT_EQ (gTrace, (Trace {1, 8, 7, 9}));
}

TEST_F (OneTimeProcedures, DiscardAllDropsBothListsUnrun)
{
	OneTimeProcedure start (true, &note<1>, "Start", 0);
	OneTimeProcedure atExit (false, &note<2>, "Exit", 0);

	OneTimeProcedure::discardAll ();
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	EXPECT_TRUE (OneTimeProcedure::runExit ());
	EXPECT_TRUE (gTrace.empty ());

	OneTimeProcedure again (true, &note<3>, "Again", 0);
	OneTimeProcedure againAtExit (false, &note<4>, "AgainAtExit", 0);
	EXPECT_TRUE (OneTimeProcedure::runStartup (0));
	EXPECT_TRUE (OneTimeProcedure::runExit ());
	EXPECT_EQ (gTrace, (Trace {3, 4}));
}

// Records that a running procedure registers; they must outlive the run.
std::optional<OneTimeProcedure> gEarlier;
std::optional<OneTimeProcedure> gWithin;
std::optional<OneTimeProcedure> gBeyond;

bool registerMore ()
{
	gTrace.push_back (25);
	gEarlier.emplace (true, &note<10>, "Earlier", 10);
	gWithin.emplace (true, &note<40>, "Within", 40);
	gBeyond.emplace (true, &note<60>, "Beyond", 60);
	return true;
}

TEST_F (OneTimeProcedures, ProceduresRegisteredDuringARunTakeTheirPlaceByPriority)
{
	gEarlier.reset ();
	gWithin.reset ();
	gBeyond.reset ();
	OneTimeProcedure first (true, &note<0>, "First", 0);
	OneTimeProcedure registering (true, &registerMore, "Registering", 25);
	OneTimeProcedure last (true, &note<50>, "Last", 50);

	// What joins within the limit runs in this pass, each once, even below
	// the procedure that registered it; the rest waits for the next stage.
	EXPECT_TRUE (OneTimeProcedure::runStartup (50));
	EXPECT_EQ (gTrace, (Trace {0, 25, 10, 40, 50}));
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	EXPECT_EQ (gTrace, (Trace {0, 25, 10, 40, 50, 60}));
}

TEST_F (OneTimeProcedures, ARecordWhoseListCannotBeMadeStaysUnregistered)
{
	{
		FailAllocations failure (1);
		OneTimeProcedure lost (true, &note<1>, "Lost", 0);
		EXPECT_EQ (failure.failed (), 1);
	}
	OneTimeProcedure kept (true, &note<2>, "Kept", 0);
	EXPECT_TRUE (OneTimeProcedure::runStartup (0));
	EXPECT_EQ (gTrace, (Trace {2}));
}

// Whether start-up has begun is process-wide and never reset, so these cases
// run in a fresh process: the death test's child re-runs the program.
class OneTimeProceduresInAFreshProcess: public OneTimeProcedures
{
protected:
	void SetUp () override
	{
		GTEST_FLAG_SET (death_test_style, "threadsafe");
		OneTimeProcedures::SetUp ();
	}
};

TEST_F (OneTimeProceduresInAFreshProcess, ExitListBeforeAnyStartupRunIsDroppedUnrun)
{
	EXPECT_EXIT (
		{
			OneTimeProcedure atExit (false, &note<1>, "Exit", 0);
			OneTimeProcedure::runExit ();
			// Gone, not kept for later: after a start-up run nothing is left to run.
			OneTimeProcedure::runStartup (0);
			OneTimeProcedure::runExit ();
			std::_Exit (gTrace.empty () ? 0 : 1);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (OneTimeProceduresInAFreshProcess, AStartupRunWithoutAListStillLetsTheExitListRun)
{
	EXPECT_EXIT (
		{
			bool ran = OneTimeProcedure::runStartup (0);
			OneTimeProcedure atExit (false, &note<1>, "Exit", 0);
			OneTimeProcedure::runExit ();
			std::_Exit (ran && gTrace == Trace {1} ? 0 : 1);
		},
		::testing::ExitedWithCode (0), "");
}

// The record in records/unreferenced_procedure.cpp registers during static
// initialisation of a fresh process; nothing else in that file is reachable.
TEST (OneTimeProcedure, RecordInAFileNothingRefersToRunsAtStartup)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	EXPECT_EXIT (
		{
			unsetenv ("TRACKLOFT_UNREFERENCED_PROCEDURE_RAN");
			bool ran = OneTimeProcedure::runStartup (0);
			std::_Exit (ran && getenv ("TRACKLOFT_UNREFERENCED_PROCEDURE_RAN") ? 0 : 1);
		},
		::testing::ExitedWithCode (0), "");
}

} // namespace

// Lists kept aside come back as they were, whatever ran or was dropped since.
TEST_F (OneTimeProcedures, SavedListsComeBackAfterARunOrADiscard)
{
	OneTimeProcedure first (true, &note<1>, "A", 0);
	OneTimeProcedure second (true, &note<2>, "B", 50);
	OneTimeProcedure last (false, &note<9>, "Z", 0);
	for (bool discard : {false, true})
	{
		{
			OneTimeListsSaved saved;
			if (discard)
				OneTimeProcedure::discardAll ();
			else
			{
				EXPECT_TRUE (OneTimeProcedure::runStartup (100));
				EXPECT_TRUE (OneTimeProcedure::runExit ());
			}
		}
		gTrace.clear ();
		{
			OneTimeListsSaved saved;
			EXPECT_TRUE (OneTimeProcedure::runStartup (100));
			EXPECT_TRUE (OneTimeProcedure::runExit ());
		}
		EXPECT_EQ (gTrace, (Trace {1, 2, 9})) << discard;
	}
}
