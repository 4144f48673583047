// Custom view settings made from a description's "customsettings" element.

#include "gui/views/ucustomviewsettings.h"

#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace customviewsettings_test {

namespace {

// Returns null when the text does not parse. Otherwise the caller owns the description and has to
// release it, as the test does at its end.
UIDescription* readDescription (const char8* text)
{
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	if (!handler.parse (nullptr))
		return nullptr;
	return handler.takeDescription (true);
}

// Converts a copy, because makeWide works on the string it is called for and the argument is
// const. The result is an independent string, so it outlives the local copy.
std::u16string wide (const String& text)
{
	String copy (text);
	copy.makeWide ();
	return copy.text16 ();
}

std::string narrow (const String& text)
{
	String copy (text);
	// 65001 is the UTF-8 code page, so texts outside ASCII keep their characters as bytes.
	copy.makeNarrow (65001);
	return copy.text8 ();
}

// "Panels" has one variant and two items, "Bare" has none. The bytes C3 A9 are the UTF-8 form of
// é; the letter l after them is no hex digit and so ends the escape.
const char8* const kSettings =
	"<skin><resources>"
	"<customsettings name=\"Panels\" titleNT=\"Pan\xC3\xA9ls\" style=\"grouping|vertical\">"
	"<customitem name=\"Compact\" style=\"variant\" titleNT=\"Small\"/>"
	"<customitem name=\"Mixer\" titleNT=\"Mix\" style=\"fixed|hidden\" group=\"3abc\" condition=\"hasMixer\""
	" controller=\"mixer\" family=\"channels\" alternative=\"MixerOld\" command=\"View|Mixer\"/>"
	"<customitem name=\"Meter\" group=\"70000\"/>"
	"</customsettings>"
	"<customsettings name=\"Bare\"></customsettings>"
	"</resources></skin>";

} // namespace

// Follows the attributes of each customitem into the settings, then checks ownership and the two
// edge cases, an element without items and a name that does not exist.
TEST (UCustomViewSettings, ItemsAndVariantsComeFromTheCustomItems)
{
	UIDescription* description = readDescription (kSettings);
	ASSERT_NE (description, nullptr);
	UCustomViewSettings* settings = description->getCustomSettings ("Panels");
	ASSERT_NE (settings, nullptr);
	EXPECT_TRUE (settings->isKindOf ("UCustomViewSettings"));
	EXPECT_EQ (wide (settings->getName ()), u"Panels");
	// Two UTF-8 bytes in the text come back as the single character U+00E9.
	EXPECT_EQ (wide (settings->getTitle ()), u"Pan\u00E9ls");
	EXPECT_EQ (settings->getStyle (), UCustomViewSettings::kGrouping | UCustomViewSettings::kVertical);

	// The variant does not count in the item indices.
	ASSERT_EQ (settings->countVariants (), 1);
	EXPECT_EQ (narrow (settings->getVariant (0)->name), "Compact");
	EXPECT_EQ (settings->getVariant (0)->flags, UCustomSettingsItem::kVariant);
	ASSERT_EQ (settings->countItems (), 2);

	UCustomSettingsItem* mixer = settings->getItem (0);
	EXPECT_EQ (narrow (mixer->name), "Mixer");
	EXPECT_EQ (wide (mixer->title), u"Mix");
	// "Compact" stands first in the text, but as a variant it takes no number, so "Mixer" has
	// index 0 and "Meter" index 1.
	EXPECT_EQ (mixer->index, 0);
	// The group text is "3abc": the leading digits count and the rest is ignored.
	EXPECT_EQ (mixer->group, 3);
	EXPECT_EQ (mixer->flags, UCustomSettingsItem::kFixed | UCustomSettingsItem::kHidden);
	EXPECT_EQ (narrow (mixer->condition), "hasMixer");
	EXPECT_EQ (narrow (mixer->controller), "mixer");
	EXPECT_EQ (narrow (mixer->family), "channels");
	EXPECT_EQ (narrow (mixer->alternative), "MixerOld");

	UCustomSettingsItem* meter = settings->getItem (1);
	EXPECT_EQ (meter->index, 1);
	// The group keeps 16 bits, so 70000 wraps to 70000 - 65536 = 4464.
	EXPECT_EQ (meter->group, 70000 & 0xFFFF);
	EXPECT_TRUE (meter->controller.isEmpty ());
	EXPECT_TRUE (meter->family.isEmpty ());

	// Each request makes new settings, which the caller owns.
	UCustomViewSettings* again = description->getCustomSettings ("Panels");
	EXPECT_NE (again, settings);
	again->release ();
	settings->release ();

	UCustomViewSettings* bare = description->getCustomSettings ("Bare");
	// An element without items still gives settings, just empty ones; null is reserved for a name
	// the description does not have.
	ASSERT_NE (bare, nullptr);
	EXPECT_EQ (bare->countItems (), 0);
	EXPECT_EQ (bare->countVariants (), 0);
	bare->release ();

	EXPECT_EQ (description->getCustomSettings ("Missing"), nullptr);
	description->release ();
}

} // namespace customviewsettings_test
