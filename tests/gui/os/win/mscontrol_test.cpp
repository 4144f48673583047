// Native controls inside a framework window's native window: the kinds made
// for the framework controls, clicks and values, visibility, focus.

#include "gui/os/win/mscontrol.h"

#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/controls/uscrollbar.h"
#include "gui/controls/utextbutton.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/msbuttons.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/msprogressbar.h"
#include "gui/os/win/msscrollbar.h"
#include "gui/os/win/mswindow.h"

#include "base/fonetimesaved.h"
#include "platformstatekept.h"
#include "isolatedworld.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Default constructible, so the fixture can hold it as a plain member.
class PlainController: public UController
{
public:
	PlainController () : UController (1) {}
};

// Notes the messages it is sent.
class ControlWindow: public UWindow
{
public:
	ControlWindow () : UWindow (URect (0, 0, 300, 200), 0, "Controls") { setFrame (URect (50, 40, 350, 240), false); }
	int32 getWindowType () const override { return kFloating; }
	int32 handleMessage (FMessage* message) override
	{
		// Noted before UWindow handles it, so the list keeps the order of arrival even if the base
		// class sends further messages.
		messages.push_back (message->getMessageID ());
		return UWindow::handleMessage (message);
	}
	using UWindow::setWindowFlag;
	// Tests clear this right before a gesture, so that messages from showing the window or placing
	// controls do not enter the comparison.
	std::vector<std::string> messages;
};

// Class names compare without case: the system registers "Button", a program
// may ask for "BUTTON".
std::u16string classOf (HWND handle)
{
	// Zeroed, so a failed call gives an empty name; at most 63 characters are kept.
	char16 name[64] = {};
	GetClassNameW (handle, name, 64);
	std::u16string upper (name);
	// Folds a to z only, which is enough for the class names compared here.
	for (char16& c : upper)
		if (c >= u'a' && c <= u'z')
			c = char16 (c - u'a' + u'A');
	return upper;
}

std::u16string textOf (HWND handle)
{
	char16 text[64] = {};
	GetWindowTextW (handle, text, 64);
	return text;
}

// GetWindowLongW returns a signed value; the cast lets it be masked and compared with the unsigned
// style constants.
DWORD styleOf (HWND handle)
{
	return static_cast<DWORD> (GetWindowLongW (handle, GWL_STYLE));
}

// A shown framework window with a native window, holding a box view that
// the controls go into.
class NativeControlTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		// The controller is a member, so its start has already made the frame window. Without that
		// window's timer no idle pass runs while a test pumps messages.
		KillTimer (frameWindow, kFrameTimerID);
		MsWindow::setMaker (nullptr);
		window = new ControlWindow;
		box = new UView (URect (10, 10, 290, 190), "box");
		window->addView (box);
		// The native handle exists only once the window is shown, and controls get their native
		// windows from it, so this must come before any control is placed.
		ASSERT_TRUE (window->show ());
		handle = window->getNativeHandle ();
		ASSERT_NE (handle, nullptr);
	}
	// The focus goes first, while the focused control still exists; then the window leaves the
	// desktop, and last the test gives up its own reference.
	void TearDown () override
	{
		gDesktop->clearFocus ();
		gDesktop->removeWindow (window);
		window->release ();
	}

	// The control placed in the box, attached with its native control.
	template <class T>
	T* place (T* control)
	{
		// The box takes over the caller's reference: a placed control is not released by the test
		// unless removeView has taken it out first.
		box->addView (control);
		return control;
	}
	// Goes from the framework control to its native interface, then to the MsControl behind it,
	// then to the window. Null when there is no such object, so tests assert on the result before
	// using it.
	static HWND nativeOf (UPlatformControl* control)
	{
		MsControl* object = MsControl::fromPlatformControl (control->getNativeControl ());
		return object ? object->getWindow () : nullptr;
	}

	// A controller's end runs the exit list; the lists come back for the tests after.
	OneTimeListsSaved oneTimeLists;
	PlatformStateKept platformState;
	// Declared after the two members that keep state, so it is destroyed before them: whatever its
	// end runs is over when they put things back.
	PlainController controller;
	ControlWindow* window = nullptr;
	// Held by the window, so it is not released here. It is 280 by 180 and starts at (10, 10), the
	// offset between a control's frame and its native window.
	UView* box = nullptr;
	HWND handle = nullptr;
};

} // namespace

TEST_F (NativeControlTest, EachFrameworkKindGetsItsNativeWindow)
{
	UTextButton* defaultButton = new UTextButton (URect (0, 40, 80, 62), nullptr, "Default", 0);
	// Set before the control is placed, so the default style has to be chosen when the native
	// window is created, not by a later change.
	defaultButton->setDefault (true);
	// typeMask picks the style bits that tell the kinds apart and typeBits is what they must hold.
	// A plain progress bar expects 0 under PBS_MARQUEE, a marquee bar expects the bit itself.
	struct Case
	{
		UPlatformControl* control;
		const char8* objectClass;
		std::u16string windowClass;
		DWORD typeBits;
		DWORD typeMask;
	};
	Case cases[] = {
	    {new UTextButton (URect (0, 0, 80, 22), nullptr, "OK", 0), "MsTextButton", u"BUTTON", BS_PUSHBUTTON, BS_TYPEMASK},
	    {defaultButton, "MsTextButton", u"BUTTON", BS_DEFPUSHBUTTON, BS_TYPEMASK},
	    {new UPlatformCheckBox (URect (0, 70, 80, 90), nullptr, "Check"), "MsCheckBox", u"BUTTON", BS_AUTOCHECKBOX,
	     BS_TYPEMASK},
	    {new UPlatformRadioButton (URect (0, 100, 80, 120), nullptr, "Radio"), "MsRadioButton", u"BUTTON",
	     BS_RADIOBUTTON, BS_TYPEMASK},
	    {new UPlatformProgressBar (URect (100, 0, 200, 16), nullptr, 0), "MsProgressBar", u"MSCTLS_PROGRESS32", 0,
	     PBS_MARQUEE},
	    {new UPlatformProgressBar (URect (100, 30, 200, 46), nullptr, UPlatformProgressBar::kMarquee), "MsProgressBar",
	     u"MSCTLS_PROGRESS32", PBS_MARQUEE, PBS_MARQUEE},
	};
	for (const Case& c : cases)
	{
		place (c.control);
		SCOPED_TRACE (c.objectClass);
		MsControl* object = MsControl::fromPlatformControl (c.control->getNativeControl ());
		ASSERT_NE (object, nullptr);
		EXPECT_STREQ (object->className (), c.objectClass);
		HWND native = object->getWindow ();
		ASSERT_NE (native, nullptr);
		// The way back from handle to object must give the same object, since window messages
		// carry only the handle.
		EXPECT_EQ (MsControl::fromHandle (native), object);
		// The parent is the framework window itself; the box in between has no native window of
		// its own.
		EXPECT_EQ (GetParent (native), handle);
		EXPECT_EQ (classOf (native), c.windowClass);
		EXPECT_EQ (textOf (native), std::u16string (c.control->getName ().text16 ()));
		// Compared with both bits together, because a bare non-zero test would pass with just one
		// of them set.
		EXPECT_EQ (styleOf (native) & (WS_CHILD | WS_VISIBLE), static_cast<DWORD> (WS_CHILD | WS_VISIBLE));
		EXPECT_EQ (styleOf (native) & c.typeMask, c.typeBits);
		// With this style the system does not send the parent WM_PARENTNOTIFY when the child is
		// created or destroyed.
		EXPECT_TRUE (GetWindowLongW (native, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
		// In window coordinates: the box is at (10, 10).
		RECT r {};
		GetWindowRect (native, &r);
		// GetWindowRect gives screen coordinates. Passing the rectangle as 2 points converts both
		// corners; the check box with its frame at (0, 70) must then be at (10, 80).
		MapWindowPoints (nullptr, handle, reinterpret_cast<POINT*> (&r), 2);
		const Rect& f = c.control->getFrame ().rect;
		EXPECT_EQ (r.left, f.left + 10);
		EXPECT_EQ (r.top, f.top + 10);
		EXPECT_EQ (r.right - r.left, f.getWidth ());
	}
}

TEST_F (NativeControlTest, ControlsOfNoNativeKindOrWithoutNativeWindowGetNone)
{
	// The base class names no native kind. Adding it to a shown window still leaves it unattached,
	// and the direct call gives null as well.
	UPlatformControl* plain = new UPlatformControl (URect (0, 0, 50, 50), "plain", nullptr, 0);
	box->addView (plain);
	EXPECT_FALSE (plain->isAttached ());
	EXPECT_EQ (createPlatformControl (plain, URect (0, 0, 50, 50)), nullptr);

	// A window that was never shown has no native handle.
	ControlWindow hidden;
	UTextButton* button = new UTextButton (URect (0, 0, 50, 20), nullptr, "OK", 0);
	hidden.addView (button);
	EXPECT_EQ (createPlatformControl (button, URect (0, 0, 50, 20)), nullptr);
	EXPECT_EQ (createPlatformControl (nullptr, URect (0, 0, 50, 20)), nullptr);
}

TEST_F (NativeControlTest, ButtonsAreSubclassedWithOneSavedClassProcedure)
{
	WNDCLASSW buttonClass {};
	ASSERT_TRUE (GetClassInfoW (nullptr, u"BUTTON", &buttonClass));
	UPlatformControl* buttons[] = {
	    place (new UPlatformRadioButton (URect (0, 0, 80, 20), nullptr, "One")),
	    place (new UPlatformRadioButton (URect (0, 30, 80, 50), nullptr, "Two")),
	    place (new UTextButton (URect (0, 60, 80, 82), nullptr, "Push", 0)),
	};
	// The saved procedure must be the system's own even after three buttons were subclassed. Were
	// it buttonProc, passing a message on would call itself without end.
	EXPECT_EQ (MsControl::getButtonClassProc (), buttonClass.lpfnWndProc);
	for (UPlatformControl* button : buttons)
	{
		HWND native = nativeOf (button);
		EXPECT_EQ (reinterpret_cast<WNDPROC> (GetWindowLongPtrW (native, GWLP_WNDPROC)), &MsControl::buttonProc);
	}
	// The class procedure still does the work: the radio shows its value.
	UIntValue* on = new UIntValue (0, 1);
	on->setIntValue (1);
	// The value goes straight to the second radio button and belongs to neither control, so the
	// first must stay unchecked. BM_GETCHECK is answered by the class procedure, which shows that
	// buttonProc passes messages on.
	buttons[1]->getNativeControl ()->valueChanged (on);
	on->release ();
	EXPECT_EQ (SendMessageW (nativeOf (buttons[1]), BM_GETCHECK, 0, 0), BST_CHECKED);
	EXPECT_EQ (SendMessageW (nativeOf (buttons[0]), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// Runs the same two clicks over the ranges 0 to 1 and 3 to 7. The second range shows that the
// click writes the range's own ends, 7 and then 3, and not 1 and 0.
TEST_F (NativeControlTest, CheckBoxClicksToggleBetweenMinimumAndMaximum)
{
	struct Range
	{
		int32 minimum;
		int32 maximum;
	};
	int32 row = 0;
	for (Range range : {Range {0, 1}, Range {3, 7}})
	{
		SCOPED_TRACE (range.minimum);
		UIntValue* value = new UIntValue (range.minimum, range.maximum);
		UPlatformCheckBox* box_ = place (new UPlatformCheckBox (URect (0, row, 80, row + 20), value, "Check"));
		// The controls of earlier passes stay in the box; with 20 high rows set 30 apart they do
		// not overlap.
		row += 30;
		HWND native = nativeOf (box_);
		ASSERT_NE (native, nullptr);

		// The click goes through the parent's WM_COMMAND to the object.
		SendMessageW (native, BM_CLICK, 0, 0);
		EXPECT_EQ (value->getIntValue (), range.maximum);
		EXPECT_EQ (SendMessageW (native, BM_GETCHECK, 0, 0), BST_CHECKED);
		EXPECT_EQ (gDesktop->getFocusView (), box_) << "the clicked control takes the focus";
		SendMessageW (native, BM_CLICK, 0, 0);
		EXPECT_EQ (value->getIntValue (), range.minimum);
		// The box showed its own toggle first; it shows the value again: a
		// minimum other than 0 still counts as checked.
		EXPECT_EQ (SendMessageW (native, BM_GETCHECK, 0, 0), range.minimum ? BST_CHECKED : BST_UNCHECKED);
		value->release ();
	}
}

// Besides the value, a native click has to leave the controller with a mouse position and button,
// as if the framework itself had seen the click.
TEST_F (NativeControlTest, ClickRecordsALeftClickAtTheControlAndSetsOne)
{
	UIntValue* value = new UIntValue (0, 1);
	UTextButton* button = place (new UTextButton (URect (20, 30, 100, 52), value, "OK", 0));
	UIntValue* radioValue = new UIntValue (0, 1);
	UPlatformRadioButton* radio = place (new UPlatformRadioButton (URect (20, 60, 100, 80), radioValue, "Radio"));
	SendMessageW (nativeOf (button), BM_CLICK, 0, 0);
	EXPECT_EQ (value->getIntValue (), 1);
	// The control's own top left corner, turned into screen coordinates: this is the position
	// recorded, wherever the real pointer is.
	UPoint origin (0, 0);
	button->localToScreen (origin);
	EXPECT_EQ (gController->getMousePosition (), origin.point);
	EXPECT_EQ (gController->getMouseButtons (), 1);

	SendMessageW (nativeOf (radio), BM_CLICK, 0, 0);
	EXPECT_EQ (radioValue->getIntValue (), 1);
	// A check box would go back to 0 here; the radio button must keep 1.
	SendMessageW (nativeOf (radio), BM_CLICK, 0, 0);
	EXPECT_EQ (radioValue->getIntValue (), 1) << "a radio button is only ever set";

	// A disabled control does not take the focus, the value is still set.
	gDesktop->clearFocus ();
	// The first click left 1 behind. Without this reset the check after clicked () would pass even
	// if nothing was set.
	value->setIntValue (0);
	button->setEnabled (false);
	// Called on the object directly, since the native button is disabled by now.
	MsControl::fromPlatformControl (button->getNativeControl ())->clicked ();
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_NE (gDesktop->getFocusView (), button);
	value->release ();
	radioValue->release ();
}

TEST_F (NativeControlTest, DefaultButtonStyleFollowsTheFlag)
{
	UTextButton* button = place (new UTextButton (URect (0, 0, 80, 22), nullptr, "OK", 0));
	HWND native = nativeOf (button);
	EXPECT_EQ (styleOf (native) & BS_TYPEMASK, static_cast<DWORD> (BS_PUSHBUTTON));
	// Here the native window already exists, so the flag has to change the style of a living
	// button, in both directions.
	button->setDefault (true);
	EXPECT_EQ (styleOf (native) & BS_TYPEMASK, static_cast<DWORD> (BS_DEFPUSHBUTTON));
	button->setDefault (false);
	EXPECT_EQ (styleOf (native) & BS_TYPEMASK, static_cast<DWORD> (BS_PUSHBUTTON));
	// Being able to be the default is separate from being it: the flag was just cleared.
	EXPECT_TRUE (button->canBeDefaultControl ());
}

TEST_F (NativeControlTest, ProgressShowsThePercentOfTheValueOrStepsInMarquee)
{
	struct Case
	{
		int32 minimum;
		int32 maximum;
		int32 value;
		LRESULT position;
	};
	// The position is (value - minimum) * 100 / (maximum - minimum), rounded: -10 to 10 at 7 gives
	// 17 * 100 / 20 = 85, and 0 to 3 at 2 gives 66.7, shown as 67. The empty range 5 to 5 must
	// give 0 instead of dividing by zero.
	for (Case c : {Case {0, 100, 0, 0}, Case {0, 200, 100, 50}, Case {5, 5, 5, 0}, Case {-10, 10, 7, 85},
	               Case {0, 3, 2, 67}})
	{
		SCOPED_TRACE (c.maximum);
		UIntValue* value = new UIntValue (c.minimum, c.maximum);
		value->setIntValue (c.value);
		UPlatformProgressBar* bar = place (new UPlatformProgressBar (URect (0, 0, 100, 16), value, 0));
		EXPECT_EQ (SendMessageW (nativeOf (bar), PBM_GETPOS, 0, 0), c.position);
		// Taken out before it is released, so each pass starts with an empty place and the box
		// keeps no pointer to the old bar.
		box->removeView (bar);
		bar->release ();
		value->release ();
	}

	UIntValue* value = new UIntValue (0, 100);
	UPlatformProgressBar* bar = place (new UPlatformProgressBar (URect (0, 0, 100, 16), value, 0));
	HWND native = nativeOf (bar);
	auto* object = static_cast<MsProgressBar*> (MsControl::fromPlatformControl (bar->getNativeControl ()));
	bar->setStyle (UPlatformProgressBar::kMarquee);
	EXPECT_TRUE (object->isMarquee ());
	EXPECT_TRUE (styleOf (native) & PBS_MARQUEE);
	// Only the difference matters: in marquee a value change moves the bar by a step, and the
	// value itself, 90, must not show up as the position.
	LRESULT before = SendMessageW (native, PBM_GETPOS, 0, 0);
	value->setIntValue (90);
	object->valueChanged (value);
	EXPECT_NE (SendMessageW (native, PBM_GETPOS, 0, 0), before) << "one step";
	EXPECT_NE (SendMessageW (native, PBM_GETPOS, 0, 0), 90);
	bar->setStyle (0);
	EXPECT_FALSE (styleOf (native) & PBS_MARQUEE);
	// Clearing the style does not have to move the bar; the next value change must show the
	// percent again, 90 of 0 to 100.
	object->valueChanged (value);
	EXPECT_EQ (SendMessageW (native, PBM_GETPOS, 0, 0), 90);
	value->release ();
}

TEST_F (NativeControlTest, ControlOutOfSightIsHiddenAndShownWhenBack)
{
	UTextButton* button = place (new UTextButton (URect (10, 10, 90, 32), nullptr, "OK", 0));
	HWND native = nativeOf (button);
	ASSERT_TRUE (IsWindowVisible (native));
	// Moved past the box's right edge (the box is 280 wide).
	button->getFrame ().rect = Rect (300, 10, 380, 32);
	// The frame was written directly, which tells nobody; moved () is what passes the new place on
	// to the native window.
	button->moved ();
	EXPECT_FALSE (IsWindowVisible (native));
	// A second move while still out of sight must not bring the window back.
	button->moved ();
	EXPECT_FALSE (IsWindowVisible (native));
	// Partly in sight again.
	button->getFrame ().rect = Rect (250, 10, 330, 32);
	// From 250 to 330 in a box 280 wide, 30 of the 80 units are in sight, which is enough to show
	// the control.
	button->moved ();
	EXPECT_TRUE (IsWindowVisible (native));
	RECT r {};
	GetWindowRect (native, &r);
	MapWindowPoints (nullptr, handle, reinterpret_cast<POINT*> (&r), 2);
	// The frame's 250 plus the box's 10.
	EXPECT_EQ (r.left, 260);
}

// Checks both directions: the system moving the focus between windows, and the framework moving it
// between views.
TEST_F (NativeControlTest, NativeFocusAndFrameworkFocusFollowEachOther)
{
	UTextButton* button = place (new UTextButton (URect (0, 0, 80, 22), nullptr, "OK", 0));
	UPlatformCheckBox* check = place (new UPlatformCheckBox (URect (0, 30, 80, 50), nullptr, "Check"));
	HWND native = nativeOf (button);

	// SetFocus notifies the windows before it returns, so the framework focus can be checked
	// without pumping messages.
	SetFocus (native);
	EXPECT_EQ (gDesktop->getFocusView (), button);
	SetFocus (nativeOf (check));
	EXPECT_EQ (gDesktop->getFocusView (), check);
	EXPECT_EQ (GetFocus (), nativeOf (check));
	SetFocus (handle);
	EXPECT_EQ (gDesktop->getFocusView (), nullptr) << "the native focus left the control";

	// The framework focus moves the native focus; releasing it hands it to
	// the holding window.
	button->takeFocus ();
	EXPECT_EQ (GetFocus (), native);
	button->getNativeControl ()->releaseFocus ();
	EXPECT_EQ (GetFocus (), handle);
	// Not focused: releasing changes nothing.
	SetFocus (nativeOf (check));
	// The check box holds the focus now. If the button released it without looking, the focus
	// would be taken from another control.
	button->getNativeControl ()->releaseFocus ();
	EXPECT_EQ (GetFocus (), nativeOf (check));
}

TEST_F (NativeControlTest, TextEnabledStateAndLifetimeReachTheWindow)
{
	UTextButton* button = place (new UTextButton (URect (0, 0, 80, 22), nullptr, "OK", 0));
	HWND native = nativeOf (button);
	button->setName ("Cancel");
	EXPECT_EQ (textOf (native), u"Cancel");
	button->setEnabled (false);
	EXPECT_FALSE (IsWindowEnabled (native));
	button->setEnabled (true);
	EXPECT_TRUE (IsWindowEnabled (native));

	// A copy made by the class machinery shares the window but does not end it.
	MsControl* object = MsControl::fromPlatformControl (button->getNativeControl ());
	// The copy holds the same window handle, so its end must not destroy the window that the first
	// object still uses.
	CmObject* copy = object->clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (static_cast<MsControl*> (copy)->getWindow (), native);
	copy->release ();
	EXPECT_TRUE (IsWindow (native));

	// removeView gives the reference back and release drops it; the native window must be gone
	// after both.
	box->removeView (button);
	button->release ();
	EXPECT_FALSE (IsWindow (native)) << "the native control goes with the framework control";
}

TEST_F (NativeControlTest, ButtonSizeFitsTheTitleInTheSchemeFont)
{
	UScheme* scheme = UScheme::currentOrDefault ();
	UFont label (scheme ? scheme->getFont (1) : UFont ());
	// Measured when the test runs, so the expected widths hold for whatever font the scheme gives.
	int32 titleWidth = label.getStringWidth (u"Save");

	// These controls are in no window: the size is worked out from title and font without any
	// native control.
	UTextButton button (URect (0, 0, 10, 24), nullptr, "Save", 0);
	UPlatformCheckBox check (URect (0, 0, 10, 18), nullptr, "Save");
	UPlatformRadioButton radio (URect (0, 0, 10, 16), nullptr, "Save");
	UPlatformProgressBar bar (URect (0, 0, 10, 16), nullptr, 0);
	struct Case
	{
		UControl* control;
		int32 width;
		int32 height;
	};
	// The width is the title's plus 25 for a push button or 20 for the other two; the height is
	// the one the control already has, here 24, 18 and 16.
	for (Case c : {Case {&button, titleWidth + 25, 24}, Case {&check, titleWidth + 20, 18},
	               Case {&radio, titleWidth + 20, 16}})
	{
		// Starts at 1 by 1. The corner (5, 7) must stay, while right and bottom are replaced.
		URect rect (5, 7, 6, 8);
		ASSERT_TRUE (getPlatformButtonSize (c.control, rect));
		EXPECT_EQ (rect.rect, Rect (5, 7, 5 + c.width, 7 + c.height));
	}
	URect rect (5, 7, 6, 8);
	// A progress bar has no such size: the call refuses and leaves the rectangle as it was.
	EXPECT_FALSE (getPlatformButtonSize (&bar, rect));
	EXPECT_EQ (rect.rect, Rect (5, 7, 6, 8));
}

namespace {

// SB_CTL because the handle is the bar itself, not a window with bars at its edges. The size must
// be filled in before the call; if the call fails, the zeros remain.
SCROLLINFO scrollInfoOf (HWND bar)
{
	SCROLLINFO info {};
	info.cbSize = sizeof (info);
	info.fMask = SIF_ALL;
	GetScrollInfo (bar, SB_CTL, &info);
	return info;
}

// Empties the queue and returns without waiting for more.
void pump ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}

} // namespace

// A gesture runs from the first scroll code to SB_ENDSCROLL. Meanwhile the bar leads and the value
// follows; outside a gesture, the value leads.
TEST_F (NativeControlTest, ScrollGestureMovesTheValueAndTellsTheWindowOnce)
{
	UScrollValue* value = new UScrollValue;
	// nMax has to be 100 + 10 - 1 = 109, since Windows lets the position go no further than nMax -
	// nPage + 1, which is then 100. A page code moves by the scroll step of 20, not by the page
	// size of 10.
	value->setMaxValue (100);
	value->setPageSize (10);
	value->setLineSize (2);
	value->setScrollStep (20);
	UScrollBar* bar = place (new UScrollBar (URect (0, 0, 16, 150), UScrollBar::kVertical, value));
	HWND native = nativeOf (bar);
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (classOf (native), u"SCROLLBAR");
	EXPECT_TRUE (styleOf (native) & SBS_VERT);
	SCROLLINFO info = scrollInfoOf (native);
	EXPECT_EQ (info.nMin, 0);
	EXPECT_EQ (info.nMax, 109) << "the last position shows a whole page";
	EXPECT_EQ (info.nPage, 10u);
	EXPECT_EQ (info.nPos, 0);

	// A scroll bar control reports to its parent with its own handle in lParam, so the codes go to
	// the framework window, which has to find the bar.
	auto send = [&] (WPARAM code) {
		return SendMessageW (handle, WM_VSCROLL, code, reinterpret_cast<LPARAM> (native));
	};
	window->messages.clear ();
	EXPECT_EQ (send (SB_LINEUP), 0);
	EXPECT_EQ (value->getIntValue (), 0) << "nothing above the minimum";
	send (SB_LINEDOWN);
	EXPECT_EQ (value->getIntValue (), 2);
	send (SB_PAGEDOWN);
	EXPECT_EQ (value->getIntValue (), 22);
	EXPECT_EQ (scrollInfoOf (native).nPos, 22) << "the bar follows its own gesture at once";
	// Three codes were sent, but the window hears of the start of the gesture just once.
	EXPECT_EQ (window->messages, (std::vector<std::string> {"VerticalScroll"}));

	// During the gesture the framework does not move the bar.
	value->setIntValue (50);
	bar->objectChanged (value, UValue::kChanged);
	EXPECT_EQ (scrollInfoOf (native).nPos, 22);
	// Ending the gesture sends ScrollDone. The bar takes up the value 50 at the next
	// objectChanged, which is no longer held off.
	send (SB_ENDSCROLL);
	EXPECT_EQ (window->messages, (std::vector<std::string> {"VerticalScroll", "ScrollDone"}));
	bar->objectChanged (value, UValue::kChanged);
	EXPECT_EQ (scrollInfoOf (native).nPos, 50);

	struct Case
	{
		int32 start;
		WPARAM code;
		int32 result;
	};
	// Results stay inside the range: 90 + 20 stops at 100 and 10 - 20 at 0. For SB_THUMBPOSITION
	// the position in the high word is 0 here, yet the value stays at 50; the unknown code 99
	// changes nothing either.
	for (Case c : {Case {50, SB_LINEUP, 48}, Case {50, SB_PAGEUP, 30}, Case {50, SB_PAGEDOWN, 70},
	               Case {90, SB_PAGEDOWN, 100}, Case {10, SB_PAGEUP, 0}, Case {50, SB_TOP, 0},
	               Case {50, SB_BOTTOM, 100}, Case {50, SB_THUMBPOSITION, 50}, Case {50, 99, 50}})
	{
		SCOPED_TRACE (c.code);
		value->setIntValue (c.start);
		bar->objectChanged (value, UValue::kChanged);
		send (c.code);
		EXPECT_EQ (value->getIntValue (), c.result);
		EXPECT_EQ (scrollInfoOf (native).nPos, c.result);
		// Without this the gesture would go on and the next pass could not move the bar to its
		// start.
		send (SB_ENDSCROLL);
	}
	value->release ();
}

TEST_F (NativeControlTest, AnEmptyRangeDisablesTheNativeBarUntilItGrows)
{
	UScrollValue* value = new UScrollValue;
	// With a maximum of 0 there is nowhere to scroll, although the page size is 10; the native bar
	// must follow by being disabled.
	value->setMaxValue (0);
	value->setPageSize (10);
	UScrollBar* bar = place (new UScrollBar (URect (0, 0, 16, 150), UScrollBar::kVertical, value));
	HWND native = nativeOf (bar);
	ASSERT_NE (native, nullptr);
	EXPECT_FALSE (IsWindowEnabled (native));
	value->setMaxValue (100);
	// The change of range is passed on by hand; it must both enable the bar and set its new end.
	bar->objectChanged (value, UValue::kChanged);
	EXPECT_TRUE (IsWindowEnabled (native));
	EXPECT_EQ (scrollInfoOf (native).nMax, 109);
	value->release ();
}

TEST_F (NativeControlTest, DraggingTheThumbTracksTheValueInOneGesture)
{
	UScrollValue* value = new UScrollValue;
	value->setMaxValue (100);
	value->setPageSize (10);
	UScrollBar* bar = place (new UScrollBar (URect (20, 0, 170, 16), UScrollBar::kHorizontal, value));
	HWND native = nativeOf (bar);
	ASSERT_NE (native, nullptr);
	RECT r {};
	GetWindowRect (native, &r);
	window->messages.clear ();
	LONG y = (r.top + r.bottom) / 2;
	// The thumb starts right of the left arrow (at most as long as the bar is high).
	// A press on it starts the bar's tracking, which holds a message loop of its
	// own until the button goes up: the whole gesture is queued before it runs.
	testing_::moveMouseTo (r.left + 16 + 3, y);
	testing_::pressMouseButton (testing_::MouseButton::left);
	testing_::moveMouseTo (r.left + 16 + 43, y);
	testing_::releaseMouseButton (testing_::MouseButton::left);
	pump ();
	// How far a drag of 40 units leads depends on the length of the track and thumb, so the test
	// asks only that the value moved and that the bar agrees with it.
	int32 tracked = value->getIntValue ();
	EXPECT_GT (tracked, 0);
	EXPECT_EQ (scrollInfoOf (native).nPos, tracked);
	EXPECT_EQ (window->messages, (std::vector<std::string> {"HorizontalScroll", "ScrollDone"}));

	// Codes from a bar that went with its control reach no object.
	box->removeView (bar);
	// The handle is from before the removal. The window must find no object for it and answer 0,
	// not reach a control that is gone.
	EXPECT_EQ (SendMessageW (handle, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM> (native)), 0);
	bar->release ();
	value->release ();
}

namespace {

// A font face that offers its Windows description, or refuses to, or
// describes a font that cannot be made.
class FakeFace: public FObject, public INativeFontFace
{
public:
	enum Kind
	{
		kDescribed,
		kNoDescription,
		kFailing
	};
	explicit FakeFace (Kind kind, const char16* faceName = u"Arial") : kind (kind), faceName (faceName) {}
	// Both accepted ids give the same pointer, with a reference added that the caller has to
	// release. A face of kNoDescription still answers as IFontFace, so it is usable but offers no
	// description.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (iid && (IFontFace::iid == iid || (kind != kNoDescription && INativeFontFace::iid == iid)))
		{
			addRef ();
			*obj = static_cast<INativeFontFace*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// Both base classes declare the counting methods; forwarding them leaves one count for the
	// object, whichever pointer is used.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	IFontDescription* getDescription () override { return nullptr; }
	tresult getMetrics (double metrics[4]) override
	{
		metrics[0] = metrics[1] = metrics[2] = metrics[3] = 10;
		return kResultOk;
	}
	double getSize () override { return 14; }
	int32 getStyle () override { return 0; }
	tresult getTextWidth (const char16*, double* width) override
	{
		*width = 10;
		return kResultOk;
	}
	tresult getLogFont (LOGFONTW* font) override
	{
		if (kind == kFailing)
			return kResultFalse;
		// A negative height asks Windows for a character height, here 14, without the internal
		// leading; it matches getSize ().
		font->lfHeight = -14;
		// Stops one short of LF_FACESIZE and writes no terminator, so it counts on a structure
		// that was zeroed beforehand.
		for (int i = 0; faceName[i] && i < LF_FACESIZE - 1; i++)
			font->lfFaceName[i] = faceName[i];
		return kResultOk;
	}
	Kind kind;
	const char16* faceName;
};

} // namespace

TEST_F (NativeControlTest, FontFromTheFaceDescriptionReplacesThePreviousOne)
{
	UTextButton* button = place (new UTextButton (URect (0, 0, 80, 22), nullptr, "OK", 0));
	MsControl* object = MsControl::fromPlatformControl (button->getNativeControl ());
	HWND native = object->getWindow ();

	// Drops the test's reference to the face, and the UFont ends with the lambda. What stays in
	// the control afterwards is the native font made from them.
	auto apply = [&] (FakeFace::Kind kind) {
		FakeFace* face = new FakeFace (kind);
		UFont font;
		font.setPlatformFace (face);
		face->release ();
		object->setFont (font);
	};
	apply (FakeFace::kDescribed);
	HFONT first = object->getFont ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (reinterpret_cast<HFONT> (SendMessageW (native, WM_GETFONT, 0, 0)), first);
	LOGFONTW made {};
	// Reads the description back from the font itself: -14 can be seen to come from the face.
	ASSERT_NE (GetObjectW (first, sizeof (made), &made), 0);
	EXPECT_EQ (made.lfHeight, -14);

	for (FakeFace::Kind kind : {FakeFace::kNoDescription, FakeFace::kFailing})
	{
		apply (kind);
		EXPECT_EQ (object->getFont (), first) << "the font in place stays";
	}
	// The same description again must still give a new font, and the control must be told of it
	// before the old one is deleted.
	apply (FakeFace::kDescribed);
	HFONT second = object->getFont ();
	EXPECT_NE (second, first);
	EXPECT_EQ (reinterpret_cast<HFONT> (SendMessageW (native, WM_GETFONT, 0, 0)), second);
	EXPECT_EQ (GetObjectType (first), 0u) << "the replaced font is deleted";
}

TEST_F (NativeControlTest, MovedControlIsRepaintedAtOnceUnlessTheWindowDefersIt)
{
	UTextButton* button = place (new UTextButton (URect (0, 0, 80, 22), nullptr, "OK", 0));
	HWND native = nativeOf (button);
	// Painting left over from the creation of the button is done first; otherwise an update area
	// would be found without any move.
	pump ();
	// Tells whether the button still has an area to paint after a move. It starts from both flags
	// cleared, so the result does not depend on the call before.
	auto pendingAfterMove = [&] (uint32 flags) {
		window->setWindowFlag (0x1 | 0x10, false);
		window->setWindowFlag (flags, true);
		Rect& frame = button->getFrame ().rect;
		// Another 5 to the right each time, so that moved () has a real change to pass on.
		frame = Rect (frame.left + 5, frame.top, frame.right + 5, frame.bottom);
		button->moved ();
		RECT r {};
		// FALSE asks about the waiting area without erasing the background.
		return GetUpdateRect (native, &r, FALSE) != FALSE;
	};
	EXPECT_FALSE (pendingAfterMove (0x1)) << "painted at once";
	EXPECT_TRUE (pendingAfterMove (0x1 | 0x10)) << "invalidated, painted later";
	window->setWindowFlag (0x1 | 0x10, false);
}
