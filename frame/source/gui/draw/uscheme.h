#pragma once
// UScheme: the look of the standard user interface. So far its 40 standard
// colours, the further named colours a view description adds (skin colours),
// its 24 metrics and the process-wide main scheme; pens, fonts, the control
// factory and the drawing of standard elements come later.

#include "base/fstring.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"

class CmArray;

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

// Reference counted; GUI thread only.
class UScheme: public CmObject
{
public:
	DECLARE_CMCLASS (UScheme, CmObject)

	static constexpr int32 kNumColors = 40;
	static constexpr int32 kNumMetrics = 24;

	// White brushes, group flags 0, no skin colours.
	UScheme ();
	~UScheme () override;

	// The skin colours in list order (the standard names are not looked at);
	// out unchanged and false when none has the name.
	virtual bool findSkinColor (const char8* name, UColor& out);
	// The colour of standard brush index (0 to 39).
	virtual const UColor& getStandardColor (int32 index);
	virtual const UBrush& getBrush (int32 index);

	// Exact, case-sensitive; -1 for a name not in the table.
	static int32 getColorNameIndex (const char8* name);
	// Null outside 0 to 39.
	static const char8* getColorName (int32 index);

	// Exact, case-sensitive; -1 for a name not in the metric table.
	static int32 getMetricIndex (const char8* name);
	// Null outside 0 to 23.
	static const char8* getMetricName (int32 index);
	// 0 outside 0 to 23.
	int32 getMetric (int32 index) const;
	void setMetric (int32 index, int32 value);

	void setColor (int32 index, const UColor& color, uint32 groupFlags);
	// Back to the built-in state: the state of a new scheme.
	virtual void reset ();
	// Replaces the colour of the first entry of the name, keeping its group
	// flags, or appends a new entry.
	void setSkinColor (const char8* name, const UColor& color, uint32 groupFlags);

	// The process-wide main scheme, or null. Setting takes a reference to the
	// new scheme and releases the old one.
	static UScheme* getMainScheme ();
	static void setMainScheme (UScheme* scheme);
	// The scheme of dialogs, or null; setting works as for the main scheme.
	static UScheme* getDialogScheme ();
	static void setDialogScheme (UScheme* scheme);
	// The current-scheme override (not retained; null for none) that
	// scheme-aware creation uses, and that scheme, else the main scheme.
	static UScheme* getCurrentOverride ();
	static void setCurrentOverride (UScheme* scheme);
	static UScheme* currentOrDefault ();

	// ---- Fonts ----
	static constexpr int32 kNumFonts = 14;
	// Exact, case-sensitive; -1 for a name not in the font table.
	static int32 getFontIndex (const char8* name);
	// Null outside 0 to 13.
	static const char8* getFontName (int32 index);
	// Font 0 for an index outside 0 to 13.
	virtual const UFont& getFont (int32 index);
	// Nothing for an index outside 0 to 13.
	void setFont (int32 index, const UFont& font);
	// ---- End of fonts ----

protected:
	UBrush brushes[kNumColors];
	uint32 groupFlags[kNumColors] = {};
	int32 metrics[kNumMetrics] = {};
	CmArray* skinColors;  // owning, of USkinColorEntry
	// ---- Fonts ----
	UFont fonts[kNumFonts];  // size 12, style 0 and no face until set
	// ---- End of fonts ----
};
