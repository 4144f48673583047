#pragma once
// UFontSelector: holds a font and lets the user pick another through the
// system's font chooser.

#include "collect/cmobject.h"
#include "gui/draw/ufont.h"

// A value object for one question. GUI thread only.
class UFontSelector: public CmObject
{
public:
	DECLARE_CMCLASS (UFontSelector, CmObject)

	UFontSelector () = default;
	explicit UFontSelector (const UFont& font) : font (font) {}

	UFont& getFont () { return font; }
	void setFont (const UFont& newFont) { font = newFont; }

	// True when the user chose a font, which then replaces the held one.
	bool run ();

private:
	UFont font;
};
