#pragma once
// Progress dialogs: UProgressDialog, a non-blocking dialog with an
// information line, a bar, an optional remaining-time line and an optional
// Abort button; UMultiStepProgressDialog, which adds a line and a bar for the
// steps of a multi-step job; and UProgressValues, the values both bind to.

#include "gui/app/fcontroller.h"
#include "gui/dialogs/umodaldialog.h"

class UControl;
class UIWizard;
class UProgressDialog;

// One per dialog, owned by it: the dialog's values by name and tag, and the
// controller that a skin template of the dialog is built with. Keeps a plain
// pointer to its dialog.
class UProgressValues: public UValueContainer
{
public:
	DECLARE_CMCLASS (UProgressValues, UValueContainer)

	enum Tags : int32
	{
		kTitle = 200,
		kInfo = 201,
		kTime = 202,
		kProgress = 203,
		kStepProgress = 204,
		kStep = 205,
		kAbort = 206
	};

	// The values "title", "info", "time", "abort" (owned by the dialog),
	// "progress", "step" and "stepprogress", in this order.
	explicit UProgressValues (UProgressDialog* dialog);

	// Messages go on to the dialog.
	int32 notify (FMessage* message) override;
	// "canCancel": whether the dialog has a cancel flag.
	bool testCondition (const char8* name) override;
	// Controls of a skin template named "progress", "stepprogress" and
	// "abort" become the dialog's bars and Abort button.
	UView* verifyView (UView* view, UIViewElement* element) override;

	UProgressDialog* getDialog () const { return dialog; }

private:
	UProgressDialog* dialog;
};

// Non-blocking: show opens the window and returns; the owner updates the
// values and closes the dialog itself, since the close box and Escape do not
// close it. Cancelling (Escape, Abort) sets the owner's flag, which the owner
// polls. Reference counted like every window: closing releases the
// creator's reference. GUI thread only.
class UProgressDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UProgressDialog, UModalDialog)

	enum Options : int32
	{
		kStepBarStyle = 0x01,  // the multi-step dialog adds it to the style of both bars
		kBusy = 0x04,          // the bars run a busy display
		kShowTime = 0x10       // the remaining-time line
	};

	// A null title gives "Progress". The cancel flag, when given, must outlive
	// the dialog; it is set to false now. The Abort button is there only with
	// a cancel flag.
	UProgressDialog (const char16* title, bool* cancelFlag, int32 options);
	~UProgressDialog () override;

	// The multi-step dialog keeps the control as its step bar.
	virtual void setStepBar (UControl* bar);
	// Recomputes the remaining time from the values (named apart from the
	// window's own update, which repaints).
	virtual void updateProgress ();

	// Opens the window unless it is open, then lets the GUI breathe.
	bool show () override;
	// The window system's close request is refused: only the owner closes.
	bool canClose () override { return false; }
	// Every key is used; Escape cancels.
	bool onKeyDown (const UKeyCode& key) override;
	// A change of the "abort" value cancels.
	void objectChanged (CmObject* object, int32 message) override;
	int32 getWindowType () const override { return kModal; }

	// The information line, then the GUI breathes.
	void setInfoText (const char16* text);
	void setProgressMinimum (int32 value);
	void setProgressMaximum (int32 value);
	// The value, then updateProgress.
	void setProgressValue (int32 value);
	void setStepMinimum (int32 value);
	void setStepMaximum (int32 value);
	void setStepValue (int32 value);
	int32 getStepValue ();
	// A dialog without a cancel flag gets one and its Abort button (the
	// skin's is shown, else a standard one becomes the default button); one
	// with a flag only takes the new pointer.
	void setCancelFlag (bool* flag);
	// When the estimate is to be shown, it becomes the "time" text.
	void updateRemainingTime (float fraction);

	UProgressValues* getValues () const { return values; }
	// Borrowed; null when the layout has none.
	UControl* getProgressBar () const { return progressBar; }
	UControl* getAbortButton () const { return abortButton; }
	bool* getCancelFlag () const { return cancelFlag; }
	bool isCancelled () const { return cancelled; }
	int32 getOptions () const { return options; }
	// The value the bars of the whole job and the steps show; borrowed.
	UValue* getProgressValue () const;
	UValue* getStepProgressValue () const;

	// ---- For the values' template hooks ----
	void attachProgressBar (UControl* bar);
	void attachAbortButton (UControl* button);

protected:
	// The common part of both dialogs: window, values, flag, options, style
	// (the template's or 0x800C0). The layout is left to the constructor of
	// the class made.
	UProgressDialog (const URect& size, const char16* title, bool* cancelFlag, int32 options);
	// The view of the skin template, when the process-wide builder makes one;
	// false leaves the standard layout to the caller.
	bool buildSkinLayout (UIWizard* builder, const char8* templateName);
	// The info line, the bar (barStyle) and, with kShowTime, the time line.
	void addStandardLines (int32 barStyle);
	// The standard Abort button at the bottom right; it becomes the default button.
	void addStandardAbortButton ();
	// Sets the owner's flag and the cancelled byte; nothing without a flag.
	void raiseCancel ();
	// Lets the GUI thread process paints and, now and then, all messages.
	static void breathe ();

	UProgressValues* values;
	UControl* progressBar;
	UControl* abortButton;
	uint32 startTime;
	uint32 lastShown;
	bool* cancelFlag;
	bool cancelled;
	int32 options;
};

// The progress dialog of a multi-step job: "stepprogress" counts the steps
// and "progress" shows the share of the current one; "step" and "info" are
// their texts.
class UMultiStepProgressDialog: public UProgressDialog
{
public:
	DECLARE_FCLASS (UMultiStepProgressDialog, UProgressDialog)

	// A null title gives the translated "Progress".
	UMultiStepProgressDialog (const char16* title, bool* cancelFlag, int32 options);

	void setStepBar (UControl* bar) override;
	// The fraction counts the finished steps and the share of the current one.
	void updateProgress () override;

	UControl* getStepBar () const { return stepBar; }

private:
	UControl* stepBar;
};
