/*
 * Builds a view from a named template, wraps it in a modal dialog and runs that dialog to its end.
 * The shared UIWizard supplies both the view and the template element, whose title, help and
 * button flags decorate the dialog. The dialog member is set only around the run, which is how
 * closeDialog can reach the window from a control's handler. Without a template name or a view,
 * nothing is shown.
 */
#include "gui/dialogs/udialogcontroller.h"

#include "base/fclassregistry.h"
#include "gui/app/uschemescope.h"
#include "gui/app/uview.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

namespace {

// Template "buttons" flags.
constexpr uint8 kButtonsOk = 0x1;
constexpr uint8 kButtonsCancel = 0x2;
constexpr uint8 kButtonsCancelIsDefault = 0x80;

} // namespace

// Made by its subclasses only: no create function.
MetaClass UDialogController::metaClass ("UDialogController", nullptr, nullptr, &FController::metaClass);

UDialogController::UDialogController (const char8* templateName, CmObject* context)
: templateName (templateName)
, context (context)
{}

UView* UDialogController::createView ()
{
	UIWizard* builder = UIWizard::getInstance ();
	if (!builder || !templateName)
		return nullptr;
	return builder->createViewFromTemplate (templateName, asController (), 0);
}

UIDescriptionElement* UDialogController::findTemplate ()
{
	UIWizard* builder = UIWizard::getInstance ();
	if (!builder || !templateName)
		return nullptr;
	return builder->getDescription ()->findTemplate (templateName);
}

UControl* UDialogController::findControlByTag (UView* view, int32 tag)
{
	return UModalDialog::findControlByTag (view, tag);
}

void UDialogController::closeDialog ()
{
	if (dialog)
		dialog->close ();
}

void UDialogController::runDialog (int32 style, const char16* title, const char8* dialogName)
{
	if (!templateName)
	{
		dialog = nullptr;
		return;
	}
	// The scheme scope ends with this block, so it covers building the view and the dialog but not
	// the modal run.
	UView* view = nullptr;
	UITemplateElement* element = nullptr;
	{
		// Views built for the dialog take the default scheme.
		USchemeScope scope (UScheme::getMainScheme ());
		view = createView ();
		element = dynamic_cast<UITemplateElement*> (findTemplate ());
		if (!view)
			return;

		String dialogTitle;
		if (title)
			dialogTitle.assign (title);
		else if (element && !element->title.isEmpty ())
			dialogTitle.assign (element->title);
		else
			dialogTitle.assign (templateName);

		dialog = new UModalDialog (URect (0, 0, 0, 0), style, dialogTitle.text16 ());
	}
	dialog->setSettingsName (dialogName ? dialogName : templateName);
	dialog->setController (asController ());

	UScheme* scheme = dialog->getScheme ();
	int32 m0 = scheme ? scheme->getMetric (0) : 0;
	int32 buttonHeight = scheme ? scheme->getMetric (1) : 0;
	int32 buttonWidth = scheme ? scheme->getMetric (2) : 0;
	int32 viewWidth = view->getWidth ();
	int32 viewHeight = view->getHeight ();
	dialog->addView (view);
	dialog->sizeToSubviews (m0, m0);
	// Attached only after sizeToSubviews has fitted the dialog around the view at its template
	// size.
	view->setAttachment (UView::kAttachAll);
	if (style & UWindow::kResizable)
	{
		URect limits;
		dialog->getSizeLimits (limits);
		// The view's template size becomes the lower limit; the other two limits stay as the
		// dialog reported them.
		limits.rect.left = viewWidth;
		limits.rect.top = viewHeight;
		dialog->setSizeLimits (limits);
	}

	uint8 buttons = element ? element->buttons : 0;
	const char8* helpId = element && !element->help.isEmpty () ? element->help.text8 () : nullptr;
	bool hasOk = (buttons & kButtonsOk) != 0;
	// Tag -1 asks for a cancel button, -2 stands for none.
	int32 cancelTag = (buttons & kButtonsCancel) ? -1 : -2;
	int32 n = (hasOk ? 1 : 0) + (cancelTag == -1 ? 1 : 0) + (helpId ? 1 : 0);
	if (n > 0)
	{
		UPoint size (dialog->getWidth (), dialog->getHeight () + buttonHeight + 2 * m0);
		// A margin stands before, between and after the buttons: two buttons of 80 with a margin
		// of 10 need 3 * 10 + 2 * 80 = 190.
		int32 minimumWidth = (n + 1) * m0 + n * buttonWidth;
		if (size.point.x < minimumWidth)
			size.point.x = minimumWidth;
		dialog->setSize (size);
	}
	if (hasOk)
		dialog->addButtonRow (1, cancelTag, helpId);
	else if (helpId)
		dialog->addHelpButton (helpId);

	// Skipped when OK already carries the default tag, when the template's flag reserves the
	// default for cancel, or when a subclass returns a negative tag.
	int32 defaultTag = getDefaultTag ();
	if (!(hasOk && defaultTag == 1) && !(buttons & kButtonsCancelIsDefault) && defaultTag >= 0)
		dialog->setDefaultButton (findControlByTag (dialog, defaultTag));

	dialog->center ();
	// The local pointer keeps the release on this dialog whatever happens to the member during the
	// run.
	UModalDialog* running = dialog;
	running->runModal ();
	running->releaseAfterRun ();
	dialog = nullptr;
}
