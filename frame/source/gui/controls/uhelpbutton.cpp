/*
 * Turns a press of a text button into a request for online help. The constructor makes the button
 * the owner of its own value, so the edit comes back through objectChanged, which picks the topic.
 * Attaching the button or changing its locator also updates the window, whose locator is the
 * fallback for a button without one.
 */
#include "gui/controls/uhelpbutton.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/utranslator.h"

#include <new>

MetaClass UHelpButton::metaClass ("UHelpButton", &createFObject<UHelpButton>, nullptr, &UTextButton::metaClass);

namespace {

// Returned by value: the temporary lives until the base constructor has finished with its text
// pointer.
String buttonTitle (const char16* title)
{
	String text (title ? title : FTranslationTable::lookup (u"Help"));
	return text;
}

} // namespace

UHelpButton::UHelpButton (const URect& frame, const char16* title, const char8* locator)
: UTextButton (frame, nullptr, buttonTitle (title).text8 (), 0), helpLocator (locator ? locator : "")
{
	// The edit of a press reaches the button as the value's owner; plain
	// changes (the release) do not.
	value->setOwner (this, 0, false);
	value->removeDependent (this);
}

UHelpButton::UHelpButton () = default;

UHelpButton::UHelpButton (const UHelpButton& other) : UTextButton (other), helpLocator (other.helpLocator) {}

UHelpButton::~UHelpButton ()
{
	// Cleared only while the button is still the owner, so another owner set since then is kept.
	if (value && value->getOwner () == static_cast<FUnknown*> (this))
		value->setOwner (nullptr, 0, false);
}

CmObject* UHelpButton::clone ()
{
	return new (std::nothrow) UHelpButton (*this);
}

void UHelpButton::setHelpLocator (const char8* locator)
{
	helpLocator.assign (locator ? locator : "");
	if (UWindow* window = getWindow ())
		window->setHelpLocator (helpLocator.text8 ());
}

bool UHelpButton::attachedToWindow (UView* parentView)
{
	// The parent's window is preferred; the button's own is asked only when no parent is passed.
	UWindow* window = parentView ? parentView->getWindow () : getWindow ();
	if (window && !helpLocator.isEmpty ())
		window->setHelpLocator (helpLocator.text8 ());
	return UTextButton::attachedToWindow (parentView);
}

void UHelpButton::objectChanged (CmObject* object, int32 message)
{
	if (!value || object != static_cast<CmObject*> (value) || message != UValue::kChanged)
		return;
	UOnlineHelp* help = UOnlineHelp::getInstance ();
	// A change back to 0 must not open the help a second time.
	if (!help || value->getIntValue () == 0)
		return;
	if (!helpLocator.isEmpty ())
		help->showHelp (helpLocator.text8 ());
	else if (UWindow* window = getWindow (); window && *window->getHelpLocator ())
		help->showHelp (window->getHelpLocator ());
}
