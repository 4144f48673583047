// The alert's message as the engine draws it: the view the alert makes for
// its message is wide enough for the ink of every line it draws, and a word
// too wide for a line (a long path) is broken so that all of it shows.

#include "gui/dialogs/ualertcontroller.h"

#include "gui/app/uwindow.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/ufont.h"
#include "gui/draw/utextlayout.h"
#include "gui/views/utextview.h"

#include "dialogtesting.h"

#include <functional>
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

namespace {

// The text without its blanks and line breaks: what the reader must see.
std::u16string withoutBlanks (const std::u16string& text)
{
	std::u16string kept;
	for (char16_t c : text)
		if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t')
			kept.push_back (c);
	return kept;
}

std::u16string pathOfLength (size_t length)
{
	std::u16string path = u"Z:\\home\\me";
	const char16_t* folders[] = {u"Recordings", u"2026", u"Session-tapes-of-the-long-winter", u"take"};
	for (int i = 0; path.size () < length; i++)
		path += std::u16string (u"\\") + folders[i % 4] + char16_t (u'a' + i % 26);
	path.resize (length - 4);
	return path + u".wav";
}

} // namespace

// A word wider than the message's width is broken: a path after a
// separator, a word without one between any characters; what fits, and
// every other word, stays as it was.
TEST_F (DialogTest, AlertBreaksOnlyTheWordsWiderThanALine)
{
	UFont font (u"Arial", 12, 0, 0, 1.0f);
	const int32 width = 300;
	struct Case
	{
		const char* name;
		std::u16string text;
		bool changed;
		bool atSeparators;
	};
	const Case cases[] = {
	    {"short words", u"The file could not be found.", false, false},
	    {"a path that fits", u"The file \"Z:\\a\\b.wav\" could not be found.", false, false},
	    {"a long path", u"The file \"" + pathOfLength (300) + u"\" could not be found.", true, true},
	    {"a long word without separators", u"Look: " + std::u16string (200, u'x') + u" here.", true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		String broken = UAlertController::breakLongWords (c.text.c_str (), font, width);
		std::u16string text (broken.text16 ());
		EXPECT_EQ (text != c.text, c.changed);
		EXPECT_EQ (withoutBlanks (text), withoutBlanks (c.text)) << "a character was lost or added";
		UFont measuring (font);
		size_t start = 0;
		while (start <= text.size ())
		{
			size_t end = text.find_first_of (u" \n", start);
			if (end == std::u16string::npos)
				end = text.size ();
			std::u16string word = text.substr (start, end - start);
			EXPECT_LT (measuring.getStringWidth (word.c_str ()), width) << String (word.c_str ()).text8 ();
			// A broken path's pieces end after a separator (the last one
			// ends the path).
			if (c.atSeparators && end < text.size () && text[end] == u'\n')
			{
				EXPECT_EQ (word.back (), u'\\') << String (word.c_str ()).text8 ();
			}
			start = end + 1;
		}
	}
	EXPECT_TRUE (UAlertController::breakLongWords (nullptr, font, width).isEmpty ());
}

// An alert naming a path of 300 characters shows all of the message on a
// screen 1280 pixels wide: the window fits it, and every line of the
// message fits the message's view, which lies inside the window.
TEST_F (DialogTest, AnAlertNamingALongPathFitsAScreen1280PixelsWide)
{
	const std::u16string message =
	    u"Internal program error.\nError Code: 8\nThe file \"" + pathOfLength (300) + u"\" could not be found.";
	int32 windowWidth = 0;
	int32 clientWidth = 0;
	URect area;
	std::vector<std::u16string> lines;
	std::vector<int32> lineWidths;
	then ([&] {
		UWindow* dialog = frontDialog ();
		std::function<UTextView* (UView*)> find = [&find] (UView* view) -> UTextView* {
			if (auto* text = dynamic_cast<UTextView*> (view))
				return text;
			for (UView* sub : view->getSubviews ())
				if (UTextView* found = find (sub))
					return found;
			return nullptr;
		};
		UTextView* view = dialog ? find (dialog) : nullptr;
		if (view)
		{
			RECT outer {};
			if (GetWindowRect (static_cast<HWND> (dialog->getNativeHandle ()), &outer))
				windowWidth = outer.right - outer.left;
			clientWidth = dialog->getWidth ();
			UPoint topLeft (0, 0);
			view->localToWindow (topLeft);
			area = URect (topLeft.point.x, topLeft.point.y, topLeft.point.x + view->getWidth (),
			              topLeft.point.y + view->getHeight ());
			// The lines as the view draws them, in its font at its width.
			String text = view->getText ();
			UTextLayout layout (text.text16 (), URect (0, 0, view->getWidth (), 10), view->getFont ());
			for (int32 i = 0; i < layout.countLines (); i++)
			{
				lines.push_back (layout.getLine (i));
				lineWidths.push_back (layout.measureWidth (layout.getLine (i)));
			}
		}
		if (dialog)
			dialog->requestClose ();
	});
	EXPECT_EQ (UAlertController::showAlert (message.c_str (), UAlertController::kWarning, nullptr, nullptr, nullptr,
	                                        nullptr),
	           0);
	ASSERT_FALSE (lines.empty ()) << "no message view";
	EXPECT_GT (windowWidth, 0);
	EXPECT_LE (windowWidth, 1280);
	EXPECT_LE (area.rect.right, clientWidth);
	EXPECT_GE (area.rect.left, 0);
	std::u16string shown;
	for (size_t i = 0; i < lines.size (); i++)
	{
		SCOPED_TRACE (String (lines[i].c_str ()).text8 ());
		EXPECT_LT (lineWidths[i], area.rect.getWidth ()) << "the line runs past the message's view";
		shown += lines[i] + u"\n";
	}
	EXPECT_EQ (withoutBlanks (shown), withoutBlanks (message)) << "words of the message are not shown";
	EXPECT_GE (lines.size (), 5u) << "the path was not broken into lines";
}
