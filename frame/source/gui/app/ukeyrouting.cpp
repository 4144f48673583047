#include "gui/app/ukeyrouting.h"

#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenubar.h"

#include <vector>

namespace {

// Holds one reference while a view is asked, so that a view that closes its
// window from the key handler is still there to ask for its parent.
class ViewHold
{
public:
	explicit ViewHold (UView* v) : view (v) { view->addRef (); }
	~ViewHold () { view->release (); }
	ViewHold (const ViewHold&) = delete;
	ViewHold& operator= (const ViewHold&) = delete;

private:
	UView* view;
};

// The view under the mouse and its ancestors, nearest first, for modifier
// keys only: a view can change its cursor on Ctrl before the focus view sees
// the key.
bool offerToViewsUnderMouse (const UKeyCode& key, bool down)
{
	if (!isModifierOnlyKey (key) || !gDesktop)
		return false;
	UWindow* window = gDesktop->getMouseWindow ();
	UPoint where;
	if (!window || !window->getMousePosition (where))
		return false;
	for (UView* view = window->findViewAt (where, true); view;)
	{
		ViewHold hold (view);
		if (down ? view->onKeyDown (key) : view->onKeyUp (key))
			return true;
		view = view->getParent ();
	}
	return false;
}

// A copy, so that a handler may add or remove handlers while it is called.
bool offerToKeyHandlers (TArray<IKeyHandler*>& handlers, const UKeyCode& key, bool down)
{
	std::vector<IKeyHandler*> list;
	list.reserve (static_cast<size_t> (handlers.getCount ()));
	for (int32 i = 0; i < handlers.getCount (); i++)
		list.push_back (handlers.at (i));
	for (IKeyHandler* handler : list)
		if (down ? handler->onKeyDown (key) : handler->onKeyUp (key))
			return true;
	return false;
}

bool offerToFrontWindow (int32 type, const UKeyCode& key, bool down)
{
	UWindow* window = gDesktop ? gDesktop->findWindowByType (type) : nullptr;
	if (!window)
		return false;
	ViewHold hold (window);
	return down ? window->onKeyDown (key) : window->onKeyUp (key);
}

constexpr char16 kShiftName[] = u"Shift";
constexpr char16 kAltName[] = u"Alt";
constexpr char16 kCtrlName[] = u"Ctrl";
constexpr char16 kMetaName[] = u"Meta";
constexpr char16 kOptionName[] = u"Option";
constexpr char16 kCommandName[] = u"Command";
constexpr char16 kControlName[] = u"Control";
constexpr char16 kSeparator = u'+';

bool containsText (const char16* text, const char16* word)
{
	for (const char16* start = text; *start; start++)
	{
		const char16* a = start;
		const char16* b = word;
		while (*a && *b && *a == *b)
		{
			a++;
			b++;
		}
		if (!*b)
			return true;
	}
	return false;
}

// "Shift+Ctrl+Alt+Meta" and its terminating zero.
char16 modifierText[20];

} // namespace

uint32 packKeyCode (const UKeyCode& key)
{
	return static_cast<uint32> (key.modifiers) << 24 | static_cast<uint32> (key.virtualKey) << 16 | key.character;
}

UKeyCode unpackKeyCode (uint32 packed)
{
	return UKeyCode (static_cast<char16> (packed & 0xFFFF), static_cast<uint8> ((packed >> 16) & 0xFF),
	                 static_cast<uint8> (packed >> 24));
}

bool isModifierOnlyKey (const UKeyCode& key)
{
	return key.character == 0
	       && (key.virtualKey == kKeyShift || key.virtualKey == kKeyControl || key.virtualKey == kKeyAlt);
}

uint32 parseModifiers (const char16* text)
{
	if (!text)
		return 0;
	uint32 bits = 0;
	if (containsText (text, kShiftName))
		bits |= UKeyCode::kShift;
	// The alternative name counts only when the primary one is absent; either
	// sets the same bit.
	if (containsText (text, kAltName) || containsText (text, kOptionName))
		bits |= UKeyCode::kAlt;
	if (containsText (text, kCtrlName) || containsText (text, kCommandName))
		bits |= UKeyCode::kControl;
	if (containsText (text, kMetaName) || containsText (text, kControlName))
		bits |= UKeyCode::kMeta;
	return bits;
}

const char16* modifiersToText (uint32 bits)
{
	static constexpr struct
	{
		uint32 bit;
		const char16* name;
	} order[] = {{UKeyCode::kShift, kShiftName},
	             {UKeyCode::kControl, kCtrlName},
	             {UKeyCode::kAlt, kAltName},
	             {UKeyCode::kMeta, kMetaName}};
	int32 length = 0;
	for (const auto& entry : order)
	{
		if (!(bits & entry.bit))
			continue;
		if (length > 0)
			modifierText[length++] = kSeparator;
		for (const char16* c = entry.name; *c; c++)
			modifierText[length++] = *c;
	}
	modifierText[length] = 0;
	return modifierText;
}

//------------------------------------------------------------------------------
// The routing
//------------------------------------------------------------------------------
bool UController::onKeyDown (const UKeyCode& key)
{
	currentKey = key;
	if (UEventHandlerRegistry::dispatcher && UEventHandlerRegistry::dispatcher->onKeyDown (key))
		return true;
	if (offerToKeyHandlers (keyHandlers, key, true))
		return true;
	if (offerToViewsUnderMouse (key, true))
		return true;
	if (gDesktop)
	{
		if (UView* focus = gDesktop->getFocusView ())
		{
			ViewHold hold (focus);
			if (focus->onKeyDown (key))
				return true;
		}
		if (gDesktop->handleNavigationKey (key))
			return true;
	}
	if (offerToFrontWindow (UWindow::kModal, key, true) || offerToFrontWindow (UWindow::kPopup, key, true))
		return true;
	// A modal run keeps the key from the document window and its menus.
	if (gDesktop && gDesktop->isInModalState () && gApplication)
		return gApplication->handleKeyCommand (key);
	if (UWindow* document = gDesktop ? gDesktop->findWindowByType (UWindow::kDocument) : nullptr)
	{
		ViewHold hold (document);
		if (document->onKeyDown (key))
			return true;
		if (UMenuBar* bar = document->getMenuBar ())
			if (bar->findShortcut (key))
				return true;
	}
	if (offerToFrontWindow (UWindow::kFullScreen, key, true))
		return true;
	return gApplication ? gApplication->handleKeyCommand (key) : false;
}

bool UController::onKeyUp (const UKeyCode& key)
{
	currentKey = UKeyCode ();
	if (UEventHandlerRegistry::dispatcher && UEventHandlerRegistry::dispatcher->onKeyUp (key))
		return true;
	if (offerToKeyHandlers (keyHandlers, key, false))
		return true;
	if (offerToViewsUnderMouse (key, false))
		return true;
	if (gDesktop)
		if (UView* focus = gDesktop->getFocusView ())
		{
			ViewHold hold (focus);
			if (focus->onKeyUp (key))
				return true;
		}
	// Key-ups reach neither the navigation, the menus, the full-screen window
	// nor the application's key commands.
	return offerToFrontWindow (UWindow::kModal, key, false) || offerToFrontWindow (UWindow::kPopup, key, false)
	       || offerToFrontWindow (UWindow::kDocument, key, false);
}
