#pragma once
// Integer values shown as a time or a date in the user's locale.

#include "gui/app/uvalue.h"

// A number of seconds from 0 to 0x7FFFFFFF, shown as a local time with seconds.
class USecondsValue: public UIntValue
{
public:
	DECLARE_CMCLASS (USecondsValue, UIntValue)

	explicit USecondsValue (int32 displayMode);
	USecondsValue (const USecondsValue& other);
	CmObject* clone () override;

	void toString (String& text) override;
	// A text the locale cannot read as a time changes nothing.
	tresult setText (const char16* text) override;

	// A change when the mode differs.
	void setDisplayMode (int32 mode);
	int32 getDisplayMode () const { return displayMode; }

private:
	int32 displayMode;
};

// A Julian day number from 1 January 1601 to 31 December 32767; starts at
// today; discrete, so a wheel moves it by whole days.
class UDateValue: public UIntValue
{
public:
	DECLARE_CMCLASS (UDateValue, UIntValue)

	static constexpr int32 kFirstDay = 2305814;
	static constexpr int32 kLastDay = 13689325;

	// The mode chooses the date's text form.
	explicit UDateValue (int32 displayMode);
	UDateValue (const UDateValue& other);
	CmObject* clone () override;

	void toString (String& text) override;
	// A text the locale cannot read as a date changes nothing.
	tresult setText (const char16* text) override;

	void setDisplayMode (int32 mode);
	int32 getDisplayMode () const { return displayMode; }

private:
	int32 displayMode;
};
