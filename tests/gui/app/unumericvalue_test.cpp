// Numeric values: text entry with operators, wrapping, ranges, float steps
// and rationals.

#include "gui/app/unumericvalue.h"

#include "base/fattributes.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "valuetesting.h"

#include <cmath>

using valuetest::Messages;
using valuetest::Owner;
using valuetest::textOf;

namespace {

// Only names the suite; the listener, its handler and the calls watch () and flushed () used below
// are inherited from ValueFixture.
class NumericValue: public valuetest::ValueFixture
{};

} // namespace

TEST_F (NumericValue, TextOperatorsWorkOnTheCurrentValue)
{
	// The holder takes over the reference that new created instead of adding one, hence the false.
	TRefHolder<UIntValue> value (new UIntValue (0, 100), false);
	// No line here releases the owner: passing true to setOwner () leaves it to the value. An
	// owner on the stack has to go in with false.
	Owner* owner = new Owner;
	value->setOwner (owner, 0, true);
	value->setIntValue (50);
	IValue* face = value;
	// The rows build on one another, so their order matters. 50 + 10 = 60; 60 * 3 = 180 stops at
	// the max of 100; division by zero leaves 100; "7,9" is cut to 7 and 7 / 4 to 1. An operator
	// counts only at the end of the text: "3-" takes 3 from 10, while "-3" is the number -3 and
	// stops at the min of 0. The last row exceeds 32 bits and still ends at 100.
	struct Case
	{
		const char16* text;
		int32 expected;
	} cases[] = {
		{u"10+", 60}, {u"3*", 100}, {u"0/", 100}, {u"7,9", 7}, {u"4/", 1}, {u"5", 5}, {u"2*", 10},
		{u"3-", 7},   {u"-3", 0},   {u"2.9+", 2}, {u"", 0},    {u"abc", 0}, {u"99999999999", 100},
	};
	int32 edits = 0;
	for (const Case& c : cases)
	{
		face->setText (c.text);
		// A narrow stream does not print UTF-16 text, so a failure shows the length of the entry
		// instead.
		EXPECT_EQ (value->getIntValue (), c.expected) << std::u16string (c.text).size ();
		EXPECT_EQ (owner->edits, ++edits);  // every entry is an edit, changed or not
	}

	TRefHolder<UFloatValue> number (new UFloatValue (-10.f, 10.f), false);
	number->setFloatValue (2.f);
	// The comma is read as a decimal point: 2 + 1.5 = 3.5, then 3.5 / 2 = 1.75.
	static_cast<IValue*> (number)->setText (u"1,5+");
	EXPECT_FLOAT_EQ (number->getFloatValue (), 3.5f);
	static_cast<IValue*> (number)->setText (u"2/");
	EXPECT_FLOAT_EQ (number->getFloatValue (), 1.75f);
	static_cast<IValue*> (number)->setText (u"0/");
	EXPECT_FLOAT_EQ (number->getFloatValue (), 1.75f);
	static_cast<IValue*> (number)->setText (u"-2,25");
	EXPECT_FLOAT_EQ (number->getFloatValue (), -2.25f);
}

TEST_F (NumericValue, StepsWrapAroundOrStopAtTheEnds)
{
	TRefHolder<UIntValue> value (new UIntValue (0, 10), false);
	Owner* owner = new Owner;
	value->setOwner (owner, 0, true);
	watch (value);
	value->setIntValue (10);
	// Drops the message caused by setIntValue (10), so that the checks below see only what the
	// steps send.
	flushed ();

	value->increment ();  // clamped: no change, but an edit
	EXPECT_EQ (value->getIntValue (), 10);
	EXPECT_EQ (flushed (), Messages ());
	EXPECT_EQ (owner->edits, 1);

	value->setWrapping (true);
	value->increment ();
	EXPECT_EQ (value->getIntValue (), 0);
	value->decrement ();
	EXPECT_EQ (value->getIntValue (), 10);
	// Two changes, 10 to 0 and back to 10, arrive as one message because changes are collected
	// until the flush. It is sent although the value ends where it began.
	EXPECT_EQ (flushed (), Messages ({1}));

	// Jumps of any size stay inside the range.
	for (int32 v : {11, 12, -1, -2, 21, 22, -11, 1000, -1000, INT32_MAX, INT32_MIN})
	{
		// INT32_MAX and INT32_MIN are in the list because adding or subtracting the range near
		// them can leave 32 bits.
		int32 wrapped = value->constrainValue (v);
		EXPECT_TRUE (wrapped >= 0 && wrapped <= 10) << v;
	}
	// The range 0 to 10 has 11 values, so wrapping shifts by 11, not 10: 12 - 11 = 1 and -2 + 11 =
	// 9.
	EXPECT_EQ (value->constrainValue (12), 1);
	EXPECT_EQ (value->constrainValue (-2), 9);

	// Floats wrap whole units as integers do and keep other overshoots inside.
	TRefHolder<UFloatValue> number (new UFloatValue (0.f, 10.f), false);
	// Precision 0 makes the step 1, so the step from 10 reaches 11 and wraps to 0 like an integer.
	number->setPrecision (0);
	number->setWrapping (true);
	number->setFloatValue (10.f);
	number->increment ();
	EXPECT_FLOAT_EQ (number->getFloatValue (), 0.f);
	number->decrement ();
	EXPECT_FLOAT_EQ (number->getFloatValue (), 10.f);
	TRefHolder<UFloatValue> fine (new UFloatValue (0.f, 1.f), false);
	fine->setPrecision (2);
	fine->setWrapping (true);
	fine->setFloatValue (1.f);
	// The step is 0.01 here: 1.01 lies 0.01 past the end and comes back as 0.01, not as 0.
	fine->increment ();
	EXPECT_GE (fine->getFloatValue (), 0.f);
	EXPECT_LE (fine->getFloatValue (), 1.f);
	EXPECT_NEAR (fine->getFloatValue (), 0.01f, 1e-5);
	// The value is destroyed at the end of this body while the listener belongs to the fixture, so
	// the link is cut while both still exist.
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (NumericValue, RangeChangesMoveTheValue)
{
	// A new min above the range: min, max and value follow, one message.
	TRefHolder<UIntValue> value (new UIntValue (0, 10), false);
	value->setIntValue (5);
	watch (value);
	value->setMinValue (20);
	EXPECT_EQ (value->getMinValue (), 20);
	EXPECT_EQ (value->getMaxValue (), 20);
	EXPECT_EQ (value->getIntValue (), 20);
	EXPECT_EQ (flushed (), Messages ({1}));
	value->setMinValue (20);
	EXPECT_EQ (flushed (), Messages ());

	// A max below min: min stays, the value ends at max.
	TRefHolder<UIntValue> other (new UIntValue (5, 10), false);
	other->setIntValue (7);
	// Unlike setMinValue (), this does not drag the other end along. The range stays inverted, so
	// max - min is -2 afterwards.
	other->setMaxValue (3);
	EXPECT_EQ (other->getMinValue (), 5);
	EXPECT_EQ (other->getMaxValue (), 3);
	EXPECT_EQ (other->getIntValue (), 3);

	// The integer value rounds a normalized position, the plain one truncates.
	TRefHolder<UIntValue> rounded (new UIntValue (0, 3), false);
	// 0.5 * 3 = 1.5, which rounds to 2; cutting it off would give 1.
	rounded->setNormalized (0.5f);
	EXPECT_EQ (rounded->getIntValue (), 2);
	TRefHolder<UValue> plain (new UValue, false);
	plain->setNormalized (0.9f);
	EXPECT_EQ (plain->getIntValue (), 0);
	EXPECT_EQ (static_cast<IValue*> (plain)->getNormalized (), 0.f);
	// With min equal to max the span is 0, so a normalized position cannot come from a division
	// and is defined as 0.
	TRefHolder<UIntValue> empty (new UIntValue (4, 4), false);
	EXPECT_EQ (static_cast<IValue*> (empty)->getNormalized (), 0.f);
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (NumericValue, FloatStepsFollowThePrecision)
{
	TRefHolder<UFloatValue> value (new UFloatValue (0.f, 1.f), false);
	// The step is ten to the power of minus the precision, and 1 for precision 0 or below, until
	// setStep () sets one explicitly.
	EXPECT_FLOAT_EQ (value->getStep (), 0.0001f);  // precision 4 at first
	value->setPrecision (2);
	EXPECT_FLOAT_EQ (value->getStep (), 0.01f);
	value->increment ();
	EXPECT_FLOAT_EQ (value->getFloatValue (), 0.01f);
	value->setPrecision (0);
	EXPECT_FLOAT_EQ (value->getStep (), 1.f);
	value->setPrecision (-1);
	EXPECT_FLOAT_EQ (value->getStep (), 1.f);
	value->setStep (0.25f);
	EXPECT_FLOAT_EQ (value->getStep (), 0.25f);

	// The precision is reached through its interface too.
	TRefHolder<IValuePrecision> precision (static_cast<CmObject*> (value.get ()), IValuePrecision::iid);
	ASSERT_NE (precision.get (), nullptr);
	precision->setPrecision (3);
	value->setFloatValue (0.5f);
	// A precision of 3 pads the text with zeros; -1 shows only the digits that are needed.
	EXPECT_EQ (textOf (value), u"0.500");
	value->setPrecision (-1);
	EXPECT_EQ (textOf (value), u"0.5");
}

TEST_F (NumericValue, FloatDefaultsAndReading)
{
	TRefHolder<UFloatDefValue> value (new UFloatDefValue (0.f, 10.f, 2.5f), false);
	Owner* owner = new Owner;
	value->setOwner (owner, 0, true);
	IValue* face = value;
	EXPECT_TRUE (face->resetToDefault ());
	EXPECT_FLOAT_EQ (value->getFloatValue (), 2.5f);
	EXPECT_EQ (owner->edits, 1);
	EXPECT_TRUE (face->resetToDefault ());  // already there: nothing done
	EXPECT_EQ (owner->edits, 1);
	float normalized = 0.f;
	EXPECT_TRUE (value->getDefaultNormalized (normalized));
	// 2.5 in a range of 0 to 10 is 0.25.
	EXPECT_FLOAT_EQ (normalized, 0.25f);

	// A float read from an archive is an edit; an integer read is not.
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stream, true, nullptr);
		value->setFloatValue (7.25f);
		EXPECT_TRUE (value->writeToStream (archive));
		// A stored integer value is a bare int32, so this stands in for one. It follows the float
		// directly, and the reads below must keep that order.
		stream->writeInt32 (6);
	}
	stream->rewind ();
	{
		CmOffsetArchive archive (stream, false, nullptr);
		TRefHolder<UFloatValue> read (new UFloatValue (0.f, 10.f), false);
		Owner* readOwner = new Owner;
		read->setOwner (readOwner, 0, true);
		EXPECT_TRUE (read->readFromStream (archive));
		EXPECT_FLOAT_EQ (read->getFloatValue (), 7.25f);
		EXPECT_EQ (readOwner->edits, 1);
		TRefHolder<UIntValue> number (new UIntValue (0, 10), false);
		Owner* numberOwner = new Owner;
		number->setOwner (numberOwner, 0, true);
		EXPECT_TRUE (number->readFromStream (archive));
		EXPECT_EQ (number->getIntValue (), 6);
		EXPECT_EQ (numberOwner->edits, 0);
	}

	// Attributes: integers keep their range, floats only their value.
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	TRefHolder<UIntValue> number (new UIntValue (-5, 50), false);
	number->setIntValue (33);
	EXPECT_TRUE (number->storeAttributes (attributes));
	// The range 0 to 1 is too small on purpose: 33 survives only if the stored range is in place
	// before the value is clamped.
	TRefHolder<UIntValue> back (new UIntValue (0, 1), false);
	EXPECT_TRUE (back->restoreAttributes (attributes));
	EXPECT_EQ (back->getMinValue (), -5);
	EXPECT_EQ (back->getMaxValue (), 50);
	EXPECT_EQ (back->getIntValue (), 33);
}

TEST_F (NumericValue, RationalsKeepTheirPartsAndSigns)
{
	TRefHolder<URationalValue> value (new URationalValue, false);
	IValue* face = value;
	EXPECT_EQ (textOf (value), u"1/1");
	// The parts are kept as typed, neither reduced nor with their signs moved; only the shown text
	// brings the sign to the front. A fraction in a part is cut off, and an entry without usable
	// parts gives 1/1.
	struct Case
	{
		const char16* text;
		int32 n, d;
		const char16* shown;
	} cases[] = {
		{u"6/8", 6, 8, u"6/8"},     {u"3", 3, 1, u"3/1"},       {u"-3/4", -3, 4, u"-3/4"},
		{u"3/-4", 3, -4, u"-3/4"},  {u"-3/-4", -3, -4, u"3/4"}, {u"0/0", 1, 1, u"1/1"},
		{u"2,5/4", 2, 4, u"2/4"},   {u"/", 1, 1, u"1/1"},
	};
	for (const Case& c : cases)
	{
		face->setText (c.text);
		EXPECT_EQ (value->getNumerator (), c.n) << c.n << "/" << c.d;
		EXPECT_EQ (value->getDenominator (), c.d);
		EXPECT_EQ (textOf (value), c.shown);
	}

	value->setRational (6, 8);
	// The numerator sits in the upper 16 bits and the denominator in the lower: 6 * 65536 + 8 =
	// 393224.
	EXPECT_EQ (value->getIntValue (), 6 * 65536 + 8);
	value->setIntValue (3 * 65536 + 4);
	EXPECT_EQ (value->getNumerator (), 3);
	EXPECT_EQ (value->getDenominator (), 4);

	// Packing keeps the sign of a negative denominator and the full 16 bits.
	struct Pair
	{
		int32 n, d;
		double quotient;
	} pairs[] = {{3, -4, -0.75}, {-3, -4, 0.75}, {-3, 4, -0.75}, {5, 40000, 5.0 / 40000}, {-1, 65535, -1.0 / 65535}};
	// Denominators above 32767 need the low half read as unsigned: 40000 would otherwise come back
	// as -25536. The pair -1/65535 packs to -1, all bits set.
	for (const Pair& p : pairs)
	{
		value->setRational (p.n, p.d);
		int32 packed = value->getIntValue ();
		TRefHolder<URationalValue> back (new URationalValue, false);
		back->setIntValue (packed);
		// Quotients are compared, not parts, because packing may move a sign: 3/-4 has to return
		// with a positive denominator.
		EXPECT_DOUBLE_EQ (double (back->getNumerator ()) / back->getDenominator (), p.quotient) << p.n << "/" << p.d;
		EXPECT_GT (back->getDenominator (), 0);
	}
}
