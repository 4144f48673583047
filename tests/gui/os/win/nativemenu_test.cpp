// Native menus: the entries a framework menu puts into its Windows menu, the
// changes passed on while realised, pop-up menus and menu commands reaching
// the items' handlers, and the frame's system-colour change.

#include "gui/os/win/uwindowsplatformmenu.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "base/fupdatehandler.h"
#include "collect/cmcontainer.h"
#include "gui/app/uview.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/draw/systemcolors.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/languagesettings.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"
#include "isolatedworld.h"
#include "platformstatekept.h"

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

namespace {

// Records the menu messages it gets; answers "MenuCanSelect" with canSelect.
class MenuHandler: public CmObject
{
public:
	// The answer to "MenuCanSelect" decides whether an entry stays enabled, so a test sets
	// canSelect to 0 to have it greyed. Other messages return 0, which means not handled.
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("MenuSelect"))
		{
			selected.push_back (static_cast<int32> (message->getInt64 ("Tag")));
			return 1;
		}
		if (message->isMessage ("MenuCanSelect"))
		{
			asked++;
			return canSelect;
		}
		return 0;
	}
	// Tags in the order of the choices. These are the numbers given to appendCommandItem, not the
	// identifiers Windows uses for the entries.
	std::vector<int32> selected;
	int32 asked = 0;
	int32 canSelect = 1;
};

struct Entry
{
	UINT id = 0;
	UINT type = 0;
	UINT state = 0;
	HMENU subMenu = nullptr;
	std::u16string text;
};

// Reads one entry by position. If there is no such entry, the default Entry comes back with zero
// fields and an empty text, so a wrong position shows up as a failed comparison and not as an
// error.
Entry entryAt (HMENU menu, UINT position)
{
	char16 buffer[128] = {};
	MENUITEMINFOW info {};
	info.cbSize = sizeof info;
	info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
	info.dwTypeData = asWCHAR (buffer);
	// The size of the buffer including its terminating zero, so a text longer than 127 characters
	// is cut. The returned Entry copies the text before the local buffer goes.
	info.cch = 128;
	Entry entry;
	if (!GetMenuItemInfoW (menu, position, TRUE, &info))
		return entry;
	return {info.wID, info.fType, info.fState, info.hSubMenu, buffer};
}

HMENU nativeOf (UMenu& menu)
{
	return UWindowsPlatformMenu::handleOf (menu.getPlatformMenu ());
}

// Builds the text straight from the item, so a title can be checked without realising its menu.
std::u16string titleOf (UMenuItem* item)
{
	String out;
	buildItemTitle (item, out);
	return out.text16 ();
}

#ifndef _WIN32
// Hands out the messages that are waiting and then returns. PeekMessageW does not block on an
// empty queue as GetMessageW would, so a test can call this when nothing was posted.
void pump ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}
#endif

// A controller with its frame window, the owner of pop-up menus.
class NativeMenuTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		// The frame window must already exist, made along with the controller member, because
		// pop-up menus and the main menu bar hang on it.
		ASSERT_NE (frameWindow, nullptr);
		// Stops the frame's timer, so that its ticks do not mix with the messages the tests pump.
		KillTimer (frameWindow, kFrameTimerID);
	}
	void TearDown () override
	{
#ifndef _WIN32
		testing_::clearPopupMenus ();
		// The screens a test set go, and the rows measured on them with them.
		testing_::setMonitors ({});
#endif
		// The row count is remembered between calls. It is dropped after the monitors are put
		// back, otherwise the next test would go on with rows from this test's screens.
		UWindowsPlatformMenu::resetMenuColumnRows ();
		LanguageSettings::instance ()->setUILanguageIndex (language);
		// What is left in the queue is thrown away and not dispatched, so a late command or click
		// cannot run a handler or reach the next test.
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
	}

	// Tall menus measure the monitors: the list is put back for the tests after.
	PlatformStateKept platformState;
	// Declared after platformState, so the controller is destroyed first and the platform state is
	// put back once it is gone.
	UController controller {1};
	MenuHandler handler;
	// Read while the fixture is constructed, before a test body can change the language. TearDown
	// sets it again.
	int32 language = LanguageSettings::instance ()->getUILanguageIndex ();
};

} // namespace

TEST_F (NativeMenuTest, EntryTextsDoubleAmpersandsMarkTheMnemonicAndShowTheShortcut)
{
	struct Case
	{
		const char16* title;
		char16 mnemonic;
		int32 language;  // 3 is Japanese
		uint32 menuFlags;
		const char16* text;
	};
	// The title's own ampersand is doubled so that Windows shows it. With 'x' the mark goes before
	// the first x, in "e&xit". Language 3 leaves the word alone and appends "(&x)". A letter the
	// title lacks, such as q, gives no mark.
	const Case cases[] = {
	    {u"Save & exit", u'x', 0, 0, u"Save && e&xit"},
	    {u"Save & exit", u'x', 3, 0, u"Save && exit(&x)"},
	    {u"Save & exit", u'q', 0, 0, u"Save && exit"},
	    {u"Save & exit", u'X', 0, 0, u"Save && exit"},  // case-sensitive
	    {u"Save & exit", u'x', 0, UMenuItem::kNoMnemonics, u"Save && exit"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (String (c.text).text8 ()));
		LanguageSettings::instance ()->setUILanguageIndex (c.language);
		UMenu menu (u"Menu", c.menuFlags, nullptr);
		UMenuItem* item = menu.appendCommandItem (c.title, 1, &handler);
		item->setMnemonic (c.mnemonic);
		EXPECT_EQ (titleOf (item), c.text);
	}
	LanguageSettings::instance ()->setUILanguageIndex (0);
	buildKeyNameTables ();  // as at start-up
	UMenu menu (u"Menu", 0, nullptr);
	UMenuItem* item = menu.appendCommandItem (u"Save", 1, &handler);
	// Letter keys are numbered 80 above their capital: 'S' is 83, so the key is 163. Key 40 below
	// is F1.
	item->setKeyCode (UKeyCode (0, 'S' + 80, UKeyCode::kControl | UKeyCode::kShift));
	// The shortcut follows a tab, which Windows uses to set it in a column of its own. There is no
	// mnemonic mark, since none was set and the menu was not realised.
	EXPECT_EQ (titleOf (item), u"Save\tCtrl+Shift+S");
	// A named key shows its name.
	UMenuItem* help = menu.appendCommandItem (u"Help", 2, &handler);
	help->setKeyCode (UKeyCode (0, 40, 0));
	EXPECT_EQ (titleOf (help), u"Help\tF1");
	help->setKeyCode (UKeyCode (0, 40, UKeyCode::kAlt));
	EXPECT_EQ (titleOf (help), u"Help\tAlt+F1");
}

TEST_F (NativeMenuTest, RealizedMenuMirrorsItsItemsAndFollowsTheirChanges)
{
	UMenu menu (u"File", 0, nullptr);
	UMenuItem* open = menu.appendCommandItem (u"Open", 1, &handler);
	// This title makes a separator, which takes a native position like other entries.
	menu.appendCommandItem (u"~-~", 0, nullptr);
	UMenuItem* save = menu.appendCommandItem (u"Save", 2, &handler);
	save->setEnabled (false);
	UMenuItem* hidden = menu.appendCommandItem (u"Hidden", 3, &handler);
	hidden->setHidden (true);
	UMenuItem* mark = menu.appendCommandItem (u"Mark", 4, &handler);
	mark->setChecked (true);
	auto* recent = new UMenu (u"Recent", 0, nullptr);
	recent->appendCommandItem (u"One", 5, &handler);
	// The menu takes over the creator's reference, so the sub-menu is not released here.
	menu.appendItem (recent);

	menu.realize ();
	ASSERT_TRUE (menu.isRealized ());
	// Native positions count only what is shown: Open 0, separator 1, Save 2, Mark 3 and Recent 4.
	// Hidden is the fourth item but has no entry.
	HMENU native = nativeOf (menu);
	ASSERT_NE (native, nullptr);
	ASSERT_EQ (GetMenuItemCount (native), 5) << "the hidden item stays out";
	EXPECT_EQ (entryAt (native, 0).id, open->getId ());
	EXPECT_EQ (entryAt (native, 0).text, u"&Open");
	EXPECT_TRUE (entryAt (native, 1).type & MFT_SEPARATOR);
	EXPECT_EQ (entryAt (native, 2).state & MFS_DISABLED, static_cast<UINT> (MFS_DISABLED));
	EXPECT_TRUE (entryAt (native, 3).state & MFS_CHECKED);
	EXPECT_EQ (entryAt (native, 4).subMenu, nativeOf (*recent));
	EXPECT_EQ (GetMenuItemCount (nativeOf (*recent)), 1);
	EXPECT_TRUE (open->hasFlag (UMenuItem::kPresent));
	EXPECT_FALSE (hidden->hasFlag (UMenuItem::kPresent));

	// The mnemonic assigned on realising stays with the item, so the new title is again marked at
	// its O.
	open->setTitle (u"Open...");
	save->setEnabled (true);
	EXPECT_EQ (entryAt (native, 0).text, u"&Open...");
	EXPECT_EQ (entryAt (native, 2).state & MFS_DISABLED, 0u);

	// Open, the separator and Save are shown before it, so the entry goes in at 3 and Mark moves
	// on to 4.
	hidden->setHidden (false);
	ASSERT_EQ (GetMenuItemCount (native), 6);
	EXPECT_EQ (entryAt (native, 3).id, hidden->getId ()) << "shown again at its place";
	open->setHidden (true);
	EXPECT_EQ (GetMenuItemCount (native), 5);
	EXPECT_EQ (entryAt (native, 0).type & MFT_SEPARATOR, static_cast<UINT> (MFT_SEPARATOR));

	// The index 2 counts items, hidden ones included: Open 0, separator 1, Close 2. Only the
	// separator is shown before it, so the native position is 1.
	UMenuItem* added = menu.insertCommandItem (2, u"Close", 6, &handler);
	EXPECT_EQ (entryAt (native, 1).id, added->getId ()) << "after the separator, the open item being hidden";
	menu.removeItem (added);
	EXPECT_EQ (GetMenuItemCount (native), 5);

	// Destroys the native menu and clears the items' present flags. The handle copied into native
	// is dead from here on, and a menu realised again has to be asked for its new one.
	menu.unrealize ();
	EXPECT_FALSE (IsMenu (native));
	EXPECT_FALSE (save->hasFlag (UMenuItem::kPresent));
}

namespace {

// An icon object that counts the live ones.
class CountedIcon: public CmObject
{
public:
	CountedIcon () { alive++; }
	~CountedIcon () override { alive--; }
	// Shared by the whole program and not reset by a test, so each test has to let go of its icons
	// for the next count to start at 0.
	static inline int32 alive = 0;
};

// The entry's data carries the pointer to its icon. Zero comes back for an entry without an icon
// and also for a position that does not exist, because info starts zeroed.
ULONG_PTR itemDataAt (HMENU menu, UINT position)
{
	MENUITEMINFOW info {};
	info.cbSize = sizeof info;
	info.fMask = MIIM_DATA | MIIM_BITMAP;
	GetMenuItemInfoW (menu, position, TRUE, &info);
	return info.dwItemData;
}

} // namespace

TEST_F (NativeMenuTest, OwnerDrawnEntriesHoldTheirIconAndFollowANewOne)
{
	{
		UMenu menu (u"View", 0, nullptr);
		UMenuItem* zoom = menu.appendCommandItem (u"Zoom", 1, &handler);
		auto* first = new CountedIcon;
		zoom->setIcon (first);
		// Drops the creator's reference. From here the icon lives only through the item and, once
		// realised, the native entry.
		first->release ();
		menu.realize ();
		HMENU native = nativeOf (menu);
		ASSERT_NE (native, nullptr);
		EXPECT_EQ (itemDataAt (native, 0), reinterpret_cast<ULONG_PTR> (first));
		// The count is read from what release returns: addRef raises it from 2 to 3 and release
		// brings it back to 2.
		first->addRef ();
		EXPECT_EQ (first->release (), 2u) << "the item and the entry hold it";

		auto* second = new CountedIcon;
		// On a realised menu the entry must switch along with the item. If it kept its old
		// pointer, first would stay alive and the count below would be 2.
		zoom->setIcon (second);
		second->release ();
		EXPECT_EQ (itemDataAt (native, 0), reinterpret_cast<ULONG_PTR> (second)) << "the entry shows the new icon";
		EXPECT_EQ (CountedIcon::alive, 1) << "the replaced icon is let go by item and entry";

		// Removing the item destroys it, and its entry gives up its reference too, so the last
		// icon goes.
		menu.removeItem (zoom);
		EXPECT_EQ (CountedIcon::alive, 0);
		UMenuItem* fit = menu.appendCommandItem (u"Fit", 2, &handler);
		auto* third = new CountedIcon;
		fit->setIcon (third);
		third->release ();
		fit->setIcon (nullptr);
		EXPECT_EQ (itemDataAt (native, 0), 0u);
		EXPECT_EQ (CountedIcon::alive, 0);
		// Leaves an icon on an entry that is still realised, so that the end of the block tests
		// the menu's destructor and not removeItem.
		fit->setIcon (third = new CountedIcon);
		third->release ();
	}
	EXPECT_EQ (CountedIcon::alive, 0) << "destroying the menu lets go of the entry's icon";
}

#ifndef _WIN32
// Stand-in only: monitors.
TEST_F (NativeMenuTest, ColumnMenuBreaksAtEveryMultipleOfTheRowsPerColumn)
{
	// A short second monitor does not count; the rows come from 768 pixels.
	ASSERT_TRUE (testing_::setMonitors ({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true},
	                                     {{1024, 0, 1124, 90}, {1024, 0, 1124, 90}, false}}));
	// Drops a count taken on earlier monitors, so that the next call measures the ones just set.
	UWindowsPlatformMenu::resetMenuColumnRows ();
	int32 rows = UWindowsPlatformMenu::getMenuColumnRows ();
	// Integer division: 768 / 20 is 38.4, so 38 whole rows fit. The 90-pixel monitor would allow
	// only 4 if it were counted.
	EXPECT_EQ (rows, 768 / GetSystemMetrics (SM_CYMENU));
	EXPECT_EQ (rows, 38) << "a menu bar 20 pixels high: 80 items break at 38 and 76";
	ASSERT_GT (rows, 1);

	UMenu columns (u"Many", UMenuItem::kColumnBreak, nullptr);
	// Two full columns and a rest: 2 * 38 + 4 = 80 items, enough for two breaks.
	for (int32 i = 0; i < 2 * rows + 4; i++)
		columns.appendCommandItem (u"Item", i, &handler);
	UMenu plain (u"Plain", 0, nullptr);
	plain.appendCommandItem (u"A", 1, &handler);
	plain.appendCommandItem (u"B", 2, &handler, nullptr, UMenuItem::kColumnBreak);
	columns.realize ();
	plain.realize ();
	// Position 0 is a multiple of the rows too, but the first column needs no break before it, so
	// it is left out.
	for (int32 i = 0; i < columns.countItems (); i++)
		EXPECT_EQ ((entryAt (nativeOf (columns), i).type & MFT_MENUBREAK) != 0, i > 0 && i % rows == 0) << i;
	EXPECT_FALSE (entryAt (nativeOf (plain), 0).type & MFT_MENUBREAK);
	EXPECT_TRUE (entryAt (nativeOf (plain), 1).type & MFT_MENUBREAK) << "the item's own new-column flag";
}
#endif

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (NativeMenuTest, PopupChoiceReachesTheHandlerAndTheClosingClickIsDropped)
{
	UMenu menu (u"Context", 0, nullptr);
	menu.appendCommandItem (u"Cut", 11, &handler);
	auto* more = new UMenu (u"More", 0, nullptr);
	UMenuItem* paste = more->appendCommandItem (u"Paste", 12, &handler);
	menu.appendItem (more);

	HWND holder = CreateWindowExW (0, kWindowClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
	                               nullptr, nullptr);
	// A menu takes the mouse capture while it is open, so popup has to remember the holder and
	// give the capture back afterwards.
	SetCapture (holder);
	// Runs inside menu.popup, while the menu is shown. The value it returns is the identifier of
	// the chosen entry, and 0 stands for a dismissed menu.
	testing_::setPopupMenuHandler ([&] (const testing_::PopupMenuRecord&) {
		// The click that closes the menu.
		PostMessageW (holder, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (5, 5));
		return static_cast<UINT> (paste->getId ());
	});
	int32 tag = 0;
	// The index runs through sub-menus without counting the sub-menu itself: Cut is 0 and Paste is
	// 1.
	EXPECT_EQ (menu.popup (UPoint (120, 80), -1, &tag), 1) << "the flat index of the chosen item";
	EXPECT_EQ (tag, 12);
	EXPECT_EQ (handler.selected, std::vector<int32> {12});
	EXPECT_EQ (GetCapture (), holder) << "the capture comes back";
	MSG left;
	// The click was posted to holder during the menu. If popup left it in the queue, closing the
	// menu would also press whatever lies under the pointer.
	EXPECT_FALSE (PeekMessageW (&left, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE));
	EXPECT_FALSE (menu.isRealized ()) << "realised only for the pop-up";

	std::vector<testing_::PopupMenuRecord> shown = testing_::popupMenus ();
	ASSERT_EQ (shown.size (), 1u);
	EXPECT_EQ (shown[0].owner, frameWindow);
	EXPECT_EQ (shown[0].point.x, 120);
	EXPECT_TRUE (shown[0].flags & TPM_RETURNCMD);

	// Dismissed: nothing chosen, nothing performed; the out item keeps a choice from being performed.
	testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord&) { return 0u; });
	EXPECT_EQ (menu.popup (UPoint (0, 0)), -1);
	testing_::setPopupMenuHandler ([&] (const testing_::PopupMenuRecord&) { return static_cast<UINT> (paste->getId ()); });
	UMenuItem* chosen = nullptr;
	// With an out item the caller gets the chosen item and has to perform it. The index is
	// returned as before, but the handler's list keeps its single entry.
	EXPECT_EQ (menu.popup (UPoint (0, 0), -1, nullptr, UMenu::kNoPreselect, &chosen), 1);
	EXPECT_EQ (chosen, paste);
	EXPECT_EQ (handler.selected.size (), 1u);

	UMenu empty (u"Empty", 0, nullptr);
	EXPECT_EQ (empty.popup (UPoint (0, 0)), -1);
	// The three are the first choice, the dismissed menu and the choice with an out item.
	EXPECT_EQ (testing_::popupMenus ().size (), 3u) << "an empty menu shows nothing";

	// A pop-up opened by a right click can be chosen with the right button.
	for (uint16 buttons : {uint16 (4), uint16 (1), uint16 (5)})
	{
		// The record is emptied for each round so that entry 0 belongs to this pop-up.
		// Right-button choice is granted for 4 alone; 5 is 4 with 1 added and does not get it.
		testing_::clearPopupMenus ();
		controller.setMouseEvent (Point (0, 0), buttons);
		testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord&) { return 0u; });
		menu.popup (UPoint (0, 0));
		ASSERT_EQ (testing_::popupMenus ().size (), 1u);
		EXPECT_EQ ((testing_::popupMenus ()[0].flags & TPM_RIGHTBUTTON) != 0, buttons == 4) << "buttons " << buttons;
	}
	controller.setMouseEvent (Point (0, 0), 0);
	ReleaseCapture ();
	DestroyWindow (holder);
}
#endif

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (NativeMenuTest, FrameMenuCommandsAndOpeningMenusReachTheMainMenuBar)
{
	auto* bar = new UMenuBar;
	auto* file = new UMenu (u"File", 0, nullptr);
	UMenuItem* quit = file->appendCommandItem (u"Quit", 21, &handler);
	bar->addMenu (file);
	// The controller takes over the creator's reference, so the test does not release the bar.
	controller.setMenuBar (bar);
	bar->realize (nullptr);
	ASSERT_NE (GetMenu (frameWindow), nullptr);
	EXPECT_EQ (GetSubMenu (GetMenu (frameWindow), 0), nativeOf (*file));

	// Opens the menu as a user would and tells whether the entry could be chosen. The command
	// reaches the handler only once pump has run.
	ASSERT_TRUE (testing_::chooseFromMenuBar (frameWindow, quit->getId ()));
	pump ();
	EXPECT_EQ (handler.selected, std::vector<int32> {21});

	// The handler refuses as the menu opens: the entry is greyed before it can be chosen.
	handler.canSelect = 0;
	// The first opening has already asked the handler, so only a rise from this value shows that
	// the second one asked again.
	int32 askedBefore = handler.asked;
	EXPECT_FALSE (testing_::chooseFromMenuBar (frameWindow, quit->getId ()));
	pump ();
	EXPECT_GT (handler.asked, askedBefore);
	EXPECT_FALSE (quit->isEnabled ());
	EXPECT_EQ (handler.selected.size (), 1u);

	bar->unrealize ();
	EXPECT_EQ (GetMenu (frameWindow), nullptr);
	// Sends the command directly, since the frame no longer has a menu to choose from.
	SendMessageW (frameWindow, WM_COMMAND, MAKEWPARAM (quit->getId (), 0), 0);
	EXPECT_EQ (handler.selected.size (), 1u) << "an unrealised bar dispatches nothing";
}
#endif

TEST_F (NativeMenuTest, WindowMenuCommandsReachTheWindowsMenuBar)
{
	UWindow window (URect (0, 0, 300, 200), UWindow::kFrame | UWindow::kTitleBar, "Window");
	auto* bar = new UMenuBar;
	auto* edit = new UMenu (u"Edit", 0, nullptr);
	UMenuItem* copy = edit->appendCommandItem (u"Copy", 31, &handler);
	bar->addMenu (edit);
	window.setMenuBar (bar);
	// The window holds a reference of its own, unlike the controller's setMenuBar, which takes
	// over the caller's. Hence the release here.
	bar->release ();
	ASSERT_TRUE (window.show ());
	HWND handle = window.getNativeHandle ();
	ASSERT_NE (GetMenu (handle), nullptr) << "the window's own menu bar";

	// SendMessageW returns only after the window has handled the command, so no pumping is needed.
	// A zero high word together with a zero lParam marks it as coming from a menu.
	EXPECT_EQ (SendMessageW (handle, WM_COMMAND, MAKEWPARAM (copy->getId (), 0), 0), 0);
	EXPECT_EQ (handler.selected, std::vector<int32> {31});
	handler.canSelect = 0;
	// With MF_POPUP the low word is a position and not an identifier: this says that sub-menu 0 of
	// the window's bar, Edit, is being highlighted. The handler is asked then and its refusal
	// greys the entry.
	SendMessageW (handle, WM_MENUSELECT, MAKEWPARAM (0, MF_POPUP), reinterpret_cast<LPARAM> (GetMenu (handle)));
	EXPECT_FALSE (copy->isEnabled ());
	EXPECT_EQ (entryAt (nativeOf (*edit), 0).state & MFS_DISABLED, static_cast<UINT> (MFS_DISABLED));
	window.hide ();
}

namespace {

// At namespace scope so that the hook's lambda can count without capturing. The test sets it to
// zero before installing the hook.
int colourReloads = 0;

} // namespace

TEST_F (NativeMenuTest, SystemColourChangeRenewsTheFrameBrushAndRunsTheSchemeHook)
{
	ASSERT_EQ (getSystemColorsChangedHook (), nullptr);
	SendMessageW (frameWindow, WM_SYSCOLORCHANGE, 0, 0);  // without a hook: nothing to run
	colourReloads = 0;
	setSystemColorsChangedHook ([] { colourReloads++; });
	// The class holds the brush handle, so a renewed brush shows up as a different handle.
	auto before = GetClassLongPtrW (frameWindow, GCLP_HBRBACKGROUND);
	SendMessageW (frameWindow, WM_SYSCOLORCHANGE, 0, 0);
	EXPECT_EQ (colourReloads, 1);
	auto after = GetClassLongPtrW (frameWindow, GCLP_HBRBACKGROUND);
	EXPECT_NE (after, 0u);
	EXPECT_NE (after, before);
	// The hook is global. Left in place, it would run in later tests and break the check above
	// that none is set.
	setSystemColorsChangedHook (nullptr);
}

TEST_F (NativeMenuTest, MenusAddedToARealizedBarAppearInPlaceAndHiddenOnesWaitToBeShown)
{
	auto* bar = new UMenuBar;
	auto* file = new UMenu (u"File", 0, nullptr);
	file->appendCommandItem (u"Quit", 1, &handler);
	bar->addMenu (file);
	controller.setMenuBar (bar);
	bar->realize (nullptr);
	HMENU native = GetMenu (frameWindow);
	ASSERT_NE (native, nullptr);

	auto* help = new UMenu (u"Help", 0, nullptr);
	help->appendCommandItem (u"About", 2, &handler);
	bar->addMenu (help);
	auto* tools = new UMenu (u"Tools", 0, nullptr);
	tools->appendCommandItem (u"Options", 3, &handler);
	tools->setHidden (true);
	// Goes before Help in the bar's own list at once, but gets no native entry while hidden. The
	// native count stays at 2 and Help stays at 1.
	bar->insertMenu (tools, help);
	ASSERT_EQ (GetMenuItemCount (native), 2);
	EXPECT_EQ (GetSubMenu (native, 1), nativeOf (*help));
	// Showing it puts the entry at 1 and moves Help to 2, where the checks below look for it.
	tools->setHidden (false);
	ASSERT_EQ (GetMenuItemCount (native), 3);
	EXPECT_EQ (GetSubMenu (native, 1), nativeOf (*tools)) << "between File and Help";

	help->setTitle (u"Assistance");
	EXPECT_EQ (entryAt (native, 2).text, u"Assistance") << "a menu's title changes in the bar (its old mnemonic H is not in it)";
	help->setEnabled (false);
	EXPECT_EQ (entryAt (native, 2).state & MFS_DISABLED, static_cast<UINT> (MFS_DISABLED));

	// The bar hands its reference back to the caller, unlike UMenu::removeItem, which lets the
	// item go. The menu is therefore still usable and is released at the end.
	bar->removeMenu (tools);
	EXPECT_EQ (GetMenuItemCount (native), 2);
	EXPECT_EQ (bar->countMenus (), 2);
	EXPECT_EQ (tools->getParent (), nullptr);
	EXPECT_EQ (tools->countItems (), 1) << "the caller still has the menu";
	tools->release ();
}

namespace {

// A text being edited: answers "MenuSelect" as set and notes the tags.
class EditField: public UView
{
public:
	EditField () : UView (URect (0, 0, 10, 10), "field") {}
	// The tag is noted even when answer is 0, so a test can see that the field was asked first and
	// declined. Other messages go on to UView.
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("MenuSelect"))
			return UView::handleMessage (message);
		tags.push_back (static_cast<int32> (message->getInt64 ("Tag")));
		return answer;
	}
	std::vector<int32> tags;
	int32 answer = 1;
};

} // namespace

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (NativeMenuTest, EditCommandsGoToTheTextBeingEditedFirst)
{
	auto* bar = new UMenuBar;
	auto* edit = new UMenu (u"Edit", 0, nullptr);
	UMenuItem* quit = edit->appendCommandItem (u"Quit", 7, &handler);
	UMenuItem* undo = edit->appendCommandItem (u"Undo", 8, &handler);
	UMenuItem* cut = edit->appendCommandItem (u"Cut", 10, &handler);
	UMenuItem* none = edit->appendCommandItem (u"None", 15, &handler);
	UMenuItem* about = edit->appendCommandItem (u"About", 16, &handler);
	// Its tag 11 lies between tags that go to the field, yet without a handler it is greyed even
	// while a field is active.
	UMenuItem* dead = edit->appendCommandItem (u"Dead", 11, nullptr);
	bar->addMenu (edit);
	controller.setMenuBar (bar);
	bar->realize (nullptr);
	ASSERT_NE (gDesktop, nullptr);
	auto* field = new EditField;
	gDesktop->setActiveTextField (field);

	struct Case
	{
		UMenuItem* item;
		int32 fieldAnswer;
		std::vector<int32> toField;
		std::vector<int32> toItem;
	};
	// The tags sit at the edges: 8, 10 and 15 are offered to the field first, 7 and 16 go straight
	// to the item's handler. A field that answers 0 lets the command go on, so with Cut both lists
	// get 10.
	const Case cases[] = {
	    {cut, 1, {10}, {}},   {undo, 1, {8}, {}},  {none, 1, {15}, {}},
	    {cut, 0, {10}, {10}},  // the field did not handle it
	    {quit, 1, {}, {7}},   {about, 1, {}, {16}},
	};
	for (const Case& c : cases)
	{
		field->tags.clear ();
		field->answer = c.fieldAnswer;
		handler.selected.clear ();
		ASSERT_TRUE (testing_::chooseFromMenuBar (frameWindow, c.item->getId ()));
		pump ();
		EXPECT_EQ (field->tags, c.toField) << c.item->getTag ();
		EXPECT_EQ (handler.selected, c.toItem) << c.item->getTag ();
	}
	// An item without handler is greyed whenever its menu opens.
	EXPECT_FALSE (testing_::chooseFromMenuBar (frameWindow, dead->getId ()));
	EXPECT_FALSE (dead->isEnabled ());

	// The desktop must forget the field before it is released below, and the next choice has to
	// find no active field.
	gDesktop->setActiveTextField (nullptr);
	handler.selected.clear ();
	ASSERT_TRUE (testing_::chooseFromMenuBar (frameWindow, cut->getId ()));
	pump ();
	EXPECT_EQ (handler.selected, std::vector<int32> {10}) << "without a text being edited";
	bar->unrealize ();
	field->release ();
}
#endif

namespace {

// A bar that can take a window menu and counts the desktop's changes it hears.
class WindowMenuBar: public UMenuBar
{
public:
	using UMenuBar::addWindowMenu;
	using UMenuBar::setFlag;
	// Only records and does not call UMenuBar::objectChanged, so the bar's own reaction to the
	// desktop is switched off in these tests.
	void objectChanged (CmObject* changed, int32 message) override
	{
		if (changed == gDesktop)
			heard.push_back (message);
	}
	std::vector<int32> heard;
};

} // namespace

TEST_F (NativeMenuTest, RemovingTheWindowMenuForgetsItAndStopsHearingTheDesktop)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	auto* bar = new WindowMenuBar;
	auto* file = new UMenu (u"File", 0, nullptr);
	bar->addMenu (file);
	auto* windows = new UMenu (u"Window", 0, nullptr);
	windows->appendCommandItem (u"Minimize", -995, &handler);
	ASSERT_TRUE (bar->addWindowMenu (windows));
	EXPECT_EQ (bar->getWindowMenu (), windows);
	EXPECT_EQ (bar->countMenus (), 2);
	// The refused call leaves the menu and its references as they were, so the one release after
	// removeMenu is enough.
	EXPECT_FALSE (bar->addWindowMenu (windows)) << "one window menu";
	gDesktop->notifyChange (10002);
	EXPECT_EQ (bar->heard, std::vector<int32> {10002});

	// Has to clear the stored window menu and also end the bar's dependency on the desktop. The
	// menu is destroyed two lines on, and a pointer kept to it would dangle.
	bar->removeMenu (windows);
	EXPECT_EQ (bar->getWindowMenu (), nullptr);
	windows->release ();  // the caller's, as it may
	gDesktop->notifyChange (10002);
	EXPECT_EQ (bar->heard.size (), 1u) << "no longer a dependent of the desktop";
	EXPECT_EQ (bar->findMenuByName ("Window"), nullptr);
	bar->release ();

	// A bar destroyed with its window menu leaves the desktop too.
	auto* other = new WindowMenuBar;
	other->addWindowMenu (new UMenu (u"Window", 0, nullptr));
	// Drops the last reference with the window menu still in place, so the destructor itself has
	// to leave the desktop. Otherwise the next notification would be sent to freed memory.
	other->release ();
	gDesktop->notifyChange (10002);  // reaches no freed bar
}

TEST_F (NativeMenuTest, BarWithoutNativeMenuBarSwallowsTheAltKeyAndStillDispatches)
{
	// A key code without a character: 56 is the Alt key. A true result from performKey means that
	// the bar used up the key.
	const UKeyCode alt (0, 56, 0);
	auto* bar = new WindowMenuBar;
	auto* file = new UMenu (u"File", 0, nullptr);
	UMenuItem* quit = file->appendCommandItem (u"Quit", 21, &handler);
	bar->addMenu (file);
	EXPECT_FALSE (bar->performKey (alt)) << "a native bar's Alt starts its menu mode";
	// Set before realize, which then marks the bar realised without making a native menu or
	// touching the frame.
	bar->setFlag (UMenuBar::kNoNativeBar, true);
	EXPECT_TRUE (bar->performKey (alt));
	EXPECT_FALSE (bar->performKey (UKeyCode (u'a', 56, 0))) << "only Alt alone";

	controller.setMenuBar (bar);
	bar->realize (nullptr);
	EXPECT_TRUE (bar->isRealized ());
	EXPECT_EQ (bar->getPlatformMenu (), nullptr);
	EXPECT_EQ (GetMenu (frameWindow), nullptr);
	EXPECT_EQ (file->getMnemonic (), u'F') << "mnemonics are assigned all the same";
	// There is no native menu to send a command, so it is given to the bar directly; finding the
	// item does not depend on a native handle.
	EXPECT_TRUE (bar->onCommand (0, quit->getId ()));
	EXPECT_EQ (handler.selected, std::vector<int32> {21});
}

TEST_F (NativeMenuTest, BarClonesHoldTheMenusAndIterateThem)
{
	// Both orders are run, since source and clone must each hold the menus on their own, whichever
	// of them goes first.
	for (bool cloneFirst : {true, false})
	{
		auto* bar = new UMenuBar;
		auto* file = new UMenu (u"File", 0, nullptr);
		auto* edit = new UMenu (u"Edit", 0, nullptr);
		bar->addMenu (file);
		bar->setApplicationMenu (edit);
		bar->realize (nullptr);
		// The test's own reference keeps file alive after both bars are gone, so its count can
		// still be read: 2 with the surviving bar, then 1.
		file->addRef ();
		auto* clone = static_cast<UMenuBar*> (bar->clone ());
		ASSERT_NE (clone, nullptr);
		EXPECT_FALSE (clone->isRealized ()) << "the native bar stays with the source";
		EXPECT_EQ (clone->getApplicationMenu (), edit);

		// The iterator belongs to the caller. It gives the bar's menus first and the application
		// menu last.
		CmIterator* iterator = clone->newIterator ();
		std::vector<CmObject*> seen;
		while (!iterator->done ())
			seen.push_back (iterator->next ());
		delete iterator;
		EXPECT_EQ (seen, (std::vector<CmObject*> {file, edit}));

		(cloneFirst ? clone : bar)->release ();
		UMenuBar* survivor = cloneFirst ? bar : clone;
		EXPECT_EQ (survivor->getMenu (0), file);
		EXPECT_EQ (file->getRefCount (), 2);
		survivor->release ();
		EXPECT_EQ (file->getRefCount (), 1);
		file->release ();
	}
}

TEST_F (NativeMenuTest, MainMenuBarIsReachedByItsComponentIdentifier)
{
	const uint8 bytes[16] = {0x71, 0xAC, 0x76, 0xD1, 0x46, 0x05, 0xA3, 0x47,
	                         0x85, 0xB4, 0x95, 0x1A, 0xC8, 0xF9, 0x5A, 0xA8};
	EXPECT_TRUE (IPlugMenuBar::iid == bytes) << "stored byte order";
	// The identifier does not make a new bar: the factory hands out the controller's current one,
	// so without one there is nothing to return.
	EXPECT_EQ (ClassFactory::instance ()->createInstanceByID (bytes), nullptr) << "no main menu bar yet";
	auto* bar = new UMenuBar;
	controller.setMenuBar (bar);
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (bytes);
	// Compared as the interface, because a class with several bases can have its interface at
	// another address than the object itself.
	ASSERT_EQ (made, static_cast<IPlugMenuBar*> (bar));
	IPlugMenuBar* asked = nullptr;
	ASSERT_EQ (bar->queryInterface (bytes, reinterpret_cast<void**> (&asked)), kResultOk);
	EXPECT_EQ (bar->getRefCount (), 3) << "the controller's, the factory's and the query's";
	// The factory and the query each added a reference. Giving both back leaves the controller's
	// alone.
	asked->release ();
	made->release ();
}

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (NativeMenuTest, PreselectedEntryAndItsSubMenusAreTheDefaultsAndPositionsSkipHiddenItems)
{
	UMenu menu (u"Context", 0, nullptr);
	menu.appendCommandItem (u"Hidden", 1, &handler)->setHidden (true);
	UMenuItem* later = menu.appendCommandItem (u"Later", 2, &handler);
	later->setHidden (true);
	menu.appendCommandItem (u"Cut", 3, &handler);
	auto* more = new UMenu (u"More", 0, nullptr);
	more->appendCommandItem (u"Gone", 4, &handler)->setHidden (true);
	UMenuItem* paste = more->appendCommandItem (u"Paste", 5, &handler);
	menu.appendItem (more);

	// The states of the shown menu and of its sub-menu, as the user sees them.
	std::vector<UINT> topStates;
	std::vector<UINT> subStates;
	testing_::setPopupMenuHandler ([&] (const testing_::PopupMenuRecord& shown) {
		topStates.clear ();
		subStates.clear ();
		// Read while the menu is open, since popup takes the native menus down when it returns.
		// Only the top level is listed, so the sub-menu's entries are fetched through its handle.
		for (const auto& item : shown.items)
		{
			topStates.push_back (item.state & MFS_DEFAULT);
			if (item.subMenu)
				for (int i = 0; i < GetMenuItemCount (item.subMenu); i++)
					subStates.push_back (entryAt (item.subMenu, i).state & MFS_DEFAULT);
		}
		return 0u;
	});
	// The 5 is Paste's tag, not a position. Shown are Cut and More: Cut stays plain, while More
	// becomes the default because it leads to Paste, which is the default within it.
	EXPECT_EQ (menu.popup (UPoint (0, 0), -1, nullptr, 5), -1);
	EXPECT_EQ (topStates, (std::vector<UINT> {0, MFS_DEFAULT}));
	EXPECT_EQ (subStates, (std::vector<UINT> {MFS_DEFAULT}));
	EXPECT_EQ (menu.popup (UPoint (0, 0), -1, nullptr, UMenu::kNoPreselect), -1);
	EXPECT_EQ (topStates, (std::vector<UINT> {0, 0}));
	EXPECT_EQ (subStates, (std::vector<UINT> {0}));

	// Changes of a realised menu land at their places among what is shown.
	menu.realize ();
	HMENU native = nativeOf (menu);
	// Item index 3 follows Hidden, Later and Cut, of which only Cut is shown, so Copy lands at
	// native position 1.
	UMenuItem* copy = menu.insertCommandItem (3, u"Copy", 6, &handler);
	UMenuItem* secret = menu.insertCommandItem (0, u"Secret", 7, &handler, nullptr, UMenuItem::kHidden);
	EXPECT_FALSE (secret->hasFlag (UMenuItem::kPresent)) << "a hidden item is not put in";
	ASSERT_EQ (GetMenuItemCount (native), 3);
	EXPECT_EQ (entryAt (native, 1).id, copy->getId ());
	// Secret and Hidden come before it in the items but have no entries, so Later appears at 0 and
	// the others move down by one.
	later->setHidden (false);
	ASSERT_EQ (GetMenuItemCount (native), 4);
	EXPECT_EQ (entryAt (native, 0).id, later->getId ());
	menu.removeItem (copy);
	ASSERT_EQ (GetMenuItemCount (native), 3);
	EXPECT_EQ (entryAt (native, 1).text, u"&Cut");
	EXPECT_EQ (entryAt (native, 2).subMenu, nativeOf (*more));
	EXPECT_EQ (entryAt (nativeOf (*more), 0).id, paste->getId ());
	menu.unrealize ();
}
#endif

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (NativeMenuTest, ComponentPopUpPerformsTheChoiceAndTellsWhetherThereWasOne)
{
	UMenu menu (u"Context", 0, nullptr);
	menu.appendCommandItem (u"Cut", 11, &handler);
	UMenuItem* paste = menu.appendCommandItem (u"Paste", 12, &handler);
	IPlugPopupMenu* popup = &menu;
	// The answers are used up in order: the first pop-up chooses Paste, the second is dismissed.
	testing_::answerPopupMenus ({static_cast<UINT> (paste->getId ()), 0});
	int32 tag = 0;
	// Shift is recorded as held, but its release would go unseen while the menu runs its own loop.
	// If popUp did not read the keyboard again, the controller would go on reporting it.
	controller.setModifiers (UKeyCode::kShift);  // let go while the menu was open
	// The third argument puts a check mark on item 0. The tag comes back and the choice is
	// performed as well.
	EXPECT_EQ (popup->popUp (30, 40, 0, &tag, UMenu::kNoPreselect), kResultOk);
	EXPECT_EQ (controller.getModifiers (), 0u) << "read again from the keyboard";
	EXPECT_EQ (tag, 12);
	EXPECT_EQ (handler.selected, std::vector<int32> {12});
	EXPECT_TRUE (menu.getItem (0)->isChecked ()) << "the check index";
	EXPECT_EQ (popup->popUp (30, 40, -1, nullptr, UMenu::kNoPreselect), kResultFalse);
	ASSERT_EQ (testing_::popupMenus ().size (), 2u);
	EXPECT_EQ (testing_::popupMenus ()[0].point.y, 40);
}
#endif
