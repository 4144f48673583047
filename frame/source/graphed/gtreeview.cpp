/*
 * Puts a tree viewer into a scroll view and keeps its column header, column list and size in step
 * with it. The viewer is reached as the scroll view's client and checked by class at each use, so
 * a missing or different client is simply passed over. A GTreeView makes its viewer first and sets
 * up the columns afterwards, because the column list is kept in the viewer and shared with the
 * header.
 */
#include "graphed/gtreeview.h"

#include "base/fclassregistry.h"
#include "graphed/gtreeinformer.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ucolumnview.h"

#include <new>

MetaClass GTreeViewBase::metaClass ("GTreeViewBase", nullptr, nullptr, &UScrollView::metaClass);
MetaClass GTreeView::metaClass ("GTreeView", nullptr, nullptr, &GTreeViewBase::metaClass);

namespace gtreeview_detail {

// The scroll view's 64-bit style from a 32-bit one, widened with its sign.
uint64 widened (uint32 style) { return static_cast<uint64> (static_cast<int64> (static_cast<int32> (style))); }

} // namespace gtreeview_detail

//------------------------------------------------------------------------------
// GTreeViewBase
//------------------------------------------------------------------------------
GTreeViewBase::GTreeViewBase (const URect& rect, uint32 scrollStyle, int32 barWidth)
: UScrollView (rect, gtreeview_detail::widened (scrollStyle | kTransparent), nullptr, barWidth)
{
}

GTreeViewBase::GTreeViewBase () : UScrollView () {}

GTreeViewBase::GTreeViewBase (const GTreeViewBase& other) : UScrollView (other) {}

CmObject* GTreeViewBase::clone () { return new (std::nothrow) GTreeViewBase (*this); }

GTreeViewerBase* GTreeViewBase::getViewerBase () const
{
	UView* view = getClient ();
	return view && view->isKindOf ("GTreeViewerBase") ? static_cast<GTreeViewerBase*> (view) : nullptr;
}

bool GTreeViewBase::sizeChanged (const URect& oldSize)
{
	// Without a window the scroll view handles the change itself. With one, only the plain UView
	// handling runs and the viewer is told, with true as the second argument when the height
	// differs.
	if (!getWindow ())
		return UScrollView::sizeChanged (oldSize);
	UView::sizeChanged (oldSize);
	if (GTreeViewerBase* viewer = getViewerBase ())
		viewer->updateFrameSize (false, size.rect.getHeight () != oldSize.rect.getHeight ());
	return true;
}

void GTreeViewBase::setupColumns (bool withColumns)
{
	sizeToFit ();
	if (!withColumns)
		return;
	GTreeViewerBase* viewer = getViewerBase ();
	if (!viewer)
		return;
	UColumnList* list = viewer->getColumnList ();
	if (!list)
	{
		list = new UColumnList (3);
		viewer->setColumnList (list);
		// Drops the local reference. The header made below still uses the list, so the viewer must
		// hold its own by now.
		list->release ();
	}
	addStyle (kMoveTitle, 0);
	setColumnHeader (new (std::nothrow) UColumnView (URect (0, 0, getWidth (), getTitleHeight ()), list, viewer));
}

void GTreeViewBase::setColumnList (UColumnList* list)
{
	if (UView* header = getTitleView ())
		if (header->isKindOf ("UColumnView"))
			static_cast<UColumnView*> (header)->setColumnList (list);
	if (GTreeViewerBase* viewer = getViewerBase ())
		viewer->setColumnList (list);
}

void GTreeViewBase::setColumnHeader (UView* header)
{
	if (header)
		addStyle (kTitle, 0);
	setTitleView (header);
	if (!header)
		removeStyle (kTitle, 0);
	// A header that comes or goes changes the room left for the client, so the client view is
	// fitted anew before the scroll bars are updated.
	URect clientRect;
	getClientRect (clientRect);
	if (UView* clientView = getClientView ())
		clientView->setFrame (clientRect);
	updateScrollBars ();
}

bool GTreeViewBase::toggleAt (const UPoint& where)
{
	GTreeViewerBase* viewer = getViewerBase ();
	if (!viewer || !viewer->isKindOf ("GTreeViewer"))
		return false;
	// A point outside the client area, such as one on the header, belongs to no row.
	URect area;
	getClientRect (area);
	if (!area.rect.pointInside (where.point))
		return false;
	// The point goes through window coordinates because the viewer's origin moves against this
	// view's when it is scrolled.
	UPoint p (where);
	localToWindow (p);
	viewer->windowToLocal (p);
	return static_cast<GTreeViewer*> (viewer)->toggleAt (p);
}

//------------------------------------------------------------------------------
// GTreeView
//------------------------------------------------------------------------------
GTreeView::GTreeView (const URect& rect, GTreeInformer* informer, uint32 style, uint32 scrollStyle, int32 barWidth)
: GTreeViewBase (rect, (style & 0x4) ? (scrollStyle | kTitle) : scrollStyle, barWidth)
{
	if (auto* viewer =
	        new (std::nothrow) GTreeViewer (URect (0, 0, rect.rect.getWidth (), rect.rect.getHeight ()), informer, style))
		setClient (viewer);
	// Must follow setClient: the viewer is found through the client, and without one neither a
	// column list nor a header is made.
	setupColumns ((style & 0x4) != 0);
	if (style & 0x4000)
		addStyle (kNoScreenCopy, 0);
}

GTreeView::GTreeView () : GTreeViewBase () {}

GTreeView::GTreeView (const GTreeView& other) : GTreeViewBase (other) {}

CmObject* GTreeView::clone () { return new (std::nothrow) GTreeView (*this); }

GTreeViewer* GTreeView::getViewer () const
{
	UView* view = getClient ();
	return view && view->isKindOf ("GTreeViewer") ? static_cast<GTreeViewer*> (view) : nullptr;
}

GTreeEntry* GTreeView::getCurrentFolder () const
{
	GTreeViewer* viewer = getViewer ();
	return viewer ? viewer->getCurrentFolder () : nullptr;
}
