// Reads arbitrary bytes as the binary form of a colour set, then writes it
// back and reads that again.

#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "gui/draw/ucolorset.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	UColorSet* set = new UColorSet;
	{
		CmOffsetArchive archive (stream, false, nullptr);
		set->readFromStream (archive);
	}
	FMemoryStream* written = new FMemoryStream;
	{
		CmOffsetArchive archive (written, true, nullptr);
		set->writeToStream (archive);
	}
	written->rewind ();
	UColorSet* again = new UColorSet;
	{
		CmOffsetArchive archive (written, false, nullptr);
		again->readFromStream (archive);
	}
	again->release ();
	written->release ();
	set->release ();
	stream->release ();
	return 0;
}
