/*
 * Resizes a parent around a clipping pad and checks that the pad's value is 1 while either side is
 * below the initial size, and 0 otherwise.
 */
#include "gui/views/uclippingpad.h"

#include "base/fonetime.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uviewclass.h"

#include "viewtesting.h"

TEST (UClippingPad, FollowsWhetherTheParentIsSmallerThanTheInitialSize)
{
	auto* value = new UIntValue (0, 1);
	UView* parent = plainView (Rect (0, 0, 300, 200));
	auto* pad = new UClippingPad (URect (0, 0, 300, 200), value, URect (0, 0, 300, 200));
	// Attached on all sides, the pad is resized along with its parent, which is all the test
	// changes.
	pad->setAttachment (UView::kAttachAll);
	parent->addView (pad);
	// The expected values alternate, so each step needs a real change.
	const struct
	{
		Rect parent;
		int32 expect;
	} steps[] = {
	    {{0, 0, 250, 400}, 1},  // narrower than 300: clipped
	    {{0, 0, 300, 400}, 0},
	    {{0, 0, 400, 199}, 1},  // lower than 200
	    {{0, 0, 300, 200}, 0},
	};
	for (const auto& s : steps)
	{
		parent->setFrame (URect (s.parent));
		EXPECT_EQ (value->getIntValue (), s.expect) << s.parent.right << "x" << s.parent.bottom;
	}
	parent->release ();
	value->release ();
}

TEST (UClippingPad, IsRegisteredAsAControlClassAtStartUp)
{
	EXPECT_TRUE (OneTimeProcedure::runStartup (25));
	EXPECT_TRUE (UControlClass::isRegistered ("clipping-pad"));
}
