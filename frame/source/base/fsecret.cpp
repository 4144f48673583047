#include "base/fsecret.h"

#include "base/fstring.h"

#include <cstdlib>

void wipeMemory (void* data, size_t size)
{
	volatile unsigned char* bytes = static_cast<volatile unsigned char*> (data);
	for (size_t i = 0; i < size; i++)
		bytes[i] = 0;
}

void wipeText (String& text)
{
	size_t size = (static_cast<size_t> (text.length ()) + 1) * (text.isWideString () ? sizeof (char16) : sizeof (char8));
	if (void* buffer = text.detachBuffer ())
	{
		wipeMemory (buffer, size);
		free (buffer);
	}
}
