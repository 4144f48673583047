/*
 * Gives a view a window of its own, swaps that window for another kind on demand and links the
 * view to a counted controller. openWindow is the centre: it takes the view out of a window it
 * already sits in, builds the new one, hands over the stored settings and puts the view inside.
 * Setters such as setPosition and setSizeLimits look for a host window when called; what they
 * store on the view is what a later openWindow passes on. handleMessage offers menu and pane
 * messages to the controller before the view acts on them itself, and a menu choice can lead back
 * into openWindow.
 */
#include "gui/app/ubaseview.h"

#include "gui/uplugview.h"

#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/udocwindow.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenu.h"
#include "gui/utranslator.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <string>

MetaClass UBaseView::metaClass ("UBaseView", &createFObject<UBaseView>, nullptr, &UView::metaClass);

UBaseView::~UBaseView ()
{
	if (controller)
		controller->release ();
}

namespace {

// Accepts null, so the parent of a view that has none can be passed in directly.
UWindow* asWindow (UView* view)
{
	return view && view->isKindOf ("UWindow") ? static_cast<UWindow*> (view) : nullptr;
}

// An untranslated entry shows its English key, because a null or empty lookup result falls back to
// the key.
const char16* translated (const char16* key)
{
	const char16* text = FTranslationTable::lookup (key);
	return text && *text ? text : key;
}

// The format's "%d" replaced by the number.
String formatNumber (const char16* format, int32 number)
{
	std::u16string text (format);
	std::string digits = std::to_string (number);
	size_t at = text.find (u"%d");
	// A translation without "%d" is returned unchanged. With "Full Screen - Monitor %d" and 2 the
	// two characters at the mark become "2". Digits are plain ASCII, so copying them one by one
	// into UTF-16 is enough.
	if (at != std::u16string::npos)
		text.replace (at, 2, std::u16string (digits.begin (), digits.end ()));
	String result;
	result.assign (text.c_str ());
	return result;
}

} // namespace

//------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------
UBaseView::UBaseView (const URect& frame, uint32 style, const char8* name)
: UView (frame, name)
, windowStyle (style)
{}

UBaseView::UBaseView (const UBaseView& other)
: UView (other)
, windowStyle (other.windowStyle)
, windowKind (other.windowKind)
, settingsKey (other.settingsKey)
, settingsVersion (other.settingsVersion)
, helpId (other.helpId)
, controller (other.controller)
, descriptionText (other.descriptionText)
, sizeLimits (other.sizeLimits)
, savedWindowSize (other.savedWindowSize)
, savedWindowPosition (other.savedWindowPosition)
, background (other.background)
, baseFlags (other.baseFlags)
, ownScheme (other.ownScheme)
{
	// The member list copied the bare pointer; this reference balances the release in the copy's
	// destructor. The scheme pointer is copied without a count.
	if (controller)
		controller->addRef ();
}

CmObject* UBaseView::clone ()
{
	return new UBaseView (*this);
}

//------------------------------------------------------------------------------
// Settings and controller
//------------------------------------------------------------------------------
void UBaseView::ensureSettingsKey ()
{
	// A plain base view is left without a key, since its class name would be the same for every
	// such view. setController can supply the controller's class name instead.
	if (settingsKey.isEmpty () && !isPlainBaseView ())
		settingsKey.assign (className ());
}

void UBaseView::setSettingsKey (const char8* key, int32 version)
{
	// A null key becomes an empty one, which lets ensureSettingsKey or setController fill it in
	// later.
	settingsKey.assign (key ? key : "");
	settingsVersion = version;
}

bool UBaseView::saveWindowKind (int32 kind, bool force)
{
	ensureSettingsKey ();
	FDefaults* group = FDefaultPool::instance ()->getDefaults (settingsKey.text8 (), settingsVersion, true);
	if (!group)
		return false;
	// Without force an existing value wins, and the caller gets the same false as for a missing
	// group.
	if (group->hasValue ("State") && !force)
		return false;
	return group->setInt ("State", kind);
}

void UBaseView::setController (IController* newController)
{
	// Returning early matters for the count: below, the old controller is released before the new
	// one is referenced, which could destroy an object that is passed in again.
	if (newController == controller)
		return;
	if (controller)
		controller->release ();
	// Stays null if the new controller is null or refused below, so a refused call still drops the
	// old one.
	controller = nullptr;
	CmObject* object = castToCmObject (newController);
	// A view as controller would keep itself alive through this reference.
	if (newController && !(object && object->isKindOf ("UView")))
	{
		controller = newController;
		controller->addRef ();
	}
	// Runs at most until a key exists: a second controller of another class does not change the
	// key taken from the first.
	if (controller && settingsKey.isEmpty () && isPlainBaseView () && object)
		settingsKey.assign (object->className ());
}

//------------------------------------------------------------------------------
// Hosting
//------------------------------------------------------------------------------
UWindow* UBaseView::getHostWindow () const
{
	// The window must be the direct parent and hold nothing else. As soon as a second subview
	// joins, this gives null and the setters below treat the view as an ordinary part of its
	// parent.
	UWindow* window = asWindow (getParent ());
	if (window && window->countSubviews () == 1 && window->getFirstSubview () == this)
		return window;
	return nullptr;
}

void UBaseView::activateWindow ()
{
	if (UWindow* window = getHostWindow ())
		window->activate ();
}

void UBaseView::setBackground (const UBrush& brush)
{
	// Just stored here: an open window is not told, and openWindow hands the brush to the next
	// one. The flag makes getBackgroundColor use it at once.
	background = brush;
	baseFlags |= kHasBackground;
}

void UBaseView::setHelpId (const char8* id)
{
	helpId.assign (id ? id : "");
	if (UWindow* window = getHostWindow ())
		window->setHelpId (helpId.text8 ());
}

void UBaseView::setPosition (const UPoint& p)
{
	// Marks the position as chosen, so opening with kind 4 no longer forces centring. openWindow
	// comes through here too when it places a window without centring it.
	baseFlags |= kPositionSet;
	if (UWindow* window = getHostWindow ())
	{
		window->setPosition (p);
		return;
	}
	URect moved (frame);
	moved.rect.moveTo (p.point);
	setFrame (moved, true);
}

void UBaseView::getPosition (UPoint& p)
{
	// openWindow puts a hosted view at 0, 0 inside its window, so the meaningful position is the
	// window's.
	if (UWindow* window = getHostWindow ())
		window->getPosition (p);
	else
		p.point = Point (frame.rect.left, frame.rect.top);
}

void UBaseView::setSize (const UPoint& s)
{
	if (UWindow* window = getHostWindow ())
	{
		window->setSize (s);
		return;
	}
	URect sized (frame);
	sized.rect.right = sized.rect.left + s.point.x;
	sized.rect.bottom = sized.rect.top + s.point.y;
	setFrame (sized, true);
}

URect& UBaseView::getSize (URect& result)
{
	// Both branches answer with a rectangle starting at 0, 0; the place has to be asked from
	// getPosition.
	if (UWindow* window = getHostWindow ())
	{
		UPoint s;
		window->getSize (s);
		result.rect = Rect (0, 0, s.point.x, s.point.y);
	}
	else
		result.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ());
	return result;
}

void UBaseView::setSizeLimits (const URect& limits)
{
	// Kept even when a window takes them, because the next window needs them and clampToLimits
	// uses them while the view has no host.
	sizeLimits = limits;
	if (UWindow* window = getHostWindow ())
		window->setSizeLimits (limits);
}

void UBaseView::setWindowFlag20 (bool state)
{
	if (UWindow* window = getHostWindow ())
		window->setPlacementDoneFlag (state);
}

bool UBaseView::takeControllerFocus ()
{
	// The answer says whether the view claims controller focus, not whether a window recorded it.
	// getWindow is used instead of getHostWindow so that a nested view can claim it too.
	if (!controller || !(baseFlags & kTakesControllerFocus))
		return false;
	if (UWindow* window = getWindow ())
		window->setControllerFocus (controller);
	return true;
}

void UBaseView::closeWindow ()
{
	if (UWindow* window = getWindow ())
		window->closeWindow ();
}

//------------------------------------------------------------------------------
// Opening windows
//------------------------------------------------------------------------------
UWindow* UBaseView::openWindow (int32 kind, bool center, bool showIt)
{
	// The key has to exist before the stored kind is read and before it is passed to the new
	// window.
	ensureSettingsKey ();
	if (kind == 4)
	{
		// From now on the view saves its kind on opening and adds its entries to the context menu.
		// The kind starts as document and is replaced if a stored one is found.
		baseFlags |= kRemembersKind;
		kind = 1;
		FDefaults* group = FDefaultPool::instance ()->getDefaults (settingsKey.text8 (), settingsVersion, true);
		int32 stored = 0;
		if (group && group->getInt ("State", stored))
			kind = stored;
		// A stored full-screen kind counts only while the view may go full screen; otherwise 6
		// turns into 1.
		if (kind == 6 && !(baseFlags & kFullScreenAllowed))
			kind = 1;
		if (!(baseFlags & kPositionSet))
			center = true;
	}

	UWindow* oldWindow = asWindow (getParent ());
	if (kind == 0)
	{
		windowKind = 0;
		if (!oldWindow)
			return nullptr;
		// Read while the window still hosts the view, as getPosition would answer with the frame's
		// corner afterwards. The frame then carries the window's place, so reopening starts from
		// there.
		UPoint position;
		getPosition (position);
		URect place (frame);
		place.rect.moveTo (position.point);
		// Kept alive here; the window's reference comes back with the view
		// and is dropped.
		addRef ();
		oldWindow->removeView (this);
		release ();
		oldWindow->closeWindow ();
		setFrame (place, true);
		release ();
		return oldWindow;
	}

	int32 newType = 0;
	UWindow* ownerWindow = nullptr;
	bool replacing = false;
	if (oldWindow)
	{
		// An open window can be replaced by a document, panel or full-screen window. Kinds such as
		// 3 or 5 return here before the old window is touched.
		if (kind != 1 && kind != 2 && kind != 6)
			return nullptr;
		newType = kind == 1 ? UWindow::kDocument : kind == 2 ? UWindow::kFloating : UWindow::kFullScreen;
		URect noted (frame);
		UPoint position;
		getPosition (position);
		// In full screen the frame has taken that window's size, so the values noted on the way in
		// are used. With 800 by 600 saved at 100, 50, the noted frame becomes 100, 50, 900, 650. A
		// saved size of 0 means there is nothing to restore and keeps the frame's own.
		if (oldWindow->getWindowType () == UWindow::kFullScreen)
		{
			if (savedWindowSize.point.x > 0)
				noted.rect.right = noted.rect.left + savedWindowSize.point.x;
			if (savedWindowSize.point.y > 0)
				noted.rect.bottom = noted.rect.top + savedWindowSize.point.y;
			position = savedWindowPosition;
		}
		else
		{
			oldWindow->getPosition (savedWindowPosition);
			oldWindow->getSize (savedWindowSize);
		}
		// Sent while the old window still holds the view, so the controller can look at the window
		// before it goes.
		if (controller)
		{
			FMessage* message = new FMessage ("MsgWindowTypeChange");
			message->setObject ("Window", oldWindow, false);
			message->setInt64 ("NewType", newType);
			controller->notify (message);
			message->release ();
		}
		// Must be read before the old window closes; the new window is added to the same owner
		// further down.
		ownerWindow = oldWindow->getOwner ();
		// The old window's reference to the view goes over to the new window.
		oldWindow->removeView (this);
		oldWindow->closeWindow ();
		noted.rect.moveTo (position.point);
		setFrame (noted, true);
		replacing = true;
	}

	// A resizable plug-in view inside makes the window resizable.
	uint32 style = windowStyle;
	// The bits go into the local copy, so windowStyle itself stays as it was set.
	if (UPlugView::containsResizable (this))
		style |= 0x01 | 0x04;

	UWindow* window = nullptr;
	switch (kind)
	{
		case 1: window = new UDocWindow (frame, style, getName ().text8 ()); break;
		case 2: window = new UPanel (frame, style, getName ().text8 ()); break;
		case 3: window = new UPopupWindow (frame, style, getName ().text8 ()); break;
		case 5: window = new UModalDialog (frame, style, getName ().text8 ()); break;
		case 6:
		{
			// -1 means no monitor was chosen. selectMenuItem stores the attribute before it opens
			// the window, and it remains for later openings.
			int32 monitor = -1;
			if (FSortedAttributeTable* table = getAttributes ())
				if (table->contains ("monitor"))
					monitor = static_cast<int32> (table->getInt64 ("monitor"));
			auto* full = new UFullScreenWindow (style, monitor);
			// Without a choice the monitor is the one found at the centre of the view's current
			// frame.
			if (monitor < 0)
			{
				UPoint middle;
				frame.getCenter (middle);
				full->moveToMonitorAt (middle);
			}
			// The position used at the end is read from this frame. Without the move, setPosition
			// would pull the full-screen window back to the view's earlier place.
			frame.rect.moveTo (Point (full->getFrame ().rect.left, full->getFrame ().rect.top));
			window = full;
			break;
		}
		default: break;
	}
	if (!window)
	{
		// An unknown kind: a view taken out of its window is nobody's now.
		if (replacing)
			release ();
		return nullptr;
	}

	// Full screen is not saved, so a later opening with kind 4 returns to the last other kind. The
	// forced save overwrites the earlier value.
	if (baseFlags & kRemembersKind && kind != 6)
		saveWindowKind (kind, true);
	// The view is not in the new window yet, so earlier calls to its setters could not have
	// reached it; their stored values are handed over here.
	if (ownScheme)
		window->setScheme (ownScheme);
	window->setName (getName ().text8 ());
	window->setController (controller);
	window->setSettingsName (settingsKey.text8 (), settingsVersion);
	window->setSizeLimits (sizeLimits);
	if (baseFlags & kHasBackground)
		window->setBackgroundColor (background);
	if (!helpId.isEmpty ())
		window->setHelpId (helpId.text8 ());

	// Must be noted before the next setFrame, which moves the view to 0, 0 to fill the window's
	// inside.
	UPoint position (frame.rect.left, frame.rect.top);
	URect inside (window->getSizeRect ());
	setFrame (URect (0, 0, inside.rect.getWidth (), inside.rect.getHeight ()), false);
	setAttachment (kAttachAll);
	// addView takes over one reference without adding its own. A first opening has to supply it;
	// when replacing, the one handed back by the old window is used.
	if (!replacing)
		addRef ();
	window->addView (this);

	// setPosition works on the window here because the view has just become its sole subview, so
	// this cannot come before addView.
	if (center)
		window->center ();
	else
		setPosition (position);

	if (ownerWindow)
		ownerWindow->addOwnedWindow (window);
	if (replacing)
		window->setPlacementDoneFlag (true);

	// Sent when the window is complete but before this method shows it. During the call
	// getWindowKind still gives the previous kind, since windowKind is set at the end.
	if (controller)
	{
		FMessage* message = new FMessage ("MsgWindowized");
		message->setObject ("Window", window, false);
		controller->notify (message);
		message->release ();
	}
	if (showIt)
		window->show ();
	windowKind = kind;
	return window;
}

//------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------
int32 UBaseView::forwardToController (FMessage* message, bool contextMenu)
{
	if (!controller)
		return 0;
	UWindow* window = getWindow ();
	// When the window has the same controller, delivery is left to the window.
	if (window && window->getController () == controller)
		return 0;
	CmObject* object = castToCmObject (controller);
	// Calling handleMessage on this view would come straight back here without end.
	if (object == this)
		return 0;
	// Controllers of this class are passed over for the context menu, while other messages still
	// reach them.
	if (contextMenu && object && object->isA ("GEditUnitController"))
		return 0;
	// An object of the class system gets the message through handleMessage, any other controller
	// through notify.
	if (object)
		return object->handleMessage (message);
	return controller->notify (message);
}

void UBaseView::addCheckedItem (UMenu* menu, const char16* title, int32 tag, bool checked)
{
	if (UMenuItem* item = menu->appendCommandItem (title, tag, this))
		item->setChecked (checked);
}

void UBaseView::addContextMenuItems (FMessage* message)
{
	CmObject* found = message->getObject ("Menu");
	if (!found || !found->isKindOf ("UMenu"))
		return;
	auto* menu = static_cast<UMenu*> (found);
	addCheckedItem (menu, translated (u"Always on Top"), kAlwaysOnTopTag, windowKind == 2);
	if (!(baseFlags & kFullScreenAllowed) || !gDesktop)
		return;
	int32 count = gDesktop->getMonitorCount ();
	// With a single monitor the menu gets no full-screen entries.
	if (count < 2)
		return;
	// At most 10 entries keep the tags within 111001 to 111010.
	if (count > kMaxMonitorEntries)
		count = kMaxMonitorEntries;
	// No index equals -1, so no monitor is checked unless the view is in full screen now.
	int32 current = -1;
	if (windowKind == 6)
		if (UWindow* window = getWindow ())
			current = window->getMonitorIndex ();
	const char16* format = translated (u"Full Screen - Monitor %d");
	// Indexes count from 0 and titles from 1: index 1 reads "Full Screen - Monitor 2" and has tag
	// 111002.
	for (int32 index = 0; index < count; index++)
		addCheckedItem (menu, formatNumber (format, index + 1).text16 (), kFirstMonitorTag + index, index == current);
}

int32 UBaseView::selectMenuItem (int32 tag)
{
	if (tag == kAlwaysOnTopTag)
	{
		// Works as a switch: a panel goes back to a document window, and a view of another kind
		// becomes a panel.
		openWindow (windowKind == 2 ? 1 : 2, false, true);
		return 1;
	}
	if (tag >= kFirstMonitorTag)
	{
		int32 monitor = tag - kFirstMonitorTag;
		// Stored first because openWindow reads the attribute to choose the monitor. Tag 111003
		// gives monitor 2.
		useAttributes ().setInt ("monitor", monitor);
		if (windowKind != 6)
			openWindow (6, false, true);
		else if (UWindow* window = getWindow ())
		{
			// Choosing the monitor already in use leaves full screen; choosing another moves the
			// same window there.
			if (window->getMonitorIndex () == monitor)
				openWindow (1, false, true);
			else
				window->moveToMonitor (monitor);
		}
	}
	return 1;
}

int32 UBaseView::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("ContextMenu"))
	{
		// Without a remembered kind, or when the parent is not a window, the view adds nothing and
		// the base class handles the menu.
		if (!(baseFlags & kRemembersKind) || !asWindow (getParent ()))
			return UView::handleMessage (message);
		addContextMenuItems (message);
		// Called after the view's own entries are in, so the controller sees a menu that already
		// has them.
		int32 answer = forwardToController (message, true);
		return answer ? answer : 2;
	}
	if (message->isMessage ("MenuSelect"))
	{
		// A nonzero answer means the controller took the choice, and the tag is not looked at
		// here.
		if (int32 answer = forwardToController (message, false))
			return answer;
		return selectMenuItem (static_cast<int32> (message->getInt64 ("Tag")));
	}
	if (message->isMessage ("SetActivePane"))
	{
		// Views sharing a window each bring their own help id, so the window takes that of the
		// pane becoming active.
		if (!helpId.isEmpty ())
			if (UWindow* window = getWindow ())
				window->setHelpId (helpId.text8 ());
		int32 answer = forwardToController (message, false);
		return answer ? answer : 1;
	}
	// Wheel turns stay with the view tree.
	if (message->isMessage ("Wheel"))
		return UView::handleMessage (message);
	// For a view nested in a window, remaining messages go to the controller and its answer is
	// final; the base class is not asked.
	if (!getHostWindow () && controller && getWindow () && castToCmObject (controller) != this)
		return controller->notify (message);
	return UView::handleMessage (message);
}

//------------------------------------------------------------------------------
// View operations
//------------------------------------------------------------------------------
bool UBaseView::storeAttributes (FAttributes* attributes)
{
	UWindow* window = getHostWindow ();
	// The window takes part only if it hosts this view and does not have it as controller. The
	// answer is true either way.
	if (window && castToCmObject (window->getController ()) != this)
		window->storeAttributes (attributes);
	return true;
}

bool UBaseView::restoreAttributes (FAttributes* attributes)
{
	UWindow* window = getHostWindow ();
	if (window && castToCmObject (window->getController ()) != this)
		window->restoreAttributes (attributes);
	return true;
}

bool UBaseView::show ()
{
	bool result = UView::show ();
	if (UWindow* window = getHostWindow ())
		window->show ();
	return result;
}

bool UBaseView::hide ()
{
	// Focus is given up only if it belongs to this view's controller, so that of another view in
	// the same window is left alone.
	if (UWindow* window = getWindow ())
		if (controller && window->getControllerFocus () == controller)
			window->setControllerFocus (nullptr);
	bool result = UView::hide ();
	if (UWindow* window = getHostWindow ())
		window->hide ();
	return result;
}

UScheme* UBaseView::getScheme () const
{
	return ownScheme ? ownScheme : UView::getScheme ();
}

UColor UBaseView::getBackgroundColor () const
{
	if (baseFlags & kHasBackground)
		return background.getColor ();
	return UView::getBackgroundColor ();
}

bool UBaseView::mouseDown (const UPoint& where)
{
	bool result = UView::mouseDown (where);
	takeControllerFocus ();
	return result;
}

void UBaseView::setName (const char8* text)
{
	UView::setName (text);
	if (UWindow* window = getHostWindow ())
		window->setName (text);
}

bool UBaseView::setSubviewFrame (UView* view, const URect& rect, bool redraw)
{
	if (!view)
		return true;
	view->setFrame (rect, redraw);
	// A view with one subview, or with the flag set, fits itself around its content after the
	// subview has its new frame.
	if (getParent () && (countSubviews () == 1 || (baseFlags & kFollowsSubviews)))
	{
		URect before (frame);
		sizeToSubviews (0, 0);
		// The parent is asked only if fitting left the frame as it was; after a change the method
		// just answers true.
		if (frame.rect == before.rect)
			return getParent ()->setSubviewFrame (this, frame, redraw);
	}
	return true;
}

// Uses sizeLimits as four numbers: left and top are the smallest width and height, right and
// bottom the largest, and -1 switches a limit off. The top left corner stays. With limits 200,
// 100, 800, 600 a rectangle 10, 10, 110, 710 is 100 by 700 and becomes 200 by 600, that is 10, 10,
// 210, 610.
bool UBaseView::clampToLimits (URect& rect) const
{
	bool changed = false;
	const Rect& l = sizeLimits.rect;
	int32 width = rect.rect.getWidth ();
	int32 height = rect.rect.getHeight ();
	if (l.left != -1 && width < l.left)
		width = l.left, changed = true;
	if (l.right != -1 && width > l.right)
		width = l.right, changed = true;
	if (l.top != -1 && height < l.top)
		height = l.top, changed = true;
	if (l.bottom != -1 && height > l.bottom)
		height = l.bottom, changed = true;
	rect.rect.right = rect.rect.left + width;
	rect.rect.bottom = rect.rect.top + height;
	return changed;
}

bool UBaseView::constrainSize (URect& rect)
{
	// A hosted view leaves the limits to its window. Otherwise a rectangle outside them is
	// corrected in place and answered with false before the base class is asked; one inside is
	// clamped again afterwards, as the base class may have changed it.
	bool hosted = getHostWindow () != nullptr;
	if (!hosted && clampToLimits (rect))
		return false;
	bool result = UView::constrainSize (rect);
	if (!hosted)
		clampToLimits (rect);
	return result;
}

bool UBaseView::removedFromWindow (UView* parentView)
{
	// Comes before the base class call, while the window can still be found, so it does not keep
	// the focus of a controller whose view has left.
	if (UWindow* window = getWindow ())
		if (controller && window->getControllerFocus () == controller)
			window->setControllerFocus (nullptr);
	return UView::removedFromWindow (parentView);
}

bool UBaseView::attachedToWindow (UView* parentView)
{
	bool result = UView::attachedToWindow (parentView);
	if (!helpId.isEmpty ())
		if (UWindow* window = getWindow ())
			window->setHelpId (helpId.text8 ());
	return result;
}

//------------------------------------------------------------------------------
// ControllerViewFilter
//------------------------------------------------------------------------------
bool ControllerViewFilter::accept (CmObject* object)
{
	if (!object)
		return false;
	if (object->isKindOf ("UWindow"))
		return static_cast<UWindow*> (object)->getController () == controller;
	return ViewFilter::accept (object);
}

// The view must not be null. A filter made with a null controller accepts base views that have
// none.
bool ControllerViewFilter::acceptView (UView* view)
{
	return view->isKindOf ("UBaseView") && static_cast<UBaseView*> (view)->getController () == controller;
}
