// Reads arbitrary bytes as a pointer archive, the form network messages come
// in: every class the registry knows may be named, and each entry is read
// with or without sharing as the first byte's bits say.

#include "base/fmemorystream.h"
#include "collect/cmobject.h"
#include "collect/fpointerarchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	uint8_t sharing = data[0];
	std::vector<uint8_t> copy (data + 1, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	{
		FPointerArchive archive (stream, false);
		for (int i = 0; i < 8; i++)
		{
			CmObject* object = archive.readObject (nullptr, (sharing >> i & 1) != 0);
			if (object)
				object->release ();
			if (archive.getError () != 0)
				break;
		}
	}
	stream->release ();
	return 0;
}
