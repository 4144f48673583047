/*
 * Tests the online help from reading its map file to the calls made to HTML Help. A map holds
 * section lines, each naming a manual, and lines that tie a locator to a topic; a topic read below
 * a section line is stored with that section's number in brackets, and showHelp uses the number to
 * find the manual. The instance is shared and initialize adds to what is there, so tests that need
 * a fresh map call terminate first. What was shown is read from recorded calls and alerts, which
 * are cleared wherever only the next request matters.
 */
#include "gui/dialogs/uonlinehelp.h"

#include "collect/cmhashdictionary.h"
#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "storage/fregistry.h"

#include "onlinehelptesting.h"

#include <utility>

using namespace onlinehelp_test;

namespace onlinehelp_test {

using MapEntries = std::vector<std::pair<std::string, std::string>>;

// The topic stored for a locator; "(none)" when the map has none.
std::string storedTopic (const char8* locator)
{
	UOnlineHelp* help = UOnlineHelp::getInstance ();
	if (!help || !help->getHelpMap ())
		return "(none)";
	CmString key (locator);
	// A missing entry and a value that is no string both end as null after the cast, and so as
	// "(none)".
	CmString* value = dynamic_cast<CmString*> (help->getHelpMap ()->getValue (&key));
	return value ? value->text8 () : "(none)";
}

// The order matters: a name's position in this list is the number in the topics' prefixes. An
// instance must exist, since unlike storedTopic this does not check for one.
std::vector<std::string> sectionNames ()
{
	std::vector<std::string> names;
	for (int32 i = 0; i < UOnlineHelp::getInstance ()->getSections ().getCount (); i++)
		names.push_back (static_cast<CmString*> (UOnlineHelp::getInstance ()->getSections ().at (i))->text8 ());
	return names;
}

// Alerts are compared as whole strings, so the space before the exclamation mark and the line end
// belong to the expected text.
const std::u16string kNoManual = u"Could not find the manual !\n";

} // namespace onlinehelp_test

TEST_F (HelpWorld, TheHelpMapIsReadLineByLine)
{
	// Longer than 255 bytes, so a key cut to a buffer of that size would not be found under its
	// full name.
	const std::string longKey (300, 'k');
	struct Case
	{
		const char* name;
		std::string map;
		MapEntries expected;
		int32 count;
		std::vector<std::string> sections;
	};
	// In the second case the spaces around topics and after the section name are dropped, and
	// "A:b" counts although no line end follows it. Below the second section line its topic
	// becomes "[1]b". Leading spaces do not hide a comment, but a single slash starts an ordinary
	// key.
	const Case cases[] = {
	    {"no section line: no prefix", "Mixer Window: mixer.htm\n", {{"Mixer Window", "mixer.htm"}}, 1, {}},
	    {"sections number their entries",
	     "<Operation Manual>\n  Mixer Window : mixer_window.htm  \n<Second Part  >\r\nA:b",
	     {{"Mixer Window", "[0]mixer_window.htm"}, {"A", "[1]b"}},
	     2,
	     {"Operation Manual", "Second Part"}},
	    {"a tab is part of the key", "\tTabbed: t.htm", {{"\tTabbed", "t.htm"}, {"Tabbed", "(none)"}}, 1, {}},
	    {"comments and keys starting with a slash", "// Note: n.htm\n/Slash: s.htm\n  // Also: a.htm",
	     {{"/Slash", "s.htm"}, {"// Note", "(none)"}, {"// Also", "(none)"}}, 1, {}},
	    {"text after the section name is a line", "<M> Inline: i.htm", {{"Inline", "[0]i.htm"}}, 1, {"M"}},
	    {"lines without colon, key or topic are left out", "no colon here\n: t.htm\nkey:   \n", {}, 0, {}},
	    {"a later entry replaces an earlier one", "k: a.htm\nk: b.htm", {{"k", "b.htm"}}, 1, {}},
	    {"either line-end byte ends a line", "a: 1\rb: 2\n\nc: 3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, 3, {}},
	    {"a key over 255 bytes is kept whole", longKey + ": long.htm", {{longKey, "long.htm"}}, 1, {}},
	};
	for (const Case& c : cases)
	{
		// Without this the sections of the case before would stay and the numbers in the prefixes
		// would count on from them.
		UOnlineHelp::terminate ();
		EXPECT_TRUE (initializeWith (c.map)) << c.name;
		ASSERT_NE (UOnlineHelp::getInstance (), nullptr);
		// The count catches entries that should have been left out and that the list of expected
		// topics does not name.
		EXPECT_EQ (UOnlineHelp::getInstance ()->getHelpMap ()->getCount (), c.count) << c.name;
		for (const auto& [key, topic] : c.expected)
			EXPECT_EQ (storedTopic (key.c_str ()), topic) << c.name << ": " << key;
		EXPECT_EQ (sectionNames (), c.sections) << c.name;
	}
}

TEST_F (HelpWorld, ASecondColonInATopicStopsTheReadingButKeepsWhatWasRead)
{
	// The line for b is dropped whole, not cut at its second colon, and initialize reports false
	// although a is already stored.
	EXPECT_FALSE (initializeWith ("<Manual>\na: 1.htm\nb: 2.htm:3\nc: 4.htm\n"));
	EXPECT_EQ (storedTopic ("a"), "[0]1.htm");
	EXPECT_EQ (storedTopic ("b"), "(none)");
	EXPECT_EQ (storedTopic ("c"), "(none)") << "the rest is not read";
	// The failed reading leaves a usable help: the section and the entry read before the bad line
	// still open their manual.
	EXPECT_TRUE (UOnlineHelp::getInstance ()->showHelp ("a"));
	ASSERT_FALSE (shown ().empty ());
	EXPECT_EQ (shown ().back ().file, topic ("Manual", u"1.htm"));
}

TEST_F (HelpWorld, WithoutAnyManualEveryRequestShowsTheAlert)
{
	// No map file at all: the instance exists with an empty map.
	EXPECT_FALSE (UOnlineHelp::initialize ());
	ASSERT_NE (UOnlineHelp::getInstance (), nullptr);
	// The map is a null pointer here, not an empty dictionary, which is why storedTopic checks for
	// it.
	EXPECT_EQ (UOnlineHelp::getInstance ()->getHelpMap (), nullptr);
	EXPECT_FALSE (UOnlineHelp::getInstance ()->showHelp ("anything"));
	EXPECT_EQ (alertsShown (), std::vector<std::u16string> {kNoManual});

	// A map without section lines names no manual either.
	clearAlerts ();
	EXPECT_TRUE (initializeWith ("Mixer: mixer.htm\n"));
	// The locator is in the map, but with no section there is no manual to open it in, so the same
	// alert appears.
	EXPECT_FALSE (UOnlineHelp::getInstance ()->showHelp ("Mixer"));
	EXPECT_EQ (alertsShown (), std::vector<std::u16string> {kNoManual});
	EXPECT_TRUE (shown ().empty ());
}

TEST_F (HelpWorld, TheSectionPrefixChoosesTheManual)
{
	// The entries come before the section lines, so they keep their own prefixes.
	ASSERT_TRUE (initializeWith ("seven: [7]t7.htm\nnegative: [-2]tn.htm\nletter: [x]tx.htm\n"
	                             "unclosed: [abc.htm\nplain: p.htm\n<One>\n<Two>\n<Three>\n"));
	struct Case
	{
		const char8* locator;
		std::u16string file;
	};
	// Three sections give the numbers 0 to 2. The 7 is taken as the last one, and -2 and the
	// letter as the first. Without a closing bracket there is no prefix, so "[abc.htm" is the
	// topic itself, in the first manual.
	const Case cases[] = {
	    {"seven", topic ("Three", u"t7.htm")},
	    {"negative", topic ("One", u"tn.htm")},
	    {"letter", topic ("One", u"tx.htm")},
	    {"unclosed", topic ("One", u"[abc.htm")},
	    {"plain", topic ("One", u"p.htm")},
	};
	for (const Case& c : cases)
	{
		// Cleared for each case, so the last call shown cannot be one from the case before.
		htmlHelpCalls ().clear ();
		EXPECT_TRUE (UOnlineHelp::getInstance ()->showHelp (c.locator)) << c.locator;
		ASSERT_FALSE (shown ().empty ()) << c.locator;
		EXPECT_EQ (shown ().back ().file, c.file) << c.locator;
		EXPECT_EQ (shown ().back ().command, static_cast<UINT> (HH_DISPLAY_TOPIC)) << c.locator;
	}
}

TEST_F (HelpWorld, ChangingTheManualClosesTheHelpWindowsFirst)
{
	ASSERT_TRUE (initializeWith ("<First>\na: a.htm\nb: b.htm\n<Second>\nc: c.htm\n"));
	UOnlineHelp* help = UOnlineHelp::getInstance ();
	// Makes First the current manual. Its calls are cleared, so that only the two requests below
	// are counted.
	help->showHelp ("a");
	htmlHelpCalls ().clear ();

	help->showHelp ("b");
	ASSERT_EQ (shown ().size (), 1u) << "the same manual: no closing";
	EXPECT_EQ (shown ()[0].file, topic ("First", u"b.htm"));

	htmlHelpCalls ().clear ();
	help->showHelp ("c");
	// Topic c carries the prefix [1] and so belongs to Second. The windows of First are closed by
	// a call with neither window nor file, and only then is the new topic shown.
	ASSERT_EQ (shown ().size (), 2u);
	EXPECT_EQ (shown ()[0].command, static_cast<UINT> (HH_CLOSE_ALL));
	EXPECT_EQ (shown ()[0].window, nullptr);
	EXPECT_EQ (shown ()[0].file, u"");
	EXPECT_EQ (shown ()[1].file, topic ("Second", u"c.htm"));
}

TEST_F (HelpWorld, UnknownLocatorsOpenTheContentsOrTheIndexOrNothing)
{
	ASSERT_TRUE (initializeWith ("<Guide>\nknown: k.htm\n<Other>\n"));
	UOnlineHelp* help = UOnlineHelp::getInstance ();
	// Both toc and index open the first manual of the map, even though a second one is listed.
	const std::u16string guide = win ("program/Help/Guide.chm");

	htmlHelpCalls ().clear ();
	EXPECT_TRUE (help->showHelp ("toc"));
	ASSERT_FALSE (shown ().empty ());
	EXPECT_EQ (shown ().back ().command, static_cast<UINT> (HH_DISPLAY_TOC));
	EXPECT_EQ (shown ().back ().file, guide);

	EXPECT_TRUE (help->showHelp ("index"));
	EXPECT_EQ (shown ().back ().command, static_cast<UINT> (HH_DISPLAY_INDEX));
	EXPECT_EQ (shown ().back ().file, guide);

	size_t before = shown ().size ();
	// With a manual at hand an unknown locator is turned down quietly: no call and no alert,
	// unlike the case where no manual exists at all.
	EXPECT_FALSE (help->showHelp ("unknown"));
	EXPECT_EQ (shown ().size (), before);
	EXPECT_TRUE (alertsShown ().empty ());
}

TEST_F (HelpWorld, ManualsInTheUserLanguageReplaceThePlainOnes)
{
	// Only Operation Manual has a file with the language suffix. Reference has none and must keep
	// its plain name.
	writeFile ("program/Help/Operation Manual.chm", "");
	writeFile ("program/Help/Operation Manual_de.chm", "");
	const std::string map = "<Operation Manual>\nmixer: mixer.htm\n<Reference>\n";

	// The language is set before initialize, because the section names are settled while the map
	// is read.
	setLanguage ("de");
	ASSERT_TRUE (initializeWith (map));
	EXPECT_EQ (sectionNames (), (std::vector<std::string> {"Operation Manual_de", "Reference"}))
	    << "only a manual that exists in the language is renamed";
	UOnlineHelp::getInstance ()->showHelp ("mixer");
	EXPECT_EQ (shown ().back ().file, topic ("Operation Manual_de", u"mixer.htm"));

	UOnlineHelp::terminate ();
	setLanguage ("us");
	ASSERT_TRUE (initializeWith (map));
	EXPECT_EQ (sectionNames (), (std::vector<std::string> {"Operation Manual", "Reference"}));
}

TEST_F (HelpWorld, ASecondInitializeAppendsTheSectionsAgain)
{
	ASSERT_TRUE (initializeWith ("<A>\n<B>\nb: b.htm\n"));
	ASSERT_TRUE (UOnlineHelp::initialize ());
	// The second reading adds A and B as numbers 2 and 3. The entry b is read again below the
	// second B, so "[3]b.htm" replaces the earlier "[1]b.htm".
	EXPECT_EQ (sectionNames (), (std::vector<std::string> {"A", "B", "A", "B"}));
	EXPECT_EQ (storedTopic ("b"), "[3]b.htm") << "the new prefixes count on";
}

TEST_F (HelpWorld, FOneShowsTheWindowsTopicAndWithAllModifiersItsLocator)
{
	ASSERT_TRUE (initializeWith ("<Guide>\nmixer: mixer.htm\n"));
	UWindow* window = new UWindow (URect (0, 0, 200, 100), 0, "Mixer");
	window->setHelpLocator ("mixer");

	htmlHelpCalls ().clear ();
	// The key code 40 stands for F1 here, and its last argument holds the modifiers, none in this
	// case.
	EXPECT_TRUE (window->onKeyDown (UKeyCode (0, 40, 0)));
	ASSERT_FALSE (shown ().empty ());
	EXPECT_EQ (shown ().back ().file, topic ("Guide", u"mixer.htm"));

	htmlHelpCalls ().clear ();
	EXPECT_FALSE (window->onKeyDown (UKeyCode (0, 40, 4))) << "Control alone is no help key";
	EXPECT_TRUE (shown ().empty ());

	// The help author holds Shift, Alt and Control: the locator, even one
	// that the map does not know.
	window->setHelpLocator ("not.in.map");
	// The modifiers are set on the controller as well as in the key code. They are taken back
	// right after the key, so that the later presses count as plain F1.
	gController->setModifiers (7);
	EXPECT_TRUE (window->onKeyDown (UKeyCode (0, 40, 7)));
	gController->setModifiers (0);
	EXPECT_EQ (alertsShown (), std::vector<std::u16string> {u"Help Locator: not.in.map"});
	EXPECT_TRUE (shown ().empty ());

	window->setHelpLocator ("");
	// The window answers false when it has nothing to show, which leaves the key to others. Both
	// halves are needed: a locator and an online help instance.
	EXPECT_FALSE (window->onKeyDown (UKeyCode (0, 40, 0))) << "no locator: the key goes on";
	UOnlineHelp::terminate ();
	window->setHelpLocator ("mixer");
	EXPECT_FALSE (window->onKeyDown (UKeyCode (0, 40, 0))) << "no online help: the key goes on";
	window->release ();
}

TEST_F (HelpWorld, HtmlHelpIsStartedWithTheCookieAndEndedInOrder)
{
	ASSERT_TRUE (initializeWith ("<Guide>\n"));
	ASSERT_EQ (htmlHelpCalls ().size (), 1u);
	// The module may be loaded from the system directory only, not from the program's folder or
	// the search path.
	EXPECT_EQ (winposix::testing::moduleLoadSearchFlags ("hhctrl.ocx"), LOAD_LIBRARY_SEARCH_SYSTEM32);
	EXPECT_EQ (htmlHelpCalls ()[0].command, static_cast<UINT> (HH_INITIALIZE));
	// The cookie is kept to compare it below: ending HTML Help must hand back the very value that
	// starting it gave.
	DWORD_PTR cookie = htmlHelpCalls ()[0].data;
	EXPECT_NE (cookie, 0u);
	ASSERT_TRUE (UOnlineHelp::initialize ());
	EXPECT_EQ (htmlHelpCalls ().size (), 1u) << "only the first initialize starts HTML Help";

	htmlHelpCalls ().clear ();
	UOnlineHelp::terminate ();
	EXPECT_EQ (UOnlineHelp::getInstance (), nullptr);
	// The windows are closed while HTML Help is still running, and only then is it ended.
	ASSERT_EQ (htmlHelpCalls ().size (), 2u);
	EXPECT_EQ (htmlHelpCalls ()[0].command, static_cast<UINT> (HH_CLOSE_ALL));
	EXPECT_EQ (htmlHelpCalls ()[1].command, static_cast<UINT> (HH_UNINITIALIZE));
	EXPECT_EQ (htmlHelpCalls ()[1].data, cookie);
}

TEST_F (HelpWorld, WithoutHtmlHelpNothingIsShownAndTheModuleIsNotAskedAgain)
{
	winposix::testing::setModuleAvailable ("hhctrl.ocx", false);
	ASSERT_TRUE (initializeWith ("<Guide>\nmixer: mixer.htm\n"));
	// Counted after initialize, which has already tried and failed to load the module. The two
	// requests below must not try again.
	int attempts = winposix::testing::moduleLoadAttempts ("hhctrl.ocx");
	EXPECT_TRUE (UOnlineHelp::getInstance ()->showHelp ("mixer")) << "the answer of HTML Help is not looked at";
	EXPECT_TRUE (UOnlineHelp::getInstance ()->showHelp ("toc"));
	EXPECT_EQ (winposix::testing::moduleLoadAttempts ("hhctrl.ocx"), attempts);
	EXPECT_TRUE (htmlHelpCalls ().empty ());
	EXPECT_TRUE (alertsShown ().empty ());
	// The module's state is not part of the online help, so it is put back for the tests that
	// follow.
	winposix::testing::setModuleAvailable ("hhctrl.ocx", true);
}

namespace onlinehelp_test {

// Kept apart from htmlHelpCalls, so a test can tell which of the two modules was called.
std::vector<HtmlHelpCall> registeredCalls;

// Stands in for the HtmlHelpW of the registered module. A null file is noted as an empty string,
// since a string cannot be built from null.
HWND recordRegisteredHtmlHelp (HWND window, LPCWSTR file, UINT command, DWORD_PTR data)
{
	registeredCalls.push_back ({window, file ? file : u"", command, data});
	return nullptr;
}

} // namespace onlinehelp_test

TEST_F (HelpWorld, TheRegisteredHtmlHelpModuleComesFirst)
{
	winposix::testing::addModuleExport ("registered help.ocx", "HtmlHelpW", 15,
	                                    reinterpret_cast<void (*) ()> (&recordRegisteredHtmlHelp));
	setenv ("TRACKLOFT_HELP_MODULE", "registered help.ocx", 1);
	HKEY key = nullptr;
	ASSERT_EQ (RegCreateKeyExW (HKEY_CLASSES_ROOT, u"CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32", 0,
	                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
	           ERROR_SUCCESS);
	// The path is stored as a variable in percent signs, so the module is found only if the lookup
	// expands it to "registered help.ocx".
	const char16_t value[] = u"%TRACKLOFT_HELP_MODULE%";
	// The size is in bytes and takes in the closing zero, which sizeof counts for an array.
	ASSERT_EQ (RegSetValueExW (key, nullptr, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*> (value), sizeof (value)),
	           ERROR_SUCCESS);
	RegCloseKey (key);
	registeredCalls.clear ();
	// Taken before initialize, so that the comparison at the end shows the usual module was not
	// even tried.
	int attempts = winposix::testing::moduleLoadAttempts ("hhctrl.ocx");

	ASSERT_TRUE (initializeWith ("<Guide>\nmixer: mixer.htm\n"));
	UOnlineHelp::getInstance ()->showHelp ("mixer");
	ASSERT_FALSE (registeredCalls.empty ());
	EXPECT_EQ (registeredCalls.back ().file, topic ("Guide", u"mixer.htm"));
	EXPECT_TRUE (htmlHelpCalls ().empty ());
	EXPECT_EQ (winposix::testing::moduleLoadAttempts ("hhctrl.ocx"), attempts);
	unsetenv ("TRACKLOFT_HELP_MODULE");
}

TEST_F (HelpWorld, ACloneSharesTheMapAndCopiesTheSections)
{
	ASSERT_TRUE (initializeWith ("<Guide>\nmixer: mixer.htm\n"));
	UOnlineHelp* help = UOnlineHelp::getInstance ();
	UOnlineHelp* copy = static_cast<UOnlineHelp*> (help->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_STREQ (copy->className (), "UOnlineHelp");
	// Both hold the same map object, while each section is an object of its own, so the copy's
	// list can change without touching the original's.
	EXPECT_EQ (copy->getHelpMap (), help->getHelpMap ());
	ASSERT_EQ (copy->getSections ().getCount (), 1);
	EXPECT_NE (copy->getSections ().at (0), help->getSections ().at (0)) << "sections of its own";
	copy->release ();
	// Releasing the copy must give up only its own hold on the shared map; the original still
	// reads from it.
	EXPECT_EQ (storedTopic ("mixer"), "[0]mixer.htm") << "the map outlives the copy";
	htmlHelpCalls ().clear ();
	EXPECT_TRUE (help->showHelp ("mixer"));
	EXPECT_EQ (shown ().back ().file, topic ("Guide", u"mixer.htm"));
}
