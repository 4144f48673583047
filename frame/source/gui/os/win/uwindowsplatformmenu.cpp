/*
 * Mirrors framework menus in native Windows menus. createPlatformMenu makes a bar or a pop-up;
 * entries are inserted by position and afterwards found by the item's id, which is also the native
 * command id. Insertion and title updates share buildItemTitle. An entry with an icon and no
 * native sub-menu is drawn by the owner window, so it carries the icon's pointer while keepIcon
 * holds a reference. The row count for column menus is one value shared by all menus.
 */
#include "gui/os/win/uwindowsplatformmenu.h"

#include "base/fgeometry.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/uctrler.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/languagesettings.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platforminfo.h"

#include <algorithm>
#include <string>

constinit const FUID IPlatformMenu::iid (0x445C4CC0, 0x46F34E41, 0xA8F909E2, 0x181DF7E4);

namespace {

constexpr uint32 kColumnMenu = 0x4;  // the menu breaks long lists into columns

int32 columnRows = -1;  // not worked out yet

// Japanese, Chinese and Korean show the mnemonic after the title.
bool doubleByteLanguage ()
{
	int32 index = LanguageSettings::instance ()->getUILanguageIndex ();
	return index == 3 || index == 9 || index == 17;
}

// The key command as the user reads it: modifier texts and the key's name.
std::u16string keyText (const UKeyCode& key)
{
	String text;
	key.toString (text, true);
	return text.isEmpty () ? std::u16string () : std::u16string (text.text16 ());
}

HWND windowHandle (UWindow* window)
{
	return window ? window->getNativeHandle () : frameWindow;
}

UINT stateOf (UMenuItem* item, bool defaultForIcon)
{
	// With defaultForIcon, a checked item that has an icon gets the default state, which Windows
	// shows in bold, in place of a check mark.
	UINT state = item->isEnabled () ? 0 : MFS_DISABLED;
	if (item->isChecked ())
		state |= defaultForIcon && item->getIcon () ? MFS_DEFAULT : MFS_CHECKED;
	return state;
}

} // namespace

// The order matters: title ampersands are doubled before the mnemonic is marked, or the marker
// would be doubled too. The title "Cut & Paste" with the mnemonic P becomes "Cut && &Paste", and a
// shortcut follows after the tab.
void buildItemTitle (UMenuItem* item, String& out)
{
	std::u16string text;
	for (const char16* c = item->getTitle ().text16 (); c && *c; c++)
	{
		text += *c;
		if (*c == u'&')
			text += u'&';
	}
	UMenu* menu = item->getParentMenu ();
	char16 mnemonic = item->getMnemonic ();
	if (mnemonic && !(menu && menu->hasFlag (UMenuItem::kNoMnemonics)))
	{
		if (doubleByteLanguage ())
		{
			text += u"(&";
			text += mnemonic;
			text += u')';
		}
		else
		{
			// The first occurrence that is no doubled ampersand of ours.
			for (size_t i = 0; i < text.size (); i++)
			{
				if (text[i] == u'&')
				{
					// Together with the loop's own step this passes both halves of the pair.
					i++;
					continue;
				}
				// The comparison is exact: a mnemonic in the other case, or one the title lacks,
				// leaves the text unmarked.
				if (text[i] == mnemonic)
				{
					text.insert (i, 1, u'&');
					break;
				}
			}
		}
	}
	UKeyCode key;
	if (item->getKeyCode (key))
	{
		std::u16string shortcut = keyText (key);
		if (!shortcut.empty ())
		{
			text += u'\t';
			text += shortcut;
		}
	}
	out = text.c_str ();
}

IPlatformMenu* createPlatformMenu (CmObject* menu)
{
	if (!menu)
		return nullptr;
	if (menu->isKindOf (UMenuBar::classID ()))
	{
		HMENU bar = CreateMenu ();
		return bar ? new UWindowsPlatformMenu (bar) : nullptr;
	}
	HMENU popup = CreatePopupMenu ();
	if (!popup)
		return nullptr;
	auto* made = new UWindowsPlatformMenu (popup);
	MENUINFO info {};
	info.cbSize = sizeof info;
	info.fMask = MIM_STYLE | MIM_MENUDATA;
	// Check marks and bitmaps share one column. The menu data holds the address as a
	// UWindowsPlatformMenu, so whoever reads it back must cast to that type and not to a base.
	info.dwStyle = MNS_CHECKORBMP;
	info.dwMenuData = reinterpret_cast<ULONG_PTR> (made);
	SetMenuInfo (popup, &info);
	return made;
}

UWindowsPlatformMenu::UWindowsPlatformMenu (HMENU menu) : menuHandle (menu) {}

UWindowsPlatformMenu::~UWindowsPlatformMenu ()
{
	// The entries go before the icons they point to are released.
	if (menuHandle)
		DestroyMenu (menuHandle);
	for (auto& kept : keptIcons)
		kept.second->release ();
}

void UWindowsPlatformMenu::keepIcon (UINT id, CmObject* icon)
{
	// Referenced before the old icon is released: when the same icon is passed again, the other
	// order could drop its last reference.
	if (icon)
		icon->addRef ();
	auto at = std::find_if (keptIcons.begin (), keptIcons.end (), [id] (const auto& kept) { return kept.first == id; });
	if (at != keptIcons.end ())
	{
		at->second->release ();
		if (icon)
			at->second = icon;
		else
			keptIcons.erase (at);
	}
	else if (icon)
		keptIcons.emplace_back (id, icon);
}

tresult UWindowsPlatformMenu::queryInterface (const uint8* iid, void** obj)
{
	if (IPlatformMenu::iid == iid)
	{
		*obj = static_cast<IPlatformMenu*> (this);
		addRef ();
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

HMENU UWindowsPlatformMenu::handleOf (IPlatformMenu* menu)
{
	// A null pointer or a platform menu of another class gives null, and insertItem then adds the
	// entry without a native sub-menu.
	auto* own = dynamic_cast<UWindowsPlatformMenu*> (menu);
	return own ? own->menuHandle : nullptr;
}

int32 UWindowsPlatformMenu::getMenuColumnRows ()
{
	if (columnRows >= 0)
		return columnRows;
	IPlatformInfo* info = PlatformInfo::instance ();
	int32 lowest = 0;
	for (int32 i = 0; i < info->getMonitorCount (); i++)
	{
		Rect work;
		if (!info->getMonitorRect (i, true, work) || work.getHeight () <= 100)
			continue;
		// Zero stands for no area taken yet. The smallest area wins, so that a column suits the
		// lowest monitor too.
		if (lowest == 0 || work.getHeight () < lowest)
			lowest = work.getHeight ();
	}
	int32 lineHeight = GetSystemMetrics (SM_CYMENU);
	// Zero is a finished answer as well, unlike -1, and insertItem then sets no breaks for column
	// menus. A lowest area of 1040 and a line height of 20 give 52 rows.
	columnRows = lowest > 0 && lineHeight > 0 ? lowest / lineHeight : 0;
	return columnRows;
}

void UWindowsPlatformMenu::resetMenuColumnRows ()
{
	columnRows = -1;
}

void UWindowsPlatformMenu::attach (UWindow* window)
{
	SetMenu (windowHandle (window), menuHandle);
}

void UWindowsPlatformMenu::detach (UWindow* window)
{
	SetMenu (windowHandle (window), nullptr);
}

void UWindowsPlatformMenu::redraw (UWindow* window)
{
	DrawMenuBar (windowHandle (window));
}

bool UWindowsPlatformMenu::insertItem (UMenuItem* item, int32 position, int32)
{
	if (!item || !menuHandle)
		return false;
	MENUITEMINFOW info {};
	info.cbSize = sizeof info;
	info.fMask = MIIM_STATE | MIIM_ID;
	info.wID = item->getId ();
	info.fState = stateOf (item, true);
	String title;
	if (item->isSeparator ())
	{
		info.fMask |= MIIM_FTYPE;
		info.fType = MFT_SEPARATOR;
	}
	else
	{
		buildItemTitle (item, title);
		info.fMask |= MIIM_STRING;
		info.dwTypeData = const_cast<LPWSTR> (asWCHAR (title.text16 ()));
		info.cch = static_cast<UINT> (title.length ());
	}
	UMenu* subMenu = item->getSubMenu ();
	HMENU subHandle = subMenu ? handleOf (subMenu->getPlatformMenu ()) : nullptr;
	if (subHandle)
	{
		info.fMask |= MIIM_SUBMENU;
		info.hSubMenu = subHandle;
	}
	else if (CmObject* icon = item->getIcon ())
	{
		// The owner window measures and draws it.
		info.fMask |= MIIM_BITMAP | MIIM_DATA;
		// With this value Windows asks the owner window to measure and draw the bitmap and passes
		// the item data along, which is how the icon gets there.
		info.hbmpItem = HBMMENU_CALLBACK;
		info.dwItemData = reinterpret_cast<ULONG_PTR> (icon);
	}
	UMenu* menu = item->getParentMenu ();
	bool breakColumn = false;
	if (menu && menu->hasFlag (kColumnMenu))
	{
		int32 rows = getMenuColumnRows ();
		// With 52 rows, the entries at positions 52 and 104 start new columns; position 0 needs no
		// break.
		breakColumn = rows >= 1 && position >= 1 && position % rows == 0;
	}
	else
		breakColumn = !subMenu && item->hasFlag (UMenuItem::kColumnBreak);
	if (breakColumn)
	{
		info.fMask |= MIIM_FTYPE;
		// Added to the type already set, so a separator that starts a column stays a separator.
		info.fType |= MFT_MENUBREAK;
	}
	if (!InsertMenuItemW (menuHandle, static_cast<UINT> (position), TRUE, &info))
		return false;
	// Done only after the insertion succeeded, so a failed one leaves no reference behind. The
	// mask tells whether the entry really carries the icon.
	keepIcon (info.wID, (info.fMask & MIIM_DATA) ? item->getIcon () : nullptr);
	return true;
}

bool UWindowsPlatformMenu::removeItem (UMenuItem* item, int32)
{
	// RemoveMenu detaches a sub-menu without destroying it, so the handle held by the sub-menu's
	// own platform object stays valid.
	if (!item || !RemoveMenu (menuHandle, item->getId (), MF_BYCOMMAND))
		return false;
	keepIcon (item->getId (), nullptr);
	return true;
}

void UWindowsPlatformMenu::refreshItem (UMenuItem* item)
{
	if (!item || item->isSeparator () || item->getSubMenu ())
		return;
	CmObject* icon = item->getIcon ();
	MENUITEMINFOW info {};
	info.cbSize = sizeof info;
	info.fMask = MIIM_BITMAP | MIIM_DATA;
	info.hbmpItem = icon ? HBMMENU_CALLBACK : nullptr;
	info.dwItemData = reinterpret_cast<ULONG_PTR> (icon);
	// The entry switches over before the old icon is released. If the call fails, the entry and
	// the kept reference both stay with the old icon.
	if (SetMenuItemInfoW (menuHandle, item->getId (), FALSE, &info))
		keepIcon (item->getId (), icon);
}

UMenuItem* UWindowsPlatformMenu::trackPopup (UMenu* menu, const UPoint& where, int32)
{
	if (!menu)
		return nullptr;
	// The call then returns the chosen id itself, with 0 for a dismissal.
	UINT flags = TPM_RETURNCMD;
	if (gController && gController->getMouseButtons () == 4)
		flags |= TPM_RIGHTBUTTON;
	// Tracking a menu takes the mouse capture away, so the holder is noted here and gets it back
	// afterwards.
	HWND captured = GetCapture ();
	UINT chosen = static_cast<UINT> (
	    TrackPopupMenu (menuHandle, flags, where.point.x, where.point.y, 0, frameWindow, nullptr));
	UMenuItem* item = chosen ? menu->findItemById (chosen) : nullptr;
	// The click that closed the menu reaches no window.
	MSG pending;
	while (PeekMessageW (&pending, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE))
		;
	if (captured)
		SetCapture (captured);
	return item;
}

void UWindowsPlatformMenu::setDefaultItem (int32, uint32 position)
{
	// TRUE makes the number a position; the entry updates in this class pass FALSE and go by id.
	SetMenuDefaultItem (menuHandle, position, TRUE);
}

bool UWindowsPlatformMenu::updateItem (UMenuItem* item, int32 change)
{
	if (!item)
		return false;
	MENUITEMINFOW info {};
	info.cbSize = sizeof info;
	String title;
	switch (change)
	{
		case UMenuItem::kTitleChanged:
		case UMenuItem::kMnemonicChanged:
		case UMenuItem::kKeyChanged:
			buildItemTitle (item, title);
			info.fMask = MIIM_STRING;
			info.dwTypeData = const_cast<LPWSTR> (asWCHAR (title.text16 ()));
			info.cch = static_cast<UINT> (title.length ());
			return SetMenuItemInfoW (menuHandle, item->getId (), FALSE, &info) != FALSE;
		case UMenuItem::kEnabledChanged:
		case UMenuItem::kCheckedChanged:
			info.fMask = MIIM_STATE;
			// MIIM_STATE replaces the whole state, so the enabled and checked parts are both given
			// even though only one changed.
			info.fState = stateOf (item, false);
			return SetMenuItemInfoW (menuHandle, item->getId (), FALSE, &info) != FALSE;
		case UMenuItem::kHiddenChanged:
			return false;
		default:
			// False would tell the caller to carry the change out itself, so other changes count
			// as done without touching the native entry.
			return true;
	}
}
