#pragma once
// The layout organizer: UWindowManagerController, the controller of the
// template "WindowLayoutManager" with its buttons, switches and the two
// tables, and UWindowLayoutListDef, the data source of each table.

#include "gui/app/fcontroller.h"
#include "gui/views/umatrixview.h"

class ULabel;
class UValue;

// The rows of one table: the workspaces or the layouts of the current list.
// Owned by its table; the keep-open value is the controller's (not counted).
class UWindowLayoutListDef: public UMatrixDef
{
public:
	enum Columns : int32
	{
		kNumberColumn = 0,
		kNameColumn = 1,
		kLockColumn = 2,
		kIdColumn = 3
	};
	static constexpr int32 kFirstNameTag = 1000;

	explicit UWindowLayoutListDef (bool workspaces);
	~UWindowLayoutListDef () override;

	// A renamed row (a string value with tag 1000 + row) renames its entry.
	void objectChanged (CmObject* object, int32 message) override;
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	// A click of the table on a cell: the click without the edit flag.
	bool editCell (const URect& cellRect, int32 column, int32 row, bool byKeyboard) override;
	bool keyDown (const UKeyCode& key) override { return onKey (key); }
	bool getRowText (int32 row, String& text) override;

	// False for a negative row. While UseLayoutIDs is on, a click in the
	// lock column toggles the locks and stops there: the ID menu opens only
	// from the ID column.
	bool clickCell (const URect& rect, int32 column, int32 row, bool edit);
	// Return and Enter activate the first selected row (handled also without
	// one); Escape closes the organizer and is not handled.
	bool onKey (const UKeyCode& key);
	// Opens the in-place name editor over the rectangle.
	void beginNameEdit (const URect& rect, int32 row);
	void activateRow (int32 row);

	void setKeepOpenValue (UValue* value) { keepOpenValue = value; }
	bool isWorkspaceList () const { return workspaces; }

	UWindowLayoutListDef (const UWindowLayoutListDef&) = delete;
	UWindowLayoutListDef& operator= (const UWindowLayoutListDef&) = delete;

private:
	bool isLocked (int32 row) const;
	int32 getID (int32 row) const;
	bool keepsOpen () const;
	void showIdMenu (const URect& rect, int32 row);

	UValue* keepOpenValue = nullptr;
	bool workspaces;
};

// Listens to the window manager from construction to destruction; the
// window's controller reference keeps it alive. GUI thread only.
class UWindowManagerController: public FController
{
public:
	DECLARE_CMCLASS (UWindowManagerController, FController)

	enum Tags : int32
	{
		kNewWorkspace = 0,
		kRemoveWorkspace = 1,
		kActivateWorkspace = 2,
		kNewLayout = 3,
		kRemoveLayout = 4,
		kRestoreLayout = 5,
		kUseIDs = 6,
		kKeepOpen = 7,
		kProjectLayouts = 8,
		kOk = 9,
		kLayoutToWorkspace = 10,
		kWorkspaceToLayout = 11,
		kAutoInstantiate = 12
	};

	UWindowManagerController ();
	~UWindowManagerController () override;

	UValue* getValue (const char8* name) override;
	UValue* findValue (int32 tag) override;
	// The tables for "workspaceList" and "layoutList"; null otherwise.
	UView* createView (UIViewElement* element, UIDescription* description) override;
	// Keeps and titles the label "layoutsTitle".
	UView* verifyView (UView* view, UIViewElement* element) override;
	void objectChanged (CmObject* object, int32 message) override;

	// The row count of the table follows its list; null does nothing.
	void refreshList (UMatrixView* table);
	// A table of the workspaces or of the layouts (the caller owns it).
	UMatrixView* createListView (URect rect, bool workspaces);

	UMatrixView* getWorkspaceList () const { return workspaceList; }
	UMatrixView* getLayoutList () const { return layoutList; }
	ULabel* getTitleLabel () const { return titleLabel; }
	UValueContainer* getValues () const { return values; }

	UWindowManagerController (const UWindowManagerController&) = delete;
	UWindowManagerController& operator= (const UWindowManagerController&) = delete;

private:
	void updateTitle ();
	void closeOrganizer ();
	void createEntry (bool workspace);
	void removeSelected (bool workspace);

	UMatrixView* workspaceList = nullptr;
	UMatrixView* layoutList = nullptr;
	ULabel* titleLabel = nullptr;
	UValueContainer* values;
};
