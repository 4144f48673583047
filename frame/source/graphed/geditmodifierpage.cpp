/*
 * Builds a page for editing which modifier keys belong to which action, and moves the result
 * between a working copy, the global pool and a settings file. Opening the page clones the global
 * pool. The view picks one set of that clone by name, hands it to the table definition, and the
 * definition writes new key bits straight into the set. Nothing reaches the global pool until
 * apply copies the clone back, while reset copies a snapshot of the registered defaults into the
 * clone. View and definition hold plain pointers into the clone, so it has to outlive their use.
 */
#include "graphed/geditmodifierpage.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "graphed/geditmodifiers.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/uframe.h"
#include "gui/views/useparatorview.h"
#include "gui/views/ustringlist.h"
#include "gui/views/utextview.h"
#include "storage/fattrfile.h"

#include <new>
#include <string>

namespace geditmodifierpage_detail {

// The pool as the areas registered it, taken before the first stored
// assignment is applied.
GEditModifierPool* defaultsSnapshot = nullptr;

bool releaseDefaultsSnapshot ()
{
	// The pointer is cleared after the release, so a second call does nothing and resetToDefault
	// sees that there is no snapshot.
	if (defaultsSnapshot)
		defaultsSnapshot->release ();
	defaultsSnapshot = nullptr;
	return true;
}

OneTimeProcedure defaultsSnapshotExit (false, &releaseDefaultsSnapshot, "GEditModifierPreference", 50);

int32 schemeMetric (UScheme* scheme, const char8* name, int32 fallback)
{
	// A metric of zero or less counts as undefined. With a fallback of 22, a missing scheme or a
	// metric of 0 gives 22, while a metric of 30 is kept.
	int32 value = scheme ? scheme->getMetric (UScheme::getMetricIndex (name)) : 0;
	return value > 0 ? value : fallback;
}

String translated (const char16* key)
{
	return String (FTranslationTable::lookup (key));
}

// Copies one pool into another through the stored form, so that the
// receiving sets reject conflicts.
void copyPool (GEditModifierPool* from, GEditModifierPool* to)
{
	if (!from || !to)
		return;
	FAttributes* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return;
	// Values are matched by set name and action name, so a set or action that exists in just one
	// of the pools is neither added nor removed.
	from->storeAttributes (tree);
	to->restoreAttributes (tree);
	tree->release ();
}

const char16* const kSettingsFile = u"Edit Modifiers";
const char8* const kSettingsRoot = "EditModifiers";

} // namespace geditmodifierpage_detail

using namespace geditmodifierpage_detail;

MetaClass GEditModifierView::metaClass ("GEditModifierView", nullptr, nullptr, &UView::metaClass);
MetaClass GEditModifierPreference::metaClass ("GEditModifierPreference", nullptr, nullptr, &GPreference::metaClass);

//------------------------------------------------------------------------
// GEditModifierDef
//------------------------------------------------------------------------

void GEditModifierDef::setModifiers (GEditModifiers* set)
{
	// Stored before the view test, so the definition knows its set even while no matrix view is
	// attached.
	modifiers = set;
	if (!matrixView)
		return;
	UpdateCollector collect (matrixView, true);
	// The row count has to follow the set, because drawCell uses the row directly as the action
	// index. A null set gives no rows.
	matrixView->setRowCount (set ? set->countActions () : 0);
	matrixView->selectRow (0);
}

// Looks for another action in the same set with these bits, asks before taking them away, then
// gives them to the selected row. Other sets are not searched, so the same combination may occur
// in two sets.
void GEditModifierDef::assignModifiers (int32 bits)
{
	if (!modifiers || !matrixView)
		return;
	int32 row = matrixView->getFirstSelectedRow ();
	// Zero means no modifiers, which several actions may share, so clearing an assignment needs no
	// search and no question.
	if (bits != 0)
	{
		int32 count = modifiers->countActions ();
		for (int32 i = 0; i < count; i++)
		{
			// The selected row is skipped, so assigning the combination it already has does not
			// raise the question.
			if (i == row || modifiers->getActionModifiers (i) != bits)
				continue;
			String name (modifiers->getActionName (i));
			std::u16string message (FTranslationTable::lookup (u"This modifier combination is used by %s.\nDo you want to overwrite it?"));
			// The placeholder is searched for because a translation may move it or drop it. Only
			// its two characters are replaced; without one the message is shown as it is.
			size_t at = message.find (u"%s");
			if (at != std::u16string::npos)
				message.replace (at, 2, FTranslationTable::lookup (name.text16 ()));
			String overwrite (translated (u"Overwrite"));
			String cancel (translated (u"Cancel"));
			int32 answer = UAlertController::showAlert (message.c_str (), 1, overwrite.text16 (), cancel.text16 (), nullptr, nullptr);
			// Answer 1 is the first button, Overwrite. With another answer the function leaves
			// before either action has been changed.
			if (answer != 1)
				return;
			// The previous holder loses its bits before the selected action gets them. Two actions
			// left with equal nonzero bits would make hasConflicts true, and the set would then
			// refuse its own stored form on restore.
			modifiers->setActionModifiers (i, 0);
			matrixView->invalidateRow (i);
			break;
		}
	}
	if (row < 0)
		return;
	modifiers->setActionModifiers (row, bits);
	matrixView->invalidateRow (row);
}

void GEditModifierDef::getCellText (GEditModifiers* set, int32 column, int32 row, String& text)
{
	// Emptied first, so a null set or a column other than 0 and 1 leaves no old text in the
	// caller's string.
	text = "";
	if (!set)
		return;
	if (column == 0)
	{
		String name (set->getActionName (row));
		text = FTranslationTable::lookup (name.text16 ());
	}
	else if (column == 1)
	{
		// The cast below keeps the low 8 bits, so a value of 0x104 would be shown as 0x04.
		int32 bits = set->getActionModifiers (row);
		if (bits == 0)
			text = FTranslationTable::lookup (u"(none)");
		else
			UKeyCode (0, 0, static_cast<uint8> (bits)).toString (text, true, true);
	}
}

bool GEditModifierDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	if (!modifiers)
		return false;
	// Other columns return true without drawing; false is returned only when there is no set.
	if (column != 0 && column != 1)
		return true;
	String text;
	getCellText (modifiers, column, row, text);
	// Left-aligned, vertically centred, 4 pixels inside on both sides.
	port.drawStringInRect (text.text16 (), rect, 0x01, 4);
	return true;
}

//------------------------------------------------------------------------
// GEditModifierView
//------------------------------------------------------------------------

GEditModifierView::GEditModifierView (const URect& rect, GEditModifierPool* pool)
: UView (rect, "GEditModifierView"), pool (pool), categoryList (nullptr), definition (nullptr), lastModifiers (0),
  modifierDisplay (nullptr), table (nullptr)
{
	// The view may have no scheme of its own while it is being constructed, so the main scheme
	// stands in. If that is null too, schemeMetric uses the fallbacks.
	UScheme* scheme = getScheme ();
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	const int32 W = rect.rect.right - rect.rect.left;
	const int32 H = rect.rect.bottom - rect.rect.top;
	const int32 m = schemeMetric (scheme, "margin", 4);
	const int32 b = schemeMetric (scheme, "buttonheight", 22);
	const int32 d = schemeMetric (scheme, "datafieldheight", 18);
	// The division comes first and drops the remainder: a height of 302 gives 3 * 75 = 225. List
	// and table both end at this line.
	const int32 listBottom = 3 * (H / 4);

	String categories (translated (u"Categories"));
	categoryList = new (std::nothrow) UStringList (URect (m, m, m + 150, listBottom), 0xE00012, UStringList::kTranslate, categories.text16 ());
	if (categoryList)
	{
		// Selection changes arrive in objectChanged under this tag, which is how the list drives
		// the table.
		categoryList->setSelectionOwner (static_cast<FObject*> (this), kCategoryTag);
		categoryList->setAttachment (0xB00);
		addView (categoryList);
	}
	fillCategories ();

	UColumnList* columns = new (std::nothrow) UColumnList (6);
	if (columns)
	{
		String action (translated (u"Action"));
		String keys (translated (u"Modifiers"));
		columns->addColumn (150, action.text16 (), 20);
		columns->addColumn (80, keys.text16 (), 20);
	}
	// The table takes over both references.
	definition = new (std::nothrow) GEditModifierDef;
	table = new (std::nothrow) UMatrixView (URect (m + 150, m, W - m, listBottom), 0xE00016, 0, definition, columns, -1, 0);
	if (table)
	{
		table->setAttachment (0xB00 | kAttachRight);
		addView (table);
	}
	// The list chose its first row in fillCategories, when definition was still null, and
	// objectChanged ignores a selection in that state. Sending the selection again here fills the
	// table with the first set.
	if (categoryList)
		objectChanged (&categoryList->getSelectionValue (), 1);

	if (categoryList && table)
		if (auto* separator = new (std::nothrow) USeparatorView (categoryList, table, 0, nullptr, USeparatorView::kDefaultThickness))
		{
			// The same width as the table's rectangle. With W = 350 and a margin of 4 it is 192,
			// which gives limits of 48 and 32.
			const int32 tableWidth = W - 2 * m - 150;
			separator->setMinTopLeft (tableWidth / 4);
			separator->setMinBottomRight (tableWidth / 6);
			addView (separator);
		}
	setAttachment (kAttachAll);

	// The lower area is stacked from here. With H = 300 and the fallback metrics, listBottom is
	// 225, the key display spans 229 to 247 and the button 251 to 273.
	const int32 displayTop = m + listBottom;
	modifierDisplay = new (std::nothrow) UTextDisplay (URect (m, displayTop, m + 150, displayTop + d), 3, nullptr, nullptr, 0);
	if (modifierDisplay)
	{
		modifierDisplay->setAttachment (kAttachBottom);
		addView (modifierDisplay);
	}
	const int32 buttonTop = displayTop + d + m;
	String assign (translated (u"Assign"));
	// The button takes 8-bit text, so the translated string is converted before text8 is used.
	assign.makeNarrow ();
	if (auto* button = new (std::nothrow) UTextButton (URect (m, buttonTop, m + 150, buttonTop + b), nullptr, assign.text8 (), 0))
	{
		// A click comes back to objectChanged as a value with this tag.
		button->setValueOwner (static_cast<FObject*> (this), kAssignTag);
		button->setAttachment (kAttachBottom);
		addView (button);
	}
	if (auto* hintFrame = new (std::nothrow) UFrame (URect (m + 150 + m, displayTop, W - m, buttonTop + b), 3, nullptr))
	{
		hintFrame->setAttachment (0xD00);
		String hint (translated (u"Click the 'Assign' Button while Holding Down Modifier Keys"));
		hint.makeNarrow ();
		const int32 fw = hintFrame->getWidth ();
		const int32 fh = hintFrame->getHeight ();
		if (auto* text = new (std::nothrow) UTextView (URect (m, m, fw, fh - m), hint.text8 (), 1, nullptr, 0))
		{
			text->setAttachment (kAttachAll);
			hintFrame->addView (text);
		}
		addView (hintFrame);
	}
}

GEditModifierView::GEditModifierView (const GEditModifierView& other)
: UView (other), pool (other.pool), categoryList (other.categoryList), definition (other.definition),
  lastModifiers (other.lastModifiers), modifierDisplay (other.modifierDisplay), table (other.table)
{
}

CmObject* GEditModifierView::clone ()
{
	return new (std::nothrow) GEditModifierView (*this);
}

// Rebuilds the list from the pool and selects the first row. A null pool leaves the list empty.
void GEditModifierView::fillCategories ()
{
	if (!categoryList)
		return;
	categoryList->removeAll ();
	int32 count = pool ? pool->countModifiers () : 0;
	for (int32 i = 0; i < count; i++)
	{
		// The row keeps the set's own name; the list shows it translated.
		String name (pool->getModifiersAt (i)->getName ());
		// Sorting means that a list row is not an index into the pool. That is why objectChanged
		// goes from row to name to set.
		categoryList->addStringSorted (name.text16 ());
	}
	categoryList->setSelectedIndex (0);
}

// Handles three senders: the list's selection, the Assign button and the pool itself. The tagged
// values end here, and other non-value objects go on to the base class.
void GEditModifierView::objectChanged (CmObject* changed, int32 message)
{
	if (changed && changed->isKindOf ("UValue"))
	{
		auto* value = static_cast<UValue*> (changed);
		switch (value->getTag ())
		{
			case kCategoryTag:
			{
				int32 row = value->getIntValue ();
				// A negative row means no selection, and the table then keeps the set it was
				// showing.
				if (row >= 0 && categoryList && definition && pool)
				{
					String name (categoryList->getStringAt (row));
					definition->setModifiers (pool->findModifiers (name.text8 ()));
				}
				return;
			}
			case kAssignTag:
				// Once per click: the press, not the release.
				if (value->getIntValue () > 0 && definition)
					definition->assignModifiers (static_cast<int32> (lastModifiers));
				return;
			default: return;
		}
	}
	// resetToDefault sends the working copy here. A redraw is enough, since copying values keeps
	// the sets and their actions, so the definition's pointer and the row count still hold.
	if (changed && changed == pool && table)
		table->invalidAndRedraw (table->getSizeRect ());
	UView::objectChanged (changed, message);
}

// Polls the held modifier keys and refreshes the display when they change. As lastModifiers starts
// at 0, the display stays empty until a key is first held.
void GEditModifierView::onIdle (uint32 /*ticks*/)
{
	uint32 held = gController ? gController->getModifiers () : 0;
	if (held == lastModifiers)
		return;
	lastModifiers = held;
	String text;
	UKeyCode (0, 0, static_cast<uint8> (held)).toString (text, true, true);
	if (modifierDisplay)
		modifierDisplay->setText (text.text16 ());
}

bool GEditModifierView::attachedToWindow (UView* parent)
{
	// Must stay paired with the call in removedFromWindow, so that the view is not left registered
	// after it has gone from the window.
	registerDesktopView (true);
	return UView::attachedToWindow (parent);
}

bool GEditModifierView::removedFromWindow (UView* parent)
{
	registerDesktopView (false);
	return UView::removedFromWindow (parent);
}

//------------------------------------------------------------------------
// GEditModifierPreference
//------------------------------------------------------------------------

GEditModifierPreference::GEditModifierPreference ()
: GPreference (FTranslationTable::lookup (u"Tool Modifiers")), workingCopy (nullptr), view (nullptr)
{
}

// Neither the working copy nor the view is taken over. Sharing them would release one pool twice,
// as each page releases its own in the destructor and in closeView.
GEditModifierPreference::GEditModifierPreference (const GEditModifierPreference& other)
: GPreference (other), workingCopy (nullptr), view (nullptr)
{
}

GEditModifierPreference::~GEditModifierPreference ()
{
	// Covers a page destroyed while its view is still open; closeView has otherwise set this to
	// null.
	if (workingCopy)
		workingCopy->release ();
}

CmObject* GEditModifierPreference::clone ()
{
	return new (std::nothrow) GEditModifierPreference (*this);
}

bool GEditModifierPreference::storeAttributes (FAttributes* attributes)
{
	// While the page is open its working copy is stored, including edits not yet applied;
	// otherwise the global pool is.
	GEditModifierPool* pool = workingCopy ? workingCopy : GEditModifierPool::instance ();
	if (pool)
		pool->storeAttributes (attributes);
	return true;
}

bool GEditModifierPreference::restoreAttributes (FAttributes* attributes)
{
	GEditModifierPool* global = GEditModifierPool::instance ();
	// Taken once, and before the restore below changes anything. Later restores keep the first
	// snapshot, because by then the global pool may hold the user's assignments.
	if (!defaultsSnapshot && global)
		defaultsSnapshot = static_cast<GEditModifierPool*> (global->clone ());
	GEditModifierPool* pool = workingCopy ? workingCopy : global;
	if (pool)
		pool->restoreAttributes (attributes);
	if (view)
		view->invalidAndRedraw (view->getSizeRect ());
	return true;
}

void GEditModifierPreference::resetToDefault ()
{
	if (!defaultsSnapshot || !workingCopy)
		return;
	// Changes the working copy alone, so the global pool keeps its assignments until apply runs.
	copyPool (defaultsSnapshot, workingCopy);
	if (view)
		view->objectChanged (workingCopy, 1);
}

void GEditModifierPreference::apply ()
{
	// The working copy stays in place, so editing can go on and be applied again. With the page
	// closed there is nothing to apply.
	if (workingCopy)
		copyPool (workingCopy, GEditModifierPool::instance ());
}

UView* GEditModifierPreference::createView (const URect& rect)
{
	// An existing working copy is reused, so a second call without closeView keeps pending edits.
	// Without a global pool the page works on an empty one.
	if (!workingCopy)
	{
		GEditModifierPool* global = GEditModifierPool::instance ();
		workingCopy = global ? static_cast<GEditModifierPool*> (global->clone ()) : new (std::nothrow) GEditModifierPool;
	}
	URect area (rect);
	// The list column takes a fixed 150, so a narrow area is widened to leave room for the table:
	// a width of 200 becomes 350.
	if (area.rect.right - area.rect.left < 350)
		area.rect.right = area.rect.left + 350;
	view = new (std::nothrow) GEditModifierView (area, workingCopy);
	return view;
}

void GEditModifierPreference::closeView ()
{
	// The view and its definition hold uncounted pointers into this pool, so the view must not be
	// used after this call. A later createView clones the global pool afresh, which discards edits
	// that were not applied.
	if (workingCopy)
		workingCopy->release ();
	workingCopy = nullptr;
	view = nullptr;
}

bool GEditModifierPreference::getLocationPath (String& path) const
{
	path = "Edit Modifiers";
	return true;
}

void GEditModifierPreference::storeToSettings ()
{
	int32 error = 0;
	// Passing this page means that storeAttributes chooses the pool, so the file gets the working
	// copy while the page is open. A failed save is reported to the user.
	if (!saveObjectToXmlFile (kSettingsFile, kSettingsRoot, this, false, &error))
		alertAttributeFileSaveFailure (kSettingsFile, error);
}

void GEditModifierPreference::restoreFromSettings ()
{
	// The result is not looked at, so unlike saving, a failed load raises no alert.
	loadObjectFromXmlFile (kSettingsFile, kSettingsRoot, this);
}
