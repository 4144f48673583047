#pragma once
// Autocomplete for text fields: UAutoCompleteController shows the entries of
// the field's completion source that match the typed text in a popup table
// under (or over) the field; UAutoCompleteList feeds that table;
// IAutoCompleteSource is what the owner of the field's value offers.

#include "gui/app/fcontroller.h"
#include "gui/views/umatrixview.h"

class IObjectDescription;
class IObjectDescriptionList;
class IStringMatchList;
class UPopupWindow;
class UTextEdit;
struct UKeyCode;

// Offered by the owner of a text field's value.
class IAutoCompleteSource: public FUnknown
{
public:
	// Adds the source's entries to an empty list.
	virtual void fillList (IObjectDescriptionList* list) = 0;
	// The user took the entry that describes the object.
	virtual void entryChosen (FUnknown* object) = 0;

	static const FUID iid;
};

class UAutoCompleteController;

// The popup table's data source. Holds a reference to the entries shown;
// the controller is not counted. Answers the class names of UMatrixDef.
class UAutoCompleteList: public UMatrixDef
{
public:
	UAutoCompleteList (UAutoCompleteController* controller, IStringMatchList* entries);
	~UAutoCompleteList () override;

	// Column 0: the entry's name, the matched characters darker.
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	// The row activation (a click or Return on a row) accepts the first
	// selected entry; keyboard navigation never does.
	bool editCell (const URect& cellRect, int32 column, int32 row, bool byKeyboard) override;
	// Redraws the row; false.
	bool deselectRow (int32 row) override;
	void setMatrixView (UMatrixView* view) override;

	// Takes its own reference; the table gets the new row count.
	void setEntries (IStringMatchList* results);
	IStringMatchList* getEntries () const { return entries; }
	// The longest name's width + 60, and the longest second text's + 60 (0
	// when every second text is empty).
	void measure (int32& nameWidth, int32& secondWidth);

private:
	UAutoCompleteController* controller;
	IStringMatchList* entries = nullptr;
};

// At most one exists: the current one, which the field's key, wheel and
// end-of-edit hooks reach. Holds the source list, the results and the
// source; the field is not counted (it outlives the controller). GUI thread.
class UAutoCompleteController: public FController
{
public:
	DECLARE_CMCLASS (UAutoCompleteController, FController)

	static constexpr int32 kRowHeight = 20;

	// Takes over the list; adds a reference to the source.
	UAutoCompleteController (UTextEdit* field, IObjectDescriptionList* list, IAutoCompleteSource* source);
	UAutoCompleteController (const UAutoCompleteController& other);
	~UAutoCompleteController () override;

	CmObject* clone () override;
	// "SearchString Changed" searches; nothing else is handled.
	int32 handleMessage (FMessage* message) override;

	// The field's first step of a key: whether the controller took it.
	// Escape ends the controller and is left to the field (which cancels).
	static bool handleKey (UTextEdit* field, const UKeyCode& key);
	// "Wheel" goes to the open popup's table.
	static bool handleWheel (FMessage* message);
	static void editEnded ();
	// Borrowed; null when none.
	static UAutoCompleteController* getCurrent ();

	bool keyDown (const UKeyCode& key);
	void search ();
	// Sets the name into the field, tells the source and ends the edit.
	void accept (IObjectDescription* entry);

	UTextEdit* getField () const { return textField; }
	UPopupWindow* getPopup () const { return popup; }
	UMatrixView* getTable () const { return table; }
	IStringMatchList* getResults () const { return results; }

private:
	void openPopup ();
	void placePopup (bool limitToDesktop);
	void closePopup ();
	IObjectDescription* selectedEntry ();

	UTextEdit* textField = nullptr;
	IObjectDescriptionList* sourceList = nullptr;
	IStringMatchList* results = nullptr;
	IAutoCompleteSource* source = nullptr;
	UPopupWindow* popup = nullptr;
	UAutoCompleteList* resultList = nullptr;
	UMatrixView* table = nullptr;  // the popup's, borrowed
};
