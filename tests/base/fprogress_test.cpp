/*
 * Checks how ProgressReporter behaves with no display attached: cancelling through a flag the
 * caller owns, nesting, and value and scale.
 */
#include "base/fprogress.h"

#include <gtest/gtest.h>

namespace {

TEST (ProgressReporter, WatchesTheCallersCancelFlag)
{
	ProgressReporter reporter;
	EXPECT_FALSE (reporter.isCancelled ());
	reporter.requestCancel ();  // no flag watched: nothing to set
	EXPECT_FALSE (reporter.isCancelled ());

	bool cancel = false;
	// The reporter keeps the address, not a copy, so the flag must outlive its use.
	reporter.setCancelFlag (&cancel);
	EXPECT_EQ (reporter.getCancelFlag (), &cancel);
	EXPECT_FALSE (reporter.isCancelled ());
	reporter.requestCancel ();
	EXPECT_TRUE (cancel);
	EXPECT_TRUE (reporter.isCancelled ());
}

TEST (ProgressReporter, NestsAndHasNoValueWithoutADisplay)
{
	ProgressReporter reporter;
	EXPECT_FALSE (reporter.isActive ());
	reporter.begin ();
	reporter.begin ();
	reporter.end ();
	EXPECT_TRUE (reporter.isActive ());
	reporter.end ();
	EXPECT_FALSE (reporter.isActive ());

	// Without a display the value stays 0, yet the scale is still stored.
	reporter.setValue (40);
	reporter.advance (2);
	EXPECT_EQ (reporter.getValue (), 0);
	EXPECT_EQ (reporter.getScale (), 1);
	reporter.setScale (10);
	EXPECT_EQ (reporter.getScale (), 10);
}

} // namespace
