// Reads arbitrary values as a module's cache group: the keys come from the
// group's own names, the values (numbers, narrow and wide texts of any length)
// from the input, and the registry registers what it accepts.

#include "base/fcomponentregistry.h"
#include "base/fmodule.h"
#include "storage/fdefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The loop picks with selector % 5 here and byte % 9 below, so a key added to either list needs
// its divisor raised too, and for this list the bound 5 * 16 as well.
const char* const kGroupKeys[] = {"Vendor", "Url", "Email", "Flags", "NumClasses"};
const char* const kClassKeys[] = {"CID",   "Cardinality", "Category", "Name",      "ClassFlags",
                                  "SubCategories", "Vendor",     "Version",  "SdkVersion"};

struct Input
{
	const uint8_t* data;
	size_t size;
	size_t at = 0;

	bool done () const { return at >= size; }
	// Past the end this answers 0 and leaves the position alone, so an entry cut short by the
	// input is still completed.
	uint8_t byte () { return at < size ? data[at++] : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	FComponentRegistry* registry = FComponentRegistry::instance;
	if (!registry)
		return 0;
	Input input {data, size};
	FDefaults* group = new FDefaults ("Components\\Fuzz", 1);
	while (!input.done ())
	{
		uint8_t selector = input.byte ();
		std::string key;
		// Values 0 to 79 name a group key: 7 % 5 = 2 gives "Email". From 80 up a second byte picks
		// the class key, so 81 followed by 10 gives "Class 01 - Cardinality".
		if (selector < 5 * 16)
			key = kGroupKeys[selector % 5];
		else
		{
			char buffer[64];
			snprintf (buffer, sizeof (buffer), "Class %02i - %s", selector % 4, kClassKeys[input.byte () % 9]);
			key = buffer;
		}
		uint8_t kind = input.byte () % 3;
		size_t length = input.byte ();
		if (kind == 0)
		{
			int32 value = 0;
			for (int i = 0; i < 4; i++)
				value = (value << 8) | input.byte ();
			group->setInt (key.c_str (), value);
		}
		else if (kind == 1)
		{
			std::string text;
			// Setting the lowest bit keeps a zero out of the text (0x00 becomes 0x01), which would
			// otherwise end it early at c_str ().
			for (size_t i = 0; i < length && !input.done (); i++)
				text += static_cast<char> (input.byte () | 1);
			group->setString8 (key.c_str (), text.c_str ());
		}
		else
		{
			std::u16string text;
			for (size_t i = 0; i < length && !input.done (); i++)
				text += static_cast<char16_t> ((input.byte () << 8) | input.byte () | 1);
			group->setString16 (key.c_str (), text.c_str ());
		}
	}
	FModule* module = new FModule (nullptr);
	registry->restoreModuleClasses (group, module);
	// The registry outlives this call, so it is unloaded before the next input, while the module
	// and the group are still held.
	registry->unloadAll ();
	module->release ();
	group->release ();
	return 0;
}
