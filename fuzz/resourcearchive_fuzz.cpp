// Reads arbitrary bytes as a resource file and reads every entry it lists.

#include "base/fmemorystream.h"
#include "storage/ffilearchivenode.h"
#include "storage/fpath.h"
#include "storage/fresourcearchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void readAll (FResourceArchive* archive, FFileArchiveNode* folder)
{
	// The children are linked through the nodes themselves, so a link is cast straight to its
	// node. Folders recurse, which makes the call depth follow the nesting in the file.
	for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
	{
		auto* node = static_cast<FFileArchiveNode*> (link);
		if (node->isFolder ())
		{
			readAll (archive, node);
			continue;
		}
		FPath path;
		node->getPath (path);
		FStream* stream = archive->openStream (&path, kOpenRead, nullptr);
		if (!stream)
			continue;
		uint8_t buffer[512];
		// Reading goes on until the stream answers 0 or an error; the bytes are dropped.
		while (stream->readRaw (buffer, sizeof buffer) > 0)
		{
		}
		archive->closeStream (stream);
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	// The stream reads from this copy in place, so the copy has to outlive both stream and
	// archive.
	std::vector<uint8_t> copy (data, data + size);
	auto* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	auto* archive = new FResourceArchive (stream);
	stream->release ();
	if (archive->open () && archive->getRoot ())
		readAll (archive, archive->getRoot ());
	archive->release ();
	return 0;
}
