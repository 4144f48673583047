/*
 * Keeps a shared list of drag observers, draws text beside the mouse during a drag, and forwards a
 * view's drag events to a listener as messages. The notify functions walk the list, which
 * UGlobalDragObserverView joins when attached to a window and leaves when removed, so it also
 * hears of drags that never cross it. Its list callbacks and its own drag handlers all end in
 * send. The text feedback works apart from the list and remembers the area it drew, so that the
 * next move can update it before drawing again.
 */
#include "gui/app/udragfeedback.h"

#include "gui/dialogs/uoverlaywindow.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "gui/app/icontroller.h"
#include "gui/app/udragpack.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

MetaClass UGlobalDragObserverView::metaClass ("UGlobalDragObserverView", nullptr, nullptr, &UView::metaClass);

constinit const FUID IDragObserver::iid (0x7C2D51E4, 0x3B8A4F06, 0x9E61D2A7, 0x0F43B98C);

namespace {

constexpr int32 kFeedbackFont = 2;
constexpr int32 kFeedbackBrush = 30;
constexpr int32 kFeedbackPen = 31;

std::vector<IDragObserver*>* observerList = nullptr;

bool deleteObserverList ()
{
	if (observerList)
	{
		// The list is emptied and its pointer cleared before any release. A release may destroy an
		// observer that calls removeDragObserver, which then finds no list and returns.
		std::vector<IDragObserver*> left;
		left.swap (*observerList);
		delete observerList;
		observerList = nullptr;
		for (IDragObserver* observer : left)
			observer->release ();
	}
	return true;
}

OneTimeProcedure observerListExit (false, &deleteObserverList, "UDragPack", 50);

std::vector<IDragObserver*>& observers ()
{
	// Created by the first observer added. Telling, removing and counting test the pointer
	// themselves, so they never create it.
	if (!observerList)
		observerList = new std::vector<IDragObserver*>;
	return *observerList;
}

// Each observer is held while told, so it may remove itself or others.
template <typename Call>
void tellObservers (Call call)
{
	if (!observerList)
		return;
	// Callbacks may add or erase entries, which would break iteration over the list itself. All
	// references are taken before the first call, because one observer may remove a later one. An
	// observer removed midway is still told this time; one added midway is not.
	std::vector<IDragObserver*> copy (*observerList);
	for (IDragObserver* observer : copy)
		observer->addRef ();
	for (IDragObserver* observer : copy)
	{
		call (observer);
		observer->release ();
	}
}

// Lines split at line feeds, each trimmed, empty ones kept.
std::vector<String> splitLines (const String& text)
{
	std::vector<String> lines;
	String wide (text);
	wide.makeWide ();
	const char16* p = wide.text16 ();
	if (!p)
		return lines;
	const char16* start = p;
	for (;; p++)
	{
		// The terminating zero closes a line as well, so "a\n b" gives "a" and "b", "a\n" gives
		// "a" and an empty line, and an empty text gives one empty line.
		if (*p == u'\n' || *p == 0)
		{
			String line;
			line.assign (start, static_cast<int32> (p - start), false);
			line.trim ();
			lines.push_back (line);
			if (*p == 0)
				break;
			start = p + 1;
		}
	}
	return lines;
}

} // namespace

//------------------------------------------------------------------------------
// Observer list
//------------------------------------------------------------------------------

void addDragObserver (IDragObserver* observer)
{
	if (!observer)
		return;
	// Duplicates are not filtered: an observer added twice holds two references, is told twice and
	// must be removed twice.
	observer->addRef ();
	observers ().push_back (observer);
}

void removeDragObserver (IDragObserver* observer)
{
	if (!observerList || !observer)
		return;
	auto at = std::find (observerList->begin (), observerList->end (), observer);
	if (at == observerList->end ())
		return;
	// Erased before the release, which may destroy the observer and change the list again.
	observerList->erase (at);
	observer->release ();
}

void notifyDragStarted (UDragPack* pack)
{
	tellObservers ([pack] (IDragObserver* o) { o->dragStarted (pack); });
}

void notifyDragFinished (UDragPack* pack)
{
	tellObservers ([pack] (IDragObserver* o) { o->dragFinished (pack); });
}

void notifyDragPackChanged (UDragPack* pack)
{
	tellObservers ([pack] (IDragObserver* o) { o->dragPackChanged (pack); });
}

int32 countDragObservers ()
{
	return observerList ? static_cast<int32> (observerList->size ()) : 0;
}

//------------------------------------------------------------------------------
// UDragTextFeedback
//------------------------------------------------------------------------------

UDragTextFeedback::UDragTextFeedback ()
: overlay (new UOverlayDrawing)
{
	overlay->setMode (UOverlayDrawing::kInvalidateOnly);
	if (UScheme* scheme = UScheme::getMainScheme ())
	{
		font = scheme->getFont (kFeedbackFont);
		brush = scheme->getBrush (kFeedbackBrush);
		pen = scheme->getPen (kFeedbackPen);
	}
}

UDragTextFeedback::~UDragTextFeedback ()
{
	overlay->release ();
}

void UDragTextFeedback::updateFeedback (UDragPack*, UView*, const UPoint&) {}

void UDragTextFeedback::enter (UDragPack* pack, UView* view)
{
	// Prepares the feedback but draws nothing; the first move does that.
	UPoint mouse;
	view->getMousePosition (mouse);
	updateFeedback (pack, view, mouse);
}

void UDragTextFeedback::move (UDragPack* pack, UView* view, const UPoint&)
{
	// The old area must be updated while dirtyRect still describes it; then it is reset and
	// drawText collects the new one. The point passed in is ignored in favour of the view's
	// current mouse position.
	if (!dirtyRect.rect.isEmpty ())
		overlay->update (dirtyRect, view, true);
	UPoint mouse;
	view->getMousePosition (mouse);
	dirtyRect = URect ();
	updateFeedback (pack, view, mouse);
	drawText (view, mouse);
}

void UDragTextFeedback::leave (UDragPack*, UView* view)
{
	overlay->flush (view, false);
	dirtyRect = URect ();
}

void UDragTextFeedback::drawText (UView* view, const UPoint& where)
{
	if (text.isEmpty () || !view->getWindow ())
		return;
	// Owned here, so the port is deleted on each way out.
	std::unique_ptr<UDrawPort> owned (overlay->getDrawPort (view));
	if (!owned || !owned->getDevice ())
		return;
	UDrawPort& port = *owned;
	port.setFont (font);
	port.setBrush (brush);
	port.setPen (pen);

	std::vector<String> lines = splitLines (text);
	UFontMetrics metrics;
	port.getFontMetrics (metrics);
	int32 x = std::max (0, where.point.x + textOffset.point.x);
	// Lifts the block by its line count, so that it stands above the offset point. With the mouse
	// at 200, an offset of -10 and three lines of height 16, it starts at 200 - 10 - 48 = 142;
	// near the top edge it stops at 0.
	int32 y = std::max (0, where.point.y + textOffset.point.y - static_cast<int32> (lines.size ()) * metrics.lineHeight);
	for (String& line : lines)
	{
		line.makeWide ();
		const char16* chars = line.text16 () ? line.text16 () : u"";
		URect bounds;
		port.getStringBounds (chars, bounds);
		Rect box (0, 0, bounds.rect.getWidth (), bounds.rect.getHeight ());
		box.inset (inset);
		// Moved after the inset, which shifts the corner as well as changing the size.
		box.moveTo (Point (x, y));
		URect boxRect (box);
		port.fillRect (boxRect);
		port.frameRect (boxRect);
		port.drawStringInRect (chars, boxRect, textAlignment, 0);
		overlay->addDirtyRect (port, boxRect);
		// The first box replaces the empty rect and later ones are joined to it, so dirtyRect ends
		// up covering all lines for the next move.
		if (dirtyRect.rect.isEmpty ())
			dirtyRect = boxRect;
		else
			dirtyRect.rect.join (box);
		// Advances by the box height rather than the line height, so the boxes meet without
		// overlapping whatever the inset.
		y += box.getHeight ();
	}
}

//------------------------------------------------------------------------------
// UGlobalDragObserverView
//------------------------------------------------------------------------------

UGlobalDragObserverView::UGlobalDragObserverView (const URect& frame, FUnknown* listener)
: UView (frame, ""), listener (listener)
{
	if (listener)
		listener->addRef ();
}

UGlobalDragObserverView::UGlobalDragObserverView (const UGlobalDragObserverView& other)
: UView (other), IDragObserver (), listener (other.listener)
{
	// The copy needs its own reference, since each destructor releases one. Its place in the
	// observer list is not copied.
	if (listener)
		listener->addRef ();
}

UGlobalDragObserverView::~UGlobalDragObserverView ()
{
	if (observing)
	{
		// The list's reference is gone already when the view dies, so only
		// the entry goes; nothing is released twice.
		if (observerList)
		{
			auto at = std::find (observerList->begin (), observerList->end (), static_cast<IDragObserver*> (this));
			if (at != observerList->end ())
				observerList->erase (at);
		}
	}
	if (listener)
		listener->release ();
}

tresult UGlobalDragObserverView::queryInterface (const uint8* queried, void** obj)
{
	if (obj && IDragObserver::iid == queried)
	{
		// The caller receives a reference to release. The cast matters, as the IDragObserver part
		// need not start at the same address as the view.
		addRef ();
		*obj = static_cast<IDragObserver*> (this);
		return kResultOk;
	}
	return UView::queryInterface (queried, obj);
}

CmObject* UGlobalDragObserverView::clone ()
{
	return new (std::nothrow) UGlobalDragObserverView (*this);
}

bool UGlobalDragObserverView::attachedToWindow (UView* parentView)
{
	if (!UView::attachedToWindow (parentView))
		return false;
	// Guards against a second entry if the view is attached again. From here until it is removed
	// from the window, the list holds a reference to the view.
	if (!observing)
	{
		observing = true;
		addDragObserver (this);
	}
	return true;
}

bool UGlobalDragObserverView::removedFromWindow (UView* parentView)
{
	if (!UView::removedFromWindow (parentView))
		return false;
	if (observing)
	{
		// Cleared first, because the removal may release the last reference; the destructor then
		// finds nothing left to erase, and no member is touched afterwards.
		observing = false;
		removeDragObserver (this);
	}
	return true;
}

int32 UGlobalDragObserverView::send (const char8* event, UDragPack* pack, const UPoint* where)
{
	// The -1 differs from 1, so without a listener the drag handlers report the event as not
	// taken.
	if (!listener)
		return -1;
	// The message and the position live on the stack, so a listener must copy what it wants to
	// keep before notify returns.
	FMessage message (event);
	message.setObject ("GDOVView", this, false);
	if (pack)
		message.setObject ("GDOVDragPack", pack, false);
	UPoint position;
	if (where)
	{
		// Copied because where is const, while the message takes a pointer to a changeable object.
		position = *where;
		message.setObject ("GDOVDragPos", &position, false);
	}
	// The listener is stored as FUnknown but called as IController without a query, so whoever
	// creates the view must pass an IController.
	return static_cast<IController*> (listener)->notify (&message);
}

bool UGlobalDragObserverView::onDragEnter (const UPoint& where, UDragPack* pack)
{
	return send ("GDOVOnDragEnter", pack, &where) == 1;
}

bool UGlobalDragObserverView::onDragLeave (const UPoint& where, UDragPack* pack)
{
	return send ("GDOVOnDragLeave", pack, &where) == 1;
}

bool UGlobalDragObserverView::onDragInside (const UPoint& where, UDragPack* pack)
{
	return send ("GDOVOnDragInside", pack, &where) == 1;
}

int32 UGlobalDragObserverView::onDrop (const UPoint& where, UDragPack* pack)
{
	// Only the answer 1 becomes the drop result 2; any other answer, a missing listener included,
	// gives 0.
	return send ("GDOVOnDrop", pack, &where) == 1 ? 2 : 0;
}

void UGlobalDragObserverView::dragStarted (UDragPack* pack)
{
	// Sent without a position, since the drag may be anywhere, and the listener's answer is
	// ignored. The next two callbacks do the same.
	send ("GDOVDragStarted", pack, nullptr);
}

void UGlobalDragObserverView::dragFinished (UDragPack* pack)
{
	send ("GDOVDragFinished", pack, nullptr);
}

void UGlobalDragObserverView::dragPackChanged (UDragPack* pack)
{
	send ("GDOVDragPackChanged", pack, nullptr);
}
