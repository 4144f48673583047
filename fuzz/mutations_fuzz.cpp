// Reads arbitrary bytes as "mutations.xml".

#include "base/fmemorystream.h"
#include "base/xmlparser2.h"
#include "gui/skin/uidescriptionmutations.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	// Without a builder the list starts empty and nothing is read or written.
	UIDescriptionMutations* mutations = new UIDescriptionMutations;
	MutationsXmlHandler* handler = new MutationsXmlHandler (mutations);
	FXmlParser2* parser = new FXmlParser2 (handler, nullptr);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	parser->parse (stream);
	stream->release ();
	parser->release ();
	handler->release ();
	mutations->release ();
	return 0;
}
