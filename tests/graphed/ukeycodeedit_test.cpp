// The key-code field of the key-command editor: which keys it captures, the
// text it shows, the change it announces and its colours while focused.

#include "gui/app/windowtesting.h"

#include "base/fupdatehandler.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "graphed/ukeycodeedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

#include <string>

namespace keycodeedit_test {

// Counts the changes its subject announces.
class ChangeCounter: public CmObject
{
public:
	void objectChanged (CmObject*, int32 message) override
	{
		if (message == 1)
			changes++;
	}
	int32 changes = 0;
};

// Each test gets a field with the counter attached as its dependent. The counter is a member of
// the fixture and outlives the field; TearDown still detaches it first, while both exist.
class KeyCodeEditTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		buildKeyNameTables ();
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		scheme->release ();
		field = new UKeyCodeEdit (URect (0, 0, 120, 20), 1);
		field->addDependent (&counter);
	}
	void TearDown () override
	{
		field->removeDependent (&counter);
		field->release ();
		UScheme::setMainScheme (nullptr);
	}
	std::u16string shown ()
	{
		String text;
		field->getText (text);
		text.makeWide ();
		// The null test is needed because a std::u16string cannot be built from a null pointer.
		return text.text16 () ? text.text16 () : u"";
	}
	// The expected text comes from UKeyCode::toString itself, so tests compare the field with the
	// key; the format is pinned once, by the literal "Ctrl+Shift+K".
	static std::u16string textOf (const UKeyCode& key)
	{
		String text;
		key.toString (text, true);
		text.makeWide ();
		return text.text16 ();
	}

	UKeyCodeEdit* field = nullptr;
	ChangeCounter counter;
};

} // namespace keycodeedit_test

using namespace keycodeedit_test;

TEST_F (KeyCodeEditTest, ACapturedKeyShowsItsTextInUpperCaseAndIsAnnouncedOnce)
{
	EXPECT_TRUE (field->isFocusable ());
	EXPECT_EQ (shown (), u"");
	const uint8 ctrlShift = UKeyCode::kControl | UKeyCode::kShift;
	EXPECT_TRUE (field->onKeyDown (UKeyCode (u'k', 0, ctrlShift)));
	EXPECT_EQ (field->getKey ().character, u'K');
	EXPECT_EQ (field->getKey ().modifiers, ctrlShift);
	EXPECT_EQ (shown (), textOf (UKeyCode (u'K', 0, ctrlShift)));
	EXPECT_EQ (shown (), u"Ctrl+Shift+K");
	EXPECT_EQ (counter.changes, 1);
}

TEST_F (KeyCodeEditTest, FocusMovingScrollingAndModifierKeysAloneAreLeftToTheDialog)
{
	struct Case
	{
		const char* name;
		UKeyCode key;
		bool captured;
	};
	// Modifier keys are refused even with another modifier held, and Tab both plain and with
	// Shift. PgUp, PgDown and F1 are refused plain, but Ctrl+PgUp and Shift+F1 are captured, so
	// the modifiers have to be judged key by key.
	Case cases[] = {{"Shift alone", UKeyCode (0, 54, UKeyCode::kShift), false},
	                {"Ctrl alone with Shift held", UKeyCode (0, 55, UKeyCode::kShift), false},
	                {"Alt alone", UKeyCode (0, 56, 0), false},
	                {"Tab", UKeyCode (0, 2, 0), false},
	                {"Shift+Tab", UKeyCode (0, 2, UKeyCode::kShift), false},
	                {"PgUp", UKeyCode (0, 15, 0), false},
	                {"PgDown", UKeyCode (0, 16, 0), false},
	                {"F1", UKeyCode (0, 40, 0), false},
	                {"Ctrl+Tab", UKeyCode (0, 2, UKeyCode::kControl), true},
	                {"Shift+F1", UKeyCode (0, 40, UKeyCode::kShift), true},
	                {"Ctrl+PgUp", UKeyCode (0, 15, UKeyCode::kControl), true},
	                {"Escape", UKeyCode (0, 6, 0), true},
	                {"Left Arrow", UKeyCode (0, 11, 0), true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// Puts a known key into the field first, so that a refused key must leave Q standing and a
		// captured one must replace it. This capture is announced too, so the count is read only
		// afterwards.
		field->onKeyDown (UKeyCode (u'q', 0, UKeyCode::kAlt));
		std::u16string before = shown ();
		int32 changes = counter.changes;
		EXPECT_EQ (field->onKeyDown (c.key), c.captured);
		EXPECT_EQ (counter.changes, changes + (c.captured ? 1 : 0));
		if (c.captured)
			EXPECT_EQ (shown (), textOf (c.key));
		else
		{
			EXPECT_EQ (shown (), before);
			EXPECT_EQ (field->getKey ().character, u'Q');
		}
	}
}

TEST_F (KeyCodeEditTest, ALowerCaseKeyFindsTheCommandOfItsUpperCaseForm)
{
	GCommandManager manager;
	manager.addCommand ("File", "Save", nullptr, UKeyCode (u'S', 0, UKeyCode::kControl));
	// Typed as lower-case s; the field stores S, and that stored key matches the binding without
	// any conversion by the caller.
	ASSERT_TRUE (field->onKeyDown (UKeyCode (u's', 0, UKeyCode::kControl)));
	EXPECT_EQ (field->getKey ().character, u'S');
	GKeyCommand* binding = manager.findKeyCommand (field->getKey ());
	ASSERT_NE (binding, nullptr);
	EXPECT_STREQ (binding->getName ().text8 (), "Save");
}

TEST_F (KeyCodeEditTest, TakingAndLosingTheFocusTwiceLeavesTheColours)
{
	UColor background = field->getBackgroundColor ();
	UColor text = field->getDrawFont ().getColor ();
	field->focusGained ();
	EXPECT_TRUE (field->getBackgroundColor () == text) << "inverted while focused";
	EXPECT_TRUE (field->getDrawFont ().getColor () == background);
	field->focusLost ();
	// Focus exchanges the two colours, so a second round shows whether each loss undoes exactly
	// one gain; an odd number of exchanges would leave them inverted.
	field->focusGained ();
	field->focusLost ();
	EXPECT_TRUE (field->getBackgroundColor () == background);
	EXPECT_TRUE (field->getDrawFont ().getColor () == text);
}

TEST_F (KeyCodeEditTest, AnEmptiedFieldKeepsItsKeyUntilTheNextCapture)
{
	ASSERT_TRUE (field->onKeyDown (UKeyCode (0, 44, UKeyCode::kAlt)));
	// setText replaces only what is shown. The captured key stays, and a clone takes it along.
	field->setText (u"");
	EXPECT_EQ (shown (), u"");
	EXPECT_EQ (field->getKey ().virtualKey, 44);
	UKeyCodeEdit* copy = static_cast<UKeyCodeEdit*> (field->clone ());
	EXPECT_EQ (copy->getKey ().virtualKey, 44);
	EXPECT_STREQ (copy->className (), "UKeyCodeEdit");
	EXPECT_TRUE (copy->isKindOf ("UTextDisplay"));
	copy->release ();
}

namespace keycodeedit_test {

// The base fixture is set up first and torn down last, so the main scheme is set only within its
// lifetime. The field is created by the test itself, inside a window.
class KeyCodeEditWindowTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		buildKeyNameTables ();
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		UScheme::setMainScheme (nullptr);
		WindowWorldTest::TearDown ();
	}
};

} // namespace keycodeedit_test

TEST_F (KeyCodeEditWindowTest, TabMovesTheFocusOnAndCtrlTabIsCaptured)
{
	TestWindow* window = makeWindow ("keys", UWindow::kDocument);
	// An extra reference, so the pointer stays valid through closeWindow until the release at the
	// end.
	window->addRef ();
	auto* field = new UKeyCodeEdit (URect (0, 0, 120, 20), 1);
	field->setName ("field");
	window->addView (field);
	auto* next = new UView (URect (0, 30, 120, 50), "next");
	next->setFocusable (true);
	window->addView (next);
	ASSERT_TRUE (window->show ());
	gDesktop->giveFocusTo (field);
	ASSERT_EQ (gDesktop->getFocusView (), field);

	// Sent to gController rather than to the field, so the test follows the whole route: the
	// focused field gets the chance to capture the key before it can move the focus.
	EXPECT_TRUE (gController->onKeyDown (UKeyCode (0, 2, UKeyCode::kControl)));
	EXPECT_EQ (gDesktop->getFocusView (), field) << "captured";
	EXPECT_EQ (field->getKey ().modifiers, UKeyCode::kControl);
	// The field refuses plain Tab, so the focus goes on to the other focusable view, and the
	// stored Ctrl+Tab is left alone.
	gController->onKeyDown (UKeyCode (0, 2, 0));
	EXPECT_EQ (gDesktop->getFocusView (), next);
	EXPECT_EQ (field->getKey ().modifiers, UKeyCode::kControl) << "Tab is not captured";
	window->closeWindow ();
	window->release ();
}
