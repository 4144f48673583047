/*
 * Checks how the online help opens manuals and turns an XML documentation list into entries and a
 * menu. The fixture writes files and a docs.xml into a program folder, has the help object read
 * the list, and then looks at the entries, at the menu or at the shell opens and alerts that were
 * recorded. Entries, once read, stay with the help instance, so a test that wants a second reading
 * terminates and initializes it again first. A menu item's tag is the index of its entry, which is
 * how a "MenuSelect" message finds the document to open.
 */
#include "gui/dialogs/uonlinehelp.h"

#include "base/fmessage.h"
#include "gui/dialogs/umenu.h"

#include "onlinehelptesting.h"

using namespace onlinehelp_test;
using winposix::testing::ShellOpenRequest;

namespace documentation_test {

// Answers every condition with a set number and notes the texts it was asked.
class Condition: public IDocumentCondition
{
public:
	// No interface is offered; the out pointer is still cleared so that a caller finds null along
	// with the failure.
	tresult queryInterface (const uint8* /*iid*/, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// A constant count keeps release from deleting the object, which the tests create on the
	// stack.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 evaluate (const char8* condition) override
	{
		asked.push_back (condition);
		return answer;
	}
	int32 answer = 0;
	std::vector<std::string> asked;
};

class Documentation: public HelpWorld
{
protected:
	// The world of files comes first, then the help instance. The assertion stops a test here,
	// since help () is used without a check afterwards.
	void SetUp () override
	{
		HelpWorld::SetUp ();
		UOnlineHelp::initialize ();
		ASSERT_NE (UOnlineHelp::getInstance (), nullptr);
	}
	UOnlineHelp* help () { return UOnlineHelp::getInstance (); }
	FNPath listPath () { return FNPath (win ("program/documentation/docs.xml").c_str (), FPath::kFile); }
	void writeList (const std::string& body) { writeFile ("program/documentation/docs.xml", "<docs>" + body + "</docs>"); }

	// Title and path (Windows text) of each entry.
	std::vector<std::pair<std::u16string, std::u16string>> entries ()
	{
		// Copies title and full path out of the help object's array, so the result can be compared
		// as a whole and stays valid after the instance is terminated.
		std::vector<std::pair<std::u16string, std::u16string>> found;
		const CmArray& list = help ()->getDocumentationEntries ();
		for (int32 i = 0; i < list.getCount (); i++)
		{
			auto* entry = static_cast<UDocumentationEntry*> (list.at (i));
			String path;
			entry->getPath ()->getFullPath (path);
			found.emplace_back (entry->getTitle ().text16 (), path.text16 ());
		}
		return found;
	}
	std::u16string doc (const std::string& name) { return win ("program/documentation/" + name); }
	// Sends the message a chosen menu item would send, with the tag as entry index, and returns
	// the handler's answer. This reaches tags that no real item carries, such as -1.
	int32 select (int64 tag)
	{
		FMessage* message = new FMessage ("MenuSelect");
		message->setInt64 ("Tag", tag);
		int32 answer = help ()->handleMessage (message);
		message->release ();
		return answer;
	}
};

} // namespace documentation_test

using namespace documentation_test;

TEST_F (Documentation, TheManualInTheUserLanguageIsOpenedFirst)
{
	writeFile ("program/documentation/Operation Manual_de.pdf", "%PDF");
	writeFile ("program/documentation/Operation Manual.pdf", "%PDF");
	struct Case
	{
		const char* language;
		bool localized;
		std::string expected;
	};
	// The order matters: the second case deletes the German file that the first one needs, and it
	// stays deleted for the third. With "de" and no German file the plain name is the fallback;
	// "us" takes the plain name too.
	const Case cases[] = {
	    {"de", true, "Operation Manual_de.pdf"},
	    {"de", false, "Operation Manual.pdf"},
	    {"us", true, "Operation Manual.pdf"},
	};
	for (const Case& c : cases)
	{
		if (!c.localized)
			std::filesystem::remove (root + "/program/documentation/Operation Manual_de.pdf");
		setLanguage (c.language);
		// Interception is restarted so that the list of requests starts empty and each case can
		// expect exactly one.
		winposix::testing::stopInterceptingShellOpens ();
		winposix::testing::interceptShellOpens ();
		EXPECT_TRUE (UOnlineHelp::openManual (u"Operation Manual", nullptr, false)) << c.expected;
		std::vector<ShellOpenRequest> requests = winposix::testing::shellOpenRequests ();
		ASSERT_EQ (requests.size (), 1u) << c.expected;
		EXPECT_EQ (requests[0].verb, u"open");
		EXPECT_EQ (requests[0].file, doc (c.expected));
		EXPECT_EQ (requests[0].directory, win ("program/documentation/"));
		EXPECT_EQ (requests[0].show, SW_SHOW);
	}
	EXPECT_TRUE (alertsShown ().empty ());
}

// The third argument asks only whether the manual exists: with true, a missing manual gives false
// without an alert, and a present one gives true without a shell open.
TEST_F (Documentation, AMissingManualIsReportedWithThePlainPathUnlessOnlyChecked)
{
	// Only the German manual exists, and the language is American English.
	writeFile ("program/documentation/Guide_de.pdf", "%PDF");
	EXPECT_FALSE (UOnlineHelp::openManual (u"Guide", nullptr, true));
	EXPECT_TRUE (alertsShown ().empty ());
	EXPECT_FALSE (UOnlineHelp::openManual (u"Guide", nullptr, false));
	// The alert names Guide.pdf, the plain name, and not a name with a language suffix.
	EXPECT_EQ (alertsShown (), std::vector<std::u16string> {u"Could not find the manual !\n" + doc ("Guide.pdf")});

	// With German as the language the same folder now has a match, Guide_de.pdf. The alert from
	// before is cleared so that the last check sees just this call.
	setLanguage ("de");
	clearAlerts ();
	EXPECT_TRUE (UOnlineHelp::openManual (u"Guide", nullptr, true));
	EXPECT_TRUE (winposix::testing::shellOpenRequests ().empty ()) << "checking opens nothing";
	EXPECT_TRUE (alertsShown ().empty ());
}

// The file exists in this test, so the failures come from the intercepted open and not from a
// missing document.
TEST_F (Documentation, AShellFailureIsReportedForManualsAndMenuItems)
{
	writeFile ("program/documentation/Guide.pdf", "%PDF");
	writeList ("<doc file=\"Guide.pdf\" title=\"Guide\"/>");
	winposix::testing::interceptShellOpens (2);
	EXPECT_FALSE (UOnlineHelp::openManual (u"Guide", nullptr, false));
	FNPath list = listPath ();
	ASSERT_TRUE (help ()->loadDocumentationList (&list, nullptr));
	// The message counts as handled, answer 1, even though the document could not be opened.
	EXPECT_EQ (select (0), 1);
	// The first alert belongs to openManual, the second to the menu item. They differ: the menu
	// item's text ends after the line break, without a path.
	EXPECT_EQ (alertsShown (), (std::vector<std::u16string> {u"Could not find Acrobat Reader. Help cannot be displayed.",
	                                                         u"Could not find the manual !\n"}));
}

TEST_F (Documentation, TranslationsAndConditionsChooseTheEntries)
{
	// a.pdf is deliberately not written. The entry "A" still appears with that path, so a missing
	// main file does not drop a doc, while a missing translation file does drop the translation.
	writeFile ("program/documentation/b.pdf", "%PDF");
	writeFile ("program/documentation/sub/c.pdf", "%PDF");
	// Five docs give three entries: "Pro only" falls to its condition and the first sub/c.pdf to
	// its empty title. In the first doc the "xx" translation replaces both file and title.
	writeList ("<doc file=\"a.pdf\" title=\"\xC3\x9C" "berblick\">"
	           "<translation id=\"xx\" file=\"b.pdf\" title=\"Unknown code\"/></doc>"
	           "<doc file=\"a.pdf\" title=\"A\"><translation id=\"us\" file=\"missing.pdf\" title=\"M\"/></doc>"
	           "<doc file=\"x.pdf\" title=\"Pro only\" condition=\"pro\"/>"
	           "<doc file=\"sub/c.pdf\" title=\"\"/>"
	           "<doc file=\"sub/c.pdf\" title=\"C\"/>");
	FNPath list = listPath ();

	ASSERT_TRUE (help ()->loadDocumentationList (&list, nullptr));
	// An unknown code counts as "us"; a translation whose file is missing is
	// not taken; a condition without condition object leaves the doc out.
	EXPECT_EQ (entries (), (std::vector<std::pair<std::u16string, std::u16string>> {
	                           {u"Unknown code", doc ("b.pdf")},
	                           {u"A", doc ("a.pdf")},
	                           {u"C", doc ("sub\\c.pdf")},
	                       }));

	// The same list again, now with a condition object that says yes.
	UOnlineHelp::terminate ();
	// Without a new instance the second load would be refused, because entries already read are
	// kept.
	UOnlineHelp::initialize ();
	Condition condition;
	// The condition answers 0 here and "Pro only" is taken, so 0 is the yes. That makes four
	// entries, with the conditional one at index 2, its place in the list.
	ASSERT_TRUE (help ()->loadDocumentationList (&list, &condition));
	EXPECT_EQ (condition.asked, std::vector<std::string> {"pro"});
	ASSERT_EQ (entries ().size (), 4u);
	EXPECT_EQ (entries ()[2].first, u"Pro only");

	setLanguage ("de");
	UOnlineHelp::terminate ();
	UOnlineHelp::initialize ();
	// Any doubt about the sense of the number ends here: 1 leaves "Pro only" out, and four entries
	// become three.
	condition.answer = 1;
	ASSERT_TRUE (help ()->loadDocumentationList (&list, &condition));
	ASSERT_EQ (entries ().size (), 3u);
	EXPECT_EQ (entries ()[0].first, u"\u00DCberblick") << "UTF-8 titles; the translation is not for German";
}

TEST_F (Documentation, FilesOutsideTheListsFolderAreTreatedAsMissing)
{
	writeFile ("program/documentation/inside.pdf", "%PDF");
	writeFile ("program/outside.pdf", "%PDF");
	writeList ("<doc file=\"../outside.pdf\" title=\"Up\"/>"
	           "<doc file=\"sub/../../outside.pdf\" title=\"Up twice\"/>"
	           "<doc file=\"Z:\\etc\\passwd\" title=\"Drive\"/>"
	           "<doc file=\"\\etc\\passwd\" title=\"Root\"/>"
	           "<doc file=\"/etc/passwd\" title=\"Slash\"/>"
	           "<doc file=\"sub/../inside.pdf\" title=\"Inside\">"
	           "<translation id=\"us\" file=\"..\\outside.pdf\" title=\"Escaped\"/></doc>");
	FNPath list = listPath ();
	ASSERT_TRUE (help ()->loadDocumentationList (&list, nullptr));
	ASSERT_EQ (entries ().size (), 1u);
	EXPECT_EQ (entries ()[0].first, u"Inside");
}

TEST_F (Documentation, TheMenuIsMadeFromEntriesReadOnce)
{
	writeFile ("program/documentation/a.pdf", "%PDF");
	// b.pdf is not written, yet it gets a menu item, since the list is not checked against the
	// disk for main files.
	writeList ("<doc file=\"a.pdf\" title=\"First\"/><doc file=\"b.pdf\" title=\"Second\"/>");
	FNPath list = listPath ();
	UMenu* first = help ()->createDocumentationMenu (&list, nullptr);
	ASSERT_NE (first, nullptr);
	// With the list gone from the disk, the second menu can only come from the entries in memory.
	std::filesystem::remove (root + "/program/documentation/docs.xml");
	UMenu* second = help ()->createDocumentationMenu (&list, nullptr);
	ASSERT_NE (second, nullptr) << "the entries read before make the menu";
	// The false does not mean that there are no entries; it says that this call read none. Callers
	// must not take it for an empty list.
	EXPECT_FALSE (help ()->loadDocumentationList (&list, nullptr)) << "kept entries are not read again";
	for (UMenu* menu : {first, second})
	{
		EXPECT_EQ (menu->getTitle (), ConstString (u"Documentation"));
		ASSERT_EQ (menu->countItems (), 2);
		EXPECT_EQ (menu->getItem (0)->getTitle (), ConstString (u"First"));
		EXPECT_EQ (menu->getItem (1)->getTitle (), ConstString (u"Second"));
		EXPECT_EQ (menu->getItem (1)->getHandler (), help ());
		EXPECT_EQ (menu->getItem (1)->getTag (), 1);
	}

	// Choosing the first item opens its document.
	first->getItem (0)->select ();
	// One request proves that the item's tag 0 led through the help object to the first entry's
	// file.
	std::vector<ShellOpenRequest> requests = winposix::testing::shellOpenRequests ();
	ASSERT_EQ (requests.size (), 1u);
	EXPECT_EQ (requests[0].file, doc ("a.pdf"));
	first->release ();
	second->release ();

	// A tag outside the entries: answered, nothing opened.
	EXPECT_EQ (select (2), 1);
	// Two entries allow the tags 0 and 1, so 2 is just past the end and -1 just before the start.
	// The request count must still be the 1 from the item chosen above.
	EXPECT_EQ (select (-1), 1);
	EXPECT_EQ (winposix::testing::shellOpenRequests ().size (), 1u);
	EXPECT_TRUE (alertsShown ().empty ());

	// The state question is left unanswered with 0, in contrast to "MenuSelect", which gives 1.
	FMessage* other = new FMessage ("MenuCanSelect");
	EXPECT_EQ (help ()->handleMessage (other), 0);
	other->release ();
}

TEST_F (Documentation, AFaultyListLeavesNoEntryAndNoMenu)
{
	// The first doc is complete and the second breaks off. Nothing of the first may remain: a list
	// is taken whole or not at all.
	writeList ("<doc file=\"a.pdf\" title=\"A\"/><doc file=\"b.pdf\"");
	FNPath list = listPath ();
	EXPECT_FALSE (help ()->loadDocumentationList (&list, nullptr));
	EXPECT_TRUE (entries ().empty ());
	EXPECT_EQ (help ()->createDocumentationMenu (&list, nullptr), nullptr);
	// A path to no file and a null path both give a plain false.
	FNPath missing (win ("program/documentation/none.xml").c_str (), FPath::kFile);
	EXPECT_FALSE (help ()->loadDocumentationList (&missing, nullptr));
	EXPECT_FALSE (help ()->loadDocumentationList (nullptr, nullptr));
}
