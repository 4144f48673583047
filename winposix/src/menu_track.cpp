// Pop-up menus and the menu bar as a user works them: the menu loop's messages
// to the owner and the choice a test scripted.

#include "menu.h"

#include "display.h"
#include "menu_shown.h"

#include "winposix/testing.h"

#include <deque>
#include <functional>
#include <mutex>
#include <set>

namespace winposix {

namespace {

// Plays a menu session from a command id: the id is resolved to a path of steps through the menu
// tree, and the owner is sent the messages that walking this path would cause. TrackPopupMenuEx
// gets the id from the test script or from a menu really shown, while chooseFromMenuBar passes it
// in directly. The script has its own mutex, let go before a handler runs. Menus are read under
// UserLock, which is likewise released before the owner gets a message.
struct MenuScript
{
	std::mutex lock;
	// Used from the front, one for each menu tracked without a handler; when none is left the menu
	// counts as dismissed.
	std::deque<UINT> answers;
	// While set, this decides every scripted choice and the queued answers stay untouched.
	std::function<UINT (const testing::PopupMenuRecord&)> handler;
	std::vector<testing::PopupMenuRecord> shown;
};

MenuScript& menuScript ()
{
	static auto* s = new MenuScript;
	return *s;
}

// One step on the way to the chosen item: the menu and the item's index in it.
struct Step
{
	HMENU menu;
	UINT index;
	UINT flags;  // as WM_MENUSELECT reports them
	HMENU subMenu;
	UINT id;
};

UINT selectFlags (const MenuItem& item)
{
	// Highlight and mouse bits are always set, as if the pointer had reached the item. The only
	// caller skips disabled items first, so the grayed and disabled bits stay clear in its steps.
	UINT flags = (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE | MF_MOUSESELECT;
	if (item.type & MFT_OWNERDRAW)
		flags |= MF_OWNERDRAW;
	if (item.type & MFT_BITMAP)
		flags |= MF_BITMAP;
	if (item.subMenu)
		flags |= MF_POPUP;
	return flags;
}

bool enabled (const MenuItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

// Under the lock. The path to an enabled command item through enabled sub-menus.
bool pathTo (HMENU menu, UINT command, std::vector<Step>& path, std::set<HMENU>& seen)
{
	Menu* m = lookupMenu (menu);
	// A menu already visited is not searched again, which ends the recursion if a sub-menu leads
	// back to its parent.
	if (!m || !seen.insert (menu).second)
		return false;
	// Depth first in item order, so of two enabled items with the same id the earlier one is
	// taken.
	for (UINT i = 0; i < m->items.size (); i++)
	{
		const MenuItem& item = m->items[i];
		if (!enabled (item) || (item.type & MFT_SEPARATOR))
			continue;
		path.push_back ({menu, i, selectFlags (item), item.subMenu, item.id});
		// An item with a sub-menu is never matched by its own id, only searched through. On
		// success the steps stay in place, outermost first; on failure the pop below undoes this
		// one.
		if (item.subMenu ? pathTo (item.subMenu, command, path, seen) : item.id == command)
			return true;
		path.pop_back ();
	}
	return false;
}

std::vector<Step> resolve (HMENU menu, UINT command)
{
	std::vector<Step> path;
	// 0 stands for "nothing chosen", so an item whose id is 0 cannot be picked.
	if (!command)
		return path;
	UserLock lock;
	std::set<HMENU> seen;
	if (!pathTo (menu, command, path, seen))
		path.clear ();
	return path;
}

testing::PopupMenuRecord snapshot (HMENU menu, UINT flags, POINT point, HWND owner)
{
	testing::PopupMenuRecord record {menu, flags, point, owner, {}};
	UserLock lock;
	if (Menu* m = lookupMenu (menu))
		for (const MenuItem& item : m->items)
			record.items.push_back ({item.id, item.type, item.state, item.text, item.subMenu});
	return record;
}

UINT scriptedChoice (const testing::PopupMenuRecord& record)
{
	std::function<UINT (const testing::PopupMenuRecord&)> handler;
	{
		MenuScript& s = menuScript ();
		std::lock_guard<std::mutex> guard (s.lock);
		// Recorded before the answer is known, so a dismissed menu appears in the list too.
		s.shown.push_back (record);
		if (!s.handler)
		{
			if (s.answers.empty ())
				return 0;
			UINT answer = s.answers.front ();
			s.answers.pop_front ();
			return answer;
		}
		handler = s.handler;
	}
	// Called on a copy and without the mutex, so the handler may itself queue answers or replace
	// the handler without deadlock.
	return handler (record);
}

// With nothing scripted while the windows are on a display, a person chooses.
bool leftToPerson ()
{
	MenuScript& s = menuScript ();
	std::lock_guard<std::mutex> guard (s.lock);
	return !s.handler && s.answers.empty () && display::active ();
}

void remember (const testing::PopupMenuRecord& record)
{
	MenuScript& s = menuScript ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.shown.push_back (record);
}

// The menu loop around a choice. `choose` is asked once the owner has prepared
// the menu; answers the chosen command or 0.
UINT menuLoop (HWND owner, HMENU menu, bool popup, const std::function<UINT ()>& choose)
{
	SendMessageW (owner, WM_ENTERMENULOOP, popup ? TRUE : FALSE, 0);
	if (!popup)
		SendMessageW (owner, WM_INITMENU, reinterpret_cast<WPARAM> (menu), 0);
	else
		SendMessageW (owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM> (menu), MAKELPARAM (0, FALSE));
	// The choice is resolved only after the owner handled the init message, so an item it has just
	// grayed gives an empty path and the result 0.
	std::vector<Step> path = resolve (menu, choose ());
	std::vector<HMENU> opened;
	if (popup)
		opened.push_back (menu);
	for (const Step& step : path)
	{
		// An item that opens a sub-menu is reported by position, a command by id: the third item
		// with a sub-menu gives 2 in the low word.
		WPARAM what = MAKEWPARAM (step.subMenu ? step.index : step.id, step.flags);
		SendMessageW (owner, WM_MENUSELECT, what, reinterpret_cast<LPARAM> (step.menu));
		if (step.subMenu)
		{
			SendMessageW (owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM> (step.subMenu), MAKELPARAM (step.index, FALSE));
			opened.push_back (step.subMenu);
		}
	}
	// Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
	SendMessageW (owner, WM_MENUSELECT, MAKEWPARAM (0, 0xFFFF), 0);
	// Innermost menu first, the reverse of the order in which they opened.
	for (auto it = opened.rbegin (); it != opened.rend (); ++it)
		SendMessageW (owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM> (*it), 0);
	SendMessageW (owner, WM_EXITMENULOOP, popup ? TRUE : FALSE, 0);
	if (path.empty ())
		return 0;
	// The owner may have changed the item while the menu was open.
	std::vector<Step> still = resolve (menu, path.back ().id);
	// Only the id is looked up again; the item may have moved elsewhere in the menu and still
	// counts.
	return still.empty () ? 0 : path.back ().id;
}

} // namespace

} // namespace winposix

using namespace winposix;

BOOL TrackPopupMenuEx (HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
	{
		UserLock lock;
		if (!findMenu (menu) || !findWindow (owner))
			return FALSE;
	}
	// The menu takes the mouse while it is open.
	if (GetCapture ())
		ReleaseCapture ();
	UINT chosen = 0;
	if (leftToPerson ())
		chosen = trackPopupMenuShown (owner, menu, flags, {x, y}, [&] { remember (snapshot (menu, flags, {x, y}, owner)); });
	else
		chosen = menuLoop (owner, menu, true, [&] { return scriptedChoice (snapshot (menu, flags, {x, y}, owner)); });
	// The caller gets the id itself and no WM_COMMAND is posted: choosing id 40 returns 40 here,
	// but TRUE without this flag.
	if (flags & TPM_RETURNCMD)
		return static_cast<BOOL> (chosen);
	if (chosen && !(flags & TPM_NONOTIFY))
		PostMessageW (owner, WM_COMMAND, MAKEWPARAM (chosen, 0), 0);
	return chosen ? TRUE : FALSE;
}

BOOL TrackPopupMenu (HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
	return TrackPopupMenuEx (menu, flags, x, y, owner, nullptr);
}

namespace winposix::testing {

void answerPopupMenus (std::vector<UINT> commands)
{
	MenuScript& s = menuScript ();
	std::lock_guard<std::mutex> guard (s.lock);
	// Appended, so answers left from an earlier call are used up first.
	s.answers.insert (s.answers.end (), commands.begin (), commands.end ());
}

void setPopupMenuHandler (std::function<UINT (const PopupMenuRecord&)> handler)
{
	MenuScript& s = menuScript ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.handler = std::move (handler);
}

std::vector<PopupMenuRecord> popupMenus ()
{
	MenuScript& s = menuScript ();
	std::lock_guard<std::mutex> guard (s.lock);
	return s.shown;
}

void clearPopupMenus ()
{
	MenuScript& s = menuScript ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.shown.clear ();
	s.answers.clear ();
	s.handler = nullptr;
}

bool chooseFromMenuBar (HWND window, UINT command)
{
	HMENU bar = GetMenu (window);
	// Checked before the loop starts, so an unknown or disabled command sends the window no
	// messages.
	if (!bar || resolve (bar, command).empty ())
		return false;
	UINT chosen = menuLoop (window, bar, false, [command] { return command; });
	// The window may still have disabled the command while handling the loop's messages.
	if (!chosen)
		return false;
	PostMessageW (window, WM_COMMAND, MAKEWPARAM (chosen, 0), 0);
	return true;
}

} // namespace winposix::testing
