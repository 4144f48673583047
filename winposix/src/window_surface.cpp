// System colours and their brushes.

#include "gdi.h"
#include "paint_dc.h"
#include "winposix/testing.h"

#include <atomic>
#include <mutex>

namespace winposix {

namespace {

constexpr int colourCount = COLOR_INFOBK + 1;

// The stand-in's colour scheme (COLORREF, 0x00BBGGRR), by COLOR_ index.
const COLORREF defaultColours[colourCount] = {
	0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
	0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
	0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
};

// The colours in force: the defaults until a test sets one.
std::atomic<COLORREF> currentColours[colourCount] = {};
std::once_flag coloursOnce;

void initColours ()
{
	std::call_once (coloursOnce, [] {
		for (int i = 0; i < colourCount; i++)
			currentColours[i] = defaultColours[i];
	});
}

// One brush per colour, made on first use and never deleted; it follows the
// colour when a test changes it.
gdi::Brush* brushObjects[colourCount];

HBRUSH colourBrush (int index)
{
	static HBRUSH brushes[colourCount];
	static std::once_flag once;
	initColours ();
	std::call_once (once, [] {
		for (int i = 0; i < colourCount; i++)
		{
			auto* b = new gdi::Brush;
			b->style = BS_SOLID;
			b->color = currentColours[i];
			b->stock = true;
			brushObjects[i] = b;
			brushes[i] = static_cast<HBRUSH> (gdi::registerObject (b));
		}
	});
	return brushes[index];
}

void setColour (int index, COLORREF colour)
{
	colourBrush (index);
	currentColours[index] = colour;
	brushObjects[index]->color = colour;
}

} // namespace

COLORREF systemColour (int index)
{
	if (index < 0 || index >= colourCount)
		return 0;
	initColours ();
	return currentColours[index];
}

namespace testing {

bool setSystemColour (int index, DWORD colour)
{
	if (index < 0 || index >= colourCount)
		return false;
	setColour (index, colour);
	return true;
}

void resetSystemColours ()
{
	for (int i = 0; i < colourCount; i++)
		setColour (i, defaultColours[i]);
}

} // namespace testing

HBRUSH resolveSystemBrush (HBRUSH brush)
{
	uintptr_t value = reinterpret_cast<uintptr_t> (brush);
	if (value >= 1 && value <= colourCount)
		return colourBrush (static_cast<int> (value - 1));
	return brush;
}

} // namespace winposix

DWORD GetSysColor (int index) { return winposix::systemColour (index); }

HBRUSH GetSysColorBrush (int index)
{
	if (index < 0 || index >= winposix::colourCount)
		return nullptr;
	return winposix::colourBrush (index);
}
