// The built alert box in a window on the stand-in: its pixels show the
// buttons with their titles and the message text.

#include "gui/skin/uiwizard.h"

#include "gui/app/icontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uctrler.h"
#include "gui/app/ucontrol.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/utextview.h"

#include "../os/win/isolatedworld.h"
#include "alertboxtemplate.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Kept without an alpha byte because Shot::at masks that byte off; the test adds 0xFF000000 where
// it needs an opaque brush colour.
constexpr uint32_t kBackground = 0xD4D0C8u;

class PlainController: public UController
{
public:
	PlainController () : UController (1) {}
};

// Answers as the alert does: the conditions, the values, the message view,
// and the button titles while the views pass by.
class AlertLikeController: public IController
{
public:
	AlertLikeController ()
	{
		// The map holds the creation reference of both values, and the destructor gives it back.
		values["button1"] = new UIntValue (0, 1);
		values["button2"] = new UIntValue (0, 1);
	}
	~AlertLikeController ()
	{
		for (auto& entry : values)
			entry.second->release ();
	}

	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	// The controller lives on the test's stack, so references are not counted and a release never
	// deletes it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	// With one condition true, the check box and the third button stay out, which is why the test
	// expects exactly two buttons.
	bool checkCondition (const char8* name) override { return std::string (name) == "hasButton2"; }
	CmObject* getObject (const char8* name) override
	{
		auto it = values.find (name);
		return it == values.end () ? nullptr : it->second;
	}
	// Replaces the view named "message" and returns null for the others, which leaves them to the
	// builder. The pointer kept in message belongs to the view tree and is valid as long as that
	// tree.
	UView* createView (UIViewElement* element, UIDescription*) override
	{
		if (element->getName () != "message")
			return nullptr;
		URect rect;
		element->getSizeRect (rect);
		message = new UTextView (rect, "Upload finished", 0x4001, nullptr, 800);
		return message;
	}
	UView* processView (UView* view, UIViewElement*) override
	{
		if (view->isKindOf ("UControl"))
		{
			// A button is recognised by the value object it carries, the same pointer that
			// getObject handed out, so this does not depend on the order in which the views
			// arrive.
			UValue* value = static_cast<UControl*> (view)->getValue ();
			if (value == values["button1"])
				view->setName ("OK");
			else if (value == values["button2"])
				view->setName ("Cancel");
		}
		return view;
	}

	std::map<std::string, UValue*> values;
	UView* message = nullptr;
};

class AlertWindow: public UWindow
{
public:
	// The base gets the size at the origin, then setFrame moves the window to 40,40 with the size
	// unchanged: a 200 by 100 rectangle ends as 40,40,240,140.
	explicit AlertWindow (const URect& rect) : UWindow (URect (0, 0, rect.rect.getWidth (), rect.rect.getHeight ()), 0, "Alert")
	{
		setFrame (URect (40, 40, 40 + rect.rect.getWidth (), 40 + rect.rect.getHeight ()), false);
	}
	int32 getWindowType () const override { return kFloating; }
};

void paintAll ()
{
	MSG message;
	// PeekMessageW returns at once when nothing waits, so the loop ends with the queue drained
	// instead of blocking. Painting happens in here, so the pixels must be read afterwards.
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}

// The view's rectangle in the window's client coordinates.
Rect inWindow (UView* view)
{
	Rect r (view->getFrame ().rect);
	// A frame is relative to its parent, so each ancestor below the window adds its left and top.
	// Right and bottom get the same offsets, which keeps the size: 5..75 inside a parent at 10
	// becomes 15..85.
	for (UView* p = view->getParent (); p && !p->isKindOf ("UWindow"); p = p->getParent ())
	{
		r.left += p->getFrame ().rect.left;
		r.right += p->getFrame ().rect.left;
		r.top += p->getFrame ().rect.top;
		r.bottom += p->getFrame ().rect.top;
	}
	return r;
}

// Walks depth first and appends in child order, so the buttons come out in the order of the
// template and the first one is "OK".
void collectButtons (UView* view, std::vector<UView*>& found)
{
	for (UView* child : view->getSubviews ())
	{
		if (child->isKindOf ("UTextButton"))
			found.push_back (child);
		collectButtons (child, found);
	}
}

struct Shot
{
	std::vector<uint32_t> pixels;
	int width = 0;
	int height = 0;

	// Pixels lie row by row, and x and y must be inside the image, since the index is not checked.
	uint32_t at (int x, int y) const { return pixels[static_cast<size_t> (y) * width + x] & 0xFFFFFFu; }
	// Pixels of the rectangle (inset) that are neither the background nor
	// the given face colour.
	int countOther (const Rect& r, int inset, uint32_t face) const
	{
		// The right and bottom edges are exclusive and also cut at the image size. A 70 by 22
		// rectangle with inset 4 scans 62 by 14 pixels.
		int count = 0;
		for (int y = r.top + inset; y < r.bottom - inset && y < height; y++)
			for (int x = r.left + inset; x < r.right - inset && x < width; x++)
				if (at (x, y) != kBackground && at (x, y) != face)
					count++;
		return count;
	}
};

} // namespace

TEST (AlertBoxWindow, TheBuiltAlertShowsItsButtonsAndItsMessage)
{
	IsolatedWorld world;
	PlainController application;
	KillTimer (frameWindow, kFrameTimerID);
	MsWindow::setMaker (nullptr);

	// The buttons take their size from the main scheme.
	UScheme* savedScheme = UScheme::getMainScheme ();
	// This reference keeps the previous scheme alive while another one is the main scheme, so that
	// it can be put back at the end.
	if (savedScheme)
		savedScheme->addRef ();
	UScheme* scheme = new UScheme;
	scheme->setMetric (UScheme::getMetricIndex ("buttonwidth"), 70);
	scheme->setMetric (UScheme::getMetricIndex ("buttonheight"), 22);
	// The message view's font; the stand-in has this face.
	scheme->setFont (1, UFont (u"Arial", 12, 0, 0, 1.0f));
	UScheme::setMainScheme (scheme);
	scheme->release ();

	UIWizard* wizard = new UIWizard;
	wizard->addDescriptionText (kAlertBox);
	AlertLikeController controller;
	// The typed null selects the overload that takes a UBaseView pointer.
	UView* root = wizard->createViewFromTemplate ("AlertBox", &controller, static_cast<UBaseView*> (nullptr));
	ASSERT_NE (root, nullptr);
	ASSERT_NE (controller.message, nullptr);

	AlertWindow* window = new AlertWindow (root->getFrame ());
	window->setBackgroundColor (UBrush (UColor (0xFF000000u | kBackground)));
	// The window already took its size from this frame, so the root moves to the origin, where it
	// fills the window from its top left corner.
	root->setFrame (URect (0, 0, root->getWidth (), root->getHeight ()), false);
	window->addView (root);
	ASSERT_TRUE (window->show ());
	HWND handle = window->getNativeHandle ();
	ASSERT_NE (handle, nullptr);
	paintAll ();

	Shot shot;
	ASSERT_TRUE (testing_::readWindowPixels (handle, shot.pixels, shot.width, shot.height));

	std::vector<UView*> buttons;
	collectButtons (root, buttons);
	ASSERT_EQ (buttons.size (), 2u);
	EXPECT_EQ (buttons[0]->getName (), "OK");
	for (UView* button : buttons)
	{
		Rect r = inWindow (button);
		// The samples below index the pixels directly, so a button reaching outside the shot has
		// to stop the test first.
		ASSERT_LE (r.right, shot.width);
		ASSERT_LE (r.bottom, shot.height);
		// The face differs from the window, and the title is drawn on it.
		uint32_t face = shot.at ((r.left + r.right) / 2, r.top + 3);
		EXPECT_NE (face, kBackground);
		// The inset of 4 keeps the button's edge out of the count, so what differs from the face
		// is taken as the title.
		EXPECT_GT (shot.countOther (r, 4, face), 10) << "no title on the button";
	}

	Rect message = inWindow (controller.message);
	// Passing the background as the face leaves one colour to exclude, so the count is of text
	// pixels.
	EXPECT_GT (shot.countOther (message, 0, kBackground), 20) << "no message text";
	// Outside every view the window's own colour shows.
	EXPECT_EQ (shot.at (shot.width - 1, shot.height - 1), kBackground);

	gDesktop->clearFocus ();
	gDesktop->removeWindow (window);
	window->release ();
	// The window goes before the builder, and the scheme is switched back after both. The
	// controller, being a local, outlives them.
	wizard->release ();
	UScheme::setMainScheme (savedScheme);
	if (savedScheme)
		savedScheme->release ();
}
