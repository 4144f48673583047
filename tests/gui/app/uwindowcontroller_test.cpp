/*
 * Checks how the values of a UWindowController and the window behind it follow each other. An edit
 * of a value acts on the window, and a message given to the controller brings the window's state
 * or title back into the values. The window is looked up through the owner controller, so most
 * tests first show a window and hand over its controller. Closing goes through a posted message
 * and takes effect when the messages are pumped.
 */
#include "gui/app/uwindowcontroller.h"

#include "windowtesting.h"

#include "base/fmessenger.h"
#include "base/fstring.h"
#include "gui/app/utextvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WindowControllerTest: public WindowWorldTest
{
protected:
	// A shown window of the style, with the window controller embedded in
	// the window's own controller.
	UWindow* openWindow (uint32 style)
	{
		UWindow* window = makeWindow ("w", UWindow::kDocument, static_cast<int32> (style));
		EXPECT_TRUE (window->show ());
		// It is given the controller, not the window, and looks for the window that belongs to it
		// on the desktop. A closed window, or one that was never there, is therefore not found.
		windowController->setOwnerController (window->getController ());
		return window;
	}
	UValue* value (const char8* name) { return windowController->getValue (name); }
	// The name must be one of the offered values, as the result is used directly.
	void edit (const char8* name, int32 v) { static_cast<IValue*> (value (name))->setIntAndEdit (v); }
	// With a null window the message carries no "Window" object at all, which is a case of its own
	// for the state messages.
	int32 notify (const char8* id, UWindow* window)
	{
		TRefHolder<FMessage> message (new FMessage (id), false);
		if (window)
			message->setObject ("Window", window, false);
		return windowController->asController ()->notify (message);
	}

	TRefHolder<UWindowController> windowController {new UWindowController, false};
};

} // namespace

// Tags are not unique: minimize and title both have 0, and title differs in having no owner. Names
// match exactly, so another case, a trailing blank or a null name finds nothing.
TEST_F (WindowControllerTest, OffersFiveValuesByTheirExactNames)
{
	struct Case
	{
		const char8* name;
		int32 tag;
		bool owned;
	};
	for (Case c : {Case {"window.minimize", 0, true}, Case {"window.maximize", 1, true},
	               Case {"window.close", 2, true}, Case {"window.title", 0, false},
	               Case {"window.opacity", 3, true}})
	{
		UValue* found = value (c.name);
		ASSERT_NE (found, nullptr) << c.name;
		EXPECT_EQ (found->getTag (), c.tag) << c.name;
		EXPECT_EQ (found->getOwner () != nullptr, c.owned) << c.name;
	}
	EXPECT_EQ (value ("window.opacity")->getMaxValue (), 100);
	EXPECT_EQ (value ("Window.Maximize"), nullptr);
	EXPECT_EQ (value ("window.maximize "), nullptr);
	EXPECT_EQ (value ("window"), nullptr);
	EXPECT_EQ (value (nullptr), nullptr);

	// A copy shares the values.
	TRefHolder<CmObject> copy (windowController->clone (), false);
	// Compares pointers: the clone hands out the very same value object, so an edit through one is
	// seen through the other.
	EXPECT_EQ (static_cast<UWindowController*> (copy.get ())->getValue ("window.close"), value ("window.close"));
}

TEST_F (WindowControllerTest, MinimizeAndMaximizeOnlyWhenTheStyleAllowsThem)
{
	struct Case
	{
		const char8* name;
		uint32 style;
		bool allowed;
	};
	for (Case c : {Case {"window.maximize", UWindow::kMaximizeBox, true}, Case {"window.maximize", UWindow::kMinimizeBox, false},
	               Case {"window.minimize", UWindow::kMinimizeBox, true}, Case {"window.minimize", UWindow::kMaximizeBox, false}})
	{
		Held window (openWindow (c.style | UWindow::kCloseBox));
		bool maximize = std::string (c.name) == "window.maximize";
		auto changed = [&] { return maximize ? window->isMaximized () : window->isMinimized (); };

		// With just the minimize box, setting window.maximize to 1 leaves the window as it was and
		// the value reads 0 again.
		edit (c.name, 1);
		EXPECT_EQ (changed (), c.allowed) << c.name << " " << c.style;
		EXPECT_EQ (value (c.name)->getIntValue (), c.allowed ? 1 : 0) << "snaps back without the style";
		edit (c.name, 0);
		EXPECT_FALSE (changed ());

		window->closeWindow ();
	}
}

TEST_F (WindowControllerTest, OpacityFollowsOnlyWithItsStyle)
{
	for (bool adjustable : {true, false})
	{
		Held window (openWindow (adjustable ? UWindow::kOpacityAdjustable : 0));
		// Read first, because without the style the test expects the opacity to stay as it was,
		// whatever that is.
		float before = window->getOpacity ();
		// The value runs up to 100, so 50 becomes an opacity of 0.5.
		edit ("window.opacity", 50);
		EXPECT_FLOAT_EQ (window->getOpacity (), adjustable ? 0.5f : before) << adjustable;
		window->closeWindow ();
	}
}

TEST_F (WindowControllerTest, CloseIsDeferredAndOnlyForANonZeroValue)
{
	Held window (openWindow (UWindow::kCloseBox));
	edit ("window.close", 0);
	EXPECT_FALSE (gMessenger->hasPosted (window.get (), "closeWindow"));
	// Posts the close instead of performing it, so the window is still visible until the messages
	// are pumped.
	edit ("window.close", 1);
	EXPECT_TRUE (gMessenger->hasPosted (window.get (), "closeWindow"));
	EXPECT_TRUE (window->isVisible ());
	pump ();
	EXPECT_FALSE (window->isVisible ());
	EXPECT_EQ (windowController->getWindow (), nullptr) << "the closed window is no longer found";
}

TEST_F (WindowControllerTest, MessagesBringTheWindowsStateAndTitle)
{
	Held window (openWindow (UWindow::kMaximizeBox));
	// The value keeps reading 0 after this until a message carrying the window arrives.
	window->setMaximized (true);

	EXPECT_EQ (notify ("MsgWindowMinimized", nullptr), 0);
	EXPECT_EQ (value ("window.maximize")->getIntValue (), 0) << "no window in the message: nothing";
	EXPECT_EQ (notify ("MsgWindowMaximized", window.get ()), 0);
	EXPECT_EQ (value ("window.maximize")->getIntValue (), 1);
	EXPECT_EQ (value ("window.minimize")->getIntValue (), 0);
	window->setMaximized (false);
	// The opening message refreshes the state as well, so the value drops back to 0 without a
	// maximize or minimize message.
	EXPECT_EQ (notify ("Before Open", window.get ()), 0);
	EXPECT_EQ (value ("window.maximize")->getIntValue (), 0);

	window->setName ("Upload");
	// Unlike the state messages, this one needs no window in it: the title is taken from the
	// owner's window, and the result is 1 instead of 0.
	EXPECT_EQ (notify ("MsgWindowTitle", nullptr), 1);
	String title;
	value ("window.title")->toString (title);
	// The text is compared as UTF-16, so the string is made wide before text16 is read.
	title.makeWide ();
	EXPECT_EQ (std::u16string (title.text16 ()), u"Upload");
	EXPECT_EQ (notify ("Other", window.get ()), 0);
	window->closeWindow ();
}

TEST_F (WindowControllerTest, WithoutAWindowEditsChangeNothing)
{
	EXPECT_EQ (windowController->getWindow (), nullptr);
	edit ("window.maximize", 1);
	edit ("window.close", 1);
	// A window that lacks the style sets the value back to 0. Here there is no window to ask, so
	// the edited 1 stays.
	EXPECT_EQ (value ("window.maximize")->getIntValue (), 1) << "not even set back";

	// An owner whose window is not on the desktop.
	MessageLog otherLog;
	TRefHolder<LogController> stranger (new LogController ("x", otherLog), false);
	windowController->setOwnerController (stranger.get ());
	EXPECT_EQ (windowController->getWindow (), nullptr);
	// The title message still counts as handled, and the title comes out empty.
	EXPECT_EQ (notify ("MsgWindowTitle", nullptr), 1);
	String title;
	value ("window.title")->toString (title);
	EXPECT_TRUE (title.isEmpty ());
}
