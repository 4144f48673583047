/*
 * Drives an edit field in a shown window with key presses and checks how the completion controller
 * opens, fills, accepts and closes its popup. The field's value has a NameSource as its owner, and
 * that owner is where the names come from. After each key the fixture pumps the message queue and
 * the messenger, so the popup and the field are read only once the press has had its effect. The
 * current controller is shared static state, so it is ended after each test before the window and
 * the source go.
 */
#include "gui/controls/uautocomplete.h"

#include "base/fmessenger.h"
#include "base/fobjectdescription.h"
#include "base/fstringmatcher.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"

#include "texttesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

#include <string>
#include <vector>

using namespace texttest;

namespace autocomplete_test {

// A completion source over fixed names; notes what was chosen.
class NameSource: public CmObject, public IAutoCompleteSource
{
public:
	explicit NameSource (std::vector<std::u16string> names) : names (std::move (names)) {}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Only the completion interface is answered here; other ids go on to CmObject. The
		// reference is added before the pointer is handed out, so the caller owns one and must
		// release it.
		if (FUID (iid) == IAutoCompleteSource::iid)
		{
			addRef ();
			*obj = static_cast<IAutoCompleteSource*> (this);
			return kResultOk;
		}
		return CmObject::queryInterface (iid, obj);
	}
	// Forwards to CmObject's counter, so a reference taken through the interface pointer keeps the
	// same object alive.
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	void fillList (IObjectDescriptionList* list) override
	{
		// Offers every name whatever has been typed: choosing the ones that match is left to the
		// caller.
		for (const std::u16string& name : names)
			list->add (static_cast<CmObject*> (this), name.c_str (), u"");
	}
	void entryChosen (FUnknown*) override { chosen++; }
	std::vector<std::u16string> names;
	int chosen = 0;
};

class AutoCompleteTest: public TextFixture
{
protected:
	void SetUp () override
	{
		// Made before the base SetUp, which calls makeWindow. If a desktop already exists the
		// member stays null, and the delete in TearDown then does nothing.
		if (!gDesktop)
			desktop = new UDesktop;
		TextFixture::SetUp ();
	}
	void TearDown () override
	{
		// Focus and controller go first, while the field, its window and the source still exist.
		// The base then releases those, the pump handles messages still queued, and the desktop
		// goes last.
		if (gDesktop)
			gDesktop->clearFocus ();
		UAutoCompleteController::editEnded ();
		TextFixture::TearDown ();
		pump ();
		delete desktop;
	}
	UWindow* makeWindow () override
	{
		auto* made = new UWindow (URect (0, 0, 400, 200), 0, "edits");
		if (IPlatformWindow* native = MsWindow::createNativeWindow (made, nullptr))
		{
			// Key presses need a window that can hold the keyboard focus, so it is shown and
			// brought to the front.
			made->setPlatformWindow (native);
			ShowWindow (native->getNativeHandle (), SW_SHOW);
			SetForegroundWindow (native->getNativeHandle ());
		}
		return made;
	}
	// An editing field whose value's owner is the owner given.
	UTextEdit* editField (FUnknown* owner)
	{
		// The fixture holds the value until TearDown. The member follows the latest field, so a
		// second call makes it point to the new value.
		value = keep (new UStringValue (u""));
		if (owner)
			value->setOwner (owner, 0, false);
		auto* field = new UTextEdit (URect (10, 10, 160, 30), 0, value, "", 0);
		window->addView (field);
		// The click starts the edit; without it the keys would have no editing field to go to.
		field->mouseDown (UPoint (5, 5));
		return field;
	}
	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			// Turns key presses into character messages, without which a native edit would receive
			// keys but no text.
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
		if (gMessenger)
			gMessenger->deliver ();
	}
	static void key (UINT virtualKey, bool extended = false)
	{
		testing_::typeKey (virtualKey, extended);
		pump ();
	}
	// Letters as key presses, which the field hears before the native edit
	// types them.
	static void type (const char16_t* text)
	{
		// Virtual key codes of letters equal the capitals: 'p' becomes 'P', 0x50. Other characters
		// pass unchanged, so only those whose code is also their key code, such as digits and the
		// space, can be typed this way.
		for (const char16_t* c = text; *c; c++)
			key (UINT (*c >= u'a' && *c <= u'z' ? *c - u'a' + 'A' : *c));
	}
	static UPopupWindow* popup ()
	{
		// Null stands both for no controller and for a controller with no popup open, so tests
		// that care about the difference ask getCurrent as well.
		UAutoCompleteController* current = UAutoCompleteController::getCurrent ();
		return current ? current->getPopup () : nullptr;
	}

	UDesktop* desktop = nullptr;
	UStringValue* value = nullptr;
};

TEST_F (AutoCompleteTest, AFieldWithoutASourceNeverGetsAController)
{
	CmObject* plainOwner = keep (new CmObject);
	// Two ways to have no source: no owner at all, and an owner that does not answer to the source
	// interface.
	for (FUnknown* owner : {static_cast<FUnknown*> (nullptr), static_cast<FUnknown*> (plainOwner)})
	{
		UTextEdit* field = editField (owner);
		ASSERT_TRUE (field->isEditing ());
		type (u"ap");
		EXPECT_EQ (UAutoCompleteController::getCurrent (), nullptr);
		field->endEdit (false, false);
	}
}

TEST_F (AutoCompleteTest, ThePopupOpensOnAMatchAndClosesWhenTheTextIsGone)
{
	NameSource* source = keep (new NameSource ({u"apple", u"apricot", u"banana"}));
	UTextEdit* field = editField (static_cast<CmObject*> (source));
	type (u"x");
	ASSERT_NE (UAutoCompleteController::getCurrent (), nullptr);
	EXPECT_EQ (popup (), nullptr) << "no entry matches";
	key (VK_BACK);
	type (u"a");
	ASSERT_NE (popup (), nullptr);
	UAutoCompleteController* current = UAutoCompleteController::getCurrent ();
	// All three names count, "banana" too, so a match may lie inside a name and need not start it.
	ASSERT_EQ (current->getResults ()->getCount (), 3);
	EXPECT_EQ (current->getTable ()->getFrame ().rect.getHeight (), 60);
	key (VK_BACK);
	EXPECT_EQ (popup (), nullptr);
	EXPECT_TRUE (field->isEditing ());
}

TEST_F (AutoCompleteTest, DownCopiesTheSuggestionAndReturnAcceptsIt)
{
	NameSource* source = keep (new NameSource ({u"apple", u"apricot", u"banana"}));
	UTextEdit* field = editField (static_cast<CmObject*> (source));
	type (u"apr");
	ASSERT_NE (popup (), nullptr);
	// The extended flag marks the arrow key proper, as opposed to the one on the number pad.
	key (VK_DOWN, true);
	EXPECT_TRUE (field->isEditing ());
	String text;
	field->getText (text);
	EXPECT_EQ (wide (text), u"apricot");
	// Down changes only the text in the field. The value stays empty until Return ends the edit
	// and commits it.
	EXPECT_EQ (textOf (value), u"");
	key (VK_RETURN);
	EXPECT_FALSE (field->isEditing ());
	EXPECT_EQ (textOf (value), u"apricot");
	EXPECT_EQ (source->chosen, 1);
	EXPECT_EQ (UAutoCompleteController::getCurrent (), nullptr);
}

TEST_F (AutoCompleteTest, ShiftWithHomeOrEndIsLeftToTheNativeField)
{
	NameSource* source = keep (new NameSource ({u"apple"}));
	UTextEdit* field = editField (static_cast<CmObject*> (source));
	type (u"ap");
	ASSERT_NE (popup (), nullptr);
	// Asked directly, without a key press: false means the controller did not use the key, and the
	// popup must stay open after both.
	EXPECT_FALSE (UAutoCompleteController::handleKey (field, UKeyCode (0, kKeyHome, 1)));
	EXPECT_FALSE (UAutoCompleteController::handleKey (field, UKeyCode (0, kKeyEnd, 1)));
	EXPECT_NE (popup (), nullptr);
}

TEST_F (AutoCompleteTest, EscapeClosesThePopupAndCancelsTheEditAtOnce)
{
	NameSource* source = keep (new NameSource ({u"apple"}));
	UTextEdit* field = editField (static_cast<CmObject*> (source));
	type (u"ap");
	ASSERT_NE (popup (), nullptr);
	key (VK_ESCAPE);
	EXPECT_EQ (UAutoCompleteController::getCurrent (), nullptr);
	EXPECT_FALSE (field->isEditing ());
	EXPECT_EQ (textOf (value), u"");
}

TEST_F (AutoCompleteTest, TheListAnswersAsATableDefinitionAndSourcesHaveTheirId)
{
	const uint8 expected[16] = {0x28, 0xb3, 0x8d, 0xee, 0xd9, 0xeb, 0x61, 0x4e,
	                            0xa6, 0x6a, 0x93, 0x0f, 0xd9, 0xa3, 0x86, 0x78};
	EXPECT_TRUE (IAutoCompleteSource::iid == FUID (expected));
	UAutoCompleteList list (nullptr, nullptr);
	EXPECT_STREQ (list.className (), "UMatrixDef");
}

TEST_F (AutoCompleteTest, TheNameColumnFitsANameBeyondLatin1)
{
	// The longest name is Cyrillic after its first letter: measured as it is,
	// not as the code page's question marks.
	const std::u16string longest = u"a\u0428\u0429\u0416\u0428\u0429\u0416";
	// A real font for the table's texts, in which letters differ in width.
	UScheme::getMainScheme ()->setFont (11, UFont (u"Liberation Sans", 12, 0, 0, 1.0f));
	NameSource* source = keep (new NameSource ({u"apple", longest}));
	editField (static_cast<CmObject*> (source));
	type (u"a");
	ASSERT_NE (popup (), nullptr);
	UMatrixView* table = UAutoCompleteController::getCurrent ()->getTable ();
	ASSERT_NE (table->getScheme (), nullptr);
	UFont font (table->getScheme ()->getFont (11));
	const int32 measured = font.getStringWidth (longest.c_str ());
	// If the two strings were equally wide, the width check below would pass even for a name
	// turned into question marks, so the test stops here.
	ASSERT_NE (measured, font.getStringWidth (u"a??????")) << "the font tells the two apart";
	EXPECT_EQ (table->getFrame ().rect.getWidth (), measured + 60);
}

} // namespace autocomplete_test
