/*
 * Opens online help when the user turns a text switch on. As owner of its own value the switch
 * receives the edit in objectChanged and passes its locator on, without falling back to the
 * window's. The locator is also copied to the window on attaching and on each later change.
 */
#include "gui/controls/uhelpswitch.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/utranslator.h"

#include <new>

MetaClass UHelpSwitch::metaClass ("UHelpSwitch", &createFObject<UHelpSwitch>, nullptr, &UTextSwitch::metaClass);

namespace {

constexpr int32 kHelpSwitchStyle = USwitchBase::kButton;

String helpSwitchTitle (const char16* title)
{
	String text (title ? title : FTranslationTable::lookup (u"Help"));
	return text;
}

// The switch as the value's owner: its object side, not its animation target.
FUnknown* ownerUnknown (UHelpSwitch* helpSwitch)
{
	// Registration and the destructor's comparison both go through this cast, so they use the same
	// base pointer; a different conversion path could yield another address and the owner test
	// would fail.
	return static_cast<CmObject*> (helpSwitch);
}

} // namespace

UHelpSwitch::UHelpSwitch (const URect& frame, const char16* title, const char8* locator, UBitmap* bitmap)
: UTextSwitch (frame, bitmap, helpSwitchTitle (title).text8 (), kHelpSwitchStyle, nullptr),
  helpLocator (locator ? locator : "")
{
	// The edit of a press reaches the switch as the value's owner; plain
	// changes do not.
	value->setOwner (ownerUnknown (this), 0, false);
	value->removeDependent (this);
}

UHelpSwitch::UHelpSwitch () = default;

UHelpSwitch::UHelpSwitch (const UHelpSwitch& other) : UTextSwitch (other), helpLocator (other.helpLocator) {}

UHelpSwitch::~UHelpSwitch ()
{
	// Another owner set in the meantime is left in place.
	if (value && value->getOwner () == ownerUnknown (this))
		value->setOwner (nullptr, 0, false);
}

CmObject* UHelpSwitch::clone ()
{
	return new (std::nothrow) UHelpSwitch (*this);
}

void UHelpSwitch::setHelpLocator (const char8* locator)
{
	helpLocator.assign (locator ? locator : "");
	if (UWindow* window = getWindow ())
		window->setHelpLocator (helpLocator.text8 ());
}

bool UHelpSwitch::attachedToWindow (UView* parentView)
{
	// There is no test for an empty locator here, so attaching can replace a window's topic with
	// none.
	if (UWindow* window = parentView ? parentView->getWindow () : getWindow ())
		window->setHelpLocator (helpLocator.text8 ());
	return UTextSwitch::attachedToWindow (parentView);
}

void UHelpSwitch::objectChanged (CmObject* object, int32 message)
{
	if (!value || object != static_cast<CmObject*> (value) || message != UValue::kChanged)
		return;
	UOnlineHelp* help = UOnlineHelp::getInstance ();
	// Switching off also arrives as an edit and is ignored.
	if (help && value->getIntValue () != 0)
		help->showHelp (helpLocator.text8 ());
}
