// Reads arbitrary bytes as the stream form of view elements and as the
// attribute texts of a view description, then writes them back.

#include "base/fmemorystream.h"
#include "base/xmlreader.h"
#include "collect/cmarray.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiviewwords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	using E = UIDescriptionElement;
	if (size < 1)
		return 0;

	// The first byte picks the element kind; the rest is its stream form.
	std::vector<uint8_t> copy (data + 1, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int32> (copy.size ()));
	std::unique_ptr<E> element (E::createElement (data[0] % E::kNumElementCodes));
	if (element)
	{
		element->load (*stream);
		FMemoryStream* out = new FMemoryStream;
		element->save (*out);
		out->release ();
	}
	stream->release ();

	// The same bytes as the text of every attribute of a common block.
	std::string text (reinterpret_cast<const char*> (data + 1), size - 1);
	text = text.c_str ();
	CmArray* list = E::newAttributeList ();
	const char* names[] = {"name", "data", "size", "rect", "attach", "title", "titleNT", "tip", "focus", "style", "class", "just"};
	for (const char* name : names)
		list->add (new FXmlAttribute (name, text.c_str ()));
	std::unique_ptr<E> control (E::createElement (47));
	control->readAttributes (list);
	static_cast<UIViewElement*> (control.get ())->resolveSize (0);
	CmArray* written = E::newAttributeList ();
	control->writeAttributes (written);
	written->release ();

	int32 value = 0;
	auto* c = static_cast<UIControlElement*> (control.get ());
	c->getSwitchStyle (value);
	c->getJustification (value);
	E::getAttributeInt (list, "data", 0);
	UColor color;
	E::getAttributeColor (list, "data", color);
	int32 widths[256] = {};
	bool has[256] = {};
	E::parseCharWidths (text.c_str (), 20, widths, has);
	E::parseFlags (text.c_str (), UIViewWords::listBoxStyle);
	E::parseChoice (text.c_str (), UIViewWords::decorStyle);

	// The kind's own attributes from the same text, written back.
	const char* ownNames[] = {"offset", "opacity", "popup-size", "spacing", "clip", "margins", "align", "alpha",
	                          "rate", "step", "itemheight", "href", "displaywidth", "rowheight", "template"};
	for (const char* name : ownNames)
		list->add (new FXmlAttribute (name, text.c_str ()));
	std::unique_ptr<E> kind (E::createElement (data[0] % E::kNumElementCodes));
	if (kind && kind->isKindOf (45))
	{
		kind->readAttributes (list);
		kind->resolve ();
		kind->isValid ();
		CmArray* own = E::newAttributeList ();
		kind->writeAttributes (own);
		own->release ();
	}
	list->release ();
	return 0;
}
