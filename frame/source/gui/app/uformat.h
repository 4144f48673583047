#pragma once
// Value formatting: the texts shown for audio and file properties (sample
// rate, channels, bit depth, bit rate, byte sizes, dates, durations, floats)
// and their reading back, and UFormatedValue, an integer that carries one of
// these formats. Unit words are translation keys, looked up when shown.

#include "gui/app/uvalue.h"

class CmTime;
class ConstString;
class String;

// Format codes of formatValue, parseValue and UFormatedValue.
enum ValueFormat : int32
{
	kFormatInteger = -1,
	kFormatSampleRate = 0,
	kFormatChannels = 1,
	kFormatBitDepth = 2,
	kFormatBitRate = 3,
	kFormatByteSize = 4,
	kFormatDateTime = 5,
	kFormatDuration = 6,
	kFormatHex = 7
};

// Each writes into out and returns it. Any other format leaves out unchanged.
String& formatValue (String& out, int64 value, int32 format);
// "44.100 kHz".
String& formatSampleRate (String& out, float hz);
// "Mono", "Stereo", else "<n> Channels".
String& formatChannels (String& out, int32 channels);
// "32 bit float" for 32, else "<n> bit".
String& formatBitDepth (String& out, int32 bits);
// "<n> kBit/s", the thousands truncated.
String& formatBitRate (String& out, int32 bitsPerSecond);
// Bytes, KB, MB, GB, TB: a unit is taken only above 1024 of the smaller one,
// so 1048576 is "1024.00 KB".
String& formatByteSize (String& out, double bytes);
// The local date, a blank and the local time with seconds.
String& formatDateTime (String& out, int64 seconds);
// "1:02:03", "2:03" or "3" (padded: two digits everywhere); unitStyle 2 adds
// the translated unit word of the leading part, any other non-zero style h, m
// or s.
String& formatDuration (String& out, uint32 seconds, bool pad, int32 unitStyle);
String& formatDurationHMS (String& out, uint32 seconds, bool pad);
// "1 hour 1 second"; coarse drops minutes and seconds beside days, and
// seconds beside hours.
String& formatVerboseDuration (String& out, uint32 seconds, bool coarse);
// precision decimals; a negative precision gives two decimals with trailing
// zeros removed ("2." keeps its point).
String& formatFloat (String& out, double value, int32 precision);
// "Name" -> "Name Copy" -> "Name Copy 2" -> "Name Copy 3".
void appendCopySuffix (String& name);

// False, out unchanged, when the text holds no number.
bool parseValue (const ConstString& text, int64& out, int32 format);
// A number and an optional unit after it: "1.5 MB", "2k", "1,5 Go" (a
// translated unit), "300".
bool parseByteSize (const ConstString& text, int64& out);
// A date, a blank and a time (no blank: midnight); the combined time value.
bool parseDateTime (const ConstString& text, int64& out);

inline uint32 daysOf (uint32 s) { return s / 86400; }
inline uint32 hoursOfDay (uint32 s) { return (s % 86400) / 3600; }
inline uint32 minutesOfHour (uint32 s) { return (s % 3600) / 60; }
inline uint32 secondsOfMinute (uint32 s) { return s % 60; }
inline double secondsToHours (double s) { return s / 3600.0; }

// An integer value with a format for its formatted text; its display text
// stays the plain number. Format 5 (date and time) takes any 32-bit value.
class UFormatedValue: public UIntValue
{
public:
	DECLARE_CMCLASS (UFormatedValue, UIntValue)

	UFormatedValue (int32 format, int32 min, int32 max);
	UFormatedValue (const UFormatedValue& other);
	CmObject* clone () override;

	// Format 5 reads a time; every other format as an integer value.
	tresult setText (const char16* text) override;

	String& getFormattedText (String& out);
	// Format 5 only: the value as the time's seconds.
	bool getTime (CmTime& out);
	void setTime (const CmTime& time);
	int32 getFormat () const { return format; }

private:
	int32 format;
};

// ---- Size text ----
// formatByteSize for callers that hold the size first.
inline String& byteSizeText (double bytes, String& out)
{
	return formatByteSize (out, bytes);
}
// ---- End of size text ----
