// Reads arbitrary bytes as an XML document, asks every element its text and
// attributes, copies the tree and writes it back plain and re-indented.

#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/xmldocument.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void visit (Element* element)
{
	String text;
	element->getText (text);
	element->findAttribute (u"name");
	TIterator<Node*>* it = element->getChildren ().newIterator ();
	while (it && !it->done ())
	{
		Node* node = it->next ();
		if (node->isA ("Element"))
			visit (static_cast<Element*> (node));
	}
	delete it;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	FMemoryStream* stream = new FMemoryStream (copy.data (), static_cast<int64> (copy.size ()));
	Document* document = new Document;
	if (document->load (stream))
	{
		visit (document->getRoot ());
		Element* copied = new Element (*document->getRoot ());
		Document* second = new Document (copied);
		copied->release ();
		FMemoryStream* out = new FMemoryStream;
		document->write (out, false);
		second->write (out, true);
		out->release ();
		second->release ();
	}
	document->release ();
	stream->release ();
	return 0;
}
