// Reading XML: the document model (built while expat reads) and the attribute
// tree's text form against expat alone with empty handlers on the same bytes,
// a generated document of about 1 MB and 10 MB. Writing XML: the document
// model writing a root with many children, against the same text put
// together by hand, at two sizes.

#include "benchpair.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "base/xmldocument.h"

#include <expat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TRefHolder<FMemoryStream> streamOf (const std::string& text)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 written = 0;
	stream->write (text.data (), static_cast<int32> (text.size ()), &written);
	stream->rewind ();
	return stream;
}

// A library of tracks: elements with attributes, nested elements and text,
// a comment now and then, about 300 bytes a track.
std::string libraryDocument (int64_t bytes)
{
	std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<library version=\"2\">\n";
	for (int64_t i = 0; static_cast<int64_t> (text.size ()) < bytes; i++)
	{
		std::string n = std::to_string (i);
		text += "  <track id=\"" + n + "\" genre=\"Ambient\" sharing=\"public\">\n"
		        "    <title>Track number " + n + " of the night &amp; morning</title>\n"
		        "    <path>Z:\\home\\me\\Music\\Export\\track-" + n + ".wav</path>\n"
		        "    <tags><tag>field</tag><tag>tape</tag><tag>caf\xC3\xA9</tag></tags>\n"
		        "    <bpm>120.5</bpm>\n";
		if (i % 16 == 0)
			text += "    <!-- a remark -->\n";
		text += "  </track>\n";
	}
	return text + "</library>\n";
}

// The text form of an attribute tree: a sub list of small trees, written by
// the writer itself.
std::string attributeDocument (int64_t bytes)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	int64_t estimate = bytes / 150;
	for (int64_t i = 0; i < estimate; i++)
	{
		auto* item = new FAttributes;
		item->setInt64 ("id", i);
		item->setFloat ("gain", 0.5 + i);
		item->setString8 ("name", ("Track number " + std::to_string (i)).c_str ());
		tree->addToSubList ("items", item);
	}
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	FAttrXmlContext context (stream, true);
	writeAttributesXml (context, "Cfg", tree);
	return std::string (static_cast<const char*> (stream->getData ()), static_cast<size_t> (stream->getSize ()));
}

void XMLCALL startElement (void*, const XML_Char*, const XML_Char**) {}
void XMLCALL endElement (void*, const XML_Char*) {}
void XMLCALL characterData (void*, const XML_Char*, int) {}
void XMLCALL comment (void*, const XML_Char*) {}

// Every reading side reads its document once before the timing, which the
// benchmark repeats only while the runs are short: so neither side's time is
// one run on memory the process never touched against the other's average
// of runs on memory it has used before.

bool expatRead (const std::string& text)
{
	XML_Parser parser = XML_ParserCreate (nullptr);
	XML_SetElementHandler (parser, startElement, endElement);
	XML_SetCharacterDataHandler (parser, characterData);
	XML_SetCommentHandler (parser, comment);
	bool ok = XML_Parse (parser, text.data (), static_cast<int> (text.size ()), 1) == XML_STATUS_OK;
	XML_ParserFree (parser);
	return ok;
}

// Expat with handlers that do nothing: the cost of reading the bytes alone.
void expatAlone (benchmark::State& state, const std::string& text)
{
	expatRead (text);
	for (auto _ : state)
		if (!expatRead (text))
			state.SkipWithError ("expat refused the document");
	state.SetBytesProcessed (state.iterations () * static_cast<int64_t> (text.size ()));
}

// Loads the tree and lets it go, as expatRead frees its parser.
bool documentRead (FMemoryStream* stream)
{
	stream->rewind ();
	Document document;
	bool ok = document.load (stream);
	benchmark::DoNotOptimize (document.getRoot ());
	return ok;
}

void documentModel (benchmark::State& state, const std::string& text)
{
	auto stream = streamOf (text);
	documentRead (stream);
	for (auto _ : state)
		if (!documentRead (stream))
			state.SkipWithError ("the document model refused the document");
	state.SetBytesProcessed (state.iterations () * static_cast<int64_t> (text.size ()));
}

bool attributeRead (FMemoryStream* stream)
{
	stream->rewind ();
	TRefHolder<FAttributes> tree (new FAttributes, false);
	FAttrXmlContext context (stream, false);
	return context.read ("Cfg", tree);
}

void attributeText (benchmark::State& state, const std::string& text)
{
	auto stream = streamOf (text);
	attributeRead (stream);
	for (auto _ : state)
		if (!attributeRead (stream))
			state.SkipWithError ("the attribute reader refused the document");
	state.SetBytesProcessed (state.iterations () * static_cast<int64_t> (text.size ()));
}

// A root element with n children, each a line break and an element with an
// attribute and a text.
std::string listDocument (int64_t n)
{
	std::string text = "<list>";
	for (int64_t i = 0; i < n; i++)
		text += "\n  <item id=\"" + std::to_string (i) + "\">take " + std::to_string (i) + " &amp; more</item>";
	return text + "\n</list>";
}

void documentWrite (benchmark::State& state, int64_t n)
{
	auto source = streamOf (listDocument (n));
	Document document;
	if (!document.load (source))
		state.SkipWithError ("the document model refused the document");
	for (auto _ : state)
	{
		TRefHolder<FMemoryStream> out (new FMemoryStream, false);
		if (!document.write (out, false))
			state.SkipWithError ("the document was not written");
		benchmark::DoNotOptimize (out->getData ());
	}
}

void escapeInto (std::string& out, const std::string& text)
{
	for (char c : text)
		switch (c)
		{
			case '&': out += "&amp;"; break;
			case '<': out += "&lt;"; break;
			case '>': out += "&gt;"; break;
			case '"': out += "&quot;"; break;
			default: out += c;
		}
}

// The same bytes by hand: the tree kept as plain strings, written in order.
void handWrite (benchmark::State& state, int64_t n)
{
	struct Item
	{
		std::string id;
		std::string text;
	};
	std::vector<Item> items;
	for (int64_t i = 0; i < n; i++)
		items.push_back ({std::to_string (i), "take " + std::to_string (i) + " & more"});
	for (auto _ : state)
	{
		std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<list>";
		for (const Item& item : items)
		{
			out += "\n  <item id=\"";
			escapeInto (out, item.id);
			out += "\">";
			escapeInto (out, item.text);
			out += "</item>";
		}
		out += "\n</list>";
		benchmark::DoNotOptimize (out.data ());
	}
}

void registerAll ()
{
	for (int64_t bytes : {int64_t (1000000), int64_t (10000000)})
	{
		// Made on first use, so that a filtered run makes only what it reads.
		auto library = std::make_shared<std::string> ();
		auto libraryText = [library, bytes] () -> const std::string& {
			if (library->empty ())
				*library = libraryDocument (bytes);
			return *library;
		};
		bench::registerPair (
		    "XML document model vs expat alone (bytes)", bytes,
		    [libraryText] (benchmark::State& s) { documentModel (s, libraryText ()); },
		    [libraryText] (benchmark::State& s) { expatAlone (s, libraryText ()); });
		auto attributes = std::make_shared<std::string> ();
		bench::registerPair (
		    "attribute tree text form vs expat alone (bytes)", bytes,
		    [attributes, bytes] (benchmark::State& s) {
			    if (attributes->empty ())
				    *attributes = attributeDocument (bytes);
			    attributeText (s, *attributes);
		    },
		    [attributes, bytes] (benchmark::State& s) {
			    if (attributes->empty ())
				    *attributes = attributeDocument (bytes);
			    expatAlone (s, *attributes);
		    });
	}
	// Linear when the time grows ten times with the children.
	for (int64_t n : {int64_t (10000), int64_t (100000)})
		bench::registerPair ("XML document model write, children of one element, vs by hand", n,
		                     [n] (benchmark::State& s) { documentWrite (s, n); },
		                     [n] (benchmark::State& s) { handWrite (s, n); });
}

bench::Registrar registrar (registerAll);

} // namespace
