/*
 * Carries one drag from its start to its drop and decides which view under the mouse takes part. A
 * window drag runs as beginWindowDrag, then dragOver for the movements, then drop or
 * endWindowDrag, which gives back the reference taken at the beginning. dragOver either keeps the
 * present target and asks it through onDragInside, or leaves it and lets findTarget offer the drag
 * to the views under the point. The accepted and shown flags steer feedback, scrolling and copy
 * state. A call into a view may end in its destruction, which clears target through objectChanged,
 * so target is tested again before the code goes on.
 */
#include "gui/app/udragpack.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "gui/app/converter.h"
#include "gui/app/idatasource.h"
#include "gui/app/oledragdrop.h"
#include "gui/app/uctrler.h"
#include "gui/app/udataconverter.h"
#include "gui/app/udatacontainer.h"
#include "gui/app/udragfeedback.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mseventhandler.h"

#include <cstdlib>
#include <new>

MetaClass UDragPack::metaClass ("UDragPack", nullptr, nullptr, &CmObject::metaClass);

UDragPack* UDragPack::currentPack = nullptr;

namespace {

constexpr int32 kBeingDestroyed = 2;
constexpr int32 kSourceMargin = 25;
constexpr int32 kExternalMargin = 20;
// Bits tested when the pack has no modifier handler. Modifiers 6 holds both, so it constrains and,
// where copying is allowed, also copies.
constexpr uint32 kAltKey = 2;
constexpr uint32 kControlKey = 4;

uint32 dragModifiersNow ()
{
	return gController ? gController->getModifiers () : 0;
}

// Keeps a view alive across a call that may release it.
class DragViewHold
{
public:
	explicit DragViewHold (UView* v) : view (v) { view->addRef (); }
	~DragViewHold () { view->release (); }
	DragViewHold (const DragViewHold&) = delete;
	DragViewHold& operator= (const DragViewHold&) = delete;

private:
	UView* view;
};

// The window a target belongs to, looking through overlay windows to the
// window of the view each overlay lies over.
UView* effectiveWindow (UView* view)
{
	UWindow* window = view->getWindow ();
	while (window && window->getWindowType () == UWindow::kOverlay)
	{
		UView* parentView = window->getParent ();
		// An overlay without a parent view ends the walk with null, which dragOver treats as lying
		// outside its window.
		window = parentView ? parentView->getWindow () : nullptr;
	}
	return window;
}

} // namespace

UDragPack::UDragPack (CmObject* object, UView* sourceView, uint16 options)
{
	init (sourceView, options);
	if (object)
	{
		// setData takes over the container's creation reference. When no container could be made,
		// the pack stays without data and countItems answers 0.
		IDataContainer* container = createDataContainer ();
		if (container)
		{
			container->addObject (object);
			setData (container);
		}
	}
}

UDragPack::UDragPack (IDataSource* newData, UView* sourceView, uint16 options)
{
	init (sourceView, options);
	setData (newData);
}

// Does not run init: there is no source, start position or option. Copying by modifier stays off,
// and updateCopyState marks an accepted external drag as a copy instead.
UDragPack::UDragPack (IDataSource* newData) : data (newData), flags (kExternal)
{
	scroller.setDistance (kExternalMargin);
	currentPack = this;
}

// The copy starts outside any window drag. Target and window stay null, and the flags for what is
// accepted and drawn are masked out, since the copy is no dependent of the target and has drawn
// nothing.
UDragPack::UDragPack (const UDragPack& other)
: CmObject ()
, data (other.data)
, lastModifiers (other.lastModifiers)
, dragRect (other.dragRect)
, lastPosition (other.lastPosition)
, startScreenPosition (other.startScreenPosition)
, rectOffset (other.rectOffset)
, startPosition (other.startPosition)
, source (other.source)
, scroller (other.scroller)
, flags (other.flags & ~(kFeedbackShown | kInWindowDrag | kAccepted))
, dropResult (other.dropResult)
{
	if (data)
		data->addRef ();
	scroller.reset ();
}

UDragPack::~UDragPack ()
{
	// Without this the view would go on sending its messages to a deleted pack.
	if (target)
		target->removeDependent (this);
	if (data)
		data->release ();
	delete modifierHandler;
	delete feedback;
	// A copy never became current, so it leaves the current pack alone.
	if (currentPack == this)
		currentPack = nullptr;
}

CmObject* UDragPack::clone ()
{
	return new (std::nothrow) UDragPack (*this);
}

void UDragPack::init (UView* sourceView, uint16 options)
{
	currentPack = this;
	source = sourceView;
	// The option bits differ from the flag bits and are translated one by one: options 0x9
	// (constrain vertical, copy allowed) gives flags 0x82.
	setMayConstrainVertical (options & kOptionConstrainVertical);
	setMayConstrainHorizontal (options & kOptionConstrainHorizontal);
	setConstrainAlways (options & kOptionConstrainAlways);
	setCopyAllowed (options & kOptionCopyAllowed);
	if (gController)
		startScreenPosition = UPoint (gController->getMousePosition ());
	lastPosition = startScreenPosition;
	// Becomes local to the source, while startScreenPosition stays in screen coordinates. Without
	// a source both hold the same point.
	startPosition = startScreenPosition;
	if (source)
		source->screenToLocal (startPosition);
	scroller.setDistance (kSourceMargin);
}

void UDragPack::objectChanged (CmObject* changedObject, int32 message)
{
	if (message == kBeingDestroyed && target && changedObject == target)
	{
		target->removeDependent (this);
		target = nullptr;
	}
	CmObject::objectChanged (changedObject, message);
}

//------------------------------------------------------------------------------
// Data
//------------------------------------------------------------------------------

void UDragPack::setData (IDataSource* newData)
{
	// The same source handed in again brings a second reference, which is given back; the pack
	// keeps the one it has.
	if (newData == data)
	{
		if (newData)
			newData->release ();
		return;
	}
	// The new data is in place before the old is released, so code run by that release already
	// finds it. Observers hear of a replacement during a window drag, but not of data given to a
	// pack that had none.
	IDataSource* old = data;
	data = newData;
	if (old)
	{
		old->release ();
		if (isInWindowDrag ())
			notifyDragPackChanged (this);
	}
}

int32 UDragPack::countItems ()
{
	return data ? data->countObjects () : 0;
}

CmObject* UDragPack::getItem (int32 index, FClassName className)
{
	CmObject* object = data ? data->getObject (index) : nullptr;
	if (object && className && !object->isKindOf (className, true))
		return nullptr;
	return object;
}

CmObject* UDragPack::getConvertedItem (int32 index, FClassName className)
{
	CmObject* object = data ? data->getObject (index) : nullptr;
	if (!object)
		return nullptr;
	if (!className || object->isKindOf (className, true))
	{
		object->addRef ();
		return object;
	}
	FUnknown* converted = Converter::instance ().convert (object, className);
	// The reference that comes with the conversion passes to the caller. A result that is no
	// CmObject cannot be returned, so its reference is released here.
	CmObject* result = castToCmObject (converted);
	if (converted && !result)
		converted->release ();
	return result;
}

//------------------------------------------------------------------------------
// Source, target and positions
//------------------------------------------------------------------------------

void UDragPack::setTarget (UView* view)
{
	if (view == target)
		return;
	if (target)
		target->removeDependent (this);
	target = view;
	if (target)
		target->addDependent (this);
}

void UDragPack::setDragRect (const URect& rect)
{
	dragRect = rect;
	// Where the drag began, measured from the rectangle's corner, so rect must be in the
	// coordinates of startPosition: a start at (50, 40) and a corner at (30, 35) give (20, 5).
	rectOffset = UPoint (startPosition.point.x - rect.rect.left, startPosition.point.y - rect.rect.top);
}

//------------------------------------------------------------------------------
// Modifiers
//------------------------------------------------------------------------------

void UDragPack::setModifierHandler (UDragModifierHandler* handler)
{
	if (handler == modifierHandler)
		return;
	delete modifierHandler;
	modifierHandler = handler;
}

bool UDragPack::isCopyModifier (uint32 modifiers)
{
	// Tested before the handler, so a handler cannot turn on copying for a pack that does not
	// allow it.
	if (!isCopyAllowed ())
		return false;
	return modifierHandler ? modifierHandler->isCopy (modifiers) : (modifiers & kAltKey) != 0;
}

bool UDragPack::isConstrainModifier (uint32 modifiers)
{
	return modifierHandler ? modifierHandler->isConstrain (modifiers) : (modifiers & kControlKey) != 0;
}

bool UDragPack::allowsConstrain (UView* view, UDragPack* pack)
{
	if (!view)
		return false;
	FMessage message ("AllowDragConstrain");
	message.setObject ("DragPack", pack, false);
	return view->handleMessage (&message) == 1;
}

void UDragPack::takeModifiers (uint32 modifiers)
{
	if (!gController)
		return;
	// The modifiers go to the controller, where dragModifiersNow reads them, so this has to run
	// before anything in the step that depends on them.
	if (modifiers == kReadModifiers)
		gController->refreshModifiers ();
	else
		gController->setModifiers (modifiers);
}

//------------------------------------------------------------------------------
// Feedback
//------------------------------------------------------------------------------

void UDragPack::feedbackEnter ()
{
	if (feedback && target)
		feedback->enter (this, target);
	// Set even when there is no feedback or target yet: setFeedback then enters a feedback that is
	// given later.
	setFeedbackShown (true);
}

void UDragPack::feedbackLeave ()
{
	// A target that went away took what was drawn over it along.
	if (feedback && target)
		feedback->leave (this, target);
	setFeedbackShown (false);
}

void UDragPack::feedbackMove (const UPoint& where)
{
	if (feedback && target)
		feedback->move (this, target, where);
}

bool UDragPack::hidesWhileScrolling () const
{
	return feedback && feedback->hideWhileScrolling ();
}

void UDragPack::setFeedback (UDragFeedback* newFeedback)
{
	// A shown feedback leaves before it is deleted, while it can still take its drawing away. The
	// shown state passes to the new feedback, which enters at once. Handing in the present
	// feedback again keeps the object and only makes it leave and enter.
	bool wasShown = isFeedbackShown ();
	if (wasShown && feedback && target)
		feedback->leave (this, target);
	setFeedbackShown (false);
	if (newFeedback != feedback)
		delete feedback;
	feedback = newFeedback;
	if (wasShown)
	{
		if (feedback && target)
			feedback->enter (this, target);
		setFeedbackShown (true);
	}
}

void UDragPack::removeFeedback ()
{
	setFeedback (nullptr);
}

void UDragPack::showFeedback ()
{
	if (!isFeedbackShown ())
		feedbackEnter ();
}

void UDragPack::hideFeedback ()
{
	if (isFeedbackShown ())
		feedbackLeave ();
}

void UDragPack::setFeedbackVisible (bool visible, bool whileScrolling)
{
	if (!feedback)
		return;
	// A feedback that stays up during scrolling is moved to the last position at most; it neither
	// enters nor leaves here.
	if (whileScrolling && !feedback->hideWhileScrolling ())
	{
		if (visible)
			feedbackMove (lastPosition);
		return;
	}
	if (visible != isFeedbackShown ())
	{
		if (visible)
			feedbackEnter ();
		else
			feedbackLeave ();
	}
}

//------------------------------------------------------------------------------
// Window drags
//------------------------------------------------------------------------------

UDragPack* UDragPack::beginWindowDrag (IDataSource* newData, UView* dragWindow, const UPoint&)
{
	// A current pack means the drag began in this program, so its source, options and handler stay
	// in use and only the data is exchanged.
	UDragPack* pack = currentPack;
	if (!pack)
	{
		pack = new (std::nothrow) UDragPack (newData);
		if (!pack)
		{
			// The reference was taken over with the call, so a failure has to give it back too.
			if (newData)
				newData->release ();
			return nullptr;
		}
	}
	else
	{
		pack->addRef ();
		pack->setData (newData);
	}
	pack->window = dragWindow;
	// The flag is set only after this, so neither the setData above nor one made by an observer in
	// dragStarted is reported as a changed pack.
	notifyDragStarted (pack);
	pack->setInWindowDrag (true);
	return pack;
}

void UDragPack::dragOver (const UPoint& where, uint32 modifiers, bool repeatAutoScroll)
{
	takeModifiers (modifiers);
	if (!window)
	{
		updateCopyState ();
		return;
	}
	if (target)
	{
		UPoint local (where);
		target->screenToLocal (local);
		URect visible;
		// The target stays only while the point lies in its visible part and its window, seen
		// through overlays, is the one dragged over.
		bool inside = target->getVisibleRect (visible) && visible.rect.pointInside (local.point);
		if (inside && effectiveWindow (target) == window)
		{
			UPoint pos (where);
			uint32 m = dragModifiersNow ();
			// The source may be constrained without being asked; another target has to agree
			// first.
			if ((isMayConstrainVertical () || isMayConstrainHorizontal ()) &&
			    (target == source || allowsConstrain (target, this)))
				decideConstrain (m);
			if ((isLockedVertical () || isLockedHorizontal ()) && source)
			{
				UPoint start (startPosition);
				// Converted anew at each step, so the fixed axis follows a source that has moved.
				// With a start at (100, 200) on screen and the mouse at (180, 210), a horizontal
				// lock gives (180, 200).
				source->localToScreen (start);
				if (isLockedVertical ())
					pos.point.x = start.point.x;
				if (isLockedHorizontal ())
					pos.point.y = start.point.y;
			}
			// Asking about the constraint ran code of the view, which may have destroyed it.
			if (target)
			{
				UPoint at (pos);
				target->screenToLocal (at);
				// The hold ends with this block, before target is tested again. Its release may be
				// the last one, and only then does the destruction message clear target.
				DragViewHold hold (target);
				setAccepted (target->onDragInside (at, this));
			}
			if (!target)
			{
				// Gone while asked: forgotten through its destruction message.
				setAccepted (false);
				setFeedbackShown (false);
				updateCopyState ();
				return;
			}
			if (isAccepted () && feedback)
			{
				if (!isFeedbackShown ())
				{
					// Stored before entering, so a feedback that calls getLastPosition in enter
					// gets the present point. In the other branch the old value is still needed
					// for the comparison.
					lastPosition = pos;
					feedbackEnter ();
				}
				else if (pos != lastPosition)
					feedbackMove (pos);
			}
			else if (!isAccepted () && isFeedbackShown ())
				feedbackLeave ();
			lastPosition = pos;
			// Gets the unconstrained point, because autoScroll compares it with the real mouse
			// position.
			autoScroll (where, repeatAutoScroll);
			updateCopyState ();
			return;
		}
		leaveTarget (local);
	}
	// Reached in the same step that left the old target, so a new one can take over without
	// another mouse movement.
	findTarget (where);
	updateCopyState ();
}

void UDragPack::decideConstrain (uint32 modifiers)
{
	if (!isConstrainAlways () && !isConstrainModifier (modifiers))
	{
		setLockedVertical (false);
		setLockedHorizontal (false);
		return;
	}
	// With one direction allowed, that one is locked. With both allowed, both locks are cleared
	// and the choice below is made afresh each time, so the axis can change during the drag.
	if (isConstrainAlways ())
	{
		bool vertical = isMayConstrainVertical ();
		bool horizontal = isMayConstrainHorizontal ();
		setLockedVertical (vertical && !horizontal);
		setLockedHorizontal (horizontal && !vertical);
	}
	// A lock chosen by modifier stays until the modifier is let go, even if the mouse then moves
	// further along the other axis.
	if (isLockedVertical () || isLockedHorizontal () || !source)
		return;
	UPoint mouse;
	source->getMousePosition (mouse);
	// The longer way wins: from (10, 10) to (40, 15) dx is 30 and dy is 5, which locks
	// horizontally. A tie locks vertically.
	int32 dx = std::abs (startPosition.point.x - mouse.point.x);
	int32 dy = std::abs (startPosition.point.y - mouse.point.y);
	if (dx > dy)
		setLockedHorizontal (true);
	else
		setLockedVertical (true);
}

void UDragPack::autoScroll (const UPoint& where, bool repeat)
{
	if (!target || (target->getViewFlags () & UView::kNoDragScroll))
		return;
	while (target && scroller.findScrollView (target))
	{
		// Taken down before the content moves and shown again afterwards, so its drawing is not
		// scrolled along with the view.
		if (isAccepted () && hidesWhileScrolling () && isFeedbackShown ())
			feedbackLeave ();
		scroller.scroll ();
		if (!target)
			break;
		if (isAccepted () && feedback)
		{
			if (!feedback->hideWhileScrolling ())
				feedbackMove (lastPosition);
			else if (!isFeedbackShown ())
				feedbackEnter ();
		}
		else if (!isAccepted () && isFeedbackShown ())
			feedbackLeave ();

		// Goes on only while a button is held and the mouse rests where this step began; once it
		// has moved, the next dragOver has to deal with the new point.
		if (!repeat || !gController || gController->getPhysicalMouseButtons () == 0)
			break;
		Point now;
		if (!MsEventHandler::instance ()->getMousePosition (now) || now != where.point)
			break;
		UPoint mouse;
		// Scrolling put other content under the resting mouse, so the target is asked again for
		// its new local point.
		target->getMousePosition (mouse);
		bool accepted;
		{
			DragViewHold hold (target);
			accepted = target->onDragInside (mouse, this);
		}
		if (!target)
			break;
		if (accepted != isAccepted ())
		{
			setAccepted (accepted);
			setFeedbackVisible (accepted, false);
		}
		// Events of this step may destroy the target; its destruction message
		// clears it, which ends the loop.
		gController->processEvents ();
	}
}

void UDragPack::leaveTarget (const UPoint& local)
{
	{
		DragViewHold hold (target);
		target->onDragLeave (local, this);
	}
	// Has to come before removeFeedback: setFeedback restores the shown flag if it finds it set.
	if (isFeedbackShown ())
		feedbackLeave ();
	removeFeedback ();
	setAccepted (false);
	setTarget (nullptr);
	// The next target decides about constraining from the beginning.
	setLockedVertical (false);
	setLockedHorizontal (false);
}

void UDragPack::findTarget (const UPoint& where)
{
	lastPosition = where;
	UPoint local (where);
	window->screenToLocal (local);
	CmArray views;
	views.ownership = 2;  // retaining: a candidate's answer may remove the others
	window->collectViewsAt (local, views, true);
	// The view collected last is asked first. The first one to answer true to onDragEnter becomes
	// the target, and the rest are not asked.
	for (int32 i = views.getCount (); i-- > 0;)
	{
		auto* candidate = static_cast<UView*> (views.at (i));
		if (candidate->getViewFlags () & UView::kDisabled)
			continue;
		// Set before asking, so the view sees itself as the target and its destruction during the
		// call is noticed.
		setTarget (candidate);
		UPoint at (where);
		candidate->screenToLocal (at);
		if (candidate->onDragEnter (at, this))
		{
			if (!target)
				return;
			// Entering and accepting are separate: a view that enters but answers false here
			// remains the target, without feedback, and is asked again on the next step.
			setAccepted (target->onDragInside (at, this));
			if (isAccepted () && feedback && !isFeedbackShown () && target)
				feedbackEnter ();
			return;
		}
		setTarget (nullptr);
	}
	setAccepted (false);
}

void UDragPack::updateCopyState ()
{
	if (!isAccepted ())
		return;
	// Data from another program is marked as copied whatever the modifiers say.
	if (!target || isExternal ())
	{
		setCopy (true);
		return;
	}
	uint32 m = dragModifiersNow ();
	bool c = isCopyModifier (m);
	// A changed modifier also redraws the feedback when the copy state stays the same, since a
	// modifier handler may give other keys a meaning.
	if (c != isCopy () || m != lastModifiers)
	{
		setCopy (c);
		lastModifiers = m;
		feedbackMove (lastPosition);
	}
}

int32 UDragPack::drop (const UPoint& where, uint32 modifiers)
{
	takeModifiers (modifiers);
	int32 result = 0;
	if (isAccepted () && target)
	{
		UPoint local (where);
		target->screenToLocal (local);
		// The feedback is gone before the view handles the drop and possibly changes what lies
		// beneath it.
		if (isFeedbackShown ())
			feedbackLeave ();
		UView* taker = target;
		DragViewHold hold (taker);
		result = taker->onDrop (local, this);
		dropResult = result;
		// The drop may have destroyed the target, or a handler may have set another, so the member
		// is read again instead of taker.
		if (result != 0 && target)
			if (UWindow* w = target->getWindow ())
				w->activate ();
	}
	// May delete the pack, which is why the result is returned from a local variable. A target
	// that survived the drop still gets onDragLeave in here.
	endWindowDrag (where);
	return result;
}

void UDragPack::endWindowDrag (const UPoint& where)
{
	// Sent first, while observers can still read target and window from the pack.
	notifyDragFinished (this);
	setInWindowDrag (false);
	if (target)
	{
		UPoint local (where);
		target->screenToLocal (local);
		{
			DragViewHold hold (target);
			target->onDragLeave (local, this);
		}
		if (isFeedbackShown ())
			feedbackLeave ();
		removeFeedback ();
		setTarget (nullptr);
	}
	window = nullptr;
	scroller.reset ();
	setAccepted (false);
	// Gives back the reference from beginWindowDrag and may delete the pack, so it has to stay the
	// last statement.
	release ();
}

//------------------------------------------------------------------------------
// The drag of a source
//------------------------------------------------------------------------------

int32 UDragPack::startDrag (UBitmap* image, const UPoint* imageOffset)
{
	if (!data || !source)
		return 0;
	auto* converter = new (std::nothrow) UDataConverter (data, true);
	if (!converter)
		return 0;
	// The pack takes over the converter's creation reference, and runOleDrag below is given the
	// converter instead of the former data.
	setData (converter);
	// The source may give up its reference while OLE's loop runs.
	addRef ();
	int32 result = runOleDrag (source, data, image, imageOffset ? &imageOffset->point : nullptr);
	release ();
	return result;
}
