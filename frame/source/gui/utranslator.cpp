// Translated texts.

#include "gui/utranslator.h"

#include "base/fstring.h"
#include "base/widelit.h"

FTranslatedString::FTranslatedString (const char8* literal)
: key (literal ? WideLiteralTable::instance ().getString (literal) : nullptr),
  translation (nullptr)
{}

const char16* FTranslatedString::get ()
{
	if (translation)
		return translation;
	// No translation table is loaded in this program yet: every text is its own.
	const char16* result = key;
	if (!result || !result[0])
		result = ConstString (static_cast<const char16*> (nullptr)).text16 ();
	translation = result;
	return translation;
}
