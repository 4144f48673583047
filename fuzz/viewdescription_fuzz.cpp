// Reads arbitrary bytes as a view description text (the first byte picks the
// conditions that hold and whether comments are kept), resolves its
// templates, writes it and reads the written text back.

#include "base/fmemorystream.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uiwizard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class FuzzWizard: public UIWizard
{
public:
	uint8_t holding = 0;
	bool evaluateCondition (const char8* condition, IController*) override
	{
		return condition && (holding >> (std::strlen (condition) % 8)) & 1;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	FuzzWizard wizard;
	wizard.holding = data[0];
	std::string text (reinterpret_cast<const char*> (data + 1), size - 1);
	UIDescription* description = nullptr;
	{
		UIDescriptionXmlHandler handler (text.data (), static_cast<int32> (text.size ()));
		handler.setKeepComments (data[0] & 0x80);
		if (handler.parse (&wizard))
			description = handler.takeDescription (true);
		handler.getErrorMessage ();
	}
	if (!description)
		return 0;
	String info;
	description->getInfo ("name", info);
	description->findTemplate ("main");
	FMemoryStream* stream = new FMemoryStream;
	description->write (stream);
	std::string written = "<skin>" + std::string (static_cast<const char*> (stream->getData ()),
	                                              static_cast<size_t> (stream->getSize ())) + "</skin>";
	stream->release ();
	description->release ();
	{
		UIDescriptionXmlHandler handler (written.data (), static_cast<int32> (written.size ()));
		if (handler.parse (&wizard))
			if (UIDescription* again = handler.takeDescription (false))
				again->release ();
	}
	return 0;
}
