/*
 * Turns Windows language settings into indexes of the language table and reads the user's
 * measurement system. A chosen language goes before the Windows interface language; the system
 * language is looked up once and kept.
 */
#include "gui/os/win/languagesettings.h"

#include "base/fwidechar.h"
#include "gui/app/languagetable.h"

#include <windows.h>

namespace {

// The table knows languages by their primary identifier, the low 10 bits.
int32 indexOfLanguage (LANGID language)
{
	// Sublanguages fall together: 0x0409 and 0x0809 both give 0x09, so U.S. and British English
	// share an index.
	return findLanguageById (static_cast<uint16> (PRIMARYLANGID (language)));
}

} // namespace

LanguageSettings::LanguageSettings ()
: systemLanguageIndex (0), chosenLanguageIndex (0), systemLanguageKnown (false), languageChosen (false)
{}

LanguageSettings* LanguageSettings::instance ()
{
	static LanguageSettings settings;
	return &settings;
}

int32 LanguageSettings::getSystemLanguageIndex ()
{
	if (!systemLanguageKnown)
	{
		systemLanguageIndex = indexOfLanguage (GetSystemDefaultLangID ());
		systemLanguageKnown = true;
	}
	return systemLanguageIndex;
}

int32 LanguageSettings::getUILanguageIndex () const
{
	if (languageChosen)
		return chosenLanguageIndex;
	return indexOfLanguage (GetUserDefaultUILanguage ());
}

void LanguageSettings::setUILanguageIndex (int32 index)
{
	chosenLanguageIndex = index;
	languageChosen = true;
}

int32 getMeasurementSystem ()
{
	char16 value[2] = {0, 0};
	if (GetLocaleInfoW (LOCALE_USER_DEFAULT, LOCALE_IMEASURE, asWCHAR (value), 2) == 0)
		return -1;
	// Windows answers "0" for metric and "1" for U.S. units, the reverse of the numbers returned
	// here.
	if (value[0] == u'0' && value[1] == 0)
		return 1;
	if (value[0] == u'1' && value[1] == 0)
		return 0;
	return -1;
}
