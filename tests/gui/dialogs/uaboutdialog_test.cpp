// The about box and splash window: the layout without an image, what a
// click does, changing the image and the info line.

#include "gui/dialogs/uaboutdialog.h"

#include "gui/controls/ulabel.h"
#include "gui/draw/ubitmap.h"
#include "gui/views/uimageview.h"

#include "dialogtesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

#include <string>
#include <vector>

namespace aboutdialog_test {

namespace input = testing_;

// Looks at direct subviews alone, so a label nested deeper is not counted. The downcast rests on
// the class check just before it.
std::vector<ULabel*> labelsOf (UView* view)
{
	std::vector<ULabel*> labels;
	for (UView* sub : view->getSubviews ())
		if (sub->isKindOf ("ULabel", true))
			labels.push_back (static_cast<ULabel*> (sub));
	return labels;
}

// Goes through String because the name is compared as UTF-16 with the texts the tests set; a label
// carries its text as its name.
std::u16string textOf (UView* view)
{
	String text (view->getName ());
	return text.text16 ();
}

class AboutDialogTest: public DialogTest
{
protected:
	// The simulated mouse button outlives a single test. Releasing it here, before the base class
	// cleans up, also covers a drag test that a failed assertion ended early with the button still
	// down.
	void TearDown () override
	{
		input::releaseMouseButton (input::MouseButton::left);
		DialogTest::TearDown ();
	}
	// The cast gives the null a bitmap type, which settles the constructor's parameter. The caller
	// owns the new dialog and has to release it.
	static UAboutDialog* withoutImage (bool splash)
	{
		return new UAboutDialog (splash, u"About", static_cast<UBitmap*> (nullptr), false);
	}
	// Closing is requested through a posted message, not done inside mouseDown, so the window
	// still exists and can be asked about afterwards.
	static bool closePosted (UWindow* window) { return gMessenger->hasPosted (window, "closeWindow"); }
};

} // namespace aboutdialog_test

using namespace aboutdialog_test;

TEST_F (AboutDialogTest, WithoutAnImageTheTitleAndAnInfoLineFillFourHundredByTwoHundred)
{
	UAboutDialog* dialog = withoutImage (false);
	EXPECT_EQ (dialog->getWidth (), 400);
	EXPECT_EQ (dialog->getHeight (), 200);
	// One label is the title, the other the info line.
	EXPECT_EQ (labelsOf (dialog).size (), 2u);
	ULabel* info = dialog->getInfoLabel ();
	ASSERT_NE (info, nullptr);
	// With the bottom at 190 and a height of 40 the line spans 150 to 190, which leaves 10 below
	// it in a dialog 200 high.
	const Rect& line = info->getFrame ().rect;
	EXPECT_EQ (line.left, 10);
	EXPECT_EQ (line.bottom, 190);
	EXPECT_EQ (line.getHeight (), 40);
	// Zero means that both bits of the mask, 0x200 and 0x80, are clear.
	EXPECT_EQ (dialog->getStyle () & 0x280, 0u);

	dialog->setInfoText (u"Loading fonts");
	EXPECT_EQ (textOf (info), u"Loading fonts");
	// Changing the text must not leave the window collecting updates, or later drawing would stay
	// held back.
	EXPECT_FALSE (dialog->isCollectingUpdates ());
	EXPECT_FALSE (dialog->setImage (nullptr)) << "no image view to change";
	dialog->release ();
}

TEST_F (AboutDialogTest, ASplashIgnoresClicksAnAboutBoxClosesOnAClickAndMovesOnADrag)
{
	UPoint inside (200, 100);
	UAboutDialog* splash = withoutImage (true);
	gController->setMouseEvent (inside.point, 1);
	EXPECT_TRUE (splash->mouseDown (inside));
	EXPECT_FALSE (closePosted (splash));
	EXPECT_FALSE (splash->hasWindowFlag (UWindow::kDragging));
	splash->release ();

	// A press that is already over: a click.
	UAboutDialog* about = withoutImage (false);
	// No simulated button is down at this point, so mouseDown finds the press finished and takes
	// it as a click.
	gController->setMouseEvent (inside.point, 1);
	EXPECT_TRUE (about->mouseDown (inside));
	EXPECT_TRUE (closePosted (about));
	EXPECT_FALSE (about->hasWindowFlag (UWindow::kDragging));
	about->release ();

	// Pressed and moved far: the box goes with the mouse.
	UAboutDialog* dragged = withoutImage (false);
	// The order matters: the button goes down at (300, 300), the event records that place, and the
	// pointer moves 40 right and 30 down before mouseDown runs. The handler then finds the button
	// still held and the pointer away from the press.
	input::moveMouseTo (300, 300);
	input::pressMouseButton (input::MouseButton::left);
	gController->setMouseEvent (Point (300, 300), 1);
	input::moveMouseTo (340, 330);
	EXPECT_TRUE (dragged->mouseDown (inside));
	EXPECT_FALSE (closePosted (dragged));
	EXPECT_TRUE (dragged->hasWindowFlag (UWindow::kDragging));
	// Ends the drag that mouseDown started before the window is released.
	dragged->endWindowDrag ();
	input::releaseMouseButton (input::MouseButton::left);
	dragged->release ();
}

TEST_F (AboutDialogTest, AnAboutBoxReleasesItselfAfterItsModalRun)
{
	UAboutDialog* about = withoutImage (false);
	// The extra reference keeps the object alive past show, which gives up one: 2 before the run,
	// 1 after it. Without it the count would be read from a deleted dialog.
	about->addRef ();
	// Queued before show, because show does not return until the dialog is closed.
	then ([about] { about->close (); });
	about->show ();
	EXPECT_EQ (about->getRefCount (), 1);
	about->release ();
}

TEST_F (AboutDialogTest, AnImageOfTheSameSizeNeitherResizesNorMoves)
{
	UBitmap* first = new UBitmap (UPoint (120, 80));
	UBitmap* same = new UBitmap (UPoint (120, 80));
	UBitmap* larger = new UBitmap (UPoint (200, 100));
	ASSERT_EQ (first->getWidth (), 120) << "no bitmaps without a graphics engine";

	auto* dialog = new UAboutDialog (false, u"About", first, false);
	EXPECT_EQ (dialog->getWidth (), 120);
	EXPECT_EQ (dialog->getHeight (), 80);
	EXPECT_EQ (dialog->getInfoLabel (), nullptr);
	// A place of its own, so that a move or a new centring by setImage would show up below.
	dialog->setPosition (UPoint (33, 44));

	EXPECT_TRUE (dialog->setImage (same));
	UPoint place;
	dialog->getPosition (place);
	EXPECT_EQ (place.point, Point (33, 44));
	EXPECT_EQ (dialog->getWidth (), 120);
	ViewClassFilter images ("UImage");
	auto* image = static_cast<UImage*> (dialog->findView (images));
	ASSERT_NE (image, nullptr);
	// Equal sizes alone would not prove the change; the view must now hold the second bitmap
	// itself.
	EXPECT_EQ (image->getCurrentFrame (), same);

	// With an image there is no info line: the text goes nowhere.
	size_t before = dialog->getSubviews ().size ();
	dialog->setInfoText (u"ignored");
	EXPECT_EQ (dialog->getSubviews ().size (), before);
	EXPECT_TRUE (labelsOf (dialog).empty ());
	EXPECT_FALSE (dialog->isCollectingUpdates ());

	// A different size does resize the dialog, here from 120 by 80 to 200 by 100.
	EXPECT_TRUE (dialog->setImage (larger));
	EXPECT_EQ (dialog->getWidth (), 200);
	EXPECT_EQ (dialog->getHeight (), 100);

	dialog->release ();
	first->release ();
	same->release ();
	larger->release ();
}
