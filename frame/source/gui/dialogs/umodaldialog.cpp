/*
 * Builds a dialog window around a content view and a row of standard buttons, and turns key
 * strokes into presses of those buttons. The controls that can be default buttons are found by
 * walking the view tree; one of them is kept, with a reference, as the button that Return presses.
 * Content and buttons have to be added before the dialog is shown, because showing it picks a
 * default button if none is set and hands out the shortcut letters. A press is an edit of the
 * button's value, and changes reported to the dialog go on to its controller.
 */
#include "gui/dialogs/umodaldialog.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/icontroller.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/ucontrol.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ualignview.h"
#include "gui/views/urowcolumn.h"

#include <bitset>
#include <cwctype>
#include <vector>

namespace {

// Every control of the tree that can be a default button, in tree order.
void collectButtons (UView* view, std::vector<UControl*>& list)
{
	// A control comes before the ones nested in it, and the walk goes on below it, so buttons
	// inside groups are found too. The order decides who gets a shortcut letter first.
	for (UView* child : view->getSubviews ())
	{
		if (UControl* control = dynamic_cast<UControl*> (child))
			if (control->canBeDefaultControl ())
				list.push_back (control);
		collectButtons (child, list);
	}
}

// Depth first, so of several marked controls the first in tree order wins. The start view itself
// is not tested.
UControl* findMarkedControl (UView* view)
{
	for (UView* child : view->getSubviews ())
	{
		if (UControl* control = dynamic_cast<UControl*> (child))
			if (control->isDefaultControl ())
				return control;
		if (UControl* found = findMarkedControl (child))
			return found;
	}
	return nullptr;
}

// Japanese, Chinese and Korean: shortcut letters come from the English key.
bool isDoubleByteLanguage ()
{
	// The whole code is compared, ignoring case. Without a table or a code the answer is false,
	// and letters then come from the title as shown.
	FTranslationTable* table = FTranslationTable::instance ();
	const char8* code = table ? table->getLanguageCode () : nullptr;
	if (!code)
		return false;
	FString text (code);
	return text.compare (ConstString ("ja"), kCaseInsensitive) == 0 ||
	       text.compare (ConstString ("zh"), kCaseInsensitive) == 0 ||
	       text.compare (ConstString ("ko"), kCaseInsensitive) == 0;
}

// The scheme's help button with the locator at rect, attached left and
// bottom; null without online help, which it would open.
UControl* makeDialogHelpButton (UScheme* scheme, const URect& rect, const char8* helpId)
{
	if (!scheme || !helpId || !*helpId || !UOnlineHelp::getInstance ())
		return nullptr;
	// The locator is handed over where other controls take their title, which is 16-bit text,
	// hence the widening.
	String locator (helpId);
	locator.makeWide ();
	UControl* button = scheme->createStandardControl (UScheme::kHelpButton, rect, 0, nullptr, locator.text16 ());
	if (button)
		button->setAttachment (UView::kAttachLeft | UView::kAttachBottom);
	return button;
}

} // namespace

//------------------------------------------------------------------------------
UModalDialog::UModalDialog (const URect& size, int32 style, const char16* title)
: UWindow (size, 0, String (title ? title : u"").text8 ())
{
	initDialog (style);
}

UModalDialog::UModalDialog (const URect& size, int32 style, const char8* title) : UWindow (size, 0, title)
{
	initDialog (style);
}

// The current override is read before it is replaced, so the destructor can put it back. Dialogs
// opened on top of each other thus unwind correctly when they are destroyed in reverse order.
void UModalDialog::initDialog (int32 style)
{
	setStyle (static_cast<uint32> (style | kDialogStyle));
	previousOverride = UScheme::getCurrentOverride ();
	UScheme::setCurrentOverride (getScheme ());
	center ();
}

// An override that somebody else has set in the meantime is left alone. Clearing the default
// button gives back its reference, and posted messages are removed so that none reaches the
// destroyed dialog.
UModalDialog::~UModalDialog ()
{
	// The override named this dialog's scheme; it must not outlive the dialog.
	if (UScheme::getCurrentOverride () == getScheme ())
		UScheme::setCurrentOverride (previousOverride);
	setDefaultButton (nullptr);
	if (gMessenger)
		gMessenger->removePosted (this);
}

UColor UModalDialog::getBackgroundColor () const
{
	if (windowFlags & kBackgroundSet)
		return background.getColor ();
	if (UScheme* s = getScheme ())
		return s->getBrush (UScheme::kDialogBack).getColor ();
	return UColor ();
}

void UModalDialog::setDefaultButton (UControl* button)
{
	// Needed for more than speed: the old button is released before the new one is retained, so
	// setting the same button again could destroy it.
	if (button == defaultButton)
		return;
	if (defaultButton)
	{
		defaultButton->setDefaultLook (false);
		defaultButton->release ();
	}
	defaultButton = button;
	if (defaultButton)
	{
		defaultButton->addRef ();
		defaultButton->setDefaultLook (true);
	}
}

void UModalDialog::releaseAfterRun ()
{
	// A dialog already closing must not be closed a second time; just one reference is dropped.
	if (hasWindowFlag (kClosing))
	{
		release ();
		return;
	}
	// A run that ended with the dialog open (its loop stopped without a
	// close) still holds its reference: the close drops that one.
	bool runHolds = isInModalLoop ();
	// The loop state had to be read before this call. If no run holds a reference, the dialog may
	// be gone afterwards and no member may be touched.
	closeWindow ();
	if (runHolds)
		release ();
}

UControl* UModalDialog::findControlByTag (UView* view, int32 tag)
{
	if (!view)
		return nullptr;
	for (UView* child : view->getSubviews ())
	{
		if (UControl* control = dynamic_cast<UControl*> (child))
			if (control->getValueTag () == tag)
				return control;
		if (UControl* found = findControlByTag (child, tag))
			return found;
	}
	return nullptr;
}

// A marked control wins, and its mark is cleared as it becomes the default button. Otherwise the
// button with the lowest bottom-left corner is taken, the leftmost on a tie. With corners
// (10,180), (90,200) and (20,200) the second replaces the first because 200 > 180, then the third
// replaces it because 20 < 90.
void UModalDialog::chooseDefaultButton ()
{
	if (UControl* marked = findMarkedControl (this))
	{
		marked->setDefaultControl (false);
		setDefaultButton (marked);
		return;
	}
	std::vector<UControl*> buttons;
	collectButtons (this, buttons);
	UControl* best = nullptr;
	UPoint bestCorner;
	for (UControl* button : buttons)
	{
		UPoint corner (0, button->getHeight ());
		button->localToWindow (corner);
		if (!best || corner.point.y > bestCorner.point.y ||
		    (corner.point.y == bestCorner.point.y && corner.point.x < bestCorner.point.x))
		{
			best = button;
			bestCorner = corner;
		}
	}
	if (best)
		setDefaultButton (best);
}

// Gives each button the first letter of its title that no earlier button holds: "Save" gets s,
// "Skip" then gets k. A button with no free letter is given the empty key code.
void UModalDialog::assignMnemonics ()
{
	std::vector<UControl*> buttons;
	collectButtons (this, buttons);
	std::bitset<1024> used;
	bool fromKey = isDoubleByteLanguage ();
	for (UControl* button : buttons)
	{
		String title (button->getName ().text16 ());
		if (fromKey)
			if (FTranslationTable* table = FTranslationTable::instance ())
				if (const char16* key = table->findKey (title.text16 ()))
					title.assign (key);
		UKeyCode shortcut;
		for (const char16* c = title.text16 (); c && *c; c++)
		{
			if (!std::iswalpha (static_cast<wint_t> (*c)))
				continue;
			char16 lower = static_cast<char16> (std::towlower (static_cast<wint_t> (*c)));
			// The size test must come first, since testing a bit beyond the set throws. Letters
			// from code 1024 up are therefore passed over.
			if (lower >= used.size () || used.test (lower))
				continue;
			shortcut = UKeyCode (lower, 0, 0);
			break;
		}
		// A letter counts as taken when the button accepted it, so a refused one stays free for
		// the next button.
		if (button->setShortcutKey (shortcut) && shortcut.character != 0)
			used.set (shortcut.character);
	}
}

bool UModalDialog::show ()
{
	// A default button set earlier, such as the action button of the row, is kept.
	if (!defaultButton)
		chooseDefaultButton ();
	assignMnemonics ();
	bool opened = UWindow::show ();
	if (opened)
	{
		// The default button gets the focus if no view has claimed it yet.
		if (!getFocusView () && defaultButton)
			setFocusView (defaultButton);
		if (gDesktop)
			gDesktop->restoreWindowFocus (this);
	}
	return opened;
}

// Raises the value to its maximum as an edit, as a click by the user would. The control must have
// a value.
void UModalDialog::press (UControl* control)
{
	UValue* value = control->getValue ();
	static_cast<IValue*> (value)->setIntAndEdit (value->getMaxValue ());
}

bool UModalDialog::onKeyDown (const UKeyCode& key)
{
	// Return and Enter go before the shortcuts. Without a default button they fall through to the
	// shortcut search and then to the window.
	if ((key.virtualKey == kKeyReturn || key.virtualKey == kKeyEnter) && defaultButton)
	{
		press (defaultButton);
		return true;
	}
	if (key.virtualKey == kKeyEscape)
	{
		requestClose ();
		return true;
	}
	if (key.virtualKey == kKeyF1)
		return UWindow::onKeyDown (key);

	std::vector<UControl*> buttons;
	collectButtons (this, buttons);
	for (UControl* button : buttons)
	{
		UKeyCode shortcut;
		if (!button->getShortcutKey (shortcut) || !shortcut.isEqual (key))
			continue;
		// The window may go while the press is reported.
		button->addRef ();
		press (button);
		// Back to the minimum, so the button does not stay in its pressed state. The reference
		// taken above keeps the button alive up to here.
		button->getValue ()->setIntValue (button->getValue ()->getMinValue ());
		button->release ();
		return true;
	}
	return UWindow::onKeyDown (key);
}

int32 UModalDialog::handleMessage (FMessage* message)
{
	if (message->isMessage ("OnViewTakeFocus"))
	{
		// Just the look moves to a focused button; defaultButton stays as it is. When a view that
		// is no such button takes the focus, the cast or the test fails and the default button
		// gets its look back.
		UControl* focused = dynamic_cast<UControl*> (message->getObject ("View"));
		if (focused && focused->canBeDefaultControl ())
		{
			if (defaultButton && defaultButton != focused && defaultButton->hasDefaultLook ())
				defaultButton->setDefaultLook (false);
			if (!focused->hasDefaultLook ())
				focused->setDefaultLook (true);
		}
		else if (defaultButton && !defaultButton->hasDefaultLook ())
			defaultButton->setDefaultLook (true);
		return 1;
	}
	if (message->isMessage ("OnViewLooseFocus"))
	{
		// The default button is left out here, so it keeps its look when the focus goes to a text
		// field, for example.
		UControl* control = dynamic_cast<UControl*> (message->getObject ("View"));
		if (control && control->canBeDefaultControl () && control != defaultButton)
			control->setDefaultLook (false);
		return 1;
	}
	return UWindow::handleMessage (message);
}

void UModalDialog::objectChanged (CmObject* object, int32 message)
{
	if (CmObject* target = castToCmObject (controller))
		target->objectChanged (object, message);
}

//------------------------------------------------------------------------------
// The standard button row
//------------------------------------------------------------------------------
void UModalDialog::setContent (UView* content)
{
	// Without content no button row is made either.
	if (!content)
		return;
	UScheme* scheme = getScheme ();
	int32 margin = scheme ? scheme->getMetric (19) : 0;
	content->setFrame (URect (margin, margin, margin + content->getWidth (), margin + content->getHeight ()), false);
	addView (content);
	// The dialog is fitted to the content first, because the row is placed from the dialog's size.
	sizeToSubviews (margin, -1);
	addButtonRow (1, -1, nullptr);
}

void UModalDialog::addHelpButton (const char8* helpId)
{
	UScheme* scheme = getScheme ();
	if (!scheme)
		return;
	// Measured up from the bottom edge: with a height of 300, a margin of 10 and a button height
	// of 24 the button spans 266 to 290.
	int32 m = scheme->getMetric (0);
	int32 height = getHeight ();
	URect rect (m, height - m - scheme->getMetric (1), m + scheme->getMetric (2), height - m);
	if (UControl* button = makeDialogHelpButton (scheme, rect, helpId))
		addView (button);
}

// Takes the button values and titles from the controller where it offers them, then places the row
// and enlarges the dialog to hold it. A cancelTag of -2 leaves out the cancel button. Without a
// scheme nothing is added.
void UModalDialog::addButtonRow (int32 actionTag, int32 cancelTag, const char8* helpId, UPoint* firstButton)
{
	UScheme* scheme = getScheme ();
	if (!scheme)
		return;
	int32 m0 = scheme->getMetric (0);
	int32 mx = scheme->getMetric (20);
	int32 my = scheme->getMetric (21);
	int32 gap = scheme->getMetric (22);
	sizeToSubviews (-1, 0);

	URowColumn* row = new URowColumn (URect (), 0x1);
	row->setMargins (0, 0, gap, 0);

	String actionText (StandardTexts::ok.get ());
	String cancelText (StandardTexts::cancel.get ());
	UValue* okValue = nullptr;
	UValue* cancelValue = nullptr;
	bool actionNoRemote = false;
	bool cancelNoRemote = false;
	if (controller)
	{
		okValue = controller->getValue ("ok");
		cancelValue = controller->getValue ("cancel");
		actionNoRemote = controller->testCondition ("actionFocusNoRemote");
		cancelNoRemote = controller->testCondition ("cancelFocusNoRemote");
		// The controller may rename the button: a result of 1 together with a text replaces the
		// standard title. The text is read before the message is released.
		FMessage* ask = new FMessage ("EnquireActionButtonName");
		if (controller->notify (ask) == 1)
			if (const char16* text = ask->getString ("ActionButtonName"))
				actionText.assign (text);
		ask->release ();
		ask = new FMessage ("EnquireCancelButtonName");
		if (controller->notify (ask) == 1)
			if (const char16* text = ask->getString ("CancelButtonName"))
				cancelText.assign (text);
		ask->release ();
	}
	const bool onContent = scheme->getOption ("styleDialogButtonsOnContent") == 1;

	auto makeButton = [&] (UValue* value, const String& title, int32 tag, bool noRemote) -> UControl* {
		UControl* button = scheme->createStandardControl (UScheme::kPushButton, URect (), 0, value, title.text16 ());
		if (!button)
			return nullptr;
		button->sizeToFit ();
		// Native buttons fit their title when the platform measures it.
		if (button->getFrame ().rect.isEmpty ())
		{
			// The standard height with zero width is the starting point; it stays if the platform
			// cannot measure the button.
			URect fitted (0, 0, 0, scheme->getMetric (1));
			button->setFrame (fitted, false);
			if (getPlatformButtonSize (button, fitted))
				button->setFrame (fitted, false);
		}
		if (noRemote)
			button->setNavigationExcluded (true);
		// A button without a value from the controller reports to this dialog under its tag
		// instead.
		if (!value)
			button->setValueOwner (this, tag);
		return button;
	};
	UControl* action = makeButton (okValue, actionText, actionTag, actionNoRemote);
	UControl* cancel = cancelTag != -2 ? makeButton (cancelValue, cancelText, cancelTag, cancelNoRemote) : nullptr;
	if (action)
	{
		row->addView (action);
		setDefaultButton (action);
	}
	if (cancel)
		row->addView (cancel);
	row->sizeToSubviews (0, 0);

	// With a height of 200, a row of 24 and a margin of 10 the row starts at 166 on the content,
	// leaving 10 below it, or at 210 under the content.
	int32 width = getWidth ();
	int32 height = getHeight ();
	int32 rowHeight = row->getHeight ();
	// On the content the row lies its own height and both margins higher.
	int32 rowTop = onContent ? height - rowHeight - my : height + my;
	URect rowRect (mx, rowTop, mx + width - 2 * mx, rowTop + rowHeight);
	if (hasStyle (kSizeGrip))
		rowRect.rect.right -= scheme->getMetric (23);

	UAlignView* align = new UAlignView (rowRect, 4, nullptr);
	align->setAttachment (kAttachLeft | kAttachRight | kAttachBottom);
	align->addView (row);
	addView (align);

	// The help button starts at the row area's left edge and shares its height.
	URect helpRect (rowRect.rect.left, rowRect.rect.top, rowRect.rect.left + scheme->getMetric (2), rowRect.rect.bottom);
	UControl* help = makeDialogHelpButton (scheme, helpRect, helpId);
	if (help)
		addView (help);

	// A row placed under the content lies beyond the old bottom edge, so the dialog has to grow.
	if (!onContent)
		sizeToSubviews (-1, my);

	// The room left between the help button and the row.
	int32 free = row->getFrame ().rect.left - (help ? scheme->getMetric (2) : 0);
	// At least four margins must stay free. With a margin of 10 and 25 left, the dialog becomes 40
	// - 25 = 15 wider.
	if (free < 4 * m0)
	{
		UPoint size (getWidth () + 4 * m0 - free, getHeight ());
		setSize (size);
	}
	// Read last, after the resizing, so the caller gets the action button's final top-left corner
	// in window coordinates. Without an action button the point stays untouched.
	if (firstButton && action)
	{
		UPoint where (0, 0);
		action->localToWindow (where);
		*firstButton = where;
	}
}
