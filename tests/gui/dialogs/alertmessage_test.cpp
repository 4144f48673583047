// The alert's message as the engine draws it: the view the alert makes for
// its message is wide enough for the ink of every line it draws.

#include "gui/dialogs/ualertcontroller.h"

#include "gui/app/uwindow.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/utextlayout.h"
#include "gui/views/utextview.h"

#include "dialogtesting.h"

#include <string>
#include <vector>

namespace {

constexpr uint32 kGround = 0xFFFFFFFF;

// A view drawn alone into a white bitmap of the given size and read back.
// The bitmap's alpha is unused, so text is drawn as into a window.
class Drawn
{
public:
	Drawn (UView* view, int32 width, int32 height) : width (width), height (height)
	{
		UBitmap* bitmap = new UBitmap (UPoint (width, height), UBitmap::kAlphaUnused);
		auto* device = new UOffscreen (bitmap);
		device->setClipRect (URect (0, 0, width, height));
		device->setBrush (UBrush (UColor (kGround)));
		device->fillRect (URect (0, 0, width, height));
		UWindow window (URect (0, 0, width, height), 0, "w");
		window.setDrawDevice (device);
		window.addView (view);
		view->passRectToSubviews (URect (0, 0, view->getWidth (), view->getHeight ()));
		window.removeView (view);
		window.setDrawDevice (nullptr);
		device->release ();
		UBitmapAccess access (bitmap->getPlatformBitmap (), 0);
		for (int32 y = 0; y < height; y++)
		{
			access.moveTo (0, uint32 (y));
			for (int32 x = 0; x < width; x++, access.next ())
				pixels.push_back (access.getPixel ());
		}
		bitmap->release ();
	}
	uint32 at (int32 x, int32 y) const { return pixels[size_t (y * width + x)]; }
	// The rightmost column with ink in the rows, -1 for none.
	int32 inkRight (int32 top, int32 bottom) const
	{
		int32 right = -1;
		for (int32 y = top; y < bottom && y < height; y++)
			for (int32 x = width - 1; x > right; x--)
				if ((at (x, y) & 0xFFFFFF) != (kGround & 0xFFFFFF))
					right = x;
		return right;
	}

	int32 width, height;
	std::vector<uint32> pixels;
};

} // namespace

// Each line is drawn once more, unclipped, in a view 100 pixels wider: its ink
// must end inside the message view, and inside it the message view shows the
// same pixels.
TEST_F (DialogTest, AlertMessageViewHoldsTheInkOfEveryLine)
{
	const char16* messages[] = {
	    u"The upload could not start because the track file was not found.",
	    u"Z:\\home\\me\\Music\\Recordings\\2026\\Session tapes\\take-twelve-final-mix-missing",
	    u"The track \"Z:\\home\\me\\Music\\Recordings\\2026\\Session tapes\\take-twelve-final-mix.wav\" could not be "
	    u"read from its folder and is missing, so the upload of the album could not be finished. Check that the "
	    u"disk is there and try again. Nothing else was changed by the upload, which you may start once more.",
	    u"Stuff as it is off",
	};
	for (const char16* message : messages)
	{
		SCOPED_TRACE (testing::Message () << String (message).text8 ());
		UAlertController controller (message, nullptr, UAlertController::kWarning, nullptr, nullptr, nullptr,
		                             nullptr);
		auto* view = dynamic_cast<UTextView*> (controller.createView ("message", nullptr));
		ASSERT_NE (view, nullptr);
		const int32 width = view->getWidth ();
		const int32 height = view->getHeight ();

		UTextLayout layout (message, URect (0, 0, width, 10), view->getFont ());
		std::u16string lines;
		for (int32 i = 0; i < layout.countLines (); i++)
			lines += (i ? u"\n" : u"") + std::u16string (layout.getLine (i));
		auto* unclipped = new UTextView (URect (0, 0, width + 100, height), "", view->getStyle () & ~UTextView::kAutoSize,
		                                 nullptr, 0);
		unclipped->setFont (view->getFont ());
		unclipped->setText (lines.c_str ());

		Drawn shown (view, width + 100, height);
		Drawn whole (unclipped, width + 100, height);
		const int32 lineHeight = layout.getLineHeight ();
		for (int32 i = 0; i < layout.countLines (); i++)
		{
			SCOPED_TRACE (testing::Message () << "line " << i);
			int32 right = whole.inkRight (i * lineHeight, (i + 1) * lineHeight);
			EXPECT_GE (right, 0) << "no ink";
			EXPECT_LT (right, width) << "the last glyph's ink ends outside the view";
		}
		int32 differing = 0;
		for (int32 y = 0; y < height; y++)
			for (int32 x = 0; x < width; x++)
				differing += shown.at (x, y) != whole.at (x, y);
		EXPECT_EQ (differing, 0) << "the message view drew other lines or places";
		unclipped->release ();
		view->release ();
	}
}
