#pragma once
// Conversions between the framework's rectangles, points, colours and mouse
// buttons and the Windows structures of the platform layer. Source first.

#include <windows.h>

class URect;
class UPoint;
class UColor;

void rectToPlatform (const URect& rect, RECT& out);
void rectFromPlatform (const RECT& rect, URect& out);
void pointToPlatform (const UPoint& point, POINT& out);
void pointFromPlatform (const POINT& point, UPoint& out);
// The high byte of each channel; alpha is dropped.
void colorToPlatform (const UColor& color, COLORREF& out);
// Each byte into the high byte of its channel; alpha is left as it was.
void colorFromPlatform (COLORREF color, UColor& out);
// 1 left, 2 middle, 4 right; other bits are ignored.
uint16 mouseButtonsFromPlatform (uint8 keyState);
