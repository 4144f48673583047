/*
 * Checks that a class name filter compares the object's own class and refuses null, and that a
 * scoped flag is true just for the life of its scope.
 */
#include "gui/views/uclassnamefilter.h"

#include "base/fscopedflag.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"

#include <gtest/gtest.h>

TEST (UClassNameFilter, PassesOnlyTheExactClass)
{
	UClassNameFilter strings ("CmString");
	CmString text (u"a");
	CmArray array;
	EXPECT_TRUE (strings.accept (&text));
	EXPECT_FALSE (strings.accept (&array));
	EXPECT_FALSE (strings.accept (nullptr));
	// A base class name does not let its subclasses through.
	UClassNameFilter objects ("CmObject");
	EXPECT_FALSE (objects.accept (&text));
}

TEST (ScopedFlag, TrueWhileTheScopeRuns)
{
	bool busy = false;
	auto work = [&busy] (bool leaveEarly) {
		ScopedFlag flag (&busy);
		EXPECT_TRUE (busy);
		// The early return skips the rest of the lambda, so clearing the flag rests on the
		// destructor alone.
		if (leaveEarly)
			return;
		EXPECT_TRUE (busy);
	};
	work (true);
	EXPECT_FALSE (busy);
	work (false);
	EXPECT_FALSE (busy);
}
