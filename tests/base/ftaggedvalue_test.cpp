/*
 * Checks TaggedValue, which holds a number, text or object under a kind flag, and the exchange of
 * such values with String, ConstString and attribute lists. The central matter is ownership:
 * assigning borrows a pointer, copying a value duplicates the text or adds a reference, and
 * passing a String's buffer on moves it. The tests therefore compare addresses, owner bits and
 * reference counts as well as contents. Ordering is checked by kind first and by value within a
 * kind.
 */
#include "base/ftaggedvalue.h"
#include "collect/cmobject.h"

#include "base/fattributes.h"
#include "base/fobject.h"
#include "base/fstring.h"
#include "base/iattributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ftaggedvalue_test {

namespace {

std::u16string taggedWide (const ConstString& s)
{
	return s.text16 ();
}

std::string taggedNarrow (const ConstString& s)
{
	return s.text8 ();
}

// A framework object that orders by a number of its own.
class OrderedObject: public CmObject
{
public:
	explicit OrderedObject (int32 rank) : rank (rank) {}

	// Two comparisons are used instead of a subtraction, which could overflow for ranks far apart.
	// The cast is unchecked, so these objects may only be compared with others of their own class.
	int32 compare (CmObject* other) override
	{
		int32 x = rank;
		int32 y = static_cast<OrderedObject*> (other)->rank;
		return x == y ? 0 : (x > y ? 1 : -1);
	}

	int32 rank;
};

//------------------------------------------------------------------------
// Ownership
//------------------------------------------------------------------------

TEST (TaggedValue, AssignedTextIsBorrowedCopiedTextIsOwned)
{
	// A local array gives the text an address of its own, so the checks can tell the borrowed
	// pointer from a duplicate.
	char8 text[] = "borrowed";
	TaggedValue value;
	value.assign (text);
	// Both sides are pointers here: the value must refer to the caller's array itself, not to
	// equal characters elsewhere.
	EXPECT_EQ (value.asText8 (), text);
	EXPECT_FALSE (value.holdsOwnCopy ());

	TaggedValue copy (value);
	ASSERT_NE (copy.asText8 (), nullptr);
	EXPECT_NE (copy.asText8 (), text);  // a separate duplicate
	EXPECT_STREQ (copy.asText8 (), "borrowed");
	EXPECT_TRUE (copy.holdsOwnCopy ());
	EXPECT_EQ (copy.typeFlags (), TaggedValue::kText8);

	value.empty ();  // the caller's text stays as it was
	EXPECT_EQ (value.typeFlags (), TaggedValue::kEmpty);
	EXPECT_STREQ (text, "borrowed");
	copy.empty ();  // frees the duplicate (the leak checker would see it otherwise)
	EXPECT_EQ (copy.asText8 (), nullptr);

	TaggedValue constructed (u"wide");
	EXPECT_EQ (constructed.typeFlags (), TaggedValue::kText16);
	EXPECT_FALSE (constructed.holdsOwnCopy ());
	TaggedValue owned;
	owned = constructed;
	EXPECT_EQ (owned.typeFlags (), TaggedValue::kText16);  // the owner bit is not a kind
	EXPECT_TRUE (owned.holdsOwnCopy ());
	EXPECT_EQ (std::u16string (owned.asText16 ()), u"wide");
	owned = owned;  // itself: unchanged, nothing freed twice
	EXPECT_EQ (std::u16string (owned.asText16 ()), u"wide");
	// The temporary is gone after this statement, and its text was only borrowed. The value stays
	// readable because assignment made its own duplicate.
	owned = TaggedValue (u"other");  // gives up the old copy first
	EXPECT_EQ (std::u16string (owned.asText16 ()), u"other");
}

TEST (TaggedValue, CopyOfAnObjectAddsAReference)
{
	// The object starts with one reference, which belongs to the test and is released at the end.
	// The counts in between show what the values add or give back.
	FObject* object = new FObject;
	{
		TaggedValue borrowed;
		borrowed.assign (static_cast<FUnknown*> (object));
		EXPECT_EQ (object->getRefCount (), 1);

		TaggedValue copy (borrowed);
		EXPECT_EQ (object->getRefCount (), 2);
		EXPECT_EQ (copy.asObject (), object);
		EXPECT_TRUE (copy.holdsOwnCopy ());

		copy.empty ();
		EXPECT_EQ (object->getRefCount (), 1);
		borrowed.empty ();  // borrowed: releases nothing
		EXPECT_EQ (object->getRefCount (), 1);

		// The borrowed value is empty at this point, so the copy holds nothing yet. Only the
		// assignment two lines below adds a reference and brings the count to 2.
		TaggedValue again (borrowed);
		borrowed.assign (static_cast<FUnknown*> (object));
		again = borrowed;
		EXPECT_EQ (object->getRefCount (), 2);
	}  // the owning copy gives its reference up when it goes
	EXPECT_EQ (object->getRefCount (), 1);
	object->release ();
}

TEST (TaggedValue, CopyOfANullPointerOwnsNothing)
{
	TaggedValue nullText (static_cast<const char8*> (nullptr));
	// The owner bit is set by hand to show that a copy does not simply take it over: with a null
	// pointer there is nothing to duplicate, so the copy must not claim ownership.
	nullText.setHoldsOwnCopy (true);
	TaggedValue copy (nullText);
	EXPECT_EQ (copy.typeFlags (), TaggedValue::kText8);
	EXPECT_FALSE (copy.holdsOwnCopy ());
	EXPECT_EQ (copy.asText8 (), nullptr);

	TaggedValue nullObject;
	nullObject.assign (static_cast<FUnknown*> (nullptr));
	TaggedValue objectCopy (nullObject);
	EXPECT_EQ (objectCopy.typeFlags (), TaggedValue::kObject);
	EXPECT_FALSE (objectCopy.holdsOwnCopy ());

	TaggedValue number;
	number.assign (int64 {-3});
	// On a number the bit owns nothing. It must neither show up in the kind nor disturb the value
	// when copied.
	number.setHoldsOwnCopy (true);
	EXPECT_EQ (number.typeFlags (), TaggedValue::kInteger);
	TaggedValue numberCopy (number);
	EXPECT_EQ (numberCopy.asInteger (), -3);
	number.setHoldsOwnCopy (false);
	EXPECT_FALSE (number.holdsOwnCopy ());
}

TEST (TaggedValue, ReadingTheWrongKindGivesZero)
{
	TaggedValue value;
	value.assign (3.5);
	// The typed readers do not convert: a double read as an integer gives 0, not 3. Only asNumber
	// accepts both number kinds.
	EXPECT_EQ (value.asInteger (), 0);
	EXPECT_EQ (value.asDouble (), 3.5);
	EXPECT_EQ (value.asNumber (), 3.5);
	EXPECT_EQ (value.asText8 (), nullptr);

	// Assigning again replaces the kind too, so the old 3.5 can no longer be read as a double.
	value.assign (int64 {3});
	EXPECT_EQ (value.asInteger (), 3);
	EXPECT_EQ (value.asDouble (), 0.0);
	EXPECT_EQ (value.asNumber (), 3.0);
	EXPECT_EQ (value.asObject (), nullptr);
	EXPECT_EQ (value.asText16 (), nullptr);

	value.assign (u"text");
	EXPECT_EQ (value.asText8 (), nullptr);
	EXPECT_EQ (value.asNumber (), 0.0);

	TaggedValue none;
	EXPECT_EQ (none.typeFlags (), 0);
	EXPECT_EQ (none.asInteger (), 0);
}

//------------------------------------------------------------------------
// Ordering
//------------------------------------------------------------------------

TaggedValue integer (int64 v)
{
	TaggedValue value;
	value.assign (v);
	return value;
}

TaggedValue real (double v)
{
	TaggedValue value;
	value.assign (v);
	return value;
}

TaggedValue object (FUnknown* v)
{
	// The local value only borrows v. Whether the returned one also owns a reference depends on
	// whether the return copies it, so callers should count references only after the temporaries
	// have ended.
	TaggedValue value;
	value.assign (v);
	return value;
}

TEST (TaggedValue, CompareOrdersKindsThenValues)
{
	struct Case
	{
		TaggedValue a;
		TaggedValue b;
		// Expected sign of comparing a with b: -1 when a comes first, 1 when b does, 0 when they
		// rank equal.
		int32 sign;
	};
	// A kind outranks the value, so integer 5 comes before double 1.0. NAN is neither less nor
	// greater than 1.0, which is why it ends as 0; such values give no dependable sort order.
	const Case cases[] = {
	    {integer (5), real (1.0), -1},  // kinds first: integer (1) before double (2)
	    {TaggedValue (u"a"), TaggedValue ("z"), 1},  // 16-bit text (32) after 8-bit (4)
	    {TaggedValue (), integer (0), -1},
	    {integer (-1), integer (1), -1},
	    {integer (INT64_MIN), integer (INT64_MAX), -1},
	    {integer (7), integer (7), 0},
	    {real (2.5), real (-2.5), 1},
	    {real (NAN), real (1.0), 0},  // unordered counts as equal
	    {TaggedValue ("abc"), TaggedValue ("ABD"), -1},  // case-insensitive
	    {TaggedValue ("Take"), TaggedValue ("take"), 0},
	    {TaggedValue (static_cast<const char8*> (nullptr)), TaggedValue ("a"), 1},  // null texts last
	    {TaggedValue ("a"), TaggedValue (static_cast<const char8*> (nullptr)), -1},
	    {TaggedValue (static_cast<const char8*> (nullptr)), TaggedValue (static_cast<const char8*> (nullptr)), 0},
	    {TaggedValue (u"\u00E9a"), TaggedValue (u"\u00E9B"), -1},
	    {TaggedValue (u"ABC"), TaggedValue (u"abc"), 0},
	    {TaggedValue (static_cast<const char16*> (nullptr)), TaggedValue (u""), 1},
	    {TaggedValue (), TaggedValue (), 0},
	};
	for (const Case& c : cases)
	{
		int32 result = TaggedValue::compare (c.a, c.b);
		// The comparison promises a sign and no fixed size, so its result is reduced to -1, 0 or 1
		// before the check.
		EXPECT_EQ ((result > 0) - (result < 0), c.sign) << "types " << c.a.typeFlags () << "/" << c.b.typeFlags ();
	}

	// The owner bit plays no part in the kind.
	TaggedValue source ("abc");
	// Copying sets the owner bit on this side only. If it counted as part of the kind, the two
	// texts would differ before their characters were looked at.
	TaggedValue owned (source);
	ASSERT_TRUE (owned.holdsOwnCopy ());
	EXPECT_EQ (TaggedValue::compare (owned, TaggedValue ("ABC")), 0);
}

TEST (TaggedValue, CompareOrdersObjects)
{
	OrderedObject* low = new OrderedObject (1);
	OrderedObject* high = new OrderedObject (2);
	// It cannot be asked for a framework comparison, so it ranks by that fact alone.
	FObject* plain = new FObject;  // not a framework object

	FUnknown* lowUnknown = static_cast<FUnknown*> (low);
	FUnknown* highUnknown = static_cast<FUnknown*> (high);
	FUnknown* plainUnknown = static_cast<FUnknown*> (plain);
	EXPECT_LT (TaggedValue::compare (object (lowUnknown), object (highUnknown)), 0);
	EXPECT_GT (TaggedValue::compare (object (highUnknown), object (lowUnknown)), 0);
	EXPECT_EQ (TaggedValue::compare (object (lowUnknown), object (lowUnknown)), 0);
	// Null objects come first, objects that are no framework objects last.
	EXPECT_LT (TaggedValue::compare (object (nullptr), object (lowUnknown)), 0);
	EXPECT_GT (TaggedValue::compare (object (lowUnknown), object (nullptr)), 0);
	EXPECT_GT (TaggedValue::compare (object (plainUnknown), object (highUnknown)), 0);
	EXPECT_LT (TaggedValue::compare (object (highUnknown), object (plainUnknown)), 0);
	// Two such objects have nothing to be ordered by and count as equal, although they are
	// different instances.
	FObject* otherPlain = new FObject;
	EXPECT_EQ (TaggedValue::compare (object (plainUnknown), object (otherPlain)), 0);

	// The queries made on the way leave the counts as they were.
	EXPECT_EQ (low->getRefCount (), 1);
	EXPECT_EQ (plain->getRefCount (), 1);
	otherPlain->release ();
	plain->release ();
	high->release ();
	low->release ();
}

TEST (TaggedValue, PlainFrameworkObjectsOrderByCmObjectDefault)
{
	CmObject* a = new CmObject;
	CmObject* b = new CmObject;
	// Either object may come first, so the test fixes no direction. It asks that two distinct
	// objects never compare equal and that swapping them only flips the sign.
	int32 ab = TaggedValue::compare (object (a), object (b));
	int32 ba = TaggedValue::compare (object (b), object (a));
	EXPECT_NE (ab, 0);
	EXPECT_EQ (ab, -ba);
	a->release ();
	b->release ();
}

//------------------------------------------------------------------------
// Texts and tagged values
//------------------------------------------------------------------------

TEST (StringVariant, FromVariantByKind)
{
	// Starts wide and is reused, so each step also shows what a conversion does to the earlier
	// content and width.
	String s (u"old");
	EXPECT_TRUE (s.fromVariant (integer (42)));
	EXPECT_EQ (taggedWide (s), u"42");
	EXPECT_TRUE (s.fromVariant (real (-2.5)));
	EXPECT_EQ (taggedWide (s), u"-2.5");
	// Texts bring their own width along, so the wide String turns narrow here and wide again with
	// the next text.
	EXPECT_TRUE (s.fromVariant (TaggedValue ("narrow")));
	EXPECT_FALSE (s.isWideString ());
	EXPECT_EQ (taggedNarrow (s), "narrow");
	EXPECT_TRUE (s.fromVariant (TaggedValue (u"wide")));
	EXPECT_TRUE (s.isWideString ());
	// A null text still counts as a text: the call succeeds and the result is empty, unlike for an
	// object or an empty value below.
	EXPECT_TRUE (s.fromVariant (TaggedValue (static_cast<const char8*> (nullptr))));
	EXPECT_TRUE (s.isEmpty ());

	// Owned values read the same.
	TaggedValue source ("copy");
	TaggedValue ownedText (source);
	ASSERT_TRUE (ownedText.holdsOwnCopy ());
	EXPECT_TRUE (s.fromVariant (ownedText));
	EXPECT_EQ (taggedNarrow (s), "copy");

	// Anything else empties the text and keeps its width.
	FObject* o = new FObject;
	// The String was narrow after the last step. Making it wide again gives the width check below
	// something to show.
	s = u"before";
	EXPECT_FALSE (s.fromVariant (object (o)));
	EXPECT_TRUE (s.isEmpty ());
	// Emptying leaves no buffer behind, so code that reads the raw pointer must expect null.
	EXPECT_EQ (s.rawBuffer (), nullptr);
	EXPECT_TRUE (s.isWideString ());
	EXPECT_FALSE (s.fromVariant (TaggedValue ()));
	o->release ();

	String fromNumber (integer (7));  // wide for numbers
	EXPECT_TRUE (fromNumber.isWideString ());
	EXPECT_EQ (taggedWide (fromNumber), u"7");
	String fromFloat (real (3.0));
	EXPECT_EQ (taggedWide (fromFloat), u"3.0");
}

TEST (StringVariant, ToVariantBorrowsTheText)
{
	String s ("narrow");
	TaggedValue value;
	s.toVariant (value);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText8);
	EXPECT_FALSE (value.holdsOwnCopy ());
	// The value points straight into the String's buffer. It may be used only as long as the
	// String lives and is not changed.
	EXPECT_EQ (value.asText8 (), s.rawBuffer ());
	value.empty ();
	EXPECT_EQ (taggedNarrow (s), "narrow");

	// The value is reused for a view of a literal, so it must take on the new kind as well as the
	// new pointer.
	ConstString w (u"view");
	w.toVariant (value);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText16);
	EXPECT_EQ (value.asText16 (), w.rawBuffer ());

	String empty;
	empty.toVariant (value);  // the shared empty text, never null
	ASSERT_NE (value.asText16 (), nullptr);
	EXPECT_EQ (value.asText16 ()[0], 0);
}

TEST (StringVariant, PassToVariantMovesTheBuffer)
{
	String s (u"moved");
	// Noted before the move, because the String no longer has the buffer afterwards. The same
	// address in the value shows that nothing was copied.
	const void* buffer = s.rawBuffer ();
	TaggedValue value (u"previous");
	s.passToVariant (value);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText16);
	EXPECT_TRUE (value.holdsOwnCopy ());
	EXPECT_EQ (value.asText16 (), buffer);
	// The String must let go of the buffer, or both sides would free it.
	EXPECT_EQ (s.rawBuffer (), nullptr);
	EXPECT_EQ (s.length (), 0);

	String n ("bytes");
	n.passToVariant (value);  // the old owned text is freed first
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText8);
	EXPECT_TRUE (value.holdsOwnCopy ());
	EXPECT_STREQ (value.asText8 (), "bytes");

	// An empty text has no buffer to hand over, so the value gets a borrowed empty text instead.
	// It is still not null and keeps the narrow kind, and the owned "bytes" is replaced.
	String empty ("");
	empty.passToVariant (value);
	EXPECT_EQ (value.typeFlags (), TaggedValue::kText8);
	EXPECT_FALSE (value.holdsOwnCopy ());
	EXPECT_STREQ (value.asText8 (), "");
}

TEST (StringVariant, ViewOfAValue)
{
	TaggedValue narrowValue ("abc");
	ConstString n (narrowValue);
	EXPECT_FALSE (n.isWideString ());
	EXPECT_EQ (n.length (), 3);
	// The view uses the value's own pointer, so the value has to outlive it.
	EXPECT_EQ (n.rawBuffer (), narrowValue.asText8 ());

	TaggedValue source (u"wide");
	// The copy carries the owner bit, which must not keep the view from recognising the text kind.
	TaggedValue owned (source);
	ConstString w (owned);
	EXPECT_TRUE (w.isWideString ());
	EXPECT_EQ (taggedWide (w), u"wide");

	// A view cannot format a number, as it has no buffer to write to. It comes out narrow and
	// empty, whereas a String built from an integer holds the digits.
	ConstString other (integer (5));
	EXPECT_FALSE (other.isWideString ());
	EXPECT_TRUE (other.isEmpty ());
}

TEST (StringVariant, StoreAndRestoreOneText)
{
	TRefHolder<FAttributes> list (new FAttributes, false);
	String source (u"Lead Vocals");
	EXPECT_TRUE (source.storeAttribute (list, "name"));
	EXPECT_TRUE (ConstString ("x").storeAttribute (list, "narrow"));
	ASSERT_NE (list->getStringPtr ("name"), nullptr);
	EXPECT_NE (static_cast<const void*> (list->getStringPtr ("name")), source.rawBuffer ());  // the list took its own copy

	String restored ("before");
	EXPECT_TRUE (restored.restoreAttribute (list, "name"));
	EXPECT_TRUE (restored.isWideString ());
	EXPECT_EQ (taggedWide (restored), u"Lead Vocals");
	// Restoring copies as well, so the list may change or go away without affecting the String.
	EXPECT_NE (restored.rawBuffer (), static_cast<const void*> (list->getStringPtr ("name")));

	// A missing name leaves the text as it was.
	EXPECT_FALSE (restored.restoreAttribute (list, "missing"));
	EXPECT_EQ (taggedWide (restored), u"Lead Vocals");
	// A null list is reported as a failure and, like a missing name, leaves the text alone.
	EXPECT_FALSE (restored.restoreAttribute (nullptr, "name"));
	EXPECT_EQ (taggedWide (restored), u"Lead Vocals");

	// An attribute need not be a text: an integer is turned into its digits on the way out.
	list->setInt64 ("count", 12);
	EXPECT_TRUE (restored.restoreAttribute (list, "count"));
	EXPECT_EQ (taggedWide (restored), u"12");

	EXPECT_FALSE (restored.storeAttribute (nullptr, "name"));
}

TEST (StringVariant, AttributeAccessInterfaceIdentifier)
{
	// Room for 32 hex digits and the closing zero.
	char8 text[33];
	IAttributeAccess::iid.toString (text);
	// The expected text is spelled out so that an accidental change of the identifier is noticed:
	// code that asks for the interface by the old value would no longer find it.
	EXPECT_STREQ (text, "FA1E32F9CA6D46F5A982F956B1191B58");
}

} // namespace

} // namespace ftaggedvalue_test
