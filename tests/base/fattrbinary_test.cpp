// The binary form of attribute trees: the exact bytes written, reading them
// back into the same kinds, shared objects, older record kinds, refused
// classes and damaged input.

#include "base/fattrbinary.h"
#include "base/fattributelist.h"
#include "base/fattributes.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fxmlobject.h"
#include "collect/cmarchive.h"
#include "collect/cmarray.h"
#include "collect/cmbuffer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

// A test object with two numbers and a switch that makes storing fail. The hand-made records below
// spell out its class name and its entries "x" and "y".
class BinaryPoint: public CmObject
{
public:
	DECLARE_CMCLASS (BinaryPoint, CmObject)

	bool storeAttributes (FAttributes* a) override
	{
		if (refuseStore)
			return false;
		// The order matters: the expected bytes of the shared-object test have "x" before "y".
		return a->setInt64 ("x", x) && a->setInt64 ("y", y);
	}
	bool restoreAttributes (FAttributes* a) override { return a->getInt64 ("x", x) && a->getInt64 ("y", y); }

	int64 x = 0;
	int64 y = 0;
	bool refuseStore = false;
};
MetaClass BinaryPoint::metaClass ("BinaryPoint", &createFObject<BinaryPoint>, nullptr, &CmObject::metaClass);

// An object holding another, so that objects can make a ring.
class BinaryLink: public CmObject
{
public:
	DECLARE_CMCLASS (BinaryLink, CmObject)

	~BinaryLink () override
	{
		// A link owns one reference to its successor, so a test that closes a ring has to open it
		// again before the links can be freed.
		if (next)
			next->release ();
	}
	bool storeAttributes (FAttributes* a) override
	{
		a->setInt64 ("n", n);
		// The false leaves the link's own reference with the link, and the tree takes another. A
		// link without a successor writes just "n".
		return !next || a->setObject ("next", next, false);
	}
	bool restoreAttributes (FAttributes* a) override
	{
		a->getInt64 ("n", n);
		// getObject hands over a reference, which the destructor gives back. Without a "next"
		// entry the pointer stays null and the restore still succeeds.
		next = a->getObject ("next", "BinaryLink");
		return true;
	}

	int64 n = 0;
	CmObject* next = nullptr;
};
MetaClass BinaryLink::metaClass ("BinaryLink", &createFObject<BinaryLink>, nullptr, &CmObject::metaClass);

// Counts its live objects: one inside a tree shows whether the tree was freed.
class BinaryWatch: public CmObject
{
public:
	DECLARE_CMCLASS (BinaryWatch, CmObject)

	BinaryWatch () { live++; }
	~BinaryWatch () override { live--; }

	// Tests compare this with its value from before a read instead of with 0, so they don't depend
	// on what else is alive.
	static inline int32 live = 0;
};
MetaClass BinaryWatch::metaClass ("BinaryWatch", &createFObject<BinaryWatch>, nullptr, &CmObject::metaClass);

// Writes a tree into a growing stream and answers its bytes. They are answered after a failed
// write too, so a caller that cares has to pass ok.
Bytes write (FAttributes& tree, bool* ok = nullptr)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	bool written;
	{
		// The archive ends with this block, before the stream's bytes are taken.
		CmOffsetArchive archive (stream, true, nullptr);
		written = tree.writeToStream (archive);
	}
	if (ok)
		*ok = written;
	const auto* data = static_cast<const uint8*> (stream->getData ());
	return Bytes (data, data + stream->getSize ());
}

// Reads a tree from bytes. The result and the archive's error are separate answers: a refused
// class sets the error while the read as a whole still succeeds.
bool read (const Bytes& bytes, FAttributes& tree, const CmClassAllowList* allowed = nullptr, int32* error = nullptr)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 done = 0;
	// Without bytes the stream stays empty, which is how the "no count" case below reaches the
	// reader.
	if (!bytes.empty ())
		stream->write (bytes.data (), static_cast<int32> (bytes.size ()), &done);
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	archive.setAllowList (allowed);
	bool result = tree.readFromStream (archive);
	if (error)
		*error = archive.getError ();
	return result;
}

// Little-endian building blocks for hand-made records.
struct Record
{
	// The methods append here and answer the record itself, so a chain of calls reads in the order
	// of the bytes.
	Bytes bytes;
	Record& i32 (int32 v)
	{
		// The value is made unsigned before shifting, so a negative one gives its plain bytes: -1
		// becomes FF FF FF FF, and 1 becomes 01 00 00 00.
		for (int i = 0; i < 4; i++)
			bytes.push_back (static_cast<uint8> (static_cast<uint32> (v) >> (8 * i)));
		return *this;
	}
	Record& u16 (uint16 v)
	{
		bytes.push_back (static_cast<uint8> (v));
		bytes.push_back (static_cast<uint8> (v >> 8));
		return *this;
	}
	Record& i64 (int64 v)
	{
		for (int i = 0; i < 8; i++)
			bytes.push_back (static_cast<uint8> (static_cast<uint64> (v) >> (8 * i)));
		return *this;
	}
	Record& text (const char* t)
	{
		// The length in front counts the closing zero: "a" becomes 02 00 00 00 61 00.
		int32 n = static_cast<int32> (std::strlen (t));
		i32 (n + 1);
		bytes.insert (bytes.end (), t, t + n + 1);
		return *this;
	}
	Record& raw (Bytes more)
	{
		bytes.insert (bytes.end (), more.begin (), more.end ());
		return *this;
	}
};

} // namespace

TEST (FAttributesBinary, WritesTheDocumentedBytes)
{
	FAttributes empty;
	// An empty tree is nothing but its entry count.
	EXPECT_EQ (write (empty), (Bytes {0, 0, 0, 0}));

	FAttributes one;
	one.setInt64 ("a", 1);
	// In order: one entry, name length 2, "a" with its zero, type 1 for an integer, and the value
	// in eight bytes; 20 bytes in all.
	EXPECT_EQ (write (one), (Bytes {1, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

	FAttributes wide;
	wide.setString16 ("a", u"\u00E9");
	// Type 8 is a text. Its length 6 covers the two UTF-8 bytes of the character, the closing zero
	// and the three bytes of a UTF-8 byte order mark behind it. The mark is what sets a wide text
	// apart from a narrow one, as the isWide check below relies on.
	Bytes expected = Record ().i32 (1).text ("a").u16 (8).raw ({6, 0, 0, 0, 0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF}).bytes;
	EXPECT_EQ (write (wide), expected);

	FAttributes back;
	ASSERT_TRUE (read (expected, back));
	auto* value = back.getTable ().find ("a");
	ASSERT_NE (value, nullptr);
	EXPECT_TRUE (value->isWide ());
	EXPECT_EQ (std::u16string (back.getStringPtr ("a")), u"\u00E9");
}

TEST (FAttributesBinary, RoundTripsEveryKind)
{
	FAttributes tree;
	tree.setInt64 ("int", -5);
	tree.setFloat ("float", 0.1);
	tree.setString8 ("narrow", "plain");
	tree.setString16 ("wide", u"Gr\u00FC\u00DFe");
	auto* sub = new FAttributes;
	sub->setInt64 ("inner", 7);
	// The true hands the reference from new over to the tree, so sub is not released here.
	tree.setObject ("member", sub, true);
	tree.addToIntList ("ints", 1);
	tree.addToIntList ("ints", -2);
	tree.addToFloatList ("floats", 2.5);
	tree.addToStringList ("texts", u"x\u00E9", true);
	// An empty text survives as a list item, unlike an empty text entry, which the next test shows
	// being dropped.
	tree.addToStringList ("texts", u"", true);
	auto* item = new FAttributes;
	item->setString8 ("k", "v");
	tree.addToSubList ("subs", item);
	uint8 block[5] = {1, 2, 0, 254, 255};
	tree.setBinary ("bin", block, sizeof (block), true);

	bool ok = false;
	Bytes bytes = write (tree, &ok);
	ASSERT_TRUE (ok);
	FAttributes back;
	ASSERT_TRUE (read (bytes, back));

	EXPECT_EQ (back.getInt64 ("int"), -5);
	// An exact comparison is right here, because the eight bytes of the double are stored
	// unchanged.
	EXPECT_EQ (back.getDouble ("float"), 0.1);
	EXPECT_STREQ (back.getString8Ptr ("narrow"), "plain");
	EXPECT_FALSE (back.getTable ().find ("narrow")->isWide ());
	EXPECT_EQ (std::u16string (back.getStringPtr ("wide")), u"Gr\u00FC\u00DFe");
	ASSERT_NE (back.getSubAttributes ("member"), nullptr);
	EXPECT_EQ (back.getSubAttributes ("member")->getInt64 ("inner"), 7);
	int64 i = 0;
	// Each call moves on to the list's next value, so these checks cover the order as well as the
	// values.
	ASSERT_TRUE (back.getNextFromIntList ("ints", i));
	EXPECT_EQ (i, 1);
	ASSERT_TRUE (back.getNextFromIntList ("ints", i));
	EXPECT_EQ (i, -2);
	double d = 0;
	ASSERT_TRUE (back.getNextFromFloatList ("floats", d));
	EXPECT_EQ (d, 2.5);
	String text;
	ASSERT_TRUE (back.getNextFromStringList ("texts", text));
	EXPECT_EQ (std::u16string (text.text16 ()), u"x\u00E9");
	ASSERT_TRUE (back.getNextFromStringList ("texts", text));
	EXPECT_TRUE (text.isEmpty ());
	TRefHolder<FAttributes> subItem (back.getNextFromSubList ("subs"), false);
	ASSERT_TRUE (subItem);
	EXPECT_STREQ (subItem->getString8Ptr ("k"), "v");
	ASSERT_EQ (back.getBinarySize ("bin"), sizeof (block));
	uint8 copy[5] = {};
	EXPECT_EQ (back.getBinary ("bin", copy, sizeof (copy)), 0);
	EXPECT_EQ (std::memcmp (copy, block, sizeof (block)), 0);

	// The same tree writes the same bytes again.
	EXPECT_EQ (write (back), bytes);
}

TEST (FAttributesBinary, LeavesOutWhatCannotBeRestored)
{
	FAttributes tree;
	tree.setString8 ("empty", "");
	auto* id = new FStringIDAttribute ("id");
	id->setId (9);
	// The identifier is put straight into the table's array, past the tree's own setters.
	ASSERT_TRUE (tree.getTable ().getArray ()->add (id));
	tree.setInt64 ("last", 3);
	Bytes bytes = write (tree);
	// The empty text is written with count 0, the identifier as name and type.
	Bytes expected = Record ()
	                     .i32 (3)
	                     .text ("empty").u16 (8).i32 (0)
	                     .text ("id").u16 (0x200)
	                     .text ("last").u16 (1).i64 (3)
	                     .bytes;
	EXPECT_EQ (bytes, expected);
	FAttributes back;
	ASSERT_TRUE (read (bytes, back));
	EXPECT_FALSE (back.contains ("empty"));
	EXPECT_FALSE (back.contains ("id"));
	// This entry comes last on purpose. It reads correctly only if the reader took exactly the
	// bytes of the two dropped entries before it.
	EXPECT_EQ (back.getInt64 ("last"), 3);
}

TEST (FAttributesBinary, SharedObjectIsWrittenOnceAndReadAsOne)
{
	TRefHolder<BinaryPoint> point (new BinaryPoint, false);
	point->x = 4;
	point->y = 9;
	FAttributes tree;
	// The false leaves the caller's reference with the holder, so one object can go into the tree
	// three times.
	tree.setObject ("first", point, false);
	tree.setObject ("second", point, false);
	tree.addToObjectList ("list", point, false);
	Bytes bytes = write (tree);

	// The first meeting writes kind 20 with the class name, the number 1 and the object's own
	// tree. Later ones write tag 21 and the number alone, and the list (kind 201) uses the same
	// tag for its item.
	Bytes expectedStart = Record ()
	                          .i32 (3)
	                          .text ("first").u16 (2).u16 (20).text ("BinaryPoint").i64 (1)
	                          .i32 (2).text ("x").u16 (1).i64 (4).text ("y").u16 (1).i64 (9)
	                          .text ("second").u16 (2).u16 (21).i64 (1)
	                          .text ("list").u16 (2).u16 (201).i32 (1).u16 (21).i64 (1)
	                          .bytes;
	EXPECT_EQ (bytes, expectedStart);

	FAttributes back;
	ASSERT_TRUE (read (bytes, back));
	TRefHolder<CmObject> first (back.getObject ("first"), false);
	TRefHolder<CmObject> second (back.getObject ("second"), false);
	TRefHolder<CmObject> listed (back.getNextFromObjectList ("list"), false);
	ASSERT_TRUE (first);
	// The holders are cast to plain pointers to compare identity: three equal but separate objects
	// would fail here.
	EXPECT_EQ (static_cast<CmObject*> (first), static_cast<CmObject*> (second));
	EXPECT_EQ (static_cast<CmObject*> (first), static_cast<CmObject*> (listed));
	ASSERT_TRUE (first->isKindOf ("BinaryPoint"));
	EXPECT_EQ (static_cast<BinaryPoint*> (static_cast<CmObject*> (first))->y, 9);
}

TEST (FAttributesBinary, ObjectThatCannotStoreFailsTheWrite)
{
	TRefHolder<BinaryPoint> point (new BinaryPoint, false);
	point->refuseStore = true;
	FAttributes tree;
	tree.setObject ("p", point, false);
	// Starts as true, so the test passes only if the write reports the failure itself.
	bool ok = true;
	write (tree, &ok);
	EXPECT_FALSE (ok);
}

TEST (FAttributesBinary, RefusedClassReadsAsNoObject)
{
	TRefHolder<BinaryPoint> point (new BinaryPoint, false);
	FAttributes tree;
	tree.setObject ("p", point, false);
	tree.setInt64 ("after", 1);
	Bytes bytes = write (tree);

	// The names end with a null, so a list of just that null allows no class.
	static const char8* const kNone[] = {nullptr};
	static const CmClassAllowList kRefuseAll (kNone);
	FAttributes back;
	int32 error = 0;
	// The refusal shows in the archive's error and not in the result. The refused object's tree is
	// still read past, which is why "after" keeps its value.
	ASSERT_TRUE (read (bytes, back, &kRefuseAll, &error));
	EXPECT_EQ (error, kArchiveUnknownClass);
	TRefHolder<CmObject> object (back.getObject ("p"), false);
	EXPECT_FALSE (object);
	EXPECT_EQ (back.getInt64 ("after"), 1);

	static const char8* const kPoint[] = {"BinaryPoint", nullptr};
	static const CmClassAllowList kAllowPoint (kPoint);
	FAttributes allowed;
	ASSERT_TRUE (read (bytes, allowed, &kAllowPoint));
	TRefHolder<CmObject> made (allowed.getObject ("p"), false);
	EXPECT_TRUE (made);
}

TEST (FAttributesBinary, ReadsOlderKinds)
{
	// 41: 8-bit items taken as UTF-8; 108 and 101: objects made by class name.
	Bytes bytes = Record ()
	                  .i32 (3)
	                  .text ("utf").u16 (2).u16 (41).i32 (1).text ("\xC3\xA9")
	                  .text ("one").u16 (2).u16 (108).text ("BinaryPoint")
	                  .i32 (2).text ("x").u16 (1).i64 (1).text ("y").u16 (1).i64 (2)
	                  .text ("many").u16 (2).u16 (101).i32 (2)
	                  .text ("BinaryPoint").i32 (2).text ("x").u16 (1).i64 (3).text ("y").u16 (1).i64 (4)
	                  .text ("NoSuchClass").i32 (0)
	                  .bytes;
	// Kind 108 holds one object and kind 101 a counted list, both with the class name in front of
	// the object's tree. The unknown class brings an empty tree (count 0), which has to be read
	// past as well.
	FAttributes back;
	ASSERT_TRUE (read (bytes, back));
	String text;
	ASSERT_TRUE (back.getNextFromStringList ("utf", text));
	// The two bytes C3 A9 have to come back as one character; taken as plain 8-bit text they would
	// be two.
	EXPECT_EQ (std::u16string (text.text16 ()), u"\u00E9");
	TRefHolder<CmObject> one (back.getObject ("one", "BinaryPoint"), false);
	ASSERT_TRUE (one);
	EXPECT_EQ (static_cast<BinaryPoint*> (static_cast<CmObject*> (one))->y, 2);
	EXPECT_EQ (back.getListCount ("many"), 1);  // the unknown class is left out
	TRefHolder<CmObject> listed (back.getNextFromObjectList ("many", "BinaryPoint"), false);
	ASSERT_TRUE (listed);
	EXPECT_EQ (static_cast<BinaryPoint*> (static_cast<CmObject*> (listed))->x, 3);

	// Kinds that need the archive's own records.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		// The value of a kind 8 entry is a record the archive writes itself. The entry's head
		// therefore goes raw into the same stream first, and writeObject continues right behind
		// it.
		CmOffsetArchive archive (stream, true, nullptr);
		Record head = Record ().i32 (1).text ("buf").u16 (2).u16 (8);
		stream->writeRaw (head.bytes.data (), static_cast<int64> (head.bytes.size ()));
		TRefHolder<CmBuffer> buffer (new CmBuffer, false);
		ASSERT_TRUE (buffer->setSize (3));
		ASSERT_TRUE (archive.writeObject (buffer));
	}
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	FAttributes withArchive;
	ASSERT_TRUE (withArchive.readFromStream (archive));
	EXPECT_EQ (withArchive.getBinarySize ("buf"), 3u);
}

TEST (FAttributesBinary, DamagedInputFailsTheRead)
{
	// The intact form of the "short entry" case below, which lacks just the eight value bytes.
	Bytes goodTree = Record ().i32 (1).text ("a").u16 (1).i64 (1).bytes;
	// Every case has to fail the whole read, even with good bytes behind the damage: "unknown
	// type" is followed by a complete entry "b". In "failed nested tree" the inner tree promises 5
	// entries and holds one, and "huge byte block" promises 0x7FFFFFFF bytes and brings two.
	struct Case
	{
		const char* what;
		Bytes bytes;
	} cases[] = {
	    {"no count", {}},
	    {"short entry", Record ().i32 (1).text ("a").u16 (1).bytes},
	    {"unknown type", Record ().i32 (2).text ("a").u16 (0x40).i64 (1).text ("b").u16 (1).i64 (2).bytes},
	    {"unknown kind", Record ().i32 (1).text ("a").u16 (2).u16 (77).bytes},
	    {"failed nested tree", Record ().i32 (2).text ("m").u16 (2).u16 (6).i32 (5).text ("b").u16 (1).i64 (2).bytes},
	    {"text too long", Record ().i32 (1).text ("a").u16 (8).i32 (50001).bytes},
	    {"negative list count", Record ().i32 (1).text ("a").u16 (2).u16 (2).i32 (-1).bytes},
	    {"huge byte block", Record ().i32 (1).text ("a").u16 (2).u16 (7).i32 (0x7FFFFFFF).raw ({1, 2}).bytes},
	    {"unknown list tag", Record ().i32 (1).text ("a").u16 (2).u16 (201).i32 (1).u16 (22).bytes},
	    {"kind 8 without archive records", Record ().i32 (1).text ("a").u16 (2).u16 (8).bytes},
	};
	for (const Case& c : cases)
	{
		// A fresh tree for each case, so that nothing an earlier failure left behind plays a part.
		FAttributes back;
		EXPECT_FALSE (read (c.bytes, back)) << c.what;
	}
	FAttributes good;
	// Reads through the same helper as the cases, which shows that the failures above come from
	// the damage.
	EXPECT_TRUE (read (goodTree, good));

	// Trees nested beyond any sensible depth are refused, without running out
	// of stack: read on a thread with the 1 MB a Windows thread has by default.
	struct Deep
	{
		Record record;
		// Starts as true, so a thread that did not get as far as the read also fails the final
		// check.
		bool read = true;
	} deep;
	// One level takes 14 bytes (count 4, name 6, type 2, kind 2), so the nest comes to about 1.4
	// MB. The count 0 after the loop closes it properly, which leaves the depth as the reason to
	// refuse it.
	for (int32 i = 0; i < 100000; i++)
		deep.record.i32 (1).text ("m").u16 (2).u16 (6);
	deep.record.i32 (0);
	auto readDeep = [] (LPVOID parameter) -> DWORD {
		auto* d = static_cast<Deep*> (parameter);
		FAttributes back;
		d->read = read (d->record.bytes, back);
		return 0;
	};
	// The stack size is given as 1 << 20 bytes, which is the 1 MB named above.
	HANDLE thread = CreateThread (nullptr, 1 << 20, readDeep, &deep, 0, nullptr);
	ASSERT_NE (thread, nullptr);
	// The thread works on deep, which lives in this function, so the wait has to end before the
	// result is read or the function returns.
	EXPECT_EQ (WaitForSingleObject (thread, INFINITE), WAIT_OBJECT_0);
	CloseHandle (thread);
	EXPECT_FALSE (deep.read);
}

// A tree nested deeper than the reader takes would be written whole and
// never read back: the writer refuses it at the reader's bound, counting
// trees as the reader does (the top one is the first), whether they nest as
// members or as items of sub-lists.
TEST (FAttributesBinary, WritingStopsAtTheDepthTheReaderTakes)
{
	const int32 deepest = FAttrBinaryContext::kMaxDepth - 1;  // levels below the top tree
	// Both ways of nesting are tried at the deepest allowed level, one past it and far past it, so
	// a bound that is off by one shows up.
	for (bool subLists : {false, true})
		for (int32 levels : {deepest, deepest + 1, 300})
		{
			SCOPED_TRACE (std::string (subLists ? "sub-lists, " : "members, ") + std::to_string (levels));
			TRefHolder<FAttributes> tree (new FAttributes, false);
			tree->setInt64 ("x", 7);
			// The nest is built from the inside out: tree starts as the innermost one with "x",
			// and every pass wraps it in a new outer tree. After the loop "x" lies levels steps
			// below the top.
			for (int32 level = 0; level < levels; level++)
			{
				TRefHolder<FAttributes> outer (new FAttributes, false);
				if (subLists)
				{
					auto* list = new FSubList;
					// detach gives the holder's reference to the list and empties the holder, so
					// the assignment at the end of the pass doesn't release the wrapped tree.
					list->add (tree.detach ());
					outer->setObject ("l", list, true);
				}
				else
					outer->setObject ("m", tree.detach (), true);
				tree = outer;
			}
			bool written = false;
			Bytes bytes = write (*tree, &written);
			EXPECT_EQ (written, levels <= deepest);
			if (!written)
				continue;
			FAttributes back;
			ASSERT_TRUE (read (bytes, back));
			FAttributes* level = &back;
			int32 found = 0;
			// Walks down one tree per pass until it meets "x", counting the steps.
			while (level && !level->contains ("x"))
			{
				TRefHolder<CmObject> held (level->getObject ("l"), false);  // getObject hands over a reference
				auto* list = objectCast<FSubList> (held.get ());
				// The pointer stays valid after held lets go, because the trees above still own
				// what it points to.
				level = subLists ? (list ? objectCast<FAttributes> (list->at (0)) : nullptr) : level->getSubAttributes ("m");
				found++;
			}
			ASSERT_NE (level, nullptr);
			EXPECT_EQ (level->getInt64 ("x"), 7);
			// Shows that no level was lost or added on the way.
			EXPECT_EQ (found, levels);
		}
}

// A tree stored as an archive record (kind 8) whose own record refers back to
// it: held there, the tree would hold itself and never be freed. The back
// reference is refused, so the tree fails to read and goes with what it read.
TEST (FAttributesBinary, ATreeThatAnArchiveHandsBackToItselfIsRefusedAndFreed)
{
	// Outer entry "a", kind 8, then the class record of FAttributes; the tree's
	// object offset is that of its length field.
	Record head = Record ().i32 (1).text ("a").u16 (2).u16 (8).i32 (-1).text ("FAttributes").u16 (0);
	// The head takes 36 bytes: count 4, name 6, type and kind 4, marker 4, class name 16 and 2
	// more. The length field that follows is thus at offset 36, and a back reference uses that
	// number.
	const int32 self = static_cast<int32> (head.bytes.size ());
	// A watched object read into the tree before the back reference.
	Bytes watched = Record ().text ("w").u16 (2).u16 (8).i32 (-1).text ("BinaryWatch").u16 (0).i32 (0).bytes;
	struct Case
	{
		const char* what;
		Bytes backReference;  // the tree's second entry
	} cases[] = {
	    {"in an old object list", Record ().text ("c").u16 (2).u16 (1).i32 (1).i32 (self).bytes},
	    {"as an old object", Record ().text ("c").u16 (2).u16 (8).i32 (self).bytes},
	    {"in a tree inside it", Record ().text ("c").u16 (2).u16 (6).i32 (1).text ("d").u16 (2).u16 (8).i32 (self).bytes},
	};
	for (const Case& c : cases)
	{
		// The watched object comes first, so it is already alive when the back reference is
		// refused. A tree that leaks would keep it alive.
		Bytes contents = Record ().i32 (2).raw (watched).raw (c.backReference).bytes;
		// Works on a copy of head, since each case appends a different length and contents.
		Bytes bytes = Record (head).i32 (static_cast<int32> (contents.size ())).raw (contents).bytes;
		int32 live = BinaryWatch::live;
		{
			FAttributes back;
			// The answer is left unchecked; what counts is that no object comes back under "a" and
			// that nothing stays alive.
			read (bytes, back);
			TRefHolder<CmObject> tree (back.getObject ("a"), false);
			EXPECT_EQ (tree.get (), nullptr) << c.what;
		}
		// Checked after the block, when the tree and the holder are gone.
		EXPECT_EQ (BinaryWatch::live, live) << c.what;
	}
}

TEST (FAttributesBinary, LongNumberListsRoundTripAndATruncatedOneKeepsWhatArrived)
{
	FAttributes tree;
	for (int32 i = 0; i < 1300; i++)
	{
		tree.addToIntList ("ints", int64 (i) * 1000003);
		// A quarter has an exact binary form, so the comparison after reading can be exact too.
		tree.addToFloatList ("floats", i + 0.25);
	}
	Bytes bytes = write (tree);
	FAttributes back;
	ASSERT_TRUE (read (bytes, back));
	for (int32 i = 0; i < 1300; i++)
	{
		int64 v = 0;
		double d = 0;
		ASSERT_TRUE (back.getNextFromIntList ("ints", v));
		ASSERT_TRUE (back.getNextFromFloatList ("floats", d));
		ASSERT_EQ (v, int64 (i) * 1000003);
		ASSERT_EQ (d, i + 0.25);
	}

	// A list cut in its 1000th value, behind a count that promises more:
	// the 999 whole values stay in the list and the read fails.
	Record cut;
	// Promises 5000 values, but the bytes end after 999 * 8 + 3, inside the 1000th.
	cut.i32 (1).text ("a").u16 (2).u16 (2).i32 (5000);
	for (int32 i = 0; i < 999; i++)
		cut.i64 (i);
	cut.raw ({1, 2, 3});
	FAttributes partial;
	EXPECT_FALSE (read (cut.bytes, partial));
	int32 count = 0;
	// The value stored at each place equals its index, so the running count checks order and
	// content together.
	for (int64 v = 0; partial.getNextFromIntList ("a", v);)
		EXPECT_EQ (v, count++);
	EXPECT_EQ (count, 999);
}

TEST (FAttributesBinary, NumberListsWriteTheSameBytesIntoEveryKindOfBlock)
{
	FAttributes tree;
	for (int32 i = 0; i < 1300; i++)
	{
		tree.addToIntList ("ints", -int64 (i) * 1000003);
		tree.addToFloatList ("floats", i / 3.0);
	}
	Bytes grown = write (tree);
	// The count takes 4 bytes. Each list adds its name with length and zero (9 and 11), type, kind
	// and its own count, and then 1300 values of 8 bytes: 4 + 17 + 19 + 20800 = 20840.
	ASSERT_EQ (grown.size (), size_t (4 + (9 + 2 + 2 + 4) + (11 + 2 + 2 + 4) + 2 * 1300 * 8));
	// A caller's block is written value by value; its bytes are the same, and
	// a block too small takes as many values as fit.
	for (size_t room : {grown.size (), grown.size () - 800})
	{
		// The filling is 0xAA and not 0, so a byte that was not written can't pass for a zero of a
		// number.
		Bytes block (room, 0xAA);
		TRefHolder<FMemoryStream> stream (new FMemoryStream (block.data (), static_cast<int32> (block.size ())), false);
		{
			CmOffsetArchive archive (stream, true, nullptr);
			// The answer is not checked, because the smaller block lacks room for the last 100
			// values. The bytes that did fit are compared below.
			tree.writeToStream (archive);
		}
		EXPECT_EQ (block, Bytes (grown.begin (), grown.begin () + room)) << room;
	}
	// Starts as 1 because the first stored value is 0; a call that left it untouched would be
	// noticed.
	int64 first = 1;
	ASSERT_TRUE (tree.getNextFromIntList ("ints", first));
	EXPECT_EQ (first, 0) << "the lists are read from their start again";
}

TEST (FAttributesBinary, UntypedAndInterfaceEntriesAreReadPast)
{
	// The first three entries consist of name and type alone. Reading a value for one of them
	// would take bytes of the next entry, and "a" would no longer come out as 5.
	Bytes bytes = Record ()
	                  .i32 (4)
	                  .text ("none").u16 (0)
	                  .text ("unknown").u16 (0x100)
	                  .text ("id").u16 (0x200)
	                  .text ("a").u16 (1).i64 (5)
	                  .bytes;
	FAttributes back;
	ASSERT_TRUE (read (bytes, back));
	EXPECT_EQ (back.getInt64 ("a"), 5);
	EXPECT_FALSE (back.contains ("none"));
}

// Objects that reach themselves come back with a link closing the ring that
// holds no reference, so that they go with the tree (the sanitizer build's
// leak checker sees what does not).
TEST (FAttributesBinary, ARingOfObjectsReadsBackWithoutACycle)
{
	// Length 1 is an object that points to itself, length 3 a ring that closes through two others.
	for (int32 length : {1, 3})
	{
		FAttributes tree;
		std::vector<BinaryLink*> ring;
		for (int32 i = 0; i < length; i++)
		{
			ring.push_back (new BinaryLink);
			ring.back ()->n = i + 1;
		}
		for (int32 i = 0; i < length; i++)
		{
			ring[i]->next = ring[(i + 1) % length];
			// This is the reference that the link's destructor gives back. The one from new is
			// still held through the vector.
			ring[i]->next->addRef ();
		}
		tree.setObject ("ring", ring[0], false);
		bool ok = false;
		Bytes bytes = write (tree, &ok);
		ASSERT_TRUE (ok);
		ring[0]->next->release ();  // opens the ring so that it is freed
		// Cleared so that the destructor doesn't release the successor a second time.
		ring[0]->next = nullptr;
		for (BinaryLink* link : ring)
			link->release ();

		auto* back = new FAttributes;
		ASSERT_TRUE (read (bytes, *back)) << length;
		// The table's own entry is looked at, an FXmlInstance that carries the object's
		// attributes. No reference comes with it, hence the true in the holder below, which adds
		// one.
		CmObject* entry = back->getTable ().getObjectOfClass ("ring");
		ASSERT_TRUE (entry && entry->isKindOf (FXmlInstance::classID ())) << length;
		TRefHolder<CmObject> instance (entry, true);
		back->release ();
		// With the tree gone, the holder's reference has to be the last. A higher count would mean
		// that the link closing the ring keeps the instance alive.
		EXPECT_EQ (instance->getRefCount (), 1u) << length << ": the instance holds itself";

		if (length == 1)
		{
			FAttributes* state = static_cast<FXmlInstance*> (instance.get ())->getAttributes ();
			ASSERT_NE (state, nullptr);
			CmObject* next = state->getTable ().getObjectOfClass ("next");
			// Inside the instance the closing link is an FXmlReference, which knows its target
			// without holding it.
			ASSERT_TRUE (next && next->isKindOf (FXmlReference::classID ()));
			EXPECT_EQ (static_cast<FXmlReference*> (next)->getTarget (), instance.get ()) << "the ring stays whole";
		}
	}
}

// The link closing a ring holds nothing: a part of the ring kept after the
// head goes must find the link cut, not pointing at the freed head.
TEST (FAttributesBinary, ALinkBackToAHeadThatWentIsCut)
{
	FAttributes tree;
	auto* self = new BinaryLink;
	self->next = self;
	// Pays for the reference that next now stands for.
	self->addRef ();
	tree.setObject ("ring", self, false);
	bool ok = false;
	Bytes bytes = write (tree, &ok);
	ASSERT_TRUE (ok);
	// The pointer is cleared first, so the destructor has nothing to release. The two calls that
	// follow give back the references from new and from addRef; the tree still holds its own.
	self->next = nullptr;
	self->release ();
	self->release ();

	auto* back = new FAttributes;
	ASSERT_TRUE (read (bytes, *back));
	CmObject* entry = back->getTable ().getObjectOfClass ("ring");
	ASSERT_TRUE (entry && entry->isKindOf (FXmlInstance::classID ()));
	FAttributes* state = static_cast<FXmlInstance*> (entry)->getAttributes ();
	ASSERT_NE (state, nullptr);
	CmObject* next = state->getTable ().getObjectOfClass ("next");
	ASSERT_TRUE (next && next->isKindOf (FXmlReference::classID ()));
	// The true adds a reference, so the link survives the tree that contains it.
	TRefHolder<FXmlReference> kept (static_cast<FXmlReference*> (next), true);
	ASSERT_EQ (kept->getTarget (), entry);
	back->release ();  // the head goes with the tree
	// The link has to learn that its target went: both questions answer null instead of an address
	// that is no longer valid.
	EXPECT_EQ (kept->getTarget (), nullptr);
	EXPECT_EQ (kept->getObject (), nullptr);
}

TEST (FAttributesBinary, RootObjectsDocument)
{
	// Two counted parts follow each other: first the referenced objects with name, class, number
	// and tree, then the roots with name and tree. Both parts use the number 7, and that alone
	// ties "p" to the object "ref".
	Bytes bytes = Record ()
	                  .i32 (1)
	                  .text ("ref").text ("BinaryPoint").i64 (7)
	                  .i32 (2).text ("x").u16 (1).i64 (1).text ("y").u16 (1).i64 (2)
	                  .i32 (1)
	                  .text ("root").i32 (1).text ("p").u16 (2).u16 (21).i64 (7)
	                  .bytes;
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	int32 done = 0;
	stream->write (bytes.data (), static_cast<int32> (bytes.size ()), &done);
	stream->rewind ();
	FAttrBinaryContext context (stream, false);
	ASSERT_TRUE (readRootObjectsBinary (context));
	TRefHolder<CmObject> referenced (context.getReferencedObject ("ref", "BinaryPoint"), false);
	ASSERT_TRUE (referenced);
	// The root stays with the context and comes without a reference, so it goes into no holder.
	auto* root = static_cast<FAttributes*> (context.getRoots ().getObjectOfClass ("root"));
	ASSERT_NE (root, nullptr);
	TRefHolder<CmObject> fromRoot (root->getObject ("p"), false);
	// Both ways have to lead to the same object, not to two equal ones.
	EXPECT_EQ (static_cast<CmObject*> (fromRoot), static_cast<CmObject*> (referenced));
}
