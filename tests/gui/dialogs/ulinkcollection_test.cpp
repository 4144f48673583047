/*
 * Checks how a link collection is read from XML and how a menu controller turns it into menu items
 * that open addresses. The fixture replaces the browser singleton with a shell-only one whose URL
 * handler records addresses, and keeps the user language to put it back later. Collections are
 * either read from a memory stream or loaded by a controller from a temporary file. An item's tag
 * is the controller's first id plus the index of the entry, and a "MenuSelect" message with that
 * tag leads back to the entry and its address.
 */
#include "gui/dialogs/ulinkcollection.h"

#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/app/languagetable.h"
#include "gui/dialogs/umenu.h"
#include "gui/os/win/languagesettings.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace linkcollection_test {

// Notes the addresses the browser is asked to open.
struct AddressRecorder: IHTMLBrowserURLHandler
{
	bool openURL (const char16* url) override
	{
		opened.push_back (url);
		return true;
	}
	std::vector<std::u16string> opened;
};

class Links: public ::testing::Test
{
protected:
	// The language index is saved before it is changed to "us", the starting point of every test
	// here. The old browser is destroyed before the new one takes its place in the static pointer.
	void SetUp () override
	{
		savedLanguage = LanguageSettings::instance ()->getUILanguageIndex ();
		setLanguage ("us");
		GHTMLBrowser::destroyInstance ();
		GHTMLBrowser::instance = new GHTMLBrowser (GHTMLBrowser::kShellOnly);
		GHTMLBrowser::instance->setURLHandler (&recorder);
	}
	// The browser goes first, because it holds a pointer to the recorder, a member of this
	// fixture. The folder name is set only by loadController, hence the check before anything is
	// removed.
	void TearDown () override
	{
		GHTMLBrowser::destroyInstance ();
		LanguageSettings::instance ()->setUILanguageIndex (savedLanguage);
		if (!folder.empty ())
			std::filesystem::remove_all (folder);
	}
	static void setLanguage (const char* code)
	{
		LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode (code));
	}
	// The stream is rewound after writing, since reading goes on from the current position and
	// would otherwise find the end. The stream's reference is dropped here once the load is done.
	static bool load (ULinkCollection& collection, const std::string& xml)
	{
		FMemoryStream* stream = new FMemoryStream;
		int32 written = 0;
		stream->write (xml.data (), static_cast<int32> (xml.size ()), &written);
		stream->rewind ();
		bool loaded = collection.load (stream);
		stream->release ();
		return loaded;
	}
	// "title|url|category" of each entry.
	static std::vector<std::string> describe (const ULinkCollection& collection)
	{
		std::vector<std::string> found;
		for (int32 i = 0; i < collection.countEntries (); i++)
		{
			ULinkCollectionEntry* e = collection.getEntry (i);
			String line (e->title);
			line.append (u"|").append (e->url).append (u"|").append (e->category);
			// 65001 is the UTF-8 code page, so the lines compare with the narrow literals of the
			// tests.
			line.makeNarrow (65001);
			found.push_back (line.text8 ());
		}
		return found;
	}
	// A file with the XML, loaded by a controller whose first item id is 1000.
	void loadController (LinkCollectionMenuController& controller, const std::string& xml)
	{
		// The pattern must be a writable array: mkdtemp replaces the X characters in place, and
		// the result becomes the folder that TearDown removes.
		char pattern[] = "/tmp/trackloft-links-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		folder = pattern;
		// The temporary stream closes at the end of the statement, so the file is complete before
		// the controller reads it.
		std::ofstream (folder + "/links.xml") << xml;
		std::u16string text = u"Z:";
		for (char c : folder + "/links.xml")
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		FNPath path (text.c_str (), FPath::kFile);
		controller.loadCollection (&path);
	}
	// The tag is passed as given, so tests can also ask for ids that no entry has. The answer is 1
	// when an address was opened and 0 when not.
	static int32 select (LinkCollectionMenuController& controller, int64 tag)
	{
		FMessage* message = new FMessage ("MenuSelect");
		message->setInt64 ("Tag", tag);
		int32 answer = controller.handleMessage (message);
		message->release ();
		return answer;
	}

	AddressRecorder recorder;
	int32 savedLanguage = 0;
	std::string folder;
};

// Covers the ways an entry can be chosen: by language, by <all>, by both at once, without an id,
// and in a language that <languages> does not name. The last two entries appear in none of the
// expected results.
const char* const kTwoLanguages = R"(<LinkCollection>
  <languages><us/><de/></languages>
  <entry id="forum">
    <us><title>Forum</title><url>https://forum.example/</url><category>Community</category></us>
    <de><title>Forum (de)</title><url>https://forum.example/de</url><category>Gemeinschaft</category></de>
  </entry>
  <entry id="manual">
    <all><title>Manual</title><url>https://docs.example/</url></all>
    <de><title>Handbuch</title><url>https://docs.example/de</url></de>
  </entry>
  <entry><us><title>No id</title></us></entry>
  <entry id="fr only"><fr><title>Seulement</title></fr></entry>
</LinkCollection>)";

} // namespace linkcollection_test

using namespace linkcollection_test;

TEST_F (Links, TheUserLanguageIsReadWhenTheFileOffersItElseAmericanEnglish)
{
	struct Case
	{
		const char* language;
		std::vector<std::string> expected;
	};
	// "fr" is not among the offered languages, so us is read, and even the entry with a <fr> part
	// stays out. For "de" the manual counts twice, once from <all> and once from <de>, which makes
	// three entries.
	const Case cases[] = {
	    {"fr", {"Forum|https://forum.example/|Community", "Manual|https://docs.example/|"}},
	    {"de",
	     {"Forum (de)|https://forum.example/de|Gemeinschaft", "Manual|https://docs.example/|",
	      "Handbuch|https://docs.example/de|"}},
	    {"us", {"Forum|https://forum.example/|Community", "Manual|https://docs.example/|"}},
	};
	for (const Case& c : cases)
	{
		setLanguage (c.language);
		ULinkCollection collection;
		EXPECT_TRUE (load (collection, kTwoLanguages)) << c.language;
		EXPECT_EQ (describe (collection), c.expected) << c.language;
	}
	ULinkCollection collection;
	setLanguage ("de");
	ASSERT_TRUE (load (collection, kTwoLanguages));
	// Two entries share the id "manual" when German is read, and the search returns the earlier
	// one. Ids are compared with their case, and index 3 is just past the three entries.
	ASSERT_NE (collection.findEntry (u"manual"), nullptr);
	EXPECT_EQ (collection.findEntry (u"manual")->title, ConstString (u"Manual")) << "the first of that id";
	EXPECT_EQ (collection.findEntry (u"Manual"), nullptr);
	EXPECT_EQ (collection.getEntry (3), nullptr);
}

// The second <languages> stands after the entry and still decides how that entry is read. It
// offers only us, so the German user gets "US" and neither of the German titles.
TEST_F (Links, TheLastLanguagesElementAndTheLastTextCount)
{
	setLanguage ("de");
	ULinkCollection collection;
	ASSERT_TRUE (load (collection, R"(<LinkCollection>
	  <languages><de/></languages>
	  <entry id="a"><de><title>First</title><title>Second</title></de><us><title>US</title></us></entry>
	  <languages><us/></languages>
	</LinkCollection>)"));
	EXPECT_EQ (describe (collection), std::vector<std::string> {"US||"});

	setLanguage ("us");
	ASSERT_TRUE (load (collection, R"(<LinkCollection><entry id="a"><us><title>One</title><title>Two</title>
	  <url>mailto:help@example.org</url></us></entry></LinkCollection>)"));
	EXPECT_EQ (describe (collection), std::vector<std::string> {"Two|mailto:help@example.org|"})
	    << "without languages the reading language is us; the last title counts";
}

// A failed load also drops what the collection held before: the entries from kTwoLanguages are
// gone after the wrong root element. Root names are compared with their case. An empty collection,
// in contrast, is a valid one and loads with true.
TEST_F (Links, AnythingButALinkCollectionReadsNothing)
{
	ULinkCollection collection;
	ASSERT_TRUE (load (collection, kTwoLanguages));
	EXPECT_FALSE (load (collection, "<Links><entry id=\"a\"><us><title>A</title></us></entry></Links>"));
	EXPECT_EQ (collection.countEntries (), 0);
	EXPECT_FALSE (load (collection, "<LinkCollection><entry id=\"a\">"));
	EXPECT_FALSE (load (collection, "<linkcollection/>"));
	EXPECT_TRUE (load (collection, "<LinkCollection/>"));
	EXPECT_EQ (collection.countEntries (), 0);
}

TEST_F (Links, CategoriesBecomeOneSubmenuEachWhereTheirFirstLinkStands)
{
	// The eight entries get the tags 1000 to 1007 in file order, separators included, which is why
	// "c", the fourth entry, has 1003.
	LinkCollectionMenuController controller (1000);
	loadController (controller, R"(<LinkCollection>
	  <entry id="a"><us><title>A</title><url>https://a.example/</url><category>Help</category></us></entry>
	  <entry id="b"><us><title>B</title><url>https://b.example/</url></us></entry>
	  <entry id="Separator"><us><title>Ignored title</title><category>Help</category></us></entry>
	  <entry id="c"><us><title>C</title><url>http://c.example/</url><category>Help</category></us></entry>
	  <entry id="Separator"><us/></entry>
	  <entry id="d"><us><title>D</title></us></entry>
	  <entry id="e"><us><title>E</title><url>C:\Windows\system32\calc.exe</url></us></entry>
	  <entry id="f"><us><title>F</title><url>file:///etc/passwd</url></us></entry>
	</LinkCollection>)");
	ASSERT_NE (controller.getCollection (), nullptr);
	UMenu* menu = new UMenu (u"Links", 0, nullptr);
	controller.buildMenu (menu);

	// The top level holds Help, B, a separator, D, E and F. Help stands where A was and takes in
	// the later entries of its category, so the separator with that category lands between A and
	// C, and the other stays on top.
	ASSERT_EQ (menu->countItems (), 6);
	UMenu* help = menu->getItem (0)->getSubMenu ();
	ASSERT_NE (help, nullptr);
	EXPECT_EQ (help->getTitle (), ConstString (u"Help"));
	ASSERT_EQ (help->countItems (), 3);
	EXPECT_EQ (help->getItem (0)->getTitle (), ConstString (u"A"));
	EXPECT_TRUE (help->getItem (1)->isSeparator ()) << "whatever its title says";
	EXPECT_EQ (help->getItem (2)->getTitle (), ConstString (u"C"));
	EXPECT_EQ (help->getItem (2)->getTag (), 1003);
	EXPECT_EQ (help->getItem (2)->getHandler (), &controller);

	EXPECT_EQ (menu->getItem (1)->getTitle (), ConstString (u"B"));
	EXPECT_TRUE (menu->getItem (2)->isSeparator ());
	struct Expected
	{
		int32 index;
		bool enabled;
	};
	// B has a web address and is enabled. D has no address, E a program path and F a file address,
	// so these three are disabled.
	for (Expected e : {Expected {1, true}, Expected {3, false}, Expected {4, false}, Expected {5, false}})
	{
		UMenuItem* item = menu->getItem (e.index);
		EXPECT_EQ (item->isEnabled (), e.enabled) << e.index;
		// The fixed state makes updateState return what buildMenu decided, instead of working the
		// state out anew.
		EXPECT_TRUE (item->hasFlag (UMenuItem::kFixedState)) << e.index;
		EXPECT_EQ (item->updateState (), e.enabled) << "the menu keeps the state";
	}

	// Only web and mail addresses are opened.
	EXPECT_EQ (select (controller, 1003), 1);
	EXPECT_EQ (select (controller, 1006), 0);
	EXPECT_EQ (select (controller, 1007), 0);
	EXPECT_EQ (select (controller, 1005), 0) << "no address";
	// The ids 999 and 1008 lie just outside the range of the eight entries.
	EXPECT_EQ (select (controller, 999), 0);
	EXPECT_EQ (select (controller, 1008), 0);
	// Of all the choices above, one address reached the browser.
	EXPECT_EQ (recorder.opened, std::vector<std::u16string> {u"http://c.example/"});
	menu->release ();
}

TEST_F (Links, AControllerLoadsOneCollectionOnly)
{
	LinkCollectionMenuController controller (1000);
	// A null path leaves the controller without a collection and does not use up its one load: the
	// next call still creates one.
	controller.loadCollection (nullptr);
	EXPECT_EQ (controller.getCollection (), nullptr);
	EXPECT_EQ (select (controller, 1000), 0);

	loadController (controller, "<NotLinks/>");
	ASSERT_NE (controller.getCollection (), nullptr) << "a faulty file keeps an empty collection";
	EXPECT_EQ (controller.getCollection ()->countEntries (), 0);
	// The same path now holds a good list with one entry, so a count of 0 afterwards shows that
	// the second load was refused and not that the file was faulty.
	std::ofstream (folder + "/links.xml")
	    << "<LinkCollection><entry id=\"a\"><us><title>A</title></us></entry></LinkCollection>";
	std::u16string text = u"Z:";
	for (char c : folder + "/links.xml")
		text += c == '/' ? u'\\' : static_cast<char16_t> (c);
	FNPath path (text.c_str (), FPath::kFile);
	controller.loadCollection (&path);
	EXPECT_EQ (controller.getCollection ()->countEntries (), 0) << "later loads are refused";
	UMenu* menu = new UMenu (u"Links", 0, nullptr);
	controller.buildMenu (menu);
	EXPECT_EQ (menu->countItems (), 0);
	menu->release ();
}
