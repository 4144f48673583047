#pragma once
// The GDI engine's fonts: families (GdiFontDescription), GDI fonts of one
// size and style (GdiFontFace) and the list of installed families
// (GdiFontCollection). GUI thread only.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"

#include <vector>

// One family as Windows reports it, with the metrics the enumeration gave
// (all zero when made from a LOGFONTW alone). Reference counted.
class GdiFontDescription: public FObject, public IFontDescription
{
public:
	DECLARE_FCLASS (GdiFontDescription, FObject)

	explicit GdiFontDescription (const LOGFONTW& font, const TEXTMETRICW* metrics = nullptr);

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontDescription
	const char16* getFamilyName () override;
	IFontFace* createFontFace (double size, int32 style) override;

	const LOGFONTW& getLogFont () const { return logFont; }
	const TEXTMETRICW& getTextMetrics () const { return textMetrics; }

private:
	LOGFONTW logFont;
	TEXTMETRICW textMetrics;
};

// A GDI font of one family, size and style. A face whose font could not be
// made still exists: its measuring answers kNoNativeFont and devices refuse
// it. Holds its description; its GDI+ twin is made on demand.
class GdiFontFace: public FObject, public INativeFontFace
{
public:
	DECLARE_FCLASS (GdiFontFace, FObject)

	// Height -size (truncated), weight and italic from the style; charsets
	// other than the symbol set become the default set at proof quality.
	GdiFontFace (GdiFontDescription* description, double size, int32 style);
	// The record as it is; size and style read back from it.
	explicit GdiFontFace (const LOGFONTW& font);
	~GdiFontFace () override;

	// The GdiFontFace behind an interface of any engine object; null for
	// other objects. Borrowed.
	static GdiFontFace* fromUnknown (FUnknown* object);

	// FUnknown: IFontFace and INativeFontFace are one table.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontFace
	IFontDescription* getDescription () override;
	tresult getMetrics (double metrics[4]) override;
	double getSize () override;
	int32 getStyle () override;
	tresult getTextWidth (const char16* text, double* width) override;

	// INativeFontFace
	tresult getLogFont (LOGFONTW* font) override;

	HFONT getFont () const { return font; }
	// The matching face of the GDI+ companion, made on first call and kept;
	// null without a companion or without that family there. Borrowed.
	IFontFace* getTwin ();

private:
	GdiFontDescription* description = nullptr;  // retained
	double size = 0;
	int32 style = 0;
	LOGFONTW logFont {};
	HFONT font = nullptr;
	IFontFace* twin = nullptr;  // retained
};

// The installed font families, one per name in the order of enumeration,
// plus the private font files the program registers. Made once by the GDI
// factory; reference counted.
class GdiFontCollection: public FObject, public IFontCollection
{
public:
	DECLARE_FCLASS (GdiFontCollection, FObject)

	// Lists the families when first asked for the list; a family asked for
	// by name before that is enumerated alone.
	GdiFontCollection ();
	~GdiFontCollection () override;

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IFontCollection
	int32 countFamilies () override;
	IFontDescription* getFamily (int32 index) override;
	IFontDescription* findFamily (const char16* name) override;
	tresult registerFontFiles (FFileIterator* iterator) override;

private:
	// Appends the families not listed yet, all of them or those of one name.
	void enumerate (const char16* name = nullptr);
	// The whole list in the order of enumeration, once.
	void listAll ();
	static int CALLBACK addFamily (const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data);

	std::vector<GdiFontDescription*> families;  // retained
	// Families found by name before the whole list was made; they take
	// their place in it.
	std::vector<GdiFontDescription*> foundByName;  // retained
	bool listed = false;
};
