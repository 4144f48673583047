#pragma once
// UColorSet: a named, ordered list of named colours (a palette), with a
// second list of defaults it can be reset to. The skin may override single
// entries through colours named "ColorSet.<set>.<index>.<name>".

#include "base/fstring.h"
#include "collect/cmobject.h"

#include <vector>

class UColor;

// Colours are kept packed (0xAARRGGBB). Every change marks what changed and
// notifies the dependents (change 1) unless notifications are held; then one
// notification follows the release of the hold. GUI thread only.
class UColorSet: public CmObject
{
public:
	DECLARE_CMCLASS (UColorSet, CmObject)

	enum Flags : uint16
	{
		kFixedSize = 0x01,
		kColorsChanged = 0x02,
		kEntriesChanged = 0x04,
		kNameChanged = 0x08,
		kHoldNotifications = 0x10,
		kPendingChanges = kColorsChanged | kEntriesChanged | kNameChanged
	};

	explicit UColorSet (const char8* setName = nullptr);
	UColorSet (const UColorSet& other);
	~UColorSet () override;

	UColorSet& operator= (const UColorSet&) = delete;

	// Set name, entries, defaults, fixed size.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "SetName", "Set" and "DefSet" (trees of "Name" and "Color"),
	// "FixedSize" only when set.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	int32 getCount () const { return int32 (colors.size ()); }
	// One process-wide colour, overwritten by every call: the entry's colour,
	// or predefined colour 1 outside the entries.
	const UColor& getColor (int32 index) const;
	// "Index out of range!" outside the entries.
	const String& getName (int32 index) const;
	// The last entry of the name (case-sensitive); index -1 when none.
	bool findName (const char8* name, int32& index) const;
	const UColor& getColorByName (const char8* name) const;
	// The first entry of the colour, -1 when none.
	int32 indexOfColor (const UColor& color) const;
	const String& getSetName () const { return setNameText; }
	bool isFixedSize () const { return (flags & kFixedSize) != 0; }
	uint16 getFlags () const { return flags; }
	int32 countDefaults () const { return int32 (defaultColors.size ()); }

	void setColor (int32 index, const UColor& color);
	void setColorByName (const char8* name, const UColor& color);
	// Notifies even for an index outside the entries.
	void setName (int32 index, const char8* name);
	void setSetName (const char8* name);
	// Inserted at an index inside the entries, else appended; a skin colour
	// "ColorSet.<set>.<index>.<name>" replaces the given one.
	void addColor (const char8* name, const UColor& color, int32 index = -1);
	// Notifies even for an index outside the entries.
	void removeEntry (int32 index);
	// The entries only; the defaults stay.
	void removeAll ();
	void makeDefault ();
	// The same number of entries: each takes its default, one notification.
	// Otherwise the entries are rebuilt from the defaults with addColor.
	void resetToDefaults ();
	void setFixedSize (bool state);
	// The HSL lightness or saturation of every entry, kept within 0..255.
	void lighten (int32 amount);
	void darken (int32 amount);
	void saturate (int32 amount);
	void desaturate (int32 amount);
	// Answers whether notifications were held before.
	bool holdNotifications (bool hold);

private:
	void changed (uint16 what);
	void storeColor (int32 index, uint32 argb);
	void adjust (int32 saturationDelta, int32 lightnessDelta);
	static uint32 readColor (uint32 stored);

	std::vector<uint32> colors;
	std::vector<uint32> defaultColors;
	std::vector<String> names;
	std::vector<String> defaultNames;
	String setNameText;
	uint16 flags = 0;
};
