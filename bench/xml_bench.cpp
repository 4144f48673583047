// Reading XML: the document model (built while expat reads) against expat
// building the same nodes in plain structures in an arena (the same work), and against
// expat alone with empty handlers (a floor: no tree is built); the attribute
// tree's text form against expat alone, a floor too; documents of about 1 MB
// and 10 MB. Writing XML: the document model writing a root with many
// children, against the same bytes put together by hand, at two sizes.

#include "benchpair.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "base/xmldocument.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <expat.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <memory_resource>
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
	for (auto _ : bench::timed (state))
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
	for (auto _ : bench::timed (state))
		if (!documentRead (stream))
			state.SkipWithError ("the document model refused the document");
	state.SetBytesProcessed (state.iterations () * static_cast<int64_t> (text.size ()));
}

// The same nodes built by hand while expat reads: elements with wide names
// and wide attribute names and values, a node for every piece of character
// data (its UTF-8 bytes as read) and every comment (wide).
struct HandNode
{
	enum Kind
	{
		kElement,
		kData,
		kComment
	};
	using Text16 = std::pmr::u16string;
	Kind kind;
	Text16 name;  // the comment's text for a comment
	std::pmr::vector<std::pair<Text16, Text16>> attributes;
	std::pmr::string data;
	std::pmr::vector<HandNode*> children;
	HandNode* parent = nullptr;

	HandNode (Kind kind, std::pmr::memory_resource* arena)
	    : kind (kind), name (arena), attributes (arena), data (arena), children (arena)
	{
	}
};

template <class Text16>
void widen (Text16& out, const char* text, size_t length)
{
	out.resize (length);
	char16_t* to = out.data ();
	const auto* p = reinterpret_cast<const unsigned char*> (text);
	const auto* end = p + length;
	while (p < end)
	{
		uint32_t c = *p++;
		if (c >= 0xF0 && end - p >= 3)
		{
			c = ((c & 0x07) << 18) | ((p[0] & 0x3F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
			p += 3;
			c -= 0x10000;
			*to++ = static_cast<char16_t> (0xD800 | (c >> 10));
			*to++ = static_cast<char16_t> (0xDC00 | (c & 0x3FF));
			continue;
		}
		if (c >= 0xE0 && end - p >= 2)
		{
			c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
			p += 2;
		}
		else if (c >= 0xC0 && end - p >= 1)
			c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
		*to++ = static_cast<char16_t> (c);
	}
	out.resize (static_cast<size_t> (to - out.data ()));
}

template <class Text16>
void widen (Text16& out, const char* text)
{
	widen (out, text, std::strlen (text));
}

// The nodes, their texts and lists all in one arena, let go at once, as the
// document model keeps its nodes in an arena of its own.
struct HandDocument
{
	std::pmr::monotonic_buffer_resource arena;
	HandNode* root = nullptr;
};

struct HandBuilder
{
	HandDocument& document;
	HandNode* current = nullptr;

	HandNode* make (HandNode::Kind kind)
	{
		std::pmr::polymorphic_allocator<HandNode> allocator (&document.arena);
		HandNode* node = allocator.allocate (1);
		return new (node) HandNode (kind, &document.arena);
	}
	HandNode* add (HandNode::Kind kind)
	{
		if (!current)
			return nullptr;
		current->children.push_back (make (kind));
		return current->children.back ();
	}
};

void XMLCALL handStart (void* user, const XML_Char* name, const XML_Char** attributes)
{
	auto& b = *static_cast<HandBuilder*> (user);
	HandNode* node = nullptr;
	if (!b.document.root)
		node = b.document.root = b.make (HandNode::kElement);
	else
		node = b.add (HandNode::kElement);
	if (!node)
		return;
	widen (node->name, name);
	for (const XML_Char** a = attributes; *a; a += 2)
	{
		node->attributes.emplace_back ();
		widen (node->attributes.back ().first, a[0]);
		widen (node->attributes.back ().second, a[1]);
	}
	node->parent = b.current;
	b.current = node;
}

void XMLCALL handEnd (void* user, const XML_Char*)
{
	auto& b = *static_cast<HandBuilder*> (user);
	if (b.current)
		b.current = b.current->parent;
}

void XMLCALL handData (void* user, const XML_Char* text, int length)
{
	if (HandNode* node = static_cast<HandBuilder*> (user)->add (HandNode::kData))
		node->data.assign (text, static_cast<size_t> (length));
}

void XMLCALL handComment (void* user, const XML_Char* text)
{
	if (HandNode* node = static_cast<HandBuilder*> (user)->add (HandNode::kComment))
		widen (node->name, text);
}

XML_Parser handParser (HandBuilder& builder)
{
	XML_Parser parser = XML_ParserCreate (nullptr);
	XML_SetUserData (parser, &builder);
	XML_SetElementHandler (parser, handStart, handEnd);
	XML_SetCharacterDataHandler (parser, handData);
	XML_SetCommentHandler (parser, handComment);
	return parser;
}

// The tree built into the document, let go as the document goes.
bool handRead (const std::string& text, HandDocument& document)
{
	HandBuilder builder {document};
	XML_Parser parser = handParser (builder);
	bool ok = XML_Parse (parser, text.data (), static_cast<int> (text.size ()), 1) == XML_STATUS_OK;
	XML_ParserFree (parser);
	benchmark::DoNotOptimize (document.root);
	return ok;
}

// The same from a file, read in pieces of 64 kB as a stream hands them on.
bool handReadFile (const std::string& file, HandDocument& document)
{
	int fd = open (file.c_str (), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	HandBuilder builder {document};
	XML_Parser parser = handParser (builder);
	std::vector<char> piece (65536);
	bool ok = true;
	for (;;)
	{
		ssize_t got = read (fd, piece.data (), piece.size ());
		if (got < 0 || XML_Parse (parser, piece.data (), static_cast<int> (got), got == 0) != XML_STATUS_OK)
			ok = got == 0 && XML_GetErrorCode (parser) == XML_ERROR_NONE;
		if (got <= 0 || !ok)
			break;
	}
	XML_ParserFree (parser);
	close (fd);
	benchmark::DoNotOptimize (document.root);
	return ok;
}

bool same (const String& a, std::u16string_view b)
{
	return std::u16string_view (a.text16 (), static_cast<size_t> (a.length ())) == b;
}

// Whether the document's element and the hand-built one hold the same nodes;
// character data by its bytes, which the readers may split at other places
// (each hands expat its own pieces of the input).
bool sameTree (Element* element, const HandNode& node)
{
	if (!same (element->name, node.name) || element->getAttributes ().getCount () != static_cast<int32> (node.attributes.size ()))
		return false;
	for (int32 i = 0; i < element->getAttributes ().getCount (); i++)
	{
		Attribute* a = element->getAttributes ().at (i);
		if (!same (a->name, node.attributes[i].first) || !same (a->value, node.attributes[i].second))
			return false;
	}
	std::vector<Node*> children;
	std::unique_ptr<TIterator<Node*>> it (element->getChildren ().newIterator ());
	while (it && !it->done ())
		children.push_back (it->next ());
	size_t i = 0, j = 0;
	while (i < children.size () || j < node.children.size ())
	{
		if (i < children.size () && children[i]->isA ("ElementData"))
		{
			std::string ours, theirs;
			for (; i < children.size () && children[i]->isA ("ElementData"); i++)
			{
				auto* data = static_cast<ElementData*> (children[i]);
				ours.append (data->getData (), static_cast<size_t> (data->getLength ()));
			}
			for (; j < node.children.size () && node.children[j]->kind == HandNode::kData; j++)
				theirs += node.children[j]->data;
			if (ours != theirs)
				return false;
			continue;
		}
		if (i >= children.size () || j >= node.children.size ())
			return false;
		Node* child = children[i++];
		const HandNode& other = *node.children[j++];
		if (child->isA ("Element"))
		{
			if (other.kind != HandNode::kElement || !sameTree (static_cast<Element*> (child), other))
				return false;
		}
		else if (other.kind != HandNode::kComment || !same (child->name, other.name))
			return false;
	}
	return true;
}

void handTree (benchmark::State& state, const std::string& text)
{
	// Both sides build the same nodes.
	{
		HandDocument built;
		Document document;
		auto stream = streamOf (text);
		if (!handRead (text, built) || !built.root || !document.load (stream) || !sameTree (document.getRoot (), *built.root))
			state.SkipWithError ("the hand-built tree differs from the document's");
	}
	for (auto _ : bench::timed (state))
	{
		HandDocument document;
		if (!handRead (text, document))
			state.SkipWithError ("expat refused the document");
	}
	state.SetBytesProcessed (state.iterations () * static_cast<int64_t> (text.size ()));
}

// --- A document of 100 MB read from a file: the model through the framework's
// file stream against expat building the same nodes from the file's pieces.

struct LargeFile
{
	std::string host;

	LargeFile ()
	{
		char pattern[] = "/tmp/trackloft-xmlbench-XXXXXX";
		int fd = mkstemp (pattern);
		if (fd < 0)
			return;
		std::string text = libraryDocument (100000000);
		bool written = write (fd, text.data (), text.size ()) == static_cast<ssize_t> (text.size ());
		close (fd);
		host = pattern;
		if (!written)
			unlink (pattern), host.clear ();
	}
	~LargeFile ()
	{
		if (!host.empty ())
			unlink (host.c_str ());
	}
	std::u16string win () const
	{
		std::u16string text = u"Z:";
		for (char c : host)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}
	int64_t size () const { return host.empty () ? 0 : static_cast<int64_t> (std::filesystem::file_size (host)); }
};

LargeFile& largeFile ()
{
	static LargeFile file;
	return file;
}

bool documentReadFile (const std::u16string& path, Document& document)
{
	FNPath file (path.c_str (), FPath::kFile);
	TRefHolder<FNPath> own (new FNPath (file), false);
	FStream* stream = nativeFileSystem->openStream (own, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return false;
	bool ok = document.load (stream);
	nativeFileSystem->closeStream (stream);
	return ok;
}

void documentFromFile (benchmark::State& state)
{
	LargeFile& file = largeFile ();
	{
		// Both sides build the same nodes from the file.
		Document document;
		HandDocument built;
		if (file.host.empty () || !documentReadFile (file.win (), document) || !handReadFile (file.host, built)
		    || !built.root || !sameTree (document.getRoot (), *built.root))
			state.SkipWithError ("the hand-built tree differs from the document's");
	}
	for (auto _ : bench::timed (state))
	{
		Document document;
		if (!documentReadFile (file.win (), document))
			state.SkipWithError ("the document model refused the file");
	}
	state.SetBytesProcessed (state.iterations () * file.size ());
}

void handTreeFromFile (benchmark::State& state)
{
	LargeFile& file = largeFile ();
	for (auto _ : bench::timed (state))
	{
		HandDocument document;
		if (!handReadFile (file.host, document))
			state.SkipWithError ("expat refused the file");
	}
	state.SetBytesProcessed (state.iterations () * file.size ());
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
	for (auto _ : bench::timed (state))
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

// The tree kept as plain strings, written in order.
struct HandList
{
	struct Item
	{
		std::string id;
		std::string text;
	};
	std::vector<Item> items;

	explicit HandList (int64_t n)
	{
		for (int64_t i = 0; i < n; i++)
			items.push_back ({std::to_string (i), "take " + std::to_string (i) + " & more"});
	}
	void write (std::string& out) const
	{
		out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<list>";
		for (const Item& item : items)
		{
			out += "\n  <item id=\"";
			escapeInto (out, item.id);
			out += "\">";
			escapeInto (out, item.text);
			out += "</item>";
		}
		out += "\n</list>";
	}
};

void documentWrite (benchmark::State& state, int64_t n)
{
	auto source = streamOf (listDocument (n));
	Document document;
	if (!document.load (source))
		state.SkipWithError ("the document model refused the document");
	// Both sides write the same bytes.
	TRefHolder<FMemoryStream> first (new FMemoryStream, false);
	std::string hand;
	HandList (n).write (hand);
	if (!document.write (first, false) || first->getSize () != static_cast<int64> (hand.size ())
	    || std::memcmp (first->getData (), hand.data (), hand.size ()) != 0)
		state.SkipWithError ("the document's bytes differ from the hand-written ones");
	for (auto _ : bench::timed (state))
	{
		TRefHolder<FMemoryStream> out (new FMemoryStream, false);
		if (!document.write (out, false))
			state.SkipWithError ("the document was not written");
		benchmark::DoNotOptimize (out->getData ());
	}
}

void handWrite (benchmark::State& state, int64_t n)
{
	HandList list (n);
	for (auto _ : bench::timed (state))
	{
		std::string out;
		list.write (out);
		benchmark::DoNotOptimize (out.data ());
	}
}

void registerAll ()
{
	bench::registerPair ("XML document model from a file vs expat building the same nodes (bytes)", 100000000,
	                     documentFromFile, handTreeFromFile);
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
		    "XML document model vs expat building the same nodes (bytes)", bytes,
		    [libraryText] (benchmark::State& s) { documentModel (s, libraryText ()); },
		    [libraryText] (benchmark::State& s) { handTree (s, libraryText ()); });
		bench::registerPair (
		    "XML document model vs expat alone, a floor (bytes)", bytes,
		    [libraryText] (benchmark::State& s) { documentModel (s, libraryText ()); },
		    [libraryText] (benchmark::State& s) { expatAlone (s, libraryText ()); });
		auto attributes = std::make_shared<std::string> ();
		bench::registerPair (
		    "attribute tree text form vs expat alone, a floor (bytes)", bytes,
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
