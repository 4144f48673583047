// Translated texts: the key is its own translation until a table exists, and
// the first answer is kept.

#include "gui/utranslator.h"

#include <gtest/gtest.h>

#include <string>

TEST (FTranslatedString, WithoutTableTheKeyIsTheTranslationAndIsKept)
{
	static FTranslatedString cancel ("Cancel");
	EXPECT_EQ (cancel.translation, nullptr);
	const char16* first = cancel.get ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (std::u16string (first), u"Cancel");
	EXPECT_EQ (first, cancel.key);
	EXPECT_EQ (cancel.get (), first);
}

TEST (FTranslatedString, AnEmptyKeyAnswersTheSharedEmptyText)
{
	static FTranslatedString empty ("");
	static FTranslatedString other ("");
	ASSERT_NE (empty.get (), nullptr);
	EXPECT_EQ (empty.get ()[0], u'\0');
	// One shared text, not a copy per record.
	EXPECT_EQ (empty.get (), other.get ());
}

TEST (FTranslatedString, ATranslationInPlaceIsNotLookedUpAgain)
{
	static FTranslatedString yes ("Yes");
	yes.translation = u"Ja";
	EXPECT_EQ (std::u16string (yes.get ()), u"Ja");
}
