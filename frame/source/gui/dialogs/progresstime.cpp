/*
 * Estimates the time left from the time spent and the fraction done. The caller keeps startTime
 * and lastShown between calls, and a fraction of 0 restarts the clock. True means that text was
 * rewritten.
 */
#include "gui/dialogs/progresstime.h"

#include "base/fstring.h"
#include "gui/utranslator.h"

#include <windows.h>

#include <algorithm>

namespace {

FTranslatedString remainingLabel ("Estimated Time Remaining:");
FTranslatedString hourUnit ("hour");
FTranslatedString minuteUnit ("minutes");
FTranslatedString secondUnit ("sec");

} // namespace

bool computeRemainingTimeText (float fraction, uint32& startTime, uint32& lastShown, String& text)
{
	uint32 now = GetTickCount ();
	if (fraction == 0.f)
	{
		startTime = now;
		return false;
	}
	fraction = std::min (fraction, 1.f);
	// Unsigned subtraction stays right when the millisecond counter wraps to zero.
	double elapsed = (now - startTime) / 1000.0;
	if (elapsed < 0.5)
		return false;
	// 10 seconds at 0.25 give 40 - 10 = 30 left; 0.5 rounds to the nearest second.
	uint32 remaining = static_cast<uint32> (elapsed / fraction - elapsed + 0.5);
	// Early estimates jump about; coarser steps keep the text calm.
	if (remaining > 60)
	{
		if (fraction < 0.01f)
			remaining -= remaining % 10;
		else if (fraction < 0.03f)
			remaining -= remaining % 5;
	}
	if (remaining == lastShown)
		return false;
	// Small rises are held back, falls are not: after 100, an estimate of 105 is ignored and 106
	// is shown.
	if (remaining > lastShown && remaining - lastShown <= std::max<uint32> (5, remaining / 100))
		return false;

	lastShown = remaining;
	const int32 hours = static_cast<int32> (remaining / 3600);
	const int32 minutes = static_cast<int32> ((remaining % 3600) / 60);
	const int32 seconds = static_cast<int32> (remaining % 60);
	// No blank between a number and its unit: "2minutes 05sec".
	if (hours > 0)
		text.printf (u"%s %d%s %02d%s", remainingLabel.get (), hours, hourUnit.get (), minutes, minuteUnit.get ());
	else if (minutes > 0)
		text.printf (u"%s %d%s %02d%s", remainingLabel.get (), minutes, minuteUnit.get (), seconds,
		             secondUnit.get ());
	else
		text.printf (u"%s %d%s", remainingLabel.get (), seconds, secondUnit.get ());
	return true;
}
