/*
 * Suggests entries in a popup while the user types in a text field. The first key in a field whose
 * value's owner supplies entries creates the one current controller, and later keys go to it.
 * Ordinary keys post a message, and its handling matches the field's text against the entry list
 * and opens, refills or closes the popup; navigation keys move the selection in the table, and
 * Return or a click accepts an entry. Escape or the end of the edit releases the controller, which
 * takes the popup with it. The field is borrowed, so its edit has to end before it goes away.
 */
#include "gui/controls/uautocomplete.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fobjectdescription.h"
#include "base/fstringmatcher.h"
#include "gui/app/uctrler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/udesktop.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"

#include <algorithm>
#include <new>

// 28 b3 8d ee d9 eb 61 4e a6 6a 93 0f d9 a3 86 78
constinit const FUID IAutoCompleteSource::iid (0xEE8DB328, 0xEBD94E61, 0xA66A930F, 0xD9A38678);

MetaClass UAutoCompleteController::metaClass ("UAutoCompleteController", nullptr, nullptr, &FController::metaClass);

namespace autocomplete {

// Only a starting width: measure sets both columns to fit before the popup is first shown.
constexpr int32 kColumnWidth = 250;
constexpr uint32 kTableStyle = 0x10710002;
constexpr int32 kPopupStyle = 0x10000;
constexpr uint32 kPopupFlag = 0x1000;
constexpr int32 kDesktopInset = 30;
constexpr int32 kMatchedColor = 0;     // black
constexpr int32 kUnmatchedColor = 11;  // dark grey
constexpr uint8 kShift = 0x1;

constexpr int32 kTableFont = 11;  // the table's text font in the scheme

// Holds the reference made in handleKey; null while no completion is running.
UAutoCompleteController* currentController = nullptr;

// The table's text measure for a wide text: names in other scripts than the
// code page's would measure as question marks when narrowed.
int32 tableTextWidth (UMatrixView* table, const String& text)
{
	UScheme* scheme = table ? table->getScheme () : nullptr;
	if (!scheme)
		return 0;
	// Works on a copy, so the caller's text keeps its form.
	String wide (text);
	if (!wide.isWideString ())
		wide.makeWide ();
	UFont font (scheme->getFont (kTableFont));
	return font.getStringWidth (wide.text16 ());
}

// Ends the running completion, if there is one. The global is cleared before the release, so that
// a call coming back in while the popup closes finds no controller and cannot release it twice.
void releaseCurrent ()
{
	if (UAutoCompleteController* ending = currentController)
	{
		currentController = nullptr;
		ending->release ();
	}
}

} // namespace autocomplete

//------------------------------------------------------------------------------
// UAutoCompleteList
//------------------------------------------------------------------------------
UAutoCompleteList::UAutoCompleteList (UAutoCompleteController* newController, IStringMatchList* newEntries)
: controller (newController), entries (newEntries)
{
	// The controller is kept without a reference, since it owns this list and a counted pointer
	// back would keep both alive.
	if (entries)
		entries->addRef ();
}

UAutoCompleteList::~UAutoCompleteList ()
{
	if (entries)
		entries->release ();
}

bool UAutoCompleteList::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	if (!entries || column != 0)
		return true;
	const MatchResult* match = entries->getMatchResult (row);
	IObjectDescription* entry = entries->getDescription (row);
	if (!match || !entry)
		return true;
	const String name (entry->getText ());
	if (name.isEmpty ())
		return true;
	if (UScheme* scheme = UScheme::currentOrDefault ())
		port.setFont (scheme->getFont (UScheme::getFontIndex ("data")));
	// Runs of one colour, each starting where the one before ended.
	URect run (rect);
	const int32 length = name.length ();
	int32 start = 0;
	while (start < length)
	{
		// Bit n tells whether character n was matched. With bits 0 to 2 set, "Filter" is drawn as
		// "Fil" in black and then "ter" in dark grey, starting where "Fil" ended.
		const bool marked = match->positions.getBit (uint32 (start));
		int32 end = start + 1;
		while (end < length && match->positions.getBit (uint32 (end)) == marked)
			end++;
		String part;
		part.makeWide ();
		part.append (name.text16 () + start, end - start);
		// The colour belongs to the font, so each run sets a coloured copy of the port's font
		// before it draws.
		UFont font (port.getFont ());
		font.setColor (UColor (marked ? autocomplete::kMatchedColor : autocomplete::kUnmatchedColor));
		port.setFont (font);
		port.drawStringInRect (part.text16 (), run, 1, 0);
		run.rect.left += port.getStringWidth (part.text16 ());
		start = end;
	}
	return true;
}

bool UAutoCompleteList::editCell (const URect&, int32, int32 row, bool byKeyboard)
{
	// Only the mouse accepts here; Return reaches accept through keyDown.
	if (byKeyboard || row < 0 || !matrixView || !controller)
		return false;
	const int32 selected = matrixView->getFirstSelectedRow ();
	// accept can end the controller and this list with it, so nothing after this call may touch a
	// member.
	if (IObjectDescription* entry = entries ? entries->getDescription (selected) : nullptr)
		controller->accept (entry);
	return true;
}

bool UAutoCompleteList::deselectRow (int32 row)
{
	if (matrixView)
		matrixView->invalidateRow (row);
	return false;
}

void UAutoCompleteList::setMatrixView (UMatrixView* view)
{
	// The base class stores the view, so it has to run before matrixView is used.
	UMatrixDef::setMatrixView (view);
	if (matrixView)
		matrixView->setRowCount (entries ? entries->getCount () : 0);
}

void UAutoCompleteList::setEntries (IStringMatchList* newEntries)
{
	// Referenced before the old list is released, so passing the list already held does not free
	// it.
	if (newEntries)
		newEntries->addRef ();
	if (entries)
		entries->release ();
	entries = newEntries;
	if (matrixView)
	{
		matrixView->setRowCount (entries ? entries->getCount () : 0);
		matrixView->invalidateRow (-1);
	}
}

// Finds the width each column needs and sets it. The longest text is chosen by its number of
// characters, and only that one is measured in pixels. A longest name of 140 pixels gives 140 + 60
// = 200; the second column gets 0 when no entry has a second text, so it takes no room.
void UAutoCompleteList::measure (int32& nameWidth, int32& secondWidth)
{
	nameWidth = 0;
	secondWidth = 0;
	if (!entries)
		return;
	String longestName, longestSecond;
	for (int32 i = 0; i < entries->getCount (); i++)
		if (IObjectDescription* entry = entries->getDescription (i))
		{
			String name (entry->getText ()), second (entry->getSecondText ());
			if (name.length () > longestName.length ())
				longestName = name;
			if (second.length () > longestSecond.length ())
				longestSecond = second;
		}
	nameWidth = autocomplete::tableTextWidth (matrixView, longestName) + 60;
	secondWidth = longestSecond.isEmpty () ? 0 : autocomplete::tableTextWidth (matrixView, longestSecond) + 60;
	if (UColumnList* columns = matrixView ? matrixView->getColumns () : nullptr)
	{
		if (UColumn* first = columns->getColumnAt (0))
			first->setWidth (nameWidth);
		if (UColumn* second = columns->getColumnAt (1))
			second->setWidth (secondWidth);
	}
}

//------------------------------------------------------------------------------
// UAutoCompleteController
//------------------------------------------------------------------------------
UAutoCompleteController::UAutoCompleteController (UTextEdit* field, IObjectDescriptionList* list,
                                                  IAutoCompleteSource* newSource)
: textField (field), sourceList (list), source (newSource)
{
	// Only the source gets a reference here. The list's reference is taken over from the caller,
	// and the destructor releases both.
	if (source)
		source->addRef ();
}

UAutoCompleteController::UAutoCompleteController (const UAutoCompleteController& other)
: FController (other), textField (other.textField), sourceList (other.sourceList), results (other.results),
  source (other.source)
{
	// Unlike the first constructor, a copy needs its own reference to the list as well. The popup
	// and its table stay with the original.
	for (FUnknown* held : {static_cast<FUnknown*> (sourceList), static_cast<FUnknown*> (results),
	                       static_cast<FUnknown*> (source)})
		if (held)
			held->addRef ();
}

UAutoCompleteController::~UAutoCompleteController ()
{
	// A search may still be waiting in the messenger; it must be withdrawn before the object it is
	// addressed to is gone.
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));
	closePopup ();
	if (source)
		source->release ();
	if (results)
		results->release ();
	if (sourceList)
		sourceList->release ();
}

CmObject* UAutoCompleteController::clone ()
{
	return new (std::nothrow) UAutoCompleteController (*this);
}

UAutoCompleteController* UAutoCompleteController::getCurrent ()
{
	return autocomplete::currentController;
}

// Returns true when the key is used up here and false when the field should handle it too. An
// existing controller is used without comparing its field with this one, so editEnded has to be
// called before another field sends keys.
bool UAutoCompleteController::handleKey (UTextEdit* field, const UKeyCode& key)
{
	if (key.virtualKey == kKeyEscape)
	{
		// The field still gets the Escape, as the result is false.
		autocomplete::releaseCurrent ();
		return false;
	}
	if (!autocomplete::currentController)
	{
		// The field itself knows nothing of completion: the owner of its value decides by
		// answering for IAutoCompleteSource.
		UValue* value = field ? field->getValue () : nullptr;
		FUnknown* owner = value ? value->getOwner () : nullptr;
		IAutoCompleteSource* found = nullptr;
		if (!owner || owner->queryInterface (IAutoCompleteSource::iid, reinterpret_cast<void**> (&found)) != kResultOk ||
		    !found)
			return false;
		IObjectDescriptionList* list = createObjectDescriptionList ();
		if (!list)
		{
			found->release ();
			return false;
		}
		// Filled once per controller; each later search matches against this same list.
		found->fillList (list);
		autocomplete::currentController = new (std::nothrow) UAutoCompleteController (field, list, found);
		// The controller has its own reference to the source by now, so the one from
		// queryInterface is given back in either case.
		found->release ();
		if (!autocomplete::currentController)
		{
			// No controller took the list over, so it has to be released here.
			list->release ();
			return false;
		}
	}
	return autocomplete::currentController->keyDown (key);
}

bool UAutoCompleteController::handleWheel (FMessage* message)
{
	UAutoCompleteController* current = autocomplete::currentController;
	if (!current || !current->popup || !current->table)
		return false;
	return current->table->handleMessage (message) != 0;
}

void UAutoCompleteController::editEnded ()
{
	autocomplete::releaseCurrent ();
}

// Borrowed from results, so it is valid only until the next search replaces them. Null without a
// popup or a selection.
IObjectDescription* UAutoCompleteController::selectedEntry ()
{
	if (!table || !results)
		return nullptr;
	return results->getDescription (table->getFirstSelectedRow ());
}

bool UAutoCompleteController::keyDown (const UKeyCode& key)
{
	switch (key.virtualKey)
	{
		case kKeyReturn:
		case kKeyEnter:
			// Without a popup Return belongs to the field. With one it is used up even if no entry
			// is selected.
			if (!popup)
				return false;
			if (IObjectDescription* entry = selectedEntry ())
				accept (entry);
			return true;

		case kKeyEnd:
		case kKeyHome:
		case kKeyUp:
		case kKeyDown:
		case kKeyPageUp:
		case kKeyPageDown:
		{
			uint32 modifiers = key.modifiers;
			if (gController)
				modifiers |= gController->getModifiers ();
			// With Shift the key is left to the field, even while the popup is open.
			if ((modifiers & autocomplete::kShift) || !popup || !table)
				return false;
			if (UMatrixClient* cells = table->getClientView ())
				cells->onKeyDown (key);
			// The selection has already moved, so this is the new entry. Its text goes into the
			// field as a preview; no search is posted on this path, so the list stays as it is
			// while the user walks through it.
			if (IObjectDescription* entry = selectedEntry ())
				if (textField)
					textField->setText (entry->getText ());
			return true;
		}

		default:
			// The search runs once the native field has taken the key.
			if (gMessenger)
				gMessenger->post (static_cast<CmObject*> (this), new FMessage ("SearchString Changed"));
			return false;
	}
}

int32 UAutoCompleteController::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("SearchString Changed"))
		return 0;
	search ();
	return 1;
}

void UAutoCompleteController::search ()
{
	if (!textField || !sourceList)
		return;
	String text;
	textField->getText (text);
	text.makeWide ();
	if (results)
	{
		// The visible list has its own reference to the old results, so the table can still draw
		// them until setEntries replaces them.
		results->release ();
		results = nullptr;
	}
	if (IStringMatcher* matcher = createStringMatcher (text.text16 ()))
	{
		results = matcher->matchList (sourceList);
		matcher->release ();
	}
	// No matcher, no match and an empty field all close the popup.
	if (results && results->getCount () > 0 && !text.isEmpty ())
	{
		if (popup)
		{
			resultList->setEntries (results);
			placePopup (true);
		}
		else
			openPopup ();
		// Checked again because openPopup leaves popup null when memory runs out.
		if (popup)
			popup->show ();
	}
	else
		closePopup ();
}

void UAutoCompleteController::openPopup ()
{
	resultList = new (std::nothrow) UAutoCompleteList (this, results);
	UColumnList* columns = new (std::nothrow) UColumnList;
	if (!resultList || !columns)
	{
		if (columns)
			columns->release ();
		return;
	}
	columns->addColumn (autocomplete::kColumnWidth, nullptr);
	columns->addColumn (autocomplete::kColumnWidth, nullptr);
	resultList->addRef ();  // the table takes over one reference
	table = new (std::nothrow) UMatrixView (URect (0, 0, 500, 500), autocomplete::kTableStyle, 0, resultList, columns, 0, 0);
	if (!table)
		return;
	table->setRowHeight (kRowHeight);
	table->setAttachment (UView::kAttachAll);
	// A placeholder, like the table's 500 by 500: placePopup gives both their real frames.
	URect frame (0, 0, 1, 1);
	popup = new (std::nothrow) UPopupWindow (frame, autocomplete::kPopupStyle, nullptr);
	if (!popup)
	{
		// Not yet in a window, so the table has no other owner to free it.
		table->release ();
		table = nullptr;
		return;
	}
	popup->setPopupFlag (autocomplete::kPopupFlag, true);
	// Placed while the popup has no child yet, so its change from 1 by 1 does not act on the
	// table.
	placePopup (false);
	// From here the table belongs to the popup, and closePopup only forgets the pointer.
	popup->addView (table);
}

void UAutoCompleteController::placePopup (bool limitToDesktop)
{
	if (!table || !popup || !textField)
		return;
	const int32 count = results ? results->getCount () : 0;
	int32 nameWidth = 0, secondWidth = 0;
	resultList->measure (nameWidth, secondWidth);
	const int32 width = nameWidth + secondWidth;
	// One row for each match, so before any cut to the desktop the whole list shows without
	// scrolling.
	const int32 height = count * kRowHeight;
	table->setFrame (URect (0, 0, width, height));

	UPoint corner (textField->getFieldRect ().rect.left, textField->getFieldRect ().rect.top);
	textField->localToScreen (corner);
	// Used only when there is no desktop object. With its height of 768 the limit below is 512: a
	// 20-pixel field at 500 gets a 60-pixel popup from 520 to 580, while a field at 600 gets it
	// from 540 to 600, ending at the field's top edge.
	URect desktop (0, 0, 1024, 768);
	if (gDesktop)
		desktop = gDesktop->getRect ();
	const int32 fieldHeight = textField->getHeight ();
	const int32 x = corner.point.x, top = corner.point.y;
	URect place;
	// Under the field in the upper two thirds of the desktop, else over it.
	if (top <= int32 (desktop.rect.getHeight () / 1.5))
		place = URect (x, top + fieldHeight, x + width, top + fieldHeight + height);
	else
		place = URect (x, top - height, x + width, top);
	if (limitToDesktop)
	{
		// Cuts the popup at the inset border instead of moving it. On a desktop 1024 wide the
		// right limit is 994, so a popup from 900 to 1100 ends at 994.
		Rect bound (desktop.rect.left + autocomplete::kDesktopInset, desktop.rect.top + autocomplete::kDesktopInset,
		            desktop.rect.right - autocomplete::kDesktopInset, desktop.rect.bottom - autocomplete::kDesktopInset);
		place.rect.intersect (bound, place.rect);
	}
	popup->setFrame (place);
}

void UAutoCompleteController::closePopup ()
{
	if (popup)
	{
		// Both members are cleared before close, so a call that comes back in during it finds no
		// popup to close again.
		UPopupWindow* closing = popup;
		popup = nullptr;
		table = nullptr;
		closing->close ();
		closing->release ();
	}
	if (resultList)
	{
		// This is the controller's own reference; the table had another. It goes last, after the
		// popup that showed the list.
		resultList->release ();
		resultList = nullptr;
	}
}

void UAutoCompleteController::accept (IObjectDescription* entry)
{
	// Clearing the focus below can release the current controller; this reference keeps the object
	// alive until the method returns.
	TRefHolder<UAutoCompleteController> hold (this);
	if (!entry)
		return;
	// The text has to be in the field before the focus goes, since the commit that follows takes
	// what the field then holds.
	if (textField)
		textField->setText (entry->getText ());
	// An entry without an object only supplies its text, and the source is not told.
	if (source && entry->getObject ())
		source->entryChosen (entry->getObject ());
	// The field's edit ends with commit, which ends this controller.
	if (gDesktop)
		gDesktop->clearFocus ();
}
