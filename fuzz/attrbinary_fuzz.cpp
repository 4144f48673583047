// Reads arbitrary bytes as the binary form of an attribute tree, then makes
// every stored object and writes the tree again.

#include "base/fattributes.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	FAttributes* tree = new FAttributes;
	{
		CmOffsetArchive archive (stream, false, nullptr);
		if (tree->readFromStream (archive))
			tree->detach ();
	}
	stream->release ();
	FMemoryStream* out = new FMemoryStream;
	{
		CmOffsetArchive archive (out, true, nullptr);
		tree->writeToStream (archive);
	}
	out->release ();
	tree->release ();
	return 0;
}
