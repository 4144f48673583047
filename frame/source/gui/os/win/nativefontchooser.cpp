/*
 * Shows the Windows font dialog for a font selector and carries the choice back. The engine face
 * of the selector's font is described as a LOGFONTW, the dialog edits that structure in place, and
 * the graphics factory builds a new face from the result. The colour travels apart from the face,
 * in the dialog's own structure. The selector is written after the dialog was confirmed, so a
 * cancel changes nothing.
 */
#include "gui/os/win/nativefontchooser.h"

#include "base/fobject.h"
#include "gui/dialogs/ufontselector.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/modalscope.h"

#include <windows.h>

#include <commdlg.h>

namespace {

// The Windows description of the font's engine face; false when it has none.
bool logFontOf (UFont& font, LOGFONTW& logFont)
{
	IFontFace* face = font.getPlatformFace ();
	if (!face)
		return false;
	INativeFontFace* native = nullptr;
	if (face->queryInterface (INativeFontFace::iid, reinterpret_cast<void**> (&native)) != kResultOk || !native)
		return false;
	bool got = native->getLogFont (&logFont) == kResultOk;
	// The successful query handed out a reference, which is given back whether or not the
	// description was read.
	native->release ();
	return got;
}

// A new face of the engine for the Windows font; null when it cannot be made.
IFontFace* faceOf (const LOGFONTW& logFont)
{
	IGraphicsFactory* factory = getGraphicsFactory ();
	if (!factory)
		return nullptr;
	INativeGraphicsFactory* native = nullptr;
	if (factory->queryInterface (INativeGraphicsFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk ||
	    !native)
		return nullptr;
	IFontFace* face = native->createFontFace (&logFont);
	native->release ();
	return face;
}

} // namespace

bool runNativeFontChooser (UFontSelector* selector)
{
	if (!selector)
		return false;
	UFont& font = selector->getFont ();
	const UColor& color = font.getColor ();
	LOGFONTW logFont {};
	CHOOSEFONTW info {};
	info.lStructSize = sizeof (info);
	HWND owner = nullptr;
	ModalScope scope (owner);
	info.hwndOwner = owner;
	info.lpLogFont = &logFont;
	info.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_NOSCRIPTSEL;
	info.rgbColors = RGB (UColor::reduceComponent (color.red), UColor::reduceComponent (color.green),
	                      UColor::reduceComponent (color.blue));
	// Without this flag the dialog ignores what logFont holds at the start, but it still writes
	// the choice there.
	if (!font.getName ().isEmpty () && logFontOf (font, logFont))
		info.Flags |= CF_INITTOLOGFONTSTRUCT;
	// Zero means a cancel as well as a failure of the dialog.
	if (!ChooseFontW (&info))
		return false;

	UFont chosen;
	IFontFace* face = faceOf (logFont);
	chosen.setPlatformFace (face);
	if (face)
		face->release ();
	// A COLORREF keeps red in its lowest byte, while UColor is built here with alpha on top and
	// red next. 0x000080FF has red FF, green 80 and blue 0, and becomes 0xFFFF8000.
	uint32 r = info.rgbColors & 0xFF;
	uint32 g = (info.rgbColors >> 8) & 0xFF;
	uint32 b = (info.rgbColors >> 16) & 0xFF;
	chosen.setColor (UColor (0xFF000000u | (r << 16) | (g << 8) | b));
	selector->setFont (chosen);
	return true;
}
