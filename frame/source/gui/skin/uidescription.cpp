#include "gui/skin/uidescription.h"

#include "base/fstring.h"
#include "gui/utranslator.h"

uint32 UIDescription::options = UIDescription::kDefaultOptions;

const char16* UIDescription::translate (const char8* text)
{
	if (!text)
		return nullptr;

	static String buffer;
	buffer.assign (text);
	buffer.makeWide ();
	if (options & kTranslate)
		return FTranslationTable::lookup (buffer.text16 ());
	return buffer.text16 ();
}
