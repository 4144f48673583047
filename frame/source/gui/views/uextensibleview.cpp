/*
 * Shows an extension view beside a base view while an integer value is on. Changes of the value
 * reach objectChanged, which calls extend or retract; extend builds the view from its template,
 * lets layout divide or enlarge the area, adds the separator and tells the controller. The
 * attribute set in members carries frames between these steps: extend, createSeparator and retract
 * write them, layout reads them back, and storeAttributes and restoreAttributes exchange them with
 * saved state. extensionState does the same for the extension's own state. Without a value the
 * constructor extends at once.
 */
#include "gui/views/uextensibleview.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/app/uschemescope.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/useparatorview.h"

#include <algorithm>
#include <new>

MetaClass UExtensibleView::metaClass ("UExtensibleView", nullptr, nullptr, &UView::metaClass);

namespace {

// Leaves out untouched and answers false when there is no attribute set or no URect of that name,
// so callers can keep a default in out. The object found is released after its rectangle has been
// copied.
bool getRect (FAttributes* attributes, const char8* name, Rect& out)
{
	CmObject* object = attributes ? attributes->getObject (name, "URect") : nullptr;
	if (!object)
		return false;
	out = static_cast<URect*> (object)->rect;
	object->release ();
	return true;
}

void setRect (FAttributes* attributes, const char8* name, const Rect& r)
{
	attributes->remove (name);
	attributes->setObject (name, new URect (r), true);
}

bool isSeparator (UView* view)
{
	return view && view->getMetaClass ()->isKindOf ("USeparatorView");
}

// Holds a window's updates and returns the hold to its earlier state.
class UpdateHold
{
public:
	// With no window, or with one that is already collecting, this object does nothing at either
	// end. A hold nested in another therefore does not end the outer one early.
	explicit UpdateHold (UWindow* window) : window (window), was (window && window->isCollectingUpdates ())
	{
		if (window && !was)
			window->collectUpdates (1);
	}
	~UpdateHold ()
	{
		if (window && !was)
			window->collectUpdates (0);
	}

private:
	UWindow* window;
	bool was;
};

} // namespace

UExtensibleView::UExtensibleView (const URect& frameRect, UValue* valueToUse, uint32 styleBits, UView* base,
                                  IController* controllerToUse, const char8* templateToUse, int32 minTL,
                                  int32 minBR, int32 separatorSizeToUse)
    : UView (frameRect, nullptr),
      style (styleBits),
      members (new FAttributes),
      extensionState (new FAttributes),
      baseView (base),
      controller (controllerToUse),
      templateName (templateToUse ? templateToUse : ""),
      separatorSize (separatorSizeToUse),
      minTopLeft (minTL),
      minBottomRight (minBR)
{
	if (controller)
		controller->addRef ();
	if (baseView)
	{
		// An empty frame means that the base view decides the size, after being fitted to its own
		// subviews if it is empty too. A frame at (10, 20) with a base of 200 x 100 becomes (10,
		// 20, 210, 120). A frame with a size works the other way round and is imposed on the base
		// view.
		if (frameRect.rect.isEmpty ())
		{
			if (baseView->getFrame ().rect.isEmpty ())
				baseView->sizeToSubviews (0, 0);
			Rect r (frameRect.rect.left, frameRect.rect.top, frameRect.rect.left + baseView->getFrame ().rect.getWidth (),
			        frameRect.rect.top + baseView->getFrame ().rect.getHeight ());
			setFrame (URect (r), false);
		}
		else
			baseView->setFrame (URect (0, 0, frameRect.rect.getWidth (), frameRect.rect.getHeight ()), false);
		baseView->setAttachment (kAttachAll);
		addView (baseView);
	}
	if (style & (kRememberExtension | kSeparator))
		setFlag (kSaveState, true);
	// The value is taken after the base view is in place, because extend returns at once without a
	// base view.
	value = valueToUse;
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
		if (value->getIntValue () != 0)
		{
			// In a resizable view extend has just enlarged the frame by the extension. Setting
			// frameRect again makes the frame passed in stand for the extended view as a whole;
			// kNoDefaultSize keeps the enlarged one.
			extend ();
			if (mayResizeWindow () && !(style & kNoDefaultSize) && !frameRect.rect.isEmpty ())
				setFrame (frameRect, true);
		}
	}
	else
		extend ();
}

// The counted pointers are copied as they are in the initialisers and get their references in the
// body. baseView is left out there, so it stays null if the source has none or the clone fails.
UExtensibleView::UExtensibleView (const UExtensibleView& other)
    : UView (other),
      value (other.value),
      style (other.style),
      members (new FAttributes (*other.members)),
      extensionState (new FAttributes (*other.extensionState)),
      controller (other.controller),
      templateName (other.templateName),
      builder (other.builder),
      separatorSize (other.separatorSize),
      minTopLeft (other.minTopLeft),
      minBottomRight (other.minBottomRight)
{
	// The view copy shares the source's subviews; a copy must not refer to the
	// source's base view or extension, so it starts retracted with a copy of
	// the base view of its own.
	std::vector<UView*> shared;
	// The list is emptied before the views are released, so the copied base view below becomes the
	// first entry of a fresh list.
	shared.swap (subviews);
	for (UView* view : shared)
		view->release ();
	if (other.baseView)
		if (CmObject* copied = other.baseView->clone ())
		{
			baseView = static_cast<UView*> (copied);
			addView (baseView);
		}
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
	}
	if (controller)
		controller->addRef ();
	if (builder)
		builder->addRef ();
}

UExtensibleView::~UExtensibleView ()
{
	if (value)
	{
		// The dependency is undone while the reference still keeps the value alive. The base view
		// and the extension are not released here because they are subviews.
		value->removeDependent (this);
		value->release ();
	}
	if (controller)
		controller->release ();
	if (builder)
		builder->release ();
	members->release ();
	extensionState->release ();
}

CmObject* UExtensibleView::clone ()
{
	return new (std::nothrow) UExtensibleView (*this);
}

// The new builder gets its reference before the old one loses its own, so passing the current
// builder again cannot destroy it. The change takes effect at the next extend; an extension
// already shown stays.
void UExtensibleView::setBuilder (UIWizard* newBuilder)
{
	if (newBuilder)
		newBuilder->addRef ();
	if (builder)
		builder->release ();
	builder = newBuilder;
}

// The extension is not stored but found by exclusion: the first subview that is neither the base
// view nor a separator. A further subview added from outside could be mistaken for it.
UView* UExtensibleView::getExtension () const
{
	for (UView* view : getSubviews ())
		if (view != baseView && !isSeparator (view))
			return view;
	return nullptr;
}

USeparatorView* UExtensibleView::getSeparator () const
{
	for (UView* view : getSubviews ())
		if (isSeparator (view))
			return static_cast<USeparatorView*> (view);
	return nullptr;
}

// Without a window the style alone decides, so a view can still be sized before it is attached. A
// maximized window, or one of type 4, keeps its size, and the extension then has to share the
// present area.
bool UExtensibleView::mayResizeWindow ()
{
	if (!(style & kResize))
		return false;
	UWindow* window = getWindow ();
	return !window || (!window->isMaximized () && window->getWindowType () != 4);
}

// Keeps the top left corner and changes the extent. The ancestors are asked first; if they
// decline, the view changes its own frame alone, using a rectangle that the first call had no
// access to.
void UExtensibleView::setOwnSize (int32 width, int32 height)
{
	Rect r (frame.rect.left, frame.rect.top, frame.rect.left + width, frame.rect.top + height);
	URect wanted (r);
	// The window follows through the ancestors.
	if (!setSizeGrowingAncestors (wanted, true))
		setFrame (URect (r), true);
}

void UExtensibleView::extend ()
{
	// Two subviews mean that the extension is already there, so a value going from 1 to 2 builds
	// nothing again.
	if (!controller || !baseView || countSubviews () >= 2)
		return;
	// Recorded before layout moves the base view; retract uses this size to shrink a resizable
	// view again.
	setRect (members, "BaseViewRect", baseView->getFrame ().rect);
	UView* extension = nullptr;
	{
		// The window's scheme is in force just while the wizard builds the template; the block
		// ends it before the layout.
		UWindow* window = getWindow ();
		USchemeScope scope (window ? window->getScheme () : UScheme::getCurrentOverride ());
		UIWizard* wizard = builder ? builder : UIWizard::getInstance ();
		extension = wizard ? wizard->createViewFromTemplate (templateName.text8 (), controller, 0) : nullptr;
	}
	if (!extension)
		return;
	{
		// The order matters: layout sets both frames before the extension is a subview, and the
		// separator comes after that because it is built from the two finished frames.
		UpdateHold hold (getWindow ());
		layout (extension);
		addView (extension);
		createSeparator (extension);
		// Removing and adding the extension again puts it after the separator in the subview list.
		if (style & kSeparatorBeneathExtension)
		{
			removeView (extension);  // the reference stays with extension
			addView (extension);
		}
		const Rect& x = extension->getFrame ().rect;
		members->remove ("defSize");
		// Measured after the separator has taken its room. "Reset Position" returns the extension
		// to this width, or to this height for an extension above or below.
		members->setInt64 ("defSize", (style & (kLeft | kRight)) ? x.getWidth () : x.getHeight ());
		if (FAttributes* state = extensionState)
			extension->restoreState (*state);
		FMessage* message = new (std::nothrow) FMessage ("View Added");
		if (message)
		{
			message->setString ("Template", templateName.text16 ());
			message->setObject ("View", extension, false);
			controller->notify (message);
			message->release ();
		}
	}
}

// Works out X for the extension and B for the base view, either from remembered frames or afresh
// from the extension's own size. In a view 300 x 200, a right extension of 100 x 250 gives X (300,
// 0, 400, 250) and B (0, 0, 300, 250) when resizing, so the view becomes 400 x 250. Otherwise X is
// (200, 0, 300, 200) and the base view keeps the 200 to its left.
void UExtensibleView::layout (UView* extension)
{
	const int32 W = size.rect.right;
	const int32 H = size.rect.bottom;
	const bool resizing = mayResizeWindow ();
	Rect X = extension->getFrame ().rect;
	Rect B = baseView->getFrame ().rect;

	bool stored = false;
	Rect storedX, storedB;
	if ((style & kRememberExtension) && getRect (members, "ExtendedViewRect", storedX) &&
	    getRect (members, "ExtBaseViewRect", storedB))
	{
		stored = true;
		// The remembered frames were taken with the separator in place. Adding the deltas gives
		// back the room it took, since createSeparator will take it again. The key
		// SeparatorExtBaseDelta belongs to the extension and SeparatorExtDelta to the base view,
		// as createSeparator writes them.
		Rect dX, dB;
		if ((style & kSeparator) && getRect (members, "SeparatorExtBaseDelta", dX) &&
		    getRect (members, "SeparatorExtDelta", dB))
		{
			storedX = Rect (storedX.left + dX.left, storedX.top + dX.top, storedX.right + dX.right,
			                storedX.bottom + dX.bottom);
			storedB = Rect (storedB.left + dB.left, storedB.top + dB.top, storedB.right + dB.right,
			                storedB.bottom + dB.bottom);
		}
		// This holds even if the stored pair is turned down below: the fresh layout then starts
		// from the remembered width or height and not from the template's.
		X = storedX;
	}

	bool useStored = false;
	if (stored)
	{
		// A view that cannot resize accepts the remembered split just when it still fills the
		// view. Stored widths of 100 and 200 fit a view 300 wide, but not one that has become 350
		// wide while retracted.
		const Rect& cur = baseView->getFrame ().rect;
		if (resizing || !(style & (kLeft | kRight | kTop | kBottom)))
			useStored = true;
		else if (style & (kLeft | kRight))
			useStored = storedX.getWidth () + storedB.getWidth () == W && cur.getHeight () == storedB.getHeight ();
		else
			useStored = storedX.getHeight () + storedB.getHeight () == H && cur.getWidth () == storedB.getWidth ();
	}
	if (useStored)
	{
		B = storedB;
		auto moveTo = [] (Rect& r, int32 x, int32 y) { r = Rect (x, y, x + r.getWidth (), y + r.getHeight ()); };
		if (style & kLeft)
			moveTo (B, X.right, X.top);
		else if (style & kTop)
			moveTo (B, X.left, X.bottom);
		else if (style & kRight)
			moveTo (X, B.right, B.top);
		else if (style & kBottom)
			moveTo (X, B.left, B.bottom);
	}
	else
	{
		const int32 e = X.getWidth ();
		const int32 h = X.getHeight ();
		// Without a side style X keeps its own frame and the base view starts from the whole area.
		// In a view of fixed size the limits of 10 below leave the base view a strip: an extension
		// 400 wide at the left of a view 300 wide ends at 290.
		B = Rect (0, 0, W, H);
		if (style & kLeft)
		{
			X = Rect (0, 0, e, H);
			if (resizing)
			{
				X.bottom = std::max (h, H);
				B = Rect (e, 0, W + e, std::max (h, H));
			}
			else if (e > W - 10)
				X.right = W - 10;
		}
		else if (style & kRight)
		{
			if (resizing)
			{
				X = Rect (W, 0, W + e, std::max (h, H));
				B = Rect (0, 0, W, std::max (h, H));
			}
			else
				X = Rect (std::max (W - e, 10), 0, W, H);
		}
		else if (style & kTop)
		{
			X = Rect (0, 0, W, h);
			if (resizing)
			{
				X.right = std::max (e, W);
				B = Rect (0, h, std::max (e, W), H + h);
			}
			else if (h > H - 10)
				X.bottom = H - 10;
		}
		else if (style & kBottom)
		{
			if (resizing)
			{
				X = Rect (0, H, std::max (e, W), H + h);
				B = Rect (0, 0, std::max (e, W), H);
			}
			else
				X = Rect (0, std::max (H - h, 10), W, H);
		}
	}

	// kInverse swaps the roles, so that the extension gets 0xF00 and the base view the mask of the
	// opposite side. With a separator this is not done here; the separator gets the style as
	// kAttachTopLeft.
	const bool inverse = (style & kInverse) && !(style & kSeparator);
	uint32 fixed = (style & kLeft) ? 0xB00 : (style & kRight) ? 0xE00 : (style & kTop) ? 0x700 : 0xD00;
	uint32 mirrored = (style & kLeft) ? 0xE00 : (style & kRight) ? 0xB00 : (style & kTop) ? 0xD00 : 0x700;
	extension->setAttachment (inverse ? 0xF00 : fixed);
	baseView->setAttachment (inverse ? mirrored : 0xF00);

	// The view is resized before the two frames are set, so whatever the resize does to the base
	// view is overwritten by the exact frame.
	if (resizing)
	{
		Rect whole = B;
		whole.join (X);
		setOwnSize (whole.getWidth (), whole.getHeight ());
	}
	else
		B.subtract (X);
	baseView->setFrame (URect (B), true);
	extension->setFrame (URect (X), true);
}

void UExtensibleView::createSeparator (UView* extension)
{
	if (!(style & kSeparator) || !(style & (kLeft | kRight | kTop | kBottom)))
		return;
	uint32 s = USeparatorView::kUpdate;
	// The separator need not save its position, because this view stores both frames itself.
	if (style & kRememberExtension)
		s |= USeparatorView::kNoSaveState;
	if (!(style & (kFullSeparator | kSeparatorBeneathExtension)))
		s |= USeparatorView::kSimple;
	if (style & kInverse)
		s |= USeparatorView::kAttachTopLeft;
	if (style & kResetSeparator)
		s |= USeparatorView::kResetDoubleClick;
	if (style & kNoTopLeftEnlarge)
		s |= USeparatorView::kTopLeftMax;
	if (style & kNoBottomRightEnlarge)
		s |= USeparatorView::kBottomRightMax;
	if (style & kSeparatorBeneathExtension)
		s |= USeparatorView::kSepBeneath;

	// Taken before the separator exists, for comparison with the frames it leaves behind.
	const Rect extensionBefore = extension->getFrame ().rect;
	const Rect baseBefore = baseView->getFrame ().rect;
	USeparatorView* separator = nullptr;
	// The view at the left or top is passed first: the extension for kLeft and kTop, the base view
	// for kRight and kBottom.
	if (style & kLeft)
		separator = new USeparatorView (extension, baseView, s | USeparatorView::kKeepBottomRight, nullptr, separatorSize);
	else if (style & kRight)
		separator = new USeparatorView (baseView, extension, s | USeparatorView::kKeepTopLeft, nullptr, separatorSize);
	else if (style & kBottom)
		separator = new USeparatorView (baseView, extension,
		                                s | USeparatorView::kVertical | USeparatorView::kKeepTopLeft, nullptr,
		                                separatorSize);
	else
		separator = new USeparatorView (extension, baseView,
		                                s | USeparatorView::kVertical | USeparatorView::kKeepBottomRight, nullptr,
		                                separatorSize);
	if (minTopLeft != -1)
		separator->setMinTopLeft (minTopLeft);
	if (minBottomRight != -1)
		separator->setMinBottomRight (minBottomRight);
	addView (separator);
	if (style & kRememberExtension)
	{
		const Rect& x = extension->getFrame ().rect;
		const Rect& b = baseView->getFrame ().rect;
		// Old edge minus new edge. If the separator moves the extension's left edge from 200 to
		// 205, the delta is -5, and layout later gets 205 - 5 = 200 again.
		setRect (members, "SeparatorExtBaseDelta",
		         Rect (extensionBefore.left - x.left, extensionBefore.top - x.top, extensionBefore.right - x.right,
		               extensionBefore.bottom - x.bottom));
		setRect (members, "SeparatorExtDelta",
		         Rect (baseBefore.left - b.left, baseBefore.top - b.top, baseBefore.right - b.right,
		               baseBefore.bottom - b.bottom));
	}
}

// The bar is what remains of the view after both neighbours are subtracted: 300 x 200 less a base
// view up to 200 and an extension from 205 leaves (200, 0, 205, 200). An extension lying over the
// bar would leave nothing, so its edge next to the base view is first drawn back by separatorSize.
void UExtensibleView::adjustSeparatorFrame ()
{
	USeparatorView* separator = getSeparator ();
	UView* extension = getExtension ();
	if (!separator || !extension || !baseView)
		return;
	Rect r = size.rect;
	Rect x = extension->getFrame ().rect;
	if (style & kSeparatorBeneathExtension)
	{
		if (style & kLeft)
			x.right -= separatorSize;
		else if (style & kRight)
			x.left += separatorSize;
		else if (style & kTop)
			x.bottom -= separatorSize;
		else if (style & kBottom)
			x.top += separatorSize;
	}
	r.subtract (baseView->getFrame ().rect);
	r.subtract (x);
	separator->setFrame (URect (r), true);
}

void UExtensibleView::retract ()
{
	// The controller is notified below and may drop the last outside reference to this view.
	TRefHolder<UExtensibleView> hold (this);
	UpdateHold updates (getWindow ());
	UView* extension = getExtension ();
	if ((style & kRememberExtension) && extension && baseView)
	{
		extensionState->release ();
		extensionState = new FAttributes;
		extension->storeState (*extensionState);
		setRect (members, "ExtendedViewRect", extension->getFrame ().rect);
		setRect (members, "ExtBaseViewRect", baseView->getFrame ().rect);
	}
	// Collected first, because removeView changes the list that getSubviews walks.
	std::vector<UView*> others;
	for (UView* view : getSubviews ())
		if (view != baseView)
			others.push_back (view);
	for (UView* view : others)
	{
		// Sent while the extension is still a subview, so the controller can let go of it before
		// it is released.
		if (!isSeparator (view) && controller)
		{
			FMessage* message = new (std::nothrow) FMessage ("Reset State");
			if (message)
			{
				message->setObject ("Parent", view, false);
				controller->notify (message);
				message->release ();
			}
		}
		removeView (view);
		view->release ();
	}
	members->remove ("defSize");
	if (!baseView)
		return;
	if (!mayResizeWindow ())
		baseView->setFrame (URect (size.rect), true);
	else
	{
		// The base view's present size counts unless extend recorded an earlier one and
		// kNoDefaultSize is not set.
		Rect r (0, 0, baseView->getFrame ().rect.getWidth (), baseView->getFrame ().rect.getHeight ());
		Rect remembered;
		if (!(style & kNoDefaultSize) && getRect (members, "BaseViewRect", remembered))
			r = Rect (0, 0, remembered.getWidth (), remembered.getHeight ());
		setOwnSize (r.getWidth (), r.getHeight ());
		// Uses the size the view really got, which may differ from the one asked for.
		baseView->setFrame (URect (0, 0, size.rect.getWidth (), size.rect.getHeight ()), true);
	}
	baseView->setAttachment (kAttachAll);
}

void UExtensibleView::objectChanged (CmObject* object, int32 message)
{
	if (!value || object != static_cast<CmObject*> (value))
		return UView::objectChanged (object, message);
	if (message == UValue::kChanged)
	{
		// extend ignores a view that is already extended, so moving between positive values
		// changes nothing.
		if (value->getIntValue () > 0)
			extend ();
		else
			retract ();
	}
	else if (message == UValue::kDestroyed)
	{
		value->removeDependent (this);
		// With a count of 1 or less our release would be the one that destroys a value already on
		// its way out. The view then stays as it is and follows no value.
		if (value->getRefCount () > 1)
			value->release ();
		value = nullptr;
	}
}

int32 UExtensibleView::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Reset Position"))
	{
		int64 defSize = 0;
		CmObject* given = message->getObject ("Separator");
		UView* extension = getExtension ();
		if (members->getInt64 ("defSize", defSize) && defSize >= 1 && given && extension)
		{
			auto* separator = static_cast<USeparatorView*> (given);
			// For the left and top sides the move would enlarge the extension
			// (the bar is its trailing edge), so the direction is reversed there.
			const Rect& x = extension->getFrame ().rect;
			int32 extent = (style & (kLeft | kRight)) ? x.getWidth () : x.getHeight ();
			if (extent != defSize)
			{
				// A right extension grown from 100 to 150 gives a delta of 50, and moving the bar
				// 50 to the right shrinks it to 100. For a left extension the bar moves by -50.
				int32 delta = extent - static_cast<int32> (defSize);
				separator->moveBy ((style & (kLeft | kTop)) ? -delta : delta, true);
			}
			return 1;
		}
	}
	return UView::handleMessage (message);
}

// Extended, the two current frames are saved; retracted, the base view's frame and the extension
// state that retract kept. What is handed over is a copy of members, so later changes here do not
// reach the saved set.
bool UExtensibleView::storeAttributes (FAttributes* attributes)
{
	if (!(style & kRememberExtension) || !baseView || !attributes)
		return true;
	if (UView* extension = getExtension ())
	{
		setRect (members, "ExtBaseViewRect", baseView->getFrame ().rect);
		setRect (members, "ExtendedViewRect", extension->getFrame ().rect);
	}
	else
	{
		setRect (members, "BaseViewRect", baseView->getFrame ().rect);
		members->remove ("ExtendedSubViewAttributes");
		members->setObject ("ExtendedSubViewAttributes", new FAttributes (*extensionState), true);
	}
	attributes->remove ("AddedMembers");
	attributes->setObject ("AddedMembers", new FAttributes (*members), true);
	return true;
}

bool UExtensibleView::restoreAttributes (FAttributes* attributes)
{
	if (!(style & kRememberExtension) || !attributes)
		return true;
	FAttributes* stored = attributes->getSubAttributes ("AddedMembers");
	if (!stored)
		return true;
	members->release ();
	members = new FAttributes (*stored);
	if (!baseView)
		return true;
	const bool wasSuspended = isLayoutSuspended ();
	// The frames are set one after the other, and a layout run in between would work on a half
	// restored pair. The flag goes back to its former state afterwards.
	setFlag (kLayoutSuspended, true);
	Rect b, x;
	if (UView* extension = getExtension ())
	{
		if (getRect (members, "ExtBaseViewRect", b) && getRect (members, "ExtendedViewRect", x))
		{
			baseView->setFrame (URect (b), true);
			extension->setFrame (URect (x), true);
			adjustSeparatorFrame ();
		}
	}
	else
	{
		if (getRect (members, "BaseViewRect", b))
			baseView->setFrame (URect (b), true);
		// Kept for the next extend, which passes it to the newly built extension.
		if (FAttributes* state = members->getSubAttributes ("ExtendedSubViewAttributes"))
		{
			extensionState->release ();
			extensionState = new FAttributes (*state);
		}
	}
	setFlag (kLayoutSuspended, wasSuspended);
	return true;
}
