// The rack of expandable views.

#include "gui/views/urackview.h"

#include "base/fattributes.h"
#include "base/fbitset.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"

#include <algorithm>
#include <cstring>

// Keeps an ordered list of the expandable views in a row/column and opens or closes them through
// one shared table of function pointers. Lookups by index, by name or by pointer end in an index,
// which listed() checks against the current subviews before a view is touched. Entries stay in the
// list after their view leaves the rack, so counts and indexes include them, while reads on them
// answer closed and writes do nothing. The open states can be saved and restored by identifier,
// and a state change reported by message resets the bound value.
MetaClass URackView::metaClass ("URackView", nullptr, nullptr, &URowColumn::metaClass);

namespace {

// Shared by every rack, so replacing it also changes how existing racks reach their views.
URackView::ExpandOperations gExpandOperations;

const char8 kExpandViewClass[] = "UExpandView";

} // namespace

void URackView::setExpandOperations (const ExpandOperations& operations)
{
	gExpandOperations = operations;
}

URackView::URackView (const URect& frame, uint32 style, UValue* value)
: URowColumn (frame, style)
, value (value)
{
	if (value)
		value->addRef ();
	viewFlags |= kSaveState;
}

URackView::URackView (const URackView& other)
: URowColumn (other)
, expandViews (other.expandViews)
, value (other.value)
{
	if (value)
		value->addRef ();
}

URackView::~URackView ()
{
	if (value)
		value->release ();
}

CmObject* URackView::clone ()
{
	return new URackView (*this);
}

bool URackView::addView (UView* view)
{
	bool added = URowColumn::addView (view);
	// Only views that come in through addView are listed; insertView is not overridden here. A
	// view that was removed and is added again finds its old entry, so it keeps its old index and
	// is not listed twice.
	if (added && view->isKindOf (kExpandViewClass) &&
	    std::find (expandViews.begin (), expandViews.end (), view) == expandViews.end ())
		expandViews.push_back (view);
	return added;
}

int32 URackView::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("UExpandViewAware"))
		return 1;
	// The message is answered with 1 even when there is no value to reset.
	if (message && message->isMessage ("expandStateChanged"))
	{
		// A user edit, so that the value's owner and the observers hear it.
		if (value)
			static_cast<IValue*> (value)->setIntAndEdit (0);
		return 1;
	}
	return URowColumn::handleMessage (message);
}

bool URackView::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	for (int32 i = 0; i < countExpandViews (); i++)
		if (const char8* id = identifierOf (i))
			attributes->setInt64 (id, isOpen (i) ? 1 : 0);
	return true;
}

bool URackView::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	for (int32 i = 0; i < countExpandViews (); i++)
	{
		int64 state = 0;
		const char8* id = identifierOf (i);
		bool found = id && attributes->getInt64 (id, state);
		// A view whose attribute is missing is closed, not left as it is, so the result does not
		// depend on the state before the restore.
		setOpen (i, found && state > 0);
	}
	return true;
}

//------------------------------------------------------------------------------
// The listed views
//------------------------------------------------------------------------------
UView* URackView::listed (int32 index) const
{
	// The range check also takes the -1 of a failed search, so callers can pass such an index on
	// without testing it.
	if (index < 0 || index >= countExpandViews ())
		return nullptr;
	UView* view = expandViews[static_cast<size_t> (index)];
	// Compared by address only; a subview is alive and can be asked.
	if (std::find (subviews.begin (), subviews.end (), view) == subviews.end ())
		return nullptr;
	return view->isKindOf (kExpandViewClass) ? view : nullptr;
}

bool URackView::isOpen (int32 index) const
{
	UView* view = listed (index);
	return view && gExpandOperations.isExpanded && gExpandOperations.isExpanded (view);
}

void URackView::setOpen (int32 index, bool expanded)
{
	if (UView* view = listed (index))
		if (gExpandOperations.setExpanded)
			gExpandOperations.setExpanded (view, expanded, false);
}

const char8* URackView::identifierOf (int32 index) const
{
	UView* view = listed (index);
	return view && gExpandOperations.getIdentifier ? gExpandOperations.getIdentifier (view) : nullptr;
}

int32 URackView::indexOfName (const char8* name) const
{
	if (!name)
		return -1;
	// The first match wins: if two views share an identifier, only the one added earlier is
	// reached by name.
	for (int32 i = 0; i < countExpandViews (); i++)
		if (const char8* id = identifierOf (i))
			if (std::strcmp (id, name) == 0)
				return i;
	return -1;
}

//------------------------------------------------------------------------------
// Opening and closing
//------------------------------------------------------------------------------
int32 URackView::firstExpandedIndex () const
{
	for (int32 i = 0; i < countExpandViews (); i++)
		if (isOpen (i))
			return i;
	return -1;
}

bool URackView::allCollapsed () const
{
	return firstExpandedIndex () < 0;
}

void URackView::setExpandedExclusive (UView* view, bool expanded)
{
	if (!view)
		return;
	// A view that is not listed gives index -1. Closing it then does nothing, but opening it still
	// closes every listed view, because no index in the loop equals -1.
	auto at = std::find (expandViews.begin (), expandViews.end (), view);
	int32 index = at == expandViews.end () ? -1 : static_cast<int32> (at - expandViews.begin ());
	if (!expanded)
	{
		setOpen (index, false);
		return;
	}
	setOpen (index, true);
	for (int32 i = 0; i < countExpandViews (); i++)
		if (i != index)
			setOpen (i, false);
}

void URackView::setAllExpanded (bool expanded)
{
	for (int32 i = 0; i < countExpandViews (); i++)
		setOpen (i, expanded);
}

void URackView::expandNext ()
{
	int32 count = countExpandViews ();
	// An empty list must stop here, since the remainder below would divide by zero.
	if (count == 0)
		return;
	int32 first = firstExpandedIndex ();
	// With three views, open index 2 leads to (2 + 1) % 3 = 0, and none open leads to 0. If
	// several are open, the lowest index counts.
	int32 next = first < 0 ? 0 : (first + 1) % count;
	setExpandedExclusive (expandViews[static_cast<size_t> (next)], true);
}

void URackView::expandPrevious ()
{
	int32 count = countExpandViews ();
	if (count == 0)
		return;
	int32 first = firstExpandedIndex ();
	// Both -1 (none open) and 0 wrap to the end: with three views, 0 leads to 2 and 2 leads to 1.
	int32 previous = first <= 0 ? count - 1 : first - 1;
	setExpandedExclusive (expandViews[static_cast<size_t> (previous)], true);
}

void URackView::expandFirst ()
{
	if (countExpandViews () > 0)
		setExpandedExclusive (expandViews.front (), true);
}

UView* URackView::findExpandView (const char8* name) const
{
	return listed (indexOfName (name));
}

bool URackView::setExpandedByName (const char8* name, bool expanded, bool exclusive)
{
	int32 index = indexOfName (name);
	if (index < 0)
		return false;
	if (exclusive)
		setExpandedExclusive (expandViews[static_cast<size_t> (index)], expanded);
	else
		setOpen (index, expanded);
	return true;
}

bool URackView::isExpandedByName (const char8* name) const
{
	int32 index = indexOfName (name);
	return index >= 0 && isOpen (index);
}

void URackView::setExpandedByBits (const BitSet& bits)
{
	// Each listed view is set one way or the other, so a clear bit closes a view that was open.
	for (int32 i = 0; i < countExpandViews (); i++)
		setOpen (i, bits.getBit (static_cast<uint32> (i)));
}
