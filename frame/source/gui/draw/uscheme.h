#pragma once
// UScheme: the look of the standard user interface in one object: 40 standard
// colours (each a pen and a brush), 14 fonts, 24 metrics, further named
// colours a view description adds (skin colours), the factory of the standard
// controls and the drawing of standard elements. The process keeps a main, a
// dialog and a system scheme (USystemScheme).

#include "base/fstring.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"

class CmArray;
class FAttributes;
class UControl;
class UDrawDevice;
class UIDescriptionElement;
class URect;
class UValue;

// A further named colour of a scheme.
class USkinColorEntry: public CmObject
{
public:
	DECLARE_CMCLASS (USkinColorEntry, CmObject)

	USkinColorEntry ();
	USkinColorEntry (const char8* name, const UColor& color, uint32 groupFlags);
	USkinColorEntry (const USkinColorEntry& other);
	~USkinColorEntry () override;

	CmObject* clone () override;

	FString name;
	UColor color;
	uint32 groupFlags = 0;
};

// Reference counted; GUI thread only. Index arguments outside the tables give
// a default pen, brush or font and metric 0; setters ignore them.
class UScheme: public CmObject
{
public:
	DECLARE_CMCLASS (UScheme, CmObject)

	static constexpr int32 kNumColors = 40;
	static constexpr int32 kNumMetrics = 24;
	static constexpr int32 kNumFonts = 14;

	// Standard colour indices the element drawing uses.
	enum ColorIndex : int32
	{
		kButtonFace = 0,
		kButtonHilight = 1,
		kButtonTop = 2,
		kButtonBottom = 3,
		kButtonTop2 = 4,
		kButtonBottom2 = 5,
		kFrame = 6,
		kFrameTop = 7,
		kFrameBottom = 8,
		kDataFieldBack = 12,
		kDataFieldFore = 13,
		kDataFieldTop = 15,
		kDataFieldBottom = 16,
		kWindowBack = 17,
		kDialogBack = 18
	};

	// Standard control kinds of createStandardControl.
	enum ControlKind : int32
	{
		kPushButton = 0,
		kHelpButton = 1,
		kCheckBox = 2,
		kRadioButton = 3,
		kScrollBar = 4,
		kSlider = 5,
		kProgressBar = 8
	};

	// Black width-1 pens, white brushes, size-12 fonts without a face, the
	// default metrics, group flags 0, no skin colours.
	UScheme ();
	// Member by member; the new skin-colour list holds the same entries.
	UScheme (const UScheme& other);
	~UScheme () override;

	CmObject* clone () override;

	// The skin colours in list order (the standard names are not looked at);
	// out unchanged and false when none has the name.
	virtual bool findSkinColor (const char8* name, UColor& out);
	// The colour of standard brush index.
	virtual const UColor& getStandardColor (int32 index);
	virtual const UBrush& getBrush (int32 index);
	virtual const UPen& getPen (int32 index);
	virtual const UFont& getFont (int32 index);
	// A new standard control of a kind (the caller owns it), or null for a
	// kind without a control.
	virtual UControl* createStandardControl (int32 kind, const URect& rect, int32 style, UValue* value,
	                                         const char16* title);
	// Draws one standard element: -3 frame, -2 round fill, -1 fill with the
	// port's pen and brush, 0 to 18 the elements below. True for every kind;
	// a kind outside -3 to 18 draws nothing.
	virtual bool drawElement (UDrawDevice* port, const URect& rect, int32 kind, const char16* text);
	virtual int32 getMetric (int32 index) const;
	virtual void setMetric (int32 index, int32 value);

	// Standard elements. Each draws through the port with the scheme's pens,
	// brushes and fonts and leaves the port's pen and brush as it set them.
	virtual void drawSunkenFrame (UDrawDevice* port, const URect& rect, bool notch);
	virtual void drawGroupFrame (UDrawDevice* port, const URect& rect, const char16* title);
	virtual void drawEtchedGroupFrame (UDrawDevice* port, const URect& rect, const char16* title);
	virtual void drawButton (UDrawDevice* port, const URect& rect, const char16* text);
	virtual void drawPressedButton (UDrawDevice* port, const URect& rect, const char16* text, bool highlighted);
	virtual void drawThinBevel (UDrawDevice* port, const URect& rect, bool sunken);
	virtual void drawDataField (UDrawDevice* port, const URect& rect);
	virtual void drawDialogPanel (UDrawDevice* port, const URect& rect);
	virtual void drawRaisedPanel (UDrawDevice* port, const URect& rect);
	virtual void drawFlatButton (UDrawDevice* port, const URect& rect);
	virtual void drawUntitledGroupFrame (UDrawDevice* port, const URect& rect, bool flag);
	virtual void drawTopTab (UDrawDevice* port, const URect& rect, bool front, bool flag);
	virtual void drawBottomTab (UDrawDevice* port, const URect& rect, bool front, bool flag);
	virtual void drawSeparator (UDrawDevice* port, const URect& rect);
	virtual void drawBevelledCell (UDrawDevice* port, const URect& rect, bool sidesOnly);
	virtual void drawDataBar (UDrawDevice* port, const URect& rect, float level, bool centred, const char16* text);
	// level < 0 only fills with "windowback".
	virtual void drawLevelBar (UDrawDevice* port, const URect& rect, float level, bool centred, const char16* text,
	                           const UBrush& barBrush, const UFont& font);
	virtual void drawRaisedFrame (UDrawDevice* port, const URect& rect, int32 unused1, int32 unused2);
	virtual void drawText (UDrawDevice* port, const URect& rect, const char16* text, int32 unused);
	virtual void drawEngravedTriangle (UDrawDevice* port, const URect& rect, bool pointingDown);
	virtual void drawSingleFrame (UDrawDevice* port, const URect& rect, bool raised);
	virtual void drawCross (UDrawDevice* port, const URect& rect, const UColor& color);
	// Style 1 a cross, 2 a lighter cross, any other an empty box.
	virtual void drawCrossBox (UDrawDevice* port, const URect& rect, int32 style, const UColor& frameColor,
	                           const UColor& fillColor, const UColor& markColor, int32 size);
	virtual void drawCheckMark (UDrawDevice* port, const URect& rect, const UColor& color);
	virtual void drawExpansionBox (UDrawDevice* port, const URect& rect, bool expanded, const UColor& frameColor,
	                               const UColor& fillColor, const UColor& signColor);
	// Direction 0 left, 1 right, 2 up, 3 down; drawn with the port's pen.
	virtual void drawArrowGlyph (UDrawDevice* port, const URect& rect, int32 direction);

	// Elements the views name by their use; each draws through one of the
	// elements above.
	// The frame of a small box (the transparent expansion box): a one-pixel
	// frame, all in "framebottom" unless raised.
	virtual void drawBoxFrame (UDrawDevice* port, const URect& rect, bool raised);
	// A column header's cell; part is 0 for the cells of every column view.
	// A pressed cell keeps only its side lines.
	virtual void drawColumnHeader (UDrawDevice* port, const URect& rect, int32 part, bool pressed);
	// The title in the port's font, left-aligned and vertically centred.
	virtual void drawColumnTitle (UDrawDevice* port, const URect& rect, const char16* title, bool pressed);
	// An engraved triangle in the square rect: down for a descending sort,
	// up for an ascending one.
	virtual void drawSortMark (UDrawDevice* port, const URect& rect, bool descending);

	// All 40 standard colours from the Windows system colours (pen and brush
	// alike); group flags stay.
	virtual void loadSystemColors ();
	// The 14 standard fonts, and "scrollbarwidth" from the system metric.
	virtual bool loadDefaultFonts ();

	// Exact, case-sensitive; -1 for a name not in the table.
	static int32 getColorNameIndex (const char8* name);
	static int32 getMetricIndex (const char8* name);
	static int32 getFontIndex (const char8* name);
	// Null outside the table.
	static const char8* getColorName (int32 index);
	static const char8* getMetricName (int32 index);
	static const char8* getFontName (int32 index);

	// A skin colour of the name, else predefined colour predefinedIndex.
	void getColor (const char8* name, int32 predefinedIndex, UColor& out);
	// A skin colour of the name, else the packed 0xAARRGGBB colour.
	void getColorOrARGB (const char8* name, uint32 argb, UColor& out);
	// A skin colour of the name, else standard colour standardIndex.
	void getColorOrStandard (const char8* name, int32 standardIndex, UColor& out);

	// Colour of standard pen and brush index, and its group flags.
	void setColor (int32 index, const UColor& color, uint32 groupFlags);
	// Replaces the colour of the first entry of the name, keeping its group
	// flags, or appends a new entry.
	void setSkinColor (const char8* name, const UColor& color, uint32 groupFlags);
	// Nothing for an index outside 0 to 13.
	void setFont (int32 index, const UFont& font);
	uint32 getGroupFlags (int32 index) const;

	// Forgets the description (skin colours included) and loads the system
	// colours and the default fonts.
	void reset ();
	// Applies a description's "scheme" element: "color", "size" and "font"
	// children overwrite the entries they name; true.
	bool loadFromElement (UIDescriptionElement* schemeElement);
	bool isLoadedFromDescription () const { return loadedFromDescription; }
	// Appends one "size", "font" or "color" child per table entry, after
	// removing the element's children of that kind when replace is true.
	void exportMetrics (UIDescriptionElement* element, bool replace);
	void exportFonts (UIDescriptionElement* element, bool replace);
	void exportColors (UIDescriptionElement* element, bool replace);

	// The process-wide main scheme, or null. Setting takes a reference to the
	// new scheme and releases the old one.
	static UScheme* getMainScheme ();
	static void setMainScheme (UScheme* scheme);
	// The scheme of dialogs, or null; setting works as for the main scheme.
	static UScheme* getDialogScheme ();
	static void setDialogScheme (UScheme* scheme);
	// The system scheme, or null; setting works as for the main scheme.
	static UScheme* getSystemScheme ();
	static void setSystemScheme (UScheme* scheme);
	// Windows changed its colours: the main scheme, and the dialog scheme
	// when it is another object, reload them unless a description set them.
	static void reloadSystemColors ();
	// The current-scheme override (not retained; null for none) that
	// scheme-aware creation uses, and that scheme, else the main scheme.
	static UScheme* getCurrentOverride ();
	static void setCurrentOverride (UScheme* scheme);
	static UScheme* currentOrDefault ();
	// The override, else the scheme the caller names as its default.
	static UScheme* currentOrDefault (UScheme* defaultScheme);

	// ---- Progress bars ----
	// A fraction from 0 to 1 fills that share from the left with the text
	// (null for none) over it; a negative fraction draws the empty look.
	// Busy: a block at the fraction's place instead of a filled share.
	virtual void drawProgressBar (UDrawDevice* port, const URect& rect, float fraction, bool busy,
	                              const char16* text);
	// The frame about a framed progress bar.
	virtual void drawFrame (UDrawDevice* port, const URect& rect);
	// ---- End of progress bars ----

protected:
	UPen pens[kNumColors];
	UBrush brushes[kNumColors];
	uint32 groupFlags[kNumColors] = {};
	UFont fonts[kNumFonts];
	int32 metrics[kNumMetrics] = {};
	bool loadedFromDescription = false;
	CmArray* skinColors;  // owning, of USkinColorEntry

	// ---- Options ----
public:
	// A named option of the look, such as "styleDialogButtonsOnContent"; 0
	// when the scheme has none of that name.
	int32 getOption (const char8* name) const;
	void setOption (const char8* name, int32 value);

protected:
	FAttributes* options = nullptr;  // owned; made by the first setOption
	// ---- End of options ----
};
