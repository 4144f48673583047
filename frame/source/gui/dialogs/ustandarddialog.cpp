/*
 * Shows a content view in a modal dialog and reports whether the user accepted it. Both runners
 * end in runAndRelease, which runs the dialog and reads the cancelled flag; that flag starts out
 * true, so a dialog closed by some other route counts as cancelled. Button presses reach
 * objectChanged as control tags, while the messages handled in handleMessage set the flag without
 * closing anything. runTemplate first builds the view from the skin, then applies the template's
 * own settings to the dialog before it runs.
 */
#include "gui/dialogs/ustandarddialog.h"

#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/urowcolumn.h"

namespace {

// Template "buttons" flags.
constexpr uint8 kButtonsCancel = 0x2;
constexpr uint8 kButtonsCancelIsDefault = 0x80;
// Window styles drawn by the skin.
constexpr uint32 kSkinStyleBits = 0x8200;

String titleOf (UView* view)
{
	return String (view ? view->getName ().text8 () : "");
}

} // namespace

// The string made by titleOf lives until the base constructor returns, so the pointer passed here
// must not be kept beyond that call.
UStandardDialog::UStandardDialog (UView* content, int32 style, bool hasCancel, const char16* title,
                                  const char8* helpId, IController* controller)
: UModalDialog (content->getSizeRect (), style, title ? title : titleOf (content).text16 ())
{
	if (controller)
		setController (controller);
	// The scheme has to be set before the margin is read below, because the margin is a metric of
	// the dialog's own scheme.
	if (UBaseView* base = dynamic_cast<UBaseView*> (content))
		setScheme (base->getScheme ());

	UScheme* dialogScheme = getScheme ();
	int32 margin = dialogScheme ? dialogScheme->getMetric (19) : 0;
	// With a margin of 10 and a content view of 300 by 200 the content lands at (10, 10, 310,
	// 210).
	URect place (margin, margin, margin + content->getWidth (), margin + content->getHeight ());
	content->setFrame (place, false);
	addView (content);
	content->setAttachment (kAttachAll);
	sizeToSubviews (margin, -1);

	// A controller that draws its own buttons gets the plain size and at most a help button.
	// Otherwise the row gets -1 with Cancel, the tag objectChanged reacts to, or -2 without it,
	// which objectChanged passes on to the base class.
	if (controller && controller->testCondition ("skipAddStandardButtons"))
	{
		sizeToSubviews (margin, margin);
		if (helpId && *helpId)
			addHelpButton (helpId);
	}
	else
		addButtonRow (1, hasCancel ? -1 : -2, helpId);

	setSettingsName (content->className ());
	// The size reached here becomes the minimum, and the maximum is left practically open.
	URect limits (getWidth (), getHeight (), 0x7FFFFFFF, 0x7FFFFFFF);
	setSizeLimits (limits);
}

int32 UStandardDialog::handleMessage (FMessage* message)
{
	if (message->isMessage ("modal ok"))
	{
		cancelled = false;
		return 1;
	}
	if (message->isMessage ("modal cancel"))
	{
		cancelled = true;
		return 1;
	}
	return UModalDialog::handleMessage (message);
}

void UStandardDialog::objectChanged (CmObject* object, int32 message)
{
	// A control reports both press and release; the test for a value above zero lets the press
	// through and sends the rest to the base class.
	UValue* value = dynamic_cast<UValue*> (object);
	if (!value || value->getIntValue () <= 0 || (value->getTag () != 1 && value->getTag () != -1))
	{
		UModalDialog::objectChanged (object, message);
		return;
	}
	if (value->getTag () == 1)
	{
		// Just -1 refuses. Without a controller, or with any other answer, the dialog is accepted.
		int32 answer = 0;
		if (controller)
		{
			FMessage* apply = new FMessage ("modal apply");
			answer = controller->notify (apply);
			apply->release ();
		}
		if (answer == -1)
			return;
		// Set before closing, so that the outcome is in place when the modal run ends.
		cancelled = false;
		close ();
		return;
	}
	requestClose ();
}

bool UStandardDialog::show ()
{
	// A default button must be known before it can be moved. With Cancel at index 0 and the
	// default OK at index 1, OK is taken out and put back at 0.
	if (!defaultButton)
		chooseDefaultButton ();
	if (defaultButton)
		if (URowColumn* row = dynamic_cast<URowColumn*> (defaultButton->getParent ()))
			if (row->indexOf (defaultButton) > 0)
			{
				// removeView hands the row's reference back; insertView takes it again.
				row->removeView (defaultButton);
				row->insertView (0, defaultButton);
			}
	return UModalDialog::show ();
}

bool UStandardDialog::runAndRelease (UStandardDialog* dialog)
{
	dialog->runModal ();
	// The flag is copied before the release, after which the dialog may no longer exist.
	bool result = dialog->cancelled;
	dialog->releaseAfterRun ();
	return result;
}

bool UStandardDialog::runView (UView* content, int32 style, bool hasCancel, const char16* title,
                               IController* controller)
{
	if (!content)
		return false;
	UStandardDialog* dialog = new UStandardDialog (content, style, hasCancel, title, nullptr, controller);
	bool cancelled = runAndRelease (dialog);
	return !(hasCancel && cancelled);
}

bool UStandardDialog::runTemplate (const char8* templateName, IController* controller, int32 style,
                                   const char16* title, UIWizard* builder, const char8* dialogName, int32 extra)
{
	if (!builder)
		builder = UIWizard::getInstance ();
	if (!builder || !templateName)
		return false;
	UIDescriptionElement* found = builder->getDescription ()->findTemplate (templateName);
	UITemplateElement* element = dynamic_cast<UITemplateElement*> (found);
	if (!element)
		return false;
	UView* view = builder->createViewFromTemplate (templateName, controller, 0);
	if (!view)
		return false;

	// An empty help text becomes null. The title comes from the caller, then the template, then
	// the view's name, whichever is first not empty.
	bool hasCancel = (element->buttons & kButtonsCancel) != 0;
	const char8* helpId = element->help.isEmpty () ? nullptr : element->help.text8 ();
	String dialogTitle;
	if (title && *title)
		dialogTitle.assign (title);
	else if (!element->title.isEmpty ())
		dialogTitle.assign (element->title);
	else
		dialogTitle = titleOf (view);
	// A style of 0 means that the caller leaves the choice to the template.
	int32 dialogStyle = style != 0 ? style : static_cast<int32> (element->windowStyle);

	UStandardDialog* dialog = new UStandardDialog (view, dialogStyle, hasCancel, dialogTitle.text16 (), helpId,
	                                               controller);
	if (dialogName)
		dialog->setSettingsName (dialogName, extra);
	else
		dialog->setSettingsName (templateName);

	// Four zeros mean that the template sets no limits, and the minimum taken in the constructor
	// stays.
	const int32* limits = element->sizeLimits;
	if (limits[0] || limits[1] || limits[2] || limits[3])
		dialog->setSizeLimits (URect (limits[0], limits[1], limits[2], limits[3]));
	if (dialog->getStyle () & kSkinStyleBits)
		dialog->setTransparencySchemeColor (UScheme::getColorNameIndex ("windowTransparency"));
	if (!element->background.isEmpty ())
	{
		// The text is first read as a literal colour; if that fails, it is looked up as a colour
		// name in the main scheme.
		UColor color;
		if (!UIDescriptionElement::parseColor (element->background.text8 (), color))
			if (UScheme* main = UScheme::getMainScheme ())
				main->getColor (element->background.text8 (), 7, color);
		dialog->setBackgroundColor (UBrush (color));
	}
	// This has to happen before the run: show keeps a default button that is already set and moves
	// it to the front of its row.
	if (element->buttons & kButtonsCancelIsDefault)
		dialog->setDefaultButton (findControlByTag (dialog, -1));

	bool cancelled = runAndRelease (dialog);
	return !(hasCancel && cancelled);
}
