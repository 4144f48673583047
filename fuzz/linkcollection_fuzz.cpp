// Reads arbitrary bytes as a link collection in two languages and builds a
// menu from what was read.

#include "base/fmemorystream.h"
#include "gui/app/languagetable.h"
#include "gui/dialogs/ulinkcollection.h"
#include "gui/dialogs/umenu.h"
#include "gui/os/win/languagesettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	for (const char* code : {"us", "de"})
	{
		LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode (code));
		FMemoryStream* stream = new FMemoryStream;
		int32 written = 0;
		stream->write (data, static_cast<int32> (size), &written);
		stream->rewind ();
		ULinkCollection collection;
		collection.load (stream);
		stream->release ();
		for (int32 i = 0; i < collection.countEntries (); i++)
			if (ULinkCollectionEntry* entry = collection.getEntry (i))
				entry->hasOpenableUrl ();
		collection.findEntry (u"Separator");
	}
	return 0;
}
