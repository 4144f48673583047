#pragma once
// UColumnsController: runs the "Choose Columns" dialog, in which the user
// shows, hides and orders a table's columns and sets one column's width,
// either live on the list or on a copy that "OK" writes back.

#include "gui/app/fcontroller.h"
#include "gui/views/umatrixview.h"

class UColumnList;
class UColumnsController;

// The dialog's table: row r is the column at position r of the edited list;
// cell 0 its check box, cell 1 its title.
class UColumnsDialogDef: public UMatrixDef
{
public:
	explicit UColumnsDialogDef (UColumnsController* controller);
	~UColumnsDialogDef () override;

	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	bool editCell (const URect& cellRect, int32 column, int32 row, bool byKeyboard) override;
	bool selectRow (int32 row) override;

protected:
	UColumnsController* controller;  // not referenced
};

// GUI thread only; lives while its dialog runs.
class UColumnsController: public UValueContainer
{
public:
	DECLARE_CMCLASS (UColumnsController, UValueContainer)

	enum Tags : int32
	{
		kOkTag = 1,
		kCancelTag = -1,
		kUpTag = 100,
		kDownTag = 101,
		kShowTag = 102,
		kHideTag = 103,
		kWidthTag = 104
	};

	// Live: edits the list and keeps a copy for "Cancel"; otherwise edits a
	// copy that "OK" writes into the list.
	UColumnsController (UColumnList* list, bool editLive);
	UColumnsController (const UColumnsController& other);
	~UColumnsController () override;

	void objectChanged (CmObject* changed, int32 message) override;
	CmObject* clone () override;
	UView* createView (UIViewElement* element, UIDescription* description) override;

	// The modal dialog "chooseColumnsDlg"; returns when it is closed.
	void runDialog ();
	// The "columns" table over the rectangle; null once one exists.
	UMatrixView* createTable (const URect& rect);

	int32 getSelectedRow () const;
	void updateButtons (int32 row);
	void toggleVisible (int32 row);

	UColumnList* getEdited () const { return edited; }
	UMatrixView* getTable () const { return table; }
	bool isLive () const { return editLive; }

protected:
	bool editLive = false;
	UColumnList* edited = nullptr;
	UColumnList* other = nullptr;
	UMatrixView* table = nullptr;

	void addValues ();
	void closeDialog ();
};
