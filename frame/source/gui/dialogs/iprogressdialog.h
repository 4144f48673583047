#pragma once
// IProgressDialog: a progress dialog that code creates through the class
// registry by kProgressDialogClassID and drives without knowing the dialog
// classes.

#include "base/funknown.h"

// GUI thread only. The object behind the interface owns the dialog between
// open and close; it may be opened again after close. Every operation answers
// kResultOk, kNoDialog while no dialog is open, or kResultFalse when the open
// dialog has no such part (the single-step dialog has no sub range and no
// second text).
class IProgressDialog: public FUnknown
{
public:
	// Kinds of open.
	enum Kind : int32
	{
		kRemainingTime = 1,  // one bar and the estimated remaining time
		kMultiStep = 2,      // a bar for the steps and one for the whole job
		kBusy = 3            // a bar that runs a busy animation
	};

	static constexpr tresult kNoDialog = static_cast<tresult> (0x8000FFFF);

	// Makes the dialog (hidden until show). The owner's cancel flag, when
	// given, is set to false now and to true when the user cancels; it must
	// outlive the dialog. A null title gives "Progress". kResultFailed while
	// the program quits, while a dialog is open or when the dialog could not
	// be made; kResultFalse for an unknown kind.
	virtual tresult open (int32 kind, const char16* title, bool* cancelFlag) = 0;
	// Range and value of the bar (the step bar of a multi-step dialog).
	virtual tresult setMinimum (int32 value) = 0;
	virtual tresult setMaximum (int32 value) = 0;
	virtual tresult setValue (int32 value) = 0;
	// The information line (the step line of a multi-step dialog).
	virtual tresult setText (const char16* text) = 0;
	// Maximum of the whole-job bar of a multi-step dialog.
	virtual tresult setSubMaximum (int32 value) = 0;
	// Adds the amount to the whole-job bar (the only bar of a single-step dialog).
	virtual tresult advanceSubValue (int32 amount) = 0;
	// The information line of a multi-step dialog.
	virtual tresult setInfo (const char16* text) = 0;
	virtual tresult show () = 0;
	// Closes the window and forgets the dialog.
	virtual tresult close () = 0;

	static const FUID iid;
};

// The class ID under which the progress dialog object is registered; equal to
// IProgressDialog::iid (bytes 0A 1B 7F 19 44 14 7F 47 93 65 D3 C6 F0 B5 AC A2).
extern const FUID kProgressDialogClassID;
