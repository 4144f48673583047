// Reads arbitrary bytes as a binary object archive: every class the registry
// knows may be named, as in an archive without an allow-list.

#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "collect/cmobject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	{
		CmOffsetArchive archive (stream, false, nullptr);
		for (int i = 0; i < 8; i++)
		{
			CmObject* object = archive.readObject (nullptr);
			if (object)
				object->release ();
			if (archive.getError () == -100)
				break;
		}
	}
	stream->release ();
	return 0;
}
