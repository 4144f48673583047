// Reads arbitrary bytes as a translation file into a German table (both the
// UTF-8 reader and the 8-bit tokenizer, by the file's start), asks the table,
// and checks the file's printf placeholders.

#include "base/fstring.h"
#include "gui/utranslator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	const int32 length = static_cast<int32> (copy.size ());
	{
		FTranslationTable table;
		table.setLanguageAndLoadFile ("de", nullptr);
		TranslationParseContext context;
		context.receiver = &table;
		context.data = copy.data ();
		context.size = length;
		context.readLanguages = true;
		FTranslationTable::parse (context, false);
		table.lookupHere (u"Cancel");
		table.findKey (u"Abbrechen");
		for (int32 i = 0; i < table.getLanguageCount (); i++)
		{
			table.getLanguageName (i);
			table.getLanguageCodeAt (i);
		}
		char16 buffer[8];
		table.translate (u"Cancel", buffer, 8);
	}
	String message;
	int32 line = 0;
	checkPrintfFormats (copy.data (), length, message, line);
	return 0;
}
