#pragma once
// The setup dialog of a customisable view: UCustomViewSetupController with
// the two lists of shown and hidden items, UCustomItemListDef.

#include "gui/dialogs/udialogcontroller.h"
#include "gui/views/umatrixview.h"

class UCustomSettingsItem;
class UCustomViewSettings;
class UPresetController;
class UValueContainer;

// The rows: the items of the settings that are neither fixed nor unavailable
// and whose hidden flag equals showsHidden, in item order. Holds a reference
// to the settings. No class name of its own. GUI thread only.
class UCustomItemListDef: public UMatrixDef
{
public:
	UCustomItemListDef (UCustomViewSettings* settings, bool showsHidden);
	UCustomItemListDef (const UCustomItemListDef& other);
	~UCustomItemListDef () override;

	CmObject* clone () override;
	// The item's title, 3 pixels from the cell's left edge; only column 0.
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;

	using UMatrixDef::refresh;
	// The row count anew; with as many rows as before the selection is
	// cleared only when asked.
	void refresh (bool clearSelection);
	int32 countRows () const;
	// Borrowed; null outside the rows.
	UCustomSettingsItem* itemAt (int32 row) const;
	bool showsHiddenItems () const { return showsHidden; }

private:
	UCustomViewSettings* settings;
	bool showsHidden;
};

// Runs the template "CustomViewSetup" over the settings: two lists, the
// show, hide and move commands, and the presets of the settings' name. It
// keeps the base's class name. A dependent of the settings and of its values
// for its whole life; holds a reference to the settings. GUI thread only.
class UCustomViewSetupController: public UDialogController
{
public:
	enum Tags : int32
	{
		kShowItems = 100,
		kHideItems = 101,
		kMoveUp = 102,
		kMoveDown = 103
	};

	// The template name is not copied: it must outlive the controller.
	UCustomViewSetupController (const char8* templateName, UCustomViewSettings* settings);
	~UCustomViewSetupController () override;
	UCustomViewSetupController (const UCustomViewSetupController&) = delete;
	UCustomViewSetupController& operator= (const UCustomViewSetupController&) = delete;

	CmObject* clone () override { return nullptr; }
	void objectChanged (CmObject* object, int32 message) override;

	// "showItems", "hideItems", "moveUp" and "moveDown".
	UValue* getValue (const char8* name) override;
	// "Preset": the preset controller of the settings' name.
	IController* getController (const char8* name) override;
	// "visibleItems" and "hiddenItems": the two lists.
	using UDialogController::createView;
	UView* createView (UIViewElement* element, UIDescription* description) override;

	// Borrowed; null until the dialog's view made them.
	UCustomItemListDef* getVisibleList () const { return visibleList; }
	UCustomItemListDef* getHiddenList () const { return hiddenList; }

	// The selected rows' items of the list that are not fixed toggle their
	// hidden flag; true when there was one.
	bool toggleSelected (UCustomItemListDef* list);
	// The selected items of the visible list move above the row before the
	// first (below the row after the last) selected row.
	bool moveSelected (bool up);

private:
	void refreshLists (bool clearSelection);
	void itemsChanged ();

	UValueContainer* values;
	UPresetController* presetController = nullptr;
	UCustomItemListDef* visibleList = nullptr;  // one reference
	UCustomItemListDef* hiddenList = nullptr;   // one reference
	UCustomViewSettings* settings;
};
