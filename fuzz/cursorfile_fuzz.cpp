// Reads arbitrary bytes as a cursor file.

#include "base/fmemorystream.h"
#include "gui/app/ucursor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sets the cursor file type on the stream before the load, then releases whatever cursor comes
// back; input that yields none simply ends the run.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	stream->setFileType (UCursor::getFileType ());
	if (UCursor* cursor = UCursor::loadCursorFile (stream))
		cursor->release ();
	stream->release ();
	return 0;
}
