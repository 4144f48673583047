#pragma once
// UDialogController: a controller that owns the name of a view template and
// builds, decorates and runs its dialog from it.

#include "gui/app/fcontroller.h"

class UControl;
class UIDescriptionElement;
class UModalDialog;
class UView;

// GUI thread only. The template name is not copied: it must outlive the
// controller. The context object is handed to the built view.
class UDialogController: public FController
{
public:
	DECLARE_CMCLASS (UDialogController, FController)

	UDialogController (const char8* templateName, CmObject* context);

	// Builds the template's view into a dialog with the template's buttons
	// and runs it modally; the outcome is in the controller's values. A null
	// title takes the template's, else the template name; a null dialog name
	// names the window for its settings after the template.
	void runDialog (int32 style, const char16* title, const char8* dialogName);
	// Closes the running dialog, when there is one.
	virtual void closeDialog ();
	// The tag of the control to become the default button.
	virtual int32 getDefaultTag () { return 1; }

	static UControl* findControlByTag (UView* view, int32 tag);
	// The template's view, built by the default builder with this
	// controller; a new reference, or null.
	using FController::createView;
	UView* createView ();
	// The template in the default builder's description, or null.
	UIDescriptionElement* findTemplate ();
	// The running dialog, or null.
	UModalDialog* getDialog () const { return dialog; }
	CmObject* getContext () const { return context; }

protected:
	const char8* templateName;
	UModalDialog* dialog = nullptr;
	CmObject* context;
};
