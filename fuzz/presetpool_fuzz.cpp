// Fuzz target: the preset pool's older binary file ("Presets2.bin") and a
// preset-list document (".pxml"), both read from bytes a user's folder holds.

#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "storage/fpreset.h"
#include "storage/fpresetpool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	{
		// The stream works on this vector's memory, so the vector is declared first and destroyed
		// last.
		std::vector<uint8_t> copy (data, data + size);
		// data () of an empty vector may or may not be null, so the empty case passes null
		// outright. The false makes the holder take over the reference that new gave.
		TRefHolder<FMemoryStream> stream (new FMemoryStream (copy.empty () ? nullptr : copy.data (),
		                                                     static_cast<int32> (copy.size ())),
		                                  false);
		TRefHolder<FPresetPool> pool (new FPresetPool, false);
		CmOffsetArchive archive (stream, false, nullptr);
		// The allow list has to be set before the read starts, or the classes named in the bytes
		// would be met without it.
		archive.setAllowList (&FPresetPool::getBinaryAllowList ());
		pool->readFromStream (archive);
	}
	{
		std::vector<uint8_t> copy (data, data + size);
		TRefHolder<FMemoryStream> stream (new FMemoryStream (copy.empty () ? nullptr : copy.data (),
		                                                     static_cast<int32> (copy.size ())),
		                                  false);
		FAttrXmlContext context (stream, false);
		// The list is restored only from a document whose root objects could be read.
		if (context.readRootObjects ("Presets", nullptr, false))
		{
			TRefHolder<FPresetListOwnFile> list (new FPresetListOwnFile, false);
			context.restoreRoot ("PresetList", list);
		}
	}
	return 0;
}
