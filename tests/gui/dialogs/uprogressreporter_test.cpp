// The progress reporter of storage code and the console: value operations on
// an attached display, the text value, and the two ways to cancel.

#include "base/fprogress.h"

#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"

#include <gtest/gtest.h>

#include <string>

// Exercises the two unrelated jobs of a progress reporter: passing value calls on to attached
// displays, and taking note of a wish to cancel. With no display attached, getValue gives 0 even
// after setValue and advance, so the number lives in the display. Cancelling goes either through a
// request kept in the reporter or through the caller's own bool, watched by pointer.
TEST (ProgressReporter, ValueOperationsActOnTheAttachedDisplayOnly)
{
	ProgressReporter reporter;
	reporter.setMaximum (50);
	reporter.setValue (20);
	reporter.advance (5);
	EXPECT_EQ (reporter.getValue (), 0) << "nothing attached";

	UIntValue* display = new UIntValue (0, 10);
	UStringValue* text = new UStringValue;
	reporter.attachDisplay (display);
	reporter.attachText (text);
	// The display starts with the range 0 to 10, so 20 fits only once the maximum is 200; 20 plus
	// 5 then gives 25.
	reporter.setMaximum (200);
	reporter.setMinimum (10);
	reporter.setValue (20);
	reporter.advance (5);
	reporter.setText (u"Copying");
	EXPECT_EQ (display->getMinValue (), 10);
	EXPECT_EQ (display->getMaxValue (), 200);
	EXPECT_EQ (display->getIntValue (), 25);
	EXPECT_EQ (reporter.getValue (), 25);
	String shown (text->getString ());
	shown.makeWide ();
	EXPECT_EQ (std::u16string (shown.text16 ()), u"Copying");

	// Detaching comes before the releases below, so the reporter is left with no pointer to a
	// released value.
	reporter.attachDisplay (nullptr);
	reporter.setValue (30);
	EXPECT_EQ (display->getIntValue (), 25) << "detached";
	EXPECT_EQ (reporter.getValue (), 0);
	reporter.attachText (nullptr);
	display->release ();
	text->release ();
}

TEST (ProgressReporter, CancelRequestIsKeptApartFromTheWatchedFlag)
{
	ProgressReporter reporter;
	EXPECT_FALSE (reporter.isCancelRequested ());
	reporter.setCancelRequest (true);
	EXPECT_TRUE (reporter.isCancelRequested ());
	EXPECT_FALSE (reporter.isCancelled ()) << "no flag is watched";

	bool flag = false;
	reporter.setCancelFlag (&flag);
	reporter.setCancelRequest (false);
	EXPECT_FALSE (reporter.isCancelRequested ());
	// With a flag watched, the request is written to that flag and the reporter's own request
	// stays false.
	reporter.requestCancel ();
	EXPECT_TRUE (flag);
	EXPECT_TRUE (reporter.isCancelled ());
	EXPECT_FALSE (reporter.isCancelRequested ());
}
