#pragma once
// UKnob: the rotary value control and the knob mode that all knobs share.

#include "base/ftypes.h"

// Least version: the knob control UKnob; only its process-wide mode exists.
class UKnob
{
public:
	// How every knob follows the mouse, read at each mouse-down: 0 circular,
	// 1 relative circular, 2 linear. Set by the "knobmode" of a description.
	static int16 knobMode;
};
