/*
 * Keeps a named list of colours as two parallel vectors, packed values and names, with a second
 * pair holding the defaults to return to. Changes to the entries end in changed, which gathers
 * flag bits and sends one notification, or waits while notifications are held. Entries read back
 * from attributes or a stream go through addColor, where the main scheme may replace their colour.
 * The default lists are filled directly and keep the stored colours.
 */
#include "gui/draw/ucolorset.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"

#include <algorithm>
#include <cstdio>
#include <new>

MetaClass UColorSet::metaClass ("UColorSet", &createFObject<UColorSet>, nullptr, &CmObject::metaClass);

namespace {

// Shared by the getColor calls of all sets, so a returned reference shows the newest answer. A
// caller that needs two colours copies the first before asking for the second.
UColor& sharedColor ()
{
	static UColor color;
	return color;
}

const String& outOfRangeText ()
{
	static const String text ("Index out of range!");
	return text;
}

String narrowCopy (const String& text)
{
	String copy (text);
	if (copy.isWideString ())
		copy.makeNarrow (65001);
	return copy;
}

} // namespace

UColorSet::UColorSet (const char8* name) : setNameText (name ? name : "")
{
}

// The flags are copied as well, so a copy taken during a hold is itself held.
UColorSet::UColorSet (const UColorSet& other)
: CmObject (), colors (other.colors), defaultColors (other.defaultColors), names (other.names),
  defaultNames (other.defaultNames), setNameText (other.setNameText), flags (other.flags)
{
}

UColorSet::~UColorSet () = default;

CmObject* UColorSet::clone ()
{
	return new (std::nothrow) UColorSet (*this);
}

//------------------------------------------------------------------------------
// Reading

const UColor& UColorSet::getColor (int32 index) const
{
	UColor& color = sharedColor ();
	if (index < 0 || index >= getCount ())
		color.setPredefined (1);
	else
		color.setARGB (colors[size_t (index)]);
	return color;
}

const String& UColorSet::getName (int32 index) const
{
	if (index < 0 || index >= getCount ())
		return outOfRangeText ();
	return names[size_t (index)];
}

bool UColorSet::findName (const char8* name, int32& index) const
{
	index = -1;
	if (!name)
		return false;
	const String wanted (name);
	// No early exit, so the last of equal names wins: with A, B, A the index for A is 2.
	// indexOfColor returns the first match instead.
	for (int32 i = 0; i < getCount (); i++)
		if (names[size_t (i)].compare (wanted) == 0)
			index = i;
	return index >= 0;
}

const UColor& UColorSet::getColorByName (const char8* name) const
{
	int32 index = -1;
	// On a miss the index is -1, which getColor answers with predefined colour 1.
	findName (name, index);
	return getColor (index);
}

int32 UColorSet::indexOfColor (const UColor& color) const
{
	for (int32 i = 0; i < getCount (); i++)
		if (UColor (colors[size_t (i)]) == color)
			return i;
	return -1;
}

//------------------------------------------------------------------------------
// Changing

void UColorSet::changed (uint16 what)
{
	// The bits are added before the hold is tested, so changes made under a hold wait in flags and
	// go out as one notification on release.
	flags |= what;
	if (flags & kHoldNotifications)
		return;
	if (flags & kPendingChanges)
	{
		// Cleared before the call, so a receiver that leads back into changed does not find these
		// bits still pending.
		flags &= uint16 (~kPendingChanges);
		notifyChange (1);
	}
}

void UColorSet::storeColor (int32 index, uint32 argb)
{
	if (index < 0 || index >= getCount ())
		return;
	colors[size_t (index)] = argb;
	changed (kColorsChanged);
}

void UColorSet::setColor (int32 index, const UColor& color)
{
	storeColor (index, color.getARGB ());
}

void UColorSet::setColorByName (const char8* name, const UColor& color)
{
	int32 index = -1;
	if (findName (name, index))
		storeColor (index, color.getARGB ());
}

void UColorSet::setName (int32 index, const char8* name)
{
	if (index >= 0 && index < getCount ())
		names[size_t (index)].assign (name ? name : "");
	changed (kColorsChanged);
}

void UColorSet::setSetName (const char8* name)
{
	setNameText.assign (name ? name : "");
	changed (kNameChanged);
}

void UColorSet::addColor (const char8* name, const UColor& color, int32 index)
{
	uint32 argb = color.getARGB ();
	// An index outside the present entries appends: with 3 entries, 3 and -1 both end as index 3,
	// which the key below then uses.
	if (index >= 0 && index < getCount ())
	{
		colors.insert (colors.begin () + index, argb);
		names.insert (names.begin () + index, String (name ? name : ""));
	}
	else
	{
		colors.push_back (argb);
		names.emplace_back (name ? name : "");
		index = getCount () - 1;
	}
	// The skin's colour of the entry's key replaces the given one.
	if (UScheme* scheme = UScheme::getMainScheme ())
	{
		// Set Knobs with entry Frame at index 2 asks for ColorSet.Knobs.2.Frame. The index is the
		// position at insertion; entries shifted later are not looked up again.
		const String set = narrowCopy (setNameText), entry = narrowCopy (names[size_t (index)]);
		String key;
		key.printf ("ColorSet.%s.%d.%s", set.text8 () ? set.text8 () : "", index,
		            entry.text8 () ? entry.text8 () : "");
		UColor skinColor;
		if (scheme->findSkinColor (key.text8 (), skinColor))
		{
			colors[size_t (index)] = skinColor.getARGB ();
			// Set directly instead of through changed, so the call below reports both kinds of
			// change together.
			flags |= kColorsChanged;
		}
	}
	changed (kEntriesChanged);
}

void UColorSet::removeEntry (int32 index)
{
	if (index >= 0 && index < getCount ())
	{
		colors.erase (colors.begin () + index);
		names.erase (names.begin () + index);
	}
	changed (kEntriesChanged);
}

void UColorSet::removeAll ()
{
	// The earlier state is put back at the end, so a caller's own hold survives and its
	// notification still waits.
	const bool wasHeld = holdNotifications (true);
	colors.clear ();
	names.clear ();
	changed (kEntriesChanged);
	holdNotifications (wasHeld);
}

void UColorSet::makeDefault ()
{
	defaultColors = colors;
	defaultNames = names;
}

void UColorSet::resetToDefaults ()
{
	// With equal counts the lists are replaced whole, under one hold and without asking the
	// scheme. Otherwise the set is rebuilt through addColor, so skin colours apply again and each
	// entry reports for itself unless the caller holds notifications.
	if (defaultColors.size () == colors.size ())
	{
		const bool wasHeld = holdNotifications (true);
		colors = defaultColors;
		names = defaultNames;
		changed (kColorsChanged);
		holdNotifications (wasHeld);
		return;
	}
	removeAll ();
	// Copies: addColor may not be handed the lists it reads.
	const std::vector<uint32> colorsToAdd = defaultColors;
	const std::vector<String> namesToAdd = defaultNames;
	for (size_t i = 0; i < colorsToAdd.size (); i++)
	{
		const String name = narrowCopy (namesToAdd[i]);
		addColor (name.text8 (), UColor (colorsToAdd[i]));
	}
}

void UColorSet::setFixedSize (bool state)
{
	if (state)
		flags |= kFixedSize;
	else
		flags &= uint16 (~kFixedSize);
}

void UColorSet::adjust (int32 saturationDelta, int32 lightnessDelta)
{
	for (int32 i = 0; i < getCount (); i++)
	{
		// The limits make this lossy: lightness 240 raised by 30 stops at 255, and lowering that
		// by 30 gives 225. Each entry is stored, and reported, on its own.
		UColor color (colors[size_t (i)]);
		int32 h, s, l;
		color.getHSL (h, s, l);
		s = std::clamp (s + saturationDelta, 0, 255);
		l = std::clamp (l + lightnessDelta, 0, 255);
		color.setHSL (h, s, l);
		storeColor (i, color.getARGB ());
	}
}

void UColorSet::lighten (int32 amount)
{
	adjust (0, amount);
}

void UColorSet::darken (int32 amount)
{
	adjust (0, -amount);
}

void UColorSet::saturate (int32 amount)
{
	adjust (amount, 0);
}

void UColorSet::desaturate (int32 amount)
{
	adjust (-amount, 0);
}

bool UColorSet::holdNotifications (bool hold)
{
	const bool wasHeld = (flags & kHoldNotifications) != 0;
	if (hold)
		flags |= kHoldNotifications;
	else
	{
		flags &= uint16 (~kHoldNotifications);
		changed (0);
	}
	return wasHeld;
}

//------------------------------------------------------------------------------
// Stored forms

uint32 UColorSet::readColor (uint32 stored)
{
	// A colour stored without alpha is opaque.
	return (stored >> 24) == 0 ? stored | 0xFF000000u : stored;
}

bool UColorSet::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setString ("SetName", setNameText);
	auto storeList = [&] (const char8* listName, const std::vector<String>& listNames,
	                      const std::vector<uint32>& listColors) {
		for (size_t i = 0; i < listColors.size (); i++)
		{
			auto* tree = new FAttributes;
			tree->setString ("Name", listNames[i]);
			tree->setInt64 ("Color", int64 (listColors[i]));
			// A tree the sublist accepts is left to it; a refused one must be released here.
			if (!attributes->addToSubList (listName, tree))
				tree->release ();
		}
	};
	storeList ("Set", names, colors);
	storeList ("DefSet", defaultNames, defaultColors);
	if (isFixedSize ())
		attributes->setInt64 ("FixedSize", 1);
	return true;
}

bool UColorSet::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	String name;
	// Must precede the entries, because addColor builds the skin key from the set name. A missing
	// name keeps the present one.
	if (attributes->getString ("SetName", name))
		setNameText = name;
	removeAll ();
	defaultColors.clear ();
	defaultNames.clear ();
	auto readEntry = [] (FAttributes* tree, String& entryName, uint32& color) {
		int64 stored = 0;
		if (!tree->getString ("Name", entryName) || !tree->getInt64 ("Color", stored))
			return false;
		// Only the low 32 bits count. A zero alpha byte becomes full: 0x00FF8000 reads as
		// 0xFFFF8000.
		color = readColor (uint32 (stored));
		return true;
	};
	while (FAttributes* tree = attributes->getNextFromSubList ("Set"))
	{
		String entryName;
		uint32 color = 0;
		if (readEntry (tree, entryName, color))
			addColor (narrowCopy (entryName).text8 (), UColor (color));
		tree->release ();
	}
	while (FAttributes* tree = attributes->getNextFromSubList ("DefSet"))
	{
		String entryName;
		uint32 color = 0;
		if (readEntry (tree, entryName, color))
		{
			defaultNames.push_back (entryName);
			defaultColors.push_back (color);
		}
		tree->release ();
	}
	int64 fixed = 0;
	// The attribute is written only for a fixed set, so its absence clears the flag.
	setFixedSize (attributes->getInt64 ("FixedSize", fixed) && fixed > 0);
	return true;
}

bool UColorSet::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// The order is the format: set name, count, name and colour pairs, the same for the defaults,
	// then a 16-bit flag. readFromStream must take the same steps.
	bool ok = CmString::writeString (setNameText, *stream);
	ok = ok && stream->writeUInt32 (uint32 (colors.size ()));
	for (size_t i = 0; ok && i < colors.size (); i++)
		ok = CmString::writeString (names[i], *stream) && stream->writeUInt32 (colors[i]);
	ok = ok && stream->writeUInt32 (uint32 (defaultColors.size ()));
	for (size_t i = 0; ok && i < defaultColors.size (); i++)
		ok = CmString::writeString (defaultNames[i], *stream) && stream->writeUInt32 (defaultColors[i]);
	ok = ok && stream->writeInt16 (isFixedSize () ? 1 : 0);
	return ok && archive.getError () == 0;
}

bool UColorSet::readFromStream (CmObjectArchive& archive)
{
	// Stored data: the counts are only read, never reserved, and the first
	// failed read ends it.
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// Emptied before the first read, so a failure later leaves the entries added so far and, until
	// the default lists are reached, the old defaults.
	removeAll ();
	String name;
	if (!CmString::readString (name, *stream))
		return false;
	setNameText = name;
	uint32 count = 0;
	if (!stream->readUInt32 (count))
		return false;
	for (uint32 i = 0; i < count; i++)
	{
		String entryName;
		uint32 color = 0;
		if (!CmString::readString (entryName, *stream) || !stream->readUInt32 (color))
			return false;
		addColor (narrowCopy (entryName).text8 (), UColor (readColor (color)));
	}
	defaultColors.clear ();
	defaultNames.clear ();
	if (!stream->readUInt32 (count))
		return false;
	for (uint32 i = 0; i < count; i++)
	{
		String entryName;
		uint32 color = 0;
		if (!CmString::readString (entryName, *stream) || !stream->readUInt32 (color))
			return false;
		defaultNames.push_back (entryName);
		defaultColors.push_back (readColor (color));
	}
	int16 fixed = 0;
	if (!stream->readInt16 (fixed))
		return false;
	setFixedSize (fixed != 0);
	return archive.getError () == 0;
}
