#pragma once
// The menu tree pop-up: a menu shown as a searchable tree in a pop-up, to
// pick one item instead of walking cascading menus. UMenuTreeInformer shows
// and filters the menu, UPopupMenuTreeController is the value container of
// the template "MenuTreeSelector", runMenuTreePopup and selectFromMenuTree
// run it modally under an anchor, and UMenuTreePopupupSelector runs it
// without a loop through IPopupSelector.

#include "base/fuid.h"
#include "graphed/gtreeinformer.h"
#include "gui/app/fcontroller.h"
#include "gui/draw/ugeometry.h"

class GTreeView;
class GTreeViewer;
class IObjectDescriptionList;
class UIWizard;
class UMenu;
class UMenuItem;
class UValue;
class UView;
class UWindow;

// Shows a menu as a tree (the menu is the root's data object) and filters it
// by a search text through marks on the caller's menu items, which it
// removes again when it goes. GUI thread only.
class UMenuTreeInformer: public GTreeInformer
{
public:
	DECLARE_CMCLASS (UMenuTreeInformer, GTreeInformer)

	// Integer marks of value 1 in the items' own attribute tables.
	static constexpr const char8* kMatchMark = "kIsMatchInMenuTree";
	static constexpr const char8* kHiddenMark = "kIsHiddenInMenuTree";

	// A new tree over the menu; the choose value (may be null) is retained.
	UMenuTreeInformer (UMenu* menu, UValue* chooseValue);
	// Shares the choose value and the candidate list.
	UMenuTreeInformer (const UMenuTreeInformer& other);
	~UMenuTreeInformer () override;
	UMenuTreeInformer& operator= (const UMenuTreeInformer&) = delete;
	CmObject* clone () override;

	// The informer operations.
	const char16* getObjectTitle (CmObject* object) override;
	// Activating an item without sub-menu chooses it and closes the viewer's window.
	bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer, int32 mode) override;
	bool isFolderObject (CmObject* object, GTreeEntry* parent) override;
	// False only for an item marked hidden.
	bool acceptEntry (GTreeEntry* entry) override;
	// The enabled items of a sub-menu that are no separators, in menu order.
	bool getSubObjects (CmObject* object, CmContainer* list, uint8& options) override;
	// Enables the choose value while an item without sub-menu is selected.
	void selectionChanged (CmObject* viewer) override;
	// A viewer's selection change (message 1) counts as selectionChanged.
	void objectChanged (CmObject* changedObject, int32 message) override;

	// Shows what matches the text; an empty or null text shows everything.
	void filter (const char16* text);
	// Marks the items of the menu hidden that neither match nor lie under or
	// above a match; true when an item of this menu or of a menu below
	// matched, so that a match at any depth stays reachable.
	bool markHidden (UMenu* menu, bool parentMatched);
	// Builds every entry, opens a tree of fewer than 4 sub-menus fully and
	// focuses the first checked item, else the first entry.
	void prepareViewer (GTreeViewer* viewer);
	// The viewer's focus item when it has no sub-menu; chosen, the viewer's
	// window is closed. False when nothing can be chosen.
	bool chooseFocus (GTreeViewer* viewer);

	// Borrowed, null until the user chose.
	UMenuItem* getChosenItem () const { return chosenItem; }
	UMenu* getMenu () const { return menu; }
	UValue* getChooseValue () const { return chooseValue; }

	// An item that can be chosen: a menu item without sub-menu.
	static UMenuItem* choosableItem (CmObject* object);

private:
	void removeMarks (UMenu* from, const char8* mark);
	void fillCandidates (UMenu* from);

	UValue* chooseValue = nullptr;                // one reference
	UMenuItem* chosenItem = nullptr;              // not counted
	UMenu* menu = nullptr;                        // the tree's root object
	IObjectDescriptionList* candidates = nullptr;  // one reference
};

// The values behind the pop-up's template: "filter" (100), "resetFilter"
// (101), "expandAll" (102), "collapseAll" (103), "closeWindow" (104) and
// "chooseSelected" (105); it makes the view named "tree" itself. Owns one
// informer. GUI thread only.
class UPopupMenuTreeController: public UValueContainer
{
public:
	DECLARE_CMCLASS (UPopupMenuTreeController, UValueContainer)

	enum Tag : int32
	{
		kFilter = 100,
		kResetFilter = 101,
		kExpandAll = 102,
		kCollapseAll = 103,
		kCloseWindow = 104,
		kChooseSelected = 105
	};

	explicit UPopupMenuTreeController (UMenu* menu);
	// Shares the informer.
	UPopupMenuTreeController (const UPopupMenuTreeController& other);
	~UPopupMenuTreeController () override;
	UPopupMenuTreeController& operator= (const UPopupMenuTreeController&) = delete;
	CmObject* clone () override;

	void objectChanged (CmObject* changedObject, int32 message) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;

	UMenuTreeInformer* getInformer () const { return informer; }
	// The tree view made for "tree" and its viewer; null before.
	GTreeView* getTreeView () const { return treeView; }
	GTreeViewer* getViewer () const;
	// The height that shows the whole expanded tree under the template's
	// other views, plus 20; the template's height without a viewer.
	int32 getPreferredHeight (UView* templateView);

private:
	void refreshTree ();

	UMenuTreeInformer* informer = nullptr;  // one reference
	GTreeView* treeView = nullptr;          // one reference
};

// What a caller holds to show a menu value's menu as a tree without a loop.
class IPopupSelector: public FUnknown
{
public:
	// 0 on success; 1 while an open or close runs; 0x80004005 without value or template.
	virtual tresult open () = 0;
	// Up Arrow (negative) or Down Arrow key events to the tree; 0x80070057 for 0 steps.
	virtual tresult moveSelection (int32 steps) = 0;
	virtual tresult toggleExpanded () = 0;
	// Closes; with choose, the focus item (without sub-menu) goes into the value.
	virtual tresult close (bool choose) = 0;

	static const FUID iid;
};

// Serves one pop-up of a menu value. Reference counted; GUI thread only.
class UMenuTreePopupupSelector: public CmObject, public IPopupSelector
{
public:
	DECLARE_CMCLASS (UMenuTreePopupupSelector, CmObject)

	// The value and the owner window (may be null) are retained.
	UMenuTreePopupupSelector (UValue* value, UWindow* owner, int32 monitorIndex);
	~UMenuTreePopupupSelector () override;
	UMenuTreePopupupSelector (const UMenuTreePopupupSelector&) = delete;
	UMenuTreePopupupSelector& operator= (const UMenuTreePopupupSelector&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	// A new selector's interface with the caller's reference; null when out of memory.
	static IPopupSelector* create (UValue* value, UWindow* owner, int32 monitorIndex);

	tresult open () override;
	tresult moveSelection (int32 steps) override;
	tresult toggleExpanded () override;
	tresult close (bool choose) override;

	UPopupMenuTreeController* getController () const { return controller; }

private:
	void dropController ();

	UValue* value = nullptr;
	UWindow* owner = nullptr;
	UMenu* menu = nullptr;
	int32 monitorIndex;
	bool busy = false;
	UPopupMenuTreeController* controller = nullptr;
};

// Where the pop-up goes: under the anchor when the room below the anchor
// (to the work area's bottom) allows, else above it, 18 pixels clear.
struct MenuTreePlacement
{
	bool below = true;
	int32 height = 0;
	UPoint topLeft;
};
MenuTreePlacement placeMenuTree (const UPoint& anchor, const URect& workArea, int32 preferredHeight);

// The builder that has the template "MenuTreeSelector": the process-wide one
// when its description has it, else a private one made once. Borrowed.
UIWizard* getMenuTreeTemplate ();

// Runs the pop-up modally under the anchor (screen coordinates); owner may
// be null. The chosen item (borrowed from the menu), or null.
UMenuItem* runMenuTreePopup (const UPoint& anchor, UMenu* menu, UWindow* owner);
// Runs it for a menu value's menu and writes the choice as an edit; true
// when an item was chosen.
bool selectFromMenuTree (UValue* value, const UPoint& anchor);
