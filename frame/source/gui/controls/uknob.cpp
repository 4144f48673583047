#include "gui/controls/uknob.h"

int16 UKnob::knobMode = 2;
