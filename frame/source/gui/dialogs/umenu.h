#pragma once
// The menu tree: UMenuItem, the menu UMenu (an item holding items, so that a
// menu can be a sub-menu of another), the command item UCommandMenuItem and
// the plug-in interfaces through which components see items and menus.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "gui/dialogs/ukeycode.h"

#include <vector>

class CmObjectFilter;
class GCommand;
class FSortedAttributeTable;
class IPlatformMenu;
class IPlugMenu;
class IPlugMenuTarget;
class UMenu;
class UPoint;

// A menu item seen from a component. Shares the item's reference count.
class IPlugMenuItem: public FUnknown
{
public:
	enum Type : int32
	{
		kPlain = 0,
		kSubMenu = 1,
		kSeparator = 2
	};
	enum State : int32
	{
		kStateEnabled = 1,
		kStateChecked = 2
	};

	virtual int32 getType () = 0;
	// Valid until the title changes.
	virtual const char16* getTitleText () = 0;
	virtual tresult setTitleText (const char16* title) = 0;
	// Borrowed; null when the parent is no menu.
	virtual IPlugMenu* getParentPlugMenu () = 0;
	virtual int32 getState () = 0;
	virtual tresult setState (int32 state) = 0;
	virtual int32 getTag () = 0;
	virtual tresult setTag (int32 tag) = 0;
	// The item owns a wrapper around the target; null clears the handler.
	virtual tresult setTarget (IPlugMenuTarget* target) = 0;
	// Borrowed; null when the handler is no component's target.
	virtual IPlugMenuTarget* getTarget () = 0;

	static const FUID iid;
};

// A menu seen from a component, its items by position and in flat order.
// Items handed out are borrowed.
class IPlugMenu: public FUnknown
{
public:
	// A null item inserts a separator; a negative index appends. The menu
	// keeps the caller's reference. The menu itself or one of its parents is
	// refused (kInvalidArgument).
	virtual tresult insertPlugItem (IPlugMenuItem* item, int32 index) = 0;
	// UMenu::addCommand without title, tag or icon; null for empty names.
	virtual IPlugMenuItem* addCommand (const char8* category, const char8* name, int32 index) = 0;
	virtual tresult removePlugItem (IPlugMenuItem* item) = 0;
	virtual tresult removeAllPlugItems () = 0;
	virtual IPlugMenuItem* findPlugItem (int32 tag) = 0;
	virtual int32 countPlugItems () = 0;
	virtual IPlugMenuItem* getPlugItem (int32 index) = 0;
	virtual int32 countFlatPlugItems () = 0;
	virtual IPlugMenuItem* getFlatPlugItem (int32 index) = 0;
	// -1 when not found.
	virtual int32 getFlatPlugIndex (IPlugMenuItem* item) = 0;

	static const FUID iid;
};

// A menu shown as a pop-up by a component.
class IPlugPopupMenu: public FUnknown
{
public:
	// UMenu::popup at the screen point; the chosen item is performed.
	// kResultOk when an item was chosen, kResultFalse when none was.
	virtual tresult popUp (int32 x, int32 y, int32 checkIndex, int32* outTag, int32 preselectTag) = 0;

	static const FUID iid;
};

// Implemented by a component: told when its item is chosen and asked for its
// state before the menu opens.
class IPlugMenuTarget: public FUnknown
{
public:
	virtual tresult execute (IPlugMenuItem* item) = 0;
	// 0 enables, kNotImplemented keeps the state, anything else disables.
	virtual tresult update (IPlugMenuItem* item) = 0;

	static const FUID iid;
};

// An item of a menu. Identity object, reference counted; the menu it was
// inserted into holds one reference and is its parent (not counted).
// GUI thread only. Every item takes a process-wide id, given back when it goes.
class UMenuItem: public CmObject, public IPlugMenuItem
{
public:
	DECLARE_CMCLASS (UMenuItem, CmObject)

	enum Flags : uint32
	{
		kEnabled = 0x1,
		kChecked = 0x2,
		kColumnBreak = 0x4,
		kHidden = 0x8,
		kLocked = 0x10,
		kPresent = 0x20,
		kFixedState = 0x40,
		kCannotDisable = 0x80,
		kNoCleanUp = 0x100,
		kFixedVisibility = 0x200,
		kNoMnemonics = 0x400,
		kOwnsHandler = 0x800
	};

	// What changed, for the native menu.
	enum Change : int32
	{
		kTitleChanged = 0,
		kEnabledChanged = 1,
		kCheckedChanged = 2,
		kMnemonicChanged = 3,
		kKeyChanged = 4,
		kHiddenChanged = 5
	};

	// Enabled unless flags hold kFixedState; the icon gains a reference.
	UMenuItem (const char16* title, uint32 flags, CmObject* icon);
	// Shares id, parent and icon with the source; used by clones only.
	UMenuItem (const UMenuItem& other);
	~UMenuItem () override;

	// FUnknown: IPlugMenuItem, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	virtual bool isSeparator () const { return false; }
	virtual UMenu* getSubMenu () { return nullptr; }
	// Ignored for a disable request while kCannotDisable is set without kLocked.
	virtual void setEnabled (bool state);
	virtual void setChecked (bool /*state*/) {}
	virtual CmObject* getIcon () const { return icon; }
	virtual void setIcon (CmObject* newIcon);
	virtual bool setHandler (CmObject* /*handler*/, bool /*owned*/) { return false; }
	virtual CmObject* getHandler () const { return nullptr; }
	virtual void setKeyCode (const UKeyCode& /*key*/) {}
	virtual bool getKeyCode (UKeyCode& /*key*/) const { return false; }
	// The enabled state the item should have as its menu opens.
	virtual bool updateState () = 0;
	// Performs the item.
	virtual bool select () { return false; }
	virtual void realize () = 0;
	virtual void unrealize () = 0;

	const String& getTitle () const { return title; }
	const String& getName () const { return name; }
	void setName (const char8* text) { name.assign (text ? text : ""); }
	// The name equals the text ignoring case; an item without a name goes by
	// its title's untranslated key, else its title.
	bool hasName (const char8* text) const;
	// "/MainMenu/File/Open": the names up to the top menu; true when that
	// menu is one of a menu bar. Names still empty are derived and kept.
	bool getPath (String& path);
	// A title above 100 characters keeps its first 96 and gets "...".
	void setTitle (const char16* text);
	char16 getMnemonic () const { return mnemonic; }
	void setMnemonic (char16 c);
	// Ignored with kFixedVisibility.
	void setHidden (bool state);
	// Tells the native menu of a change; true when nothing needed telling.
	bool sendChange (int32 change);
	uint32 getId () const { return id; }
	uint32 getFlags () const { return flags; }
	bool hasFlag (uint32 mask) const { return (flags & mask) != 0; }
	// The bit alone: the native menu is not told.
	void setFlag (uint32 mask, bool state) { flags = state ? (flags | mask) : (flags & ~mask); }
	bool isEnabled () const { return hasFlag (kEnabled); }
	bool isChecked () const { return hasFlag (kChecked); }
	bool isHidden () const { return hasFlag (kHidden); }

	CmObject* getParent () const { return parent; }
	void setParent (CmObject* newParent) { parent = newParent; }
	// The parent when it is a menu.
	UMenu* getParentMenu () const;
	// Unchecks every item of the parent menu, then checks this one.
	void setCheckedExclusive ();
	// -1 when the parent is no menu.
	int32 getIndexInParent () const;
	// True when this item or a menu up its parents has kFixedState.
	bool hasFixedState () const;
	FSortedAttributeTable& useAttributes ();

	// The item behind a component's item interface; null for a foreign one.
	static UMenuItem* fromInterface (FUnknown* unknown);

	// IPlugMenuItem
	int32 getType () override;
	const char16* getTitleText () override { return title.text16 (); }
	tresult setTitleText (const char16* text) override;
	IPlugMenu* getParentPlugMenu () override;
	int32 getState () override;
	tresult setState (int32 state) override;
	int32 getTag () override { return 0; }
	tresult setTag (int32 /*tag*/) override { return kResultOk; }
	tresult setTarget (IPlugMenuTarget* target) override;
	IPlugMenuTarget* getTarget () override;

protected:
	FSortedAttributeTable* attributes = nullptr;
	String title;
	String name;
	char16 mnemonic = 0;
	uint32 flags;
	uint32 id;
	CmObject* parent = nullptr;
	CmObject* icon;
	bool ownsId = true;

private:
	// The title's untranslated key, else the title.
	void deriveName (String& out) const;
};

// A menu: an item that holds items, each with exactly one reference the
// menu owns. A native menu exists only while the menu is realised; while it
// is, every change of the items is passed on to it at once.
class UMenu: public UMenuItem, public IPlugMenu, public IPlugPopupMenu
{
public:
	DECLARE_CMCLASS (UMenu, UMenuItem)

	UMenu (const char16* title, uint32 flags, CmObject* icon);
	// Shares the items of the source, each with its own reference.
	UMenu (const UMenu& other);
	~UMenu () override;
	CmObject* clone () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	UMenu* getSubMenu () override { return this; }
	// Recomputes the enabled state of the items before the menu opens.
	bool updateState () override;
	void realize () override;
	void unrealize () override;

	// Takes over the caller's reference; a negative index appends. The menu
	// itself or one of its parents is refused: released, null answered.
	UMenuItem* insertItem (UMenuItem* item, int32 index);
	UMenuItem* appendItem (UMenuItem* item) { return insertItem (item, -1); }
	// Releases the item when it was one of this menu's.
	bool removeItem (UMenuItem* item);
	bool removeAllItems ();
	// Puts an item whose hidden state changed into or out of the native menu.
	void showItem (UMenuItem* item, bool show);

	// Items by position in this menu's own list; null out of range. Borrowed.
	UMenuItem* getItem (int32 index) const;
	int32 countItems () const { return static_cast<int32> (items.size ()); }
	// The first item, not a separator, with the tag: this menu's own items
	// first, then each sub-menu depth first.
	UMenuItem* findItem (int32 tag) const;
	// Depth first in menu order; a sub-menu can match itself.
	UMenuItem* findItemById (uint32 itemId) const;
	// Own items only: by name ignoring case, by title case-sensitively.
	UMenuItem* findItemByName (const char8* text) const;
	UMenuItem* findItemByTitle (const char16* text) const;

	// Flat items: the items that are no sub-menus (separators and hidden
	// items included), depth first in menu order.
	int32 countFlatItems () const;
	UMenuItem* getFlatItem (int32 index) const;
	// -1 when the item is no flat item of this menu.
	int32 getFlatIndex (const UMenuItem* item) const;
	// Every item, recursively.
	int32 countAllItems () const;
	// Items neither hidden nor sub-menus, recursively.
	int32 countVisibleItems () const;

	bool isRealized () const { return realized; }
	// The platform menu's handle, 0 when not realised (always 0 on Windows).
	uintptr_t getNativeHandle () const;

	// Performs the first item, sub-menus searched in place, bound to the key.
	bool performKey (const UKeyCode& key);
	// False for a locked or hidden menu; otherwise whether any item can be chosen.
	bool hasSelectableItem ();
	// Hides empty sub-menus and leading, doubled and trailing separators.
	bool cleanUp ();

	// Command items (handler not owned). Null for a null title.
	UMenuItem* insertCommandItem (int32 index, const char16* title, int32 tag, CmObject* handler,
	                              CmObject* icon = nullptr, uint32 itemFlags = 0);
	UMenuItem* appendCommandItem (const char16* title, int32 tag, CmObject* handler, CmObject* icon = nullptr,
	                              uint32 itemFlags = 0)
	{
		return insertCommandItem (-1, title, tag, handler, icon, itemFlags);
	}
	// One plain command item per title of a null-terminated list.
	void appendCommandItems (const char16* const* titles);
	// An item for the command manager's command (made with the title when
	// missing), the command as its handler (not owned); without a title the
	// command's. Null for an empty category or name.
	UMenuItem* addCommand (const char8* category, const char8* commandName, const char16* title, int32 index,
	                       int32 tag = 0, CmObject* icon = nullptr);

	// A new menu with the source's title and icon and the flags: copies of
	// the source's items that are not hidden and that the filter (when given)
	// accepts; with option kOnlyEnabled only items whose state is enabled.
	// Sub-menus are copied alike and kept when a copy was made. With option
	// kDropEmpty an empty copy is null.
	enum FilterOptions : int32
	{
		kOnlyEnabled = 1,
		kDropEmpty = 2
	};
	static UMenu* createFilteredCopy (UMenu* source, uint32 flags, int32 options, CmObjectFilter* filter);

	static UMenu* fromInterface (FUnknown* unknown);

	// IPlugPopupMenu
	tresult popUp (int32 x, int32 y, int32 checkIndex, int32* outTag, int32 preselectTag) override;

	// IPlugMenu
	tresult insertPlugItem (IPlugMenuItem* item, int32 index) override;
	IPlugMenuItem* addCommand (const char8* category, const char8* commandName, int32 index) override;
	tresult removePlugItem (IPlugMenuItem* item) override;
	tresult removeAllPlugItems () override;
	IPlugMenuItem* findPlugItem (int32 tag) override;
	int32 countPlugItems () override { return countItems (); }
	IPlugMenuItem* getPlugItem (int32 index) override;
	int32 countFlatPlugItems () override { return countFlatItems (); }
	IPlugMenuItem* getFlatPlugItem (int32 index) override;
	int32 getFlatPlugIndex (IPlugMenuItem* item) override;

	// ---- Native menu ----
	// The native side while realised, else null. Borrowed.
	IPlatformMenu* getPlatformMenu () const { return platformMenu; }
	// The position of the item among the items present in the native menu.
	int32 getNativePosition (const UMenuItem* item) const;
	// Among items not hidden, depth first: the plain item with the native
	// command id in a menu whose native handle is the one given.
	UMenuItem* findByNativeId (uintptr_t handle, uint32 itemId) const;
	// Shows the menu at the screen point (realised for the time if it was
	// not) and performs the chosen item unless outItem takes it. The item
	// at checkIndex is checked first; the item with preselectTag (and the
	// sub-menus on its way) is emphasised. The chosen item's flat index, or
	// -1 when nothing was chosen or the menu is empty.
	static constexpr int32 kNoPreselect = -99999999;
	int32 popup (const UPoint& where, int32 checkIndex = -1, int32* outTag = nullptr,
	             int32 preselectTag = kNoPreselect, UMenuItem** outItem = nullptr);
	// ---- End of native menu ----

private:
	bool flatWalk (int32& index, const UMenuItem* wanted, UMenuItem*& found) const;
	// Realises the item and puts it into the native menu at its place.
	void addNative (UMenuItem* item);

	std::vector<UMenuItem*> items;
	bool realized = false;

	// ---- Native menu ----
	IPlatformMenu* platformMenu = nullptr;
	// ---- End of native menu ----
};

// A plain menu entry: a title (or the separator "~-~"), a tag, a shortcut
// shown beside the title and a handler asked with "MenuCanSelect" and told
// "MenuSelect". The handler is counted only while kOwnsHandler is set;
// otherwise whoever made the item keeps it alive.
class UCommandMenuItem: public UMenuItem
{
public:
	DECLARE_CMCLASS (UCommandMenuItem, UMenuItem)

	UCommandMenuItem (const char16* title, int32 tag, CmObject* handler, CmObject* icon, uint32 flags);
	UCommandMenuItem (const UCommandMenuItem& other);
	~UCommandMenuItem () override;
	CmObject* clone () override;

	bool isSeparator () const override;
	void setChecked (bool state) override;
	bool setHandler (CmObject* newHandler, bool owned) override;
	CmObject* getHandler () const override { return handler; }
	void setKeyCode (const UKeyCode& key) override;
	// False when the item has no shortcut.
	bool getKeyCode (UKeyCode& key) const override;
	bool updateState () override;
	bool select () override;
	void realize () override {}
	void unrealize () override {}

	int32 getTag () override { return tag; }
	tresult setTag (int32 newTag) override
	{
		tag = newTag;
		return kResultOk;
	}

private:
	// "MenuCanSelect" or "MenuSelect" with "MenuItem" and "Tag"; 0 without handler.
	int32 tellHandler (const char8* messageId);

	CmObject* handler;
	int32 tag;
	UKeyCode keyCode;
};

// Holds a component's menu target as an item's handler and turns the item
// messages into the target's calls.
class UPluginMenuTarget: public CmObject
{
public:
	DECLARE_CMCLASS (UPluginMenuTarget, CmObject)

	// The target gains a reference; null is allowed.
	explicit UPluginMenuTarget (IPlugMenuTarget* target);
	~UPluginMenuTarget () override;

	int32 handleMessage (FMessage* message) override;
	IPlugMenuTarget* getTarget () const { return target; }

private:
	IPlugMenuTarget* target;
};

// Gives the items of one menu level their access characters: the first
// ASCII letter or digit of each title not taken by an item before it (in a
// double-byte language of the untranslated title, else of the command's name).
void assignMnemonics (UMenuItem* const* items, int32 count);

// Class tests: the object when it is of that class (bases asked), else null.
UMenuItem* castToMenuItem (FUnknown* object);
UMenu* castToMenu (FUnknown* object);
UPluginMenuTarget* castToPluginMenuTarget (FUnknown* object);
GCommand* castToCommand (FUnknown* object);
