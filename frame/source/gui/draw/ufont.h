#pragma once
// UFont: the font of a text (face name, size, style, option word, colour),
// resolved lazily to an engine font face through the process-wide face cache;
// the six standard fonts; the fonts shipped in the program's "fonts" folder.

#include "base/fstring.h"
#include "gui/draw/ucolor.h"

class IFontCollection;
class IFontDescription;
class IFontFace;
class URect;

// What UFont::getFontMetrics fills in, in whole pixels.
struct UFontMetrics
{
	int32 height = 0;  // ascent + descent
	int32 ascent = 0;
	int32 descent = 0;
	int32 lineHeight = 0;
};

// A value: devices and views copy it. It holds one reference to its engine
// face, which always matches name, size and style: changing any of the three
// drops the face, changing colour or options keeps it. GUI thread only.
class UFont: public CmObject
{
public:
	DECLARE_CMCLASS (UFont, CmObject)

	// Style bits the engine receives; further bits are kept but not passed on.
	enum Style : int16
	{
		kBold = 1,
		kItalic = 2
	};

	enum { kNumStandardFonts = 6 };

	// Size 12, style 0, options 0, black, empty name.
	UFont ();
	// Black; an alpha other than 1.0 becomes the colour's alpha (alpha * 65535,
	// truncated).
	UFont (const char16* name, int32 size, int16 style, int16 options, float alpha);
	// The Windows name of the standard font (setStandardFont).
	UFont (int32 standardFont, int32 size, int16 style, int16 options, float alpha);
	// Colour, name, options and style of the template, or of standard font 0
	// at size 12 when it is null; then the given size.
	UFont (const UFont* templateFont, int32 size);
	// All fields; the face is shared.
	UFont (const UFont& other);
	~UFont () override;

	// CmObject: the binary form transfers nothing; there is no attribute form.
	CmObject* clone () override;

	UFont& operator= (const UFont& other);
	// Names equal exactly, and options, size, style and colour.
	bool operator== (const UFont& other) const;
	bool operator!= (const UFont& other) const { return !(*this == other); }

	const String& getName () const { return name; }
	// Compared exactly; a null text is the empty name.
	void setName (const char16* text);
	int32 getSize () const { return size; }
	void setSize (int32 n);
	int16 getStyle () const { return style; }
	void setStyle (int16 bits);
	void addStyle (int16 bits);
	void removeStyle (int16 bits);
	int16 getOptions () const { return options; }
	void setOptions (int16 word) { options = word; }
	const UColor& getColor () const { return color; }
	void setColor (const UColor& c) { color = c; }
	// An index outside 0..5 means 1.
	void setStandardFont (int32 index);

	// The engine face, resolved through the cache on first use and kept with a
	// reference of the font's own; borrowed by the caller. Null when the
	// engine has none.
	IFontFace* getPlatformFace ();
	// Keeps the face (null allowed). A face also gives name (its family's
	// name), size (truncated) and style (its bold and italic bits).
	void setPlatformFace (IFontFace* face);
	// The cached face of (name, size, style); false, font unchanged, when the
	// engine has none.
	bool setFromFace (const char16* faceName, int32 faceSize, int16 faceStyle);
	// The family at the index of the engine's font collection; false for a
	// negative index or when collection, family or face is missing.
	bool setFromFamilyIndex (int32 index, int32 faceSize, int16 faceStyle);

	// In whole pixels, rounded up. Without a face, or when the engine fails,
	// the number of 16-bit characters times the size (0 for null).
	int32 getStringWidth (const char16* text);
	// (0, 0, width, metrics height); answers the width.
	int32 getStringBounds (const char16* text, URect& rect);
	// Ascent, descent and line height rounded up, height their sum. Without a
	// face (10, 7, 3, 3); when the engine fails, metrics stays as it was.
	void getFontMetrics (UFontMetrics& metrics);

	// The index (0..5) of a portable standard name, ignoring case; -1 for none.
	static int32 findStandardFontIndex (const ConstString& portableName);
	// Null for an index outside 0..5.
	static const char16* getPortableFontName (int32 index);
	static const char16* getWindowsFontName (int32 index);

	// The engine's collection (borrowed; the factory is made when needed), or null.
	static IFontCollection* getFontCollection ();
	// The first family whose name is exactly the text; -1 when none.
	static int32 findFamilyIndex (const char16* familyName);

	// Registers the "ttf" files of the program folder's "fonts" folder with the
	// engine, once per process: needs the application controller and a font
	// collection. True when registered now or earlier.
	static bool registerFontFolder ();

private:
	void dropFace ();

	int32 size = 12;
	int16 style = 0;
	int16 options = 0;
	UColor color;
	String name;
	IFontFace* face = nullptr;  // owned reference
};

// The process-wide cache of engine faces keyed by (name, size, style), names
// compared case-sensitively. It holds one reference to each face, is emptied
// when a miss finds it full, and at exit. GUI thread only.
class UFontFaceCache
{
public:
	static constexpr int32 kMaxEntries = 50;
	static constexpr int32 kGrowStep = 10;

	// The cached face, else a new one made through the engine's collection (an
	// empty name asks for "default") and entered. The cache keeps the
	// reference: the caller borrows the face and adds one to keep it. Null
	// when factory, collection, family or face is missing.
	static IFontFace* lookup (const char16* name, int32 size, int16 style);
	// The same keyed by the family's name, made from the family itself.
	static IFontFace* lookup (IFontDescription* family, int32 size, int16 style);
	// Releases every face.
	static void removeAll ();
	static int32 countEntries ();
};
