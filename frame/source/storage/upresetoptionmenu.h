#pragma once
// The controls through which a user picks, stores, renames and removes the
// presets of a UPresetListValue: UPresetOptionMenu, the option menu that opens
// the preset menu; UPresetView, a panel with that menu and the buttons
// "Store" and "Remove"; UOrganizePresetsDialog, the modal dialog that renames
// and deletes the presets of one list.

#include "gui/controls/uoptionmenu.h"
#include "gui/dialogs/umodaldialog.h"

class FPresetList;
class UPresetListValue;
class UStringList;
class UTextEdit;

// Reference counted like every view; GUI thread only.
class UPresetOptionMenu: public UOptionMenu
{
public:
	DECLARE_CMCLASS (UPresetOptionMenu, UOptionMenu)

	UPresetOptionMenu (const URect& frame, int32 style, UValue* value);
	UPresetOptionMenu ();
	UPresetOptionMenu (const UPresetOptionMenu& other);
	~UPresetOptionMenu () override;

	CmObject* clone () override;
	// Alt-click on the text renames in place; a list with sub-lists opens
	// the preset menu; otherwise the option menu's own menu.
	bool mouseDown (const UPoint& where) override;
	// Lets the closed rename edit go.
	int32 handleMessage (FMessage* message) override;
	// Ends the in-place rename once its edit lost the focus.
	void objectChanged (CmObject* changedObject, int32 message) override;

	// The value when it is a preset value (borrowed), else null.
	UPresetListValue* getPresetValue () const;
	// The in-place edit while a rename runs (borrowed).
	UTextEdit* getRenameEdit () const { return renameEdit; }

private:
	void finishRename ();

	UTextEdit* renameEdit = nullptr;
	UTextEdit* closedEdit = nullptr;  // released once it finished telling its end
};

// Reference counted like every view; GUI thread only.
class UPresetView: public UView
{
public:
	DECLARE_CMCLASS (UPresetView, UView)

	enum Tags : int32
	{
		kStoreTag = 1000,
		kRemoveTag = 1001
	};

	// A value over the pool's list of that name (kind 0) for the target.
	UPresetView (const UPoint& position, CmObject* target, const String& listName, bool wide);
	// One more reference to the value.
	UPresetView (const UPoint& position, UPresetListValue* value, bool wide);
	~UPresetView () override;
	UPresetView (const UPresetView&) = delete;
	UPresetView& operator= (const UPresetView&) = delete;

	CmObject* clone () override { return nullptr; }
	// "Store" (tag 1000) and "Remove" (tag 1001).
	void objectChanged (CmObject* changedObject, int32 message) override;

	UPresetOptionMenu* getPresetMenu () const { return presetMenu; }

private:
	void buildContent (UPresetListValue* value, bool wide);

	UPresetOptionMenu* presetMenu = nullptr;
};

// Works on a clone of the list; only OK writes it back. A folder list's
// clone works on the same folder: Delete and Rename change its files at
// once, and Cancel does not bring them back.
class UOrganizePresetsDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UOrganizePresetsDialog, UModalDialog)

	enum Tags : int32
	{
		kRenameTag = 96549,
		kDeleteTag = 96550,
		kOkTag = 1,
		kCancelTag = -1
	};

	explicit UOrganizePresetsDialog (FPresetList* list);
	~UOrganizePresetsDialog () override;

	void objectChanged (CmObject* changedObject, int32 message) override;

	FPresetList* getWorkingList () const { return workingList; }
	UStringList* getNameList () const { return nameList; }

private:
	void renameSelected ();
	void deleteSelected ();

	FPresetList* organisedList;
	FPresetList* workingList = nullptr;
	UStringList* nameList = nullptr;
};
