/*
 * Opens a template's controls in a pop-up above a half-transparent mask that covers the owner
 * window. The gadget starts it: a click or a matching key command turns its value on, and
 * objectChanged builds the view and gives it to the single manager. The manager holds gadget,
 * window and content, posts itself a message, and on its arrival shows mask and pop-up and stays
 * in a modal loop until the pop-up closes. tidyUp then undoes the registrations and drops the
 * references. Inside the pop-up, keys move the focus, click or close.
 */
#include "gui/controls/upopupoverlaygadget.h"

#include "base/fclassregistry.h"

#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uschemescope.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/skin/uiwizard.h"

#include <cmath>
#include <cstring>
#include <new>

MetaClass UPopupOverlayGadget::metaClass ("UPopupOverlayGadget", &createFObject<UPopupOverlayGadget>, nullptr,
                                          &UIconSwitch::metaClass);
MetaClass UPopupOverlayMaskerPopup::metaClass ("UPopupOverlayMaskerPopup", &createFObject<UPopupOverlayMaskerPopup>,
                                               nullptr, &UPopupWindow::metaClass);
MetaClass UPopupOverlayOptionPopup::metaClass ("UPopupOverlayOptionPopup", &createFObject<UPopupOverlayOptionPopup>,
                                               nullptr, &UPopupWindow::metaClass);

namespace popupoverlay {

constexpr const char8* kMouseInitiated = "MouseInitiated";
constexpr const char8* kCommandCategory = "commandCategory";
constexpr const char8* kCommandName = "commandName";
constexpr int32 kWindowStyle = 0x8000000;
constexpr int32 kGap = 6;
constexpr int32 kScreenMargin = 6;
constexpr int32 kWindowSizeChange = 11;

constexpr uint8 kKeyTab = 2;
constexpr uint8 kKeyReturn = 4;
constexpr uint8 kKeyEscape = 6;
constexpr uint8 kKeySpace = 7;
constexpr uint8 kKeyLeft = 11;
constexpr uint8 kKeyUp = 12;
constexpr uint8 kKeyRight = 13;
constexpr uint8 kKeyDown = 14;
constexpr uint8 kKeyEnter = 19;

constexpr int32 kAxisHorizontal = 1;
constexpr int32 kAxisVertical = 2;

// Made by the first call of instance () and released by managerEnd when the program's static
// objects are destroyed.
UPopupOverlayManager* theManager = nullptr;

// The manager goes at exit.
struct ManagerEnd
{
	~ManagerEnd ()
	{
		if (theManager)
			theManager->release ();
		theManager = nullptr;
	}
} managerEnd;

const char8* textAttribute (const UView* view, const char8* key)
{
	FSortedAttributeTable* attributes = view->getAttributes ();
	return attributes ? attributes->getString8 (key) : nullptr;
}

bool sameText (const String& text, const char8* wanted)
{
	// Works on a copy because makeNarrow changes the string. A text without characters compares as
	// "", while a null wanted text matches nothing.
	String narrow (text);
	narrow.makeNarrow ();
	const char8* have = narrow.text8 ();
	return wanted && std::strcmp (have ? have : "", wanted) == 0;
}

// Every control of the view's tree, depth first.
void collectControls (UView* view, std::vector<UView*>& list)
{
	for (UView* sub : view->getSubviews ())
	{
		if (sub->isKindOf ("UControl"))
			list.push_back (sub);
		// The search goes on below a control as well, so nested controls follow their parent in
		// the list.
		collectControls (sub, list);
	}
}

bool holdsControl (UView* view)
{
	// The view itself is tested first, because collectControls looks only at what lies below it.
	if (view->isKindOf ("UControl"))
		return true;
	std::vector<UView*> list;
	collectControls (view, list);
	return !list.empty ();
}

template <class T>
void take (T*& slot, T* object)
{
	// The new reference is taken before the old one is dropped. If slot and object are the same,
	// the count therefore cannot reach zero in between.
	if (object)
		object->addRef ();
	if (slot)
		slot->release ();
	slot = object;
}

// The rectangle of a view in screen terms.
Rect screenRectOf (UView* view)
{
	// The view's own corner (0, 0) is converted and the size added: a 50 by 20 view whose corner
	// lands at (300, 100) gives 300, 100, 350, 120.
	UPoint origin (0, 0);
	view->localToScreen (origin);
	return Rect (origin.point.x, origin.point.y, origin.point.x + view->getWidth (), origin.point.y + view->getHeight ());
}

} // namespace popupoverlay

//------------------------------------------------------------------------------
// UPopupOverlayGadget
//------------------------------------------------------------------------------
UPopupOverlayGadget::UPopupOverlayGadget (const URect& frame, int32 style, UValue* value, UBitmap* icon,
                                          IController* controller, const char8* templateName,
                                          const UColor& overlayColor)
: UIconSwitch (frame, nullptr, icon, nullptr, style, value), controller (controller),
  templateName (templateName ? templateName : ""), overlayColor (overlayColor)
{
}

UPopupOverlayGadget::UPopupOverlayGadget () = default;

UPopupOverlayGadget::UPopupOverlayGadget (const UPopupOverlayGadget& other)
: UIconSwitch (other), controller (other.controller), templateName (other.templateName),
  overlayColor (other.overlayColor)
{
}

UPopupOverlayGadget::~UPopupOverlayGadget ()
{
	if (GCommandManager* manager = GCommandManager::instance ())
		manager->removeHandler (this);
}

CmObject* UPopupOverlayGadget::clone ()
{
	return new (std::nothrow) UPopupOverlayGadget (*this);
}

bool UPopupOverlayGadget::isMouseInitiated () const
{
	return attributes && attributes->contains (popupoverlay::kMouseInitiated);
}

bool UPopupOverlayGadget::attachedToWindow (UView* parentView)
{
	if (GCommandManager* manager = GCommandManager::instance ())
		manager->addHandler (this);
	return UIconSwitch::attachedToWindow (parentView);
}

bool UPopupOverlayGadget::removedFromWindow (UView* parentView)
{
	if (GCommandManager* manager = GCommandManager::instance ())
		manager->removeHandler (this);
	return UIconSwitch::removedFromWindow (parentView);
}

bool UPopupOverlayGadget::mouseDown (const UPoint& where)
{
	// The mark is set before the base class handles the click, as that may already change the
	// value. It tells placePopupRect to put the pop-up beside the gadget, and stays until tidyUp
	// removes it.
	useAttributes ().setInt (popupoverlay::kMouseInitiated, 1);
	return UIconSwitch::mouseDown (where);
}

int32 UPopupOverlayGadget::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Interpret"))
		return 0;
	UWindow* own = getWindow ();
	// The command is taken only while the gadget's window is the first in the desktop's list, so a
	// gadget in another window does not answer it.
	if (!own || !gDesktop || gDesktop->getWindowCount () < 1 || gDesktop->getWindow (0) != own)
		return 0;
	CmObject* object = message->getObject ("Action");
	if (!object || !object->isKindOf ("GAction"))
		return 0;
	auto* action = static_cast<GAction*> (object);
	const char8* category = popupoverlay::textAttribute (this, popupoverlay::kCommandCategory);
	const char8* commandName = popupoverlay::textAttribute (this, popupoverlay::kCommandName);
	// Both attributes must be present and equal the action's category and name. Otherwise 0 leaves
	// the action to other handlers.
	if (!category || !commandName || !popupoverlay::sameText (action->getCategory (), category) ||
	    !popupoverlay::sameText (action->getName (), commandName))
		return 0;
	// The change of the value is what opens the overlay, by way of objectChanged. No mouse mark is
	// set on this path, so the pop-up is centred on the window.
	value->setIntValue (1);
	redraw ();
	return 1;
}

void UPopupOverlayGadget::objectChanged (CmObject* object, int32 message)
{
	bool own = value && object == static_cast<CmObject*> (value);
	// Only the gadget's own value turning nonzero opens the overlay; other notices go to the base
	// class.
	if (!own || message != UValue::kChanged || value->getIntValue () == 0)
	{
		UIconSwitch::objectChanged (object, message);
		return;
	}
	// Back to 0 before opening, so the switch works like a push button and the next 1 counts as a
	// change again. The notice for this 0 takes the branch above and does not open anything.
	value->setIntValue (0);
	openFromTemplate ();
}

void UPopupOverlayGadget::openFromTemplate ()
{
	// Keeps the gadget alive while the template is built and handed over.
	TRefHolder<UPopupOverlayGadget> self (this);
	UView* built = nullptr;
	{
		// The gadget's scheme applies only inside this block, while the template's views are
		// created.
		USchemeScope scope (getScheme ());
		String name (templateName);
		name.makeNarrow ();
		if (UIWizard::instance)
			built = UIWizard::instance->createViewFromTemplate (name.text8 (), controller, 0);
	}
	if (!built || !popupoverlay::holdsControl (built))
	{
		if (built)
			built->release ();
		// A missing template, or one without a control, gives nothing to operate, so the gadget is
		// disabled instead of opening an empty pop-up.
		setValueEnabled (false);
		return;
	}
	// The manager takes its own reference to the view and only posts a request, so the release
	// below is right although the overlay is not open yet.
	UPopupOverlayManager::instance ()->openOverlay (this, getWindow (), built, overlayColor);
	built->release ();
}

//------------------------------------------------------------------------------
// UPopupOverlayMaskerPopup
//------------------------------------------------------------------------------
UPopupOverlayMaskerPopup::UPopupOverlayMaskerPopup (const URect& screenRect, const UColor& color)
: UPopupWindow (URect (0, 0, screenRect.rect.getWidth (), screenRect.rect.getHeight ()), popupoverlay::kWindowStyle,
                nullptr)
{
	// The base class was given the size at (0, 0); this call moves the window to its place on the
	// screen.
	UWindow::setFrame (screenRect, false);
	setBackgroundColor (UBrush (color));
	setOpacity (0.5f);
}

UPopupOverlayMaskerPopup::UPopupOverlayMaskerPopup () = default;

UPopupOverlayMaskerPopup::UPopupOverlayMaskerPopup (const UPopupOverlayMaskerPopup& other) : UPopupWindow (other)
{
}

CmObject* UPopupOverlayMaskerPopup::clone ()
{
	return new (std::nothrow) UPopupOverlayMaskerPopup (*this);
}

//------------------------------------------------------------------------------
// UPopupOverlayOptionPopup
//------------------------------------------------------------------------------
UPopupOverlayOptionPopup::UPopupOverlayOptionPopup (const URect& screenRect, UView* content)
: UPopupWindow (URect (0, 0, screenRect.rect.getWidth (), screenRect.rect.getHeight ()), popupoverlay::kWindowStyle,
                nullptr)
{
	// The qualified call goes past this class's setFrame, which may post a request to the manager
	// instead of setting the frame.
	UWindow::setFrame (screenRect, false);
	setOpacity (0.9f);
	setWindowFlag (kRunningPopup, true);
	if (gController)
		gController->addKeyHandler (this);
	if (content)
	{
		content->setAttachment (kAttachAll);
		addView (content);
		sizeToSubviews (0, 0);
	}
}

UPopupOverlayOptionPopup::UPopupOverlayOptionPopup ()
{
	if (gController)
		gController->addKeyHandler (this);
}

UPopupOverlayOptionPopup::UPopupOverlayOptionPopup (const UPopupOverlayOptionPopup& other) : UPopupWindow (other)
{
	// Registration belongs to the object, not to its state: a copy must register itself, as its
	// destructor will unregister it.
	if (gController)
		gController->addKeyHandler (this);
}

UPopupOverlayOptionPopup::~UPopupOverlayOptionPopup ()
{
	if (gController)
		gController->removeKeyHandler (this);
}

CmObject* UPopupOverlayOptionPopup::clone ()
{
	return new (std::nothrow) UPopupOverlayOptionPopup (*this);
}

tresult UPopupOverlayOptionPopup::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IKeyHandler::iid == iid)
	{
		// The caller receives a reference of its own. The cast matters because an interface base
		// may lie at another address than the object itself.
		addRef ();
		*obj = static_cast<IKeyHandler*> (this);
		return kResultOk;
	}
	if (iid && IFocusNavigator::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFocusNavigator*> (this);
		return kResultOk;
	}
	return UPopupWindow::queryInterface (iid, obj);
}

bool UPopupOverlayOptionPopup::close ()
{
	// One close request is enough; the window goes when it arrives.
	if (closeRequested || hasWindowFlag (kClosing))
		return true;
	// Set before anything is closed, so a nested call to close returns at the top.
	closeRequested = true;
	// The mask goes together with the pop-up, but only if this is the pop-up the manager is
	// running. closeMasker clears its pointer, so the later call from tidyUp finds nothing to do.
	if (UPopupOverlayManager* manager = UPopupOverlayManager::instance ())
		if (manager->getPopup () == this)
			manager->closeMasker ();
	return UPopupWindow::close ();
}

bool UPopupOverlayOptionPopup::setFrame (const URect& rect, bool redraw)
{
	// A visible pop-up is resized directly. While it is hidden and belongs to the manager, the
	// wish is posted as "ResizePopup", and the manager limits the height and picks the position.
	// True then means that the request was posted, not that the frame has changed.
	if (isVisible () || !gMessenger)
		return UPopupWindow::setFrame (rect, redraw);
	UPopupOverlayManager* manager = UPopupOverlayManager::instance ();
	if (!manager || manager->getPopup () != this)
		return UPopupWindow::setFrame (rect, redraw);
	FMessage* message = new (std::nothrow) FMessage ("ResizePopup");
	if (!message)
		return false;
	URect* copy = new (std::nothrow) URect (rect);
	if (copy)
		message->setObject ("Rect", copy, true);
	gMessenger->post (static_cast<CmObject*> (manager), message);
	return true;
}

bool UPopupOverlayOptionPopup::onKeyUp (const UKeyCode& /*key*/)
{
	// Key releases are reported as handled, as presses are in onKeyDown.
	return true;
}

bool UPopupOverlayOptionPopup::onKeyDown (const UKeyCode& key)
{
	switch (key.virtualKey)
	{
	case popupoverlay::kKeyTab:
		// Tab moves forward and Shift+Tab backward.
		if (gDesktop)
			gDesktop->moveFocus (!(key.modifiers & UKeyCode::kShift), false, 0, 0);
		break;
	case popupoverlay::kKeyLeft:
	case popupoverlay::kKeyRight:
	case popupoverlay::kKeyUp:
	case popupoverlay::kKeyDown:
	{
		// Left and Right search along the horizontal axis, Up and Down along the vertical one;
		// Right and Down count as forward.
		bool horizontal = key.virtualKey == popupoverlay::kKeyLeft || key.virtualKey == popupoverlay::kKeyRight;
		bool forward = key.virtualKey == popupoverlay::kKeyRight || key.virtualKey == popupoverlay::kKeyDown;
		UView* focus = gDesktop ? gDesktop->getFocusView () : nullptr;
		UView* next = focus ? nextView (focus, forward, true,
		                                horizontal ? popupoverlay::kAxisHorizontal : popupoverlay::kAxisVertical)
		                    : nullptr;
		if (next)
			gDesktop->giveFocusTo (next);
		break;
	}
	case popupoverlay::kKeySpace:
	{
		UView* focus = gDesktop ? gDesktop->getFocusView () : nullptr;
		// Space acts as a click in the middle of the focused view, provided the focus lies in this
		// pop-up. For a size of 0, 0, 20, 10 the click is at (10, 5).
		if (focus && focus->getWindow () == this)
		{
			URect whole;
			focus->getSize (whole);
			UPoint centre ((whole.rect.left + whole.rect.right) / 2, (whole.rect.top + whole.rect.bottom) / 2);
			// The click can run code that removes the view, so a reference is held until mouseDown
			// returns.
			TRefHolder<UView> held (focus);
			focus->mouseDown (centre);
		}
		break;
	}
	case popupoverlay::kKeyReturn:
	case popupoverlay::kKeyEscape:
	case popupoverlay::kKeyEnter: close (); break;
	default: break;
	}
	// Keys without a case of their own are reported as handled too.
	return true;
}

std::vector<UPopupOverlayOptionPopup::NavigationEntry> UPopupOverlayOptionPopup::collectEntries ()
{
	std::vector<NavigationEntry> entries;
	UView* content = getContent ();
	if (!content)
		return entries;
	std::vector<UView*> list;
	// collectControls leaves out the view it starts from, so a content that is itself a control is
	// added here.
	if (content->isKindOf ("UControl"))
		list.push_back (content);
	popupoverlay::collectControls (content, list);
	for (UView* control : list)
	{
		URect visible;
		// A control with no visible part cannot be reached with the arrow keys.
		if (!control->getVisibleRect (visible))
			continue;
		UPoint origin (visible.rect.left, visible.rect.top);
		control->localToWindow (origin);
		Rect r (origin.point.x, origin.point.y, origin.point.x + visible.rect.getWidth (),
		        origin.point.y + visible.rect.getHeight ());
		// A negative inset grows the frame by one on each side: 10 to 30 becomes 9 to 31.
		r.inset (-1);
		entries.push_back ({control, r});
	}
	return entries;
}

int32 UPopupOverlayOptionPopup::findNearest (const std::vector<NavigationEntry>& entries, int32 current, int32 axis,
                                             bool forward)
{
	// A current index of -1, meaning that the focus is not among the entries, ends the search here
	// and nextView returns null.
	if (current < 0 || current >= static_cast<int32> (entries.size ()))
		return -1;
	const Rect& from = entries[static_cast<size_t> (current)].frame;
	double cx = (from.left + from.right) / 2.0;
	double cy = (from.top + from.bottom) / 2.0;
	double best = 2147483647.0;
	int32 found = -1;
	for (size_t i = 0; i < entries.size (); i++)
	{
		if (static_cast<int32> (i) == current)
			continue;
		const Rect& r = entries[i].frame;
		double fx = (r.left + r.right) / 2.0;
		double fy = (r.top + r.bottom) / 2.0;
		bool beyond;
		if (axis == popupoverlay::kAxisHorizontal)
		{
			// Along the axis the candidate's facing edge counts, across it the centre. From a
			// centre of (10, 10) going right, a frame 30, 0, 50, 20 is measured at (30, 10), a
			// distance of 20. A frame 20, 30, 40, 50 is measured at (20, 40), about 31.6, and
			// loses.
			fx = forward ? r.left : r.right;
			beyond = forward ? fx > cx : fx < cx;
		}
		else
		{
			fy = forward ? r.top : r.bottom;
			beyond = forward ? fy > cy : fy < cy;
		}
		// Entries whose facing edge does not lie past the current centre are not in the wanted
		// direction.
		if (!beyond)
			continue;
		double distance = std::hypot (fx - cx, fy - cy);
		// With equal distances the earlier entry stays, so ties follow the order of the view tree.
		if (distance < best)
		{
			best = distance;
			found = static_cast<int32> (i);
		}
	}
	return found;
}

UView* UPopupOverlayOptionPopup::nextView (UView* focusView, bool forward, bool /*arrow*/, int32 direction)
{
	if (direction != popupoverlay::kAxisHorizontal && direction != popupoverlay::kAxisVertical)
		return nullptr;
	std::vector<NavigationEntry> entries = collectEntries ();
	int32 current = -1;
	for (size_t i = 0; i < entries.size (); i++)
		if (entries[i].control == focusView)
			current = static_cast<int32> (i);
	int32 next = findNearest (entries, current, direction, forward);
	return next < 0 ? nullptr : entries[static_cast<size_t> (next)].control;
}

//------------------------------------------------------------------------------
// UPopupOverlayManager
//------------------------------------------------------------------------------
UPopupOverlayManager::UPopupOverlayManager () = default;

UPopupOverlayManager::~UPopupOverlayManager ()
{
	tidyUp ();
}

UPopupOverlayManager* UPopupOverlayManager::instance ()
{
	if (!popupoverlay::theManager)
		popupoverlay::theManager = new (std::nothrow) UPopupOverlayManager ();
	return popupoverlay::theManager;
}

void UPopupOverlayManager::registerCommands ()
{
	static const GCommandDescription commands[] = {
	    {"Windows", "Inline: View Layout", 0, 41, 1, nullptr, nullptr},
	    {"Windows", "Inline: Settings", 0, 42, 1, nullptr, nullptr},
	    {"Windows", "Inline: Key Commands", 0, 43, 1, nullptr, nullptr},
	};
	// The count must match the number of rows in the table above.
	if (GCommandManager* manager = GCommandManager::instance ())
		manager->addCommands (commands, 3);
}

void UPopupOverlayManager::postToSelf (const char8* id, CmObject* object)
{
	if (!gMessenger)
		return;
	FMessage* message = new (std::nothrow) FMessage (id);
	if (!message)
		return;
	if (object)
		message->setObject ("Rect", object, true);
	// Only the size requests carry an object; the rest are posted once.
	gMessenger->post (static_cast<CmObject*> (this), message, object == nullptr);
}

void UPopupOverlayManager::openOverlay (UPopupOverlayGadget* newGadget, UWindow* newWindow, UView* newContent,
                                        const UColor& color)
{
	// These references last until tidyUp, so gadget, window and content survive until the posted
	// message has been handled.
	popupoverlay::take (gadget, newGadget);
	popupoverlay::take (window, newWindow);
	popupoverlay::take (content, newContent);
	maskColor = color;
	postToSelf ("OpenOverlay");
}

URect UPopupOverlayManager::windowScreenRect () const
{
	return window ? URect (popupoverlay::screenRectOf (window)) : URect ();
}

URect UPopupOverlayManager::getMaskRect () const
{
	Rect r = windowScreenRect ().rect;
	if (gDesktop)
	{
		r.intersect (gDesktop->getRect ().rect, r);
		// The mask covers only the part of the window that lies on the desktop. For a document
		// window it is also cut to the application area.
		if (window && window->isA ("UDocWindow"))
			r.intersect (gDesktop->getApplicationArea ().rect, r);
	}
	return URect (r);
}

URect UPopupOverlayManager::placePopupRect (const URect& given) const
{
	Rect owner = windowScreenRect ().rect;
	Rect r = given.rect;
	int32 width = r.getWidth ();
	int32 height = r.getHeight ();
	// Only the size of the given rectangle is used. By default the pop-up is centred on the owner:
	// in an owner from 100 to 500, a width of 200 gives left = 100 + (400 - 200) / 2 = 200.
	r.left = owner.left + (owner.getWidth () - width) / 2;
	r.top = owner.top + (owner.getHeight () - height) / 2;
	if (gadget && gadget->isMouseInitiated ())
	{
		Rect g = popupoverlay::screenRectOf (gadget);
		int32 gx = (g.left + g.right) / 2;
		int32 gy = (g.top + g.bottom) / 2;
		int32 wx = (owner.left + owner.right) / 2;
		int32 wy = (owner.top + owner.bottom) / 2;
		// A gadget in the lower half of the window gets the pop-up above it, otherwise below. With
		// the owner from 0 to 800, a gadget from 600 to 620 and a height of 100, the top is 600 -
		// 6 - 100 = 494, which leaves a gap of 6.
		r.top = gy > wy ? g.top - popupoverlay::kGap - height : g.bottom + popupoverlay::kGap;
		// In the right half the right edges are aligned, otherwise the left edges, so the pop-up
		// extends towards the middle of the window.
		r.left = gx > wx ? g.right - width : g.left;
	}
	r.right = r.left + width;
	r.bottom = r.top + height;
	URect placed (r);
	if (gDesktop)
		gDesktop->moveRectOntoMonitor (UPoint (r.left, r.top), placed, popupoverlay::kScreenMargin);
	return placed;
}

void UPopupOverlayManager::closeMasker ()
{
	if (!masker)
		return;
	UPopupOverlayMaskerPopup* closing = masker;
	// The pointer is cleared before the window closes, so a nested call returns at once. The
	// release at the end gives up the reference that runOverlay added.
	masker = nullptr;
	closing->hide ();
	closing->close ();
	closing->release ();
}

int32 UPopupOverlayManager::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("OpenOverlay"))
	{
		runOverlay ();
		return 1;
	}
	if (message->isMessage ("ResizeMasker"))
	{
		// The message is posted, so the mask may be gone by the time it arrives; it then counts as
		// handled without effect.
		if (masker && window)
			masker->setFrame (getMaskRect ());
		return 1;
	}
	if (message->isMessage ("ResizePopup"))
	{
		CmObject* object = message->getObject ("Rect");
		if (!popup || !object || !object->isKindOf ("URect"))
			return 1;
		URect r (*static_cast<URect*> (object));
		if (content && content->isKindOf ("UBaseView"))
		{
			int32 limit = static_cast<UBaseView*> (content)->getSizeLimits ().rect.bottom;
			// The content's largest height cuts the request, and a negative limit means none. With
			// top 0, bottom 300 and a limit of 200, the bottom becomes 200.
			if (limit >= 0 && r.rect.getHeight () > limit)
				r.rect.bottom = r.rect.top + limit;
		}
		// The override would post "ResizePopup" again for a hidden pop-up, and the request would
		// come back here; the qualified call sets the frame at once.
		popup->UPopupWindow::setFrame (placePopupRect (r));
		return 1;
	}
	return 0;
}

void UPopupOverlayManager::objectChanged (CmObject* object, int32 message)
{
	if (!popup)
		return;
	if (window && object == static_cast<CmObject*> (window))
	{
		// A pop-up placed beside the gadget does not follow the window's size; only a centred one
		// is considered.
		if (message != popupoverlay::kWindowSizeChange || (gadget && gadget->isMouseInitiated ()))
			return;
		// While the pop-up still lies within the resized window it stays where it is; otherwise it
		// is centred again.
		if (windowScreenRect ().rect.rectInside (popup->getFrame ().rect))
			return;
		popup->resizeAnimated (placePopupRect (content->getFrame ()), 200);
		return;
	}
	for (UValue* v : values)
		if (object == static_cast<CmObject*> (v))
		{
			// A changed value in the content may alter the owner's layout, so the mask is measured
			// again later, from a message.
			if (message == UValue::kChanged)
				postToSelf ("ResizeMasker");
			return;
		}
}

void UPopupOverlayManager::runOverlay ()
{
	// An overlay that is already running keeps its state. Without one, a request that cannot be
	// carried out drops its references here.
	if (!window || !content || !window->getNativeHandle () || popup)
	{
		if (!popup)
			tidyUp ();
		return;
	}
	// The modal loop below handles arbitrary messages, so the manager holds a reference to itself
	// until this method returns.
	TRefHolder<UPopupOverlayManager> self (this);
	// 1. The content's controls and their values.
	popupoverlay::collectControls (content, controls);
	// Put in front so that the content itself receives the first focus.
	if (content->isKindOf ("UControl"))
		controls.insert (controls.begin (), content);
	for (UView* control : controls)
	{
		control->setFocusable (true);
		UValue* v = static_cast<UControl*> (control)->getValue ();
		if (v)
		{
			// A value shared by two controls is entered twice, and tidyUp removes this dependent
			// once for each entry.
			values.push_back (v);
			v->addDependent (static_cast<CmObject*> (this));
		}
	}
	// 3. The mask.
	// The manager keeps a reference of its own to each window: closing a
	// window gives up the one it was made with.
	masker = new (std::nothrow) UPopupOverlayMaskerPopup (getMaskRect (), maskColor);
	if (masker)
	{
		masker->addRef ();
		masker->show ();
	}
	// 4. The pop-up with the content, placed.
	URect placed = placePopupRect (content->getFrame ());
	// This reference is for the pop-up, which adds the content to its views. If the pop-up cannot
	// be made, the else branch gives it back.
	content->addRef ();
	popup = new (std::nothrow) UPopupOverlayOptionPopup (placed, content);
	if (popup)
	{
		popup->addRef ();
		// Adding the content may have changed the size, so the computed frame is set again. The
		// override would only post here, because the pop-up is hidden and already known to the
		// manager.
		popup->UPopupWindow::setFrame (placed, false);
		popup->show ();
		// 5. The first control takes the focus.
		if (!controls.empty () && gDesktop)
			gDesktop->giveFocusTo (controls.front ());
		// 6. Modal until the pop-up closes; an owner pop-up stays open meanwhile.
		window->addDependent (static_cast<CmObject*> (this));
		if (window->isKindOf ("UPopupWindow"))
		{
			// The owner is itself a pop-up here, so the new one runs within the owner's scope.
			UPopupWindow::PopupScope scope (window);
			scope.run (popup);
		}
		else
			UPopupWindow::runPopup (popup);
		// The window is followed only while the modal loop runs.
		window->removeDependent (static_cast<CmObject*> (this));
	}
	else
		content->release ();
	tidyUp ();
}

void UPopupOverlayManager::tidyUp ()
{
	// Each step leaves an empty list or a null pointer behind, so a second call, such as the one
	// from the destructor, does nothing more.
	for (UValue* v : values)
		v->removeDependent (static_cast<CmObject*> (this));
	values.clear ();
	controls.clear ();
	// With the mark gone, a later opening by key command is centred and not placed beside the
	// gadget.
	if (gadget && gadget->getAttributes ())
		gadget->getAttributes ()->remove (popupoverlay::kMouseInitiated);
	closeMasker ();
	if (popup)
	{
		UPopupOverlayOptionPopup* closing = popup;
		popup = nullptr;
		// A pop-up that ended the loop by closing already carries the flag; one that is still open
		// is closed here.
		if (!closing->hasWindowFlag (UWindow::kClosing))
			closing->closeWindow ();
		closing->release ();
	}
	popupoverlay::take (gadget, static_cast<UPopupOverlayGadget*> (nullptr));
	popupoverlay::take (window, static_cast<UWindow*> (nullptr));
	popupoverlay::take (content, static_cast<UView*> (nullptr));
}
