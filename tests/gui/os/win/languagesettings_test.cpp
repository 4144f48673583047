#include "gui/os/win/languagesettings.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

namespace testing_ = winposix::testing;

namespace {

class LanguageSettingsTest : public ::testing::Test
{
protected:
	void TearDown () override
	{
		testing_::setSystemDefaultLanguage (0);
		testing_::setUserUILanguage (0);
		testing_::setUserLocale (0);
	}
};

} // namespace

// Windows languages come with sublanguages; the table knows the primary one.
TEST_F (LanguageSettingsTest, WindowsLanguagesBecomeTableIndexes)
{
	// The low ten bits hold the primary language: 0x0409 and 0x0809 both reduce to 0x09 and so
	// share index 0.
	struct Case
	{
		LANGID language;
		int32 index;
	} cases[] = {
	    {0x0409, 0},   // English
	    {0x0809, 0},   // English of Britain
	    {0x0407, 1},   // German
	    {0x0411, 3},   // Japanese
	    {0x081A, 24},  // Serbian: Croatian comes first
	    {0x0416, 21},  // Brazilian Portuguese: Portuguese comes first
	    {0x0417, 0},   // Romansh is not in the table
	    {0x043E, 48},  // Malay
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.language);
		testing_::setSystemDefaultLanguage (c.language);
		testing_::setUserUILanguage (c.language);
		// A new object for each case, since one that had already answered would keep the system
		// index of the first.
		LanguageSettings settings;
		EXPECT_EQ (settings.getSystemLanguageIndex (), c.index);
		EXPECT_EQ (settings.getUILanguageIndex (), c.index);
	}
}

TEST_F (LanguageSettingsTest, TheSystemLanguageIsAskedOnce)
{
	testing_::setSystemDefaultLanguage (0x0407);
	LanguageSettings settings;
	EXPECT_EQ (settings.getSystemLanguageIndex (), 1);
	testing_::setSystemDefaultLanguage (0x040C);
	EXPECT_EQ (settings.getSystemLanguageIndex (), 1);
	EXPECT_EQ (LanguageSettings ().getSystemLanguageIndex (), 2);
}

TEST_F (LanguageSettingsTest, TheInterfaceLanguageFollowsWindowsUntilTheProgramChooses)
{
	LanguageSettings settings;
	testing_::setUserUILanguage (0x0411);
	EXPECT_EQ (settings.getUILanguageIndex (), 3);
	testing_::setUserUILanguage (0x040C);
	EXPECT_EQ (settings.getUILanguageIndex (), 2);

	settings.setUILanguageIndex (5);
	EXPECT_EQ (settings.getUILanguageIndex (), 5);
	testing_::setUserUILanguage (0x0407);
	EXPECT_EQ (settings.getUILanguageIndex (), 5);
	// Index 0 is a real choice and not a way back to following Windows, whose language at this
	// point would give 1.
	settings.setUILanguageIndex (0);
	EXPECT_EQ (settings.getUILanguageIndex (), 0);
}

TEST_F (LanguageSettingsTest, TheProcessHasOneRecord)
{
	LanguageSettings* settings = LanguageSettings::instance ();
	ASSERT_NE (settings, nullptr);
	EXPECT_EQ (LanguageSettings::instance (), settings);
}

TEST_F (LanguageSettingsTest, TheMeasurementSystemIsTheUsersLocales)
{
	struct Case
	{
		LCID locale;
		int32 system;
	} cases[] = {{0x0409, 0}, {0x0407, 1}, {0x0809, 1}, {0x0411, 1}, {0x0440, -1}};
	// Here the whole locale matters, not just the primary language: 0x0409 gives 0, but 0x0809
	// gives 1. Callers must also expect -1, as for 0x0440.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.locale);
		testing_::setUserLocale (c.locale);
		EXPECT_EQ (getMeasurementSystem (), c.system);
	}
}
