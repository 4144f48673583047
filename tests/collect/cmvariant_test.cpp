/*
 * Checks a variant that holds a number, a narrow or wide text, an object or nothing, and the
 * expression trees that compute with such variants. An owner bit beside the type says whether the
 * variant must free its text or release its object; setters may borrow, while copying a variant
 * duplicates what it points to. Values pass to and from tagged values and into value objects, each
 * way with its own ownership rule. In the trees, nodes own their operands, evaluate them into a
 * result supplied by the caller and hand an opaque context down to the leaves.
 */
#include "collect/cmvariant.h"

#include "collect/cmstring.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"
#include "base/ftaggedvalue.h"
#include "gui/app/uvalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cmvariant_test {

namespace {

// The text of a String in UTF-8 for readable failures (ASCII in these tests).
std::string narrow (const String& text)
{
	// makeNarrow converts in place, so it works on a copy and the caller's text stays as it was.
	// The check for null matters because a std::string must not be built from a null pointer.
	String copy (text);
	copy.makeNarrow ();
	return copy.text8 () ? copy.text8 () : "";
}

std::string printed (const CmVariant& v)
{
	String text;
	// The marker keeps a variant without a text form apart from one whose text is empty.
	return v.toString (text) ? narrow (text) : "<none>";
}

CmVariant text8 (const char8* text)
{
	CmVariant v;
	// With false the text is borrowed, so it has to outlive the variant; the callers pass literals
	// or null.
	v.setText8 (text, false);
	return v;
}

// Takes the way through a tagged value so that numbers beyond 32 bits arrive whole.
CmVariant int64Variant (int64 number)
{
	TaggedValue tagged;
	tagged.assign (number);
	CmVariant v;
	v.setFromTaggedValue (tagged);
	return v;
}

struct Holder: TRefHolder<CmObject>
{
	// Takes over the reference a new object starts with, so its count is 1 as long as nobody else
	// holds it. Tests rely on this when they compare reference counts.
	explicit Holder (CmObject* object) : TRefHolder<CmObject> (object, false) {}
};

CmVariant holding (CmObject* object)
{
	CmVariant v;
	// The object is only borrowed and no reference is added, so a Holder in the test must keep it
	// alive. A null object still gives the type kObject, which is different from an empty variant.
	v.setObject (static_cast<FObject*> (object));
	return v;
}

} // namespace

//------------------------------------------------------------------------
// Types, ownership and conversion
//------------------------------------------------------------------------

TEST (CmVariant, PrintsEachTypeInItsForm)
{
	// The holders stand before the table so that they are destroyed after the variants that borrow
	// from them.
	Holder string (new CmString ("On the list"));
	Holder plain (new CmObject);
	// Doubles print with two decimals, rounded, so -0.126 becomes -0.13. An object prints only if
	// it has a text to give: the string does, a plain CmObject does not.
	struct Case
	{
		CmVariant value;
		std::string expected;
	} cases[] = {
		{CmVariant (-7), "-7"},
		{int64Variant (5000000000LL), "5000000000"},
		{CmVariant (2.5), "2.50"},
		{CmVariant (-0.126), "-0.13"},
		{text8 ("narrow"), "narrow"},
		{CmVariant (u"wide"), "wide"},
		{holding (string), "On the list"},
		{holding (plain), "<none>"},
		{holding (nullptr), "<none>"},
		{CmVariant (), "<none>"},
	};
	for (const Case& c : cases)
		EXPECT_EQ (printed (c.value), c.expected);

	// When there is no text form the target must be left as it was, not cleared.
	String untouched ("kept");
	EXPECT_FALSE (CmVariant ().toString (untouched));
	EXPECT_EQ (narrow (untouched), "kept");

	String wide;
	CmVariant (u"x").toString (wide);
	EXPECT_TRUE (wide.isWideString ());
}

TEST (CmVariant, ReadsEveryTypeAsANumber)
{
	Holder string (new CmString ("12"));
	// Fractions are cut toward zero, so -2.7 reads as -2. A text is read from its start as far as
	// it is a number: " 42x" gives 42 and "x42" gives 0. An object counts 0 even if its text is
	// "12", because number reading does not ask objects for their text.
	struct Case
	{
		CmVariant value;
		int64 integer;
		double number;
	} cases[] = {
		{CmVariant (-2.7), -2, -2.7},
		{CmVariant (9), 9, 9.0},
		{text8 (" 42x"), 42, 42.0},
		{text8 ("x42"), 0, 0.0},
		{text8 ("2.5"), 2, 2.5},
		{text8 (nullptr), 0, 0.0},
		{text8 ("-9000000000"), -9000000000LL, -9e9},
		{CmVariant (u"17"), 17, 17.0},
		{CmVariant (u"1,5"), 1, 1.5},  // the comma reads as the decimal point
		{CmVariant (u"none"), 0, 0.0},
		{holding (string), 0, 0.0},
		{CmVariant (), 0, 0.0},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (c.value.getInteger (), c.integer) << printed (c.value);
		EXPECT_DOUBLE_EQ (c.value.getFloat (), c.number) << printed (c.value);
		// Truth follows the integer reading, so a fraction between -1 and 1 is not true.
		EXPECT_EQ (c.value.isTrue (), c.integer != 0);
	}
}

TEST (CmVariant, BorrowsOrOwnsTextsAsAsked)
{
	char8 source[] = "abc";
	CmVariant v;
	v.setText8 (source, false);
	EXPECT_EQ (v.getType (), CmVariant::kText8);
	EXPECT_FALSE (v.isOwner ());
	EXPECT_TRUE (v.isText ());

	v.makeOwnCopy ();
	EXPECT_TRUE (v.isOwner ());
	// Changing the source shows that the variant now reads its own characters; a borrowed text
	// would print Xbc.
	source[0] = 'X';
	EXPECT_EQ (printed (v), "abc");

	char16 wide[] = u"w";
	v.setText16 (wide, true);
	EXPECT_EQ (v.getType (), CmVariant::kText16);
	EXPECT_TRUE (v.isOwner ());
	// With true the text is duplicated inside the setter, so the pointer differs and the later
	// change to wide is not seen.
	EXPECT_NE (v.getText16 (), wide);
	wide[0] = u'z';
	EXPECT_EQ (std::u16string (v.getText16 ()), u"w");

	// A null text is never copied or owned.
	v.setText16 (nullptr, true);
	EXPECT_FALSE (v.isOwner ());
	EXPECT_EQ (std::u16string (v.getText16 ()), u"");
	v.makeOwnCopy ();
	EXPECT_FALSE (v.isOwner ());

	// The text form is only given for a 16-bit text.
	EXPECT_EQ (std::u16string (text8 ("abc").getText16 ()), u"");
}

TEST (CmVariant, OwnsAnObjectOnlyWithTheOwnerBit)
{
	Holder object (new CmString ("o"));
	{
		CmVariant v = holding (object);
		EXPECT_EQ (v.getType (), CmVariant::kObject);
		EXPECT_EQ (v.getObject (), object.get ());
		EXPECT_EQ (object->getRefCount (), 1);  // borrowed
		// setOwner only sets the bit and adds no reference, so the test adds the one that the
		// variant will release. The count is 2 until the block ends and 1 afterwards.
		v.setOwner (true);
		object->addRef ();
		EXPECT_EQ (v.getType (), CmVariant::kObject);  // the owner bit is not part of the type
	}
	EXPECT_EQ (object->getRefCount (), 1);  // the owned reference went with the variant

	CmVariant v = holding (object);
	// Asked with a class, the variant gives its object for the object's own class or a base of it,
	// and null for an unrelated one.
	EXPECT_EQ (v.getObject (CmString::classID ()), object.get ());
	EXPECT_EQ (v.getObject (CmObject::classID ()), object.get ());
	EXPECT_EQ (v.getObject (CmVariant::classID ()), nullptr);
	EXPECT_EQ (CmVariant (3).getObject (), nullptr);
}

TEST (CmVariant, SetObjectFindsTheFrameworkObjectBehindAnInterface)
{
	Holder string (new CmString ("s"));
	IString* face = static_cast<CmString*> (string.get ());
	CmVariant v;
	// Only an interface pointer is passed in, yet the variant finds the CmObject that implements
	// it and borrows that without a wrapper.
	v.setObject (face);
	EXPECT_EQ (v.getObject (), string.get ());
	EXPECT_FALSE (v.isOwner ());
	EXPECT_EQ (string->getRefCount (), 1);

	// An object outside the collections layer is held by a wrapper the variant owns.
	FObject outside;
	v.setObject (&outside);
	EXPECT_EQ (v.getType (), CmVariant::kObject);
	ASSERT_NE (v.getObject (), nullptr);
	EXPECT_TRUE (v.getObject ()->isKindOf ("CmDelegatingUnknown"));
	EXPECT_TRUE (v.isOwner ());
	// One reference is the object's own from its construction, the other belongs to the wrapper.
	EXPECT_EQ (outside.getRefCount (), 2);
	// This has to happen before the scope ends. Since outside is declared after v it is destroyed
	// first, and v would still own a wrapper that refers to it. Dropping the wrapper gives its
	// reference back.
	v.setObject (nullptr);
	EXPECT_EQ (outside.getRefCount (), 1);
	EXPECT_EQ (v.getType (), CmVariant::kObject);
	EXPECT_EQ (v.getObject (), nullptr);
}

TEST (CmVariant, CopiesDuplicateTextsAndCloneObjects)
{
	Holder object (new ContainerValue (4));
	char8 source[] = "abc";
	CmVariant texts;
	texts.setText8 (source, false);
	// Copying a borrowing variant makes an owning one, so the copy does not depend on the lifetime
	// of source.
	CmVariant copy (texts);
	EXPECT_TRUE (copy.isOwner ());
	source[0] = 'X';
	EXPECT_EQ (printed (copy), "abc");

	CmVariant original = holding (object);
	CmVariant assigned;
	// Assignment clones the object and does not share it. The original's count therefore stays 1,
	// and the two objects are equal but distinct.
	assigned = original;
	ASSERT_NE (assigned.getObject (), nullptr);
	EXPECT_NE (assigned.getObject (), object.get ());
	EXPECT_TRUE (assigned.isOwner ());
	EXPECT_TRUE (assigned.getObject ()->isEqual (object));
	EXPECT_EQ (object->getRefCount (), 1);

	Holder cloned (original.clone ());
	CmVariant* clonedVariant = castToCmVariant (cloned);
	ASSERT_NE (clonedVariant, nullptr);
	EXPECT_NE (clonedVariant->getObject (), object.get ());

	// Numbers and null pointers carry their bits, never the owner bit.
	CmVariant number (2.5);
	// A number has nothing to free, so the bit is set here only to show that a copy drops it.
	number.setOwner (true);
	CmVariant numberCopy (number);
	EXPECT_FALSE (numberCopy.isOwner ());
	EXPECT_EQ (numberCopy.getFloat (), 2.5);

	CmVariant& same = assigned;
	// Assigning a variant to itself must not release the object before it has been cloned.
	assigned = same;
	EXPECT_TRUE (assigned.getObject ()->isEqual (object));
}

//------------------------------------------------------------------------
// Equality and order
//------------------------------------------------------------------------

TEST (CmVariant, EqualsAcrossTypes)
{
	Holder a (new CmString ("same"));
	Holder b (new CmString ("same"));
	Holder c (new CmString ("other"));
	// Two texts compare character by character whatever their width, so "10.0" and "10" differ
	// although both read as 10. With a number on one side the other is read as a number. A null
	// text equals an empty one, an empty variant equals only another empty one here, and two null
	// objects are not equal. 0x100000001 has 1 in its low 32 bits, so a comparison cut to 32 bits
	// would wrongly match.
	struct Case
	{
		CmVariant a, b;
		bool equal;
	} cases[] = {
		{CmVariant (3), CmVariant (3.0), true},
		{text8 ("10"), CmVariant (u"10"), true},
		{CmVariant (u"10"), CmVariant (10), true},
		{text8 ("10.0"), CmVariant (u"10"), false},  // texts compare as texts
		{CmVariant (u"abc"), CmVariant (u"ABC"), false},
		{CmVariant (u"abc"), CmVariant (0), true},  // no number reads as 0
		{CmVariant (), CmVariant (), true},
		{CmVariant (), CmVariant (0), false},
		{CmVariant (0), CmVariant (), false},
		{text8 (nullptr), text8 (""), true},
		{text8 (""), text8 (nullptr), true},
		{text8 (nullptr), text8 ("a"), false},
		{text8 ("a"), text8 (nullptr), false},
		{text8 ("a"), text8 ("a"), true},
		{CmVariant (0.5), CmVariant (0.5), true},
		{int64Variant (0x100000001LL), CmVariant (1), false},  // all 64 bits count
		{holding (a), holding (b), true},
		{holding (a), holding (c), false},
		{holding (nullptr), holding (nullptr), false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (c.a.equals (c.b), c.equal) << printed (c.a) << " with " << printed (c.b);
}

TEST (CmVariant, ComparesNumbersExactlyAndTextsByText)
{
	Holder small (new ContainerValue (2));
	Holder big (new ContainerValue (9));
	// As texts "9" comes after "10", because '9' is greater than '1', while the numbers 9 and 10
	// order the other way. A number on one side makes the comparison numeric, as with "7" and 6.
	// For two objects the answer is passed on as it is: 9 and 2 give their difference, 7, not 1.
	struct Case
	{
		CmVariant a, b;
		int32 order;  // the sign, or the exact value where exact is set
		bool exact;
	} cases[] = {
		{CmVariant (u"9"), CmVariant (u"10"), 1, false},
		{CmVariant (9), CmVariant (10), -1, true},
		{CmVariant (10), CmVariant (9), 1, true},
		{CmVariant (2.5), CmVariant (2), 1, true},
		{CmVariant (4), CmVariant (4.0), 0, true},
		{text8 ("b"), text8 ("a"), 1, true},
		{text8 ("a"), text8 ("zz"), -1, true},
		{text8 ("a"), CmVariant (u"b"), -1, false},
		{text8 (nullptr), text8 ("5"), -1, true},  // null texts go by their numbers
		{CmVariant (), CmVariant (1), -1, true},
		{CmVariant (), CmVariant (), 0, true},
		{holding (big), holding (small), 7, true},  // the object's own answer
		{CmVariant (u"7"), CmVariant (6), 1, true},
	};
	for (const Case& c : cases)
	{
		int32 order = c.a.compareTo (c.b);
		if (c.exact)
			EXPECT_EQ (order, c.order) << printed (c.a) << " with " << printed (c.b);
		else
			EXPECT_EQ ((order > 0) - (order < 0), c.order) << printed (c.a) << " with " << printed (c.b);
	}
}

TEST (CmVariant, AnswersAsACollectionElement)
{
	Holder three (new CmVariant (3));
	Holder threeAgain (new CmVariant (3.0));
	Holder four (new CmVariant (4));
	Holder string (new CmString ("3"));

	EXPECT_TRUE (three->isEqual (threeAgain));
	EXPECT_FALSE (three->isEqual (four));
	// The string's text is 3, but equality as a collection element does not look at the value of
	// anything that is not a variant.
	EXPECT_FALSE (three->isEqual (string));  // not a variant: identity
	EXPECT_EQ (three->compare (four), -1);
	// The qualified call bypasses the override, so this checks that comparing with another class
	// falls back to the order of the base class.
	EXPECT_EQ (three->compare (string), three->CmObject::compare (string));

	EXPECT_EQ (castToCmVariant (three), three.get ());
	EXPECT_EQ (castToCmVariant (string), nullptr);
	EXPECT_EQ (castToCmVariant (nullptr), nullptr);

	EXPECT_TRUE (three->isKindOf ("CmVariant"));
	EXPECT_TRUE (three->isKindOf ("CmObject"));
	MetaClass* record = ClassFactory::instance ()->findByName ("CmVariant");
	ASSERT_NE (record, nullptr);
	EXPECT_EQ (record->getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (record->getVersion (), 0);
	// Creation by name needs the registered class record and yields an empty variant.
	TRefHolder<FUnknown> created (ClassFactory::instance ()->createInstance ("CmVariant"), false);
	CmVariant* variant = castToCmVariant (castToCmObject (created));
	ASSERT_NE (variant, nullptr);
	EXPECT_EQ (variant->getType (), CmVariant::kEmpty);
}

//------------------------------------------------------------------------
// Tagged values
//------------------------------------------------------------------------

TEST (CmVariant, ToTaggedValueBorrowsTextsAndOwnsObjects)
{
	const char8* narrowText = "n";
	CmVariant n = text8 (narrowText);
	TaggedValue t = n.toTaggedValue ();
	EXPECT_EQ (t.typeFlags (), TaggedValue::kText8);
	// The very same pointer is handed out, so the tagged value is valid only as long as the text
	// it borrows.
	EXPECT_EQ (t.asText8 (), narrowText);
	EXPECT_FALSE (t.holdsOwnCopy ());

	CmVariant w (u"w");
	TaggedValue tw = w.toTaggedValue ();
	EXPECT_EQ (tw.typeFlags (), TaggedValue::kText16);
	EXPECT_EQ (tw.asText16 (), w.getText16 ());
	EXPECT_FALSE (tw.holdsOwnCopy ());

	EXPECT_EQ (CmVariant (-5).toTaggedValue ().asInteger (), -5);
	EXPECT_EQ (CmVariant (-5).toTaggedValue ().typeFlags (), TaggedValue::kInteger);
	EXPECT_EQ (CmVariant (0.25).toTaggedValue ().asDouble (), 0.25);
	EXPECT_EQ (CmVariant (0.25).toTaggedValue ().typeFlags (), TaggedValue::kFloat);
	EXPECT_EQ (CmVariant ().toTaggedValue ().typeFlags (), TaggedValue::kEmpty);
	EXPECT_EQ (holding (nullptr).toTaggedValue ().typeFlags (), TaggedValue::kEmpty);

	Holder object (new CmString ("o"));
	{
		// The variant is a temporary that is gone after this statement, so the tagged value has to
		// hold a reference of its own. Together with the holder that makes 2, and the end of the
		// block takes it back to 1.
		TaggedValue owning = holding (object).toTaggedValue ();
		EXPECT_EQ (owning.typeFlags (), TaggedValue::kObject);
		EXPECT_TRUE (owning.holdsOwnCopy ());
		EXPECT_EQ (object->getRefCount (), 2);
	}
	EXPECT_EQ (object->getRefCount (), 1);
}

TEST (CmVariant, StoreInTaggedValueFollowsTheTargetsOwnership)
{
	const char8* text = "text";
	CmVariant v = text8 (text);

	TaggedValue borrowing;
	// Whether the text is borrowed or duplicated depends on the target's state before the call. A
	// fresh tagged value owns nothing and so receives the bare pointer.
	v.storeInTaggedValue (borrowing);
	EXPECT_EQ (borrowing.asText8 (), text);
	EXPECT_FALSE (borrowing.holdsOwnCopy ());

	TaggedValue before ("before");
	// A tagged value built from a literal only borrows it; copying that one is how the test gets a
	// target that owns its content.
	TaggedValue owning (before);  // a copy owns its text
	ASSERT_TRUE (owning.holdsOwnCopy ());
	v.storeInTaggedValue (owning);
	EXPECT_NE (owning.asText8 (), text);
	EXPECT_STREQ (owning.asText8 (), "text");
	EXPECT_TRUE (owning.holdsOwnCopy ());

	// A null text becomes an empty copy when owned.
	TaggedValue beforeWide (u"before");
	TaggedValue owningWide (beforeWide);
	CmVariant nullWide;
	nullWide.setText16 (nullptr, false);
	nullWide.storeInTaggedValue (owningWide);
	ASSERT_NE (owningWide.asText16 (), nullptr);
	EXPECT_EQ (owningWide.asText16 ()[0], 0);
	EXPECT_TRUE (owningWide.holdsOwnCopy ());

	Holder object (new CmString ("o"));
	TaggedValue owningForObject (before);
	// The object gets a reference of its own even though the target held a text before. The
	// temporary variant only borrowed, so the count is the holder's 1 plus the target's 1.
	holding (object).storeInTaggedValue (owningForObject);
	EXPECT_EQ (owningForObject.typeFlags (), TaggedValue::kObject);
	EXPECT_EQ (object->getRefCount (), 2);
	owningForObject.empty ();
	EXPECT_EQ (object->getRefCount (), 1);

	// A null object leaves the value; an empty variant empties it.
	TaggedValue kept;
	kept.assign (int64 (8));
	// Storing a null object is no way to clear a target: the 8 stays. Only an empty variant
	// empties it.
	holding (nullptr).storeInTaggedValue (kept);
	EXPECT_EQ (kept.asInteger (), 8);
	CmVariant ().storeInTaggedValue (kept);
	EXPECT_EQ (kept.typeFlags (), TaggedValue::kEmpty);

	CmVariant (1.5).storeInTaggedValue (kept);
	EXPECT_EQ (kept.asDouble (), 1.5);
}

TEST (CmVariant, SetFromTaggedValueCopiesTextsAndTakesOwnedObjects)
{
	const char16* wide = u"wide";
	CmVariant v;
	// The tagged value is a temporary, and a text it lends need not last, so the variant takes a
	// copy and owns it.
	v.setFromTaggedValue (TaggedValue (wide));
	EXPECT_EQ (v.getType (), CmVariant::kText16);
	EXPECT_TRUE (v.isOwner ());
	EXPECT_NE (v.getText16 (), wide);
	EXPECT_EQ (std::u16string (v.getText16 ()), u"wide");

	v.setFromTaggedValue (TaggedValue ("narrow"));
	EXPECT_EQ (v.getType (), CmVariant::kText8);
	EXPECT_TRUE (v.isOwner ());
	EXPECT_EQ (printed (v), "narrow");

	TaggedValue number;
	number.assign (2.75);
	v.setFromTaggedValue (number);
	EXPECT_EQ (v.getType (), CmVariant::kFloat);
	EXPECT_EQ (v.getFloat (), 2.75);

	Holder object (new CmString ("o"));
	TaggedValue borrowed;
	borrowed.assign (static_cast<FUnknown*> (static_cast<FObject*> (object.get ())));
	// A tagged value that does not own its object passes it on as borrowed: no reference is added
	// and the owner bit stays off.
	v.setFromTaggedValue (borrowed);
	EXPECT_EQ (v.getObject (), object.get ());
	EXPECT_FALSE (v.isOwner ());
	EXPECT_EQ (object->getRefCount (), 1);

	TaggedValue owned (borrowed);  // a copy holds a reference
	EXPECT_EQ (object->getRefCount (), 2);
	// The three references are those of the holder, of owned and of the variant. The variant adds
	// its own and does not take the one from owned, so clear brings the count down to 2 only.
	v.setFromTaggedValue (owned);
	EXPECT_TRUE (v.isOwner ());
	EXPECT_EQ (object->getRefCount (), 3);
	v.clear ();
	EXPECT_EQ (object->getRefCount (), 2);

	v.setFromTaggedValue (TaggedValue ());
	EXPECT_EQ (v.getType (), CmVariant::kEmpty);
	EXPECT_TRUE (v.equals (CmVariant ()));
}

TEST (CmVariant, RoundTripsThroughATaggedValue)
{
	// The values include an integer beyond 32 bits, a double that must survive to its last digit
	// and texts with a character outside ASCII, where a loss in conversion would show.
	std::vector<CmVariant> values;
	values.emplace_back (-123456);
	values.push_back (int64Variant (-4000000000LL));
	values.emplace_back (3.141592653589793);
	values.push_back (text8 ("n\xe4rrow"));
	values.emplace_back (u"w\u00fcde");
	values.emplace_back ();
	for (const CmVariant& original : values)
	{
		CmVariant back;
		// The temporary tagged value borrows the original's text, which stays valid because the
		// vector outlives the call, and the new variant copies it before the temporary ends.
		back.setFromTaggedValue (original.toTaggedValue ());
		EXPECT_EQ (back.getType (), original.getType ());
		EXPECT_TRUE (back.equals (original)) << printed (original);
	}
}

//------------------------------------------------------------------------
// Value objects
//------------------------------------------------------------------------

TEST (CmVariant, StoreInValueUsesTheValuesSetters)
{
	Holder on (new CmString ("On"));
	struct Case
	{
		CmVariant variant;
		// An integer counts as on if its low 32 bits are not 0. A double is cut first: 0.9 becomes
		// 0 and -1.5 becomes -1, which is on. A text must match "On" exactly, so "on" switches
		// off.
		int32 plain;  // what a plain on/off value reads afterwards
	} cases[] = {
		{CmVariant (5), 1},
		{int64Variant (0x100000000LL), 0},  // the low 32 bits are 0
		{CmVariant (0.9), 0},              // truncated toward zero
		{CmVariant (-1.5), 1},
		{CmVariant (u"On"), 1},
		{CmVariant (u"on"), 0},
		{text8 ("On"), 1},
		{holding (on), 1},  // the text form
		{CmVariant (), 0},
	};
	for (const Case& c : cases)
	{
		Holder value (new UValue);
		// The value starts at the opposite of what is expected, so a call that changes nothing
		// fails the test.
		static_cast<UValue*> (value.get ())->setIntValue (1 - c.plain);
		c.variant.storeInValue (static_cast<UValue*> (value.get ()));
		EXPECT_EQ (static_cast<UValue*> (value.get ())->getIntValue (), c.plain) << printed (c.variant);
	}

	TRefHolder<UFloatValue> number (new UFloatValue (0.f, 10.f), false);
	// 2.75 can be held exactly in a float, which allows the plain comparison, and it lies inside
	// the value's range of 0 to 10.
	CmVariant (2.75).storeInValue (number);
	EXPECT_EQ (number->getFloatValue (), 2.75f);  // a float value keeps the fraction
	CmVariant (7).storeInValue (number);
	EXPECT_EQ (number->getFloatValue (), 7.f);
	// A null target must simply be ignored; the test passes if the call returns.
	CmVariant (3).storeInValue (nullptr);
}

//------------------------------------------------------------------------
// Expression trees
//------------------------------------------------------------------------

namespace {

// A leaf that gives its value and notes its name in the context's log.
class LoggingLeaf: public CmVariantExpression
{
public:
	// The optional counter is raised by the destructor, which lets a test see when a tree frees
	// its leaves.
	LoggingLeaf (const char8* name, const CmVariant& value, int32* destroyed = nullptr)
	: name (name), value (value), destroyed (destroyed)
	{}
	~LoggingLeaf () override
	{
		if (destroyed)
			(*destroyed)++;
	}
	CmVariant& evaluate (CmVariant& result, void* context) override
	{
		// The context arrives as an untyped pointer, so whoever evaluates a tree with these leaves
		// must pass a std::string or null.
		if (context)
			static_cast<std::string*> (context)->append (name);
		result = value;
		return result;
	}
	void getText (String& text) override { text.assign (name); }
	// The clone shares the counter, so destroyed leaves are counted across a tree and its copies.
	CmVariantExpression* clone () override { return new LoggingLeaf (name, value, destroyed); }
	void accept (CmVariantExpressionVisitor&) override {}

	const char8* name;
	CmVariant value;
	int32* destroyed;
};

CmVariant evaluated (CmVariantExpression& node)
{
	CmVariant result;
	node.evaluate (result, nullptr);
	return result;
}

std::string textOf (CmVariantExpression& node)
{
	String text;
	node.getText (text);
	return narrow (text);
}

} // namespace

TEST (CmVariantOperator, EvaluatesEachOperator)
{
	Holder small (new ContainerValue (2));
	Holder big (new ContainerValue (9));
	// Codes 1 to 4 calculate in double, and a division by 0 gives 0.0, also when the divisor is a
	// text that reads as 0. Codes 5 to 10 answer with the integer 1 or 0. Greater and less accept
	// only a comparison result of exactly 1 or -1, so objects that differ by 7 satisfy neither.
	// Codes this operator does not evaluate give the integer 0.
	struct Case
	{
		CmVariant left;
		int32 code;
		CmVariant right;
		CmVariant expected;
	} cases[] = {
		{CmVariant (2), 1, CmVariant (3), CmVariant (5.0)},  // integers give a double
		{CmVariant (2), 2, CmVariant (3), CmVariant (-1.0)},
		{CmVariant (u"1,5"), 3, CmVariant (4), CmVariant (6.0)},
		{CmVariant (7), 4, CmVariant (2), CmVariant (3.5)},
		{CmVariant (7), 4, CmVariant (0), CmVariant (0.0)},
		{CmVariant (7), 4, CmVariant (u"zero"), CmVariant (0.0)},
		{CmVariant (3), 5, CmVariant (2.5), CmVariant (1)},
		{CmVariant (2), 5, CmVariant (2), CmVariant (0)},
		{CmVariant (2), 6, CmVariant (3), CmVariant (1)},
		{holding (big), 5, holding (small), CmVariant (0)},  // compare gave 7, not 1
		{holding (small), 6, holding (big), CmVariant (0)},
		{CmVariant (3), 7, CmVariant (3.0), CmVariant (1)},
		{CmVariant (u"a"), 7, CmVariant (u"A"), CmVariant (0)},
		{CmVariant (u"a"), 8, CmVariant (u"A"), CmVariant (1)},
		{CmVariant (1), 9, CmVariant (u"2"), CmVariant (1)},
		{CmVariant (1), 9, CmVariant (0.5), CmVariant (0)},  // 0.5 is not true
		{CmVariant (0), 10, CmVariant (3), CmVariant (1)},
		{CmVariant (0), 10, CmVariant (), CmVariant (0)},
		{CmVariant (1), 0, CmVariant (1), CmVariant (0)},
		{CmVariant (1), 13, CmVariant (1), CmVariant (0)},
		{CmVariant (u"a"), 12, CmVariant (u"b"), CmVariant (0)},  // joining is the text operator's
	};
	for (const Case& c : cases)
	{
		CmVariantOperator node (c.left, c.code, c.right);
		CmVariant result = evaluated (node);
		// The type is checked separately because equals works across types: an integer 5 would
		// pass as 5.0.
		EXPECT_EQ (result.getType (), c.expected.getType ()) << printed (c.left) << " " << c.code;
		EXPECT_TRUE (result.equals (c.expected))
		    << printed (c.left) << " " << c.code << " " << printed (c.right) << " gave " << printed (result);
	}
}

TEST (CmVariantOperator, EvaluatesTheRightOperandFirstAndPassesTheContextDown)
{
	CmVariantOperator sum (1);
	sum.setLeft (new LoggingLeaf ("L", CmVariant (1)));
	sum.setRight (new LoggingLeaf ("R", CmVariant (2)));
	std::string log;
	CmVariant result;
	EXPECT_EQ (&sum.evaluate (result, &log), &result);
	// The leaves append their names as they are evaluated, so the log records the order, right
	// before left.
	EXPECT_EQ (log, "RL");
	EXPECT_EQ (result.getFloat (), 3.0);

	// A missing operand leaves the integer 0 and evaluates nothing.
	CmVariantOperator half (4);
	half.setLeft (new LoggingLeaf ("L", CmVariant (1)));
	log.clear ();
	// The old text shows that the result is overwritten even when an operand is missing, not just
	// left alone.
	result = CmVariant (u"old");
	half.evaluate (result, &log);
	EXPECT_EQ (log, "");
	EXPECT_EQ (result.getType (), CmVariant::kInteger);
	EXPECT_EQ (result.getInteger (), 0);
}

TEST (CmVariantOperator, NestsClonesAndOwnsItsOperands)
{
	// (1 + 2) * 3
	int32 destroyed = 0;
	auto product = std::make_unique<CmVariantOperator> (3);
	auto sum = new CmVariantOperator (CmVariant (1), 1, CmVariant (2));
	// The operator takes over the node, so sum stays usable only while product holds it and must
	// not be deleted here.
	product->setLeft (sum);
	product->setRight (new LoggingLeaf ("three", CmVariant (3), &destroyed));
	EXPECT_EQ (evaluated (*product).getFloat (), 9.0);
	EXPECT_EQ (product->getLeft (), sum);
	EXPECT_EQ (textOf (*product), "*");
	EXPECT_EQ (textOf (*product->getLeft ()), "+");
	EXPECT_EQ (textOf (*sum->getLeft ()), "1");

	// The clone copies the whole tree, so its left operand is another node than sum and its leaf
	// is a second one on the same counter.
	std::unique_ptr<CmVariantExpression> copy (product->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_NE (copy->getLeft (), sum);
	EXPECT_EQ (textOf (*copy), "*");

	// Replacing an operand destroys the one replaced; the copy keeps its own.
	product->setRight (new LoggingLeaf ("four", CmVariant (4), &destroyed));
	// Only the leaf "three" of product is gone. The copy still computes 3 * 3 = 9, while product
	// now gives 3 * 4 = 12.
	EXPECT_EQ (destroyed, 1);
	EXPECT_EQ (evaluated (*product).getFloat (), 12.0);
	EXPECT_EQ (evaluated (*copy).getFloat (), 9.0);

	product.reset ();
	// Freeing product destroys "four", and freeing the copy afterwards destroys its own "three",
	// which brings the counter to 3.
	EXPECT_EQ (destroyed, 2);
	copy.reset ();
	EXPECT_EQ (destroyed, 3);

	CmVariantConstant constant (CmVariant (2.5));
	EXPECT_EQ (textOf (constant), "2.50");
	EXPECT_EQ (textOf (*std::unique_ptr<CmVariantExpression> (constant.clone ())), "2.50");
	// An empty variant has no text form, so its constant gives an empty text.
	EXPECT_EQ (textOf (*std::unique_ptr<CmVariantExpression> (CmVariantConstant (CmVariant ()).clone ())), "");
	EXPECT_EQ (constant.getLeft (), nullptr);
	// The plain operator has no symbol for code 11, though the text operator does.
	EXPECT_EQ (textOf (*std::unique_ptr<CmVariantExpression> (new CmVariantOperator (11))), "");
}

TEST (CmVariantOperator, AcceptCallsTheVisitorBack)
{
	struct Counter: CmVariantExpressionVisitor
	{
		void visitConstant (CmVariantConstant* constant) override
		{
			seen += "c" + std::to_string (constant->getValue ().getInteger ());
		}
		void visitOperator (CmVariantOperator* node) override
		{
			String symbol;
			node->getText (symbol);
			seen += narrow (symbol);
			// accept only calls the visitor back for the node itself, so the visitor has to go
			// down to the operands, left before right. An operand may be missing and is then null.
			for (CmVariantExpression* child : {node->getLeft (), node->getRight ()})
				if (child)
					child->accept (*this);
		}
		std::string seen;
	} visitor;

	// The constructor wraps both variants in constants, and setRight then replaces the constant 2
	// with a subtree, so 2 does not appear in the visited text.
	CmVariantTextOperator tree (CmVariant (1), 10, CmVariant (2));
	tree.setRight (new CmVariantOperator (CmVariant (3), 7, CmVariant (4)));
	tree.accept (visitor);
	// Each operator is noted before its operands. The text operator also arrives through
	// visitOperator, where its own getText supplies the symbol.
	EXPECT_EQ (visitor.seen, "||c1==c3c4");
}

TEST (CmVariantTextOperator, JoinsTextFormsAsAWideText)
{
	// Each side adds its printed form, so 2.5 joins as 2.50, and an empty variant adds nothing.
	// The result is a wide text owned by the variant even if both sides were narrow or nothing was
	// joined.
	struct Case
	{
		CmVariant left, right;
		std::u16string joined;
	} cases[] = {
		{CmVariant (3), text8 ("x"), u"3x"},
		{text8 ("a"), CmVariant (u"\u00e9"), u"a\u00e9"},
		{CmVariant (2.5), CmVariant (), u"2.50"},
		{CmVariant (), CmVariant (), u""},
	};
	for (const Case& c : cases)
	{
		CmVariantTextOperator node (c.left, 12, c.right);
		CmVariant result = evaluated (node);
		EXPECT_EQ (result.getType (), CmVariant::kText16);
		EXPECT_TRUE (result.isOwner ());
		EXPECT_EQ (std::u16string (result.getText16 ()), c.joined);
	}

	// Left first here, and the context reaches both.
	CmVariantTextOperator join (12);
	join.setLeft (new LoggingLeaf ("L", CmVariant (1)));
	join.setRight (new LoggingLeaf ("R", CmVariant (2)));
	std::string log;
	CmVariant result;
	join.evaluate (result, &log);
	// Joining evaluates left before right, the reverse of the arithmetic operator, which matters
	// to leaves that have side effects.
	EXPECT_EQ (log, "LR");
	EXPECT_EQ (std::u16string (result.getText16 ()), u"12");
}

TEST (CmVariantTextOperator, GivesAnEmptyVariantWithoutCodeOrOperand)
{
	// Code 0 or a missing operand makes the text operator empty the result, where the plain
	// operator gives the integer 0. The old 5 shows that the result is really replaced.
	CmVariantTextOperator noCode (CmVariant (1), 0, CmVariant (2));
	CmVariant result (5);
	noCode.evaluate (result, nullptr);
	EXPECT_EQ (result.getType (), CmVariant::kEmpty);

	CmVariantTextOperator noRight (7);
	noRight.setLeft (new CmVariantConstant (CmVariant (1)));
	result = CmVariant (5);
	noRight.evaluate (result, nullptr);
	EXPECT_EQ (result.getType (), CmVariant::kEmpty);

	// The operator's own codes still work.
	CmVariantTextOperator sum (CmVariant (1), 1, CmVariant (2));
	EXPECT_EQ (evaluated (sum).getFloat (), 3.0);
	CmVariantTextOperator unknown (CmVariant (1), 13, CmVariant (2));
	// A code that is neither 0 nor known is left to the plain operator, so the result is an
	// integer and not empty.
	EXPECT_EQ (evaluated (unknown).getType (), CmVariant::kInteger);
}

TEST (CmVariantTextOperator, FindsOperatorCodesBySymbol)
{
	struct Case
	{
		const char8* symbol;
		int32 code;
	} cases[] = {
		{"+", 1}, {"-", 2}, {"*", 3}, {"/", 4}, {">", 5}, {"<", 6}, {"==", 7}, {"!=", 8},
		{"&&", 9}, {"||", 10}, {"=~", 11}, {".", 12}, {"", 0}, {"=", 0}, {"+ ", 0}, {"&", 0},
		{nullptr, 0},
	};
	for (const Case& c : cases)
	{
		// The symbol must match as a whole: "=" and "&" are only beginnings of known ones and "+ "
		// has a character too many, so they give 0, as null does.
		EXPECT_EQ (CmVariantTextOperator::operatorCode (c.symbol), c.code) << (c.symbol ? c.symbol : "null");
		if (c.code == 0)
			continue;
		std::unique_ptr<CmVariantTextOperator> node (CmVariantTextOperator::createTextOperator (c.code));
		ASSERT_NE (node, nullptr);
		// Going from symbol to code and from the node back to its text must agree, which ties the
		// two lookups together.
		EXPECT_EQ (textOf (*node), c.symbol);
		EXPECT_EQ (node->getLeft (), nullptr);
		EXPECT_EQ (node->getRight (), nullptr);
	}
}

TEST (CmVariantTextOperator, ClonesIntoATextOperator)
{
	CmVariantTextOperator join (CmVariant (u"a"), 12, CmVariant (u"b"));
	std::unique_ptr<CmVariantExpression> copy (join.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (textOf (*copy), ".");
	// The joined text proves the clone's class: a plain operator with code 12 would have given the
	// integer 0.
	EXPECT_EQ (std::u16string (evaluated (*copy).getText16 ()), u"ab");
}

} // namespace cmvariant_test
