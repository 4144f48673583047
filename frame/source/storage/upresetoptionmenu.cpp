/*
 * Puts presets on screen: a menu that picks presets and renames the current one in place, a framed
 * panel that adds store and remove buttons, and a modal dialog that renames and deletes the
 * presets of a list. Menu and panel act on a UPresetListValue, which the panel reaches through its
 * menu. Buttons report to their owner's objectChanged, told apart by tag. A rename in place runs
 * from mouseDown through objectChanged to finishRename, and a posted message then frees the edit
 * field. The dialog changes a clone of its list and writes it back on OK.
 */
#include "storage/upresetoptionmenu.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ucommondialog.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/uframe.h"
#include "gui/views/ustringlist.h"
#include "storage/fpresetpool.h"
#include "storage/upresetlistvalue.h"

#include <new>

MetaClass UPresetOptionMenu::metaClass ("UPresetOptionMenu", &createFObject<UPresetOptionMenu>, nullptr,
                                        &UOptionMenu::metaClass);
// Registered without a creation function, unlike the menu: both constructors need a position and
// something to show.
MetaClass UPresetView::metaClass ("UPresetView", nullptr, nullptr, &UView::metaClass);

namespace presetcontrols {

constexpr uint32 kAltModifier = 0x2;
constexpr int32 kMenuStyle = 0x20;
constexpr int32 kListStyle = 0x200012;
constexpr int32 kDialogStyle = 0x2000;
constexpr uint32 kAttachAllSides = 0xf00;
constexpr uint32 kAttachBottom = 0x400;

FTranslatedString presetsTitle ("Presets");
FTranslatedString storeTitle ("Store");
FTranslatedString removeTitle ("Remove");
FTranslatedString organizeTitle ("Organize Presets");
FTranslatedString deleteTitle ("Delete");
FTranslatedString renameTitle ("Rename");
FTranslatedString askNameTitle ("Type In Preset Name");
FTranslatedString askNamePrompt ("Name");

// Falls back to the current or default scheme, as a view under construction may not have one of
// its own yet.
UScheme* schemeFor (UView* view)
{
	UScheme* scheme = view ? view->getScheme () : nullptr;
	return scheme ? scheme : UScheme::currentOrDefault ();
}

// The button's value reports to the owner's objectChanged under this tag. Answers null without a
// scheme, so callers test the result before adding it.
UControl* makeButton (UScheme* scheme, const URect& rect, const char16* title, int32 tag, UView* owner)
{
	UControl* button = scheme ? scheme->createStandardControl (UScheme::kPushButton, rect, 0, nullptr, title) : nullptr;
	if (button)
		button->setValueOwner (owner, tag);
	return button;
}

} // namespace presetcontrols

using namespace presetcontrols;

//------------------------------------------------------------------------------
// UPresetOptionMenu
//------------------------------------------------------------------------------

UPresetOptionMenu::UPresetOptionMenu (const URect& frame, int32 style, UValue* value)
: UOptionMenu (frame, style, value, nullptr, 0)
{
}

UPresetOptionMenu::UPresetOptionMenu () = default;

// Copies the base part alone. An edit field of the other menu is not taken over, or both menus
// would release the same reference.
UPresetOptionMenu::UPresetOptionMenu (const UPresetOptionMenu& other) : UOptionMenu (other) {}

UPresetOptionMenu::~UPresetOptionMenu ()
{
	// A message still in the queue would otherwise be delivered to a destroyed menu.
	if (gMessenger)
		gMessenger->removePosted (this);
	if (closedEdit)
		closedEdit->release ();
	if (renameEdit)
	{
		// The edit can outlive this menu through other references, so it must stop reporting here
		// before the menu's own reference goes.
		renameEdit->removeDependent (this);
		renameEdit->release ();
	}
}

CmObject* UPresetOptionMenu::clone ()
{
	return new (std::nothrow) UPresetOptionMenu (*this);
}

// Null when the menu has no value or one of another class; mouseDown then behaves like a plain
// option menu.
UPresetListValue* UPresetOptionMenu::getPresetValue () const
{
	return dynamic_cast<UPresetListValue*> (value);
}

bool UPresetOptionMenu::mouseDown (const UPoint& where)
{
	UPresetListValue* presetValue = getPresetValue ();
	if (!presetValue)
		return UOptionMenu::mouseDown (where);
	const uint32 modifiers = gController ? gController->getModifiers () : 0;
	// A click with the modifier starts a rename if none is running, the point lies in the field
	// and the value allows it. If one of these fails, the click opens the menu as usual.
	if (!renameEdit && (modifiers & kAltModifier) && getFieldRect ().rect.pointInside (where.point) &&
	    presetValue->canRenameCurrentPreset ())
	{
		String name;
		presetValue->getCurrentPresetName (name);
		// In the menu's own coordinates, so the edit covers the menu completely as its child.
		URect area (0, 0, getWidth (), getHeight ());
		renameEdit = new (std::nothrow) UTextEdit (area, 0, name.text16 (), nullptr, 0);
		if (!renameEdit)
			return true;
		renameEdit->setFont (getFont ());
		renameEdit->setAlignment (getAlignment ());
		renameEdit->addRef ();  // the menu's own, until the rename ends
		addView (renameEdit);
		renameEdit->addDependent (this);
		renameEdit->takeFocus ();
		return true;
	}
	// A list with sub-lists gets the menu built by the value, whose items report to the value
	// themselves; nothing has to be read back after the popup. A flat list is left to the base
	// class.
	if (FPresetList* list = presetValue->getPresetList (); list && list->countSubLists () > 0)
	{
		// Choosing an entry can change the views while the popup runs; the holder keeps this menu
		// alive until the function returns.
		TRefHolder<UPresetOptionMenu> self (this);
		UMenu* menu = presetValue->createPresetMenu ();
		if (menu)
		{
			UPoint corner (0, 0);
			localToScreen (corner);
			menu->popup (corner);
			menu->release ();
		}
		return true;
	}
	return UOptionMenu::mouseDown (where);
}

int32 UPresetOptionMenu::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("PresetRenameClosed"))
	{
		// May already be null: if two renames end before the first message arrives, that message
		// frees the second edit and the next one finds nothing.
		if (closedEdit)
			closedEdit->release ();
		closedEdit = nullptr;
		return 1;
	}
	return UOptionMenu::handleMessage (message);
}

// While the edit has the focus its changes are ignored, so typing does not end the rename; the
// first change reported without focus does. Changes of the edit are not passed to the base class.
void UPresetOptionMenu::objectChanged (CmObject* changedObject, int32 message)
{
	if (renameEdit && changedObject == renameEdit)
	{
		if (!renameEdit->isFocused ())
			finishRename ();
		return;
	}
	UOptionMenu::objectChanged (changedObject, message);
}

void UPresetOptionMenu::finishRename ()
{
	UTextEdit* edit = renameEdit;
	// Cleared before anything else, because removing the edit can make it report again;
	// objectChanged then no longer matches it and cannot enter this function a second time.
	renameEdit = nullptr;
	String name;
	edit->getText (name);
	if (UPresetListValue* presetValue = getPresetValue ())
		presetValue->renameCurrentPreset (name.text16 ());
	edit->removeDependent (this);
	// The tree's reference comes back with the removal. The edit is still
	// telling its change: the menu's own reference goes once it is done.
	removeView (edit);
	edit->release ();
	// An edit from an earlier rename may still wait for its message. It is done reporting by now,
	// so it can go and make room for this one.
	if (closedEdit)
		closedEdit->release ();
	closedEdit = edit;
	// Without a messenger the edit stays in closedEdit until the next rename or the destructor
	// releases it.
	if (gMessenger)
		gMessenger->post (this, new FMessage ("PresetRenameClosed"));
	invalid ();
}

//------------------------------------------------------------------------------
// UPresetView
//------------------------------------------------------------------------------

UPresetView::UPresetView (const UPoint& position, CmObject* target, const String& listName, bool wide)
: UView (URect (position.point.x, position.point.y, position.point.x, position.point.y), "")
{
	FPresetList* list = FPresetPool::instance ()->getPresetList (listName, 0, nullptr);
	auto* value = new (std::nothrow) UPresetListValue (target, list, 0);
	// If the value could not be made, the panel is still built, and objectChanged passes button
	// presses to the base class.
	buildContent (value, wide);
	if (value)
		value->release ();
}

UPresetView::UPresetView (const UPoint& position, UPresetListValue* value, bool wide)
: UView (URect (position.point.x, position.point.y, position.point.x, position.point.y), "")
{
	// The caller keeps its own reference to the value; nothing is released here, unlike in the
	// constructor that makes the value.
	buildContent (value, wide);
}

UPresetView::~UPresetView () = default;

// Both constructors start with an empty rectangle at the position; the size is worked out here
// from the scheme's metrics before the children are placed.
void UPresetView::buildContent (UPresetListValue* value, bool wide)
{
	UScheme* scheme = schemeFor (this);
	const int32 m0 = scheme ? scheme->getMetric (0) : 0;
	const int32 m1 = scheme ? scheme->getMetric (1) : 0;
	const int32 m3 = scheme ? scheme->getMetric (3) : 0;
	const int32 width = wide ? 4 * m0 + 248 : 100;
	const int32 height = wide ? m1 + m0 + 20 : m0 + 2 * m1 + 34 + m3;
	URect frame = getFrame ();
	frame.setWidth (width);
	frame.setHeight (height);
	setFrame (frame, false);

	auto* box = new (std::nothrow) UFrame (URect (0, 0, width, height), 0, "Presets");
	if (!box)
		return;
	box->setFrameColor (UBrush (UColor (uint32 (1))));
	addView (box);

	// Keeps the controls visible when the scheme gives no height.
	const int32 rowHeight = m1 > 0 ? m1 : 20;
	URect menuRect;
	URect storeRect;
	URect removeRect;
	if (wide)
	{
		// One row, centred vertically, with a gap of m0 before each control. With m0 = 8 the width
		// is 280 and the controls span 8 to 96, 104 to 182 and 190 to 268.
		int32 top = (height - rowHeight) / 2;
		int32 x = m0;
		menuRect = URect (x, top, x + 88, top + rowHeight);
		x += 88 + m0;
		storeRect = URect (x, top, x + 78, top + rowHeight);
		x += 78 + m0;
		removeRect = URect (x, top, x + 78, top + rowHeight);
	}
	else
	{
		int32 y = m0 + 10;
		int32 w = width - 2 * m0;
		menuRect = URect (m0, y, m0 + w, y + rowHeight);
		y += rowHeight + m0;
		storeRect = URect (m0, y, m0 + w, y + rowHeight);
		y += rowHeight + m3;
		removeRect = URect (m0, y, m0 + w, y + rowHeight);
	}
	presetMenu = new (std::nothrow) UPresetOptionMenu (menuRect, kMenuStyle, value);
	if (presetMenu)
		box->addView (presetMenu);
	if (UControl* store = makeButton (scheme, storeRect, storeTitle.get (), kStoreTag, this))
		box->addView (store);
	if (UControl* remove = makeButton (scheme, removeRect, removeTitle.get (), kRemoveTag, this))
		box->addView (remove);
}

void UPresetView::objectChanged (CmObject* changedObject, int32 message)
{
	auto* pressed = dynamic_cast<UValue*> (changedObject);
	UPresetListValue* presetValue = presetMenu ? presetMenu->getPresetValue () : nullptr;
	// A value of 0 is a button going back up. Passing it on without acting makes one click store
	// or remove once.
	if (!pressed || !presetValue || pressed->getIntValue () == 0)
	{
		UView::objectChanged (changedObject, message);
		return;
	}
	if (pressed->getTag () == kStoreTag)
		presetValue->storePreset (nullptr);
	else if (pressed->getTag () == kRemoveTag)
		presetValue->removeCurrentPreset ();
	else
		UView::objectChanged (changedObject, message);
}

//------------------------------------------------------------------------------
// UOrganizePresetsDialog
//------------------------------------------------------------------------------

UOrganizePresetsDialog::UOrganizePresetsDialog (FPresetList* list)
: UModalDialog (URect (0, 0, 180, 250), kDialogStyle, organizeTitle.get ()), organisedList (list)
{
	if (organisedList)
	{
		organisedList->addRef ();
		// Renames and deletions go to this clone, so Cancel needs no undo: closing leaves the
		// original as it was. If cloning fails, the list of names stays empty and OK changes
		// nothing.
		workingList = static_cast<FPresetList*> (organisedList->clone ());
	}
	UScheme* scheme = getScheme ();
	const int32 m0 = scheme ? scheme->getMetric (0) : 4;
	const int32 buttonHeight = scheme && scheme->getMetric (1) > 0 ? scheme->getMetric (1) : 20;
	const int32 width = getWidth ();
	const int32 height = getHeight ();
	const int32 buttonTop = height - m0 - buttonHeight;
	auto* content = new (std::nothrow) UView (URect (0, 0, width, height), "");
	if (!content)
		return;

	nameList = new (std::nothrow) UStringList (URect (0, 0, width, buttonTop - m0), kListStyle, 0,
	                                           presetsTitle.get ());
	if (nameList)
	{
		for (int32 i = 0; workingList && i < workingList->countPresets (false); i++)
		{
			// Row i must stand for preset i, since rename and delete use the row as the preset
			// index. A preset without a name therefore still gets a row, with empty text.
			const char16* name = workingList->getPresetName (i);
			nameList->appendString (name ? name : u"");
		}
		nameList->setAttachment (kAttachAllSides);
		content->addView (nameList);
	}
	// Two equal buttons with a gap of m0: for a width of 180 and m0 = 4, half is 88, so they span
	// 0 to 88 and 92 to 180.
	const int32 half = (width - m0) / 2;
	if (UControl* remove = makeButton (scheme, URect (0, buttonTop, half, buttonTop + buttonHeight),
	                                   deleteTitle.get (), kDeleteTag, this))
	{
		remove->setAttachment (kAttachBottom);
		content->addView (remove);
	}
	if (UControl* rename = makeButton (scheme, URect (half + m0, buttonTop, width, buttonTop + buttonHeight),
	                                   renameTitle.get (), kRenameTag, this))
	{
		rename->setAttachment (kAttachBottom);
		content->addView (rename);
	}
	content->setAttachment (kAttachAllSides);
	setContent (content);
}

UOrganizePresetsDialog::~UOrganizePresetsDialog ()
{
	if (workingList)
		workingList->release ();
	if (organisedList)
		organisedList->release ();
}

void UOrganizePresetsDialog::renameSelected ()
{
	// With several rows selected, the first one is renamed.
	int32 row = nameList ? nameList->getFirstSelectedRow () : -1;
	if (row < 0 || !workingList)
		return;
	String name;
	if (!UCommonDialog::askText (askNameTitle.get (), askNamePrompt.get (), nameList->getStringAt (row).text16 (), name, 0))
		return;
	// A read-only preset keeps its name: the row follows the list.
	if (workingList->renamePreset (row, name))
		nameList->setStringAt (row, name.text16 ());
}

void UOrganizePresetsDialog::deleteSelected ()
{
	if (!nameList || !workingList)
		return;
	// Runs from the last row up, so a removal does not shift rows still to be visited. With rows 1
	// and 3 selected, 3 goes first and 1 keeps its number; going down, old row 3 would have become
	// row 2.
	for (int32 row = nameList->countStrings () - 1; row >= 0; row--)
	{
		if (!nameList->isRowSelected (row))
			continue;
		// A refused row stays, or later rows would name the wrong presets.
		if (workingList->removePreset (row))
			nameList->removeStringAt (row);
	}
}

void UOrganizePresetsDialog::objectChanged (CmObject* changedObject, int32 message)
{
	auto* pressed = dynamic_cast<UValue*> (changedObject);
	if (!pressed || pressed->getIntValue () == 0)
	{
		UModalDialog::objectChanged (changedObject, message);
		return;
	}
	switch (pressed->getTag ())
	{
		case kRenameTag: renameSelected (); break;
		case kDeleteTag: deleteSelected (); break;
		case kOkTag:
			if (organisedList && workingList)
			{
				// The original is emptied first, so the moved presets replace its content instead
				// of being added to it. The list object itself stays, and other holders of it see
				// the new content.
				organisedList->removeItems (true, true);
				workingList->moveItemsTo (organisedList);
				organisedList->setName (workingList->getName ());
				organisedList->setID (workingList->getID ());
			}
			close ();
			break;
		case kCancelTag: close (); break;
		default: UModalDialog::objectChanged (changedObject, message); break;
	}
}
