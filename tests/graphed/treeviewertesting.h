/*
 * Gives the viewer base a concrete tree viewer whose rows are pure arithmetic, so its behaviour
 * can be checked without a real row layout. newRowIterator sets the row order, and rowCount, draw
 * and selected go by the same kAllEntries walk, which keeps row numbers, painted cells and
 * reported names in step. rowTop and rowAtY convert between rows and pixels by topMargin and
 * rowHeight. The selection and focusEntry belong to the base and are changed here directly.
 */
#pragma once
// A small concrete tree viewer for the tests of the viewer base: its rows are
// the whole tree, depth first from the root, one row of rowHeight pixels
// below the top margin each; it records what the base asks it to redraw or
// activate.

#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gtreeviewerbase.h"
#include "gui/draw/udrawport.h"

#include <string>
#include <vector>

namespace treeviewer_testing {

class FlatViewer: public GTreeViewerBase
{
public:
	FlatViewer (const URect& frame, GTreeInformer* informer, uint32 style, bool asTreeViewer = false)
	: GTreeViewerBase (frame, informer, 0), asTreeViewer (asTreeViewer)
	{
		styleFlags = style;
	}
	// Of the fields declared here a copy keeps only asTreeViewer: cellWidth is 60 again, and
	// activated and redrawnRows start afresh.
	FlatViewer (const FlatViewer& other) : GTreeViewerBase (other), asTreeViewer (other.asTreeViewer) {}

	CmObject* clone () override { return new FlatViewer (*this); }
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		if (asTreeViewer && FObject::isEqualClassName (cid, "GTreeViewer"))
			return true;
		return GTreeViewerBase::isKindOf (cid, askBaseClass);
	}

	GTreeEntry* getDropTarget () override { return informer ? informer->getDropTarget () : nullptr; }
	void redrawRow (GRowInfo& row) override
	{
		// Recorded before the rectangle is known, so a row without an entry or title is listed
		// though nothing gets invalidated.
		redrawnRows.push_back (row.row);
		URect cell;
		if (getRowRect (row, cell))
			invalidRect (cell);
	}
	bool activateFocusEntry () override
	{
		activated++;
		return true;
	}
	bool computeDataRect (URect& rect) override
	{
		rect.rect = Rect (0, 0, 120, rowHeight * rowCount () + 2 * topMargin);
		return true;
	}
	void focusParent () override {}
	GTreeIterator* newRowIterator () override
	{
		GTree* tree = getTree ();
		// The caller owns the iterator and must delete it; without a tree or root it gets null.
		return tree && tree->getRoot () ? new GTreeIterator (tree, GTreeIterator::kAllEntries) : nullptr;
	}
	bool getRowRect (GRowInfo& row, URect& rect) override
	{
		if (!row.entry || !getTree ()->getEntryTitle (row.entry))
			return false;
		int32 left = indentX (row.depth);
		int32 top = rowTop (row.row);
		rect.rect = Rect (left, top, left + iconWidth (row.entry) + cellWidth, top + rowHeight);
		return true;
	}
	int32 rowCount () override
	{
		GTree* tree = getTree ();
		return tree && tree->getRoot () ? tree->countEntries (GTreeIterator::kAllEntries) : 0;
	}
	int32 rowTop (int32 row) override { return topMargin + row * rowHeight; }
	int32 rowAtY (int32 y) override
	{
		int32 offset = y - topMargin;
		// The sign needs its own test because division truncates towards zero: with rowHeight 16,
		// offset -3 would give row 0. A y below the last row yields a number past the last row.
		return offset < 0 ? -1 : offset / rowHeight;
	}
	void selectRow (GRowInfo& row, URect&, bool exclusive) override
	{
		GSelection* selection = getSelection ();
		if (exclusive)
		{
			// An exclusive selection replaces the old one and takes the focus along; an added row
			// leaves focusEntry where it was.
			selection->removeAll ();
			focusEntry = row.entry;
		}
		selection->add (row.entry);
	}
	void deselectRow (GRowInfo& row, URect&) override { getSelection ()->remove (row.entry); }
	bool draw (const URect&) override
	{
		UDrawPort port (this);
		GTreeIterator* walk = newRowIterator ();
		for (int32 i = 0; walk && !walk->done (); i++)
		{
			GRowInfo row;
			row.row = i;
			// depth () speaks of the entry that next () is about to return, so it has to be read
			// first.
			row.depth = walk->depth ();
			row.entry = walk->next ();
			URect cell;
			if (getRowRect (row, cell))
				drawRowCell (port, cell, row.entry, false, true);
		}
		delete walk;
		setSelectedRowDrawing (false);
		drawColumnLines (URect (0, 0, getWidth (), getHeight ()));
		drawRowLines (URect (0, 0, getWidth (), getHeight ()));
		return true;
	}

	// The rows' names in order, "*" before the selected ones.
	std::string selected ()
	{
		std::string out;
		GTreeIterator* walk = newRowIterator ();
		while (walk && !walk->done ())
		{
			GTreeEntry* e = walk->next ();
			// Unselected entries are left out, and the names follow row order, not the order of
			// selecting.
			if (getSelection ()->contains (e))
				out += (out.empty () ? "" : " ") + nameOf (e);
		}
		delete walk;
		return out;
	}
	std::string nameOf (GTreeEntry* e)
	{
		const char16* title = e ? getTree ()->getEntryTitle (e) : nullptr;
		std::string out;
		for (; title && *title; title++)
			out += static_cast<char> (*title);
		return out;
	}
	void setFocus (GTreeEntry* entry) { focusEntry = entry; }

	bool asTreeViewer;
	int32 cellWidth = 60;
	int32 activated = 0;
	std::vector<int32> redrawnRows;
};

} // namespace treeviewer_testing
