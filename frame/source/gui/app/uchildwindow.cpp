/*
 * Runs a window as a native child inside another window, and can move a view out of its parent
 * into such a child and back. wrap leaves a placeholder where the view was; the placeholder
 * follows the parent's layout and passes showing, hiding, moving and sizing on to the wrapper,
 * whose replace copies its place. unwrap puts the view back where the placeholder stands. The
 * wrapper holds a counted reference to the placeholder, which points back without one, so the
 * wrapper clears that pointer when it goes.
 */
#include "gui/app/uchildwindow.h"

#include "gui/app/iplatformwindow.h"
#include "gui/app/udesktop.h"
#include "gui/os/win/mswindow.h"

#include <climits>

namespace childwindow_local {

// A native-control view: it follows the size and place of its ancestors.
constexpr uint32 kNativeControlFlags = UView::kAncestorSizeDependent | UView::kAncestorMoveDependent;

URect movedTo (const URect& rect, const UPoint& corner)
{
	return URect (corner.point.x, corner.point.y, corner.point.x + rect.rect.getWidth (),
	              corner.point.y + rect.rect.getHeight ());
}

} // namespace childwindow_local

using namespace childwindow_local;

//------------------------------------------------------------------------------
// UChildWindow
//------------------------------------------------------------------------------
UChildWindow::UChildWindow (HWND host, const URect& rect, int32 windowStyle, const char8* text)
: UWindow (rect, windowStyle, text)
, childSize (rect.rect.getWidth (), rect.rect.getHeight ())
, hostHandle (host)
{
	viewFlags |= kNativeControlFlags;
}

UChildWindow::UChildWindow ()
: childSize (800, 600)
{
	sizeLimits = URect (0, 0, INT_MAX, INT_MAX);
	viewFlags &= ~kShown;
	viewFlags |= kNativeControlFlags;
}

// The host handle is not taken over from the original.
UChildWindow::UChildWindow (const UChildWindow& other)
: UWindow (other)
, childSize (other.childSize)
{}

CmObject* UChildWindow::clone ()
{
	return new UChildWindow (*this);
}

// May be called repeatedly: an existing native window counts as success, and a failed creation
// leaves the state unchanged for a later try.
bool UChildWindow::makeNativeChild ()
{
	if (platformWindow)
		return true;
	IPlatformWindow* made = MsWindow::createNativeWindow (this, hostHandle);
	if (!made)
		return false;
	setPlatformWindow (made);
	return true;
}

bool UChildWindow::show ()
{
	// Without a host yet, attaching to the parent's window finds one.
	if (!makeNativeChild () && parent)
		UView::show ();
	// Attaching may have found no host either; then there is nothing to show.
	if (!platformWindow)
		return false;
	return UWindow::show ();
}

bool UChildWindow::attachedToWindow (UView* parentView)
{
	// A handle already given by the constructor or by wrap is kept. The search has to come before
	// makeNativeChild, which uses the handle.
	if (parentView && !hostHandle)
		if (UWindow* window = parentView->getWindow ())
			if (HWND handle = window->getNativeHandle ())
				hostHandle = handle;
	makeNativeChild ();
	if (parentView && gDesktop && !gDesktop->hasWindow (this))
		gDesktop->addWindow (this);
	return UView::attachedToWindow (parentView);
}

bool UChildWindow::removedFromWindow (UView* parentView)
{
	if (parentView && gDesktop && gDesktop->hasWindow (this))
		gDesktop->removeWindow (this);
	// Both the native window and the handle are dropped, so the next attachment looks for the host
	// again.
	setPlatformWindow (nullptr);
	hostHandle = nullptr;
	return UView::removedFromWindow (parentView);
}

bool UChildWindow::setChildSize (int32 width, int32 height)
{
	if (width == childSize.point.x && height == childSize.point.y)
		return true;
	const Rect& r = frame.rect;
	setFrame (URect (r.left, r.top, r.left + width, r.top + height), true);
	childSize = UPoint (width, height);
	return true;
}

//------------------------------------------------------------------------------
// UChildWindowPlaceholder
//------------------------------------------------------------------------------
UChildWindowPlaceholder::UChildWindowPlaceholder (UWrapViewIntoChildWindow* window, const URect& rect)
: UView (rect, nullptr)
, wrapper (window)
{}

UChildWindowPlaceholder::~UChildWindowPlaceholder ()
{
	// The pointer is cleared before closing, so calls that closing sets off in this placeholder do
	// not reach the window again.
	if (UWrapViewIntoChildWindow* window = wrapper)
	{
		wrapper = nullptr;
		window->closeWindow ();
	}
}

bool UChildWindowPlaceholder::show ()
{
	if (wrapper)
		wrapper->show ();
	return UView::show ();
}

bool UChildWindowPlaceholder::hide ()
{
	if (wrapper)
		wrapper->hide ();
	return UView::hide ();
}

bool UChildWindowPlaceholder::attachedToWindow (UView* parentView)
{
	if (wrapper)
		wrapper->show ();
	return UView::attachedToWindow (parentView);
}

bool UChildWindowPlaceholder::removedFromWindow (UView* parentView)
{
	if (wrapper)
		wrapper->hide ();
	return UView::removedFromWindow (parentView);
}

bool UChildWindowPlaceholder::setFrame (const URect& rect, bool redraw)
{
	// The frame is set first because replace reads it back from this placeholder.
	bool result = UView::setFrame (rect, redraw);
	if (wrapper)
		wrapper->replace ();
	return result;
}

bool UChildWindowPlaceholder::moved ()
{
	if (wrapper)
		wrapper->replace ();
	return UView::moved ();
}

//------------------------------------------------------------------------------
// UWrapViewIntoChildWindow
//------------------------------------------------------------------------------
UWrapViewIntoChildWindow::UWrapViewIntoChildWindow (UView* view)
: wrappedView (view)
, homeParent (view ? view->getParent () : nullptr)
{
	// This reference is separate from the one a parent holds, so the view survives being moved
	// between parents.
	if (wrappedView)
		wrappedView->addRef ();
	if (homeParent)
		homeParent->addRef ();
}

UWrapViewIntoChildWindow::UWrapViewIntoChildWindow (const UWrapViewIntoChildWindow& other)
: UChildWindow (other)
, wrappedView (other.wrappedView)
, homeParent (other.homeParent)
, homeFrame (other.homeFrame)
, placeholder (other.placeholder)
{
	if (wrappedView)
		wrappedView->addRef ();
	if (homeParent)
		homeParent->addRef ();
	if (placeholder)
		placeholder->addRef ();
}

UWrapViewIntoChildWindow::~UWrapViewIntoChildWindow ()
{
	// The view goes home; a window that is going already is not closed again.
	setWindowFlag (kClosing, true);
	// Has to run before the releases below, since it needs the view, its old parent and the
	// placeholder.
	unwrap ();
	if (wrappedView)
		wrappedView->release ();
	wrappedView = nullptr;
	if (placeholder)
	{
		// A copy shares the placeholder; it follows the window it was made for.
		if (placeholder->getWrapper () == this)
			placeholder->setWrapper (nullptr);
		placeholder->release ();
	}
	placeholder = nullptr;
	if (homeParent)
		homeParent->release ();
	homeParent = nullptr;
}

CmObject* UWrapViewIntoChildWindow::clone ()
{
	return new UWrapViewIntoChildWindow (*this);
}

bool UWrapViewIntoChildWindow::wrap ()
{
	// Refuses a view that is already inside. This check and the one for the window come before the
	// first change, so a false leaves the view where it was.
	if (!wrappedView || !homeParent || containsView (wrappedView))
		return false;
	UWindow* homeWindow = homeParent->getWindow ();
	if (!homeWindow)
		return false;
	// The parent's reference comes back to us and goes on to this window.
	homeParent->removeView (wrappedView);
	homeFrame = wrappedView->getFrame ();

	if (placeholder)
	{
		if (placeholder->getWrapper () == this)
			placeholder->setWrapper (nullptr);
		placeholder->release ();
	}
	placeholder = new UChildWindowPlaceholder (this, homeFrame);
	// The placeholder takes over the view's attachment to be laid out in its stead, and keeps it
	// for unwrap to give back.
	placeholder->setAttachment (wrappedView->getAttachment ());

	// The child window is placed in the coordinates of the home window. A 200 by 100 view at 20,
	// 30, in a parent at 50, 40, gives the corner 70, 70 and the window frame 70, 70, 270, 170,
	// while the view moves to 0, 0, 200, 100.
	UPoint corner (homeFrame.rect.left, homeFrame.rect.top);
	homeParent->localToWindow (corner);

	wrappedView->setAttachment (0);
	URect content (0, 0, homeFrame.rect.getWidth (), homeFrame.rect.getHeight ());
	wrappedView->setFrame (content, true);
	setFrame (movedTo (content, corner), true);
	addView (wrappedView);

	// Must be set before the placeholder is added: once attached it shows this window, which
	// creates the native child with this handle.
	hostHandle = homeWindow->getNativeHandle ();

	// The parent takes over this reference; the one from new stays with the wrapper.
	placeholder->addRef ();
	homeParent->addView (placeholder);
	return true;
}

bool UWrapViewIntoChildWindow::unwrap ()
{
	if (!wrappedView || !containsView (wrappedView) || !removeView (wrappedView))
		return false;
	// removeView handed this window's reference back: it goes to the parent.
	wrappedView->setFrame (placeholder ? placeholder->getFrame () : homeFrame, true);
	// Without a parent to take the reference over, it is released here.
	if (homeParent)
		homeParent->addView (wrappedView);
	else
		wrappedView->release ();
	if (placeholder)
	{
		if (homeParent && homeParent->containsView (placeholder))
		{
			homeParent->removeView (placeholder);
			// The reference taken for the parent.
			placeholder->release ();
		}
		// The placeholder is still valid after leaving the parent, thanks to the wrapper's own
		// reference.
		wrappedView->setAttachment (placeholder->getAttachment ());
	}
	closeWindow ();
	return true;
}

void UWrapViewIntoChildWindow::replace ()
{
	if (!placeholder || !wrappedView)
		return;
	const URect& place = placeholder->getFrame ();
	UPoint corner (place.rect.left, place.rect.top);
	// A placeholder without a parent keeps its corner unconverted.
	if (UView* parentView = placeholder->getParent ())
		parentView->localToWindow (corner);
	URect content (0, 0, place.rect.getWidth (), place.rect.getHeight ());
	wrappedView->setFrame (content, true);
	setFrame (movedTo (content, corner), true);
}
