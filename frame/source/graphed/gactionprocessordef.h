#pragma once
// The undo history table: GActionFilterItem, a named filter of the
// process-wide filter list, and GActionProcessorDef, the data source of the
// table that lists the actions of one path of a processor's history.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/views/umatrixview.h"

class GAction;
class GActionProcessorController;
class IActionFilter;
class UColumnList;

// One entry of the filter list: a filter, whether the item owns it, and the
// name the history dialog's filter menu shows. Reference counted; the list
// holds the items. A copy never owns the filter: the original deletes it.
class GActionFilterItem: public CmObject
{
public:
	DECLARE_CMCLASS (GActionFilterItem, CmObject)

	GActionFilterItem (IActionFilter* filter = nullptr, bool ownsFilter = false, const char16* name = nullptr);
	GActionFilterItem (const GActionFilterItem& other);
	~GActionFilterItem () override;

	CmObject* clone () override;

	// Appends a new item to the filter list.
	static void addFilter (IActionFilter* filter, bool ownsFilter, const char16* name);
	static int32 countFilters ();
	// Null for an index outside the list or an entry that is no filter item.
	static IActionFilter* getFilter (int32 index);
	// The item at index, borrowed; null as for getFilter.
	static GActionFilterItem* getItem (int32 index);
	// Empties the list, deleting the filters the items own.
	static void removeAllFilters ();
	// The object when it is a filter item, else null.
	static GActionFilterItem* cast (CmObject* object);

	IActionFilter* getActionFilter () const { return filter; }
	bool ownsActionFilter () const { return ownsFilter; }
	const FString& getName () const { return name; }

	GActionFilterItem& operator= (const GActionFilterItem&) = delete;

private:
	IActionFilter* filter;
	bool ownsFilter;
	FString name;
};

// The rows are the actions of the controller's branch (the active path for
// -1) that pass the current filter, oldest first, and one empty row below
// them, so that the execution line can stand under the newest action.
// Retains its controller and depends on it; lives as long as its table.
class GActionProcessorDef: public UMatrixDef
{
public:
	DECLARE_CMCLASS (GActionProcessorDef, UMatrixDef)

	enum Column : int32
	{
		kNumberColumn = 0,
		kActionColumn = 1,
		kTimeColumn = 2,
		kStateColumn = 3,
		kDetailsColumn = 4
	};
	// The tag of the in-place description field.
	static constexpr int32 kDescriptionTag = 4;

	explicit GActionProcessorDef (GActionProcessorController* controller = nullptr);
	// Retains the same controller and the same actions, depending on it too.
	GActionProcessorDef (const GActionProcessorDef& other);
	~GActionProcessorDef () override;

	CmObject* clone () override;

	void objectChanged (CmObject* changed, int32 message) override;
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	// A click on a cell; the table's cell view asks this.
	bool cellClicked (const URect& rect, int32 column, int32 row, bool byKeyboard);
	void initColors ();
	bool handleKey (const UKeyCode& key);
	void setMatrixView (UMatrixView* view) override;
	void setAttached (bool attached) override;
	void focusChanged (bool focused) override;

	// The table's own names for the three above.
	bool editCell (const URect& rect, int32 column, int32 row, bool byKeyboard) override
	{
		return cellClicked (rect, column, row, byKeyboard);
	}
	bool initialize () override
	{
		initColors ();
		return true;
	}
	bool keyDown (const UKeyCode& key) override { return handleKey (key); }

	// Lists the rows again; true when the row count or the last executed row
	// changed.
	bool rebuild ();
	// False without a processor.
	bool isShowingActivePath () const;
	// The five columns, one reference for the caller.
	static UColumnList* createColumns ();

	// The text column shows for an action (column 0 takes its row).
	static void getCellText (GAction* action, int32 column, int32 row, String& text);

	int32 countActions () const { return rows.getCount (); }
	// Borrowed; null outside the rows.
	GAction* getAction (int32 row) const;
	int32 getLastExecutedRow () const { return lastExecutedRow; }
	GActionProcessorController* getController () const { return controller; }

	GActionProcessorDef& operator= (const GActionProcessorDef&) = delete;

protected:
	// The follow loop's view of the world; tests replace them.
	virtual bool pumpEvents ();
	virtual uint16 liveMouseButtons ();
	// In the cell view's coordinates; false when it cannot be read.
	virtual bool readMousePosition (UPoint& where);

private:
	// Undoes or redoes until the processor stands just above row target.
	void jumpTo (int32 target);
	// The row under the mouse during the follow loop, or keep as it is.
	int32 rowUnderMouse (int32 keep);

	int32 lastExecutedRow;
	GActionProcessorController* controller;
	CmArray rows;
};
