/*
 * Runs at most one progress dialog at a time for callers that know only the interface. A non-null
 * dialog pointer is the mark of the open state, and each operation after open tests it first.
 * multiStep, set by open, decides where a call goes: in a multi-step dialog the plain setters
 * drive the step bar, and the progress value belongs to the whole job.
 */
#include "gui/dialogs/progressdialogcomponent.h"

#include "base/fclassregistry.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/uprogressdialog.h"

#include <new>

constinit const FUID IProgressDialog::iid (0x197F1B0A, 0x1444477F, 0x9365D3C6, 0xF0B5ACA2);
constinit const FUID kProgressDialogClassID (0x197F1B0A, 0x1444477F, 0x9365D3C6, 0xF0B5ACA2);

namespace {

FUnknown* createProgressDialogComponent ()
{
	ProgressDialogComponent* component = new (std::nothrow) ProgressDialogComponent;
	// The class has two bases, so the cast selects the FUnknown that belongs to IProgressDialog.
	// Callers must get that pointer and not the FObject one.
	return component ? static_cast<IProgressDialog*> (component) : nullptr;
}

// Known only by class ID: code asks for the interface, never for the class.
MetaClass progressDialogRecord (nullptr, &createProgressDialogComponent, kProgressDialogClassID);

}  // namespace

ProgressDialogComponent::ProgressDialogComponent () : dialog (nullptr), multiStep (false) {}

ProgressDialogComponent::~ProgressDialogComponent ()
{
	// With no dialog open this only answers kNoDialog.
	close ();
}

tresult ProgressDialogComponent::queryInterface (const uint8* iid, void** obj)
{
	if (IProgressDialog::iid == iid || FUnknown::iid == iid)
	{
		// The reference added here belongs to the caller, who must release it.
		addRef ();
		*obj = static_cast<IProgressDialog*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult ProgressDialogComponent::open (int32 kind, const char16* title, bool* cancelFlag)
{
	// This test comes first, so an unknown kind also gets kResultFailed while a dialog is open.
	// Without a controller only the open dialog counts.
	if ((gController && gController->isQuitting ()) || dialog)
		return kResultFailed;
	if (kind != kRemainingTime && kind != kBusy && kind != kMultiStep)
		return kResultFalse;
	// The owner must learn that there is no dialog to cancel or to update.
	UProgressDialog* made = createDialog (kind, title, cancelFlag);
	if (!made)
		return kResultFailed;
	// The state changes only after success, so open can be tried again after a failure.
	dialog = made;
	multiStep = kind == kMultiStep;
	return kResultOk;
}

UProgressDialog* ProgressDialogComponent::createDialog (int32 kind, const char16* title, bool* cancelFlag)
{
	UProgressDialog* made = nullptr;
	if (kind == kMultiStep)
		made = new (std::nothrow) UMultiStepProgressDialog (title, cancelFlag, 0);
	else
		made = new (std::nothrow) UProgressDialog (title, cancelFlag,
		                                           kind == kBusy ? UProgressDialog::kBusy : UProgressDialog::kShowTime);
	// Without its values the dialog could show nothing.
	if (made && !made->getValues ())
	{
		// The dialog has not been handed to anyone yet, so its reference must be dropped here.
		made->release ();
		made = nullptr;
	}
	return made;
}

tresult ProgressDialogComponent::setMinimum (int32 value)
{
	if (!dialog)
		return kNoDialog;
	if (multiStep)
		dialog->setStepMinimum (value);
	else
		dialog->setProgressMinimum (value);
	return kResultOk;
}

tresult ProgressDialogComponent::setMaximum (int32 value)
{
	if (!dialog)
		return kNoDialog;
	if (multiStep)
		dialog->setStepMaximum (value);
	else
		dialog->setProgressMaximum (value);
	return kResultOk;
}

tresult ProgressDialogComponent::setValue (int32 value)
{
	if (!dialog)
		return kNoDialog;
	if (multiStep)
		dialog->setStepValue (value);
	else
		dialog->setProgressValue (value);
	return kResultOk;
}

tresult ProgressDialogComponent::setText (const char16* text)
{
	if (!dialog)
		return kNoDialog;
	if (multiStep)
	{
		// The step line has no setter on the dialog here, so the text goes straight into its
		// values, and the controller is then called to keep the program responsive.
		if (UProgressValues* values = dialog->getValues ())
			values->setString (UProgressValues::kStep, text);
		if (gController)
			gController->keepResponsive ();
	}
	else
		dialog->setInfoText (text);
	return kResultOk;
}

tresult ProgressDialogComponent::setSubMaximum (int32 value)
{
	if (!dialog)
		return kNoDialog;
	if (!multiStep)
		return kResultFalse;
	// In a multi-step dialog the progress range is that of the whole job; setMaximum reaches only
	// the steps.
	dialog->setProgressMaximum (value);
	return kResultOk;
}

tresult ProgressDialogComponent::advanceSubValue (int32 amount)
{
	if (!dialog)
		return kNoDialog;
	// The current amount is read from the bar's value when there is a bar, otherwise from the
	// progress value, but the sum is written to the progress value: 30 advanced by 5 stores 35. No
	// limit is applied here.
	UControl* bar = dialog->getProgressBar ();
	UValue* value = bar ? bar->getValue () : dialog->getProgressValue ();
	if (UValue* progress = dialog->getProgressValue ())
		progress->setIntValue ((value ? value->getIntValue () : 0) + amount);
	dialog->updateProgress ();
	return kResultOk;
}

tresult ProgressDialogComponent::setInfo (const char16* text)
{
	if (!dialog)
		return kNoDialog;
	if (!multiStep)
		return kResultFalse;
	dialog->setInfoText (text);
	return kResultOk;
}

tresult ProgressDialogComponent::show ()
{
	if (!dialog)
		return kNoDialog;
	dialog->show ();
	return kResultOk;
}

tresult ProgressDialogComponent::close ()
{
	if (!dialog)
		return kNoDialog;
	// The member is cleared before the window closes, so a call that arrives during closing gets
	// kNoDialog and no released dialog stays reachable.
	UProgressDialog* closing = dialog;
	dialog = nullptr;
	multiStep = false;
	// Closing the window releases it.
	closing->closeWindow ();
	return kResultOk;
}
