/*
 * Turns a colour name into a value by two routes: an object that holds its current value and can
 * resolve itself again, and a static lookup in a given scheme. The constructors that take a name
 * store name and default first, because resolve reads both. A copy takes over the other's value
 * without resolving.
 */
#include "gui/draw/uschemecolor.h"

#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"

#include <new>

USchemeColor::USchemeColor (const char8* colorName, int32 predefined)
: colorName (colorName ? colorName : ""), defaultARGB (UColor::getPredefinedARGB (uint32 (predefined)))
{
	resolve ();
}

USchemeColor::USchemeColor (const char8* colorName, const UColor& defaultColor)
: UColor (defaultColor), colorName (colorName ? colorName : ""), defaultARGB (defaultColor.getARGB ())
{
	resolve ();
}

USchemeColor::USchemeColor (const USchemeColor& other)
: UColor (other), UIWizardClient (), colorName (other.colorName), defaultARGB (other.defaultARGB)
{
}

USchemeColor::~USchemeColor () = default;

CmObject* USchemeColor::clone ()
{
	return new (std::nothrow) USchemeColor (*this);
}

void USchemeColor::resolve ()
{
	const char8* name = colorName.text8 ();
	UColor found;
	if (UIWizard::instance && name && *name && UIWizard::instance->getDescription ()->getColor (name, found))
		UColor::operator= (found);
	else if (name && *name && found.parseString (name))
		UColor::operator= (found);
	else
		setARGB (defaultARGB);
}

bool USchemeColor::lookup (UScheme* scheme, const char8* name, UColor& out)
{
	if (!scheme || !name || !*name)
		return false;
	int32 index = UScheme::getColorNameIndex (name);
	// A standard name wins, so a skin colour that bears a standard name is not reached here.
	if (index >= 0)
	{
		out = scheme->getStandardColor (index);
		return true;
	}
	return scheme->findSkinColor (name, out);
}
