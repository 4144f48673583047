// Converts arbitrary bytes from each narrow code page to UTF-16 and back.

#include "base/fstring.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::string text (reinterpret_cast<const char*> (data), size);
	for (uint32 codePage : {0u, 1252u, 932u, 65001u})
	{
		String s (text.c_str (), -1, true);
		if (s.makeWide (codePage))
			s.makeNarrow (codePage);
	}
	return 0;
}
