/*
 * Shows the progress of a job that its owner drives, and lets the user ask for a stop. Texts, bars
 * and the Abort button are bound to one UProgressValues container, so the setters write values and
 * not controls; the controls come from a skin template or, failing that, from a standard layout.
 * Setting a progress or step value then calls the virtual updateProgress, which turns the values
 * into a fraction for the remaining-time text. Escape and the abort value both end in raiseCancel,
 * which sets the owner's flag and closes nothing. The shared constructor makes the container
 * first, since either layout needs it.
 */
#include "gui/dialogs/uprogressdialog.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/uprogressbar.h"
#include "gui/dialogs/progresstime.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/utextview.h"

#include <atomic>

#include <new>

namespace {

constexpr int32 kWidth = 400;
constexpr int32 kSingleHeight = 140;
constexpr int32 kMultiHeight = 210;
constexpr uint32 kStandardStyle = 0x800C0;
constexpr uint32 kSkinStyleBits = 0x8200;
constexpr uint32 kInfoTextStyle = 0x2001;
constexpr uint32 kLineTextStyle = 1;
constexpr uint32 kNeverShown = 0xFFFFFFFF;
constexpr int32 kAbortWidth = 100;

FTranslatedString abortTitle ("Abort");
FTranslatedString progressTitle ("Progress");

const char8* const kSingleTemplate = "UProgressDialog";

// The owner's byte is read by a worker thread (the upload reads it from its
// transfer callback) while the GUI thread writes it here.
void storeCancelFlag (bool* flag, bool value)
{
	// The owner keeps a plain bool; atomic_ref makes this one access atomic. A thread that reads
	// the byte meanwhile must use an atomic_ref as well, since a plain read would still be a data
	// race.
	std::atomic_ref<bool> (*flag).store (value);
}
const char8* const kMultiTemplate = "UMultiStepProgressDialog";

UValue* findValue (UProgressValues* values, int32 tag)
{
	return values ? values->findValue (tag) : nullptr;
}

void setText (UProgressValues* values, int32 tag, const char16* text)
{
	if (UValue* value = findValue (values, tag))
		if (value->isKindOf (UStringValue::classID ()))
			static_cast<UStringValue*> (value)->setString (text);
}

} // namespace

//------------------------------------------------------------------------------
// UProgressValues
//------------------------------------------------------------------------------

MetaClass UProgressValues::metaClass ("UProgressValues", nullptr, nullptr, &UValueContainer::metaClass);

UProgressValues::UProgressValues (UProgressDialog* dialog) : dialog (dialog)
{
	addStringValue (nullptr, kTitle, "title");
	addStringValue (nullptr, kInfo, "info");
	addStringValue (nullptr, kTime, "time");
	// The dialog hears of the Abort button's presses through the value.
	addPlainValue (dialog ? static_cast<FUnknown*> (static_cast<CmObject*> (dialog)) : nullptr, kAbort, "abort");
	addValue (new (std::nothrow) UProgressIntValue, nullptr, kProgress, "progress");
	addStringValue (nullptr, kStep, "step");
	addValue (new (std::nothrow) UProgressIntValue, nullptr, kStepProgress, "stepprogress");
}

int32 UProgressValues::notify (FMessage* message)
{
	return dialog && message ? dialog->handleMessage (message) : 0;
}

bool UProgressValues::testCondition (const char8* name)
{
	// Asks whether a flag was given, not whether it is set: getCancelFlag returns the pointer.
	if (name && FString (name) == FString ("canCancel"))
		return dialog && dialog->getCancelFlag ();
	return UValueContainer::testCondition (name);
}

UView* UProgressValues::verifyView (UView* view, UIViewElement* element)
{
	if (!dialog || !view)
		return UValueContainer::verifyView (view, element);
	if (UControl* control = dynamic_cast<UControl*> (view))
	{
		// Called while a template is being built, so the dialog knows its bars and Abort button
		// before buildSkinLayout gets the view back.
		const FString& name = control->getName ();
		if (name == FString ("progress"))
			dialog->attachProgressBar (control);
		else if (name == FString ("stepprogress"))
			dialog->setStepBar (control);
		else if (name == FString ("abort"))
			dialog->attachAbortButton (control);
	}
	return UValueContainer::verifyView (view, element);
}

//------------------------------------------------------------------------------
// UProgressDialog
//------------------------------------------------------------------------------

UProgressDialog::UProgressDialog (const char16* title, bool* cancelFlag, int32 options)
: UProgressDialog (URect (0, 0, kWidth, kSingleHeight), title ? title : u"Progress", cancelFlag, options)
{
	if (buildSkinLayout (UIWizard::instance, kSingleTemplate))
		return;
	addStandardLines (options);
	if (cancelFlag)
		addStandardAbortButton ();
	center ();
}

UProgressDialog::UProgressDialog (const URect& size, const char16* title, bool* cancelFlag, int32 options)
: UModalDialog (size, 0, title),
  values (nullptr),
  progressBar (nullptr),
  abortButton (nullptr),
  startTime (0),
  lastShown (kNeverShown),
  cancelFlag (cancelFlag),
  cancelled (false),
  options (options)
{
	values = new (std::nothrow) UProgressValues (this);

	uint32 style = kStandardStyle;
	if (UIWizard* builder = UIWizard::instance)
		if (UIDescriptionElement* element = builder->getDescription ()->findTemplate (kSingleTemplate))
			if (UITemplateElement* found = dynamic_cast<UITemplateElement*> (element))
				style = found->windowStyle;
	setStyle (style);

	setText (values, UProgressValues::kTitle, title);
	// Clears a true left from an earlier job, which would cancel this one at once.
	if (cancelFlag)
		storeCancelFlag (cancelFlag, false);
}

UProgressDialog::~UProgressDialog ()
{
	if (values)
		values->release ();
}

bool UProgressDialog::buildSkinLayout (UIWizard* builder, const char8* templateName)
{
	if (!builder || !values)
		return false;
	// Both ways to fail come before the window is touched, so the caller can still build the
	// standard layout.
	UView* view = builder->createViewFromTemplate (templateName, values->asController (), 0);
	if (!view)
		return false;
	if (getStyle () & kSkinStyleBits)
		setTransparencySchemeColor (UScheme::getColorNameIndex ("windowTransparency"));
	setBackgroundColor (UBrush (view->getBackgroundColor ()));
	removeAllViews ();
	addView (view);
	sizeToSubviews (0, 0);
	center ();
	return true;
}

void UProgressDialog::addStandardLines (int32 barStyle)
{
	UScheme* scheme = getScheme ();
	// Without a scheme the margin is 0 and no bar is made, while the text lines are still added. A
	// metric of 10 makes the lines run from x 10 to 390.
	const int32 m = scheme ? scheme->getMetric (0) : 0;
	const int32 w = kWidth;

	addView (new (std::nothrow) UTextView (URect (m, 30, w - m, 50), "", kInfoTextStyle,
	                                       findValue (values, UProgressValues::kInfo), 0));
	UValue* progress = findValue (values, UProgressValues::kProgress);
	// Percent by default; an owner that counts in other units changes the range with
	// setProgressMaximum.
	if (progress)
		progress->setMaxValue (100);
	if (scheme)
		if (UControl* bar = scheme->createStandardControl (UScheme::kProgressBar, URect (m, 50, w - m, 75), barStyle,
		                                                   progress, nullptr))
		{
			addView (bar);
			progressBar = bar;
		}
	if (options & kShowTime)
	{
		addView (new (std::nothrow) UTextView (URect (m, 85, w - m, 105), "", kLineTextStyle,
		                                       findValue (values, UProgressValues::kTime), 0));
		// In this layout the clock behind the estimate starts as the line is made, not when the
		// window opens.
		startTime = GetTickCount ();
		lastShown = kNeverShown;
	}
}

void UProgressDialog::addStandardAbortButton ()
{
	// Without a scheme there is no button, but Escape still cancels.
	UScheme* scheme = getScheme ();
	if (!scheme)
		return;
	const int32 m = scheme->getMetric (0);
	const int32 h = scheme->getMetric (1);
	const int32 height = getHeight ();
	// Measured from the bottom right corner, so it suits both dialog heights. With metrics 10 and
	// 20 and a height of 140 it spans x 290 to 390 and y 110 to 130.
	UControl* button = scheme->createStandardControl (
	    UScheme::kPushButton, URect (kWidth - m - kAbortWidth, height - m - h, kWidth - m, height - m), 0,
	    findValue (values, UProgressValues::kAbort), abortTitle.get ());
	if (!button)
		return;
	// The scheme takes its titles narrow; the translation keeps its own characters.
	button->setName16 (abortTitle.get ());
	addView (button);
	abortButton = button;
	setDefaultButton (button);
}

void UProgressDialog::setStepBar (UControl* /*bar*/) {}

void UProgressDialog::updateProgress ()
{
	if (UValue* progress = getProgressValue ())
		updateRemainingTime (progress->getNormalized ());
}

void UProgressDialog::updateRemainingTime (float fraction)
{
	String text;
	// On false the text shown before stays.
	if (computeRemainingTimeText (fraction, startTime, lastShown, text))
	{
		text.makeWide ();
		setText (values, UProgressValues::kTime, text.text16 ());
	}
}

bool UProgressDialog::show ()
{
	bool shown = true;
	if (!hasWindowFlag (kOpened))
		shown = UModalDialog::show ();
	breathe ();
	return shown;
}

bool UProgressDialog::onKeyDown (const UKeyCode& key)
{
	if (key.virtualKey == kKeyEscape)
		raiseCancel ();
	return true;
}

void UProgressDialog::objectChanged (CmObject* object, int32 message)
{
	// Any change of the abort value counts; the message is not looked at. The null test on object
	// matters when the container is missing, as findValue then gives null too.
	if (object && object == static_cast<CmObject*> (findValue (values, UProgressValues::kAbort)))
	{
		raiseCancel ();
		return;
	}
	UModalDialog::objectChanged (object, message);
}

void UProgressDialog::raiseCancel ()
{
	// Without a flag the dialog cannot be cancelled, and isCancelled stays false.
	if (!cancelFlag)
		return;
	storeCancelFlag (cancelFlag, true);
	cancelled = true;
}

void UProgressDialog::breathe ()
{
	// Messages handled in here can include Escape or Abort, so the owner's flag may have changed
	// when show or setInfoText returns.
	if (gController)
		gController->keepResponsive ();
}

void UProgressDialog::setInfoText (const char16* text)
{
	setText (values, UProgressValues::kInfo, text);
	breathe ();
}

void UProgressDialog::setProgressMinimum (int32 value)
{
	if (UValue* progress = getProgressValue ())
		progress->setMinValue (value);
}

void UProgressDialog::setProgressMaximum (int32 value)
{
	if (UValue* progress = getProgressValue ())
		progress->setMaxValue (value);
}

void UProgressDialog::setProgressValue (int32 value)
{
	if (UValue* progress = getProgressValue ())
		progress->setIntValue (value);
	// Virtual: the multi-step dialog combines this value with the step count. Unlike setInfoText,
	// this setter does not call breathe.
	updateProgress ();
}

void UProgressDialog::setStepMinimum (int32 value)
{
	if (UValue* step = getStepProgressValue ())
		step->setMinValue (value);
}

void UProgressDialog::setStepMaximum (int32 value)
{
	if (UValue* step = getStepProgressValue ())
		step->setMaxValue (value);
}

void UProgressDialog::setStepValue (int32 value)
{
	if (UValue* step = getStepProgressValue ())
		step->setIntValue (value);
	updateProgress ();
}

int32 UProgressDialog::getStepValue ()
{
	UValue* step = getStepProgressValue ();
	return step ? step->getIntValue () : 0;
}

void UProgressDialog::setCancelFlag (bool* flag)
{
	// Read before the pointer is replaced, since the button is needed only on the change from no
	// flag to a flag. The new flag keeps its present value; only the constructor clears one.
	bool hadFlag = cancelFlag != nullptr;
	cancelFlag = flag;
	if (hadFlag || !flag)
		return;
	// Either a skin's button that attachAbortButton hid or one from an earlier flag; reusing it
	// avoids a second button.
	if (abortButton)
		abortButton->show ();
	else
		addStandardAbortButton ();
}

UValue* UProgressDialog::getProgressValue () const
{
	return findValue (values, UProgressValues::kProgress);
}

UValue* UProgressDialog::getStepProgressValue () const
{
	return findValue (values, UProgressValues::kStepProgress);
}

void UProgressDialog::attachProgressBar (UControl* bar)
{
	progressBar = bar;
	// The option bits serve as the bar's style bits and are set over whatever style the template
	// gave it.
	if (bar)
		bar->setStyle (options);
}

void UProgressDialog::attachAbortButton (UControl* button)
{
	abortButton = button;
	// A skin's Abort button shows only once there is a flag to set.
	if (button && !cancelFlag)
		button->hide ();
}

//------------------------------------------------------------------------------
// UMultiStepProgressDialog
//------------------------------------------------------------------------------

UMultiStepProgressDialog::UMultiStepProgressDialog (const char16* title, bool* cancelFlag, int32 options)
: UProgressDialog (URect (0, 0, kWidth, kMultiHeight), title ? title : progressTitle.get (), cancelFlag, options),
  stepBar (nullptr)
{
	// Built in this constructor's body, not in the base's: verifyView calls the virtual
	// setStepBar, which during the base constructor would reach the empty base version, so the
	// step bar would not be kept.
	if (buildSkinLayout (UIWizard::getInstance (), kMultiTemplate))
		return;
	UScheme* scheme = getScheme ();
	const int32 m = scheme ? scheme->getMetric (0) : 0;
	const int32 w = kWidth;
	const int32 barStyle = options | kStepBarStyle;
	addStandardLines (barStyle);
	addView (new (std::nothrow) UTextView (URect (m, 110, w - m, 130), "", kLineTextStyle,
	                                       getValues () ? getValues ()->findValue (UProgressValues::kStep) : nullptr,
	                                       0));
	UValue* step = getStepProgressValue ();
	// updateProgress divides by this maximum. Until the owner sets the real number of steps, one
	// finished step counts as 1/100.
	if (step)
		step->setMaxValue (100);
	if (scheme)
		if (UControl* bar = scheme->createStandardControl (UScheme::kProgressBar, URect (m, 130, w - m, 155),
		                                                   barStyle, step, nullptr))
		{
			addView (bar);
			stepBar = bar;
		}
	if (cancelFlag)
		addStandardAbortButton ();
	center ();
}

void UMultiStepProgressDialog::setStepBar (UControl* bar)
{
	stepBar = bar;
	if (bar)
		bar->setStyle (options);
}

void UMultiStepProgressDialog::updateProgress ()
{
	UValue* step = getStepProgressValue ();
	if (!step)
		return;
	float n = static_cast<float> (step->getMaxValue ());
	if (n == 0.f)
		n = 1.f;
	// The bar's own value is preferred; without a bar the progress value serves, and with no value
	// at all the share is 0.
	UValue* whole = progressBar ? progressBar->getValue () : getProgressValue ();
	float position = whole ? whole->getNormalized () : 0.f;
	// The step value counts finished steps from 0; the minimum is not subtracted. With 4 steps, 2
	// finished and the third half done, this gives (2 + 0.5) / 4 = 0.625.
	updateRemainingTime ((static_cast<float> (step->getIntValue ()) + position) / n);
}
