/*
 * Runs the system colour dialog modally and writes the chosen colour to the selector only when the
 * user confirms. While ChooseColorW blocks, colorChooserHook places the dialog at its stored
 * position and stores the position again at WM_DESTROY, so a cancelled dialog is remembered too.
 * The custom colours are shared by all calls in the process and must be filled before the dialog
 * gets their address.
 */
#include "gui/os/win/nativecolorchooser.h"

#include "gui/controls/ucolorselector.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/modalscope.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <windows.h>

#include <commdlg.h>

#include <new>

namespace {

constexpr int32 kDefaultLocation = 300;

// Kept for the whole run, as the system dialog edits them; the first run
// starts them with the predefined colours.
COLORREF customColors[16] = {};
bool customColorsFilled = false;

COLORREF colorRefOf (const UColor& color)
{
	return RGB (UColor::reduceComponent (color.red), UColor::reduceComponent (color.green),
	            UColor::reduceComponent (color.blue));
}

void fillCustomColors ()
{
	if (customColorsFilled)
		return;
	customColorsFilled = true;
	for (int32 i = 0; i < 16; i++)
		customColors[i] = colorRefOf (UColor (i));
}

FDefaults* locationGroup ()
{
	FDefaultPool* pool = FDefaultPool::instance ();
	return pool ? pool->getDefaults ("UColorSelector", 0, true) : nullptr;
}

UINT_PTR CALLBACK colorChooserHook (HWND dialog, UINT message, WPARAM, LPARAM)
{
	if (message == WM_INITDIALOG)
	{
		// Without a stored position the dialog opens at 300, 300.
		UPoint location (kDefaultLocation, kDefaultLocation);
		if (FDefaults* group = locationGroup ())
			if (auto* stored = static_cast<UPoint*> (group->getObject ("Location", "UPoint")))
				location = *stored;
		SetWindowPos (dialog, nullptr, location.point.x, location.point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
	}
	else if (message == WM_DESTROY)
	{
		RECT rect;
		if (GetWindowRect (dialog, &rect))
			if (FDefaults* group = locationGroup ())
				group->setObject ("Location", new (std::nothrow) UPoint (rect.left, rect.top));
	}
	return 0;
}

} // namespace

bool runNativeColorChooser (UColorSelector* selector)
{
	if (!selector)
		return false;
	const UColor& start = selector->getColor ();
	CHOOSECOLORW info {};
	info.lStructSize = sizeof (info);
	HWND owner = nullptr;
	ModalScope scope (owner);
	info.hwndOwner = owner;
	info.rgbResult = colorRefOf (start);
	fillCustomColors ();
	info.lpCustColors = customColors;
	info.Flags = CC_RGBINIT | CC_ENABLEHOOK | CC_ANYCOLOR;
	info.lpfnHook = &colorChooserHook;
	if (!ChooseColorW (&info))
		return false;
	// A COLORREF keeps red in its lowest byte, UColor takes it above green and blue, so the bytes
	// change places: 0x00123456 gives r 0x56, g 0x34, b 0x12 and becomes the opaque 0xFF563412.
	uint32 r = info.rgbResult & 0xFF;
	uint32 g = (info.rgbResult >> 8) & 0xFF;
	uint32 b = (info.rgbResult >> 16) & 0xFF;
	selector->setColor (UColor (0xFF000000u | (r << 16) | (g << 8) | b));
	return true;
}
