#pragma once
// UNewLayoutDialog: the small modal dialog that asks for the name of a new
// or recaptured window layout or workspace.

#include "gui/dialogs/umodaldialog.h"

class UTextEdit;
class UWindowLayout;

// Made, run modally and released by the operation that needs the name; the
// layout is not owned and must outlive the run. GUI thread only.
class UNewLayoutDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UNewLayoutDialog, UModalDialog)

	UNewLayoutDialog (UWindowLayout* layout, const char16* title);
	UNewLayoutDialog (const UNewLayoutDialog&) = delete;
	UNewLayoutDialog& operator= (const UNewLayoutDialog&) = delete;
	~UNewLayoutDialog () override;

	// The action button (tag 1) names the layout and closes; cancel (-1) closes.
	void objectChanged (CmObject* object, int32 message) override;

	bool isConfirmed () const { return confirmed; }
	UTextEdit* getNameField () const { return nameField; }

private:
	bool confirmed = false;
	UWindowLayout* layout;
	UTextEdit* nameField = nullptr;
};
