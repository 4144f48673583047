// The controller's key routing: who is asked, in which order, and where the
// walk stops; the key helpers and the modifier texts.

#include "appfixture.h"
#include "fakeplatformwindow.h"

#include "base/fattributetable.h"
#include "base/fupdatehandler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenubar.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Every receiver logs "<name>" for a key-down and "<name>^" for a key-up and
// answers true when its name is in the set of takers.
struct Routing
{
	Log log;
	std::set<std::string> takers;

	// The name is logged before the takers are looked up, so the receiver that takes a key is the
	// last entry of the log. Takers hold the bare name without the "^", so one entry takes both
	// the key-down and the key-up.
	bool answer (const std::string& name, bool down)
	{
		log.push_back (down ? name : name + "^");
		return takers.count (name) != 0;
	}
};

class LogView: public UView
{
public:
	LogView (Routing& routing, const char* name, const URect& frame)
	: UView (frame, name)
	, routing (routing)
	, tag (name)
	{}
	bool onKeyDown (const UKeyCode&) override { return routing.answer (tag, true); }
	bool onKeyUp (const UKeyCode&) override { return routing.answer (tag, false); }

	Routing& routing;
	std::string tag;
};

class LogWindow: public UWindow
{
public:
	LogWindow (Routing& routing, const char* name, int32 type)
	: UWindow (URect (0, 0, 200, 100), 0, name)
	, routing (routing)
	, tag (name)
	, type (type)
	{}
	int32 getWindowType () const override { return type; }
	bool onKeyDown (const UKeyCode&) override { return routing.answer (tag, true); }
	bool onKeyUp (const UKeyCode&) override { return routing.answer (tag, false); }

	Routing& routing;
	std::string tag;
	int32 type;
};

class LogMenuBar: public UMenuBar
{
public:
	explicit LogMenuBar (Routing& routing) : routing (routing) {}
	bool findShortcut (const UKeyCode&) override { return routing.answer ("menu", true); }

	Routing& routing;
};

// The counting calls return a fixed 1 and nothing deletes the handler, since it lives in the
// fixture or on a test's stack. It has to be removed from the controller before it goes out of
// scope.
class LogKeyHandler: public IKeyHandler
{
public:
	explicit LogKeyHandler (Routing& routing) : routing (routing) {}
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	bool onKeyDown (const UKeyCode&) override { return routing.answer ("handler", true); }
	bool onKeyUp (const UKeyCode&) override { return routing.answer ("handler", false); }

	Routing& routing;
};

class LogEventHandler: public IEventHandler
{
public:
	explicit LogEventHandler (Routing& routing) : routing (routing) {}
	bool onKeyDown (const UKeyCode&) override { return routing.answer ("registry", true); }
	bool onKeyUp (const UKeyCode&) override { return routing.answer ("registry", false); }

	Routing& routing;
};

class KeyApplication: public UApplication
{
public:
	explicit KeyApplication (Routing& routing) : UApplication (1, "Zelmorith Trackloft"), routing (routing) {}
	bool handleKeyCommand (const UKeyCode&) override { return routing.answer ("app", true); }

	Routing& routing;
};

// No character and a modifier as the key itself: this counts as a modifier-only key and may go to
// the views under the mouse. The character in kCtrlS makes that an ordinary key, though Ctrl is
// held.
const UKeyCode kCtrlAlone (0, kKeyControl, UKeyCode::kControl);
const UKeyCode kCtrlS (u's', 0, UKeyCode::kControl);

// An application with every kind of receiver: a panel under the mouse with
// a group holding "inner" at the mouse point, a document window holding the
// focus view and its own menu bar, and modal, popup and full-screen windows.
class KeyRoutingTest: public PrivateWorldTest
{
protected:
	// If an assertion here fails, the test body is skipped but TearDown still runs, so TearDown
	// checks the two globals before it uses them.
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		application = new KeyApplication (routing);
		ASSERT_NE (gController, nullptr);
		ASSERT_NE (gDesktop, nullptr);

		panel = addWindow ("panel", UWindow::kFloating);
		// The mouse point (20, 20) of the window is (10, 10) in the group and (5, 5) in "inner",
		// so it lies within both frames. The walk asks the innermost view first and goes outwards
		// to the window.
		auto* group = new LogView (routing, "group", URect (10, 10, 110, 90));
		group->addView (new LogView (routing, "inner", URect (5, 5, 50, 50)));
		panel->addView (group);
		// Views count as under the mouse only in a shown window.
		ASSERT_TRUE (panel->show ());
		gDesktop->setMouseWindow (panel);
		// The position is read from the window's attribute, so no real mouse is needed; a test
		// changes or removes it to move the pointer.
		panel->useAttributes ().setObject ("mouseLoc", new UPoint (20, 20), 1);

		document = addWindow ("document", UWindow::kDocument);
		focus = new LogView (routing, "focus", URect (0, 0, 50, 20));
		document->addView (focus);
		gDesktop->setFocusView (focus);
		auto* bar = new LogMenuBar (routing);
		document->setMenuBar (bar);
		bar->release ();

		// The document was added before these, yet the modal and popup windows are asked ahead of
		// it: the window type decides the order, not the order of adding.
		addWindow ("modal", UWindow::kModal);
		addWindow ("popup", UWindow::kPopup);
		addWindow ("full", UWindow::kFullScreen);

		gController->addKeyHandler (&keyHandler);
		UEventHandlerRegistry::addHandler (&eventHandler);
	}
	void TearDown () override
	{
		UEventHandlerRegistry::removeHandler (&eventHandler);
		if (gController)
			gController->removeKeyHandler (&keyHandler);
		if (gDesktop)
		{
			// The focus view lies in the document window, so the desktop has to let go of it
			// before that window is released.
			gDesktop->setFocusView (nullptr);
			// The modal test enters a modal state and leaves it for this loop to undo.
			while (gDesktop->isInModalState ())
				gDesktop->leaveModal ();
		}
		for (UWindow* window : windows)
		{
			if (gDesktop)
				gDesktop->removeWindow (window);
			window->release ();
		}
		windows.clear ();
		PrivateWorldTest::TearDown ();
	}

	LogWindow* addWindow (const char* name, int32 type)
	{
		auto* window = new LogWindow (routing, name, type);
		gDesktop->addWindow (window);
		windows.push_back (window);
		return window;
	}

	FakeWindowMaker maker;
	// Declared ahead of the handlers, which bind a reference to it when they are constructed and
	// are destroyed before it.
	Routing routing;
	LogKeyHandler keyHandler {routing};
	LogEventHandler eventHandler {routing};
	std::vector<UWindow*> windows;
	LogWindow* panel = nullptr;
	LogWindow* document = nullptr;
	UView* focus = nullptr;
};

// The full key-down order for a modifier-only key that nobody uses.
const Log kDownOrder {"registry", "handler", "inner", "group", "panel", "focus",
                      "modal",    "popup",   "document", "menu", "full", "app"};

// With "focus" as taker, index 5, the log must be the first six names, from "registry" to "focus".
// The exact comparison fails both when a receiver is left out and when one is asked too many.
TEST_F (KeyRoutingTest, KeyDownAsksEveryReceiverInOrderAndStopsAtTheFirstTaker)
{
	// Each receiver in turn takes the key: everything before it was asked,
	// nothing after it.
	for (size_t taker = 0; taker < kDownOrder.size (); taker++)
	{
		SCOPED_TRACE (kDownOrder[taker]);
		routing.log.clear ();
		routing.takers = {kDownOrder[taker]};
		EXPECT_TRUE (gController->onKeyDown (kCtrlAlone));
		EXPECT_EQ (routing.log, Log (kDownOrder.begin (), kDownOrder.begin () + taker + 1));
	}
	// The last receiver's answer is the routing's answer.
	routing.log.clear ();
	routing.takers.clear ();
	EXPECT_FALSE (gController->onKeyDown (kCtrlAlone));
	EXPECT_EQ (routing.log, kDownOrder);
}

// The first nine receivers of the key-down are asked in the same order; the menu bar, the
// full-screen window and the application are not.
TEST_F (KeyRoutingTest, KeyUpStopsAfterTheDocumentWindow)
{
	const Log upOrder {"registry^", "handler^", "inner^", "group^", "panel^",
	                   "focus^",    "modal^",   "popup^", "document^"};
	EXPECT_FALSE (gController->onKeyUp (kCtrlAlone));
	EXPECT_EQ (routing.log, upOrder);

	routing.log.clear ();
	routing.takers = {"focus"};
	EXPECT_TRUE (gController->onKeyUp (kCtrlAlone));
	EXPECT_EQ (routing.log, Log (upOrder.begin (), upOrder.begin () + 6));
}

// A key-up is not sent back to the receiver that took the key-down: the application takes Ctrl+S,
// yet the key-up finds no taker and answers false.
TEST_F (KeyRoutingTest, AKeyUpNeverReachesMenusOrKeyCommandsThatTookItsKeyDown)
{
	routing.takers = {"app"};
	EXPECT_TRUE (gController->onKeyDown (kCtrlS));
	EXPECT_EQ (routing.log.back (), "app");
	routing.log.clear ();
	EXPECT_FALSE (gController->onKeyUp (kCtrlS));
	for (const std::string& entry : routing.log)
		EXPECT_TRUE (entry != "app^" && entry != "menu^" && entry != "full^") << entry;
}

TEST_F (KeyRoutingTest, OnlyModifierKeysGoToTheViewsUnderTheMouse)
{
	routing.takers = {"inner"};
	EXPECT_FALSE (gController->onKeyDown (kCtrlS));
	EXPECT_EQ (routing.log, (Log {"registry", "handler", "focus", "modal", "popup", "document", "menu", "full", "app"}));

	// Ctrl alone reaches the view under the mouse though another has the focus.
	routing.log.clear ();
	EXPECT_TRUE (gController->onKeyDown (kCtrlAlone));
	EXPECT_EQ (routing.log, (Log {"registry", "handler", "inner"}));
}

TEST_F (KeyRoutingTest, AModifierKeyWithoutAMousePositionGoesOnToTheFocusView)
{
	// The panel is still the mouse window, but without a position not even the panel itself is
	// asked.
	panel->removeAttribute ("mouseLoc");
	routing.takers = {"focus"};
	EXPECT_TRUE (gController->onKeyDown (kCtrlAlone));
	EXPECT_EQ (routing.log, (Log {"registry", "handler", "focus"}));

	// Outside the group only the window itself lies under the mouse.
	panel->useAttributes ().setObject ("mouseLoc", new UPoint (150, 5), 1);
	routing.log.clear ();
	EXPECT_TRUE (gController->onKeyDown (kCtrlAlone));
	// x = 150 lies right of the group's edge at 110 and y = 5 above its top at 10, but inside the
	// 200 x 100 window.
	EXPECT_EQ (routing.log, (Log {"registry", "handler", "panel", "focus"}));
}

TEST_F (KeyRoutingTest, DuringAModalRunKeysSkipTheDocumentWindowAndItsMenus)
{
	// The full-screen window is skipped along with the document window, while the modal and popup
	// windows and the application are still asked.
	gDesktop->enterModal ();
	EXPECT_FALSE (gController->onKeyDown (kCtrlS));
	EXPECT_EQ (routing.log, (Log {"registry", "handler", "focus", "modal", "popup", "app"}));
	routing.log.clear ();
	routing.takers = {"app"};
	EXPECT_TRUE (gController->onKeyDown (kCtrlS));
}

TEST_F (KeyRoutingTest, MissingReceiversAreSkipped)
{
	UEventHandlerRegistry::removeHandler (&eventHandler);
	gController->removeKeyHandler (&keyHandler);
	gDesktop->setFocusView (nullptr);
	gDesktop->setMouseWindow (nullptr);
	// The windows leave the desktop but stay in the list, so TearDown can still release them.
	for (UWindow* window : windows)
		gDesktop->removeWindow (window);
	EXPECT_FALSE (gController->onKeyDown (kCtrlAlone));
	EXPECT_EQ (routing.log, (Log {"app"}));
	routing.log.clear ();
	EXPECT_FALSE (gController->onKeyUp (kCtrlAlone));
	EXPECT_TRUE (routing.log.empty ());
}

TEST_F (KeyRoutingTest, TheCurrentKeyIsKeptFromKeyDownToKeyUp)
{
	gController->onKeyDown (kCtrlS);
	// The packed form compares modifiers, key and character as one number. After the key-up it is
	// 0, the packed value of a default key code.
	EXPECT_EQ (packKeyCode (gController->getCurrentKey ()), packKeyCode (kCtrlS));
	gController->onKeyUp (kCtrlS);
	EXPECT_EQ (packKeyCode (gController->getCurrentKey ()), 0u);
}

// A handler that removes itself while the handlers are walked does not
// upset the walk.
class SelfRemovingHandler: public LogKeyHandler
{
public:
	using LogKeyHandler::LogKeyHandler;
	bool onKeyDown (const UKeyCode& key) override
	{
		// Removes itself before it logs, so the list of handlers changes while the controller is
		// still going through it.
		gController->removeKeyHandler (this);
		return LogKeyHandler::onKeyDown (key);
	}
};

TEST_F (KeyRoutingTest, AHandlerMayRemoveItselfDuringTheWalk)
{
	SelfRemovingHandler first (routing);
	// The fixture's handler is taken out and added again so that the self-removing one is
	// registered ahead of it; a walk upset by the removal could then miss the second handler. Two
	// "handler" entries show that both were asked.
	gController->removeKeyHandler (&keyHandler);
	gController->addKeyHandler (&first);
	gController->addKeyHandler (&keyHandler);
	routing.takers = {"focus"};
	EXPECT_TRUE (gController->onKeyDown (kCtrlS));
	EXPECT_EQ (routing.log, (Log {"registry", "handler", "handler", "focus"}));
}

//------------------------------------------------------------------------------
// Key helpers and modifier texts
//------------------------------------------------------------------------------
TEST (KeyCode, PacksModifiersKeyAndCharacter)
{
	UKeyCode key (u'\x00E9', kKeyF1, UKeyCode::kShift | UKeyCode::kMeta);
	// From the top: byte 0x09 holds the modifiers, Shift 0x01 and Meta 0x08, byte 0x28 the key,
	// and the low 16 bits, 0x00E9, the character.
	EXPECT_EQ (packKeyCode (key), 0x092800E9u);
	UKeyCode back = unpackKeyCode (0x092800E9u);
	EXPECT_EQ (back.character, u'\x00E9');
	EXPECT_EQ (back.virtualKey, kKeyF1);
	EXPECT_EQ (back.modifiers, UKeyCode::kShift | UKeyCode::kMeta);
	EXPECT_EQ (packKeyCode (UKeyCode ()), 0u);
}

// The key decides, not the modifier bits: Shift and Alt count with the bits at 0. A character
// rules the key out even when the key itself is Shift.
TEST (KeyCode, ModifierOnlyKeysAreShiftCtrlAndAltWithoutACharacter)
{
	EXPECT_TRUE (isModifierOnlyKey (UKeyCode (0, kKeyShift, 0)));
	EXPECT_TRUE (isModifierOnlyKey (UKeyCode (0, kKeyControl, UKeyCode::kControl)));
	EXPECT_TRUE (isModifierOnlyKey (UKeyCode (0, kKeyAlt, 0)));
	EXPECT_FALSE (isModifierOnlyKey (UKeyCode (u'a', kKeyShift, 0)));
	EXPECT_FALSE (isModifierOnlyKey (UKeyCode (0, kKeyEquals, 0)));
	EXPECT_FALSE (isModifierOnlyKey (UKeyCode (0, kKeyScroll, 0)));
}

TEST (ModifierText, ParsesPrimaryAndAlternativeNames)
{
	struct Case
	{
		const char16* text;
		uint32 bits;
	};
	// Shift is 0x01, Alt 0x02, Ctrl 0x04 and Meta 0x08, and the names found are joined by or:
	// "Ctrl+Shift" gives 0x04 | 0x01 = 0x05. The separator need not be a plus, as the blank in the
	// first case shows.
	const Case cases[] = {
	    {u"Command Option", 0x06},
	    {u"Ctrl+Shift", 0x05},
	    {u"Control", 0x08},        // Control is Meta's other name
	    {u"Ctrl+Control", 0x0C},   // "Ctrl" is not found inside "Control"
	    {u"Meta+Alt", 0x0A},
	    {u"xxShiftxx", 0x01},      // anywhere in the text
	    {u"shift+ctrl", 0x00},     // case matters
	    {u"Shift+Ctrl+Alt+Meta", 0x0F},
	    {u"", 0x00},
	};
	for (const Case& c : cases)
		EXPECT_EQ (parseModifiers (c.text), c.bits) << std::u16string (c.text).size ();
	EXPECT_EQ (parseModifiers (nullptr), 0u);
}

// The names follow a fixed order that is not that of the bits: 0x07 puts Ctrl, 0x04, ahead of Alt,
// 0x02.
TEST (ModifierText, WritesShiftCtrlAltMetaJoinedByPlus)
{
	struct Case
	{
		uint32 bits;
		const char16* text;
	};
	const Case cases[] = {
	    {0x07, u"Shift+Ctrl+Alt"}, {0x00, u""},          {0x08, u"Meta"},
	    {0x0A, u"Alt+Meta"},       {0x0F, u"Shift+Ctrl+Alt+Meta"}, {0x04, u"Ctrl"},
	};
	for (const Case& c : cases)
		EXPECT_EQ (std::u16string (modifiersToText (c.bits)), std::u16string (c.text)) << c.bits;
	// Every combination reads back as the bits it came from.
	for (uint32 bits = 0; bits < 16; bits++)
		EXPECT_EQ (parseModifiers (modifiersToText (bits)), bits);
}

} // namespace
