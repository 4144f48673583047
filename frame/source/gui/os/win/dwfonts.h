#pragma once
// The Direct2D engine's fonts through DirectWrite: DWFontCollection (the
// system's families, then those of font files the skins bring), DWFontFamiliy
// (one family; the class name is spelled so) and DWFontFace (a text format of
// one family, size and style, with the metrics the drawing model asks for).

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/os/win/igraphics.h"

#include <vector>

struct IDWriteFontCollection;
struct IDWriteFontFamily;
struct IDWriteTextFormat;

// Holds its DirectWrite family and, for a family of a custom collection, that
// collection. GUI thread only.
class DWFontFamiliy: public FObject, public IFontDescription
{
public:
	DECLARE_FCLASS (DWFontFamiliy, FObject)

	// Adds a reference of its own to family and collection (null for the system collection).
	DWFontFamiliy (IDWriteFontFamily* family, IDWriteFontCollection* collection, const char16* name);
	~DWFontFamiliy () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontDescription
	const char16* getFamilyName () override;
	// Size in pixels; style bits 1 bold, 2 italic. Null when DirectWrite makes no text format.
	IFontFace* createFontFace (double size, int32 style) override;

	IDWriteFontFamily* getFamily () const { return family; }

private:
	IDWriteFontFamily* family;
	IDWriteFontCollection* collection;
	String name;
};

// Holds its family and its text format (no word wrapping). GUI thread only.
class DWFontFace: public FObject, public INativeFontFace
{
public:
	DECLARE_FCLASS (DWFontFace, FObject)

	// Adds a reference to the family; takes over the caller's reference to the format.
	DWFontFace (DWFontFamiliy* family, IDWriteTextFormat* format, int32 style);
	~DWFontFace () override;

	// INativeFontFace, also for IFontFace.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontFace
	IFontDescription* getDescription () override;
	// Ascent, descent, line gap and cap height from the design metrics of the
	// family's first matching font, read once; 1 when there is no such font.
	tresult getMetrics (double metrics[4]) override;
	double getSize () override;
	int32 getStyle () override;
	// Trailing white space included.
	tresult getTextWidth (const char16* text, double* width) override;
	// INativeFontFace
	tresult getLogFont (LOGFONTW* font) override;

	IDWriteTextFormat* getTextFormat () const { return format; }
	// The alignment flags the draw device last gave the text format; -1 at first.
	int32 getLastAlignment () const { return lastAlignment; }
	void setLastAlignment (int32 flags) { lastAlignment = flags; }

private:
	DWFontFamiliy* family;  // a reference
	IDWriteTextFormat* format;
	double metrics[4] = {0, 0, 0, 0};
	int32 style;
	int32 lastAlignment = -1;
};

// The system's families first, then those of each registerFontFiles call.
class DWFontCollection: public FObject, public IFontCollection
{
public:
	DECLARE_FCLASS (DWFontCollection, FObject)

	// Reads the system's families at once.
	DWFontCollection ();
	~DWFontCollection () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontCollection
	int32 countFamilies () override;
	IFontDescription* getFamily (int32 index) override;
	// Null when no family has the name.
	IFontDescription* findFamily (const char16* name) override;
	// Adds the families of the iterator's "ttf" files; 0 in every case.
	tresult registerFontFiles (FFileIterator* iterator) override;

private:
	// Appends a family object per named family of the DirectWrite collection;
	// families of the system collection keep no collection.
	void addFamilies (IDWriteFontCollection* collection, bool system);

	std::vector<DWFontFamiliy*> families;  // references
};

// The face for a Windows font description, its family made apart from the
// collection; null when DirectWrite has no font for it.
IFontFace* createDWFontFace (const LOGFONTW* font);
