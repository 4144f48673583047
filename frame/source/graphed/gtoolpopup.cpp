/*
 * Builds a window with one button per shown tool, lays the buttons out in whole rows and columns,
 * and turns a button's value change into a message to the edit controller. The constructor does
 * the whole start: it collects the tools, reads the stored rows, adds the buttons, then the frame
 * image and the size handle, places the window at the mouse, shows it and starts the rest timer.
 * From then on setFrame is the place where rows changes, and the destructor writes rows back under
 * the same key. The timer, restarted by mouse movement, hands the pointer to the size handle once
 * the mouse has rested.
 */
#include "graphed/gtoolpopup.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmlinkedlist.h"
#include "graphed/geditor.h"
#include "graphed/gtool.h"
#include "graphed/gtoolbutton.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/utimer.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/views/uimageview.h"
#include "gui/views/usizehandleview.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <algorithm>
#include <cstdio>

MetaClass GToolPopup::metaClass ("GToolPopup", nullptr, nullptr, &UPopupWindow::metaClass);

namespace gtoolpopup_impl {

constexpr const char8* kDefaultsName = "GToolPopupDefaults";

// Null without a defaults pool; both users then go on with the rows value they have.
FDefaults* popupDefaults ()
{
	FDefaultPool* pool = FDefaultPool::instance ();
	return pool ? pool->getDefaults (kDefaultsName, 0, true) : nullptr;
}

} // namespace gtoolpopup_impl

using namespace gtoolpopup_impl;

// One key per number of tools, so 7 tools and 12 tools keep separate row counts. The longest text
// is 16 + 11 + 6 = 33 characters, which fits the buffer.
void GToolPopup::makeSettingsKey (int32 count, String& key)
{
	char8 text[48];
	snprintf (text, sizeof (text), "requiredRowsFor_%d_Tools", static_cast<int> (count));
	key = text;
}

GToolPopup::GToolPopup (GEditController* controller, bool held)
: UPopupWindow (URect (0, 0, 1000, 100), 0x200, nullptr), editController (controller), pressHeld (held)
{
	setWindowFlag (kRunningPopup, true);
	// Without a controller the popup gets no buttons, size handle or timer and is not shown;
	// toolCount stays 0, which setFrame tests for.
	if (!editController)
		return;
	// A single button is the smallest popup.
	setSizeLimits (URect (1, 1, 10000, 10000));

	// Two lists are needed: the buttons come from the shown tools, while their tags are positions
	// in the full list.
	CmLinkedList all;
	CmLinkedList shown;
	editController->collectTools (all, true);
	editController->collectTools (shown, false);
	toolCount = shown.getCount ();
	makeSettingsKey (toolCount, settingsKey);
	if (FDefaults* defaults = popupDefaults ())
		defaults->getInt (settingsKey.text8 (), rows);
	// The stored number is not trusted: toolCount + rows - 1 must not overflow.
	rows = std::clamp (rows, 1, kOneColumn);

	UBitmap* switchBitmap = GToolButton::skinBitmap ("bmToolPopupSwitch");
	// The bitmap stacks four states, so one button is a quarter of its height: 25 by 100 gives 25
	// by 25.
	buttonSize = switchBitmap ? UPoint (switchBitmap->getWidth (), switchBitmap->getHeight () / 4) : UPoint (25, 25);
	for (int32 i = 0; i < shown.getCount (); i++)
	{
		auto* tool = static_cast<GTool*> (shown.at (i));
		// The button takes over a reference, and the one in the list is not ours to give away.
		tool->addRef ();
		auto* button = new GToolButton (URect (0, 0, buttonSize.point.x, buttonSize.point.y), switchBitmap, tool,
		                                GToolButton::kNoOptionStrip, nullptr);
		// The position among all tools, hidden ones counted, as the tool value has it.
		int32 position = 0;
		while (position < all.getCount () && all.at (position) != tool)
			position++;
		button->setValueOwner (static_cast<CmObject*> (this), position);
		addView (button);
	}

	// Rounded up, so 7 tools in 3 rows take (7 + 3 - 1) / 3 = 3 columns, and with kOneColumn (7 +
	// 999) / 1000 = 1. The rows are rounded down here, 7 / 3 = 2; setFrame raises them until all
	// the tools fit.
	int32 columns = std::max (1, (toolCount + rows - 1) / rows);
	int32 rowsUsed = std::max (1, toolCount / columns);
	URect initial (frame);
	initial.rect.right = initial.rect.left + buttonSize.point.x * columns;
	initial.rect.bottom = initial.rect.top + buttonSize.point.y * rowsUsed;
	setFrame (initial, false);

	sizeToSubviews (0, 0);
	if (UBitmap* frameBitmap = GToolButton::skinBitmap ("bmToolPopupFrame"))
		if (UView* image = UImage::createImageView (size, frameBitmap, 0x80, URect (10, 10, 10, 10)))
		{
			// Attached on all sides, the frame image follows each resize. It goes in at index 0,
			// ahead of the buttons.
			image->setAttachment (kAttachAll);
			insertView (0, image);
		}

	const Rect& s = size.rect;
	resizeGrip = new USizeHandleView (URect (s.right - 10, s.bottom - 10, s.right, s.bottom), 1, 1);
	resizeGrip->setAttachment (kAttachRight | kAttachBottom);
	addView (resizeGrip);

	if (gDesktop)
	{
		UPoint mouse;
		gDesktop->getMousePosition (mouse);
		// The pointer rests near the middle of the first button.
		int32 half = buttonSize.point.x / 2;
		URect placed (frame);
		placed.rect.moveTo (Point (mouse.point.x - half, mouse.point.y - half));
		// Near a screen edge this wins over the placing at the pointer, so the whole popup stays
		// on the desktop.
		placed.rect.moveInside (gDesktop->getRect ().rect);
		setPosition (UPoint (placed.rect.left, placed.rect.top));
		gDesktop->setCursor (nullptr, nullptr);
	}
	show ();
	if (gDesktop)
		gDesktop->setActiveWindow (this);
	// Started last, when the size handle that the timer's message uses exists and the window is
	// placed.
	timer = new UTimer (this, 0, kRestTime);
}

GToolPopup::GToolPopup (const GToolPopup& other)
: UPopupWindow (other), editController (other.editController), pressHeld (other.pressHeld), rows (other.rows),
  resizeGrip (other.resizeGrip), buttonSize (other.buttonSize), toolCount (other.toolCount),
  settingsKey (other.settingsKey)
{
	// The timer stays the original's: a copy that stopped it would release it twice.
}

GToolPopup::~GToolPopup ()
{
	if (timer)
		timer->stop ();
	// Stopping gives the timer up, so the pointer must not be used afterwards.
	timer = nullptr;
	makeSettingsKey (toolCount, settingsKey);
	if (FDefaults* defaults = popupDefaults ())
		defaults->setInt (settingsKey.text8 (), rows);
	if (gDesktop && gDesktop->getActiveWindow () == this)
		gDesktop->setActiveWindow (nullptr);
}

CmObject* GToolPopup::clone () { return new GToolPopup (*this); }

bool GToolPopup::setFrame (const URect& rect, bool redraw)
{
	// No tools or no button size would mean dividing by zero or snapping to an empty window, so
	// the frame is passed on as it is.
	if (toolCount < 1 || buttonSize.point.x < 1 || buttonSize.point.y < 1)
		return UPopupWindow::setFrame (rect, redraw);
	// Only the height asked for decides; the width follows from it. For 7 tools of 25 by 25 and a
	// height of 60, r is 2 and c is 7 / 2 = 3; 3 * 2 is too few, so r becomes 3 and the window 75
	// by 75.
	int32 r = std::max (1, (rect.rect.bottom - rect.rect.top) / buttonSize.point.y);
	int32 c = std::max (1, toolCount / r);
	while (c * r < toolCount)
		r++;
	// A height of ten rows for 3 tools gives one column and would leave seven rows empty without
	// this.
	r = std::min (r, toolCount);
	c = std::min (c, toolCount);
	URect snapped (rect);
	snapped.rect.right = snapped.rect.left + buttonSize.point.x * c;
	snapped.rect.bottom = snapped.rect.top + buttonSize.point.y * r;
	// A single column is stored as kOneColumn, not as its real row count, so it comes back as one
	// column.
	rows = c == 1 ? kOneColumn : r;
	return UPopupWindow::setFrame (snapped, redraw);
}

void GToolPopup::sizeToFit ()
{
	UPopupWindow::sizeToFit ();
	layoutButtons ();
}

void GToolPopup::layoutButtons ()
{
	int32 x = 0;
	int32 y = 0;
	int32 width = getWidth ();
	for (UView* view : subviews)
	{
		if (!view->isKindOf ("GToolButton"))
			continue;
		// At a width of 75 the fourth button of 25 would end at 100 and wraps. The test for x > 0
		// keeps a button wider than the window from leaving an empty row before it.
		if (x > 0 && x + buttonSize.point.x > width)
		{
			x = 0;
			y += buttonSize.point.y;
		}
		view->setFrame (URect (x, y, x + buttonSize.point.x, y + buttonSize.point.y), true);
		x += buttonSize.point.x;
	}
}

void GToolPopup::highlightAt (const UPoint& where)
{
	for (UView* view : subviews)
		view->setHighlighted (view->getFrame ().rect.pointInside (where.point));
}

bool GToolPopup::mouseMoved (const UPoint& where)
{
	// Each movement also restarts the timer, so it fires only after a full rest. Once it has
	// fired, timer is null and later movement starts nothing.
	highlightAt (where);
	if (timer)
		timer->start (kRestTime);
	return true;
}

bool GToolPopup::onMouseEnter (const UPoint& where)
{
	mouseMoved (where);
	return true;
}

bool GToolPopup::onMouseLeave (const UPoint&)
{
	for (UView* view : subviews)
		view->setHighlighted (false);
	return true;
}

bool GToolPopup::mouseUp (const UPoint& where)
{
	if (!pressHeld)
	{
		closeWindow ();
		return true;
	}
	// The click may close the popup and drop the other references; this one keeps the object valid
	// until the count has been read.
	addRef ();
	UPoint at (where);
	if (gDesktop)
	{
		// The current pointer position replaces the one passed in, so the click lands where the
		// mouse is now.
		gDesktop->getMousePosition (at);
		screenToLocal (at);
	}
	UView::mouseDown (at);
	if (getRefCount () == 1)
	{
		// The click closed the popup meanwhile.
		release ();
		return true;
	}
	closeWindow ();
	release ();
	return true;
}

int32 GToolPopup::handleMessage (FMessage* message)
{
	// The object is compared as well as the name, so the message of another timer goes on to the
	// base class.
	if (message && message->isMessage ("Timer") && timer && message->getObject ("Timer") == timer)
	{
		timer->stop ();
		timer = nullptr;
		if (!(gController && gController->isInMenu ()) && resizeGrip && gDesktop)
		{
			// The user goes on with the still pressed button as a resize.
			UPoint corner (getWidth () - 4, getHeight () - 4);
			localToScreen (corner);
			gDesktop->setMousePosition (corner);
			UPoint inGrip (corner);
			resizeGrip->screenToLocal (inGrip);
			// Dragging the handle may close the popup; the holder keeps it alive until mouseDown
			// has returned.
			TRefHolder<GToolPopup> keep (this);
			resizeGrip->mouseDown (inGrip);
		}
		return 1;
	}
	return UPopupWindow::handleMessage (message);
}

void GToolPopup::objectChanged (CmObject* changedObject, int32 message)
{
	if (!editController || !changedObject || message != 1)
	{
		UPopupWindow::objectChanged (changedObject, message);
		return;
	}
	if (changedObject->isKindOf ("UValue"))
	{
		auto* value = static_cast<UValue*> (changedObject);
		auto* select = new FMessage ("Select Tool");
		// The tag is the position among all tools that the constructor set, hidden ones included,
		// not the position of the button.
		select->setInt64 ("Index", value->getTag ());
		// Handled after the popup's own mouse handling has returned.
		if (gMessenger)
			gMessenger->post (static_cast<CmObject*> (editController), select);
		else
			select->release ();
	}
	else if (changedObject->isKindOf ("GTool"))
		editController->objectChanged (changedObject, 1);
}
