/*
 * Keeps the scheme's fonts in numbered slots, translates between slot number and name, and fills
 * the slots with built-in defaults. The name table and the default table run in parallel, so a
 * slot must be added or moved in both at once. Bad indexes are tolerated: lookups answer -1, null
 * or a shared default font, and setFont ignores them.
 */
#include "gui/draw/uscheme.h"

#include <windows.h>

#include <cstring>

namespace {

const char8* const fontNames[UScheme::kNumFonts] = {
	"message", "label", "smalllabel", "tinylabel", "largelabel", "data", "smalldata",
	"largedata", "dataXL", "monospaced", "smallmonospaced", "list", "tab", "column"};

struct DefaultFont
{
	const char16* face;
	int32 size;
	int16 style;
};

constexpr const char16* kSans = u"Microsoft Sans Serif";
constexpr const char16* kMono = u"Courier New";
constexpr int16 kPlain = 0;
constexpr int16 kBold = 1;

// Entry i belongs to fontNames[i]: entry 5 is "data", bold at 11.
const DefaultFont kDefaultFonts[UScheme::kNumFonts] = {
	{kSans, 12, kPlain}, {kSans, 11, kPlain}, {kSans, 10, kPlain}, {kSans, 9, kPlain},  {kSans, 12, kPlain},
	{kSans, 11, kBold},  {kSans, 10, kBold},  {kSans, 13, kBold},  {kSans, 16, kBold},  {kMono, 12, kPlain},
	{kMono, 10, kPlain}, {kSans, 11, kPlain}, {kSans, 12, kPlain}, {kSans, 11, kPlain},
};

constexpr int32 kScrollBarWidthMetric = 6;

const UFont& defaultFont ()
{
	// Static, because getFont hands out a reference that must stay valid after the call.
	static const UFont font;
	return font;
}

} // namespace

int32 UScheme::getFontIndex (const char8* name)
{
	if (!name)
		return -1;
	for (int32 i = 0; i < kNumFonts; i++)
		if (std::strcmp (fontNames[i], name) == 0)
			return i;
	return -1;
}

const char8* UScheme::getFontName (int32 index)
{
	return index >= 0 && index < kNumFonts ? fontNames[index] : nullptr;
}

const UFont& UScheme::getFont (int32 index)
{
	return index >= 0 && index < kNumFonts ? fonts[index] : defaultFont ();
}

void UScheme::setFont (int32 index, const UFont& font)
{
	if (index >= 0 && index < kNumFonts)
		fonts[index] = font;
}

bool UScheme::loadDefaultFonts ()
{
	for (int32 i = 0; i < kNumFonts; i++)
	{
		const DefaultFont& entry = kDefaultFonts[i];
		fonts[i] = UFont (entry.face, entry.size, entry.style, 0, 1.0f);
	}
	setMetric (kScrollBarWidthMetric, GetSystemMetrics (SM_CXHSCROLL));
	return true;
}
