/*
 * Defines the static interface identifier of an animated value's receiver.
 */
#include "gui/draw/uanimation.h"

const FUID IAnimationTarget::iid (0x3A6E9D41, 0x2B8C4F07, 0x9D15E2A3, 0x6C4B7F18);
