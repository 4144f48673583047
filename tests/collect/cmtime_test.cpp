/*
 * Tests dates kept as one Julian day number, with 0 as the empty date, and times kept as unsigned
 * seconds in Greenwich time. Fields, names and texts are derived from these numbers, so the tests
 * set a value through one form and read it back through another. Times also depend on the time
 * zone, the local clock and the user-interface language, which are shared by the whole process.
 * Tests that need them fixed use a fixture that sets them up and puts them back.
 */
#include "collect/cmtime.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "gui/os/win/languagesettings.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

namespace testing_ = winposix::testing;

namespace {

// Indexes for setUILanguageIndex. In the tests 0 gives month/day/year, 1 gives day.month.year with
// dots, and 3 gives year/month/day.
constexpr int32 kEnglish = 0;
constexpr int32 kGerman = 1;
constexpr int32 kJapanese = 3;

// West counts as positive, so this is added to local standard time to get Greenwich time: noon is
// 43200 + 18000 = 61200 seconds, or 17:00.
constexpr uint32 kEasternOffset = 5 * 3600;  // EST5EDT: five hours west

std::u16string textOf (const String& text)
{
	return text.text16 ();
}

// A fixed zone (New York's: five hours west, with daylight saving time), a
// fixed local clock and English as the user-interface language.
class FixedZone : public ::testing::Test
{
protected:
	void SetUp () override
	{
		testing_::setTimeZone ("EST5EDT");
		LanguageSettings::instance ()->setUILanguageIndex (kEnglish);
	}
	// Runs even when an ASSERT has ended the test early, so the next test does not inherit its
	// zone or language. The local clock is cleared here because a test may set it; SetUp leaves it
	// alone.
	void TearDown () override
	{
		testing_::setTimeZone (nullptr);
		testing_::setLocalTime (nullptr);
		LanguageSettings::instance ()->setUILanguageIndex (kEnglish);
	}
};

// An empty class just to group tests under a name of their own; the setup is inherited unchanged.
class CmDateLocale : public FixedZone
{};

class CmTimeZone : public FixedZone
{};

} // namespace

TEST (CmDate, JulianDayNumbersAndTheirFields)
{
	EXPECT_EQ (CmDate::toJulian (1, 1, 2000), 2451545u);
	EXPECT_EQ (CmDate::toJulian (1, 1, 1901), 2415386u);
	CmDate millennium (2451545u);
	EXPECT_EQ (millennium.getDay (), 1u);
	EXPECT_EQ (millennium.getMonth (), 1u);
	EXPECT_EQ (millennium.getYear (), 2000u);

	// Every day of eight centuries decomposes into the fields it was made of,
	// one day after the other.
	uint32 expected = CmDate::toJulian (1, 3, 1600);
	for (uint32 year = 1600; year < 2400; year++)
		for (uint32 month = (year == 1600 ? 3 : 1); month <= 12; month++)
			for (uint32 day = 1; day <= CmDate::daysInMonth (month, int32 (year)); day++, expected++)
			{
				ASSERT_EQ (CmDate::toJulian (day, month, year), expected) << day << "." << month << "." << year;
				CmDate date (expected);
				ASSERT_EQ (date.getDay (), day);
				ASSERT_EQ (date.getMonth (), month);
				ASSERT_EQ (date.getYear (), year);
			}
}

TEST (CmDate, TwoDigitYearsBelongToTheTwentiethCentury)
{
	// Years below 100 get 1900 added, so 99 means 1999, while 100 stays the year 100 when day and
	// month are given.
	EXPECT_EQ (CmDate::toJulian (1, 1, 99), CmDate::toJulian (1, 1, 1999));
	EXPECT_EQ (CmDate (1, 1, 100).getYear (), 100u);
	// The day-of-year form counts 1 to 100 from 1900, so 100 is 2000.
	EXPECT_EQ (CmDate (1, 100).getJulianDay (), 2451545u);
	EXPECT_EQ (CmDate (1, 1).getJulianDay (), 2415386u);
	// Larger years are taken as they stand: day 60 of 2004 is 31 + 29, so 29 February.
	EXPECT_EQ (CmDate (60, 2004).getJulianDay (), CmDate (29, 2, 2004).getJulianDay ());
	// Year 0 counts days from 1 January 1901, day 0 first.
	EXPECT_EQ (CmDate (0, 0).getJulianDay (), 2415386u);
	// Day 0 is number 2415386, and 365 days later is 1 January 1902, since 1901 has no leap day.
	EXPECT_EQ (CmDate (365, 0).getJulianDay (), CmDate (1, 1, 1902).getJulianDay ());

	CmDate date (15, 6, 2010);
	// setYear applies the same two-digit rule as the constructor.
	ASSERT_TRUE (date.setYear (99));
	EXPECT_EQ (date.getYear (), 1999u);
}

// Checks the century rule through each method that depends on it: 2000 and 1600 are leap years,
// 1900 and 2100 are not. The first of March is the first date that moves: 31 + 28 + 1 = 60, or 61
// in a leap year.
TEST (CmDate, LeapYears)
{
	struct Case
	{
		uint32 year;
		bool leap;
	} cases[] = {{2000, true}, {2004, true}, {1900, false}, {2100, false}, {2001, false}, {1600, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.year);
		EXPECT_EQ (CmDate::isLeap (c.year), c.leap);
		EXPECT_EQ (CmDate::isValid (29, 2, c.year), c.leap);
		EXPECT_EQ (CmDate::daysInMonth (2, int32 (c.year)), c.leap ? 29u : 28u);
		CmDate firstOfMarch (1, 3, c.year);
		EXPECT_EQ (firstOfMarch.isLeapYear (), c.leap);
		EXPECT_EQ (firstOfMarch.getDayOfYear (), c.leap ? 61u : 60u);
		// Without an argument the date's own month is used. The result is the day of the year on
		// which the month begins, counted from 1, so February gives 32.
		EXPECT_EQ (firstOfMarch.getMonthStart (), c.leap ? 61u : 60u);
		EXPECT_EQ (firstOfMarch.getMonthStart (2), 32u);
		EXPECT_EQ (firstOfMarch.getMonthStart (12), c.leap ? 336u : 335u);
		EXPECT_EQ (CmDate (31, 12, c.year).getDayOfYear (), c.leap ? 366u : 365u);
	}
	// Months outside 1 to 12 give 0, which no real month start or month length can be.
	EXPECT_EQ (CmDate (1, 1, 2000).getMonthStart (13), 0u);
	EXPECT_EQ (CmDate (1, 1, 2000).getMonthStart (0), 0u);
	EXPECT_EQ (CmDate::daysInMonth (0, 2000), 0u);
	EXPECT_EQ (CmDate::daysInMonth (13, 2000), 0u);
}

// A constructor can't report failure, so impossible fields show as day number 0. Month names are
// accepted in full and in either case.
TEST (CmDate, InvalidFieldsGiveTheEmptyDate)
{
	EXPECT_EQ (CmDate (31, 4, 2000).getJulianDay (), 0u);
	EXPECT_EQ (CmDate (29, 2, 1900).getJulianDay (), 0u);
	EXPECT_EQ (CmDate (0, 1, 2000).getJulianDay (), 0u);
	EXPECT_EQ (CmDate (1, 13, 2000).getJulianDay (), 0u);
	EXPECT_EQ (CmDate (1, u"Smarch", 2000).getJulianDay (), 0u);
	EXPECT_EQ (CmDate (1, u"january", 2000).getJulianDay (), 2451545u);
}

TEST (CmDate, RefusedChangesKeepTheDate)
{
	CmDate leapDay (29, 2, 2004);
	// The date is refused and not moved to 28 February, and a refused setter must leave the old
	// day number in place.
	EXPECT_FALSE (leapDay.setYear (2005));
	EXPECT_EQ (leapDay.getJulianDay (), CmDate::toJulian (29, 2, 2004));
	EXPECT_TRUE (leapDay.setYear (2008));
	EXPECT_EQ (leapDay.getJulianDay (), CmDate::toJulian (29, 2, 2008));

	CmDate endOfJanuary (31, 1, 2001);
	// February and April have no 31st, while 0 and 13 are no months at all. Both kinds of error
	// are refused in the same way.
	for (uint32 month : {2u, 4u, 0u, 13u})
	{
		SCOPED_TRACE (month);
		EXPECT_FALSE (endOfJanuary.setMonth (month));
		EXPECT_EQ (endOfJanuary.getJulianDay (), CmDate::toJulian (31, 1, 2001));
	}
	EXPECT_TRUE (endOfJanuary.setMonth (3));
	EXPECT_EQ (endOfJanuary.getJulianDay (), CmDate::toJulian (31, 3, 2001));

	CmDate april (10, 4, 2001);
	// 31 is a possible day, but not in April, so the check must look at the month and not just at
	// the range.
	for (uint32 day : {0u, 31u, 32u})
	{
		SCOPED_TRACE (day);
		EXPECT_FALSE (april.setDay (day));
		EXPECT_EQ (april.getJulianDay (), CmDate::toJulian (10, 4, 2001));
	}
	EXPECT_TRUE (april.setDay (30));
	EXPECT_EQ (april.getDay (), 30u);
}

TEST (CmDate, TheEmptyDateTakesItsFieldsOneAfterTheOther)
{
	CmDate empty;
	// The empty date reads as 28 February. As the 28th exists in each month and year, year and
	// month can be set first without being refused, and the day comes last. The other way round,
	// day 31 would fail against February.
	EXPECT_EQ (empty.getDay (), 28u);
	EXPECT_EQ (empty.getMonth (), 2u);
	ASSERT_TRUE (empty.setYear (2010));
	ASSERT_TRUE (empty.setMonth (5));
	ASSERT_TRUE (empty.setDay (17));
	EXPECT_EQ (empty.getJulianDay (), CmDate::toJulian (17, 5, 2010));
}

TEST (CmDate, Weekdays)
{
	CmDate millennium (1, 1, 2000);
	EXPECT_EQ (std::u16string (millennium.getDayName ()), u"Saturday");
	EXPECT_EQ (std::u16string (CmDate (3, 1, 2000).getDayName ()), u"Monday");
	EXPECT_EQ (std::u16string (CmDate (2, 1, 2000).getDayName ()), u"Sunday");

	// Strictly before: the same weekday is a week back.
	EXPECT_EQ (millennium.previousWeekday (6).getJulianDay (), CmDate::toJulian (25, 12, 1999));
	EXPECT_EQ (millennium.previousWeekday (7).getJulianDay (), CmDate::toJulian (26, 12, 1999));
	EXPECT_EQ (millennium.previousWeekday (5).getJulianDay (), CmDate::toJulian (31, 12, 1999));
	EXPECT_EQ (millennium.previousWeekday (u"SATURDAY").getJulianDay (), CmDate::toJulian (25, 12, 1999));
	// A number outside 1 to 7 or a shortened name gives the empty date.
	EXPECT_EQ (millennium.previousWeekday (0).getJulianDay (), 0u);
	EXPECT_EQ (millennium.previousWeekday (8).getJulianDay (), 0u);
	EXPECT_EQ (millennium.previousWeekday (u"Sat").getJulianDay (), 0u);
}

// Names match only in full and without regard to case; a trailing blank or a short form such as
// "Dec" gives 0. "May" matches because it is the full name.
TEST (CmDate, NamesAndTheirNumbers)
{
	struct Case
	{
		const char16* text;
		int32 day;
		int32 month;
	} cases[] = {
	    {u"sunday", 7, 0},   {u"MONDAY", 1, 0}, {u"Sun", 0, 0},     {u"december", 0, 12}, {u"Dec", 0, 0},
	    {u"May", 0, 5},      {u"", 0, 0},       {nullptr, 0, 0},    {u"sunday ", 0, 0},   {u"jUnE", 0, 6},
	};
	for (const Case& c : cases)
	{
		// Shows the name in failure messages. Null is a test case of its own and has no length to
		// measure, so it is replaced by a word.
		SCOPED_TRACE (c.text ? std::string (c.text, c.text + std::char_traits<char16>::length (c.text)) : "null");
		EXPECT_EQ (CmDate::dayIndex (c.text), c.day);
		EXPECT_EQ (CmDate::monthIndex (c.text), c.month);
	}
	EXPECT_EQ (std::u16string (CmDate::dayName (1)), u"Monday");
	EXPECT_EQ (std::u16string (CmDate::monthName (12)), u"December");
	EXPECT_EQ (CmDate::dayName (0), nullptr);
	EXPECT_EQ (CmDate::dayName (8), nullptr);
	EXPECT_EQ (CmDate::monthName (13), nullptr);
	// Compares the pointers, not the letters: repeated calls must return the same stored name. The
	// daylight saving test below relies on this when it compares names with EXPECT_EQ.
	EXPECT_EQ (CmDate::dayName (3), CmDate::dayName (3));  // made once
}

TEST (CmDate, ComparesAndCountsByTheDayNumber)
{
	CmDate a (1, 1, 2000);
	CmDate b = a + 40;
	EXPECT_EQ (b.getJulianDay (), CmDate::toJulian (10, 2, 2000));
	// The difference of two dates is again a date object, whose day number is the number of days
	// between them: here 40, and not a calendar day.
	EXPECT_EQ ((b - a).getJulianDay (), 40u);
	EXPECT_TRUE (a < b);
	EXPECT_TRUE (b >= a);
	EXPECT_TRUE (a >= a);
	EXPECT_EQ ((a + -1).getJulianDay (), CmDate::toJulian (31, 12, 1999));

	TRefHolder<CmDate> copy (new CmDate (a), false);
	// The copy is a different object, so equality must come from the day number and not from the
	// address.
	EXPECT_TRUE (a.isEqual (copy));
	EXPECT_EQ (a.compare (copy), 0);
	EXPECT_EQ (a.compare (&b), -1);
	EXPECT_EQ (b.compare (&a), 1);
	EXPECT_FALSE (a.isEqual (&b));
	// The hash is the day number modulo the size, so size 1 can only give 0.
	EXPECT_EQ (a.hash (7), 2451545u % 7);
	EXPECT_EQ (a.hash (1), 0u);

	TRefHolder<CmString> text (new CmString (u"2000"), false);
	EXPECT_FALSE (a.isEqual (text));

	TRefHolder<CmObject> clone (a.clone (), false);
	ASSERT_NE (clone.get (), nullptr);
	EXPECT_TRUE (clone->isA ("CmDate"));
	EXPECT_TRUE (a.isEqual (clone));
	// The clone arrives with one reference, which the holder above took over without adding
	// another.
	EXPECT_EQ (clone->getRefCount (), 1);
}

// Uses no fixture, so it sets and resets the zone itself. Nine hours east of Greenwich the local
// date is already the next one from 15:00 Greenwich time, so on such runs a date taken from
// Greenwich time would show.
TEST (CmDate, TodayIsTheLocalDate)
{
	testing_::setTimeZone ("JST-9");
	for (int attempt = 0; attempt < 3; attempt++)
	{
		// The clock is read before and after setToday. If the two readings fall on different days,
		// the expected date is unclear and the attempt is repeated.
		time_t before = time (nullptr);
		CmDate today (5, 5, 1955);
		today.setToday ();
		time_t after = time (nullptr);
		tm local {};
		tm later {};
		localtime_r (&before, &local);
		localtime_r (&after, &later);
		if (local.tm_mday != later.tm_mday)
			continue;  // midnight passed in between
		// The month in tm counts from 0 and the year from 1900, hence the two additions.
		EXPECT_EQ (today.getJulianDay (), CmDate::toJulian (uint32 (local.tm_mday), uint32 (local.tm_mon + 1),
		                                                     uint32 (local.tm_year + 1900)));
		break;
	}
	testing_::setTimeZone (nullptr);
}

TEST (CmDate, ReachedThroughItsInterfaces)
{
	TRefHolder<CmDate> date (new CmDate (29, 2, 2004), false);
	TRefHolder<IDateModifier> modifier (date.get (), IDateModifier::iid);
	TRefHolder<IDate> reader (date.get (), IDate::iid);
	ASSERT_NE (modifier.get (), nullptr);
	// IDate asked for directly and IDate reached through the modifier must be the same pointer.
	// The count of 3 is the date's own reference and one for each of the two holders.
	ASSERT_EQ (static_cast<IDate*> (modifier.get ()), reader.get ());
	EXPECT_EQ (date->getRefCount (), 3);

	uint32 day = 0, month = 0, year = 0;
	EXPECT_EQ (reader->getDay (&day), kResultOk);
	EXPECT_EQ (reader->getMonth (&month), kResultOk);
	EXPECT_EQ (reader->getYear (&year), kResultOk);
	// Packs the three fields into one number: 29 * 10000 + 2 * 100 + 4 = 290204.
	EXPECT_EQ (day * 10000 + month * 100 + year % 100, 290204u);

	// Order matters: 2005 is refused while the day is 29 February, and accepted once the day has
	// been set to 28.
	EXPECT_EQ (modifier->setYear (2005), kResultFalse);
	EXPECT_EQ (modifier->setDay (0), kResultFalse);
	EXPECT_EQ (modifier->setMonth (13), kResultFalse);
	EXPECT_EQ (modifier->setDay (28), kResultOk);
	EXPECT_EQ (modifier->setYear (2005), kResultOk);
	EXPECT_EQ (date->getJulianDay (), CmDate::toJulian (28, 2, 2005));

	// From the interface back to the date, and the identity interfaces.
	EXPECT_EQ (CmDate::castToCmDate (static_cast<FUnknown*> (modifier.get ())), date.get ());
	TRefHolder<CmString> text (new CmString (u"x"), false);
	// The inner cast chooses the interface whose FUnknown is passed on. An object of another class
	// must give null, not a wrongly typed pointer, and so must null itself.
	EXPECT_EQ (CmDate::castToCmDate (static_cast<FUnknown*> (static_cast<IString*> (text.get ()))), nullptr);
	EXPECT_EQ (CmDate::castToCmDate (static_cast<CmObject*> (text.get ())), nullptr);
	EXPECT_EQ (CmDate::castToCmDate (static_cast<FUnknown*> (nullptr)), nullptr);
}

TEST (CmDate, TheInterfaceIdentifiersCreateDates)
{
	for (const FUID* id : {&IDate::iid, &IDateModifier::iid})
	{
		// Both identifiers lead to the same class, and the new date is empty. The object has one
		// reference: after the modifier is released, the last release must return 0.
		FUnknown* created = ClassFactory::instance ()->createInstanceByID (*id);
		ASSERT_NE (created, nullptr);
		CmDate* date = CmDate::castToCmDate (created);
		ASSERT_NE (date, nullptr);
		EXPECT_EQ (date->getJulianDay (), 0u);
		IDateModifier* modifier = nullptr;
		ASSERT_EQ (created->queryInterface (IDateModifier::iid, reinterpret_cast<void**> (&modifier)), kResultOk);
		EXPECT_EQ (static_cast<FUnknown*> (modifier), created);
		modifier->release ();
		EXPECT_EQ (created->release (), 0u);
	}
	// Room for 32 hexadecimal digits and the closing zero. The texts pin down the identifiers,
	// because a changed one would no longer find the same interface.
	char8 text[33];
	IDate::iid.toString (text);
	EXPECT_STREQ (text, "4EB6B47120754DB3B0734209EC3F24C1");
	IDateModifier::iid.toString (text);
	EXPECT_STREQ (text, "7B67132477274BACB4784F83ADA71F13");
	ITime::iid.toString (text);
	EXPECT_STREQ (text, "AB108A084C06492AB99ED67943466024");

	TRefHolder<FUnknown> byName (ClassFactory::instance ()->createInstance ("CmDate"), false);
	ASSERT_NE (CmDate::castToCmDate (byName.get ()), nullptr);

	FUnknown* time = ClassFactory::instance ()->createInstanceByID (ITime::iid);
	ASSERT_NE (time, nullptr);
	CmObject* object = castToCmObject (time);
	ASSERT_NE (object, nullptr);
	EXPECT_TRUE (object->isA ("CmTime"));
	EXPECT_EQ (static_cast<CmTime*> (object)->getSeconds (), 0u);
	EXPECT_EQ (time->release (), 0u);
}

// The random values span the full 32 bits, far beyond real dates, so the archive must store the
// raw numbers without checking them. The fixed seed makes each run use the same values.
TEST (CmDate, DatesAndTimesRoundTripThroughAnArchive)
{
	std::mt19937 random (11);
	for (int round = 0; round < 20; round++)
	{
		uint32 day = random ();
		uint32 seconds = random ();
		TRefHolder<CmDate> date (new CmDate (day), false);
		TRefHolder<CmTime> time (new CmTime (seconds), false);
		FMemoryStream stream;
		{
			CmOffsetArchive archive (&stream, true, nullptr);
			// The date goes in before the time, and both are read back in that order.
			ASSERT_TRUE (archive.writeObject (date));
			ASSERT_TRUE (archive.writeObject (time));
			ASSERT_EQ (archive.getError (), 0);
		}
		stream.rewind ();
		CmOffsetArchive archive (&stream, false, nullptr);
		TRefHolder<CmObject> dateBack (archive.readObject ("CmDate"), false);
		TRefHolder<CmObject> timeBack (archive.readObject ("CmTime"), false);
		ASSERT_NE (dateBack.get (), nullptr);
		ASSERT_NE (timeBack.get (), nullptr);
		EXPECT_EQ (archive.getError (), 0);
		EXPECT_EQ (static_cast<CmDate*> (dateBack.get ())->getJulianDay (), day);
		EXPECT_EQ (static_cast<CmTime*> (timeBack.get ())->getSeconds (), seconds);
	}
}

TEST_F (CmDateLocale, DatesAreWrittenInTheUserInterfaceLanguage)
{
	CmDate millennium (1, 1, 2000);
	String text;
	// Style 0 is the short form. Styles 1 and 2 are both long and give the same text in English.
	ASSERT_TRUE (millennium.format (text, 0));
	EXPECT_EQ (textOf (text), u"1/1/2000");
	ASSERT_TRUE (millennium.format (text, 1));
	EXPECT_EQ (textOf (text), u"Saturday, January 1, 2000");
	ASSERT_TRUE (millennium.format (text, 2));
	EXPECT_EQ (textOf (text), u"Saturday, January 1, 2000");
	// An unknown style or an empty date must return false and leave the caller's text as it was.
	text = "kept";
	EXPECT_FALSE (millennium.format (text, 3));
	EXPECT_FALSE (millennium.format (text, -1));
	EXPECT_FALSE (CmDate ().format (text, 0));
	EXPECT_EQ (textOf (text), u"kept");

	LanguageSettings::instance ()->setUILanguageIndex (kGerman);
	// A day and a month below 10 show the leading zeros of the German short form; the long form
	// has none.
	ASSERT_TRUE (CmDate (5, 3, 2004).format (text, 0));
	EXPECT_EQ (textOf (text), u"05.03.2004");
	ASSERT_TRUE (CmDate (5, 3, 2004).format (text, 1));
	EXPECT_EQ (textOf (text), u"Freitag, 5. März 2004");

	LanguageSettings::instance ()->setUILanguageIndex (kJapanese);
	ASSERT_TRUE (millennium.format (text, 0));
	EXPECT_EQ (textOf (text), u"2000/01/01");
}

TEST_F (CmDateLocale, DatesAreReadInTheUserInterfaceLanguage)
{
	CmDate date;
	EXPECT_TRUE (date.parse (u"1/15/2000"));
	EXPECT_EQ (date.getJulianDay (), CmDate::toJulian (15, 1, 2000));
	// The weekday and the time of day are accepted and do not affect the result.
	EXPECT_TRUE (date.parse (u"Tuesday, February 29, 2000 3:00 PM"));
	EXPECT_EQ (date.getJulianDay (), CmDate::toJulian (29, 2, 2000));
	// The two-digit rule holds for parsed text too: 99 becomes 1999.
	EXPECT_TRUE (date.parse (u"12/31/99"));
	EXPECT_EQ (date.getJulianDay (), CmDate::toJulian (31, 12, 1999));

	LanguageSettings::instance ()->setUILanguageIndex (kGerman);
	EXPECT_TRUE (date.parse (u"15.01.2000"));
	EXPECT_EQ (date.getJulianDay (), CmDate::toJulian (15, 1, 2000));
	EXPECT_TRUE (date.parse (u"5. März 2004"));
	EXPECT_EQ (date.getJulianDay (), CmDate::toJulian (5, 3, 2004));

	// The first text has the right form but names a day that doesn't exist. Each failure must
	// leave 5 March 2004 in place. The cast on null gives the list elements one common type.
	for (const char16* text : {u"31.02.2000", u"no date", u"", static_cast<const char16*> (nullptr)})
	{
		EXPECT_FALSE (date.parse (text));
		EXPECT_EQ (date.getJulianDay (), CmDate::toJulian (5, 3, 2004));
	}
}

TEST_F (CmDateLocale, TheDateStringFitsTheCallersBuffer)
{
	TRefHolder<CmDate> date (new CmDate (1, 1, 2000), false);
	TRefHolder<IDate> reader (date.get (), IDate::iid);
	char16 buffer[200];
	std::fill (std::begin (buffer), std::end (buffer), u'#');
	ASSERT_EQ (reader->getDateString (1, buffer), kResultOk);
	EXPECT_EQ (std::u16string (buffer), u"Saturday, January 1, 2000");
	// The text has 25 characters at 0 to 24 and its closing zero at 25. Position 26 still holds
	// the filler, so nothing is written behind the end.
	EXPECT_EQ (buffer[26], u'#');
	EXPECT_EQ (reader->getDateString (7, buffer), kResultFalse);
	// Setting the day number to 0 empties the date, and an empty date has no text.
	date->setJulianDay (0);
	EXPECT_EQ (reader->getDateString (0, buffer), kResultFalse);
}

TEST_F (CmTimeZone, TheOffsetCountsWestOfGreenwich)
{
	struct Case
	{
		// The sign in a zone name counts west: EST5 is five hours behind Greenwich, JST-9 nine
		// hours ahead. East of Greenwich, local midnight on the first day lies before second 0, so
		// the expected value wraps around as unsigned: -3600 becomes 4294963696.
		const char* zone;
		uint32 midnight;  // the seconds of 00:00 local standard time on the first day
	} cases[] = {{"EST5EDT", kEasternOffset}, {"UTC0", 0}, {"CET-1CEST", uint32 (-3600)}, {"JST-9", uint32 (-9 * 3600)}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.zone);
		testing_::setTimeZone (c.zone);
		EXPECT_EQ (CmTime (0, 0, 0).getSeconds (), c.midnight);
		CmTime noon (12, 0, 0);
		EXPECT_EQ (noon.getHour (), 12u);
		EXPECT_EQ (noon.getMinute (), 0u);
		// Also right for wrapped values: for JST-9 43200 - 32400 leaves 10800, which is 3:00 in
		// Greenwich. Adding to the wrapped number brings it back to that.
		EXPECT_EQ (noon.getUtcHour (), (12 * 3600 + c.midnight) % 86400 / 3600);
		CmTime winter (CmDate (15, 1, 2000), 12, 34, 56);
		EXPECT_EQ (winter.getHour (), 12u);
		EXPECT_EQ (winter.getMinute (), 34u);
		EXPECT_EQ (winter.getSecond (), 56u);
		EXPECT_EQ (winter.getDate ().getJulianDay (), CmDate::toJulian (15, 1, 2000));
	}
}

TEST_F (CmTimeZone, LocalTimesLeaveOutDaylightSavingAndPutItBack)
{
	CmTime winter (CmDate (15, 1, 2000), 12, 0, 0);
	EXPECT_FALSE (winter.isDaylightSaving ());
	// In winter noon is five hours behind, so 17:00. In summer the clock is an hour ahead and the
	// same noon is 16:00, though getHour gives 12 for both.
	EXPECT_EQ (winter.getUtcHour (), 17u);

	CmTime summer (CmDate (1, 7, 2000), 12, 0, 0);
	EXPECT_TRUE (summer.isDaylightSaving ());
	EXPECT_EQ (summer.getHour (), 12u);
	EXPECT_EQ (summer.getUtcHour (), 16u);
	// The local value has the zone offset taken off and the daylight saving hour added back.
	EXPECT_EQ (summer.localTime ().getSeconds (), summer.getSeconds () - kEasternOffset + 3600);
	EXPECT_EQ (summer.getDate ().getJulianDay (), CmDate::toJulian (1, 7, 2000));

	// The last hour of a day in local time is the next day in Greenwich.
	CmTime lateEvening (CmDate (1, 7, 2000), 23, 30, 0);
	// 23:30 on 1 July is 3:30 on 2 July in Greenwich, so the date must be derived from local time.
	EXPECT_EQ (lateEvening.getDate ().getJulianDay (), CmDate::toJulian (1, 7, 2000));
	// Combines a date with the time of day of another time. With the same date it must give the
	// same instant, and with the next date exactly 86400 seconds more.
	CmTime sameInstant (CmDate (1, 7, 2000), lateEvening);
	EXPECT_EQ (sameInstant.getSeconds (), lateEvening.getSeconds ());
	CmTime nextDay (CmDate (2, 7, 2000), lateEvening);
	EXPECT_EQ (nextDay.getSeconds () - lateEvening.getSeconds (), 86400u);

	testing_::setTimeZone ("JST-9");  // a zone without daylight saving time
	EXPECT_FALSE (CmTime (CmDate (1, 7, 2000), 12, 0, 0).isDaylightSaving ());
}

// Daylight saving time starts at 2:00 standard time on the first Sunday of
// April (from 1987) or the last Sunday of April (before), and ends at 1:00
// standard time on the last Sunday of October, the named days counting
// themselves when they are Sundays.
TEST_F (CmTimeZone, DaylightSavingDays)
{
	// 1974 and 1975 follow neither April rule: their periods start on 6 January and 23 February,
	// so the start month has a column of its own. The end is in October in each row.
	struct Case
	{
		uint32 year;
		uint32 startMonth, startDay;
		uint32 endDay;
	} cases[] = {
	    {2000, 4, 2, 29}, {2002, 4, 7, 27},   // 31 March 2002 is a Sunday and not the start
	    {1999, 4, 4, 31},                     // 31 October 1999 is a Sunday and the end
	    {1985, 4, 28, 27}, {1978, 4, 30, 29}, // 30 April 1978 is a Sunday and the start
	    {1974, 1, 6, 27},  {1975, 2, 23, 26},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.year);
		CmDate start (c.startDay, c.startMonth, c.year);
		CmDate end (c.endDay, 10, c.year);
		// Guards the table itself: a mistyped day would fail here and not in the checks that
		// follow.
		EXPECT_EQ (start.getDayName (), CmDate::dayName (7));
		EXPECT_EQ (end.getDayName (), CmDate::dayName (7));
		// fromStandardTime takes hours without daylight saving, so the moments around both changes
		// are unambiguous. One second before 2:00 is still standard time, and the period ends at
		// 1:00, when the daylight clock shows 2:00.
		EXPECT_FALSE (CmTime::fromStandardTime (start, 1, 59, 59).isDaylightSaving ());
		EXPECT_TRUE (CmTime::fromStandardTime (start, 2, 0, 0).isDaylightSaving ());
		EXPECT_TRUE (CmTime::fromStandardTime (end, 0, 59, 59).isDaylightSaving ());
		EXPECT_FALSE (CmTime::fromStandardTime (end, 1, 0, 0).isDaylightSaving ());
		// A week before the start and a week before the end catch a choice of the wrong Sunday,
		// such as 31 March 2002.
		EXPECT_FALSE (CmTime::fromStandardTime (start + -7, 12, 0, 0).isDaylightSaving ());
		EXPECT_TRUE (CmTime::fromStandardTime (end + -7, 12, 0, 0).isDaylightSaving ());
	}
}

TEST_F (CmTimeZone, NowIsTheTimeOfDayOfTheLocalClock)
{
	SYSTEMTIME now {};
	now.wYear = 2000;
	now.wMonth = 7;
	now.wDay = 1;
	now.wHour = 13;
	now.wMinute = 45;
	now.wSecond = 30;
	testing_::setLocalTime (&now);
	// Starts with another value, so that a call that changed nothing would be noticed.
	CmTime time (12345u);
	EXPECT_EQ (time.setNow (), kResultOk);
	// The date is dropped: a time of day on the first day, as standard time.
	EXPECT_EQ (time.getSeconds (), kEasternOffset + 13 * 3600 + 45 * 60 + 30);
	EXPECT_EQ (time.getHour (), 13u);
}

TEST_F (CmTimeZone, TimesAreWrittenInTheUserInterfaceLanguage)
{
	CmTime time (CmDate (1, 7, 2000), 13, 5, 9);
	String text;
	// The second argument decides whether seconds are shown. English uses the 12-hour clock, so
	// hour 13 becomes 1 PM; German keeps 13.
	EXPECT_TRUE (time.toString (text, true));
	EXPECT_EQ (textOf (text), u"1:05:09 PM");
	EXPECT_TRUE (time.toString (text, false));
	EXPECT_EQ (textOf (text), u"1:05 PM");
	LanguageSettings::instance ()->setUILanguageIndex (kGerman);
	EXPECT_TRUE (time.toString (text, false));
	EXPECT_EQ (textOf (text), u"13:05");
}

TEST_F (CmTimeZone, TimesAreReadAloneOrWithADate)
{
	CmTime time;
	ASSERT_TRUE (time.fromString (String (u"1:05:09 PM")));
	// Without a date the time falls on the first day, in standard time: 18000 + 46800 + 309 =
	// 65109.
	EXPECT_EQ (time.getSeconds (), kEasternOffset + 13 * 3600 + 5 * 60 + 9);

	// With a date the daylight saving of that day counts, so noon on 1 July is 16:00 in Greenwich.
	ASSERT_TRUE (time.fromString (String ("7/1/2000 12:00 PM")));  // narrow text too
	EXPECT_EQ (time.getSeconds (), CmTime (CmDate (1, 7, 2000), 12, 0, 0).getSeconds ());
	EXPECT_EQ (time.getUtcHour (), 16u);

	// An impossible hour, a word and an empty text are refused, and the time read before stays.
	for (const char* text : {"25:00", "later", ""})
	{
		SCOPED_TRACE (text);
		EXPECT_FALSE (time.fromString (String (text)));
		EXPECT_EQ (time.getUtcHour (), 16u);
	}

	// East of Greenwich an early hour lies before the first day and wraps.
	testing_::setTimeZone ("JST-9");
	ASSERT_TRUE (time.fromString (String (u"1:00 AM")));
	// 3600 - 32400 is -28800, stored as 4294938496. Reading the hour must undo the wrap and give
	// 1.
	EXPECT_EQ (time.getSeconds (), uint32 (3600 - 9 * 3600));
	EXPECT_EQ (time.getHour (), 1u);
}

TEST_F (CmTimeZone, ReachedThroughItsInterface)
{
	TRefHolder<CmTime> time (new CmTime (CmDate (1, 7, 2000), 8, 9, 10), false);
	TRefHolder<ITime> access (static_cast<CmObject*> (time.get ()), ITime::iid);
	ASSERT_NE (access.get (), nullptr);
	uint32 hour = 0, minute = 0, second = 0;
	EXPECT_EQ (access->getHour (&hour), kResultOk);
	EXPECT_EQ (access->getMinute (&minute), kResultOk);
	EXPECT_EQ (access->getSecond (&second), kResultOk);
	EXPECT_EQ (hour * 10000 + minute * 100 + second, 80910u);

	TRefHolder<CmDate> date (new CmDate, false);
	TRefHolder<IDate> dateAccess (date.get (), IDate::iid);
	// The caller supplies the date object, and the time fills it in with its local date. An object
	// that is no date, or null, is answered with kInvalidArgument.
	EXPECT_EQ (access->getDate (dateAccess.get ()), kResultOk);
	EXPECT_EQ (date->getJulianDay (), CmDate::toJulian (1, 7, 2000));

	TRefHolder<CmString> text (new CmString (u"x"), false);
	EXPECT_EQ (access->getDate (static_cast<CmObject*> (text.get ())), kInvalidArgument);
	EXPECT_EQ (access->getDate (nullptr), kInvalidArgument);
	EXPECT_EQ (CmDate::castToCmDate (static_cast<CmObject*> (time.get ())), nullptr);
}

TEST (CmTime, ComparesByTheSecondsUnsigned)
{
	CmTime early (10u);
	// Read as a signed number this would be -16 and sort before 10, so the order shows that the
	// comparison is unsigned.
	CmTime late (0xFFFFFFF0u);
	EXPECT_EQ (early.compare (&late), -1);
	EXPECT_EQ (late.compare (&early), 1);
	CmTime same (10u);
	EXPECT_TRUE (early.isEqual (&same));
	EXPECT_EQ (early.compare (&same), 0);
	EXPECT_EQ (late.hash (1000), 0xFFFFFFF0u % 1000);
	// The same number in an object of another class is not equal.
	CmDate date (10u);
	EXPECT_FALSE (early.isEqual (&date));

	TRefHolder<CmObject> clone (late.clone (), false);
	ASSERT_NE (clone.get (), nullptr);
	EXPECT_TRUE (late.isEqual (clone));
	// Copy construction and assignment both carry over the seconds.
	CmTime copy = late;
	EXPECT_EQ (copy.getSeconds (), late.getSeconds ());
	copy = early;
	EXPECT_EQ (copy.getSeconds (), 10u);
}
