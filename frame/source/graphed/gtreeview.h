#pragma once
// The scroll views that hold the tree and folder viewers: GTreeViewBase (a
// scroll view whose client is a tree viewer base, with an optional column
// header), GTreeView (over a GTreeViewer), GFolderView (over a GFolderViewer)
// and GExplorerView (a tree view and a folder view side by side, with an
// optional folder title, divided by a separator).

#include "graphed/gtreeviewer.h"
#include "gui/views/uscrollview.h"

class GFolderTitleView;
class GFolderViewer;
class GTreeInformer;
class UColumnList;
class USeparatorView;

// Reference counted like every view; owns its client viewer and header
// through the scroll view. GUI thread only.
class GTreeViewBase: public UScrollView
{
public:
	DECLARE_CMCLASS (GTreeViewBase, UScrollView)

	// barWidth: the header height the scroll view keeps (-1: the theme's).
	GTreeViewBase (const URect& rect, uint32 scrollStyle, int32 barWidth);
	GTreeViewBase ();
	GTreeViewBase (const GTreeViewBase& other);

	CmObject* clone () override;
	// Once attached, the client viewer re-measures its content.
	bool sizeChanged (const URect& oldSize) override;

	// With columns: a column list for the client when it has none and a
	// column header above it.
	void setupColumns (bool withColumns);
	// Given to the header when there is one, then to the client viewer.
	void setColumnList (UColumnList* list);
	// Takes over the caller's reference; null removes the header.
	void setColumnHeader (UView* header);
	UView* getColumnHeader () const { return getTitleView (); }
	// The client's expander toggle for a point of this view.
	bool toggleAt (const UPoint& where);
	GTreeViewerBase* getViewerBase () const;
};

class GTreeView: public GTreeViewBase
{
public:
	DECLARE_CMCLASS (GTreeView, GTreeViewBase)

	// style: the tree viewer's (0x4: with a column header; 0x4000: the
	// scroll view does not copy the screen when scrolling).
	GTreeView (const URect& rect, GTreeInformer* informer, uint32 style, uint32 scrollStyle, int32 barWidth);
	GTreeView ();
	GTreeView (const GTreeView& other);

	CmObject* clone () override;

	GTreeViewer* getViewer () const;
	GTreeEntry* getCurrentFolder () const;
};
