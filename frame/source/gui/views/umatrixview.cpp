#include "gui/views/umatrixview.h"

#include "base/fclassregistry.h"
#include "gui/app/utextvalue.h"

#include <new>

MetaClass UMatrixDef::metaClass ("UMatrixDef", &createFObject<UMatrixDef>, nullptr, &CmObject::metaClass);
MetaClass UMatrixView::metaClass ("UMatrixView", nullptr, nullptr, &UView::metaClass);

//------------------------------------------------------------------------
// UMatrixDef
//------------------------------------------------------------------------

UMatrixDef::UMatrixDef () : matrixView (nullptr) {}

UMatrixDef::~UMatrixDef () = default;

bool UMatrixDef::drawCell (UDrawDevice* /*port*/, const URect& /*rect*/, int32 /*column*/, int32 /*row*/)
{
	return true;
}

bool UMatrixDef::editCell (const URect& /*rect*/, int32 /*column*/, int32 /*row*/, int32 /*flag*/)
{
	return false;
}

bool UMatrixDef::rowSelected (int32 /*row*/)
{
	return true;
}

void UMatrixDef::setMatrixView (UMatrixView* view)
{
	matrixView = view;
}

//------------------------------------------------------------------------
// UMatrixView
//------------------------------------------------------------------------

UMatrixView::UMatrixView (const URect& frame, UMatrixDef* newDefinition)
: UView (frame, nullptr)
, definition (newDefinition)
{
	colors[kSelectedRowColor] = UColor (uint32 (0xFFFFFFFF));
	colors[kRowColor] = UColor (uint32 (0xFF000000));
	if (definition)
	{
		definition->addRef ();
		definition->setMatrixView (this);
	}
}

UMatrixView::~UMatrixView ()
{
	endEdit ();
	if (definition)
	{
		if (definition->getMatrixView () == this)
			definition->setMatrixView (nullptr);
		definition->release ();
	}
}

void UMatrixView::setRowCount (int32 count)
{
	rowCount = count < 0 ? 0 : count;
	selected.resize (static_cast<size_t> (rowCount), false);
	invalid ();
}

bool UMatrixView::isRowSelected (int32 row) const
{
	return row >= 0 && row < rowCount && selected[static_cast<size_t> (row)];
}

void UMatrixView::selectRow (int32 row)
{
	if (row < 0 || row >= rowCount)
		return;
	selected[static_cast<size_t> (row)] = true;
	redrawRow (row);
}

void UMatrixView::deselectRow (int32 row)
{
	if (row < 0 || row >= rowCount)
		return;
	selected[static_cast<size_t> (row)] = false;
	redrawRow (row);
}

void UMatrixView::selectAll ()
{
	selected.assign (static_cast<size_t> (rowCount), true);
	redrawRow (-1);
}

void UMatrixView::selectNone ()
{
	selected.assign (static_cast<size_t> (rowCount), false);
	redrawRow (-1);
}

int32 UMatrixView::getFirstSelectedRow () const
{
	for (int32 row = 0; row < rowCount; row++)
		if (selected[static_cast<size_t> (row)])
			return row;
	return -1;
}

void UMatrixView::makeCellVisible (int32 /*column*/, int32 /*row*/) {}

void UMatrixView::redrawRow (int32 /*row*/)
{
	invalid ();
}

void UMatrixView::editText (const URect& /*rect*/, const char16* text, CmObject* listener, int32 /*textStyle*/)
{
	endEdit ();
	editValue = new (std::nothrow) UStringValue (text);
	if (!editValue)
		return;
	editValue->setOwner (listener, 0, false);
	editColumn = clickedColumn;
	editRow = clickedRow;
}

void UMatrixView::endEdit ()
{
	if (editValue)
	{
		editValue->setOwner (nullptr, 0, false);
		editValue->release ();
		editValue = nullptr;
	}
	editColumn = -1;
	editRow = -1;
}

const UColor& UMatrixView::getColor (int32 index) const
{
	return colors[index >= 0 && index < kNumColors ? index : kRowColor];
}

bool UMatrixView::cellClicked (int32 column, int32 row, const URect& rect)
{
	if (!definition)
		return false;
	clickedColumn = column;
	clickedRow = row;
	bool taken = definition->editCell (rect, column, row, 0);
	clickedColumn = -1;
	clickedRow = -1;
	return taken;
}
