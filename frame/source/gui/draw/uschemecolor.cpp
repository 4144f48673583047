#include "gui/draw/uschemecolor.h"

#include "base/fclassregistry.h"

#include "gui/draw/uscheme.h"

MetaClass USchemeColor::metaClass ("USchemeColor", nullptr, nullptr, &UColor::metaClass);

USchemeColor::USchemeColor (const char8* colorName, const UColor& fallback)
: UColor (fallback), colorName (colorName ? colorName : ""), fallback (fallback)
{
	refresh ();
}

USchemeColor::USchemeColor (const USchemeColor& other)
: UColor (other), colorName (other.colorName), fallback (other.fallback)
{
}

USchemeColor::~USchemeColor () = default;

CmObject* USchemeColor::clone ()
{
	return new USchemeColor (*this);
}

void USchemeColor::refresh ()
{
	UColor found (fallback);
	lookup (UScheme::currentOrDefault (), colorName.text8 (), found);
	UColor::operator= (found);
}

bool USchemeColor::lookup (UScheme* scheme, const char8* name, UColor& out)
{
	if (!scheme || !name || !*name)
		return false;
	int32 index = UScheme::getColorNameIndex (name);
	if (index >= 0)
	{
		out = scheme->getStandardColor (index);
		return true;
	}
	return scheme->findSkinColor (name, out);
}
