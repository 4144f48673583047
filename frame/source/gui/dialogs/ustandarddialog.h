#pragma once
// UStandardDialog: a modal dialog around one content view with OK and
// Cancel; it ends cancelled unless its OK action ran, and the controller may
// keep it open by refusing "modal apply". Two runners show a ready view or a
// view built from a named template.

#include "gui/dialogs/umodaldialog.h"

class IController;
class UIWizard;

class UStandardDialog: public UModalDialog
{
public:
	DECLARE_FCLASS (UStandardDialog, UModalDialog)

	// A null title takes the content view's. With a controller that answers
	// "skipAddStandardButtons" no button row is added; otherwise OK and,
	// with hasCancel, Cancel.
	UStandardDialog (UView* content, int32 style, bool hasCancel, const char16* title, const char8* helpId,
	                 IController* controller);

	// "modal ok" and "modal cancel" set the outcome.
	int32 handleMessage (FMessage* message) override;
	// Tag 1 pressed: OK unless the controller answers "modal apply" with -1;
	// tag -1 pressed: the close request, still cancelled.
	void objectChanged (CmObject* object, int32 message) override;
	// A default button in a row or column goes first in it.
	bool show () override;

	bool isCancelled () const { return cancelled; }

	// Runs the view in a dialog, which takes over the caller's reference to
	// the view; false only when hasCancel is set and the
	// dialog ended cancelled.
	static bool runView (UView* content, int32 style, bool hasCancel, const char16* title, IController* controller);
	// Builds the template with the builder (null: the process-wide one) and
	// runs it; false without template or view, or when a dialog that has
	// Cancel ended cancelled. dialogName and extra name the window for its
	// settings (null: the template name).
	static bool runTemplate (const char8* templateName, IController* controller, int32 style, const char16* title,
	                         UIWizard* builder, const char8* dialogName, int32 extra);

protected:
	// Runs the dialog modally and lets it go; answers whether it ended cancelled.
	static bool runAndRelease (UStandardDialog* dialog);

	bool cancelled = true;
};
