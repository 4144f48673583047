/*
 * Drives UTextView through drawing, automatic sizing, a linked string value, and copying or
 * editing, and checks exact pixels, texts and reference counts. The fixture installs a test
 * graphics factory and a device that records text instead of painting it, so the expected
 * rectangles follow from the character count alone. Each test adds its views to the shared window
 * through add (), then either calls drawn () and reads the device's lists, or reads the view's
 * frame and name directly. Both helpers rely on SetUp () having set the factory, device and font
 * first.
 */
#include "gui/views/utextview.h"

#include "gui/privateclipboard.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/fontengine.h"
#include "gui/draw/uphysicaldrawdevice.h"

#include <gtest/gtest.h>

#include <windows.h>
#ifndef _WIN32
#include <winposix/testing.h>
#else
#include "windows/widecalls.h"
#endif

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Notes every text drawn in a rectangle.
class TextNotingDevice: public UPhysicalDrawDevice
{
public:
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32) override
	{
		texts.push_back (text);
		rects.push_back (rect.rect);
		alignments.push_back (alignment);
	}
	// The three lists run in parallel: index i in each belongs to the same draw call.
	std::vector<std::u16string> texts;
	std::vector<Rect> rects;
	std::vector<int32> alignments;
};

// Serves as an edit listener. It keeps the id of every message it gets, so an empty list proves
// that none was sent.
class MessageNoter: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		return 1;
	}
	std::vector<std::string> ids;
};

// Text views in a window on an engine without fonts: with the font of size 10
// every character is 10 pixels wide and a line 11 pixels high.
class TextViewTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Dependents are recorded by the update handler, which must exist first.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Cached faces go before the factory changes, so that a face from an earlier factory
		// cannot supply the measurements here.
		UFontFaceCache::removeAll ();
		auto* factory = new fonttest::TestFactory (nullptr);
		setGraphicsFactory (factory);
		factory->release ();
		device = new TextNotingDevice;
		window.setDrawDevice (device);
		font.setSize (10);
	}
	// The window drops its views and its pointer to the device before the fixture gives up its own
	// reference, which it held so that drawn () could read the lists.
	void TearDown () override
	{
		window.removeAllViews ();
		window.setDrawDevice (nullptr);
		device->release ();
		UFontFaceCache::removeAll ();
		setGraphicsFactory (nullptr);
	}

	// Setting the font is part of making the view: for kAutoSize views it is a call that lays the
	// text out, as NewTextWaitsForAFontOrSizeChange shows. A maxWidth of 0 means no limit.
	UTextView* add (const URect& frame, const char8* text, uint32 style, int32 maxWidth = 0, UValue* value = nullptr)
	{
		auto* view = new UTextView (frame, text, style, value, maxWidth);
		view->setFont (font);
		window.addView (view);
		return view;
	}
	// Clears the lists first, so they hold only what this one view draws for its full area.
	void drawn (UTextView* view)
	{
		device->texts.clear ();
		device->rects.clear ();
		device->alignments.clear ();
		view->passRectToSubviews (URect (0, 0, view->getWidth (), view->getHeight ()));
	}

	TextNotingDevice* device = nullptr;
	UWindow window;
	UFont font;
};

// What a fresh edit field pastes. It scrolls both ways: a multiline field
// that does not refuses what does not fit in it.
std::u16string pasted ()
{
	HWND edit = CreateWindowExW (0, u"EDIT", u"", WS_POPUP | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 0, 0, 10, 10,
	                             nullptr, nullptr, nullptr, nullptr);
	SendMessageW (edit, WM_PASTE, 0, 0);
	// Holds at most 255 characters and the terminator; a longer paste would come back cut.
	char16 buffer[256] = {};
	GetWindowTextW (edit, buffer, 256);
	DestroyWindow (edit);
	return buffer;
}

} // namespace

//------------------------------------------------------------------------------
// Drawing

TEST_F (TextViewTest, DrawsLinesWithTheStyleAlignment)
{
	UTextView* view = add (URect (0, 0, 100, 50), "one two\nthree", UTextView::kLeft | UTextView::kTop);
	drawn (view);
	EXPECT_EQ (device->texts, (std::vector<std::u16string> {u"one two", u"three"}));
	EXPECT_EQ (device->rects, (std::vector<Rect> {Rect (0, 0, 100, 11), Rect (0, 11, 100, 22)}));
	EXPECT_EQ (device->alignments, (std::vector<int32> {1, 1}));

	// Wrapped at the view's width, centred without alignment bits.
	UTextView* narrow = add (URect (0, 0, 60, 50), "one two three", 0);
	drawn (narrow);
	// "one two" needs 7 * 10 = 70 pixels and the view has 60, so each word gets its own line.
	EXPECT_EQ (device->texts, (std::vector<std::u16string> {u"one", u"two", u"three"}));
	// Three lines take 33 of the 50 pixels. Half of the remaining 17, rounded down, puts the first
	// line at 8, and it ends at 8 + 11 = 19.
	EXPECT_EQ (device->rects[0], Rect (0, 8, 60, 19));

	UTextView* empty = add (URect (0, 0, 60, 50), "", 0);
	drawn (empty);
	EXPECT_TRUE (device->texts.empty ());
}

TEST_F (TextViewTest, FitStringShortensACopyOfTheText)
{
	UTextView* view = add (URect (0, 0, 89, 20), "Compressor", UTextView::kFitString);
	drawn (view);
	// Ten characters need 100 pixels and nine need 90, one more than the 89 available, so two
	// vowels are dropped from inside the word and eight remain.
	EXPECT_EQ (device->texts, (std::vector<std::u16string> {u"Comprssr"}));
	EXPECT_EQ (std::string (view->getName ().text8 ()), "Compressor");
}

//------------------------------------------------------------------------------
// Automatic size

TEST_F (TextViewTest, AutoSizeWrapsAtTheMaximumWidth)
{
	// 31 characters: 311 pixels on one line; at 100 pixels two words a line.
	UTextView* view = add (URect (10, 10, 60, 30), "aaa bbb ccc ddd eee fff ggg hhh", UTextView::kAutoSize, 100);
	// The widest line has 7 characters: 70 pixels plus 1, so right is 10 + 71 = 81. Eight words
	// make four lines of 11, so bottom is 10 + 44 = 54.
	EXPECT_EQ (view->getFrame ().rect, Rect (10, 10, 81, 54));
	// A short text keeps the frame it was made with.
	UTextView* small = add (URect (0, 0, 50, 20), "ab", UTextView::kAutoSize, 100);
	EXPECT_EQ (small->getFrame ().rect, Rect (0, 0, 50, 20));
	// Without a maximum the text stays on one line.
	UTextView* wide = add (URect (0, 0, 50, 20), "aaa bbb ccc", UTextView::kAutoSize);
	// Eleven characters give 110 + 1 pixels. The height stays 20 although one line needs only 11.
	EXPECT_EQ (wide->getFrame ().rect, Rect (0, 0, 111, 20));
}

TEST_F (TextViewTest, NewTextWaitsForAFontOrSizeChange)
{
	UTextView* view = add (URect (0, 0, 50, 20), "ab", UTextView::kAutoSize, 100);
	view->setName ("aaa bbb ccc ddd");
	// setName () alone leaves the frame as it was; the next setFont () does the layout, even with
	// the same font.
	EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 50, 20));
	view->setFont (font);
	EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 71, 22));
	// A new width lays the text out again for the height.
	view->setFrame (URect (0, 0, 200, 22));
	// The text now fits on one line, yet the height goes to 20, the height the view was made with,
	// and not to 11.
	EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 200, 20));
	view->setFrame (URect (0, 0, 45, 20));
	// At 45 pixels only one 30 pixel word fits on a line: four lines of 11 make 44.
	EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 45, 44));
}

TEST_F (TextViewTest, FollowsItsStringValue)
{
	auto* value = new UStringValue (u"first");
	UTextView* view = add (URect (0, 0, 100, 20), "ignored", 0, 0, value);
	EXPECT_EQ (std::string (view->getName ().text8 ()), "first");
	// One reference is the test's from new, the other is the view's.
	EXPECT_EQ (value->getRefCount (), 2);
	value->setText (u"second");
	// The change reaches the view as a deferred update, so it must be flushed before the name is
	// read.
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_EQ (std::string (view->getName ().text8 ()), "second");
	auto* copy = static_cast<UTextView*> (view->clone ());
	// The clone shares the value instead of copying it, and holds a reference of its own.
	EXPECT_EQ (value->getRefCount (), 3);
	copy->release ();
	window.removeView (view);
	view->release ();
	EXPECT_EQ (value->getRefCount (), 1);
	value->release ();
}

//------------------------------------------------------------------------------
// Editing and copying

TEST_F (TextViewTest, CopyIsOfferedOnlyWhenEditable)
{
	PrivateClipboard clipboard;
	UTextView* plain = add (URect (0, 0, 100, 20), "fixed", 0);
	UTextView* editable = add (URect (0, 0, 100, 20), "copy me", UTextView::kEdit);
	for (UTextView* view : {plain, editable})
	{
		bool edit = view == editable;
		SCOPED_TRACE (edit);
		auto* menu = new UMenu (u"Context", 0, nullptr);
		auto* message = new FMessage ("ContextMenu");
		message->setObject ("Menu", menu, false);
		// The result is 2 when the view added its item to the menu and 0 when it left the message
		// alone.
		EXPECT_EQ (view->handleMessage (message), edit ? 2 : 0);
		ASSERT_EQ (menu->countItems (), edit ? 1 : 0);
		if (edit)
		{
			EXPECT_EQ (std::u16string (menu->getItem (0)->getTitleText ()), u"Copy");
			EXPECT_EQ (menu->getItem (0)->getTag (), 1);
		}
		message->release ();
		menu->release ();
	}

	auto* select = new FMessage ("MenuSelect");
	select->setInt64 ("Tag", 1);
	// The tag is the one Copy carries, but a view without kEdit still refuses it. The text pasted
	// below therefore comes from the editable view.
	EXPECT_EQ (plain->handleMessage (select), 0);
	EXPECT_EQ (editable->handleMessage (select), 1);
	EXPECT_EQ (pasted (), u"copy me");
	select->setInt64 ("Tag", 2);
	EXPECT_EQ (editable->handleMessage (select), 0);
	select->release ();
}

TEST_F (TextViewTest, CancelledEditKeepsTheText)
{
	MessageNoter listener;
	UTextView* view = add (URect (0, 0, 100, 20), "kept", UTextView::kEdit);
	view->setEditListener (&listener);
	EXPECT_TRUE (view->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (std::string (view->getName ().text8 ()), "kept");
	// The click was taken, but an edit that ends without a change tells the listener nothing.
	EXPECT_TRUE (listener.ids.empty ());
}
