// Menus as data, menu bars, the system menu, pop-up menus and message boxes.

#include "window_fixture.h"

#include <cstddef>

using namespace wintest;

namespace {

// Inserts by index, because the third argument of InsertMenuItemW is TRUE, and an index past the
// end appends. The sub-menu bit joins the mask only when `sub` is given, so a plain item never has
// its hSubMenu field read. Nothing here touches the last error after the call, which lets a caller
// read it when the result is false.
bool insertText (HMENU menu, UINT position, const char16_t* text, UINT id, UINT state = 0, HMENU sub = nullptr)
{
	MENUITEMINFOW mii {};
	mii.cbSize = sizeof (mii);
	mii.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | (sub ? MIIM_SUBMENU : 0);
	// Inserting only reads the text. The field is not const because the same structure also serves
	// as the output buffer of GetMenuItemInfoW.
	mii.dwTypeData = const_cast<LPWSTR> (asWCHAR (text));
	mii.wID = id;
	mii.fState = state;
	mii.hSubMenu = sub;
	return InsertMenuItemW (menu, position, TRUE, &mii) != FALSE;
}

std::u16string menuItemText (HMENU menu, UINT item, BOOL byPosition)
{
	char16_t buffer[64];
	MENUITEMINFOW mii {};
	mii.cbSize = sizeof (mii);
	mii.fMask = MIIM_STRING;
	mii.dwTypeData = asWCHAR (buffer);
	// Going in, this is the room in the buffer including the terminator, so at most 63 characters
	// come back.
	mii.cch = 64;
	if (!GetMenuItemInfoW (menu, item, byPosition, &mii))
		return u"<none>";
	return buffer;
}

// A failed lookup answers all bits set, which equals none of the states compared here and still
// fails a masked comparison with 0.
UINT stateOf (HMENU menu, UINT item, BOOL byPosition)
{
	MENUITEMINFOW mii {};
	mii.cbSize = sizeof (mii);
	mii.fMask = MIIM_STATE;
	return GetMenuItemInfoW (menu, item, byPosition, &mii) ? mii.fState : 0xFFFFFFFFu;
}

// File (10 Open, separator, 11 Save), Edit (20 Cut with sub-menu Paste (30 Plain, 31 Special)).
struct SampleMenu
{
	// The four handles exist before the constructor body links them. There is no destructor: a
	// test ends the whole tree by destroying the bar, or by giving it to a window that is
	// destroyed later.
	HMENU bar = CreateMenu ();
	HMENU file = CreatePopupMenu ();
	HMENU edit = CreatePopupMenu ();
	HMENU paste = CreatePopupMenu ();

	SampleMenu ()
	{
		insertText (file, 0, u"&Open...", 10);
		MENUITEMINFOW sep {};
		sep.cbSize = sizeof (sep);
		// Only the type is in the mask, so the separator has neither text nor command. It still
		// takes index 1, which puts Save at index 2 although it is the second command.
		sep.fMask = MIIM_FTYPE;
		sep.fType = MFT_SEPARATOR;
		InsertMenuItemW (file, 1, TRUE, &sep);
		insertText (file, 2, u"&Save", 11);
		insertText (paste, 0, u"Plain", 30);
		insertText (paste, 1, u"Special", 31);
		insertText (edit, 0, u"Cu&t", 20);
		// Attaching ties paste to edit: destroying edit, or deleting this item, destroys paste as
		// well. The two bar items below tie file and edit to the bar in the same way.
		insertText (edit, 1, u"Paste", 0, 0, paste);
		insertText (bar, 0, u"&File", 0, 0, file);
		insertText (bar, 1, u"&Edit", 0, 0, edit);
	}
};

} // namespace

// The items go in as 2, 1, 4 and 3, each at a place that makes the finished menu read 1, 2, 3, 4.
TEST_F (WindowTest, MenuItemsAreKeptInTheirOrderWithTheirData)
{
	HMENU menu = CreatePopupMenu ();
	ASSERT_TRUE (insertText (menu, 0, u"Second", 2));
	ASSERT_TRUE (insertText (menu, 0, u"First", 1));
	ASSERT_TRUE (insertText (menu, 99, u"Fourth", 4)) << "past the end appends";
	MENUITEMINFOW mii {};
	mii.cbSize = sizeof (mii);
	mii.fMask = MIIM_STRING | MIIM_ID | MIIM_DATA;
	mii.dwTypeData = const_cast<LPWSTR> (asWCHAR (u"Third"));
	mii.wID = 3;
	// The value needs more than 32 bits, so item data cut to 32 bits would not come back equal.
	mii.dwItemData = 0x123456789AULL;
	// FALSE makes the 4 a command. Taken as an index it would lie past the three items present,
	// and Third would land after Fourth.
	ASSERT_TRUE (InsertMenuItemW (menu, 4, FALSE, &mii)) << "before the item with command 4";
	EXPECT_EQ (GetMenuItemCount (menu), 4);
	for (UINT i = 0; i < 4; i++)
		EXPECT_EQ (GetMenuItemID (menu, static_cast<int> (i)), i + 1);
	EXPECT_EQ (menuItemText (menu, 2, TRUE), u"Third");
	EXPECT_EQ (menuItemText (menu, 4, FALSE), u"Fourth");

	// The text goes into the caller's buffer as far as it fits; without one the length comes back.
	MENUITEMINFOW get {};
	get.cbSize = sizeof (get);
	get.fMask = MIIM_STRING | MIIM_DATA;
	// The text pointer is still null here, so the call reports only the length: "Third" has 5
	// characters, the terminator not counted.
	EXPECT_TRUE (GetMenuItemInfoW (menu, 3, FALSE, &get));
	EXPECT_EQ (get.cch, 5u);
	EXPECT_EQ (get.dwItemData, 0x123456789AULL);
	char16_t small[4];
	get.dwTypeData = asWCHAR (small);
	// Four places hold three characters and the terminator, hence "Thi".
	get.cch = 4;
	EXPECT_TRUE (GetMenuItemInfoW (menu, 3, FALSE, &get));
	EXPECT_EQ (std::u16string (small), u"Thi");

	// Changing the text, with the older form that ends before hbmpItem too.
	MENUITEMINFOW set {};
	set.cbSize = offsetof (MENUITEMINFOW, hbmpItem);
	set.fMask = MIIM_STRING;
	set.dwTypeData = const_cast<LPWSTR> (asWCHAR (u"Zweite"));
	// The item is addressed by command 2 and read back at index 1, which shows that both name the
	// same item.
	EXPECT_TRUE (SetMenuItemInfoW (menu, 2, FALSE, &set));
	EXPECT_EQ (menuItemText (menu, 1, TRUE), u"Zweite");
	// Mask and text are still valid, so the size alone makes this call fail. The full size is put
	// back below so that the next failure comes from the missing command.
	set.cbSize = 20;
	EXPECT_FALSE (SetMenuItemInfoW (menu, 2, FALSE, &set));
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_INVALID_PARAMETER);
	set.cbSize = sizeof (set);
	EXPECT_FALSE (SetMenuItemInfoW (menu, 77, FALSE, &set)) << "no item with command 77";
	DestroyMenu (menu);
}

// EnableMenuItem and CheckMenuItem answer the state before the call, so each result also confirms
// what an earlier call left behind. The order of the calls therefore matters.
TEST_F (WindowTest, MenuItemStatesChangeByCommandAlsoInSubMenus)
{
	SampleMenu m;
	EXPECT_EQ (EnableMenuItem (m.bar, 31, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED) << "found in the sub-menu's sub-menu";
	EXPECT_EQ (stateOf (m.paste, 1, TRUE), (UINT) MF_GRAYED);
	EXPECT_EQ (EnableMenuItem (m.bar, 31, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
	// Index 2 counts the separator, so this is Save, command 11. It stays disabled on purpose,
	// because the default item checks below depend on it.
	EXPECT_EQ (EnableMenuItem (m.file, 2, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
	EXPECT_EQ (stateOf (m.file, 11, FALSE), (UINT) MF_DISABLED);
	// Not found is -1, which differs from MF_ENABLED, the value 0.
	EXPECT_EQ (EnableMenuItem (m.bar, 99, MF_BYCOMMAND | MF_GRAYED), -1);
	EXPECT_EQ (CheckMenuItem (m.file, 10, MF_BYCOMMAND | MF_CHECKED), (DWORD) MF_UNCHECKED);
	EXPECT_EQ (CheckMenuItem (m.file, 10, MF_BYCOMMAND | MF_UNCHECKED), (DWORD) MF_CHECKED);
	EXPECT_EQ (CheckMenuItem (m.file, 5, MF_BYPOSITION), (DWORD) -1);

	// One default item per menu.
	EXPECT_TRUE (SetMenuDefaultItem (m.file, 0, TRUE));
	// Command 11 is the item at index 2. Making it the default must take the mark off index 0, as
	// the next two checks show.
	EXPECT_TRUE (SetMenuDefaultItem (m.file, 11, FALSE));
	EXPECT_EQ (stateOf (m.file, 0, TRUE) & MFS_DEFAULT, 0u);
	EXPECT_EQ (stateOf (m.file, 2, TRUE) & MFS_DEFAULT, (UINT) MFS_DEFAULT);
	// Without GMDI_USEDISABLED a disabled default item is passed over and the answer is -1. Once
	// Save is enabled, the same question finds it.
	EXPECT_EQ (GetMenuDefaultItem (m.file, FALSE, 0), static_cast<UINT> (-1)) << "Save is disabled";
	EXPECT_EQ (GetMenuDefaultItem (m.file, FALSE, GMDI_USEDISABLED), 11u);
	EnableMenuItem (m.file, 11, MF_BYCOMMAND | MF_ENABLED);
	// TRUE asks for the index, so the answer is 2 where the command would be 11.
	EXPECT_EQ (GetMenuDefaultItem (m.file, TRUE, 0), 2u);
	// An item of -1 clears the default, while an index that does not exist, such as 7 below,
	// fails.
	EXPECT_TRUE (SetMenuDefaultItem (m.file, static_cast<UINT> (-1), TRUE));
	EXPECT_EQ (GetMenuDefaultItem (m.file, TRUE, 0), static_cast<UINT> (-1));
	EXPECT_FALSE (SetMenuDefaultItem (m.file, 7, TRUE));

	// The menu's own data.
	MENUINFO mi {};
	mi.cbSize = sizeof (mi);
	mi.fMask = MIM_STYLE | MIM_MENUDATA;
	mi.dwStyle = MNS_CHECKORBMP;
	mi.dwMenuData = 0xABCDEF;
	EXPECT_TRUE (SetMenuInfo (m.edit, &mi));
	MENUINFO back {};
	back.cbSize = sizeof (back);
	back.fMask = MIM_STYLE | MIM_MENUDATA;
	EXPECT_TRUE (GetMenuInfo (m.edit, &back));
	EXPECT_EQ (back.dwStyle, (DWORD) MNS_CHECKORBMP);
	EXPECT_EQ (back.dwMenuData, 0xABCDEFu);
	DestroyMenu (m.bar);
}

// RemoveMenu only detaches a sub-menu, whereas DeleteMenu and DestroyMenu destroy what is
// attached. The steps build on each other: paste must survive its removal to be attached again and
// then deleted.
TEST_F (WindowTest, RemovingKeepsTheSubMenuDeletingAndDestroyingEndIt)
{
	SampleMenu m;
	EXPECT_EQ (GetSubMenu (m.bar, 1), m.edit);
	EXPECT_EQ (GetSubMenu (m.bar, 5), nullptr);
	EXPECT_EQ (GetMenuItemID (m.bar, 0), static_cast<UINT> (-1)) << "a sub-menu item has no command";
	EXPECT_TRUE (RemoveMenu (m.edit, 1, MF_BYPOSITION));
	EXPECT_TRUE (IsMenu (m.paste)) << "removed, not destroyed";
	EXPECT_EQ (GetMenuItemCount (m.edit), 1);
	EXPECT_TRUE (insertText (m.edit, 1, u"Paste", 0, 0, m.paste));
	EXPECT_TRUE (DeleteMenu (m.edit, 1, MF_BYPOSITION));
	EXPECT_FALSE (IsMenu (m.paste));
	// The command is searched for from the bar and found in file, which keeps Open and the
	// separator, two items.
	EXPECT_TRUE (DeleteMenu (m.bar, 11, MF_BYCOMMAND));
	EXPECT_EQ (GetMenuItemCount (m.file), 2);

	// A menu cannot hold itself, even through a sub-menu.
	EXPECT_FALSE (insertText (m.edit, 0, u"Loop", 0, 0, m.bar));
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_INVALID_MENU_HANDLE);

	EXPECT_TRUE (DestroyMenu (m.bar));
	EXPECT_FALSE (IsMenu (m.file));
	EXPECT_FALSE (IsMenu (m.edit));
	// The destroyed handle is still held in m.bar. The count answers -1, which cannot be mistaken
	// for an empty menu's 0.
	EXPECT_EQ (GetMenuItemCount (m.bar), -1);
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_INVALID_MENU_HANDLE);
	EXPECT_FALSE (DestroyMenu (m.bar));
	// Created right after the bar was destroyed, when a freed handle would be the first candidate
	// for reuse.
	HMENU fresh = CreateMenu ();
	EXPECT_NE (fresh, m.bar) << "handles are not reused";
	DestroyMenu (fresh);
}

TEST_F (WindowTest, MenuBarTakesItsRoomFromTheClientAreaAndGoesWithTheWindow)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (50, 50, 400, 300));
	RECT before, after;
	GetClientRect (w, &before);
	SampleMenu m;
	// Cleared after the window exists, so that only the messages caused by SetMenu are compared.
	log ().clear ();
	ASSERT_TRUE (SetMenu (w, m.bar));
	EXPECT_EQ (GetMenu (w), m.bar);
	GetClientRect (w, &after);
	EXPECT_EQ (after.bottom, before.bottom - GetSystemMetrics (SM_CYMENU));
	EXPECT_EQ (log ().takeOnly ({WM_NCCALCSIZE, WM_SIZE}), (Log {"w WM_NCCALCSIZE", "w WM_SIZE"}));
	EXPECT_TRUE (DrawMenuBar (w));
	// Starts from the client rectangle with the menu in place and asks for the frame with a menu.
	// Only heights are compared, since one rectangle is in client and the other in screen
	// coordinates.
	RECT adjusted = after;
	AdjustWindowRectEx (&adjusted, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_WINDOWEDGE);
	RECT window;
	GetWindowRect (w, &window);
	EXPECT_EQ (adjusted.bottom - adjusted.top, window.bottom - window.top);

	ASSERT_TRUE (SetMenu (w, nullptr));
	GetClientRect (w, &after);
	EXPECT_EQ (after.bottom, before.bottom);
	EXPECT_TRUE (IsMenu (m.bar)) << "taking the menu away keeps it";
	// A child window has a control identifier where other windows have their menu, so it cannot
	// take a bar.
	HWND child = createWindow ("child", WS_CHILD, at (0, 0, 10, 10), w);
	EXPECT_FALSE (SetMenu (child, m.bar));
	// Attached again so that the window's end can take the bar with it. Paste lies two levels
	// below the bar, which shows that the whole tree goes.
	ASSERT_TRUE (SetMenu (w, m.bar));
	DestroyWindow (w);
	EXPECT_FALSE (IsMenu (m.bar)) << "destroyed with its window";
	EXPECT_FALSE (IsMenu (m.paste));
}

// Passing FALSE gives the window's own copy, the same handle each time, and TRUE throws that copy
// away. The changes made through `sys` must therefore last until the reset and be gone after it.
TEST_F (WindowTest, SystemMenuIsTheWindowsOwnCopy)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (0, 0, 200, 100));
	HMENU sys = GetSystemMenu (w, FALSE);
	ASSERT_NE (sys, nullptr);
	EXPECT_EQ (GetSystemMenu (w, FALSE), sys);
	// The window commands in their order; the system may add items of its own.
	const std::set<UINT> windowCommands {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
	std::vector<UINT> commands;
	// Counts separators and foreign items too, and serves as the baseline: two removals must give
	// count - 2, and the reset the full count again.
	int count = GetMenuItemCount (sys);
	for (int i = 0; i < count; i++)
		if (UINT id = GetMenuItemID (sys, i); windowCommands.count (id))
			commands.push_back (id);
	EXPECT_EQ (commands, (std::vector<UINT> {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}));
	EXPECT_TRUE (RemoveMenu (sys, SC_MAXIMIZE, MF_BYCOMMAND));
	EXPECT_TRUE (RemoveMenu (sys, SC_RESTORE, MF_BYCOMMAND));
	EXPECT_EQ (GetMenuItemCount (GetSystemMenu (w, FALSE)), count - 2);
	EXPECT_EQ (GetSystemMenu (w, TRUE), nullptr);
	EXPECT_FALSE (IsMenu (sys));
	EXPECT_EQ (GetMenuItemCount (GetSystemMenu (w, FALSE)), count) << "a fresh copy";
	// Fetched while the window lives, so that its handle can be tested after the window is gone.
	HMENU again = GetSystemMenu (w, FALSE);
	DestroyWindow (w);
	EXPECT_FALSE (IsMenu (again));
}

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (WindowTest, PopupMenuTellsItsOwnerAndAnswersTheScriptedCommand)
{
	testing_::clearPopupMenus ();
	SampleMenu m;
	// The owner prepares the menu when it opens: Save becomes disabled.
	HWND owner = createWindow ("owner", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100), nullptr, 0,
	                           [&] (HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
		                           // The wParam of WM_INITMENUPOPUP is the menu about to open. The
		                           // test on m.file leaves edit and paste alone, which pass
		                           // through the same handler.
		                           if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU> (wp) == m.file)
			                           EnableMenuItem (m.file, 11, MF_BYCOMMAND | MF_GRAYED);
		                           return std::nullopt;
	                           });
	pump ();
	log ().clear ();
	// One answer is used per menu shown, in this order: 31 from edit, 11 refused because its owner
	// disables Save, then 10. The fourth menu finds none left and closes.
	testing_::answerPopupMenus ({31, 11, 10});
	// Special lies in paste below edit, so two pop-ups open and close, and the log has two
	// WM_INITMENUPOPUP and two WM_UNINITMENUPOPUP.
	EXPECT_EQ (TrackPopupMenu (m.edit, TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 50, 0, owner, nullptr), 31);
	EXPECT_EQ (log ().take (), (Log {"owner WM_ENTERMENULOOP", "owner WM_INITMENUPOPUP", "owner WM_MENUSELECT",
	                                 "owner WM_INITMENUPOPUP", "owner WM_MENUSELECT", "owner WM_MENUSELECT",
	                                 "owner WM_UNINITMENUPOPUP", "owner WM_UNINITMENUPOPUP", "owner WM_EXITMENULOOP"}));
	EXPECT_EQ (TrackPopupMenu (m.file, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0) << "Save was disabled by its owner";
	log ().clear ();
	EXPECT_TRUE (TrackPopupMenu (m.file, 0, 0, 0, 0, owner, nullptr));
	MSG msg;
	ASSERT_TRUE (PeekMessageW (&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "without TPM_RETURNCMD the choice is posted";
	// The low word is the command, and the high word 0 marks it as coming from a menu.
	EXPECT_EQ (msg.wParam, MAKEWPARAM (10, 0));
	EXPECT_FALSE (TrackPopupMenu (m.file, 0, 0, 0, 0, owner, nullptr)) << "nothing scripted: closed";
	EXPECT_FALSE (PeekMessageW (&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));

	std::vector<testing_::PopupMenuRecord> shown = testing_::popupMenus ();
	// The refused choice and the menu closed without an answer are recorded too, one record for
	// each of the four calls.
	ASSERT_EQ (shown.size (), 4u);
	EXPECT_EQ (shown[0].menu, m.edit);
	EXPECT_EQ (shown[0].owner, owner);
	EXPECT_EQ (shown[0].point.x, 40);
	EXPECT_EQ (shown[0].flags, (UINT) (TPM_RETURNCMD | TPM_RIGHTBUTTON));
	// Only edit's own two items are listed. Paste's items are reached through the subMenu handle,
	// not copied into this list.
	ASSERT_EQ (shown[0].items.size (), 2u);
	EXPECT_EQ (shown[0].items[1].text, u"Paste");
	EXPECT_EQ (shown[0].items[1].subMenu, m.paste);
	EXPECT_EQ (shown[1].items[2].state, (UINT) MF_GRAYED) << "recorded as its owner left it";

	// A handler answers instead, seeing what is shown.
	testing_::setPopupMenuHandler ([] (const testing_::PopupMenuRecord& r) { return r.items.front ().id; });
	EXPECT_EQ (TrackPopupMenuEx (m.file, TPM_RETURNCMD, 0, 0, owner, nullptr), 10);
	testing_::clearPopupMenus ();
	EXPECT_FALSE (TrackPopupMenu (m.file, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr)) << "an owner is needed";
	DestroyMenu (m.bar);
}
#endif

#ifndef _WIN32
// Stand-in only: scripted menus.
TEST_F (WindowTest, ChoosingFromTheMenuBarPostsTheCommand)
{
	SampleMenu m;
	// The bar is handed over at creation and belongs to the window from then on, so this test does
	// not destroy it.
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (0, 0, 300, 200), nullptr, 0, nullptr, u"Recorder",
	                       nullptr, m.bar);
	ASSERT_EQ (GetMenu (w), m.bar);
	pump ();
	log ().clear ();
	// The way to Plain leads through Edit and Paste: two pop-ups open, and there is one
	// WM_MENUSELECT more than the three items on the way.
	ASSERT_TRUE (testing_::chooseFromMenuBar (w, 30));
	EXPECT_EQ (log ().take (), (Log {"w WM_ENTERMENULOOP", "w WM_INITMENU", "w WM_MENUSELECT", "w WM_INITMENUPOPUP",
	                                 "w WM_MENUSELECT", "w WM_INITMENUPOPUP", "w WM_MENUSELECT", "w WM_MENUSELECT",
	                                 "w WM_UNINITMENUPOPUP", "w WM_UNINITMENUPOPUP", "w WM_EXITMENULOOP"}));
	// The command is posted, not sent. It is missing from the log above and arrives only when the
	// queue is pumped.
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_COMMAND}), (Log {"w WM_COMMAND"}));
	// Index 1 of the bar is Edit. Plain itself stays enabled, so the disabled menu above it is
	// what refuses the choice.
	EnableMenuItem (m.bar, 1, MF_BYPOSITION | MF_GRAYED);
	EXPECT_FALSE (testing_::chooseFromMenuBar (w, 30)) << "inside a disabled menu";
	EXPECT_FALSE (testing_::chooseFromMenuBar (w, 99));
}
#endif

#ifndef _WIN32
// Stand-in only: scripted message boxes.
TEST_F (WindowTest, MessageBoxAnswersItsDefaultButtonUnlessScripted)
{
	testing_::clearMessageBoxes ();
	struct Case
	{
		UINT type;
		int answer;
	};
	// MB_DEFBUTTON2 and 3 pick the second and third button in the order shown, so the third of
	// Yes, No, Cancel answers IDCANCEL. A fourth button does not exist for MB_YESNO, and the
	// answer falls back to the first, IDYES.
	const Case cases[] = {
		{MB_OK, IDOK},
		{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
		{MB_YESNOCANCEL, IDYES},
		{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
		{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
		{MB_RETRYCANCEL, IDRETRY},
		{MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
		{MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
		{MB_YESNO | MB_DEFBUTTON4, IDYES},
	};
	for (const Case& c : cases)
		EXPECT_EQ (MessageBoxW (nullptr, u"text", u"caption", c.type), c.answer) << c.type;
	// The button sets run from 0 to 6, so 7 is none of them.
	EXPECT_EQ (MessageBoxW (nullptr, u"text", nullptr, 7), 0);
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_INVALID_MSGBOX_STYLE);

	testing_::clearMessageBoxes ();
	// Two answers for three boxes: the last box finds none left and answers its default button,
	// OK.
	testing_::answerMessageBoxes ({IDNO, IDCANCEL});
	EXPECT_EQ (MessageBoxW (nullptr, u"Save?", nullptr, MB_YESNOCANCEL | MB_TOPMOST | MB_ICONEXCLAMATION), IDNO);
	EXPECT_EQ (MessageBoxW (nullptr, u"Again?", u"App", MB_YESNOCANCEL), IDCANCEL);
	EXPECT_EQ (MessageBoxW (nullptr, u"Done", u"App", MB_OK), IDOK);
	std::vector<testing_::MessageBoxRecord> shown = testing_::messageBoxes ();
	ASSERT_EQ (shown.size (), 3u);
	EXPECT_EQ (shown[0].text, u"Save?");
	// A null caption is shown, and recorded, as "Error".
	EXPECT_EQ (shown[0].caption, u"Error");
	EXPECT_EQ (shown[0].type, (UINT) (MB_YESNOCANCEL | MB_TOPMOST | MB_ICONEXCLAMATION));
	EXPECT_EQ (shown[1].caption, u"App");
	testing_::clearMessageBoxes ();
}
#endif

#ifndef _WIN32
// Stand-in only: scripted message boxes.
TEST_F (WindowTest, MessageBoxDisablesItsOwnerWhileItShows)
{
	testing_::clearMessageBoxes ();
	HWND owner = createWindow ("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (0, 0, 200, 100));
	// Starts as true so that only the handler, called while the owner is disabled, can turn it
	// false. The handler refers to this local, so it must not be called after the test ends.
	bool enabledDuring = true;
	testing_::setMessageBoxHandler ([&] (const testing_::MessageBoxRecord& r) {
		enabledDuring = IsWindowEnabled (r.owner) != FALSE;
		return IDRETRY;
	});
	log ().clear ();
	EXPECT_EQ (MessageBoxW (owner, u"Failed", u"App", MB_RETRYCANCEL), IDRETRY);
	EXPECT_FALSE (enabledDuring);
	EXPECT_TRUE (IsWindowEnabled (owner));
	// One message for disabling the owner and one for enabling it again.
	EXPECT_EQ (log ().takeOnly ({WM_ENABLE}), (Log {"owner WM_ENABLE", "owner WM_ENABLE"}));

	// An owner that was disabled stays so.
	EnableWindow (owner, FALSE);
	MessageBoxW (owner, u"Failed", u"App", MB_OK);
	EXPECT_FALSE (IsWindowEnabled (owner));
	// The handle names no window, so the call fails with 0 instead of showing a box without an
	// owner.
	EXPECT_EQ (MessageBoxW (reinterpret_cast<HWND> (0x7FFF0), u"x", u"y", MB_OK), 0) << "a stale owner";
	testing_::clearMessageBoxes ();
}
#endif
