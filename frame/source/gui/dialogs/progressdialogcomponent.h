#pragma once
// ProgressDialogComponent: the object behind IProgressDialog.

#include "base/fobject.h"
#include "gui/dialogs/iprogressdialog.h"

class UProgressDialog;

// Made by the class registry (kProgressDialogClassID) with one reference that
// the creator owns. Owns the open dialog between open and close; releasing the
// component closes a dialog that is still open. GUI thread only.
class ProgressDialogComponent: public FObject, public IProgressDialog
{
public:
	DECLARE_FCLASS (ProgressDialogComponent, FObject)

	ProgressDialogComponent ();
	~ProgressDialogComponent () override;

	// FUnknown: IProgressDialog (also for FUnknown), then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IProgressDialog
	tresult open (int32 kind, const char16* title, bool* cancelFlag) override;
	tresult setMinimum (int32 value) override;
	tresult setMaximum (int32 value) override;
	tresult setValue (int32 value) override;
	tresult setText (const char16* text) override;
	tresult setSubMaximum (int32 value) override;
	tresult advanceSubValue (int32 amount) override;
	tresult setInfo (const char16* text) override;
	tresult show () override;
	tresult close () override;

	// The open dialog (borrowed), null when none.
	UProgressDialog* getDialog () const { return dialog; }
	bool isMultiStep () const { return multiStep; }

protected:
	// A new dialog of the kind (1, 2 or 3), hidden, with the caller's
	// reference; null when it could not be made.
	virtual UProgressDialog* createDialog (int32 kind, const char16* title, bool* cancelFlag);

private:
	UProgressDialog* dialog;
	bool multiStep;
};
