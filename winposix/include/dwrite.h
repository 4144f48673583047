/*
 * Declares the enums, metric records and COM interfaces for finding fonts and for describing and
 * measuring text. A lookup goes from the factory to a collection, a family and then a font, and
 * GetFontFamily and GetFontCollection lead back up. Text takes another path: CreateTextFormat
 * names a family, weight, style, stretch and size, and CreateTextLayout applies that format to one
 * string. For a custom collection the loader must be registered first; CreateCustomFontCollection
 * then hands it the key, and its enumerator yields the font files. Interfaces handed back through
 * a double pointer are the caller's to release.
 */
#pragma once
// DirectWrite: the factory that the "Dwrite" module makes through
// DWriteCreateFactory, its font collections, families, fonts, text formats and
// layouts, custom collections through a loader, and the GDI interop.

#include "unknwn.h"
#include "winposix/wingdi.h"
#include "winposix/wintypes.h"

enum DWRITE_FACTORY_TYPE
{
	DWRITE_FACTORY_TYPE_SHARED = 0,
	DWRITE_FACTORY_TYPE_ISOLATED = 1,
};

// Weights are points on a numeric scale, and fonts may report others. The enum's range reaches
// 1023 because 700 needs ten bits, so a cast of 600 is well defined.
enum DWRITE_FONT_WEIGHT
{
	DWRITE_FONT_WEIGHT_NORMAL = 400,
	DWRITE_FONT_WEIGHT_BOLD = 700,
};

enum DWRITE_FONT_STYLE
{
	DWRITE_FONT_STYLE_NORMAL = 0,
	DWRITE_FONT_STYLE_OBLIQUE = 1,
	DWRITE_FONT_STYLE_ITALIC = 2,
};

enum DWRITE_FONT_STRETCH
{
	DWRITE_FONT_STRETCH_NORMAL = 5,
};

enum DWRITE_WORD_WRAPPING
{
	DWRITE_WORD_WRAPPING_WRAP = 0,
	DWRITE_WORD_WRAPPING_NO_WRAP = 1,
};

enum DWRITE_TEXT_ALIGNMENT
{
	// Leading and trailing follow the reading direction: leading is the left edge for
	// left-to-right text.
	DWRITE_TEXT_ALIGNMENT_LEADING = 0,
	DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
	DWRITE_TEXT_ALIGNMENT_CENTER = 2,
};

enum DWRITE_PARAGRAPH_ALIGNMENT
{
	DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
	DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
	DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2,
};

enum DWRITE_MEASURING_MODE
{
	DWRITE_MEASURING_MODE_NATURAL = 0,
};

// Design metrics of a font, in design units.
struct DWRITE_FONT_METRICS
{
	// Divides every other field: pixels = units * font size / designUnitsPerEm. With 1000 units
	// per em, ascent 800, descent 200 and lineGap 100, a line at size 20 is 1100 * 20 / 1000 = 22
	// high.
	uint16_t designUnitsPerEm;
	uint16_t ascent;
	uint16_t descent;
	int16_t lineGap;
	uint16_t capHeight;
	uint16_t xHeight;
	// Signed, measured from the baseline with up as positive, so an underline below the text has a
	// negative position.
	int16_t underlinePosition;
	uint16_t underlineThickness;
	int16_t strikethroughPosition;
	uint16_t strikethroughThickness;
};

struct DWRITE_TEXT_METRICS
{
	// Offset of the text within the layout box: centred text 60 wide in a box of 100 has left 20.
	FLOAT left;
	FLOAT top;
	// Leaves out spaces at the line's end. Use the next field to place a caret or to join runs of
	// text.
	FLOAT width;
	FLOAT widthIncludingTrailingWhitespace;
	FLOAT height;
	// The box given as maxWidth and maxHeight, not the size of the text.
	FLOAT layoutWidth;
	FLOAT layoutHeight;
	UINT maxBidiReorderingDepth;
	UINT lineCount;
};

// Named only through a pointer below, so the full definition is not needed here.
struct FILETIME;

// {B859EE5A-D838-4B5B-A2E8-1ADC7D93DB48}
inline constexpr IID IID_IDWriteFactory = {0xB859EE5A, 0xD838, 0x4B5B, {0xA2, 0xE8, 0x1A, 0xDC, 0x7D, 0x93, 0xDB, 0x48}};
// {739D886A-CEF5-47DC-8769-1A8B41BEBBB0}
inline constexpr IID IID_IDWriteFontFile = {0x739D886A, 0xCEF5, 0x47DC, {0x87, 0x69, 0x1A, 0x8B, 0x41, 0xBE, 0xBB, 0xB0}};
// {72755049-5FF7-435D-8348-4BE97CFA6C7C}
inline constexpr IID IID_IDWriteFontFileEnumerator = {0x72755049, 0x5FF7, 0x435D, {0x83, 0x48, 0x4B, 0xE9, 0x7C, 0xFA, 0x6C, 0x7C}};
// {CCA920E4-52F0-492B-BFA8-29C72EE0A468}
inline constexpr IID IID_IDWriteFontCollectionLoader = {0xCCA920E4, 0x52F0, 0x492B, {0xBF, 0xA8, 0x29, 0xC7, 0x2E, 0xE0, 0xA4, 0x68}};
// {08256209-099A-4B34-B86D-C22B110E7771}
inline constexpr IID IID_IDWriteLocalizedStrings = {0x08256209, 0x099A, 0x4B34, {0xB8, 0x6D, 0xC2, 0x2B, 0x11, 0x0E, 0x77, 0x71}};
// {A84CEE02-3EEA-4EEE-A827-87C1A02A0FCC}
inline constexpr IID IID_IDWriteFontCollection = {0xA84CEE02, 0x3EEA, 0x4EEE, {0xA8, 0x27, 0x87, 0xC1, 0xA0, 0x2A, 0x0F, 0xCC}};
// {DA20D8EF-812A-4C43-9802-62EC4ABD7ADD}
inline constexpr IID IID_IDWriteFontFamily = {0xDA20D8EF, 0x812A, 0x4C43, {0x98, 0x02, 0x62, 0xEC, 0x4A, 0xBD, 0x7A, 0xDD}};
// {ACD16696-8C14-4F5D-877E-FE3FC1D32737}
inline constexpr IID IID_IDWriteFont = {0xACD16696, 0x8C14, 0x4F5D, {0x87, 0x7E, 0xFE, 0x3F, 0xC1, 0xD3, 0x27, 0x37}};
// {9C906818-31D7-4FD3-A151-7C5E225DB55A}
inline constexpr IID IID_IDWriteTextFormat = {0x9C906818, 0x31D7, 0x4FD3, {0xA1, 0x51, 0x7C, 0x5E, 0x22, 0x5D, 0xB5, 0x5A}};
// {53737037-6D14-410B-9BFE-0B182BB70961}
inline constexpr IID IID_IDWriteTextLayout = {0x53737037, 0x6D14, 0x410B, {0x9B, 0xFE, 0x0B, 0x18, 0x2B, 0xB7, 0x09, 0x61}};
// {1EDD9491-9853-4299-898F-6432983B6F3A}
inline constexpr IID IID_IDWriteGdiInterop = {0x1EDD9491, 0x9853, 0x4299, {0x89, 0x8F, 0x64, 0x32, 0x98, 0x3B, 0x6F, 0x3A}};

// The interfaces refer to one another in a circle, so these names must be known before the first
// use.
struct IDWriteFactory;
struct IDWriteFontCollection;
struct IDWriteFontFamily;

// A font file by its path.
struct IDWriteFontFile: IUnknown
{
};

// Implemented by the caller of CreateCustomFontCollection: walks the files of one key.
struct IDWriteFontFileEnumerator: IUnknown
{
	// The enumerator starts before the first file, so this is called ahead of each
	// GetCurrentFontFile. The end is a success code with hasCurrentFile set to FALSE, not an
	// error.
	virtual HRESULT MoveNext (BOOL* hasCurrentFile) = 0;
	virtual HRESULT GetCurrentFontFile (IDWriteFontFile** fontFile) = 0;
};

struct IDWriteFontCollectionLoader: IUnknown
{
	// collectionKey is the byte block passed to CreateCustomFontCollection; its meaning is a
	// private matter between that caller and this loader. keySize counts bytes.
	virtual HRESULT CreateEnumeratorFromKey (IDWriteFactory* factory, const void* collectionKey, UINT keySize,
	                                         IDWriteFontFileEnumerator** enumerator) = 0;
};

struct IDWriteLocalizedStrings: IUnknown
{
	virtual UINT GetCount () = 0;
	// Without the terminator.
	virtual HRESULT GetStringLength (UINT index, UINT* length) = 0;
	// size counts the terminator.
	virtual HRESULT GetString (UINT index, WCHAR* buffer, UINT size) = 0;
};

struct IDWriteFont: IUnknown
{
	virtual HRESULT GetFontFamily (IDWriteFontFamily** family) = 0;
	virtual DWRITE_FONT_WEIGHT GetWeight () = 0;
	virtual DWRITE_FONT_STRETCH GetStretch () = 0;
	virtual DWRITE_FONT_STYLE GetStyle () = 0;
	virtual void GetMetrics (DWRITE_FONT_METRICS* metrics) = 0;
};

struct IDWriteFontList: IUnknown
{
	virtual HRESULT GetFontCollection (IDWriteFontCollection** collection) = 0;
	virtual UINT GetFontCount () = 0;
	virtual HRESULT GetFont (UINT index, IDWriteFont** font) = 0;
};

struct IDWriteFontFamily: IDWriteFontList
{
	virtual HRESULT GetFamilyNames (IDWriteLocalizedStrings** names) = 0;
	// Gives the closest font, not necessarily an exact one: asking for bold in a family without it
	// still succeeds. Check GetWeight and GetStyle on the result when the difference matters.
	virtual HRESULT GetFirstMatchingFont (DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
	                                      DWRITE_FONT_STYLE style, IDWriteFont** matchingFont) = 0;
};

struct IDWriteFontCollection: IUnknown
{
	virtual UINT GetFontFamilyCount () = 0;
	virtual HRESULT GetFontFamily (UINT index, IDWriteFontFamily** family) = 0;
};

struct IDWriteTextFormat: IUnknown
{
	virtual HRESULT SetTextAlignment (DWRITE_TEXT_ALIGNMENT alignment) = 0;
	virtual HRESULT SetParagraphAlignment (DWRITE_PARAGRAPH_ALIGNMENT alignment) = 0;
	virtual HRESULT SetWordWrapping (DWRITE_WORD_WRAPPING wrapping) = 0;
	virtual DWRITE_TEXT_ALIGNMENT GetTextAlignment () = 0;
	virtual DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment () = 0;
	virtual DWRITE_WORD_WRAPPING GetWordWrapping () = 0;
	virtual HRESULT GetFontCollection (IDWriteFontCollection** collection) = 0;
	// Leaves out the terminator, while GetFontFamilyName's size includes it: "Arial" gives 5 and
	// needs a buffer of 6.
	virtual UINT GetFontFamilyNameLength () = 0;
	virtual HRESULT GetFontFamilyName (WCHAR* name, UINT size) = 0;
	virtual DWRITE_FONT_WEIGHT GetFontWeight () = 0;
	virtual DWRITE_FONT_STYLE GetFontStyle () = 0;
	virtual DWRITE_FONT_STRETCH GetFontStretch () = 0;
	virtual FLOAT GetFontSize () = 0;
};

// Inherits the format's setters, so a layout can be aligned or wrapped for itself without changing
// the format it was made from.
struct IDWriteTextLayout: IDWriteTextFormat
{
	virtual HRESULT GetMetrics (DWRITE_TEXT_METRICS* metrics) = 0;
};

struct IDWriteGdiInterop: IUnknown
{
	// Carries over the face, not the size: IDWriteFont has none, so the caller must turn lfHeight
	// into the size for CreateTextFormat itself.
	virtual HRESULT CreateFontFromLOGFONT (const LOGFONTW* logFont, IDWriteFont** font) = 0;
};

struct IDWriteFactory: IUnknown
{
	virtual HRESULT GetSystemFontCollection (IDWriteFontCollection** collection, BOOL checkForUpdates) = 0;
	virtual HRESULT CreateCustomFontCollection (IDWriteFontCollectionLoader* loader, const void* key, UINT keySize,
	                                            IDWriteFontCollection** collection) = 0;
	virtual HRESULT RegisterFontCollectionLoader (IDWriteFontCollectionLoader* loader) = 0;
	// Takes the same pointer that was registered, so the caller must keep it until then.
	virtual HRESULT UnregisterFontCollectionLoader (IDWriteFontCollectionLoader* loader) = 0;
	// lastWriteTime may be null; the file's own time is then looked up.
	virtual HRESULT CreateFontFileReference (const WCHAR* filePath, const FILETIME* lastWriteTime,
	                                         IDWriteFontFile** fontFile) = 0;
	// size is in units of 1/96 inch, not points: 12 points are 12 * 96 / 72 = 16. A null
	// collection means the system's fonts.
	virtual HRESULT CreateTextFormat (const WCHAR* familyName, IDWriteFontCollection* collection,
	                                  DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
	                                  FLOAT size, const WCHAR* localeName, IDWriteTextFormat** textFormat) = 0;
	virtual HRESULT GetGdiInterop (IDWriteGdiInterop** interop) = 0;
	// length counts characters, so a part of a longer string can be measured without copying it.
	virtual HRESULT CreateTextLayout (const WCHAR* text, UINT length, IDWriteTextFormat* format, FLOAT maxWidth,
	                                  FLOAT maxHeight, IDWriteTextLayout** layout) = 0;
};

// The result is typed IUnknown** whatever iid asks for, so a caller casts the address of its
// IDWriteFactory pointer.
WINPOSIX_API HRESULT DWriteCreateFactory (DWRITE_FACTORY_TYPE type, REFIID iid, IUnknown** factory);
