#pragma once
// URackView: a row/column that holds expandable views like modules in a
// rack. It tells them that their parent manages them, opens and closes them
// by index, by name or all at once, stores and restores which are open, and
// resets its bound value as a user edit when one of them changes state.

#include "gui/views/urowcolumn.h"

#include <vector>

class BitSet;
class UValue;

class URackView: public URowColumn
{
public:
	DECLARE_CMCLASS (URackView, URowColumn)

	// The value may be null; the rack holds one reference to it.
	URackView (const URect& frame, uint32 style, UValue* value);
	// Copies the list of expandable views and takes its own reference to
	// the value.
	URackView (const URackView& other);
	~URackView () override;

	// One integer per listed view, named by its identifier: 1 open, 0 closed.
	bool storeAttributes (FAttributes* attributes) override;
	// A listed view opens when its attribute exists and is above 0.
	bool restoreAttributes (FAttributes* attributes) override;
	// "UExpandViewAware" and "expandStateChanged" answer 1.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// Lists expandable views that are not listed yet.
	bool addView (UView* view) override;

	// -1 when none is open.
	int32 firstExpandedIndex () const;
	bool allCollapsed () const;
	// true opens view and closes the others; false closes view only.
	void setExpandedExclusive (UView* view, bool expanded);
	void setAllExpanded (bool expanded);
	// Open exclusively the next or previous one, wrapping around.
	void expandNext ();
	void expandPrevious ();
	void expandFirst ();
	UView* findExpandView (const char8* name) const;
	// False when no listed view has the identifier.
	bool setExpandedByName (const char8* name, bool expanded, bool exclusive);
	bool isExpandedByName (const char8* name) const;
	// Bit i opens the i-th listed view; bits past the end read as clear.
	void setExpandedByBits (const BitSet& bits);

	int32 countExpandViews () const { return static_cast<int32> (expandViews.size ()); }
	UValue* getValue () const { return value; }

	// ---- Expandable view hook ----
	// The rack reaches its expandable views through these operations until
	// it calls their class directly. Unset operations read as closed, change
	// nothing and give no identifier.
	struct ExpandOperations
	{
		bool (*isExpanded) (UView* view) = nullptr;
		void (*setExpanded) (UView* view, bool expanded, bool animate) = nullptr;
		const char8* (*getIdentifier) (UView* view) = nullptr;
	};
	static void setExpandOperations (const ExpandOperations& operations);
	// ---- End of expandable view hook ----

private:
	// The listed view at index while it is still one of this rack's
	// subviews; null otherwise, so that a view destroyed after leaving the
	// rack is never reached.
	UView* listed (int32 index) const;
	bool isOpen (int32 index) const;
	void setOpen (int32 index, bool expanded);
	const char8* identifierOf (int32 index) const;
	int32 indexOfName (const char8* name) const;

	// In the order they were added, without references of their own.
	std::vector<UView*> expandViews;
	UValue* value = nullptr;
};
