#pragma once
// The GDI+ engine's fonts: GdiPlusFontFamiliy (one family; the class name is
// spelled so), GdiPlusFontFace (a font of one family, size and style) and
// GdiPlusFontCollection (the installed families and the program's private
// font files).

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

#include <gdiplus.h>

#include <vector>

// Owns its GDI+ family. GUI thread only.
class GdiPlusFontFamiliy: public FObject, public IFontDescription
{
public:
	DECLARE_FCLASS (GdiPlusFontFamiliy, FObject)

	GdiPlusFontFamiliy (Gdiplus::GpFontFamily* family, const char16* name);
	~GdiPlusFontFamiliy () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontDescription
	const char16* getFamilyName () override;
	// Size in pixels; style bits 1 bold, 2 italic.
	IFontFace* createFontFace (double size, int32 style) override;

	Gdiplus::GpFontFamily* getFamily () const { return family; }

private:
	Gdiplus::GpFontFamily* family;
	String name;
};

// Holds its family and owns its GDI+ font.
class GdiPlusFontFace: public FObject, public INativeFontFace
{
public:
	DECLARE_FCLASS (GdiPlusFontFace, FObject)

	GdiPlusFontFace (GdiPlusFontFamiliy* family, Gdiplus::GpFont* font);
	~GdiPlusFontFace () override;

	// INativeFontFace, also for IFontFace.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontFace
	IFontDescription* getDescription () override;
	// From the family's design metrics for the font's style, scaled to its size.
	tresult getMetrics (double metrics[4]) override;
	double getSize () override;
	// Bold and italic only.
	int32 getStyle () override;
	// The measured width plus one pixel.
	tresult getTextWidth (const char16* text, double* width) override;
	// INativeFontFace
	tresult getLogFont (LOGFONTW* font) override;

	Gdiplus::GpFont* getFont () const { return font; }

private:
	GdiPlusFontFamiliy* family;  // a reference
	Gdiplus::GpFont* font;
};

// The installed families plus a family named "default" (the generic sans-serif
// one) that answers every name no family has.
class GdiPlusFontCollection: public FObject, public IFontCollection
{
public:
	DECLARE_FCLASS (GdiPlusFontCollection, FObject)

	// Reads the installed families at once.
	GdiPlusFontCollection ();
	~GdiPlusFontCollection () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontCollection. The default family is not counted.
	int32 countFamilies () override;
	IFontDescription* getFamily (int32 index) override;
	IFontDescription* findFamily (const char16* name) override;
	tresult registerFontFiles (FFileIterator* iterator) override;

private:
	// Appends a family object per readable family of the GDI+ collection.
	void fill (Gdiplus::GpFontCollection* collection);

	std::vector<GdiPlusFontFamiliy*> families;  // references
	GdiPlusFontFamiliy* defaultFamily = nullptr;
};

// A face for a Windows font description, or for the font selected into the
// screen's context when font is null; null when GDI+ cannot make the font.
IFontFace* createGdiPlusFontFace (const LOGFONTW* font);
