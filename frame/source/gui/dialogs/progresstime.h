#pragma once
// The estimated remaining time that progress dialogs show.

#include "base/ftypes.h"

class String;

// Estimates the time left from the share of the work done (fraction) and the
// time since startTime (GetTickCount milliseconds), and writes "Estimated Time
// Remaining: ..." into text when the estimate is to be shown. Fraction 0
// restarts the measurement at now. Nothing is estimated in the first half
// second. A new estimate is shown when it is smaller than lastShown, or larger
// by more than max (5, estimate / 100) seconds, so that it does not creep
// upwards; lastShown 0xFFFFFFFF shows the first estimate whatever it is.
// Answers whether text (and lastShown) changed.
bool computeRemainingTimeText (float fraction, uint32& startTime, uint32& lastShown, String& text);
