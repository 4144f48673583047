#include "gui/draw/uscheme.h"

#include <cstring>

namespace {

const char8* const fontNames[UScheme::kNumFonts] = {
	"message", "label", "smalllabel", "tinylabel", "largelabel", "data", "smalldata",
	"largedata", "dataXL", "monospaced", "smallmonospaced", "list", "tab", "column"};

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
	return fonts[index >= 0 && index < kNumFonts ? index : 0];
}

void UScheme::setFont (int32 index, const UFont& font)
{
	if (index >= 0 && index < kNumFonts)
		fonts[index] = font;
}
