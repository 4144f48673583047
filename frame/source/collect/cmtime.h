#pragma once
// Dates and times as value objects: CmDate, a calendar date held as its Julian
// day number, and CmTime, an instant held as seconds since 1 January 1901 in
// Coordinated Universal Time. Both compare, hash, travel in archives and turn
// into and from text in the user-interface language; components reach them
// through IDate, IDateModifier and ITime.

#include "collect/cmobject.h"

class ConstString;
class String;

// The date interface for components. Every operation answers 0 for success and
// 1 for failure.
class IDate: public FUnknown
{
public:
	virtual tresult getDay (uint32* day) = 0;
	virtual tresult getMonth (uint32* month) = 0;
	virtual tresult getYear (uint32* year) = 0;
	virtual tresult setToday () = 0;
	// The date as text of the given kind (see CmDate::format) into a buffer of
	// 128 units: at most 127 characters and a terminator.
	virtual tresult getDateString (int32 kind, char16* buffer) = 0;

	static const FUID iid;
};

// A date interface that also changes the date.
class IDateModifier: public IDate
{
public:
	virtual tresult setDay (uint32 day) = 0;
	virtual tresult setMonth (uint32 month) = 0;
	virtual tresult setYear (uint32 year) = 0;

	static const FUID iid;
};

// A calendar date: one Julian day number (day 2451545 is 1 January 2000, and
// the weekday of day n is n modulo 7 with 0 for Monday); 0 is the empty date
// that invalid fields give. A value object, copied by value or by clone;
// reference counted as every CmObject, so one made with new is released.
// Belongs to one thread at a time.
class CmDate: public CmObject
{
public:
	DECLARE_CMCLASS (CmDate, CmObject)

	// Day number 0.
	CmDate ();
	explicit CmDate (uint32 julianDay);
	CmDate (const CmDate& other);
	// Day dayOfYear of the year: day 1 is 1 January, and year 1 to 100 means
	// 1901 to 2000. With year 0 day 0 is 1 January 1901 (seconds turn into
	// dates so).
	CmDate (int32 dayOfYear, int32 year);
	// As toJulian: 0 for invalid fields.
	CmDate (uint32 day, uint32 month, uint32 year);
	CmDate (uint32 day, const char16* monthName, uint32 year);
	~CmDate () override;

	CmDate& operator= (const CmDate& other);

	uint32 getJulianDay () const { return julianDay; }
	void setJulianDay (uint32 day) { julianDay = day; }

	// The fields of the day number. The empty date reads as 28 February of a
	// far year, so that setYear, setMonth and setDay one after the other give
	// the date they name.
	uint32 getDay () const;
	uint32 getMonth () const;
	uint32 getYear () const;
	bool isLeapYear () const;
	// The English weekday name.
	const char16* getDayName () const;
	// 1 for 1 January.
	uint32 getDayOfYear () const;
	// The ordinal within the date's year of the first day of the month; 0 for
	// a month outside 1 to 12. Without a month, of the date's own month.
	uint32 getMonthStart (uint32 month) const;
	uint32 getMonthStart () const;

	// Each refuses (false, the date unchanged) a field that makes no date with
	// the others: day 0, 31 April, 29 February in a common year, month 13. A
	// year below 100 means 1900 + year.
	bool setDay (uint32 day);
	bool setMonth (uint32 month);
	bool setYear (uint32 year);

	// Today in the local time zone.
	void setToday ();

	// Reads a date in the user-interface language; false, the date unchanged,
	// when the text holds none.
	bool parse (const char16* text);
	// Kind 0 is the short form, 1 and 2 the long form of the user-interface
	// language. False for another kind and for a date the platform cannot write.
	bool format (String& text, int32 kind) const;

	// The latest date strictly before this one on the weekday (1 Monday to
	// 7 Sunday), one to seven days back; the empty date for another weekday.
	CmDate previousWeekday (int32 weekday) const;
	CmDate previousWeekday (const char16* dayName) const;

	CmDate operator+ (int32 days) const;
	// The difference of the two day numbers, held as a date.
	CmDate operator- (const CmDate& other) const;
	bool operator< (const CmDate& other) const { return julianDay < other.julianDay; }
	bool operator>= (const CmDate& other) const { return julianDay >= other.julianDay; }

	// FUnknown: IDate and IDateModifier, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;

	// CmObject: equal to and ordered against other dates by the day number;
	// other objects by identity and address.
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	uint32 hash (uint32 size) override;
	// The day number as one uint32.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// The day number as the integer "Julian"; restoring answers whether it
	// was there.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A new date with the same day number; the caller owns it.
	CmObject* clone () override;

	static bool isLeap (uint32 year);
	// 0 for a month outside 1 to 12.
	static uint32 daysInMonth (uint32 month, int32 year);
	static bool isValid (uint32 day, uint32 month, uint32 year);
	// The day number of the fields, a year below 100 meaning 1900 + year; 0
	// for invalid fields.
	static uint32 toJulian (uint32 day, uint32 month, uint32 year);
	// English names, 1 Monday to 7 Sunday and 1 January to 12 December; null
	// outside. The texts live as long as the process.
	static const char16* dayName (int32 weekday);
	static const char16* monthName (int32 month);
	// The number of a full English name in any case ("sunday" is 7); 0 for
	// anything else, abbreviations too.
	static int32 dayIndex (const char16* name);
	static int32 monthIndex (const char16* name);

	// The date behind an object or interface, or null; adds no reference.
	static CmDate* castToCmDate (CmObject* object);
	static CmDate* castToCmDate (FUnknown* unknown);

private:
	// The component interfaces live in a member rather than in a base: their
	// setDay, setMonth and setYear answer result codes where the date's own
	// answer bools, and one class cannot carry both.
	class Modifier: public IDateModifier
	{
	public:
		explicit Modifier (CmDate& date) : date (date) {}

		tresult queryInterface (const uint8* iid, void** obj) override;
		uint32 addRef () override;
		uint32 release () override;

		tresult getDay (uint32* day) override;
		tresult getMonth (uint32* month) override;
		tresult getYear (uint32* year) override;
		tresult setToday () override;
		tresult getDateString (int32 kind, char16* buffer) override;

		tresult setDay (uint32 day) override;
		tresult setMonth (uint32 month) override;
		tresult setYear (uint32 year) override;

	private:
		CmDate& date;
	};

	// The create function of the records keyed by the interface identifiers.
	static FUnknown* createModifier ();
	static MetaClass dateRecord;
	static MetaClass modifierRecord;

	uint32 julianDay;
	Modifier modifier;
};

// The time interface for components. Every operation answers a result code.
class ITime: public FUnknown
{
public:
	// The local time of day.
	virtual tresult getHour (uint32* hour) = 0;
	virtual tresult getMinute (uint32* minute) = 0;
	virtual tresult getSecond (uint32* second) = 0;
	virtual tresult setNow () = 0;
	// Gives the date object (a CmDate) the time's local date; kInvalidArgument
	// for any other object.
	virtual tresult getDate (FUnknown* date) = 0;

	static const FUID iid;
};

// An instant: seconds since 1 January 1901 00:00 in Coordinated Universal Time,
// every sum taken modulo 2^32. A time of day without a date lies on that first
// day. Local times use the C library's zone state (the standard offset,
// positive west of Greenwich, and whether the zone keeps daylight saving time)
// with the daylight-saving days of isDaylightSaving. A value object, as CmDate.
class CmTime: public CmObject, public ITime
{
public:
	DECLARE_CMCLASS (CmTime, CmObject)

	CmTime ();
	explicit CmTime (uint32 seconds);
	CmTime (const CmTime& other);
	// A time of day on the first day, taken as local standard time.
	CmTime (uint32 hours, uint32 minutes, uint32 seconds);
	// Local wall-clock time on the date: an hour less within daylight saving time.
	CmTime (const CmDate& date, uint32 hours, uint32 minutes, uint32 seconds);
	// The local time of day of time, on the date, as the form above.
	CmTime (const CmDate& date, const CmTime& time);
	~CmTime () override;

	CmTime& operator= (const CmTime& other);

	// The instant of a local standard time (daylight saving not considered).
	static CmTime fromStandardTime (const CmDate& date, uint32 hours, uint32 minutes, uint32 seconds);

	uint32 getSeconds () const { return seconds; }
	void setSeconds (uint32 value) { seconds = value; }

	// FUnknown: ITime, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// The time of day of the local clock, on the first day; answers 0.
	tresult setNow () override;

	// Whether the time falls within the local zone's daylight saving time.
	bool isDaylightSaving () const;
	// The seconds moved to local wall-clock time.
	CmTime localTime () const;
	uint32 getHour () const;
	uint32 getMinute () const;
	uint32 getSecond () const;
	uint32 getUtcHour () const;
	uint32 getUtcMinute () const;
	uint32 getUtcSecond () const;
	// The local calendar date.
	CmDate getDate () const;

	// The local time of day in the user-interface language's format. True
	// always; the text is empty when the platform cannot write the time.
	bool toString (String& text, bool withSeconds) const;
	// Reads a time of day, or a date with a time, in the user-interface
	// language; false, the time unchanged, when the text holds neither.
	bool fromString (const ConstString& text);
	// The seconds as a duration in words ("1 hour 1 second"); coarse leaves
	// out the smaller units beside days and hours.
	void toDurationText (String& text, bool coarse) const;

	// ITime
	tresult getHour (uint32* hour) override;
	tresult getMinute (uint32* minute) override;
	tresult getSecond (uint32* second) override;
	tresult getDate (FUnknown* date) override;

	// CmObject: equal to and ordered against other times by the seconds; other
	// objects by identity and address.
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	uint32 hash (uint32 size) override;
	// The seconds as one uint32.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// The seconds as the integer "Seconds"; restoring answers whether it was
	// there.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A new time with the same seconds; the caller owns it.
	CmObject* clone () override;

private:
	static MetaClass timeRecord;

	uint32 seconds;
};
