// The XML document model: loading, asking elements, texts and attributes,
// writing back and re-indenting.

#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/xmldocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writing leaves the position behind the last byte, so without the rewind a load would find
// nothing to read. The false tells the holder to take over the reference from new and not add
// another.
TRefHolder<FMemoryStream> streamOf (const std::string& text)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 written = 0;
	stream->write (text.data (), static_cast<int32> (text.size ()), &written);
	stream->rewind ();
	return stream;
}

// Uses the stream's size for the string, since the bytes in memory need not end in a zero.
std::string written (Document& document, bool pretty)
{
	TRefHolder<FMemoryStream> out (new FMemoryStream, false);
	EXPECT_TRUE (document.write (out, pretty));
	return std::string (static_cast<const char*> (out->getData ()), static_cast<size_t> (out->getSize ()));
}

// Each written document starts with the UTF-8 byte order mark, the declaration and one line break.
// The expected texts below add only the tree's own text to this.
const std::string kHeader = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Answers null both for an index past the end and for a child that is not an element, such as
// blank text between tags, so callers can check one result before using it.
Element* childElement (Element* parent, int32 index)
{
	Node* node = parent->getChildren ().at (index);
	return node && node->isA ("Element") ? static_cast<Element*> (node) : nullptr;
}

TEST (Document, LoadsElementsAttributesAndTexts)
{
	Document document;
	// The two comments lie outside the root element. The text in track holds a line break, and the
	// one in empty is nothing but white space.
	auto stream = streamOf ("<!--before--><request version=\"2\"><track title=\"Caf\xC3\xA9\">"
	                        "  first line\n  second line  </track><empty>  \n </empty></request><!--after-->");
	ASSERT_TRUE (document.load (stream));
	Element* root = document.getRoot ();
	ASSERT_NE (root, nullptr);
	EXPECT_TRUE (root->isKindOf ("Element"));
	EXPECT_EQ (root->name, String ("request"));
	ASSERT_NE (root->findAttribute (u"version"), nullptr);
	EXPECT_EQ (root->findAttribute (u"version")->value, String ("2"));
	EXPECT_EQ (root->findAttribute (u"Version"), nullptr);
	EXPECT_EQ (root->getChildren ().getCount (), 2);  // the comments stay out

	Element* track = childElement (root, 0);
	ASSERT_NE (track, nullptr);
	EXPECT_EQ (track->getParent (), root);
	EXPECT_EQ (track->findAttribute (u"title")->value, String (u"Caf\u00e9"));
	String text;
	EXPECT_TRUE (track->getText (text));
	// Only the outer spaces and the line break are gone. The two spaces in the middle are the
	// indentation of the second line, which getText keeps.
	EXPECT_EQ (text, String ("first line  second line"));  // the break is a piece of its own

	String blank;
	// Blank text counts as no text: the call answers false and leaves the string empty, although
	// the element was written with content.
	EXPECT_FALSE (childElement (root, 1)->getText (blank));
	EXPECT_TRUE (blank.isEmpty ());
	// An index past the last child gives null, which childElement relies on.
	EXPECT_EQ (root->getChildren ().at (5), nullptr);
}

TEST (Document, DecodesNamesValuesCommentsAndTextsOfEveryLengthAndScript)
{
	// The last case puts its only non-ASCII letter behind 300 plain ones: 302 bytes of UTF-8
	// become 301 UTF-16 units, so byte count and character count differ.
	const std::string longAscii (300, 'a');
	const std::u16string longWide (300, u'a');
	struct Case
	{
		std::string utf8;
		std::u16string wide;
		bool name = true;  // expat takes no character beyond the first plane in names
	};
	const Case cases[] = {
	    {"plain", u"plain"},
	    {"caf\xC3\xA9", u"caf\u00e9"},
	    {"\xE6\x9B\xB2", u"\u66f2"},
	    {"note\xF0\x9F\x8E\xB5", u"note\U0001F3B5", false},  // a surrogate pair
	    {longAscii, longWide},
	    {longAscii + "\xC3\xA9", longWide + u"\u00e9"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.utf8);
		Document document;
		// The letters r and a are put before the name, so the case "plain" loads <rplain
		// aplain="plain" empty="">. The root then has three children: the comment at 0, t at 1 and
		// e at 2. Where the text is not allowed in a name, x stands in for it, and the text is
		// still tested as value, comment and character data.
		const std::string name = c.name ? c.utf8 : "x";
		const std::u16string wideName = c.name ? c.wide : u"x";
		auto stream = streamOf ("<r" + name + " a" + name + "=\"" + c.utf8 + "\" empty=\"\"><!--" + c.utf8 +
		                        "--><t>" + c.utf8 + "</t><e></e></r" + name + ">");
		ASSERT_TRUE (document.load (stream));
		Element* root = document.getRoot ();
		EXPECT_EQ (root->name, String ((u"r" + wideName).c_str ()));
		Attribute* attribute = root->findAttribute ((u"a" + wideName).c_str ());
		ASSERT_NE (attribute, nullptr);
		EXPECT_EQ (attribute->value, String (c.wide.c_str ()));
		// An attribute written with an empty value is still present. It must be told apart from a
		// missing one, for which findAttribute gives null.
		ASSERT_NE (root->findAttribute (u"empty"), nullptr);
		EXPECT_TRUE (root->findAttribute (u"empty")->value.isEmpty ());
		ASSERT_TRUE (root->getChildren ().at (0)->isA ("Comment"));
		EXPECT_EQ (root->getChildren ().at (0)->name, String (c.wide.c_str ()));
		String text;
		EXPECT_TRUE (childElement (root, 1)->getText (text));
		EXPECT_EQ (text, String (c.wide.c_str ()));
		EXPECT_EQ (childElement (root, 2)->getChildren ().getCount (), 0);
	}

	// Empty character data is a terminated empty text, copied or not.
	ElementData empty;
	ASSERT_NE (empty.getData (), nullptr);
	EXPECT_STREQ (empty.getData (), "");
	EXPECT_TRUE (empty.isWhitespace ());
	ElementData copy (empty);
	EXPECT_STREQ (copy.getData (), "");
	EXPECT_EQ (copy.getLength (), 0);
}

TEST (Document, FailedLoadLeavesNoRootAndASecondLoadReplacesTheFirst)
{
	Document document;
	auto first = streamOf ("<a><b/></a>");
	ASSERT_TRUE (document.load (first));
	Element* old = document.getRoot ();
	// The extra reference keeps the old root alive through the second load, so that its count can
	// still be read. Without it, reading the count could touch a released element.
	old->addRef ();
	auto second = streamOf ("<c/>");
	ASSERT_TRUE (document.load (second));
	EXPECT_EQ (old->getRefCount (), 1);  // the document let go of it
	old->release ();
	EXPECT_EQ (document.getRoot ()->name, String ("c"));

	// The end tag of b is missing, so the load fails. The root c from the load before is dropped
	// as well, and a document without a root refuses to be written.
	auto broken = streamOf ("<a><b></a>");
	EXPECT_FALSE (document.load (broken));
	EXPECT_EQ (document.getRoot (), nullptr);
	TRefHolder<FMemoryStream> out (new FMemoryStream, false);
	EXPECT_FALSE (document.write (out, false));
}

TEST (Document, WritesTheTreeBackExactlyOrReindented)
{
	// The entities are decoded on loading and encoded again on writing, and the blank text between
	// the tags is kept as nodes. That is why the plain write can give back the same bytes.
	const std::string source = "<a x=\"1 &amp; 2\">\n  <b>t &lt; u</b>\n  <!--note-->\n</a>";
	Document document;
	auto stream = streamOf (source);
	ASSERT_TRUE (document.load (stream));
	EXPECT_EQ (written (document, false), kHeader + source);

	Document compact;
	auto flat = streamOf ("<a><b><c/></b><!--n--></a>");
	ASSERT_TRUE (compact.load (flat));
	const std::string pretty = written (compact, true);
	// No blank text stood last anywhere, so no end tag gets a line of its own.
	EXPECT_EQ (pretty, kHeader + "<a>\n\t<b>\n\t\t<c/></b>\n\t<!--n--></a>");
	EXPECT_EQ (written (compact, true), pretty);  // formatting twice changes nothing

	// Loads the source afresh into the same document. The two-space indentation turns into tabs,
	// and the end tag of a keeps its own line because a line break was the last thing inside a,
	// unlike in the compact document above.
	ASSERT_TRUE (document.load (streamOf (source)));
	const std::string indented = written (document, true);
	EXPECT_EQ (indented, kHeader + "<a x=\"1 &amp; 2\">\n\t<b>t &lt; u</b>\n\t<!--note-->\n</a>");
	EXPECT_EQ (written (document, true), indented);
}

// A loaded document's nodes lie together in blocks that live as long as any
// of their nodes: what is kept of a released document stays whole while
// other documents take and give back memory, and can still be changed.
TEST (Document, NodesKeptFromAReleasedDocumentStayWholeAndEditable)
{
	std::string source = "<list>";
	for (int32 i = 0; i < 3000; i++)
		source += "\n  <item id=\"" + std::to_string (i) + "\">take " + std::to_string (i) + " &amp; more</item>";
	source += "\n</list>";

	// These holders outlive the document in the block below. They keep one element and one of its
	// texts from the middle of 3000 items, while the root and the other items are let go.
	TRefHolder<Element> kept;
	TRefHolder<ElementData> keptText;
	{
		Document document;
		ASSERT_TRUE (document.load (streamOf (source)));
		Element* root = document.getRoot ();
		TDLinkedListIterator<Node*> children (root->getChildren ());
		while (!children.done () && !kept)
		{
			Node* child = children.next ();
			auto* item = child->isA ("Element") ? static_cast<Element*> (child) : nullptr;
			if (item && item->findAttribute (u"id")->value == String ("1500"))
				kept = item;
		}
		ASSERT_TRUE (kept);
		// The entity splits the text into pieces, so the first child holds only "take 1500 " with
		// its final space. The rest follows in later nodes, and getText joins them.
		Node* first = kept->getChildren ().at (0);
		ASSERT_TRUE (first && first->isA ("ElementData"));
		keptText = static_cast<ElementData*> (first);
	}
	for (int32 round = 0; round < 3; round++)
	{
		Document other;
		ASSERT_TRUE (other.load (streamOf (source)));
	}

	EXPECT_EQ (kept->name, String ("item"));
	ASSERT_NE (kept->findAttribute (u"id"), nullptr);
	EXPECT_EQ (kept->findAttribute (u"id")->value, String ("1500"));
	String text;
	EXPECT_TRUE (kept->getText (text));
	EXPECT_EQ (text, String ("take 1500 & more"));
	EXPECT_STREQ (keptText->getData (), "take 1500 ");

	// Loaded and new children, in and out of the loaded list.
	TRefHolder<Element> added (new Element (u"added", kept), false);
	// The same new element goes in twice, first at the end and then in front of the kept text.
	// insertBefore takes the existing child first and the new one second. Once the kept text is
	// removed, the list reads added, "& more", added, which is the order written below.
	EXPECT_TRUE (kept->addChild (added));
	EXPECT_TRUE (kept->insertBefore (keptText, added));
	EXPECT_TRUE (kept->removeChild (keptText));
	Document again (kept);
	EXPECT_EQ (written (again, false), kHeader + "<item id=\"1500\"><added/>&amp; more<added/></item>");
}

// Character data read into a document takes new data of any length.
TEST (ElementData, LoadedDataTakesLongerAndShorterData)
{
	Document document;
	ASSERT_TRUE (document.load (streamOf ("<a>xy</a>")));
	Node* node = document.getRoot ()->getChildren ().at (0);
	ASSERT_TRUE (node && node->isA ("ElementData"));
	auto* data = static_cast<ElementData*> (node);
	const std::string longer (300, 'L');
	// The lengths run 1, 300, 2, 0 and 301, so the data grows, shrinks to nothing and grows past
	// its earlier largest size. A copy is made at each step. The last text stays in the node and
	// is what the document writes at the end.
	for (const std::string& text : {std::string ("z"), longer, std::string ("pq"), std::string (), longer + "!"})
	{
		EXPECT_TRUE (data->setData (text.data (), static_cast<int32> (text.size ())));
		EXPECT_EQ (std::string (data->getData ()), text);
		EXPECT_EQ (data->getLength (), static_cast<int32> (text.size ()));
		ElementData copy (*data);
		EXPECT_EQ (std::string (copy.getData ()), text);
	}
	EXPECT_EQ (written (document, false), kHeader + "<a>" + longer + "!</a>");
}

TEST (Element, BuildsAndCopiesTrees)
{
	TRefHolder<Element> root (new Element (u"root", nullptr), false);
	// Passing the parent to the constructor does not put the child in the parent's list; addChild
	// does that below.
	TRefHolder<Element> child (new Element (u"child", root), false);
	TRefHolder<Attribute> attribute (new Attribute (u"k", u"<v>"), false);
	TRefHolder<ElementData> data (new ElementData, false);
	data->setData ("x", 1);
	root->addAttribute (attribute);
	root->addChild (child);
	// The text goes in before the child, so it becomes index 0 and the child moves to index 1.
	EXPECT_TRUE (root->insertBefore (child, data));
	EXPECT_EQ (root->getChildren ().at (0), data.get ());

	// Copying an element copies its subtree too: the child in the copy is a new object whose
	// parent is the copy. If the children were shared, a change to one tree would show in the
	// other.
	TRefHolder<Element> copy (new Element (*root), false);
	EXPECT_EQ (copy->getChildren ().getCount (), 2);
	Element* copiedChild = childElement (copy, 1);
	ASSERT_NE (copiedChild, nullptr);
	EXPECT_NE (copiedChild, child.get ());
	EXPECT_EQ (copiedChild->getParent (), copy.get ());

	Document document (copy);
	EXPECT_EQ (written (document, false), kHeader + "<root k=\"&lt;v&gt;\">x<child/></root>");

	EXPECT_TRUE (root->removeChild (child));
	// A count of 1 is the test's own holder, so the list gave up its reference on removal. A
	// second removal finds nothing and answers false.
	EXPECT_EQ (child->getRefCount (), 1);
	EXPECT_FALSE (root->removeChild (child));
	EXPECT_TRUE (root->removeAttribute (attribute));
	EXPECT_EQ (attribute->getRefCount (), 1);
}

TEST (Document, AStoppedWriteReportsFailure)
{
	Document document;
	ASSERT_TRUE (document.load (streamOf ("<a><b>some text that does not fit</b></a>")));
	// The header takes 42 bytes: 3 for the mark, 38 for the declaration and 1 for the line break.
	// That leaves 6 of the 48, just enough for <a><b>, so the write runs out of room inside the
	// tree and not at the start.
	char8 block[48];
	TRefHolder<FMemoryStream> small (new FMemoryStream (block, sizeof (block)), false);
	EXPECT_FALSE (document.write (small, false));
}

// Writes all start tags and then all end tags; a depth of 2 gives <a><a></a></a>.
std::string nested (int32 depth)
{
	std::string text;
	for (int32 i = 0; i < depth; i++)
		text += "<a>";
	for (int32 i = 0; i < depth; i++)
		text += "</a>";
	return text;
}

// Replies from outside: a document deeper than the limit is refused, one at
// the limit loads; neither a refused nor a deep built tree needs a call level
// per tree level.
TEST (Document, RefusesDocumentsNestedDeeperThanTheLimit)
{
	struct Case
	{
		// The first two depths lie on either side of the limit, where a comparison off by one
		// would show. The third is far beyond it.
		int32 depth;
		bool loads;
	} cases[] = {{Document::kMaxDepth, true}, {Document::kMaxDepth + 1, false}, {200000, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.depth);
		Document document;
		EXPECT_EQ (document.load (streamOf (nested (c.depth))), c.loads);
		EXPECT_EQ (document.getRoot () != nullptr, c.loads);
	}
}

TEST (Element, ADeepBuiltTreeIsWrittenFormattedAndReleasedWithoutRecursion)
{
	// This depth is refused on loading, as the case above shows, but the limit does not apply to a
	// tree built by hand.
	constexpr int32 kDepth = 200000;
	Element* root = new Element (u"a", nullptr);
	Element* parent = root;
	for (int32 i = 1; i < kDepth; i++)
	{
		Element* child = new Element (u"a", parent);
		parent->addChild (child);
		// The parent's list now holds the child, so the reference from new can go. The plain
		// pointer stays usable as the next parent only because that list keeps the element alive.
		child->release ();
		parent = child;
	}
	Document document (root);
	// From here the document alone keeps the tree, and it takes the tree down when it is destroyed
	// at the end of the test.
	root->release ();
	TRefHolder<FMemoryStream> out (new FMemoryStream, false);
	ASSERT_TRUE (document.write (out, false));
	std::string text (static_cast<const char*> (out->getData ()), static_cast<size_t> (out->getSize ()));
	std::string expected = nested (kDepth);
	// The innermost element has no children and is written as <a/>. Its seven characters <a></a>
	// start after the kDepth - 1 outer start tags of three characters each. For a depth of 2, the
	// replacement at offset 3 turns <a><a></a></a> into <a><a/></a>.
	expected.replace (3 * (kDepth - 1), 7, "<a/>");
	EXPECT_EQ (text, kHeader + expected);

	// Re-indenting a deep subtree, then the whole tree going away.
	Element* shallow = new Element (u"r", nullptr);
	Element* chain = shallow;
	for (int32 i = 0; i < 3000; i++)
	{
		Element* child = new Element (u"b", chain);
		chain->addChild (child);
		child->release ();
		chain = child;
	}
	shallow->format (0);
	// Each level: its indentation, then the child element.
	Element* level = shallow;
	int32 levels = 0;
	// After formatting, each element with a child element has two children, the indentation text
	// at 0 and the element at 1. The innermost b has none, so the walk ends there with 3000 levels
	// counted.
	while (level && level->getChildren ().getCount () == 2)
	{
		level = childElement (level, 1);
		levels++;
	}
	EXPECT_EQ (levels, 3000);
	shallow->release ();
}

} // namespace
