#include "graphed/ghtmlbrowser.h"

#include "base/fonetime.h"

#include <gtest/gtest.h>

namespace {

struct CountedBrowser: GHTMLBrowser
{
	~CountedBrowser () override { destroyed++; }
	static inline int destroyed = 0;
};

} // namespace

// The lists run once per process; this is the one test here that runs them.
TEST (GHTMLBrowser, ExitDestroysTheProcessBrowser)
{
	const int before = CountedBrowser::destroyed;
	GHTMLBrowser::instance = new CountedBrowser;
	EXPECT_TRUE (OneTimeProcedure::runStartup (100));
	OneTimeProcedure::runExit ();
	EXPECT_EQ (CountedBrowser::destroyed, before + 1);
	EXPECT_EQ (GHTMLBrowser::instance, nullptr);
}

TEST (GHTMLBrowser, DestroyingWithoutBrowserDoesNothing)
{
	ASSERT_EQ (GHTMLBrowser::instance, nullptr);
	EXPECT_TRUE (GHTMLBrowser::destroyInstance ());
	const int before = CountedBrowser::destroyed;
	GHTMLBrowser::instance = new CountedBrowser;
	EXPECT_TRUE (GHTMLBrowser::destroyInstance ());
	EXPECT_EQ (CountedBrowser::destroyed, before + 1);
	EXPECT_EQ (GHTMLBrowser::instance, nullptr);
	EXPECT_TRUE (GHTMLBrowser::destroyInstance ());
	EXPECT_EQ (CountedBrowser::destroyed, before + 1);
}
