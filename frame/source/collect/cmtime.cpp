/*
 * Implements dates as a single day number and times as a single count of seconds, and works out
 * calendar fields, weekdays and local clock values from them on demand. toJulian and fromJulian
 * are the two directions of the calendar arithmetic, and the date's setters go through both, so a
 * refused field leaves the stored number alone. A time becomes a local one by way of the C
 * library's zone offset and the daylight-saving days computed here with CmDate. Text is read and
 * written by the platform under the user-interface language, while English day and month names
 * come from the tables below. Components reach a date through its Modifier member and a time
 * through its ITime base, each sharing the object's own reference count.
 */
#include "collect/cmtime.h"

#include "base/fwidechar.h"
#include "collect/cmarchive.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "base/widelit.h"
#include "gui/app/languagetable.h"
#include "gui/app/uformat.h"
#include "gui/os/win/languagesettings.h"

#include <windows.h>

#include <ctime>
#include <new>

// Constant initialisation makes the identifiers ready before any dynamic initialiser runs, so the
// records below can be built from them in whatever order the program's files start.
constinit const FUID IDate::iid (0x4EB6B471, 0x20754DB3, 0xB0734209, 0xEC3F24C1);
constinit const FUID IDateModifier::iid (0x7B671324, 0x77274BAC, 0xB4784F83, 0xADA71F13);
constinit const FUID ITime::iid (0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024);

MetaClass CmDate::metaClass ("CmDate", &createFObject<CmDate>, nullptr, &CmObject::metaClass);
// Both interface records share one create function: IDateModifier derives singly from IDate, so
// the same pointer serves a request for either.
MetaClass CmDate::dateRecord (nullptr, &CmDate::createModifier, IDate::iid);
MetaClass CmDate::modifierRecord (nullptr, &CmDate::createModifier, IDateModifier::iid);

namespace {

FUnknown* createTimeInterface ()
{
	// The new object's first reference passes to the caller, and the cast picks the ITime part,
	// whose address differs from that of the CmObject part.
	CmTime* time = new (std::nothrow) CmTime;
	return time ? static_cast<ITime*> (time) : nullptr;
}

} // namespace

MetaClass CmTime::metaClass ("CmTime", &createFObject<CmTime>, nullptr, &CmObject::metaClass);
MetaClass CmTime::timeRecord (nullptr, &createTimeInterface, ITime::iid);

namespace {

// The day number of 1 January 1901, where the seconds of CmTime start: second 86400 falls on day
// 2415387.
constexpr uint32 kJanuary1901 = 2415386;
constexpr uint32 kSecondsPerDay = 86400;

// Lengths in a common year; daysInMonth adds February's leap day.
constexpr uint32 kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Ordinals in a common year: 1 March is day 60, and getMonthStart makes it 61 in a leap year.
constexpr uint32 kMonthStarts[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// The order ties the tables to the numbering: Monday at index 0 is weekday 1 and a day number with
// remainder 0 modulo 7. The capital tables must keep the same order, since indexOfName answers
// positions.
const char8* const kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char8* const kDayCapitals[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const char8* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
const char8* const kMonthCapitals[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

constexpr int32 kSunday = 7;

const char16* wideName (const char8* literal)
{
	return WideLiteralTable::instance ().getString (literal);
}

// The fields of a day number, in unsigned arithmetic throughout: day 0 gives
// 28 February 2935093.
void fromJulian (uint32 j, uint32& day, uint32& month, uint32& year)
{
	// Counts quarter days from 1 March of year 0, so that dividing by 146097, the days of 400
	// years, gives the century. Day 2451545 gives t = 2921703, c = 19 and d = 36465 days into that
	// century.
	uint32 t = 4 * (j - 1721119) - 1;
	uint32 c = t / 146097;
	uint32 d = (t - 146097 * c) / 4;
	// The same step with 1461, the days of four years: d = 36465 gives t = 145863, year a = 99 of
	// the century and, counted from 1, day 307 of the year that began in March.
	t = 4 * d + 3;
	uint32 a = t / 1461;
	d = (t - 1461 * a + 4) / 4;
	// Five months from March on hold 153 days, which the division turns into a month counted from
	// March as 0: d = 307 gives t = 1532, m = 10 and day 1.
	t = 5 * d - 3;
	uint32 m = t / 153;
	day = (t - 153 * m + 5) / 5;
	year = 100 * c + a;
	// Months 10 and 11 are January and February and belong to the next calendar year: m = 10 in
	// the March year 1999 is January 2000.
	if (m < 10)
		month = m + 3;
	else
	{
		month = m - 9;
		year++;
	}
}

// The index (from 1) of the text, upper-cased, among the capital names, searched
// from the last; 0 when none matches.
int32 indexOfName (const char16* text, const char8* const* capitals, int32 count)
{
	if (!text)
		return 0;
	// Upper-casing a copy makes the search ignore case and leaves the caller's text as it is; the
	// whole name has to match.
	String capital (text);
	capital.toUpper ();
	for (int32 index = count; index >= 1; index--)
		if (capital.compare (ConstString (wideName (capitals[index - 1])), kCaseSensitive) == 0)
			return index;
	return 0;
}

// The locale of the user-interface language, with its default sublanguage.
LCID userInterfaceLocale ()
{
	uint16 primary = getLanguageId (LanguageSettings::instance ()->getUILanguageIndex ());
	// The bit 0x400 is sublanguage 1 above the ten bits of the primary language, so a primary
	// language 7 becomes 0x407.
	return MAKELCID (static_cast<WORD> (primary | 0x400), SORT_DEFAULT);
}

// The C library's zone state: the standard offset in seconds, positive west of
// Greenwich, and whether the zone keeps daylight saving time at all.
uint32 zoneOffset ()
{
#ifdef _WIN32
	// The variables, not _get_timezone: msvcrt, mingw's default runtime, lacks the accessors.
	_tzset ();
	// _tzset has to come first, as it sets _timezone from the environment.
	long offset = _timezone;
#else
	tzset ();
	long offset = timezone;
#endif
	// Zones east of Greenwich have a negative offset, which wraps: -3600 becomes 4294963696, and
	// adding that modulo 2^32 still takes an hour away.
	return static_cast<uint32> (offset);
}

bool zoneKeepsDaylightSaving ()
{
#ifdef _WIN32
	_tzset ();
	return _daylight != 0;
#else
	tzset ();
	return daylight != 0;
#endif
}

bool localCalendar (time_t clock, tm& fields)
{
#ifdef _WIN32
	// The two functions take their arguments in opposite order and report success differently:
	// zero here, a non-null pointer below.
	return localtime_s (&fields, &clock) == 0;
#else
	return localtime_r (&clock, &fields) != nullptr;
#endif
}

// Daylight saving time runs from 2:00 local standard time on its first day to
// 1:00 local standard time (2:00 daylight time) on its last: from 1987 the
// first Sunday of April, up to 1986 the last Sunday of April (6 January in 1974,
// 23 February in 1975), and the end always the last Sunday of October. The
// searches count 31 March, 30 April and 31 October themselves when they are
// Sundays (they look back from the day after); a search strictly before them
// would move those years' days a week early.
CmTime daylightSavingStart (uint32 year)
{
	// previousWeekday looks strictly before its date, so starting on 1 April and adding 7 gives
	// the first Sunday on or after 1 April. In 2001, when 1 April is a Sunday, it finds 25 March
	// and lands back on 1 April.
	CmDate day;
	if (year == 1974)
		day = CmDate (6, 1, 1974);
	else if (year == 1975)
		day = CmDate (23, 2, 1975);
	else if (year > 1986)
		day = CmDate (1, 4, year).previousWeekday (kSunday) + 7;
	else
		day = CmDate (1, 5, year).previousWeekday (kSunday);
	// Both limits are built as standard time because the constructor for wall-clock time asks
	// isDaylightSaving, which calls these functions and would recurse without end.
	return CmTime::fromStandardTime (day, 2, 0, 0);
}

CmTime daylightSavingEnd (uint32 year)
{
	return CmTime::fromStandardTime (CmDate (1, 11, year).previousWeekday (kSunday), 1, 0, 0);
}

} // namespace

//------------------------------------------------------------------------------
// CmDate

CmDate::CmDate () : julianDay (0), modifier (*this) {}

CmDate::CmDate (uint32 julianDay) : julianDay (julianDay), modifier (*this) {}

// The modifier is bound to this object and not copied: the other's modifier would keep reading and
// changing the other date.
CmDate::CmDate (const CmDate& other) : CmObject (), julianDay (other.julianDay), modifier (*this) {}

CmDate::CmDate (int32 dayOfYear, int32 year) : julianDay (0), modifier (*this)
{
	uint32 day = static_cast<uint32> (dayOfYear);
	if (year == 0)
	{
		// Seconds divided by 86400 arrive here as a count from 0, so nothing is subtracted; the
		// branch below counts from 1 and starts at 31 December of the year before.
		julianDay = kJanuary1901 + day;
		return;
	}
	uint32 fullYear = static_cast<uint32> (year >= 1 && year <= 100 ? 1900 + year : year);
	julianDay = toJulian (31, 12, fullYear - 1) + day;
}

CmDate::CmDate (uint32 day, uint32 month, uint32 year) : julianDay (toJulian (day, month, year)), modifier (*this) {}

// An unknown month name gives index 0, which toJulian refuses, so the date becomes the empty one.
CmDate::CmDate (uint32 day, const char16* monthName, uint32 year)
: julianDay (toJulian (day, static_cast<uint32> (monthIndex (monthName)), year)), modifier (*this)
{}

CmDate::~CmDate () {}

// Written out because Modifier holds a reference and so cannot be assigned. Only the day number
// moves; references held on this object stay valid.
CmDate& CmDate::operator= (const CmDate& other)
{
	julianDay = other.julianDay;
	return *this;
}

uint32 CmDate::getDay () const
{
	uint32 day, month, year;
	fromJulian (julianDay, day, month, year);
	return day;
}

uint32 CmDate::getMonth () const
{
	uint32 day, month, year;
	fromJulian (julianDay, day, month, year);
	return month;
}

uint32 CmDate::getYear () const
{
	uint32 day, month, year;
	fromJulian (julianDay, day, month, year);
	return year;
}

bool CmDate::isLeapYear () const
{
	return isLeap (getYear ());
}

const char16* CmDate::getDayName () const
{
	return dayName (static_cast<int32> (julianDay % 7) + 1);
}

uint32 CmDate::getDayOfYear () const
{
	return julianDay - toJulian (31, 12, getYear () - 1);
}

uint32 CmDate::getMonthStart (uint32 month) const
{
	if (month < 1 || month > 12)
		return 0;
	return kMonthStarts[month - 1] + (month >= 3 && isLeapYear () ? 1 : 0);
}

uint32 CmDate::getMonthStart () const
{
	return getMonthStart (getMonth ());
}

bool CmDate::setDay (uint32 day)
{
	uint32 oldDay, month, year;
	fromJulian (julianDay, oldDay, month, year);
	// Checked before the conversion, against the month and year the date already has: day 31 is
	// refused while the month is April.
	if (day == 0 || day > daysInMonth (month, static_cast<int32> (year)))
		return false;
	julianDay = toJulian (day, month, year);
	return true;
}

bool CmDate::setMonth (uint32 month)
{
	if (month < 1 || month > 12)
		return false;
	uint32 day, oldMonth, year;
	fromJulian (julianDay, day, oldMonth, year);
	// The day is kept, not shortened to fit: 31 January cannot become April, and toJulian's 0
	// reports that. To reach 30 April, set the day first.
	uint32 changed = toJulian (day, month, year);
	if (changed == 0)
		return false;
	julianDay = changed;
	return true;
}

bool CmDate::setYear (uint32 year)
{
	uint32 day, month, oldYear;
	fromJulian (julianDay, day, month, oldYear);
	// 29 February is refused for a common year, again by toJulian's 0.
	uint32 changed = toJulian (day, month, year);
	if (changed == 0)
		return false;
	julianDay = changed;
	return true;
}

void CmDate::setToday ()
{
	tm fields {};
	// When the current clock cannot be converted, second 1 of the C clock stands in, so the date
	// lands at the start of 1970 in UTC. tm counts months from 0 and years from 1900, hence the
	// additions below.
	if (!localCalendar (time (nullptr), fields))
		localCalendar (1, fields);
	julianDay = toJulian (static_cast<uint32> (fields.tm_mday), static_cast<uint32> (fields.tm_mon + 1),
	                      static_cast<uint32> (fields.tm_year + 1900));
}

bool CmDate::parse (const char16* text)
{
	if (!text)
		return false;
	DATE value = 0;
	SYSTEMTIME fields {};
	// VAR_DATEVALUEONLY drops a time of day in the text. The day number is assigned only after
	// both calls succeed, which keeps the old date on failure.
	if (FAILED (VarDateFromStr (const_cast<WCHAR*> (asWCHAR (text)), userInterfaceLocale (), VAR_DATEVALUEONLY, &value)) ||
	    !VariantTimeToSystemTime (value, &fields))
		return false;
	julianDay = toJulian (fields.wDay, fields.wMonth, fields.wYear);
	return true;
}

bool CmDate::format (String& text, int32 kind) const
{
	static const DWORD kKindFlags[3] = {DATE_SHORTDATE, DATE_LONGDATE, DATE_LONGDATE};
	if (kind < 0 || kind > 2)
		return false;
	// The empty date reads as year 2935093 and so fails the width check below; it has no text
	// form.
	uint32 day, month, year;
	fromJulian (julianDay, day, month, year);
	// The platform's fields are 16 bits wide; a cut year would name another date.
	if (year > 0xFFFF)
		return false;
	SYSTEMTIME fields {};
	fields.wYear = static_cast<WORD> (year);
	fields.wMonth = static_cast<WORD> (month);
	fields.wDay = static_cast<WORD> (day);
	char16 buffer[100];
	if (GetDateFormatW (userInterfaceLocale (), kKindFlags[kind], &fields, nullptr, asWCHAR (buffer), 100) < 1)
		return false;
	text.assign (buffer);
	return true;
}

CmDate CmDate::previousWeekday (int32 weekday) const
{
	if (weekday < 1 || weekday > 7)
		return CmDate ();
	uint32 today = julianDay % 7;
	uint32 wanted = static_cast<uint32> (weekday - 1);
	// Adding 7 keeps the unsigned difference from wrapping. From Saturday 1 January 2000
	// (remainder 5) to Sunday (6) it is (5 + 7 - 6) % 7 = 6, giving 26 December 1999. A result of
	// 0 means the same weekday and becomes a full week.
	uint32 back = (today + 7 - wanted) % 7;
	return CmDate (julianDay - (back == 0 ? 7 : back));
}

CmDate CmDate::previousWeekday (const char16* dayName) const
{
	// An unknown name gives index 0, which the other form answers with the empty date.
	return previousWeekday (dayIndex (dayName));
}

CmDate CmDate::operator+ (int32 days) const
{
	// A negative count wraps in the cast and the sum wraps back, so adding -1 gives the day
	// before.
	return CmDate (julianDay + static_cast<uint32> (days));
}

CmDate CmDate::operator- (const CmDate& other) const
{
	return CmDate (julianDay - other.julianDay);
}

tresult CmDate::queryInterface (const uint8* iid, void** obj)
{
	// Both identifiers get the modifier, and the reference is taken on the date itself, which has
	// to outlive the pointer handed out.
	if (iid && (IDate::iid == iid || IDateModifier::iid == iid))
	{
		addRef ();
		*obj = static_cast<IDateModifier*> (&modifier);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

bool CmDate::isEqual (CmObject* other)
{
	if (other && other->isKindOf (classID (), true))
		return static_cast<CmDate*> (other)->julianDay == julianDay;
	return CmObject::isEqual (other);
}

int32 CmDate::compare (CmObject* other)
{
	if (other && other->isKindOf (classID (), true))
	{
		uint32 theirs = static_cast<CmDate*> (other)->julianDay;
		// Compared rather than subtracted, since the difference of two unsigned day numbers may
		// not fit the signed result.
		return julianDay > theirs ? 1 : julianDay < theirs ? -1 : 0;
	}
	return CmObject::compare (other);
}

uint32 CmDate::hash (uint32 size)
{
	// Equal dates share a slot; size must not be 0.
	return julianDay % size;
}

bool CmDate::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// Read into a local first, so a short stream leaves the date unchanged.
	uint32 value = 0;
	if (!stream || !stream->readUInt32 (value))
		return false;
	julianDay = value;
	return true;
}

bool CmDate::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	return stream && stream->writeUInt32 (julianDay);
}

bool CmDate::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->getTable ().setInt ("Julian", julianDay, 0);
	return true;
}

bool CmDate::restoreAttributes (FAttributes* attributes)
{
	return attributes && attributes->getUInt32 ("Julian", julianDay);
}

CmObject* CmDate::clone ()
{
	// Null when memory runs out.
	return new (std::nothrow) CmDate (julianDay);
}

bool CmDate::isLeap (uint32 year)
{
	// 1900 is a common year, 2000 a leap year.
	return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

uint32 CmDate::daysInMonth (uint32 month, int32 year)
{
	if (month < 1 || month > 12)
		return 0;
	return kMonthLengths[month - 1] + (month == 2 && isLeap (static_cast<uint32> (year)) ? 1 : 0);
}

bool CmDate::isValid (uint32 day, uint32 month, uint32 year)
{
	// The year is taken literally here; the rule that a year below 100 means 1900 + year is
	// applied by toJulian before it asks.
	return day != 0 && month >= 1 && month <= 12 && day <= daysInMonth (month, static_cast<int32> (year));
}

uint32 CmDate::toJulian (uint32 day, uint32 month, uint32 year)
{
	if (year < 100)
		year += 1900;
	if (!isValid (day, month, year))
		return 0;
	// Years start in March, so that February's leap day ends them.
	uint32 m = month <= 2 ? month + 9 : month - 3;
	// January and February count to the year before. The short-year rule above keeps year at 100
	// or more, so this cannot go below 99.
	uint32 y = month <= 2 ? year - 1 : year;
	uint32 c = y / 100;
	uint32 a = y - 100 * c;
	// For 1 January 2000, m = 10, y = 1999, c = 19 and a = 99: 1 + 306 + 36159 + 693960 + 1721119
	// = 2451545. The divisions must stay whole-number ones, as their rounding places the leap days
	// and the uneven month lengths.
	return day + (153 * m + 2) / 5 + (1461 * a) / 4 + (146097 * c) / 4 + 1721119;
}

const char16* CmDate::dayName (int32 weekday)
{
	return weekday >= 1 && weekday <= 7 ? wideName (kDayNames[weekday - 1]) : nullptr;
}

const char16* CmDate::monthName (int32 month)
{
	return month >= 1 && month <= 12 ? wideName (kMonthNames[month - 1]) : nullptr;
}

int32 CmDate::dayIndex (const char16* name)
{
	return indexOfName (name, kDayCapitals, 7);
}

int32 CmDate::monthIndex (const char16* name)
{
	return indexOfName (name, kMonthCapitals, 12);
}

CmDate* CmDate::castToCmDate (CmObject* object)
{
	return object && object->isKindOf (classID (), true) ? static_cast<CmDate*> (object) : nullptr;
}

CmDate* CmDate::castToCmDate (FUnknown* unknown)
{
	return castToCmDate (castToCmObject (unknown));
}

FUnknown* CmDate::createModifier ()
{
	// No addRef here, unlike queryInterface: the count of 1 from new becomes the caller's, and
	// releasing the interface releases the date.
	CmDate* date = new (std::nothrow) CmDate;
	return date ? static_cast<IDateModifier*> (&date->modifier) : nullptr;
}

//------------------------------------------------------------------------------
// CmDate::Modifier

tresult CmDate::Modifier::queryInterface (const uint8* iid, void** obj)
{
	return date.queryInterface (iid, obj);
}

// The modifier has no count of its own; a reference to it is a reference to the date that contains
// it.
uint32 CmDate::Modifier::addRef ()
{
	return date.addRef ();
}

uint32 CmDate::Modifier::release ()
{
	return date.release ();
}

tresult CmDate::Modifier::getDay (uint32* day)
{
	// A null pointer is skipped and still answers kResultOk, here and in the other getters.
	if (day)
		*day = date.getDay ();
	return kResultOk;
}

tresult CmDate::Modifier::getMonth (uint32* month)
{
	if (month)
		*month = date.getMonth ();
	return kResultOk;
}

tresult CmDate::Modifier::getYear (uint32* year)
{
	if (year)
		*year = date.getYear ();
	return kResultOk;
}

tresult CmDate::Modifier::setToday ()
{
	date.setToday ();
	return kResultOk;
}

tresult CmDate::Modifier::getDateString (int32 kind, char16* buffer)
{
	String text;
	if (!buffer || !date.format (text, kind))
		return kResultFalse;
	text.copyToWide (buffer, 0, 127);  // and a terminator: 128 units at most
	return kResultOk;
}

tresult CmDate::Modifier::setDay (uint32 day)
{
	return date.setDay (day) ? kResultOk : kResultFalse;
}

tresult CmDate::Modifier::setMonth (uint32 month)
{
	return date.setMonth (month) ? kResultOk : kResultFalse;
}

tresult CmDate::Modifier::setYear (uint32 year)
{
	return date.setYear (year) ? kResultOk : kResultFalse;
}

//------------------------------------------------------------------------------
// CmTime

CmTime::CmTime () : seconds (0) {}

CmTime::CmTime (uint32 seconds) : seconds (seconds) {}

CmTime::CmTime (const CmTime& other) : CmObject (), ITime (), seconds (other.seconds) {}

// East of Greenwich an early hour wraps to just below 2^32, which is February 2037. That lies
// outside daylight saving time, so the local getters still give back the hour that was put in.
CmTime::CmTime (uint32 hours, uint32 minutes, uint32 seconds)
: seconds (zoneOffset () + (hours * 60 + minutes) * 60 + seconds)
{}

// The fields are first taken as standard time and then tested. Noon in July turns into 11:00
// standard time; 1:30 on the last day, which the clock shows twice, stays standard time.
CmTime::CmTime (const CmDate& date, uint32 hours, uint32 minutes, uint32 seconds)
: seconds (fromStandardTime (date, hours, minutes, seconds).seconds)
{
	// The parameter hides the member, so this-> is needed to change the object.
	if (isDaylightSaving ())
		this->seconds -= 3600;
}

CmTime::CmTime (const CmDate& date, const CmTime& time)
: CmTime (date, time.getHour (), time.getMinute (), time.getSecond ())
{}

CmTime::~CmTime () {}

CmTime& CmTime::operator= (const CmTime& other)
{
	seconds = other.seconds;
	return *this;
}

CmTime CmTime::fromStandardTime (const CmDate& date, uint32 hours, uint32 minutes, uint32 seconds)
{
	uint32 days = date.getJulianDay () - kJanuary1901;
	// With an offset of 18000 (five hours west), 1:00 on 2 January 1901 gives 18000 + 25 * 3600 =
	// 108000, which is 6:00 UTC that day.
	return CmTime (zoneOffset () + (days * 24 + hours) * 3600 + minutes * 60 + seconds);
}

tresult CmTime::queryInterface (const uint8* iid, void** obj)
{
	if (iid && ITime::iid == iid)
	{
		addRef ();
		*obj = static_cast<ITime*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// CmObject and ITime both declare the counting calls; this override and the next lead both to the
// one count in FObject.
uint32 CmTime::addRef ()
{
	return FObject::addRef ();
}

uint32 CmTime::release ()
{
	return FObject::release ();
}

tresult CmTime::setNow ()
{
	SYSTEMTIME now {};
	GetLocalTime (&now);
	*this = CmTime (now.wHour, now.wMinute, now.wSecond);
	return kResultOk;
}

bool CmTime::isDaylightSaving () const
{
	if (!zoneKeepsDaylightSaving ())
		return false;
	// The year comes from the UTC day, which may differ from the local year around New Year, but
	// then the time is outside daylight saving time under either year.
	uint32 year = CmDate (static_cast<int32> (seconds / kSecondsPerDay), 0).getYear ();
	// The start belongs to the period and the end does not. Both limits are UTC instants, as
	// seconds is.
	return seconds >= daylightSavingStart (year).seconds && seconds < daylightSavingEnd (year).seconds;
}

CmTime CmTime::localTime () const
{
	// The result is shifted so that its UTC getters read the local clock; calling its local
	// getters would shift it twice. With offset 18000 in July, 16:00 UTC becomes 16 - 5 + 1 =
	// 12:00.
	return CmTime (seconds - zoneOffset () + (isDaylightSaving () ? 3600 : 0));
}

uint32 CmTime::getHour () const
{
	return localTime ().getUtcHour ();
}

uint32 CmTime::getMinute () const
{
	return localTime ().getUtcMinute ();
}

uint32 CmTime::getSecond () const
{
	return localTime ().getUtcSecond ();
}

uint32 CmTime::getUtcHour () const
{
	return seconds % kSecondsPerDay / 3600;
}

uint32 CmTime::getUtcMinute () const
{
	return seconds % 3600 / 60;
}

uint32 CmTime::getUtcSecond () const
{
	return seconds % 60;
}

CmDate CmTime::getDate () const
{
	// Uses the shifted seconds, so the date changes at local midnight and not at midnight UTC.
	return CmDate (kJanuary1901 + localTime ().seconds / kSecondsPerDay);
}

bool CmTime::toString (String& text, bool withSeconds) const
{
	CmTime local = localTime ();
	SYSTEMTIME fields {};
	fields.wHour = static_cast<WORD> (local.getUtcHour ());
	fields.wMinute = static_cast<WORD> (local.getUtcMinute ());
	fields.wSecond = static_cast<WORD> (local.getUtcSecond ());
	char16 buffer[100];
	if (GetTimeFormatW (userInterfaceLocale (), withSeconds ? 0 : TIME_NOSECONDS, &fields, nullptr, asWCHAR (buffer), 100) < 1)
		buffer[0] = 0;
	text.assign (buffer);
	return true;
}

void CmTime::toDurationText (String& text, bool coarse) const
{
	// The stored seconds count as a plain length here, with no zone or daylight shift.
	formatVerboseDuration (text, seconds, coarse);
}

bool CmTime::fromString (const ConstString& text)
{
	// The platform call needs wide text, so a copy is converted and the caller's text keeps its
	// width.
	String wideText (text);
	if (!wideText.makeWide ())
		return false;
	DATE value = 0;
	SYSTEMTIME fields {};
	if (FAILED (VarDateFromStr (const_cast<WCHAR*> (asWCHAR (wideText.text16 ())), userInterfaceLocale (), 0, &value)) ||
	    !VariantTimeToSystemTime (value, &fields))
		return false;
	// A text with a time alone lands on day 0 of the automation dates.
	if (fields.wYear == 1899 && fields.wMonth == 12 && fields.wDay == 30)
		*this = CmTime (fields.wHour, fields.wMinute, fields.wSecond);
	else
		*this = CmTime (CmDate (fields.wDay, fields.wMonth, fields.wYear), fields.wHour, fields.wMinute, fields.wSecond);
	return true;
}

tresult CmTime::getHour (uint32* hour)
{
	if (hour)
		*hour = getHour ();
	return kResultOk;
}

tresult CmTime::getMinute (uint32* minute)
{
	if (minute)
		*minute = getMinute ();
	return kResultOk;
}

tresult CmTime::getSecond (uint32* second)
{
	if (second)
		*second = getSecond ();
	return kResultOk;
}

tresult CmTime::getDate (FUnknown* date)
{
	CmDate* target = CmDate::castToCmDate (date);
	if (!target)
		return kInvalidArgument;
	// Only the day number of the caller's date is replaced; its references and its modifier stay
	// as they are.
	target->setJulianDay (getDate ().getJulianDay ());
	return kResultOk;
}

bool CmTime::isEqual (CmObject* other)
{
	if (other && other->isKindOf (classID (), true))
		return static_cast<CmTime*> (other)->seconds == seconds;
	return CmObject::isEqual (other);
}

int32 CmTime::compare (CmObject* other)
{
	if (other && other->isKindOf (classID (), true))
	{
		uint32 theirs = static_cast<CmTime*> (other)->seconds;
		return seconds > theirs ? 1 : seconds < theirs ? -1 : 0;
	}
	return CmObject::compare (other);
}

uint32 CmTime::hash (uint32 size)
{
	return seconds % size;
}

bool CmTime::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	uint32 value = 0;
	if (!stream || !stream->readUInt32 (value))
		return false;
	seconds = value;
	return true;
}

bool CmTime::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// The UTC count is stored, so an archive read under another zone names the same instant with a
	// different local hour.
	return stream && stream->writeUInt32 (seconds);
}

bool CmTime::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->getTable ().setInt ("Seconds", seconds, 0);
	return true;
}

bool CmTime::restoreAttributes (FAttributes* attributes)
{
	return attributes && attributes->getUInt32 ("Seconds", seconds);
}

CmObject* CmTime::clone ()
{
	return new (std::nothrow) CmTime (seconds);
}
