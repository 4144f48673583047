// Time, date, colour and bitmap values, and the value classes as the class
// registry makes them.

#include "gui/app/utimevalue.h"

#include "base/fclassregistry.h"
#include "collect/cmtime.h"
#include "gui/app/ubitmapvalue.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/unumericvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/os/win/languagesettings.h"
#include "valuetesting.h"

#include "winposix/testing.h"

#include <string>

namespace utimevalue_test {

using valuetest::Messages;
using valuetest::Owner;
using valuetest::textOf;

namespace {

// English texts in a fixed zone.
class TimeValue: public valuetest::ValueFixture
{
protected:
	// Dates and times are compared as text below, so both the zone and the language have to be
	// pinned after the base setup.
	void SetUp () override
	{
		ValueFixture::SetUp ();
		winposix::testing::setTimeZone ("UTC0");
		LanguageSettings::instance ()->setUILanguageIndex (0);
	}
	void TearDown () override
	{
		winposix::testing::setTimeZone (nullptr);
		ValueFixture::TearDown ();
	}
};

} // namespace

TEST_F (TimeValue, DatesStayInsideTheirDayNumbers)
{
	// Passing false makes the holder take over the reference that new returned instead of adding
	// another, so leaving the test destroys the value.
	TRefHolder<UDateValue> date (new UDateValue (0), false);
	// The 0 given to the constructor lies below the range, which runs from the day number of 1
	// January 1601 to that of 31 December 32767.
	EXPECT_GE (date->getIntValue (), 2305814);
	EXPECT_LE (date->getIntValue (), 13689325);
	EXPECT_EQ (date->getMinValue (), int32 (CmDate::toJulian (1, 1, 1601)));
	EXPECT_EQ (date->getMaxValue (), int32 (CmDate::toJulian (31, 12, 32767)));
	EXPECT_TRUE (date->isDiscrete ());
	EXPECT_EQ (static_cast<IValue*> (date)->getValueType (), 1);

	Owner* owner = new Owner;
	// The last argument hands the test's reference over to the value, so the owner is not released
	// here.
	date->setOwner (owner, 0, true);
	static_cast<IValue*> (date)->setText (u"1/15/2000");
	// toJulian takes day, month, year, while the English text puts the month first.
	EXPECT_EQ (date->getIntValue (), int32 (CmDate::toJulian (15, 1, 2000)));
	EXPECT_EQ (textOf (date), u"1/15/2000");
	EXPECT_EQ (owner->edits, 1);
	// Text that is no date leaves the number as it was and counts as no edit.
	static_cast<IValue*> (date)->setText (u"no date");
	EXPECT_EQ (date->getIntValue (), int32 (CmDate::toJulian (15, 1, 2000)));
	EXPECT_EQ (owner->edits, 1);

	watch (date);
	date->setDisplayMode (1);
	date->setDisplayMode (1);
	// Setting the same mode again adds no second message: one flush delivers a single 1.
	EXPECT_EQ (flushed (), Messages ({1}));
	EXPECT_EQ (textOf (date), u"Saturday, January 15, 2000");

	// A number past the last day is cut to the maximum instead of being refused.
	date->setIntValue (20000000);
	EXPECT_EQ (date->getIntValue (), 13689325);
	// Destroying a value also sends its dependents a message, so the listener is detached before
	// the holder lets go.
	handler->removeDependent (static_cast<CmObject*> (date.get ()), &listener);
}

TEST_F (TimeValue, SecondsShowAsALocalTime)
{
	TRefHolder<USecondsValue> seconds (new USecondsValue (0), false);
	EXPECT_EQ (seconds->getMaxValue (), 0x7FFFFFFF);
	Owner* owner = new Owner;
	seconds->setOwner (owner, 0, true);
	static_cast<IValue*> (seconds)->setText (u"1:05:09 PM");
	// The number counts seconds from midnight: 46800 + 300 + 9 = 47109.
	EXPECT_EQ (seconds->getIntValue (), 13 * 3600 + 5 * 60 + 9);
	EXPECT_EQ (textOf (seconds), u"1:05:09 PM");
	static_cast<IValue*> (seconds)->setText (u"later");
	EXPECT_EQ (seconds->getIntValue (), 13 * 3600 + 5 * 60 + 9);
	EXPECT_EQ (owner->edits, 1);
}

TEST_F (TimeValue, ColoursTravelAsPackedIntegers)
{
	TRefHolder<UColorValue> color (new UColorValue, false);
	// Opaque black is 0xFF000000, which reads as -16777216 in a signed integer. Colours with a
	// high alpha are negative, so the minimum has to be INT32_MIN and not zero.
	EXPECT_EQ (color->getIntValue (), -16777216);
	EXPECT_EQ (textOf (color), u"black");
	EXPECT_EQ (color->getOptions (), 0x202u);
	EXPECT_EQ (color->getMinValue (), INT32_MIN);
	EXPECT_EQ (static_cast<IValue*> (color)->getValueType (), 0);

	Owner* owner = new Owner;
	color->setOwner (owner, 0, true);
	watch (color);
	IValue* face = color;
	// An unknown colour name is dropped whole, with neither an edit nor a message.
	face->setText (u"no colour");
	EXPECT_EQ (owner->edits, 0);
	EXPECT_EQ (flushed (), Messages ());

	face->setIntAndEdit (-16777216);  // the same colour: an edit, no message
	EXPECT_EQ (owner->edits, 1);
	EXPECT_EQ (flushed (), Messages ());

	// The text puts alpha last and the packed integer puts it first: #FF000080 is red FF, green
	// 00, blue 00, alpha 80, giving 0x80FF0000. Six digits mean full alpha. Going back to text, a
	// known name wins over digits, so #00FF00 shows as green while #123456 stays as it is.
	struct Case
	{
		const char16* text;
		uint32 argb;
		const char16* shown;
	} cases[] = {
		{u"#FF000080", 0x80FF0000, u"#FF000080"},
		{u"#00FF00", 0xFF00FF00, u"green"},
		{u"#123456", 0xFF123456, u"#123456"},
		{u"lightblue", 0xFF99C1FF, u"lightblue"},
	};
	for (const Case& c : cases)
	{
		face->setText (c.text);
		EXPECT_EQ (color->getPackedColor (), c.argb);
		EXPECT_EQ (textOf (color), c.shown);
	}
	// One edit from setting the same black and one from each of the four cases make 5. The four
	// colour changes wait in the queue together and merge into one message.
	EXPECT_EQ (owner->edits, 5);
	EXPECT_EQ (flushed (), Messages ({1}));

	UColor channels;
	color->getColor (channels);
	EXPECT_EQ (channels.getARGB (), 0xFF99C1FFu);
	EXPECT_EQ (UColorValue::packOpaqueRgb (1, 2, 3), 0xFF010203u);

	TRefHolder<UColorValue> fromColor (new UColorValue (UColor (0xFF102030u)), false);
	EXPECT_EQ (fromColor->getOptions (), 0x201u);
	EXPECT_EQ (fromColor->getPackedColor (), 0xFF102030u);
	handler->removeDependent (static_cast<CmObject*> (color.get ()), &listener);
}

TEST_F (TimeValue, BitmapValuesHoldTheirBitmap)
{
	TRefHolder<UBitmap> bitmap (new UBitmap, false);
	TRefHolder<UBitmapValue> value (new UBitmapValue, false);
	watch (value);
	EXPECT_EQ (value->getIntValue (), 0);
	// The integer tells only whether a bitmap is held. The value takes its own reference beside
	// the holder's, hence a count of 2.
	value->setBitmap (bitmap);
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (bitmap->getRefCount (), 2);
	EXPECT_EQ (flushed (), Messages ({1}));
	{
		// A clone shares the bitmap instead of copying its pixels; its reference, the third, goes
		// again at the end of the block.
		TRefHolder<CmObject> copy (value->clone (), false);
		EXPECT_EQ (bitmap->getRefCount (), 3);
		EXPECT_EQ (static_cast<UBitmapValue*> (copy.get ())->getBitmap (), bitmap.get ());
	}
	EXPECT_EQ (bitmap->getRefCount (), 2);

	// Clearing releases the bitmap and is a change. Clearing once more changes nothing and queues
	// no message.
	value->setBitmap (nullptr);
	EXPECT_EQ (bitmap->getRefCount (), 1);
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (flushed (), Messages ({1}));
	value->setBitmap (nullptr);
	EXPECT_EQ (flushed (), Messages ());

	Owner* owner = new Owner;
	value->setOwner (owner, 0, true);
	value->setBitmapAndEdit (bitmap);
	EXPECT_EQ (owner->edits, 1);
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST (ValueClasses, CreatableByNameWithTheirBaseRecords)
{
	struct Case
	{
		const char8* name;
		const char8* base;
		int32 value;
		int32 min;
		int32 max;
	} cases[] = {
		{"UValue", "CmObject", 0, 0, 1},
		{"UIntValue", "UValue", 0, 0, 1},
		{"UIntDefValue", "UIntValue", 0, 0, 1},
		{"UFloatValue", "UValue", 0, 0, 1},
		{"UFloatDefValue", "UFloatValue", 0, 0, 1},
		{"UStringValue", "UValue", 0, 0, 1},
		{"UStringListValue", "UIntDefValue", -1, -1, -1},
		{"URecentStringListValue", "UStringListValue", -1, -1, -1},
		{"URationalValue", "UValue", 65537, 0, 100},
		{"USecondsValue", "UIntValue", 0, 0, 0x7FFFFFFF},
		{"UColorValue", "UIntValue", -16777216, INT32_MIN, INT32_MAX},
		{"UBitmapValue", "UValue", 0, 0, 1},
	};
	for (const Case& c : cases)
	{
		// The record's base is what the registry states, which can differ from the chain that
		// isKindOf follows, as the colour value shows after the loop.
		MetaClass* record = ClassFactory::instance ()->findByName (c.name);
		ASSERT_NE (record, nullptr) << c.name;
		ASSERT_NE (record->getBaseClass (), nullptr);
		EXPECT_STREQ (record->getBaseClass ()->getClassName (), c.base);
		TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstance (c.name), false);
		// The registry hands out the value interface.
		TRefHolder<IValue> face (made.get (), IValue::iid);
		ASSERT_NE (face.get (), nullptr) << c.name;
		// The two pointers must be equal in address: what the registry returns already is the
		// value interface. Reaching the object behind it takes castToCmObject, not a plain cast.
		EXPECT_EQ (static_cast<FUnknown*> (face.get ()), made.get ()) << c.name;
		EXPECT_EQ (face->getInt (), c.value) << c.name;
		EXPECT_EQ (face->getMin (), c.min) << c.name;
		EXPECT_EQ (face->getMax (), c.max) << c.name;
		CmObject* object = castToCmObject (made);
		ASSERT_NE (object, nullptr);
		EXPECT_TRUE (object->isA (c.name));
	}
	// The colour value's own chain skips the integer value.
	TRefHolder<UColorValue> color (new UColorValue, false);
	// The table above has UIntValue as the registered base of UColorValue, yet isKindOf denies it.
	// Code that asks for UIntValue this way will pass colours by.
	EXPECT_FALSE (color->isKindOf ("UIntValue"));
	EXPECT_TRUE (color->isKindOf ("UValue"));
	TRefHolder<FUnknown> date (ClassFactory::instance ()->createInstance ("UDateValue"), false);
	EXPECT_NE (castToCmObject (date), nullptr);
}

TEST (ValueClasses, CreatableByClassID)
{
	struct Case
	{
		const char8* id;
		const char8* className;
	} cases[] = {
		{"F567D7D2B7A3444B8A8A83FD04C1B489", "UValue"},
		{"331E7B0364F3394592F209B82602C80B", "UIntDefValue"},
		{"B1B92061647BD544A6FFFC83C0E7C1C7", "UFloatDefValue"},
		{"B92E5196E82D6049B2684A131CF7C5F8", "UStringValue"},
		{"2A773057DA325049BD57EC7C821EDC4E", "UStringListValue"},
		{"5A2064843F8CAD40B1273E73E5E485B7", "UFloatTransformValue"},
	};
	for (const Case& c : cases)
	{
		// The identifiers are given in stored byte order.
		uint8 id[16];
		// Pair b starts at character 2 * b, so characters 2 and 3 give id[1]. The bytes keep the
		// order of the text, with no swapping of the leading fields.
		for (int32 b = 0; b < 16; b++)
			id[b] = static_cast<uint8> (std::stoi (std::string (c.id + 2 * b, 2), nullptr, 16));
		TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstanceByID (id), false);
		CmObject* object = castToCmObject (made);
		ASSERT_NE (object, nullptr) << c.className;
		EXPECT_TRUE (object->isA (c.className)) << c.className;
		// The two ways of creating this class set it up differently: by id it comes out discrete,
		// by name, as checked below, it does not.
		if (object->isA ("UIntDefValue"))
		{
			EXPECT_TRUE (static_cast<UValue*> (object)->isDiscrete ());
		}
	}
	// By name, the integer value with a default is not discrete.
	TRefHolder<FUnknown> byName (ClassFactory::instance ()->createInstance ("UIntDefValue"), false);
	EXPECT_FALSE (static_cast<UValue*> (castToCmObject (byName))->isDiscrete ());
}

TEST (ValueClasses, TransformsMoveTheRange)
{
	// Lives on the stack, so release only counts and never deletes. The count starts at 1 for the
	// test itself.
	struct Square: IValueTransform
	{
		tresult queryInterface (const uint8*, void** obj) override
		{
			*obj = nullptr;
			return kNoInterface;
		}
		uint32 addRef () override { return ++count; }
		uint32 release () override { return --count; }
		// The two directions are not inverses, which lets the checks tell which one was used.
		float toNormalized (float plain) override { return plain / 100.f; }
		float toPlain (float normalized) override { return normalized * normalized * 100.f; }
		uint32 count = 1;
	} square;
	{
		TRefHolder<UFloatTransformValue> value (new UFloatTransformValue (&square), false);
		EXPECT_EQ (square.count, 2u);
		EXPECT_FLOAT_EQ (value->getMaxFloat (), 100.f);
		value->setNormalized (0.5f);
		// Setting 0.5 goes through toPlain: 0.5 * 0.5 * 100 = 25. Reading back goes through
		// toNormalized: 25 / 100 = 0.25, not the 0.5 that was set.
		EXPECT_FLOAT_EQ (value->getFloatValue (), 25.f);
		EXPECT_FLOAT_EQ (static_cast<IValue*> (value)->getNormalized (), 0.25f);
		TRefHolder<IValueTransformHolder> holder (static_cast<CmObject*> (value.get ()), IValueTransformHolder::iid);
		ASSERT_NE (holder.get (), nullptr);
		EXPECT_EQ (holder->getTransform (), &square);
	}
	// The value and the holder have given back their references by the end of the block, so only
	// the test's own is left.
	EXPECT_EQ (square.count, 1u);
}

} // namespace utimevalue_test
