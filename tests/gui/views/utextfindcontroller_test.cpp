// The find controller of a text editor buffer: its history and options in a
// settings group, the initial find text, searching in the buffer's editor,
// and the dialog built from "FindTextDialog".

#include "gui/views/utextfindcontroller.h"
#include "base/fwidechar.h"

#include "base/fupdatehandler.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/utexteditor.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/platformglobals.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uviewclass.h"
#include "gui/views/ucombobox.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include "../dialogs/dialogtesting.h"

#include <string>
#include <vector>

namespace utextfindcontroller_test {

class EditorHolder: public UWindow
{
public:
	EditorHolder () : UWindow (URect (0, 0, 300, 200), 0, "Holder") { setFrame (URect (70, 70, 370, 270), false); }
	int32 getWindowType () const override { return kFloating; }
};

// A settings group of its own whose history holds the texts.
FDefaults* groupWithHistory (const char8* name, const std::vector<std::u16string>& texts)
{
	// Groups come from a shared pool by name, so one may still hold earlier values; removeAll
	// gives the test an empty start. The tests also use a different name each.
	FDefaults* group = FDefaultPool::instance ()->getDefaults (name, 0, true);
	group->removeAll ();
	auto* list = new CmLinkedList;
	// With ownership set the list looks after the strings created below, which are not released
	// here.
	list->ownership = 1;
	for (const std::u16string& text : texts)
		list->append (new CmString (text.c_str ()));
	group->setObject ("FindHistory", list);
	return group;
}

std::vector<std::u16string> storedHistory (FDefaults* group)
{
	std::vector<std::u16string> texts;
	auto* list = static_cast<CmLinkedList*> (group->getObject ("FindHistory", "CmLinkedList"));
	// The list is tested in the loop condition, so a group without a stored history gives an empty
	// result.
	for (int32 i = 0; list && i < list->getCount (); i++)
	{
		String text (*static_cast<CmString*> (list->at (i)));
		text.makeWide ();
		texts.push_back (text.text16 ());
	}
	return texts;
}

std::vector<std::u16string> numbered (int32 count)
{
	std::vector<std::u16string> texts;
	for (int32 i = 0; i < count; i++)
	{
		std::string text = "entry " + std::to_string (i);
		// Widening char by char is enough because the text is plain ASCII.
		texts.push_back (std::u16string (text.begin (), text.end ()));
	}
	return texts;
}

// A buffer shown in an editor in a shown window.
class FindTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// Selected text and searching are rich edit's.
		richEditModule = LoadLibraryW (asWCHAR (u"Riched20"));
		ASSERT_NE (richEditModule, nullptr);
		buffer = new UTextEditorBuffer (true);
		holder = new EditorHolder;
		editor = new UTextEditorView (URect (0, 0, 300, 200), buffer, 0);
		holder->addView (editor);
		ASSERT_TRUE (holder->show ());
		// The search tests count in this text: "gamma" covers 11 to 16 and "entry 2" covers 17 to
		// 24, the end being one past the last character.
		editor->setText (u"alpha beta gamma entry 2 delta", true);
	}
	void TearDown () override
	{
		// Taken down from the outside in: the window with its editor goes first, then the buffer
		// it showed, and the library last, since the native control needs its window class until
		// then.
		gDesktop->removeWindow (holder);
		holder->release ();
		buffer->release ();
		FreeLibrary (richEditModule);
		richEditModule = nullptr;
		DialogTest::TearDown ();
	}
	static std::u16string textOf (UValue* value)
	{
		String text;
		value->toString (text);
		text.makeWide ();
		return text.text16 ();
	}

	UTextEditorBuffer* buffer = nullptr;
	EditorHolder* holder = nullptr;
	UTextEditorView* editor = nullptr;
};

} // namespace utextfindcontroller_test

using namespace utextfindcontroller_test;

TEST_F (FindTest, HistoryOffersThirtyOneAndCloseWritesBackWithTheSearches)
{
	FDefaults* group = groupWithHistory ("FindTest.Close", numbered (40));
	auto* controller = new UTextFindConroller (buffer, "FindTest.Close");
	auto* history = static_cast<UStringListValue*> (controller->getValue ("history"));
	// Forty texts are stored but the controller takes in the first 31, "entry 0" to "entry 30".
	ASSERT_EQ (history->getCount (), 31);
	EXPECT_EQ (std::u16string (history->getStringAt (0)), u"entry 0");
	EXPECT_EQ (textOf (controller->getValue ("findText")), u"entry 0") << "no selection: the newest search";

	// Setting the find text searches at once and puts the text at the front of the history in
	// memory; the stored list is left alone until Close.
	static_cast<IValue*> (controller->getValue ("findText"))->setText (u"gamma");
	EXPECT_EQ (storedHistory (group).size (), 40u) << "nothing is written before Close";
	controller->getValue ("matchCase")->setIntValue (1);
	static_cast<IValue*> (controller->getValue ("close"))->setIntAndEdit (1);
	std::vector<std::u16string> stored = storedHistory (group);
	// The 31 entries taken in and the new "gamma" in front make 32. Entries 31 to 39 were left out
	// on loading, so writing back drops them from the settings for good.
	ASSERT_EQ (stored.size (), 32u);
	EXPECT_EQ (stored.front (), u"gamma");
	EXPECT_EQ (stored.back (), u"entry 30");
	EXPECT_EQ (group->getInt ("Match Case"), 1);
	controller->release ();
}

TEST_F (FindTest, SearchingAnEarlierTextMovesItToTheFrontAndSearchesAtOnce)
{
	groupWithHistory ("FindTest.Move", numbered (5));
	auto* controller = new UTextFindConroller (buffer, "FindTest.Move");
	auto* history = static_cast<UStringListValue*> (controller->getValue ("history"));
	static_cast<IValue*> (controller->getValue ("findText"))->setText (u"entry 2");
	// "entry 2" leaves index 2 for the front and gives the order 2, 0, 1, 3, 4. The count stays 5,
	// and the entries behind its old place, such as "entry 3" at index 3, do not move.
	EXPECT_EQ (history->getCount (), 5);
	EXPECT_EQ (std::u16string (history->getStringAt (0)), u"entry 2");
	EXPECT_EQ (std::u16string (history->getStringAt (3)), u"entry 3");
	int32 start = -1, end = -1;
	editor->getSelection (&start, &end);
	EXPECT_EQ (start, 17) << "the text field's change alone searched";
	EXPECT_EQ (end, 24);
	controller->release ();
}

// A copy's values are clones that report to the original controller.
TEST_F (FindTest, ACopySearchesOnAfterTheOriginalIsReleased)
{
	groupWithHistory ("FindTest.Copy", {u"gamma"});
	// Taken before a controller exists, so that the same count at the end proves that both the
	// original and the copy gave back their references to the buffer.
	uint32 bufferReferences = buffer->getRefCount ();
	auto* original = new UTextFindConroller (buffer, "FindTest.Copy");
	auto* copy = static_cast<UTextFindConroller*> (original->clone ());
	ASSERT_NE (copy, nullptr);
	// This drops the test's reference only. The copy's values still report to the original, so the
	// copy has to keep it alive or the press below would reach a freed object.
	original->release ();
	static_cast<IValue*> (copy->getValue ("findNext"))->setIntAndEdit (1);
	int32 start = -1, end = -1;
	editor->getSelection (&start, &end);
	// "gamma" is the one history entry and nothing was selected, so it is the find text, and it
	// stands at 11 to 16.
	EXPECT_EQ (start, 11) << "Find Next of the copy searched";
	EXPECT_EQ (end, 16);
	copy->release ();
	EXPECT_EQ (buffer->getRefCount (), bufferReferences) << "the copy let the original go with it";
}

TEST_F (FindTest, ShortSelectionBecomesTheFindText)
{
	groupWithHistory ("FindTest.Selection", {u"newest"});
	editor->setText (u"abcdefghijklmnopqrstuvwxyz", true);
	// The limit lies between 24 and 25 characters: a selection of 24 is taken over as it is, one
	// of 25 is passed over in favour of the newest history entry.
	for (auto [length, expected] : {std::pair<int32, std::u16string> {24, u"abcdefghijklmnopqrstuvwx"}, {25, u"newest"}})
	{
		SCOPED_TRACE (length);
		// The find text is settled when the controller is built, so the selection is made first
		// and each length gets a new controller.
		editor->setSelection (0, length);
		auto* controller = new UTextFindConroller (buffer, "FindTest.Selection");
		EXPECT_EQ (textOf (controller->getValue ("findText")), expected);
		controller->release ();
	}
}

TEST_F (FindTest, EscClosesTheDialogAndKeepsWhatWasStored)
{
	// The dialog holds a combo box, whose class must be registered before the dialog is built.
	// Registration outlasts a test, so an earlier one may have done it already.
	if (!UControlClass::isRegistered ("combobox"))
		UControlClass::registerClass ("combobox", &UComboBox::createFromDescription);
	UIWizard* saved = UIWizard::instance;
	UIWizard::instance = new UIWizard;
	FDefaults* group = groupWithHistory ("FindTest.Esc", {u"one", u"two"});
	// Stored as 0 so that reading 0 at the end shows that the changed option was not written.
	group->setInt ("Match Case", 0);
	auto* controller = new UTextFindConroller (buffer, "FindTest.Esc");
	controller->openDialog (nullptr, nullptr);
	UWindow* dialog = controller->getDialogWindow ();
	ASSERT_NE (dialog, nullptr);
	ViewClassFilter filter ("UComboBox");
	auto* box = static_cast<UComboBox*> (dialog->findView (filter));
	ASSERT_NE (box, nullptr);
	// The box's menu is the controller's history value itself and no copy, so both show the same
	// entries.
	EXPECT_EQ (box->getMenuValue (), controller->getValue ("history"));

	// An option and the history are both changed in memory first; otherwise the unchanged settings
	// would prove nothing about Esc.
	controller->getValue ("matchCase")->setIntValue (1);
	static_cast<IValue*> (controller->getValue ("findText"))->setText (u"beta");
	UKeyCode escape (0, kKeyEscape, 0);
	EXPECT_TRUE (controller->onKey (escape));
	// Runs the messages still waiting after the key, so that the settings are compared once the
	// closing is through.
	gMessenger->deliver ();
	EXPECT_EQ (storedHistory (group), std::vector<std::u16string> ({u"one", u"two"}));
	EXPECT_EQ (group->getInt ("Match Case"), 0);
	UKeyCode shifted (0, kKeyEscape, UKeyCode::kShift);
	EXPECT_FALSE (controller->onKey (shifted));
	controller->release ();
	// The wizard goes after the controller whose dialog was built with it, and the earlier one is
	// then set back.
	UIWizard::instance->release ();
	UIWizard::instance = saved;
}
