#pragma once
// UCustomViewSettings and UCustomSettingsItem: the model and controller
// behind a customisable view, made from a "customsettings" element and its
// "customitem" children: which items the view shows in which order, or which
// variant, the context menu, and the setup kept per settings name.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmContainer;
class CmLinkedList;
class FAttributes;
class IController;
class IPlugStateAccess;
class UCustomView;
class UMenu;
class UMenuItem;
class UPoint;
class URowColumnLayout;
class UView;

// One item or variant. Reference counted; GUI thread only.
class UCustomSettingsItem: public CmObject
{
public:
	DECLARE_CMCLASS (UCustomSettingsItem, CmObject)

	enum Flags : uint16
	{
		kFixed = 0x1,
		kHidden = 0x2,
		kVariant = 0x8,
		kSizable = 0x10,
		kFloating = 0x20
	};

	// Null texts are empty; index -1, group 0.
	UCustomSettingsItem (const char8* name = nullptr, const char16* title = nullptr,
	                     const char8* condition = nullptr, uint16 flags = 0);
	UCustomSettingsItem (const UCustomSettingsItem& other);
	UCustomSettingsItem& operator= (const UCustomSettingsItem&) = delete;

	CmObject* clone () override;

	bool isHidden () const { return (flags & kHidden) != 0; }
	bool isFixed () const { return (flags & kFixed) != 0; }
	void setHidden (bool state) { flags = static_cast<uint16> (state ? (flags | kHidden) : (flags & ~kHidden)); }

	String name;         // the item's template and its key in the stored setup
	String alternative;  // a second template name
	String title;        // wide
	String condition;
	String controller;
	String family;
	uint16 group = 0;
	int16 index = -1;  // position in the item list when added
	uint16 flags = 0;
};

// Owns its items and variants; holds a reference to the enclosing
// controller. Offers IController (what it cannot answer goes to the
// enclosing controller) and IPlugStateAccess (the setup as presets hold it),
// both sharing its reference count. The view it serves is not counted: the
// view holds the settings and tells them when it goes. GUI thread only.
class UCustomViewSettings: public CmObject
{
public:
	DECLARE_CMCLASS (UCustomViewSettings, CmObject)

	enum Style : uint16
	{
		kGrouping = 0x1,
		kReorder = 0x2,
		kSizeWindow = 0x4,
		kExtended = 0x8,
		kNoMenu = 0x10,
		kVertical = 0x20
	};

	// The ids of the context menu's entries.
	enum Command : int32
	{
		kFirstItemCommand = 1,
		kLastItemCommand = 1000,
		kShowAllCommand = 1001,
		kFirstVariantCommand = 1002,
		kLastVariantCommand = 2000,
		kDefaultCommand = 2001,
		kFirstPresetCommand = 2002,
		kLastPresetCommand = 2022,
		kSetupCommand = 2023
	};

	// Null texts are empty; no items, style 0, no current variant.
	UCustomViewSettings (const char16* name = nullptr, const char16* title = nullptr);
	// Copies both lists, the texts, the style, the variant and the view and
	// layout pointers.
	UCustomViewSettings (const UCustomViewSettings& other);
	UCustomViewSettings& operator= (const UCustomViewSettings&) = delete;
	~UCustomViewSettings () override;

	// IController and IPlugStateAccess, then what CmObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	// "MenuSelect" runs the entry's command, "MenuCanSelect" keeps the
	// entry's state, "ShowFamliyItems" shows or hides the family's items.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// Called once after all items were added; true.
	virtual bool initialize ();
	// Always without a condition; else the builder's verdict.
	virtual bool isItemAvailable (UCustomSettingsItem* item);
	// The stored setup of the settings name; nothing without a name.
	virtual void restoreSetup ();
	virtual void storeSetup ();
	// The views of the shown, available items, laid out by the engine.
	virtual void buildItemViews ();
	// The last shown item stays shown. broadcast reaches the family's items
	// in every customisable view, on a later turn of the message loop.
	virtual void showItem (UCustomSettingsItem* item, bool show, bool broadcast);
	// No icon: false.
	virtual bool getItemIcon (UCustomSettingsItem* item, CmObject*& icon);
	// The template of the item's name, else of its alternative, built for the
	// item's sub-controller when the controller has one; a new reference or
	// null.
	virtual UView* createItemView (UCustomSettingsItem* item, IController* controller);
	virtual void viewsBuilt ();
	// "Reset State" to the enclosing controller with the view and the names
	// that will be shown.
	virtual void sendResetState ();

	// Takes over the caller's reference; the item's index becomes the number
	// of items before it.
	void addItem (UCustomSettingsItem* item);
	// Takes over the caller's reference.
	void addVariant (UCustomSettingsItem* item);
	void setCurrentVariant (int16 index) { currentVariant = index; }
	int16 getCurrentVariant () const { return currentVariant; }

	int32 countItems () const;
	int32 countVariants () const;
	// Borrowed; null outside the list.
	UCustomSettingsItem* getItem (int32 index) const;
	UCustomSettingsItem* getVariant (int32 index) const;
	// -1 for an item not in the list.
	int32 indexOfItem (UCustomSettingsItem* item) const;

	const String& getName () const { return name; }
	const String& getTitle () const { return title; }
	uint16 getStyle () const { return style; }
	void setStyle (uint16 bits) { style = bits; }

	// The view served and its engine (null: none); the enclosing controller
	// is held with a reference.
	void attachView (UCustomView* view, IController* parentController, URowColumnLayout* layout);
	UCustomView* getView () const { return view; }
	URowColumnLayout* getLayout () const { return layout; }
	IController* getParentController () const { return parentController; }
	// The sub-objects, borrowed.
	IController* asController () const { return controllerPart; }
	IPlugStateAccess* asStateAccess () const { return statePart; }
	// The settings behind their controller sub-object (borrowed); null for
	// any other controller.
	static UCustomViewSettings* fromController (IController* controller);

	// The first item, else the first variant, of the name; null when none.
	UCustomSettingsItem* findItem (const char8* name) const;
	// One tree per item under its name: "Hidden" 1 for a hidden item and its
	// "Order".
	bool storeItems (FAttributes* attributes);
	// The hidden flags always; the order only when the trees name every item
	// once and move no fixed item. The items are shown afterwards.
	void restoreItems (FAttributes* attributes);
	// Builds the view's content anew; nothing without a view.
	void rebuildView ();
	// The context menu, a new reference for the caller.
	UMenu* buildMenu ();
	// The menu at the point of the view (view coordinates).
	void popupMenu (const UPoint& where);
	// The command of the entry's id; ids outside the ranges do nothing.
	void runCommand (UMenuItem* menuItem);
	void runCommand (int32 id);
	// Every item of the list but the anchor goes just before (after) it.
	void moveBefore (UCustomSettingsItem* anchor, CmContainer& list);
	void moveAfter (UCustomSettingsItem* anchor, CmContainer& list);
	// "Close State" to the enclosing controller.
	void sendCloseState ();

	// The setup as presets hold it: a new FAttributes, or null.
	FAttributes* createState ();
	// Restores an FAttributes (anything else is refused), rebuilds the view
	// and tells the dependents (message 1).
	bool applyState (CmObject* object);

private:
	void moveItems (UCustomSettingsItem* anchor, CmContainer& list, bool after);
	bool anyListedItemHidden ();
	void postFamilyMessage (const String& family, bool show);

	IController* controllerPart;      // shares this object's count
	IPlugStateAccess* statePart;      // shares this object's count
	IController* parentController = nullptr;
	CmLinkedList* items;     // owning
	CmLinkedList* variants;  // owning
	String name;             // wide
	String title;            // wide
	uint16 style = 0;
	int16 currentVariant = -1;
	UCustomView* view = nullptr;
	URowColumnLayout* layout = nullptr;
};
