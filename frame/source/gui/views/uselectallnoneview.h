#pragma once
// USelectAllNoneView: a transparent overlay on a table that adds "Select
// All" and "Select None" to the table's context menu, acting on the table's
// own selection or on a bit set kept elsewhere.

#include "gui/app/uview.h"

class BitSet;
class UMatrixView;

// GUI thread only. Holds no reference to the table and does not own the bits.
class USelectAllNoneView: public UView
{
public:
	DECLARE_CMCLASS (USelectAllNoneView, UView)

	enum Tags : int32
	{
		kSelectAllTag = 0,
		kSelectNoneTag = 1
	};

	// bits null: the table's own selection.
	USelectAllNoneView (UMatrixView* table, BitSet* bits);
	USelectAllNoneView (const USelectAllNoneView& other);

	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

protected:
	UMatrixView* table;
	BitSet* bits;
};
