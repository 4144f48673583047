// Reads arbitrary bytes as an attribute file in the XML text form, writes the
// tree read again, and decodes the bytes as the Base64 text the cache keeps.

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "net/base64.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int64> (copy.size ()));
	FAttributes* tree = new FAttributes;
	{
		FAttrXmlContext context (stream, false);
		context.read ("Cache", tree);
	}
	stream->release ();
	FMemoryStream* out = new FMemoryStream;
	{
		FAttrXmlContext context (out, true);
		writeAttributesXml (context, "Cache", tree);
	}
	out->release ();
	tree->release ();

	std::string text (reinterpret_cast<const char*> (data), size);
	String value (text.c_str ());
	base64Decode (value);
	return 0;
}
