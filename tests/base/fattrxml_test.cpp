// The XML text form of attribute trees: the exact text written, reading it
// back, shared objects, root-objects documents, errors and a random round trip.

#include "base/fattributelist.h"
#include "base/fattrbinary.h"
#include "base/fattributes.h"
#include "base/fattributevalue.h"
#include "base/fattrxml.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fxmlobject.h"
#include "collect/cmarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

// A registered object that stores two numbers.
class XmlTextPoint: public CmObject
{
public:
	DECLARE_CMCLASS (XmlTextPoint, CmObject)

	XmlTextPoint () = default;
	XmlTextPoint (int64 x, int64 y) : x (x), y (y) {}

	// Returning false here makes the write of the whole document fail, which refuseStore uses to
	// provoke that case.
	bool storeAttributes (FAttributes* a) override
	{
		if (refuseStore)
			return false;
		return a->setInt64 ("x", x) && a->setInt64 ("y", y);
	}
	bool restoreAttributes (FAttributes* a) override
	{
		return a->getInt64 ("x", x) && a->getInt64 ("y", y);
	}

	int64 x = 0;
	int64 y = 0;
	bool refuseStore = false;
};
// Without this registration the reader could not make an object from the class name in the text.
MetaClass XmlTextPoint::metaClass ("XmlTextPoint", &createFObject<XmlTextPoint>, nullptr, &CmObject::metaClass);

// An object holding another, so that objects can be nested deeply.
class XmlTextNode: public CmObject
{
public:
	DECLARE_CMCLASS (XmlTextNode, CmObject)

	bool storeAttributes (FAttributes* a) override
	{
		a->setInt64 ("depth", depth);
		// Passing false leaves this node's own reference to next alone, so the destructor still
		// has one to release.
		return !next || a->setObject ("next", next, false);
	}
	bool restoreAttributes (FAttributes* a) override
	{
		a->getInt64 ("depth", depth);
		// getObject hands over a reference, which the destructor gives back. The last node of a
		// chain has no "next" entry, so a null result is normal and restoring still returns true.
		next = a->getObject ("next", "XmlTextNode");
		return true;
	}
	// Each node owns one reference to its successor, so freeing the head of an open chain frees
	// the nodes behind it in turn. A closed ring has to be opened first.
	~XmlTextNode () override
	{
		if (next)
			next->release ();
	}

	int64 depth = 0;
	CmObject* next = nullptr;
};
MetaClass XmlTextNode::metaClass ("XmlTextNode", &createFObject<XmlTextNode>, nullptr, &CmObject::metaClass);

// The length comes from the stream, so the content needs no terminating zero.
std::string contentOf (FMemoryStream& stream)
{
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

std::string write (FAttributes* tree, const char8* root = "Cfg")
{
	// The false tells the holder to take over the creation reference instead of adding one. The
	// same pattern is used for new objects throughout these tests.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	FAttrXmlContext context (stream, true);
	// This has to be EXPECT because the ASSERT macros return without a value and so fit only void
	// functions.
	EXPECT_TRUE (writeAttributesXml (context, root, tree));
	return contentOf (*stream);
}

TRefHolder<FMemoryStream> streamOf (const std::string& text)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 written = 0;
	stream->write (text.data (), static_cast<int32> (text.size ()), &written);
	// Writing leaves the position at the end. Without the rewind the parser would find nothing to
	// read.
	stream->rewind ();
	return stream;
}

// Reads a document into a new tree; error is the parser's code.
TRefHolder<FAttributes> read (const std::string& text, bool& ok, int32* error = nullptr, const char8* root = "Cfg")
{
	// The tree is returned while the stream and the context end with this function, so whatever
	// the tree holds has to live without them.
	TRefHolder<FAttributes> tree (new FAttributes, false);
	auto stream = streamOf (text);
	FAttrXmlContext context (stream, false);
	ok = context.read (root, tree);
	if (error)
		*error = context.getError ();
	return tree;
}

// Line ends are CR LF throughout, and the exact comparisons below depend on that.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Each level is indented by three spaces, and a nested tree becomes a member element around its
// own values. 0.5 has an exact binary value, so its text is short.
TEST (AttributesXml, WritesTheDocumentLineByLine)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	tree->setInt64 ("count", 3);
	auto* pos = new FAttributes;
	pos->setFloat ("x", 0.5);
	tree->setObject ("pos", pos, true);
	EXPECT_EQ (write (tree), kDeclaration +
	                             "<Cfg>\r\n"
	                             "   <int name=\"count\" value=\"3\"/>\r\n"
	                             "   <member name=\"pos\">\r\n"
	                             "      <float name=\"x\" value=\"0.5\"/>\r\n"
	                             "   </member>\r\n"
	                             "</Cfg>\r\n");
}

TEST (AttributesXml, WritesTextsListsAndBlocks)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	// In 8-bit text the byte E9 is written as a numeric reference and the line feed as &nl;, which
	// is not one of XML's predefined entities. Another XML parser would need to be told about it.
	tree->setString8 ("q", "a\"b&c\nd\xE9");
	// 16-bit text is written as UTF-8 instead, and wide="true" records the width so that reading
	// can bring it back.
	tree->setString16 ("w", u"caf\u00e9 <x>");
	tree->addToIntList ("ints", -1);
	tree->addToIntList ("ints", 2);
	tree->addToStringList ("texts", u"\u20ac", true);
	// A list without items leaves no trace in the text, as the expected document shows by going
	// from "texts" straight to "blob".
	tree->getTable ().setObject ("empty", new FIntList, FAttributeTable::kAdopt);
	// A line of the block holds 32 bytes, so 33 bytes force a second line. The last byte is 32 * 7
	// = 224, written as E0.
	uint8 bytes[33];
	for (int32 i = 0; i < 33; i++)
		bytes[i] = static_cast<uint8> (i * 7);
	tree->setBinary ("blob", bytes, sizeof (bytes), true);
	EXPECT_EQ (write (tree), kDeclaration +
	                             "<Cfg>\r\n"
	                             "   <string name=\"q\" value=\"a&quot;b&amp;c&nl;d&#xe9;\"/>\r\n"
	                             "   <string name=\"w\" value=\"caf\xC3\xA9 &lt;x&gt;\" wide=\"true\"/>\r\n"
	                             "   <list name=\"ints\" type=\"int\">\r\n"
	                             "      <item value=\"-1\"/>\r\n"
	                             "      <item value=\"2\"/>\r\n"
	                             "   </list>\r\n"
	                             "   <list name=\"texts\" type=\"string\">\r\n"
	                             "      <item value=\"\xE2\x82\xAC\"/>\r\n"
	                             "   </list>\r\n"
	                             "   <bin name=\"blob\">\r\n"
	                             "\t\t00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9\r\n"
	                             "\t\tE0\r\n"
	                             "   </bin>\r\n"
	                             "</Cfg>\r\n");
}

TEST (AttributesXml, ReadsBackWhatItWrote)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	// 0.1 has no exact binary form, so the exact comparison below holds only if enough digits are
	// written to get the same double back.
	tree->setFloat ("tenth", 0.1);
	// Two entries of one name must both survive, in order. They are looked up by position below,
	// since a lookup by name could return just one of them.
	tree->getTable ().setInt ("twice", 1, FAttributeTable::kNewEntry);
	tree->getTable ().setInt ("twice", 2, FAttributeTable::kNewEntry);
	tree->setString8 ("q", "a\"b&c\nd");
	tree->setString8 ("latin", "caf\xE9");
	tree->setString16 ("w", u"\u00e9");
	// The size again passes the 32 bytes of one line, so reading has to join two lines of digits.
	uint8 bytes[33] = {1, 2, 3};
	tree->setBinary ("blob", bytes, sizeof (bytes), true);
	tree->getTable ().setObject ("empty", new FIntList, FAttributeTable::kAdopt);
	tree->addToFloatList ("floats", 1.5);
	auto* sub = new FAttributes;
	sub->setInt64 ("inner", 9);
	tree->addToSubList ("subs", sub);

	bool ok = false;
	TRefHolder<FAttributes> back = read (write (tree), ok);
	ASSERT_TRUE (ok);
	EXPECT_EQ (back->getDouble ("tenth"), 0.1);
	CmArray* entries = back->getTable ().peekArray ();
	ASSERT_NE (entries, nullptr);
	// Index 0 is "tenth", so the two values of "twice" stand at 1 and 2.
	EXPECT_EQ (static_cast<FStringIDAttribute*> (entries->at (1))->getInt (), 1);
	EXPECT_EQ (static_cast<FStringIDAttribute*> (entries->at (2))->getInt (), 2);
	EXPECT_STREQ (back->getString8Ptr ("q"), "a\"b&c\nd");
	// Non-ASCII 8-bit text comes back as 16-bit text of the same characters.
	EXPECT_EQ (String (back->getStringPtr ("latin")), String (u"caf\u00e9"));
	EXPECT_EQ (String (back->getStringPtr ("w")), String (u"\u00e9"));
	EXPECT_EQ (back->getBinarySize ("blob"), 33u);
	uint8 got[33] = {};
	EXPECT_EQ (back->getBinary ("blob", got, 33), 0);
	EXPECT_EQ (got[2], 3);
	// The empty list was not written, so after reading the name does not exist at all, rather than
	// naming an empty list.
	EXPECT_FALSE (back->contains ("empty"));
	double f = 0;
	EXPECT_TRUE (back->getNextFromFloatList ("floats", f));
	EXPECT_EQ (f, 1.5);
	// The list hands over a reference to the sub-tree, which the holder takes without adding
	// another.
	TRefHolder<FAttributes> subBack (back->getNextFromSubList ("subs"), false);
	ASSERT_NE (subBack.get (), nullptr);
	EXPECT_EQ (subBack->getInt64 ("inner"), 9);
}

// The first meeting writes the object's class and state under a new ID. The later entry repeats
// just that ID, and a list item carries it as its value. Reading must resolve all three to one
// object, hence the pointer comparisons.
TEST (AttributesXml, AnObjectMetTwiceIsWrittenOnceAndReadBackShared)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	TRefHolder<XmlTextPoint> point (new XmlTextPoint (4, 5), false);
	tree->setObject ("first", point, false);
	tree->setObject ("second", point, false);
	tree->addToObjectList ("all", point, false);
	const std::string text = write (tree);
	EXPECT_EQ (text, kDeclaration +
	                     "<Cfg>\r\n"
	                     "   <obj class=\"XmlTextPoint\" name=\"first\" ID=\"1\">\r\n"
	                     "      <int name=\"x\" value=\"4\"/>\r\n"
	                     "      <int name=\"y\" value=\"5\"/>\r\n"
	                     "   </obj>\r\n"
	                     "   <obj name=\"second\" ID=\"1\"/>\r\n"
	                     "   <list name=\"all\" type=\"obj\">\r\n"
	                     "      <item value=\"1\"/>\r\n"
	                     "   </list>\r\n"
	                     "</Cfg>\r\n");
	bool ok = false;
	TRefHolder<FAttributes> back = read (text, ok);
	ASSERT_TRUE (ok);
	// The tree holds a stored instance after reading, and getObject turns it into an XmlTextPoint.
	// Asking again through the other name or the list must give the object already made, not a
	// second copy.
	TRefHolder<CmObject> first (back->getObject ("first", "XmlTextPoint"), false);
	TRefHolder<CmObject> second (back->getObject ("second", "XmlTextPoint"), false);
	TRefHolder<CmObject> third (back->getNextFromObjectList ("all"), false);
	ASSERT_NE (first.get (), nullptr);
	EXPECT_EQ (first.get (), second.get ());
	EXPECT_EQ (first.get (), third.get ());
	EXPECT_EQ (static_cast<XmlTextPoint*> (first.get ())->y, 5);
}

TEST (AttributesXml, DeepObjectsAreWrittenAfterTheTree)
{
	// A chain of ten objects: those from level 8 on follow the tree.
	TRefHolder<FAttributes> tree (new FAttributes, false);
	XmlTextNode* head = nullptr;
	// The chain is built from its tail, so the node made last has depth 1 and is the head. Each
	// node takes over the creation reference of the one before it.
	for (int32 depth = 10; depth >= 1; depth--)
	{
		auto* node = new XmlTextNode;
		node->depth = depth;
		node->next = head;
		head = node;
	}
	// The tree adopts the head, and through it the chain, so nothing is left to release here.
	tree->setObject ("chain", head, true);
	const std::string text = write (tree);
	EXPECT_NE (text.find ("</Cfg>"), std::string::npos);
	// An object moved out of the tree stands after a blank line with an ID but no name, since the
	// entry that mentions it carries the name.
	EXPECT_NE (text.find ("\r\n\r\n   <obj class=\"XmlTextNode\" ID="), std::string::npos);

	bool ok = false;
	TRefHolder<FAttributes> back = read (text, ok);
	ASSERT_TRUE (ok);
	TRefHolder<CmObject> chain (back->getObject ("chain", "XmlTextNode"), false);
	int32 length = 0;
	// The depths must run 1, 2, 3 and so on, which shows that links to objects outside the tree
	// element were resolved in the right order.
	for (auto* node = static_cast<XmlTextNode*> (chain.get ()); node; node = static_cast<XmlTextNode*> (node->next))
		EXPECT_EQ (node->depth, ++length);
	EXPECT_EQ (length, 10);
}

TEST (AttributesXml, LongValuesReadBack)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	std::string longText (10000, 'x');
	// The ampersand is written as &amp;, so 10000 characters take 10004 in the file and must
	// shrink back to 10000. Its place in the middle makes the reader join text on both sides of an
	// entity.
	longText[5000] = '&';
	tree->setString8 ("long", longText.c_str ());
	tree->addToStringList ("items", std::u16string (3000, u'y').c_str (), true);
	bool ok = false;
	TRefHolder<FAttributes> back = read (write (tree), ok);
	ASSERT_TRUE (ok);
	EXPECT_EQ (std::string (back->getString8Ptr ("long")), longText);
	String item;
	EXPECT_TRUE (back->getNextFromStringList ("items", item));
	EXPECT_EQ (item.length (), 3000);
}

// One row of the table below: a document body with the result and the error code that reading it
// must give.
struct ReadCase
{
	const char* what;
	std::string body;  // between the declaration and the end of the document
	bool ok;
	// The code does not replace ok: a document without any element fails with code 0, so a caller
	// must look at the result first.
	int32 error;
};

TEST (AttributesXml, ReadingChecksWhereElementsStand)
{
	// Some oddities are passed over and reading succeeds, such as a value without a name, an
	// unknown list type or an item outside a list. Misplaced or unknown elements, a list without a
	// type and an object item of 0 stop the reading with an error.
	const ReadCase cases[] = {
		{"wrong document element", "<Other><int name=\"a\" value=\"1\"/></Other>", false, 1},
		{"no document element", "", false, 0},
		{"int without name adds nothing", "<Cfg><int value=\"1\"/></Cfg>", true, 0},
		{"int inside a list", "<Cfg><list name=\"l\" type=\"int\"><int name=\"a\" value=\"1\"/></list></Cfg>", false, 2},
		{"unknown element beside the values", "<Cfg><bogus/></Cfg>", false, 1},
		{"unknown element in a member", "<Cfg><member name=\"m\"><bogus/></member></Cfg>", false, 2},
		{"list without type", "<Cfg><list name=\"l\"></list></Cfg>", false, 2},
		{"unknown list type ignored", "<Cfg><list name=\"l\" type=\"odd\"></list></Cfg>", true, 0},
		{"object list item of 0", "<Cfg><list name=\"l\" type=\"obj\"><item value=\"0\"/></list></Cfg>", false, 2},
		{"root in a plain document", "<Cfg><root name=\"r\" ID=\"1\"/></Cfg>", false, 2},
		{"item outside a list ignored", "<Cfg><item value=\"1\"/></Cfg>", true, 0},
		{"malformed", "<Cfg><int name=\"a\" value=1/></Cfg>", false, 1},
	};
	for (const ReadCase& c : cases)
	{
		bool ok = true;
		// No row expects -1, so a code that was never set would show up as a mismatch.
		int32 error = -1;
		read (kDeclaration + c.body, ok, &error);
		EXPECT_EQ (ok, c.ok) << c.what;
		EXPECT_EQ (error, c.error) << c.what;
	}
}

// Members nested to the binary form's limit read back; deeper documents fail
// with an error instead of running out of stack.
TEST (AttributesXml, NestingDeeperThanTheLimitFailsToRead)
{
	// 256 nested members are the most that can be read and 257 is the first depth refused. 100000
	// checks that the refusal comes early, before recursion can use up the stack.
	struct Case
	{
		int32 depth;
		bool ok;
	} cases[] = {{256, true}, {257, false}, {100000, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.depth);
		std::string body = "<Cfg>";
		for (int32 i = 0; i < c.depth; i++)
			body += "<member name=\"m\">";
		body += "<int name=\"x\" value=\"7\"/>";
		for (int32 i = 0; i < c.depth; i++)
			body += "</member>";
		body += "</Cfg>";
		// Starting from the opposite of the expected result makes the check fail if read did not
		// set it.
		bool ok = !c.ok;
		int32 error = 0;
		auto tree = read (kDeclaration + body, ok, &error);
		EXPECT_EQ (ok, c.ok);
		EXPECT_EQ (error != 0, !c.ok);
		if (c.ok)
		{
			// The tree keeps the levels alive, so this pointer can walk down without holding
			// references. After c.depth steps it must stand on the innermost member, which has x =
			// 7.
			FAttributes* level = tree;
			for (int32 i = 0; i < c.depth && level; i++)
				level = level->getSubAttributes ("m");
			ASSERT_NE (level, nullptr);
			EXPECT_EQ (level->getInt64 ("x"), 7);
		}
	}
}

// The ways a tree nests in the text form: each level a member, a member with
// a byte block at the bottom, or a sub-list's item (a list and an item
// element each level). The innermost tree holds x = 7.
enum class Nesting
{
	Members,
	BlockUnderMembers,
	SubLists
};

TRefHolder<FAttributes> nestedTree (Nesting how, int32 levels)
{
	// The tree is built from the inside out: it starts with the innermost level, and each pass
	// wraps what exists so far. With levels = 0 the innermost tree is returned as it is.
	TRefHolder<FAttributes> inner (new FAttributes, false);
	inner->setInt64 ("x", 7);
	if (how == Nesting::BlockUnderMembers)
	{
		auto* block = new FMemoryStream;
		block->writeRaw ("\1\2\3", 3);
		inner->setObject ("b", block, true);
	}
	for (int32 level = 0; level < levels; level++)
	{
		TRefHolder<FAttributes> outer (new FAttributes, false);
		if (how == Nesting::SubLists)
		{
			auto* list = new FSubList;
			// detach gives up the holder's reference, which passes to the list, so inner is empty
			// until the new outer tree is assigned to it below.
			list->add (inner.detach ());
			outer->setObject ("l", list, true);
		}
		else
			outer->setObject ("m", inner.detach (), true);
		// inner now shares the new tree with outer. When outer goes out of scope, inner is left
		// with the one reference.
		inner = outer;
	}
	return inner;
}

// The levels above the innermost tree; -1 where it lacks x = 7.
int32 levelsOf (Nesting how, FAttributes* tree)
{
	int32 levels = 0;
	for (;;)
	{
		FAttributes* next = nullptr;
		if (how == Nesting::SubLists)
		{
			TRefHolder<CmObject> held (tree->getObject ("l"), false);  // getObject hands over a reference
			auto* list = objectCast<FSubList> (held.get ());
			// The list stays in the tree after held lets go, so next remains valid. The innermost
			// tree has no "l", which leaves next null and ends the walk.
			next = list && list->getCount () == 1 ? objectCast<FAttributes> (list->at (0)) : nullptr;
		}
		else
			next = tree->getSubAttributes ("m");
		// -1 matches no expected count, so a tree that was cut off or lost its innermost value
		// cannot pass as a shallower one.
		if (!next)
			return tree->getInt64 ("x") == 7 ? levels : -1;
		tree = next;
		levels++;
	}
}

// A tree nested deeper than the reader takes would be written "successfully"
// and never read back: the writer refuses it at the reader's bound, in a
// plain tree document and inside a root of a root-objects document (one
// level deeper there). The deepest tree written reads back whole.
TEST (AttributesXml, WritingStopsAtTheDepthTheReaderTakes)
{
	const int32 bound = FAttrBinaryContext::kMaxDepth;
	// The bound counts open elements, not trees. A bound of 256 allows 256 members, but 255 when a
	// block element lies below them or a root element lies around them. Sub-lists use two elements
	// a level and reach 128.
	const struct
	{
		const char* what;
		Nesting how;
		bool inRoot;
		int32 deepest;  // levels that still read back
	} cases[] = {
	    {"members", Nesting::Members, false, bound},
	    {"a block under members", Nesting::BlockUnderMembers, false, bound - 1},
	    {"sub-lists", Nesting::SubLists, false, bound / 2},
	    {"members in a root", Nesting::Members, true, bound - 1},
	};
	for (const auto& c : cases)
	{
		// The deepest level that fits, the first that does not and one well beyond are tried, so
		// an off-by-one in either direction is caught.
		for (int32 levels : {c.deepest, c.deepest + 1, 300})
		{
			SCOPED_TRACE (std::string (c.what) + ", " + std::to_string (levels) + " levels");
			TRefHolder<FAttributes> tree = nestedTree (c.how, levels);
			TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
			bool written;
			{
				FAttrXmlContext context (stream, true);
				// A root has to be added to the context before the document is written, while a
				// plain tree is passed directly to the writer.
				written = c.inRoot ? context.addRoot ("r", tree) && writeRootObjectsXml (context, "Doc")
				                   : writeAttributesXml (context, "Cfg", tree);
			}
			EXPECT_EQ (written, levels <= c.deepest);
			if (!written)
				continue;
			stream->rewind ();
			TRefHolder<FAttributes> back (new FAttributes, false);
			FAttrXmlContext reading (stream, false);
			// Reading a root-objects document takes two steps: the whole document is read first,
			// and then the named root is restored into a tree.
			bool readBack = c.inRoot ? reading.readRootObjects ("Doc", nullptr, false) && reading.restoreRoot ("r", back)
			                         : reading.read ("Cfg", back);
			EXPECT_TRUE (readBack);
			// Success alone is not enough, so the levels are counted to show that nothing was
			// dropped on the way.
			EXPECT_EQ (levelsOf (c.how, back), levels);
		}
	}

	// One member more around the deepest document written: the reader refuses it.
	std::string text = write (nestedTree (Nesting::Members, bound));
	const std::string open = "<Cfg>\r\n", close = "</Cfg>\r\n";
	// The closing tag goes in before the last "</Cfg>" and the opening tag after the first
	// "<Cfg>", so the extra member encloses the whole content and the depth becomes bound + 1.
	text.insert (text.rfind (close), "</member>\r\n");
	text.insert (text.find (open) + open.size (), "<member name=\"w\">\r\n");
	bool ok = true;
	read (text, ok);
	EXPECT_FALSE (ok);
}

TEST (AttributesXml, NumbersThatDoNotParseBecomeZero)
{
	bool ok = false;
	TRefHolder<FAttributes> back =
		read ("<Cfg><int name=\"a\" value=\"abc-12x\"/><float name=\"b\" value=\"3,5\"/><int name=\"c\" value=\"z\"/></Cfg>", ok);
	ASSERT_TRUE (ok);
	// Characters before the number are skipped and parsing stops at the first one that does not
	// fit, so "abc-12x" gives -12.
	EXPECT_EQ (back->getInt64 ("a"), -12);
	// The comma does not count as a decimal point, so "3,5" ends after the 3.
	EXPECT_EQ (back->getDouble ("b"), 3.0);
	// Without any digit the value is 0, and the entry is still accepted without an error.
	EXPECT_EQ (back->getInt64 ("c"), 0);
}

TEST (AttributesXml, WritingFailsWhenAnObjectCannotStoreItselfOrTheStreamFills)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	TRefHolder<XmlTextPoint> point (new XmlTextPoint (1, 2), false);
	// The object is found only while the tree is being written, so its refusal has to travel up
	// through the writer to the final result.
	point->refuseStore = true;
	tree->setObject ("p", point, false);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	FAttrXmlContext context (stream, true);
	EXPECT_FALSE (writeAttributesXml (context, "Cfg", tree));

	TRefHolder<FAttributes> plain (new FAttributes, false);
	plain->setString8 ("text", std::string (500, 'x').c_str ());
	// A stream over a block of fixed size cannot grow. The declaration takes 40 of the 100 bytes,
	// so the failure comes later, while the 500 characters are written.
	char8 block[100];
	TRefHolder<FMemoryStream> small (new FMemoryStream (block, sizeof (block)), false);
	FAttrXmlContext smallContext (small, true);
	EXPECT_FALSE (writeAttributesXml (smallContext, "Cfg", plain));
}

// A reference puts only a name and an ID among the root objects, and the object itself follows
// once after them. A root carries its values in place and has no ID. Two references to one object
// therefore share ID 1 and a single obj element.
TEST (AttributesXml, RootObjectsDocumentsKeepReferencesAndRoots)
{
	TRefHolder<XmlTextPoint> shared (new XmlTextPoint (7, 8), false);
	TRefHolder<XmlTextPoint> settings (new XmlTextPoint (1, 2), false);
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The writing context ends with this block, before the stream is compared and read again.
		FAttrXmlContext context (stream, true);
		context.addReference ("shared", shared);
		context.addReference ("again", shared);
		context.addRoot ("settings", settings);
		ASSERT_TRUE (writeRootObjectsXml (context, "Doc"));
	}
	EXPECT_EQ (contentOf (*stream), kDeclaration +
	                                    "<Doc>\r\n"
	                                    "   <rootObjects>\r\n"
	                                    "      <root name=\"shared\" ID=\"1\"/>\r\n"
	                                    "      <root name=\"again\" ID=\"1\"/>\r\n"
	                                    "      <root name=\"settings\">\r\n"
	                                    "         <int name=\"x\" value=\"1\"/>\r\n"
	                                    "         <int name=\"y\" value=\"2\"/>\r\n"
	                                    "      </root>\r\n"
	                                    "   </rootObjects>\r\n"
	                                    "\r\n"
	                                    "   <obj class=\"XmlTextPoint\" ID=\"1\">\r\n"
	                                    "      <int name=\"x\" value=\"7\"/>\r\n"
	                                    "      <int name=\"y\" value=\"8\"/>\r\n"
	                                    "   </obj>\r\n"
	                                    "\r\n"
	                                    "</Doc>\r\n");
	stream->rewind ();
	FAttrXmlContext reading (stream, false);
	ASSERT_TRUE (reading.readRootObjects ("Doc", nullptr, false));
	TRefHolder<CmObject> one (reading.getReferencedObject ("shared", "XmlTextPoint"), false);
	TRefHolder<CmObject> two (reading.getReferencedObject ("again"), false);
	ASSERT_NE (one.get (), nullptr);
	EXPECT_EQ (one.get (), two.get ());
	EXPECT_EQ (static_cast<XmlTextPoint*> (one.get ())->x, 7);
	// An object of another class than the one asked for is not returned, so there is no reference
	// to release here.
	EXPECT_EQ (reading.getReferencedObject ("shared", "FAttributes"), nullptr);
	// Unlike a reference, a root is restored into an object the caller already has, so a local one
	// will do.
	XmlTextPoint restored;
	EXPECT_TRUE (reading.restoreRoot ("settings", &restored));
	EXPECT_EQ (restored.y, 2);
	// A name that is not in the document is reported as false.
	EXPECT_FALSE (reading.restoreRoot ("missing", &restored));

	// Values outside roots and objects have no tree to go to.
	auto bad = streamOf (kDeclaration + "<Doc><int name=\"a\" value=\"1\"/></Doc>");
	FAttrXmlContext badContext (bad, false);
	EXPECT_FALSE (badContext.readRootObjects ("Doc", nullptr, false));
}

TEST (AttributesXml, ANegativeRootIdIsTakenAsItsThirtyTwoBitPattern)
{
	// The root says -5 and the object says 4294967291, which is 2^32 - 5. Both are the same 32
	// bits, so the lookup must treat them as one ID.
	auto stream = streamOf (kDeclaration + "<Doc><rootObjects><root name=\"r\" ID=\"-5\"/></rootObjects>"
	                                       "<obj class=\"XmlTextPoint\" ID=\"4294967291\"><int name=\"x\" value=\"3\"/><int name=\"y\" value=\"0\"/></obj></Doc>");
	FAttrXmlContext context (stream, false);
	ASSERT_TRUE (context.readRootObjects ("Doc", "r", false));
	TRefHolder<CmObject> object (context.getReferencedObject ("r", "XmlTextPoint"), false);
	ASSERT_NE (object.get (), nullptr);
	EXPECT_EQ (static_cast<XmlTextPoint*> (object.get ())->x, 3);
}

// Objects whose state mentions themselves, through an object list or an
// entry, are freed with the read whether or not anyone asked for them (the
// leak checker of the sanitizer build sees what is not).
TEST (AttributesXml, ObjectsThatReferToThemselvesAreFreedWithTheRead)
{
	// The first four documents each have an object that mentions itself, by a list item, by an
	// object inside a list or by an entry. In the last one, objects 2 and 3 name each other, and a
	// root leads into that ring.
	const std::string documents[] = {
		"<Doc><rootObjects><root name=\"a\" ID=\"2\"/></rootObjects>"
		"<obj class=\"FAttributes\" ID=\"2\"><list name=\"l\" type=\"obj\"><item value=\"2\"/></list></obj></Doc>",
		"<Doc><rootObjects><root name=\"a\" ID=\"2\"/></rootObjects>"
		"<obj class=\"FAttributes\" ID=\"2\"><list name=\"l\" type=\"obj\"><obj ID=\"2\"/></list></obj></Doc>",
		"<Doc><rootObjects><root name=\"a\" ID=\"2\"/></rootObjects>"
		"<obj class=\"FAttributes\" ID=\"2\"><obj name=\"self\" ID=\"2\"/></obj></Doc>",
		"<Doc><rootObjects><root name=\"a\" ID=\"2\"/></rootObjects>"
		"<obj class=\"\" ID=\"2\"><obj name=\"self\" ID=\"2\"/></obj></Doc>",
		"<Doc><rootObjects><root name=\"a\" ID=\"3\"/><root name=\"r\"><obj name=\"o\" ID=\"2\"/></root></rootObjects>"
		"<obj class=\"FAttributes\" ID=\"2\"><obj name=\"next\" ID=\"3\"/></obj>"
		"<obj class=\"FAttributes\" ID=\"3\"><obj name=\"next\" ID=\"2\"/></obj></Doc>",
	};
	for (const std::string& document : documents)
	{
		// Asking for an object turns stored instances into real ones, which changes who holds
		// whom, so freeing is checked both with and without it.
		for (bool ask : {false, true})
		{
			auto stream = streamOf (kDeclaration + document);
			FAttrXmlContext context (stream, false);
			ASSERT_TRUE (context.readRootObjects ("Doc", nullptr, false)) << document;
			if (ask)
			{
				TRefHolder<CmObject> object (context.getReferencedObject ("a"), false);
				TRefHolder<FAttributes> tree (new FAttributes, false);
				// Only the last document has a root "r". For the others the call finds nothing, so
				// its result is not checked.
				context.restoreRoot ("r", tree);
			}
		}
	}
}

// A plain tree whose objects reach themselves, in place or through objects
// written after the tree: the link that closes the ring holds no reference,
// so that the instances go with the tree (and nothing is left for the leak
// checker of the sanitizer build).
TEST (AttributesXml, ARingOfObjectsReadsBackWithoutACycle)
{
	// Length 1 is an object naming itself and 2 a pair written in place. 12 goes past level 8,
	// from which objects are written after the tree, so the ring then crosses both places.
	for (int32 length : {1, 2, 12})
	{
		TRefHolder<FAttributes> tree (new FAttributes, false);
		std::vector<XmlTextNode*> ring;
		for (int32 i = 0; i < length; i++)
		{
			ring.push_back (new XmlTextNode);
			ring.back ()->depth = i + 1;
		}
		for (int32 i = 0; i < length; i++)
		{
			// The remainder makes the last node point back to the first: with length 12, node 11
			// gets (11 + 1) % 12 = 0.
			ring[i]->next = ring[(i + 1) % length];
			// The creation reference stays with the vector, so each link needs one of its own for
			// the node's destructor to release.
			ring[i]->next->addRef ();
		}
		tree->setObject ("ring", ring[0], false);
		const std::string text = write (tree);
		// The text has been taken, so the ring can go. next must be cleared after the release, or
		// the destructor would release it a second time.
		ring[0]->next->release ();  // opens the ring so that it is freed
		ring[0]->next = nullptr;
		// Each node gives back its creation reference here. The first one lives on until the tree
		// that still holds it is freed.
		for (XmlTextNode* node : ring)
			node->release ();

		bool ok = false;
		TRefHolder<FAttributes> back = read (text, ok);
		ASSERT_TRUE (ok) << length;
		// The table is read directly because getObject would turn the instance into an
		// XmlTextNode, and the test is about the instance itself.
		CmObject* entry = back->getTable ().getObjectOfClass ("ring");
		ASSERT_TRUE (entry && entry->isKindOf (FXmlInstance::classID ())) << length;
		// The true adds a reference, so the instance survives when the tree is dropped on the next
		// line.
		TRefHolder<CmObject> instance (entry, true);
		back = nullptr;
		// The holder accounts for the one reference. A count of 2 or more would mean that the ring
		// still holds its first member, which would then never be freed.
		EXPECT_EQ (instance->getRefCount (), 1u) << length << ": the instance holds itself";

		// The ring stays whole: the last link still names the first object.
		if (length == 1)
		{
			FAttributes* state = static_cast<FXmlInstance*> (instance.get ())->getAttributes ();
			ASSERT_NE (state, nullptr);
			CmObject* next = state->getTable ().getObjectOfClass ("next");
			ASSERT_TRUE (next && next->isKindOf (FXmlReference::classID ()));
			// The closing link is a reference object that knows its target without counting as a
			// holder of it.
			EXPECT_EQ (static_cast<FXmlReference*> (next)->getTarget (), instance.get ());
		}
	}
}

// Rings a writer would not make: named before they are read, or closed by an
// object held inside the state of the one it names.
TEST (AttributesXml, HandMadeRingsReadBackWithoutACycle)
{
	// In the first document an entry names ID 2 before that object appears, and then a and b name
	// each other. In the second, x names b early, and b lies inside a while pointing up to it. In
	// the third, a list item names the object around it.
	const std::string documents[] = {
		"<Cfg><obj name=\"first\" ID=\"2\"/>"
		"<obj class=\"FAttributes\" name=\"a\" ID=\"2\"><obj name=\"next\" ID=\"3\"/></obj>"
		"<obj class=\"FAttributes\" name=\"b\" ID=\"3\"><obj name=\"next\" ID=\"2\"/></obj></Cfg>",
		"<Cfg><obj class=\"FAttributes\" name=\"x\" ID=\"1\"><obj name=\"b\" ID=\"3\"/></obj>"
		"<obj class=\"FAttributes\" name=\"a\" ID=\"2\">"
		"<obj class=\"FAttributes\" name=\"b\" ID=\"3\"><obj name=\"up\" ID=\"2\"/></obj></obj></Cfg>",
		"<Cfg><obj class=\"FAttributes\" name=\"a\" ID=\"2\"><list name=\"l\" type=\"obj\"><item value=\"2\"/>"
		"</list></obj></Cfg>",
	};
	for (const std::string& document : documents)
	{
		bool ok = false;
		TRefHolder<FAttributes> back = read (kDeclaration + document, ok);
		ASSERT_TRUE (ok) << document;
		// The holder adds its own reference, so that after the tree is gone a count of 1 proves
		// that nothing inside a holds it.
		TRefHolder<CmObject> a (back->getTable ().getObjectOfClass ("a"), true);
		ASSERT_TRUE (a) << document;
		back = nullptr;
		EXPECT_EQ (a->getRefCount (), 1u) << document;
	}
}

//------------------------------------------------------------------------------
// Random trees written and read back compare equal, within what the text form
// keeps: no empty lists, unique member names, ASCII 8-bit texts, no objects.

class RandomTrees
{
public:
	// The same seed gives the same sequence of random numbers, so a failing round can be run
	// again.
	explicit RandomTrees (uint32 seed) : random (seed) {}

	FAttributes* make (int32 depth)
	{
		auto* tree = new FAttributes;
		int32 count = pick (6);
		for (int32 i = 0; i < count; i++)
		{
			// Four possible names for up to five entries make repeated names likely, and kNewEntry
			// keeps such repeats as separate entries.
			std::string name = "e" + std::to_string (pick (4));
			// Choices 7 and 8 nest another tree. From depth 3 on pick (7) stops at 6, which ends
			// the recursion.
			switch (pick (depth < 3 ? 9 : 7))
			{
				case 0: tree->getTable ().setInt (name.c_str (), number (), FAttributeTable::kNewEntry); break;
				case 1: tree->getTable ().setFloat (name.c_str (), real (), FAttributeTable::kNewEntry); break;
				case 2: tree->getTable ().setString8 (name.c_str (), ascii ().c_str (), false, FAttributeTable::kNewEntry); break;
				case 3: tree->getTable ().setString16 (name.c_str (), wide ().c_str (), false, FAttributeTable::kNewEntry); break;
				case 4:
					// At least one number is added, because an empty list would not be written and
					// the comparison would then miss it. The letter before the name keeps lists,
					// blocks and members apart from plain values of the same name.
					for (int32 n = pick (3) + 1; n > 0; n--)
						tree->addToIntList (("i" + name).c_str (), number ());
					break;
				case 5:
					for (int32 n = pick (3) + 1; n > 0; n--)
						tree->addToStringList (("s" + name).c_str (), wide ().c_str (), true);
					break;
				case 6:
				{
					std::string bytes = ascii ();
					tree->setBinary (("b" + name).c_str (), bytes.data (), static_cast<uint32> (bytes.size ()), true);
					break;
				}
				case 7:
					tree->setObject (("m" + name).c_str (), make (depth + 1), true);
					break;
				default:
					tree->addToSubList (("l" + name).c_str (), make (depth + 1));
					break;
			}
		}
		return tree;
	}

private:
	// The result lies from 0 to n - 1, so n must be greater than 0.
	int32 pick (int32 n) { return static_cast<int32> (random () % static_cast<uint32> (n)); }
	// The first two terms cover the signed 32-bit range. The third adds 0, 2^40 or 2^41, so that
	// many values need more than 32 bits.
	int64 number () { return static_cast<int64> (random ()) - (int64 (1) << 31) + (int64 (pick (3)) << 40); }
	// A 32-bit number is scaled by a power of two from -30 to 29, which loses nothing, so the
	// values are exact doubles of very different sizes.
	double real () { return std::ldexp (static_cast<double> (random ()), pick (60) - 30) * (pick (2) ? 1 : -1); }
	std::string ascii ()
	{
		std::string text;
		// About half the characters are printable ASCII from 32 to 126. The others come from ten
		// that are likely to need special treatment in the text, such as line ends, quotes and
		// angle brackets.
		for (int32 n = pick (12); n > 0; n--)
			text += static_cast<char> (pick (2) ? 32 + pick (95) : "\n\r\t&<>\"$^`"[pick (10)]);
		return text;
	}
	std::u16string wide ()
	{
		std::u16string text;
		// The highest unit is 0xA0 + 0x2FFF = 0x309F, well below the surrogates, so each unit is a
		// whole character and converts to UTF-8 by itself.
		for (int32 n = pick (8); n > 0; n--)
			text += static_cast<char16_t> (pick (2) ? 32 + pick (95) : 0xA0 + pick (0x3000));
		return text;
	}

	std::mt19937 random;
};

// Compares two trees entry by entry, in order.
void expectSameTree (FAttributes* a, FAttributes* b, const std::string& path)
{
	// The array may be null, which counts here as a table without entries.
	CmArray* left = a->getTable ().peekArray ();
	CmArray* right = b->getTable ().peekArray ();
	int32 count = left ? left->getCount () : 0;
	// A failed ASSERT leaves only this call, so in a nested tree the caller goes on with its next
	// entry. The path tells which level differed.
	ASSERT_EQ (count, right ? right->getCount () : 0) << path;
	for (int32 i = 0; i < count; i++)
	{
		auto* x = static_cast<FStringIDAttribute*> (left->at (i));
		auto* y = static_cast<FStringIDAttribute*> (right->at (i));
		std::string where = path + "/" + x->getName ().text8 ();
		ASSERT_EQ (String (x->getName ()), String (y->getName ())) << where;
		ASSERT_EQ (x->getType (), y->getType ()) << where;
		switch (x->getType ())
		{
			case FAttributeValue::kInteger: EXPECT_EQ (x->getInt (), y->getInt ()) << where; break;
			case FAttributeValue::kFloat: EXPECT_EQ (x->getFloat (), y->getFloat ()) << where; break;
			case FAttributeValue::kText:
				EXPECT_EQ (x->isWide (), y->isWide ()) << where;
				EXPECT_EQ (String (x->getString16 ()), String (y->getString16 ())) << where;
				break;
			default:
			{
				CmObject* p = x->getObject ();
				CmObject* q = y->getObject ();
				ASSERT_NE (q, nullptr) << where;
				if (p->isKindOf ("FAttributes"))
					expectSameTree (static_cast<FAttributes*> (p), static_cast<FAttributes*> (q), where);
				else if (p->isKindOf ("FIntList"))
				{
					auto* l = static_cast<FIntList*> (p);
					auto* m = static_cast<FIntList*> (q);
					ASSERT_EQ (l->getCount (), m->getCount ()) << where;
					// getNext moves a position kept in the list, so both lists are set to their
					// start before they are compared in step.
					l->rewind ();
					m->rewind ();
					for (int32 k = 0; k < l->getCount (); k++)
					{
						int64 u = 0, v = 0;
						l->getNext (u);
						m->getNext (v);
						EXPECT_EQ (u, v) << where;
					}
				}
				else if (p->isKindOf ("FStringList"))
				{
					auto* l = static_cast<FStringList*> (p);
					auto* m = static_cast<FStringList*> (q);
					ASSERT_EQ (l->getCount (), m->getCount ()) << where;
					for (int32 k = 0; k < l->getCount (); k++)
						EXPECT_EQ (String (l->at (k)), String (m->at (k))) << where;
				}
				else if (p->isA ("FSubList"))
				{
					// Sub-lists are reached through FObjectList, and their items are trees, which
					// are compared by the same function.
					auto* l = static_cast<FObjectList*> (p);
					auto* m = static_cast<FObjectList*> (q);
					ASSERT_EQ (l->getCount (), m->getCount ()) << where;
					for (int32 k = 0; k < l->getCount (); k++)
						expectSameTree (static_cast<FAttributes*> (l->at (k)), static_cast<FAttributes*> (m->at (k)), where);
				}
				else
				{
					// What remains is a byte block, of which the size is compared.
					ASSERT_TRUE (q->isA ("FMemoryStream")) << where;
					EXPECT_EQ (a->getBinarySize (x->getName ().text8 ()), b->getBinarySize (y->getName ().text8 ())) << where;
				}
			}
		}
	}
}

TEST (AttributesXml, RandomTreesComeBackEqual)
{
	RandomTrees trees (20261213);
	for (int32 round = 0; round < 200; round++)
	{
		TRefHolder<FAttributes> tree (trees.make (0), false);
		// Members of one name would replace each other when read.
		CmArray* entries = tree->getTable ().peekArray ();
		// The count is read again on each pass because entries are removed inside the loop. Only
		// members have names starting with "m", so the first letter is enough to find them.
		for (int32 i = 0; entries && i < entries->getCount (); i++)
		{
			auto* value = static_cast<FStringIDAttribute*> (entries->at (i));
			if (value->getName ().text8 ()[0] == 'm')
				for (int32 j = i + 1; j < entries->getCount ();)
				{
					// The first member of a name stays and later ones are removed. After a removal
					// the next entry moves into place j, so j advances only when nothing was
					// removed.
					auto* other = static_cast<FStringIDAttribute*> (entries->at (j));
					if (String (other->getName ()) == String (value->getName ()))
						entries->removeAt (j);
					else
						j++;
				}
		}
		bool ok = false;
		TRefHolder<FAttributes> back = read (write (tree), ok);
		ASSERT_TRUE (ok) << round;
		expectSameTree (tree, back, "round " + std::to_string (round));
		// Stopping at the first round that fails keeps the output to one tree instead of repeating
		// similar errors for the rest.
		if (HasFailure ())
			break;
	}
}

} // namespace
