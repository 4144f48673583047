#pragma once
// UMenuValue: an integer value whose possible values are the items of a menu,
// for option menus and pop-up selectors; buildMenu, the menu to show for any
// value; and UMenuValueRef, which brackets the showing of a menu.

#include "gui/app/uvalue.h"

class IPlugMenu;
class UMenu;
class UMenuItem;

// A menu value seen from outside the value classes. Shares the value's
// reference count.
class IMenuValue: public FUnknown
{
public:
	// No change message.
	virtual void setTagMode (bool state) = 0;
	virtual bool isTagMode () = 0;
	// The menu's item list; borrowed, null without a menu.
	virtual IPlugMenu* getMenuInterface () = 0;
	virtual void updateRange () = 0;
	virtual void beforePopup () = 0;

	static const FUID iid;
};

// The value is the selected item's position among the flat items of the menu
// (every item that is no sub-menu, sub-menus walked in place), or in tag
// mode the item's tag. The value holds one reference to its menu, which is
// never null. GUI thread only.
class UMenuValue: public UIntValue, public IMenuValue
{
public:
	DECLARE_CMCLASS (UMenuValue, UIntValue)

	enum MenuFlags : uint32
	{
		kTagMode = 1,
		kRefreshBeforePopup = 2,
		kPopupMessages = 4  // "MenuValueBeforePopup" and "MenuValueAfterPopup" to the owner
	};

	// Null makes an empty menu.
	UMenuValue (UMenu* menu, uint32 menuFlags);
	// Shares the menu.
	UMenuValue (const UMenuValue& other);
	~UMenuValue () override;
	CmObject* clone () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }

	// Shown is the menu's state between these two calls.
	void beforePopup () override;
	virtual void afterPopup ();

	// Keeps a reference on the menu (null: a new empty one), marks it as a
	// value's menu and takes its range.
	void setMenu (UMenu* newMenu);
	// Borrowed.
	UMenu* getMenu () const { return menu; }

	// Tags are not clamped to the range.
	int32 constrainValue (int32 v) override;
	// To the previous or next item that is no separator; nothing at the ends.
	void decrement () override;
	void increment () override;
	// The selected item's title; " - " for none and for a separator.
	void toString (String& text) override;
	// Selects the first flat item with exactly this title; no match changes
	// nothing (kResultFalse).
	tresult setText (const char16* text) override;

	// IMenuValue
	void setTagMode (bool state) override { setMenuFlag (kTagMode, state); }
	bool isTagMode () override { return (menuFlags & kTagMode) != 0; }
	IPlugMenu* getMenuInterface () override;
	void updateRange () override;

	bool isRefreshBeforePopup () const { return (menuFlags & kRefreshBeforePopup) != 0; }
	void setRefreshBeforePopup (bool state) { setMenuFlag (kRefreshBeforePopup, state); }
	bool hasPopupMessages () const { return (menuFlags & kPopupMessages) != 0; }
	void setPopupMessages (bool state) { setMenuFlag (kPopupMessages, state); }

	// The selected item (by tag or flat position); borrowed, null for none.
	UMenuItem* getSelectedItem ();
	// The text the selected item keeps besides its title (its name); null
	// when no item is selected.
	const String* getSelectedItemExtraText ();

	// The object when it is a menu value; null otherwise. No reference added.
	static UMenuValue* castToMenuValue (FUnknown* object);
	// Also the target of a value proxy when that is a menu value.
	static UMenuValue* castFrom (FUnknown* object);

private:
	void setMenuFlag (uint32 mask, bool state) { menuFlags = state ? (menuFlags | mask) : (menuFlags & ~mask); }
	// The flat position of the current value; -1 when no item has its tag.
	int32 currentPosition ();
	void step (int32 direction);
	void tellOwner (const char8* messageId);

	UMenu* menu = nullptr;
	uint32 menuFlags;
};

// The menu to show for a value: a menu value's own menu, otherwise a new menu
// with one command item per integer of the value's range (tag = the integer,
// handler = target, not owned). The caller receives a reference; null for a
// null value.
UMenu* buildMenu (UValue* value, CmObject* target, int32 columns, bool noCheckMark);

// Brackets the showing of a menu: beforePopup now, afterPopup when it goes.
class UMenuValueRef
{
public:
	explicit UMenuValueRef (UMenuValue* value);
	~UMenuValueRef ();

	UMenuValueRef (const UMenuValueRef&) = delete;
	UMenuValueRef& operator= (const UMenuValueRef&) = delete;

private:
	UMenuValue* value;
};
