/*
 * Checks a single attribute value: a variant whose flags word records the type, how text or
 * objects are held, and marks that outlive changes of content. The tests go from setters and
 * conversions through object ownership to copies and the binary record, and each stage relies on
 * the flags set in the one before. Two things are easy to miss: reading a text in the other width
 * changes the value itself, and the flags keep the setter's width while isWide tells the current
 * one. Ownership is proved by reference counts, usually with the test keeping a reference of its
 * own. Records are written and read in the same order, with one archive for each direction.
 */
#include "base/fattributevalue.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "failalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using V = FAttributeValue;

// Turns null into a marker text, so that an unexpected null fails the comparison instead of being
// passed to the string constructor.
std::u16string wide (const char16* text)
{
	return text ? std::u16string (text) : std::u16string (u"<null>");
}

// A framework object that can be cloned and tells whether it is one.
class AttrValueThing: public CmObject
{
public:
	DECLARE_CMCLASS (AttrValueThing, CmObject)

	explicit AttrValueThing (int32 tag = 0) : tag (tag) {}
	CmObject* clone () override
	{
		auto* copy = new AttrValueThing (tag);
		// Marks the result, so a test can tell a real clone from a second pointer to the same
		// object.
		copy->isClone = true;
		return copy;
	}

	int32 tag;
	bool isClone = false;
};

// Connects the class name with a creator, which lets the archive tests make an object of this
// class again when they read one. The creator passes no tag, so such an object starts with tag 0.
MetaClass AttrValueThing::metaClass ("AttrValueThing", &createFObject<AttrValueThing>, nullptr, &CmObject::metaClass);

// An interface object that can make copies of itself through ICopyable.
class CopyableThing: public CmObject, public ICopyable
{
public:
	DECLARE_FCLASS (CopyableThing, CmObject)

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// ICopyable has to be answered here, before the base class gets the request, because the
		// base knows nothing of this added interface.
		if (ICopyable::iid == iid)
		{
			// The pointer handed out carries its own reference, which the receiver must release.
			addRef ();
			*obj = static_cast<ICopyable*> (this);
			return kResultOk;
		}
		return CmObject::queryInterface (iid, obj);
	}
	// CmObject and ICopyable each bring in addRef and release. Overriding them here sends calls
	// through either base to the one counter in CmObject.
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	FUnknown* createCopy () override
	{
		auto* copy = new CopyableThing;
		copy->isCopy = true;
		// The new object leaves with its creation reference, which now belongs to the caller.
		return static_cast<ICopyable*> (copy);
	}

	bool isCopy = false;
};

//------------------------------------------------------------------------
// Types and conversions
//------------------------------------------------------------------------

TEST (FAttributeValue, NumbersDoNotConvertIntoEachOther)
{
	V value;
	// A fresh value has type 0, and every getter answers with its zero or null instead of failing.
	EXPECT_EQ (value.getType (), 0);
	EXPECT_EQ (value.getInt (), 0);
	EXPECT_EQ (value.getString8 (), nullptr);

	value.setInt (5);
	EXPECT_EQ (value.getType (), V::kInteger);
	EXPECT_EQ (value.getInt (), 5);
	// Only the getter of the stored type sees the number: 5 set as an integer reads as 0.0, not
	// 5.0.
	EXPECT_EQ (value.getFloat (), 0.0);
	EXPECT_EQ (value.getString8 (), nullptr);  // numbers are not formatted
	EXPECT_EQ (value.getId (), 0u);

	value.setFloat (2.5);
	EXPECT_EQ (value.getType (), V::kFloat);
	EXPECT_EQ (value.getFloat (), 2.5);
	EXPECT_EQ (value.getInt (), 0);

	value.setId (0xFFFFFFFFu);
	EXPECT_EQ (value.getType (), V::kIdentifier);
	// Every bit of the identifier is set, so a detour through a signed 32-bit number would show
	// here.
	EXPECT_EQ (value.getId (), 0xFFFFFFFFu);
	EXPECT_EQ (value.getInt (), 0);
	EXPECT_EQ (value.getObject (), nullptr);
}

TEST (FAttributeValue, TextsAreScannedForTheirFirstNumber)
{
	struct Case
	{
		const char8* text;
		int64 integer;
		double number;
	};
	// Each text is read as an integer and as a double. The integer drops the fraction, so "3,75"
	// gives 3, and a text without digits gives 0. INT64_MAX is listed because an integer taken by
	// way of a double would lose its last digits.
	const Case cases[] = {
	    {"3,75", 3, 3.75},          // the first comma is the decimal point
	    {"abc-12x", -12, -12.0},    // characters before the number are skipped
	    {"x=12", 12, 12.0},
	    {"1.9", 1, 1.9},
	    {"  +42 and 7", 42, 42.0},
	    {"1,5,5", 1, 1.5},          // only the first comma
	    {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
	    {"no number", 0, 0.0},
	    {"", 0, 0.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.text);
		V owned;
		owned.setString8 (c.text, false);
		EXPECT_EQ (owned.getInt (), c.integer);
		EXPECT_DOUBLE_EQ (owned.getFloat (), c.number);

		V borrowed;
		// A borrowed text takes another path inside the value than an owned one, but must give the
		// same number.
		borrowed.setString8 (c.text, true);
		EXPECT_EQ (borrowed.getInt (), c.integer);

		// The same text in 16 bits. The helper string stays alive through the round, and the value
		// takes its own copy.
		String text16 (c.text);
		V wideValue;
		wideValue.setString16 (text16.text16 (), false);
		EXPECT_DOUBLE_EQ (wideValue.getFloat (), c.number);
	}
}

TEST (FAttributeValue, OwnedTextSwitchesWidthWhenReadInTheOther)
{
	V value;
	value.setString16 (u"caf\u00e9", false);
	// At this point the recorded width and the held width agree; the read below makes them differ.
	EXPECT_EQ (value.getFlags (), V::kText | V::kWide);
	EXPECT_TRUE (value.isWide ());

	const char8* narrow = value.getString8 ();
	// An owned text is converted in place, so a 16-bit pointer fetched earlier must not be used
	// after this call.
	ASSERT_NE (narrow, nullptr);
	EXPECT_STREQ (narrow, "caf\xe9");  // the system code page is 1252
	EXPECT_FALSE (value.isWide ());
	// The flags are not a guide to the current width. Copying and storing can still use them to
	// restore the width the setter chose.
	EXPECT_EQ (value.getFlags (), V::kText | V::kWide);  // still records its setter

	EXPECT_EQ (wide (value.getString16 ()), u"caf\u00e9");
	EXPECT_TRUE (value.isWide ());
	// Reading a number reads the 16-bit text, which converts it too.
	value.setString8 ("12", false);
	EXPECT_FALSE (value.isWide ());
	EXPECT_EQ (value.getInt (), 12);
	EXPECT_TRUE (value.isWide ());
}

TEST (FAttributeValue, BorrowedTextIsCopiedWhenReadInTheOtherWidth)
{
	char8 text[] = "borrowed";
	V value;
	value.setString8 (text, true);
	EXPECT_EQ (value.getFlags (), V::kText | V::kBorrowed);
	// No copy is made as long as the text is read in the width it was given in.
	EXPECT_EQ (value.getString8 (), text);  // the pointer itself
	EXPECT_FALSE (value.isWide ());

	EXPECT_EQ (wide (value.getString16 ()), u"borrowed");
	// Conversion cannot happen inside the caller's buffer, so the value takes a copy and drops
	// kBorrowed. From then on the caller's buffer may change or go away.
	EXPECT_EQ (value.getFlags (), V::kText);  // an owned copy now
	EXPECT_TRUE (value.isWide ());
	EXPECT_STREQ (text, "borrowed");
	text[0] = 'X';  // the caller's text is no longer looked at
	EXPECT_STREQ (value.getString8 (), "borrowed");

	char16 text16[] = u"wide";
	V wideValue;
	wideValue.setString16 (text16, true);
	// The same rule in the other direction: the first read returns the caller's pointer, and the
	// 8-bit read makes an owned text.
	EXPECT_EQ (wideValue.getString16 (), text16);
	EXPECT_TRUE (wideValue.isWide ());
	EXPECT_STREQ (wideValue.getString8 (), "wide");
	EXPECT_EQ (wideValue.getFlags (), V::kText | V::kWide);
	// The owned text is now converted back to 16 bits, so the result lies in the value's own
	// memory and not in the caller's array.
	EXPECT_NE (wideValue.getString16 (), text16);
}

TEST (FAttributeValue, TextSettersFollowTheOwnershipOfTheOldText)
{
	char8 first[] = "first";
	char8 second[] = "second";
	V value;
	value.setString8 (first, true);
	// Here the old pointer belongs to the caller. Freeing it as if it were owned would hit an
	// array on the stack.
	value.setString8 (second, true);  // borrowed again: nothing to free
	EXPECT_EQ (value.getString8 (), second);

	value.setString8 (first, false);
	EXPECT_EQ (value.getFlags (), V::kText);
	// Going from borrowed to owned must replace the stored pointer by a copy, even though the
	// characters are those of an earlier text.
	EXPECT_NE (value.getString8 (), first);
	value.setString16 (u"other width", false);  // the owned text object is reused
	EXPECT_EQ (value.getFlags (), V::kText | V::kWide);
	EXPECT_EQ (wide (value.getString16 ()), u"other width");

	value.setString8 (second, true);  // the owned text goes, the pointer is kept
	EXPECT_EQ (value.getFlags (), V::kText | V::kBorrowed);
	EXPECT_EQ (value.getString8 (), second);

	value.setString8 (nullptr, false);  // a null text copies as the empty text
	ASSERT_NE (value.getString8 (), nullptr);
	EXPECT_STREQ (value.getString8 (), "");

	// Switching to a number has to let go of the owned text, and the next text must then start
	// afresh instead of reusing what was freed.
	value.setInt (3);
	value.setString8 ("again", false);
	EXPECT_STREQ (value.getString8 (), "again");
}

TEST (FAttributeValue, BorrowingItsOwnTextKeepsItOwned)
{
	V value;
	value.setString8 ("mine", false);
	const char8* own = value.getString8 ();
	// The pointer is to "ine" within the value's own "mine". The call is ignored as a whole: the
	// flags stay owned and the text stays "mine", not "ine".
	value.setString8 (own + 1, true);  // would otherwise free the text it points into
	EXPECT_EQ (value.getFlags (), V::kText);
	EXPECT_STREQ (value.getString8 (), "mine");

	// Source and target are the same buffer here, so clearing the old text before copying would
	// lose it.
	value.setString8 (value.getString8 (), false);  // assigning itself changes nothing
	EXPECT_STREQ (value.getString8 (), "mine");
}

TEST (FAttributeValue, MakeTextOwnedCopiesInTheSameWidth)
{
	char16 text[] = u"keep";
	V value;
	value.setString16 (text, true);
	// Unlike a read in the other width, this keeps the text 16-bit and only removes the dependence
	// on the caller's array.
	value.makeTextOwned ();
	EXPECT_EQ (value.getFlags (), V::kText | V::kWide);
	EXPECT_TRUE (value.isWide ());
	text[0] = u'X';
	EXPECT_EQ (wide (value.getString16 ()), u"keep");

	value.setInt (1);
	value.makeTextOwned ();  // only borrowed texts change
	EXPECT_EQ (value.getInt (), 1);
}

TEST (FAttributeValue, FailedTextAllocationLeavesAnEmptyText)
{
	V value;
	value.setInt (9);
	{
		// Makes the next allocation fail, and only within this block, so the checks and the
		// recovery below can allocate again.
		FailAllocations fail (1);
		value.setString8 ("lost", false);
	}
	// The old integer is gone even though the new text could not be stored: the value is of type
	// text with nothing behind it. Readers must therefore expect null from a text value.
	EXPECT_EQ (value.getType (), V::kText);
	EXPECT_EQ (value.getString8 (), nullptr);
	EXPECT_EQ (value.getString16 (), nullptr);
	EXPECT_FALSE (value.isWide ());
	// Copying has to cope with that missing text and carries the type over with a null.
	V copy (value);
	EXPECT_EQ (copy.getType (), V::kText);
	EXPECT_EQ (copy.getString8 (), nullptr);
	// The value is not stuck in the failed state; the next setter makes a text again.
	value.setString8 ("back", false);
	EXPECT_STREQ (value.getString8 (), "back");
}

//------------------------------------------------------------------------
// Objects and interfaces
//------------------------------------------------------------------------

TEST (FAttributeValue, ObjectOwnershipModes)
{
	auto* p = new AttrValueThing;
	auto* q = new AttrValueThing;
	{
		V value;
		value.setObject (p, V::kShared);
		value.setObject (p, V::kShared);  // the same object: one reference only
		// Creation plus one reference of the value. Setting the same shared object twice must not
		// count it twice.
		EXPECT_EQ (p->getRefCount (), 2);
		// With the same object and type the call does nothing at all, so a change of mode needs a
		// different content in between.
		value.setObject (p, 0);  // nor does the mode change
		EXPECT_EQ (value.getFlags (), V::kObject | V::kShared);
		EXPECT_EQ (value.getObject (), p);
		EXPECT_EQ (value.getString8 (), nullptr);

		value.setObject (q, V::kShared);
		// The value gave back its reference to the first object, 2 to 1, and took one on the
		// second, 1 to 2.
		EXPECT_EQ (p->getRefCount (), 1);
		EXPECT_EQ (q->getRefCount (), 2);

		value.setObject (p, 0);  // held, not referenced
		EXPECT_EQ (q->getRefCount (), 1);
		EXPECT_EQ (p->getRefCount (), 1);
		value.setInt (1);
		// Mode 0 took no reference, so replacing the content must not release one either; the
		// count stays at 1.
		EXPECT_EQ (p->getRefCount (), 1);

		p->addRef ();
		value.setObject (p, V::kAdopted);  // takes over the caller's reference
		// The extra addRef made 2 and adoption adds nothing. When the value goes at the end of the
		// block it releases the adopted reference, which leaves 1.
		EXPECT_EQ (p->getRefCount (), 2);
	}
	EXPECT_EQ (p->getRefCount (), 1);
	p->release ();
	q->release ();
}

TEST (FAttributeValue, TakeObjectHandsOverTheReference)
{
	auto* thing = new AttrValueThing;
	V value;
	value.setObject (thing, V::kAdopted);
	EXPECT_EQ (value.takeObject (), thing);
	// The object has moved out, so the value keeps its type but holds null. The caller now has the
	// duty to release.
	EXPECT_EQ (value.getObject (), nullptr);
	EXPECT_EQ (value.getType (), V::kObject);
	value.clear ();  // nothing left to release
	EXPECT_EQ (thing->getRefCount (), 1);
	thing->release ();

	value.setInt (4);
	// On a value without an object the call gives null and must leave the number alone.
	EXPECT_EQ (value.takeObject (), nullptr);
	EXPECT_EQ (value.getInt (), 4);
}

TEST (FAttributeValue, InterfacesAreHeldAndSeenAsObjects)
{
	auto* thing = new CopyableThing;
	// The pointer goes through the second base on purpose: its address can differ from that of the
	// CmObject part, so getObject has to find the object properly and cannot just reinterpret the
	// pointer.
	FUnknown* unknown = static_cast<ICopyable*> (thing);
	{
		V value;
		value.setInterface (unknown, V::kShared);
		value.setInterface (unknown, V::kShared);
		EXPECT_EQ (thing->getRefCount (), 2);
		EXPECT_EQ (value.getType (), V::kInterface);
		EXPECT_EQ (value.getObject (), static_cast<CmObject*> (thing));
		value.setObject (thing, V::kShared);  // another type: released, then taken again
		// Switching from interface to object gives back one reference, 2 to 1, and takes one
		// again, 1 to 2. The test's own reference keeps the object alive in between.
		EXPECT_EQ (thing->getRefCount (), 2);
	}
	EXPECT_EQ (thing->getRefCount (), 1);
	thing->release ();
}

TEST (FAttributeValue, ClearKeepsTheTypeAndReleasesOnce)
{
	auto* thing = new AttrValueThing;
	V value (1);
	value.setObject (thing, V::kShared);
	value.clear ();
	EXPECT_EQ (thing->getRefCount (), 1);
	// Type, mode and mark all stay although the object is gone. Since the flags still say kShared,
	// the second clear can only be harmless if the pointer was emptied by the first.
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kObject | V::kShared);
	value.clear ();
	EXPECT_EQ (thing->getRefCount (), 1);
	thing->release ();
}

//------------------------------------------------------------------------
// Marks
//------------------------------------------------------------------------

TEST (FAttributeValue, MarksComeFromTheConstructorAndSurviveEverySetter)
{
	struct Case
	{
		int32 marks;
		uint16 flags;
	};
	// The argument bits 1, 2 and 8 become flags 0x40, 0x80 and 0x800, so 15 gives 0x8C0. Bit 4
	// sets no flag, as the tables use it to ask for a second value, and higher bits must not leak
	// into the flags word.
	const Case cases[] = {{0, 0}, {1, 0x40}, {2, 0x80}, {4, 0}, {8, 0x800}, {15, 0x8C0}, {0x7FF0, 0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.marks);
		V value (c.marks);
		EXPECT_EQ (value.getFlags (), c.flags);
		EXPECT_EQ (value.getType (), 0);
	}

	AttrValueThing thing;
	// One value passes through all the setters in turn. Each may replace the type and holding
	// bits, but 0x40 must remain.
	V value (1);
	value.setInt (1);
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kInteger);
	value.setString8 ("t", true);
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kText | V::kBorrowed);
	value.setString8 ("t", false);
	// Dropping kBorrowed shows that the holding bits are cleared with each new content and not
	// just added to.
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kText);
	value.setObject (&thing, 0);
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kObject);
	value.setId (3);
	value.setFloat (1.0);
	// Two setters in a row, so a type bit left over from the identifier would show beside kFloat.
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kFloat);
	value.setInterface (&thing, 0);
	EXPECT_EQ (value.getFlags (), V::kMark1 | V::kInterface);
	value.setInt (0);  // let go of the stack object's pointer before it goes
}

//------------------------------------------------------------------------
// Copies
//------------------------------------------------------------------------

TEST (FAttributeValue, CopiesCarryTheContentAndTheMarks)
{
	V number (2);
	number.setInt (-7);
	V numberCopy (number);
	EXPECT_EQ (numberCopy.getFlags (), V::kMark2 | V::kInteger);
	EXPECT_EQ (numberCopy.getInt (), -7);

	V id (8);
	id.setId (77);
	// clone returns a new value with a reference for the caller, which is why it is released
	// below.
	auto* idClone = static_cast<V*> (id.clone ());
	EXPECT_TRUE (idClone->isA ("FAttributeValue"));
	EXPECT_EQ (idClone->getFlags (), V::kMark3 | V::kIdentifier);
	EXPECT_EQ (idClone->getId (), 77u);
	idClone->release ();

	char8 text[] = "borrowed";
	V borrowed (1);
	borrowed.setString8 (text, true);
	V borrowedCopy (borrowed);
	EXPECT_EQ (borrowedCopy.getFlags (), V::kMark1 | V::kText | V::kBorrowed);
	// The copy of a borrowed text borrows the same pointer, so the caller's text must outlive both
	// values.
	EXPECT_EQ (borrowedCopy.getString8 (), text);

	V owned;
	owned.setString8 ("owned", false);
	V ownedCopy (owned);
	// An owned text is duplicated. If both values held one buffer, each would free it.
	EXPECT_NE (ownedCopy.getString8 (), owned.getString8 ());
	owned.setString8 ("changed", false);
	EXPECT_STREQ (ownedCopy.getString8 (), "owned");
}

TEST (FAttributeValue, CopyReadsTheSourceInItsSettersWidth)
{
	V source;
	source.setString16 (u"abc", false);
	EXPECT_STREQ (source.getString8 (), "abc");  // the source holds 8-bit text now
	EXPECT_FALSE (source.isWide ());

	V copy (source);
	// Although the source held 8-bit text at that moment, the copy follows the recorded kWide.
	// Copying can thus invalidate text pointers fetched from the source, as it converts the source
	// back.
	EXPECT_EQ (copy.getFlags (), V::kText | V::kWide);
	EXPECT_TRUE (copy.isWide ());
	EXPECT_TRUE (source.isWide ());  // taken as 16-bit: converted back in place
	EXPECT_EQ (wide (copy.getString16 ()), u"abc");
}

TEST (FAttributeValue, CopyClonesAdoptedObjectsAndSharesTheRest)
{
	auto* thing = new AttrValueThing (5);
	V adopted;
	adopted.setObject (thing, V::kAdopted);
	{
		V copy (adopted);
		auto* held = static_cast<AttrValueThing*> (copy.getObject ());
		ASSERT_NE (held, nullptr);
		// Two values cannot both own one adopted reference, so the copy needs an object of its
		// own, made through clone with the tag carried over.
		EXPECT_NE (held, thing);
		EXPECT_TRUE (held->isClone);
		EXPECT_EQ (held->tag, 5);
		EXPECT_EQ (copy.getFlags (), V::kObject | V::kAdopted);
	}  // the clone is released with the copy (the leak checker would see it)
	EXPECT_EQ (thing->getRefCount (), 1);

	V shared;
	shared.setObject (thing, V::kShared);
	{
		V copy (shared);
		EXPECT_EQ (copy.getObject (), thing);
		// One reference adopted by the first value, one of the shared value and one of its copy.
		// When the copy goes, 2 remain.
		EXPECT_EQ (thing->getRefCount (), 3);
	}
	EXPECT_EQ (thing->getRefCount (), 2);

	V plain;
	plain.setObject (thing, 0);
	V plainCopy (plain);
	EXPECT_EQ (plainCopy.getObject (), thing);
	// Neither the plain value nor its copy adds to the two references. Both are destroyed before
	// the values that own the object, since locals go in reverse order.
	EXPECT_EQ (thing->getRefCount (), 2);
}

TEST (FAttributeValue, CopyOfAnAdoptedInterfaceAsksForACopy)
{
	auto* copyable = new CopyableThing;
	V adopted (1);
	adopted.setInterface (static_cast<ICopyable*> (copyable), V::kAdopted);
	{
		V copy (adopted);
		// getObject leads from the copied interface back to the object, which makes the isCopy
		// mark readable.
		auto* held = static_cast<CopyableThing*> (copy.getObject ());
		ASSERT_NE (held, nullptr);
		EXPECT_NE (held, copyable);
		EXPECT_TRUE (held->isCopy);
		EXPECT_EQ (copy.getFlags (), V::kMark1 | V::kInterface | V::kAdopted);
	}
	// The adopted reference of the source was not touched, and the copy released only its own
	// object.
	EXPECT_EQ (copyable->getRefCount (), 1);

	// Without the copy interface the copy shares the object.
	auto* thing = new AttrValueThing;
	V adoptedThing;
	adoptedThing.setInterface (static_cast<FObject*> (thing), V::kAdopted);
	{
		V copy (adoptedThing);
		EXPECT_EQ (copy.getObject (), thing);
		// The mode changes on the way: the copy could not get an object of its own, so it takes a
		// reference, making 2, and records kShared to release it later.
		EXPECT_EQ (copy.getFlags (), V::kInterface | V::kShared);
		EXPECT_EQ (thing->getRefCount (), 2);
	}
	EXPECT_EQ (thing->getRefCount (), 1);
}

//------------------------------------------------------------------------
// Binary record
//------------------------------------------------------------------------

std::string hexOf (const FMemoryStream& stream)
{
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	auto* bytes = static_cast<const uint8*> (stream.getData ());
	for (int64 i = 0; i < stream.getSize (); i++)
	{
		// High half first, so each byte reads as in a hex dump and bytes keep their order in the
		// stream.
		hex += digits[bytes[i] >> 4];
		hex += digits[bytes[i] & 15];
	}
	return hex;
}

// Writes the values' records one after the other through one archive.
void writeRecords (FMemoryStream& stream, std::initializer_list<V*> values)
{
	// One archive serves all values, because a back reference can only point to an object met
	// earlier in the same archive. The true selects writing, and a failed record ends the helper
	// before the rewind.
	CmOffsetArchive archive (&stream, true, nullptr);
	for (V* value : values)
		ASSERT_TRUE (value->writeToStream (archive));
	stream.rewind ();
}

TEST (FAttributeValue, NumbersAreStoredAsFlagsAndEightBytes)
{
	V integer (1);
	integer.setInt (-2);
	V number;
	number.setFloat (1.0);
	FMemoryStream stream;
	writeRecords (stream, {&integer, &number});
	// The flags word has its low byte first: 0x40 for the mark with 0x01 for integer gives "4100".
	// The eight bytes of -2 follow as fe and seven ff, then 0x0004 for float and 1.0, whose
	// pattern 3ff0000000000000 appears reversed.
	EXPECT_EQ (hexOf (stream), "4100" "feffffffffffffff" "0400" "000000000000f03f");

	V readInteger, readNumber;
	CmOffsetArchive archive (&stream, false, nullptr);
	// A record carries no name or length to search by, so values must be read in the order they
	// were written.
	EXPECT_TRUE (readInteger.readFromStream (archive));
	EXPECT_TRUE (readNumber.readFromStream (archive));
	EXPECT_EQ (readInteger.getFlags (), V::kMark1 | V::kInteger);
	EXPECT_EQ (readInteger.getInt (), -2);
	EXPECT_EQ (readNumber.getFloat (), 1.0);
}

TEST (FAttributeValue, TextsAndObjectsRoundTrip)
{
	auto* thing = new AttrValueThing (42);
	V narrow;
	narrow.setString8 ("plain", false);
	V wideText (2);
	wideText.setString16 (u"\u00e9t\u00e9 \u65e5\u672c", false);
	V empty;
	empty.setString8 ("", false);
	V shared;
	// The shared and the plain value hold the same object, so its first record is written in full
	// and the second only refers back to it.
	shared.setObject (thing, V::kShared);
	V plain;
	plain.setObject (thing, 0);
	FMemoryStream stream;
	writeRecords (stream, {&narrow, &wideText, &empty, &shared, &plain});
	thing->release ();  // the shared value keeps it alive

	// Declared outside the archive's block, so the values are still there once the archive has
	// dropped its references.
	V values[5];
	{
		CmOffsetArchive archive (&stream, false, nullptr);
		for (V& value : values)
			EXPECT_TRUE (value.readFromStream (archive));
		EXPECT_EQ (archive.getError (), 0);
	}  // the archive lets go of what it read; the values keep their own references
	EXPECT_EQ (values[0].getFlags (), V::kText);
	EXPECT_STREQ (values[0].getString8 (), "plain");
	EXPECT_EQ (values[1].getFlags (), V::kMark2 | V::kText | V::kWide);
	// The wide flag travels in the record, and the text comes back in that width together with its
	// mark.
	EXPECT_TRUE (values[1].isWide ());
	EXPECT_EQ (wide (values[1].getString16 ()), u"\u00e9t\u00e9 \u65e5\u672c");
	EXPECT_STREQ (values[2].getString8 (), "");

	auto* read = static_cast<AttrValueThing*> (values[3].getObject ());
	ASSERT_NE (read, nullptr);
	// Reading makes a new object, even though the written one is still alive in this process.
	EXPECT_NE (read, thing);
	EXPECT_EQ (read->tag, 0);  // the test class stores no data of its own
	EXPECT_EQ (values[3].getFlags (), V::kObject | V::kShared);
	// The second value met the object again: a back reference to the same one.
	EXPECT_EQ (values[4].getObject (), read);
	// Nothing else holds what was read, so the value owns it whatever the writer did.
	EXPECT_EQ (values[4].getFlags (), V::kObject | V::kAdopted);
	// One reference from the shared value and one from the adopted one, and none left from the
	// archive.
	EXPECT_EQ (read->getRefCount (), 2);
}

TEST (FAttributeValue, MarkThreeWritesTheObjectInFull)
{
	AttrValueThing thing;
	// The 8 sets mark 0x800 on both values, the one difference from the round trip above.
	V first (8), second (8);
	first.setObject (&thing, 0);
	second.setObject (&thing, 0);
	FMemoryStream stream;
	writeRecords (stream, {&first, &second});

	V readFirst, readSecond;
	CmOffsetArchive archive (&stream, false, nullptr);
	ASSERT_TRUE (readFirst.readFromStream (archive));
	ASSERT_TRUE (readSecond.readFromStream (archive));
	ASSERT_NE (readFirst.getObject (), nullptr);
	ASSERT_NE (readSecond.getObject (), nullptr);
	// Two full records give two separate objects, where unmarked values would have come back with
	// the same one.
	EXPECT_NE (readFirst.getObject (), readSecond.getObject ());
	first.setInt (0);
	second.setInt (0);
}

TEST (FAttributeValue, ValuesWithoutAPayloadRecordWriteOnlyTheirFlags)
{
	V borrowed;
	borrowed.setString8 ("literal", true);
	V id;
	id.setId (5);
	V empty (1);
	// Every value gets a stream and an archive of its own, so the size checked below belongs to
	// one record.
	for (V* value : {&borrowed, &id, &empty})
	{
		FMemoryStream stream;
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_FALSE (value->writeToStream (archive));
		// A false result does not mean that nothing was written: the two bytes of flags are
		// already in the stream.
		EXPECT_EQ (stream.getSize (), 2);
	}

	borrowed.makeTextOwned ();
	FMemoryStream stream;
	CmOffsetArchive archive (&stream, true, nullptr);
	// The same text can be stored once the value owns it, so makeTextOwned has to come before
	// writing a borrowed text.
	EXPECT_TRUE (borrowed.writeToStream (archive));
}

TEST (FAttributeValue, UnreadableRecordsReportTheirError)
{
	struct Case
	{
		std::vector<uint8> bytes;
		int32 error;
	};
	// Bad length means that the flags word is incomplete or names no readable type, found before
	// any payload is read. Stream failure means that the type was accepted but its eight bytes
	// were not all there.
	const Case cases[] = {
	    {{}, kArchiveBadLength},                          // no flags word
	    {{0x01}, kArchiveBadLength},                      // half a flags word
	    {{0x03, 0x00}, kArchiveBadLength},                // two type bits
	    {{0x00, 0x02, 1, 2, 3, 4}, kArchiveBadLength},    // an identifier has no record
	    {{0x40, 0x00}, kArchiveBadLength},                // an empty value neither
	    {{0x01, 0x00, 1, 2, 3}, kArchiveStreamFailed},    // a short integer
	    {{0x04, 0x00}, kArchiveStreamFailed},             // a missing double
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.bytes));
		FMemoryStream stream;
		stream.writeRaw (c.bytes.data (), static_cast<int64> (c.bytes.size ()));
		stream.rewind ();
		CmOffsetArchive archive (&stream, false, nullptr);
		V value;
		// Gives the value an owned text first, so reading is tried on a value that already has
		// something to let go of.
		value.setString8 ("before", false);
		EXPECT_FALSE (value.readFromStream (archive));
		EXPECT_EQ (archive.getError (), c.error);
	}
}

TEST (FAttributeValue, AStoredBorrowedTextIsReadAsOwned)
{
	// A writer's borrowed flag on a text record must not make the reader take
	// the text object for a caller's character pointer.
	V owned;
	owned.setString8 ("text", false);
	FMemoryStream stream;
	writeRecords (stream, {&owned});
	// Sets the bit directly in the stored record. The flags come first with their low byte in
	// front, so byte 0 is the one to change.
	static_cast<uint8*> (stream.getData ())[0] |= V::kBorrowed;

	V read;
	CmOffsetArchive archive (&stream, false, nullptr);
	EXPECT_TRUE (read.readFromStream (archive));
	// The reader drops the bit, as the text it made is its own to free.
	EXPECT_EQ (read.getFlags (), V::kText);
	EXPECT_STREQ (read.getString8 (), "text");
}

//------------------------------------------------------------------------
// Class
//------------------------------------------------------------------------

TEST (FAttributeValue, IsARegisteredCreatableClass)
{
	FUnknown* created = ClassFactory::instance ()->createInstance ("FAttributeValue");
	ASSERT_NE (created, nullptr);
	// The factory returns a plain interface pointer, so the way to the object goes through this
	// helper instead of a blind cast.
	CmObject* object = castToCmObject (created);
	ASSERT_NE (object, nullptr);
	EXPECT_TRUE (object->isA ("FAttributeValue"));
	EXPECT_TRUE (object->isKindOf ("CmObject"));
	EXPECT_TRUE (object->isKindOf ("FObject"));
	// isA asks for the exact class and rejects the base, while isKindOf accepts the base classes
	// as well.
	EXPECT_FALSE (object->isA ("CmObject"));
	EXPECT_EQ (object->getMetaClass (), &FAttributeValue::metaClass);
	// A value made by the factory starts like a default one, without type or marks.
	EXPECT_EQ (static_cast<V*> (object)->getFlags (), 0);
	object->release ();
}

} // namespace
