#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

TEST (UScheme, StandardColourNamesAreExactAndInIndexOrder)
{
	EXPECT_EQ (UScheme::getColorNameIndex ("buttonface"), 0);
	EXPECT_EQ (UScheme::getColorNameIndex ("dialogback"), 18);
	EXPECT_EQ (UScheme::getColorNameIndex ("progressbar"), 39);
	EXPECT_EQ (UScheme::getColorNameIndex ("DialogBack"), -1);
	EXPECT_EQ (UScheme::getColorNameIndex (nullptr), -1);
	EXPECT_STREQ (UScheme::getColorName (28), "listback");
	EXPECT_EQ (UScheme::getColorName (40), nullptr);
}

TEST (UScheme, SkinColoursAreFoundByNameAndReplacedInPlace)
{
	auto* scheme = new UScheme;
	EXPECT_EQ (scheme->getStandardColor (5).getARGB (), 0xFFFFFFFFu);  // white brushes until set
	UColor out (0xFF010203u);
	EXPECT_FALSE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF010203u);
	EXPECT_FALSE (scheme->findSkinColor ("buttonface", out));  // standard names are not skin colours

	scheme->setSkinColor ("knobring", UColor (0xFF112233u), 0x10000);
	scheme->setSkinColor ("knobring", UColor (0xFF445566u), 0x20000);
	ASSERT_TRUE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF445566u);

	scheme->setColor (7, UColor (0xFF0000FFu), 0);
	EXPECT_EQ (scheme->getStandardColor (7).getARGB (), 0xFF0000FFu);
	EXPECT_EQ (scheme->getBrush (7).getColor ().getARGB (), 0xFF0000FFu);
	scheme->release ();
}

TEST (UScheme, TheMainSchemeHoldsAReference)
{
	auto* scheme = new UScheme;
	UScheme::setMainScheme (scheme);
	scheme->release ();
	ASSERT_EQ (UScheme::getMainScheme (), scheme);
	scheme->setColor (0, UColor (2), 0);  // still alive through the slot
	UScheme::setMainScheme (nullptr);
	EXPECT_EQ (UScheme::getMainScheme (), nullptr);
}
