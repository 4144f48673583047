/*
 * Shows a command's name beside its key binding and leads a click to the key-command editor. The
 * command comes from a constructor or, failing that, is looked up from the view's attributes on
 * attaching, where the caption is built and the width fitted. The keys are not stored: measuring
 * and drawing each ask the command manager again. A click first records the command as the last
 * one, then starts the editor, directly or by a posted message.
 */
#include "gui/controls/ukeycommandmemo.h"

#include "base/fclassregistry.h"

#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/upopupwindow.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"

#include <new>

MetaClass UKeyCommandMemo::metaClass ("UKeyCommandMemo", &createFObject<UKeyCommandMemo>, nullptr,
                                      &UControl::metaClass);

namespace keycommandmemo {

FTranslatedString notAssigned ("Not Assigned");

constexpr int32 kGap = 20;
constexpr int32 kLineColor = 7;
constexpr int32 kTextColor = 0;
constexpr int32 kNotAssignedColor = 9;
constexpr int32 kJustLeft = 1;
constexpr int32 kJustRight = 2;

// Tries the view's scheme, then the current or default one; without a scheme or a font of that
// name the result is a default font.
UFont schemeFont (const UView* view, const char8* name)
{
	UScheme* scheme = view->getScheme ();
	if (!scheme)
		scheme = UScheme::currentOrDefault ();
	if (!scheme)
		return UFont ();
	int32 index = UScheme::getFontIndex (name);
	return index >= 0 ? scheme->getFont (index) : UFont ();
}

const char8* textAttribute (const UView* view, const char8* key)
{
	FSortedAttributeTable* attributes = view->getAttributes ();
	const char8* value = attributes ? attributes->getString8 (key) : nullptr;
	// A missing attribute becomes an empty string, so the command lookup never gets a null name.
	return value ? value : "";
}

// The translation of a narrow key.
void appendTranslated (String& out, const String& key)
{
	String wide (key);
	wide.makeWide ();
	out.append (FTranslationTable::lookup (wide.text16 ()));
}

} // namespace keycommandmemo

UKeyCommandMemo::UKeyCommandMemo (const URect& frame, const char8* name) : UControl (frame, name, nullptr, 0)
{
	// The caption is read with text16 and extended with wide text, so it is made wide even while
	// empty.
	text.makeWide ();
}

UKeyCommandMemo::UKeyCommandMemo (const URect& frame, const char8* name, const char8* category,
                                  const char8* commandName)
: UKeyCommandMemo (frame, name)
{
	// Without a manager the command stays null, and attaching tries the lookup again.
	if (GCommandManager* manager = GCommandManager::instance ())
		setCommand (manager->findCommand (category, commandName));
}

UKeyCommandMemo::UKeyCommandMemo (const URect& frame, const char8* name, GCommand* command)
: UKeyCommandMemo (frame, name)
{
	setCommand (command);
}

UKeyCommandMemo::UKeyCommandMemo ()
{
	text.makeWide ();
}

UKeyCommandMemo::UKeyCommandMemo (const UKeyCommandMemo& other) : UControl (other), text (other.text)
{
	// The member starts as null, so this takes the copy's own reference and releases nothing.
	setCommand (other.command);
}

UKeyCommandMemo::~UKeyCommandMemo ()
{
	setCommand (nullptr);
}

CmObject* UKeyCommandMemo::clone ()
{
	return new (std::nothrow) UKeyCommandMemo (*this);
}

void UKeyCommandMemo::setCommand (GCommand* newCommand)
{
	// Adding the reference first keeps the command alive when the same one is set again.
	if (newCommand)
		newCommand->addRef ();
	if (command)
		command->release ();
	command = newCommand;
}

int32 UKeyCommandMemo::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Wheel"))
		return 0;
	return UControl::handleMessage (message);
}

bool UKeyCommandMemo::attachedToWindow (UView* parentView)
{
	if (!command)
		if (GCommandManager* manager = GCommandManager::instance ())
			setCommand (manager->findCommand (keycommandmemo::textAttribute (this, "commandCategory"),
			                                  keycommandmemo::textAttribute (this, "commandName")));
	// Built once and kept on later attaches. Category "File" and name "Key Commands", if
	// untranslated, give "File - Key Commands".
	if (text.isEmpty () && command)
	{
		text.assign (u"");
		keycommandmemo::appendTranslated (text, command->getCategory ());
		text.append (u" - ");
		keycommandmemo::appendTranslated (text, command->getName ());
	}
	// Has to follow the caption, since the width is measured from it.
	sizeToSubviews (0, 0);
	return UControl::attachedToWindow (parentView);
}

bool UKeyCommandMemo::getKeyText (String& keys) const
{
	keys.assign (u"");
	GCommandManager* manager = GCommandManager::instance ();
	if (command && manager)
	{
		// Narrowed in local copies, because the manager is asked with narrow names.
		String category (command->getCategory ());
		String commandName (command->getName ());
		category.makeNarrow ();
		commandName.makeNarrow ();
		if (manager->getKeyText (category.text8 (), commandName.text8 (), keys) && !keys.isEmpty ())
		{
			keys.makeWide ();
			return true;
		}
	}
	// The placeholder is filled in on failure too, so callers can measure and draw the string
	// whatever the result.
	keys.assign (keycommandmemo::notAssigned.get ());
	return false;
}

void UKeyCommandMemo::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	String keys;
	getKeyText (keys);
	// A caption of 120 pixels and keys of 50 give 120 + 20 + 50 = 190. The keys are measured with
	// their parentheses, which drawing leaves out.
	int32 width = keycommandmemo::schemeFont (this, "label").getStringWidth (text.text16 ()) + keycommandmemo::kGap +
	              keycommandmemo::schemeFont (this, "smalldata").getStringWidth (keys.text16 ());
	Rect r = getFrame ().rect;
	r.right = r.left + width;
	// An attached view is resized through its parent; otherwise the frame is set directly.
	if (isAttached () && parent)
		parent->setSubviewFrame (this, URect (r), isVisible ());
	else
		setFrame (URect (r));
}

bool UKeyCommandMemo::draw (const URect& /*rect*/)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	const Rect& r = size.rect;
	port.setPen (UPen (UColor (keycommandmemo::kLineColor)));
	// The line lies on the last pixel row inside the view: with a bottom of 20 it is drawn at 19.
	port.moveTo (UPoint (r.left, r.bottom - 1));
	port.lineTo (UPoint (r.right, r.bottom - 1));

	UFont label = keycommandmemo::schemeFont (this, "label");
	label.setColor (UColor (keycommandmemo::kTextColor));
	port.setFont (label);
	port.drawStringInRect (text.text16 (), size, keycommandmemo::kJustLeft, 0);

	String keys;
	bool bound = getKeyText (keys);
	UFont small = keycommandmemo::schemeFont (this, "smalldata");
	if (bound)
	{
		// The manager writes the keys in parentheses; they are not shown.
		String shown;
		// Copies all but the parentheses, so "(Ctrl+K)" is shown as "Ctrl+K".
		for (int32 i = 0; i < keys.length (); i++)
		{
			char16 c = keys.text16 ()[i];
			if (c != u'(' && c != u')')
				shown.append (&c, 1);
		}
		keys.assign (shown);
		small.setColor (UColor (keycommandmemo::kTextColor));
	}
	else
		small.setColor (UColor (keycommandmemo::kNotAssignedColor));
	port.setFont (small);
	port.drawStringInRect (keys.text16 (), size, keycommandmemo::kJustRight, 0);
	return true;
}

bool UKeyCommandMemo::mouseDown (const UPoint& /*where*/)
{
	GCommandManager* manager = GCommandManager::instance ();
	// A plain click on a command that already has keys is taken without opening the editor;
	// holding a modifier skips this test. Without a controller the click counts as plain.
	if (command && manager && (!gController || gController->getModifiers () == 0))
	{
		String category (command->getCategory ());
		String commandName (command->getName ());
		category.makeNarrow ();
		commandName.makeNarrow ();
		if (manager->hasKeyCommand (category.text8 (), commandName.text8 ()))
			return true;
	}
	GCommand empty;
	// Recorded before either way of opening the editor; a memo without a command records an empty
	// one.
	GCommand::setLastCommand (command ? command : &empty);
	UWindow* window = getWindow ();
	if (window && window->isKindOf ("UPopupWindow"))
	{
		// The close goes first, so that the editor opens once the pop-up is gone.
		window->close ();
		GAction* action = new (std::nothrow) GAction ("File", "Key Commands");
		FMessage* message = action ? new (std::nothrow) FMessage ("PerformAction") : nullptr;
		if (message && manager && gMessenger)
		{
			message->setObject ("Action", action, true);
			gMessenger->post (static_cast<CmObject*> (manager), message);
			return true;
		}
		// Reached only when nothing was posted, so whatever was created still belongs to this
		// function.
		if (message)
			message->release ();
		if (action)
			action->release ();
		return true;
	}
	GCommand* editor = new (std::nothrow) GCommand ("File", "Key Commands");
	if (editor)
	{
		// Outside a pop-up there is no window to wait for, so the editor command runs at once.
		editor->execute (0);
		editor->release ();
	}
	return true;
}
