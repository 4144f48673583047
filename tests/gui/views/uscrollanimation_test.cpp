// Animated scrolls run through the animation list while the controller's
// animation switch is on.

#include "gui/views/uscrollview.h"

#include "../app/appfixture.h"
#include "base/fupdatehandler.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/uscheme.h"
#include "winposix/testing.h"

namespace {

// Time comes from a test clock set to 10000, so how far an animation has got depends on the
// milliseconds a test adds and not on its real speed.
class ScrollAnimationTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		makeController ();
		winposix::testing::useTestClock (10000);
		UScheme* scheme = new UScheme;
		scheme->setMetric (6, 16);
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		// The list is shared by the tests, so animations still running are dropped before the
		// world they work in goes.
		UAnimationList::removeAll ();
		UScheme::setMainScheme (nullptr);
		PrivateWorldTest::TearDown ();
	}
	static void tickAfter (DWORD milliseconds)
	{
		// The clock moves first, the list then steps by it, and the flush hands the changed values
		// to their dependents.
		winposix::testing::advanceTestClock (milliseconds);
		UAnimationList::instance ().onTimer (nullptr);
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}
};

} // namespace

TEST_F (ScrollAnimationTest, AnAnimatedScrollMovesOver350Milliseconds)
{
	auto* target = new UView (URect (0, 0, 1000, 1000), "target");
	TRefHolder<UScrollView> view (new UScrollView (URect (0, 0, 100, 100), 0, target, 0), false);

	// The rect is as high as the client, so the goal is its top, 300; 0x2 asks for animation.
	EXPECT_TRUE (view->makeRectVisible (URect (0, 300, 10, 400), 0x2));
	EXPECT_EQ (view->getVScrollPosition (), 0) << "nothing moves before the first step";
	EXPECT_TRUE (UAnimationList::contains (view.get ()));
	tickAfter (0);
	tickAfter (175);
	// Half the time gives half the way: 300 * 175 / 350 = 150.
	EXPECT_EQ (view->getVScrollPosition (), 150);
	tickAfter (175);
	EXPECT_EQ (view->getVScrollPosition (), 300);
	tickAfter (10);
	EXPECT_FALSE (UAnimationList::contains (view.get ()));

	// With the switch off the move happens at once.
	controller->setAnimationEnabled (false);
	EXPECT_TRUE (view->makeRectVisible (URect (0, 0, 10, 10), 0x2));
	EXPECT_EQ (view->getVScrollPosition (), 0);
}
