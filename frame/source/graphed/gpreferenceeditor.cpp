/*
 * Runs the modal preferences dialog: a tree of entries on the left, the page of the focused entry
 * on the right, and buttons that carry edits back. The tree viewer's message 1 leads through
 * objectChanged to showSelectedPage, which has buildPage make a page on first use, keeps it in
 * pages and swaps it into pageFrame. A preference whose control was built is flagged as shown, and
 * applyShown later applies just the flagged ones. The flags live in the preferences, so
 * constructor and destructor both clear them. The tree informer draws and toggles the check marks
 * used when presets store marked preferences only.
 */
#include "graphed/gpreferenceeditor.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ucolumnview.h"
#include "gui/views/uframe.h"
#include "storage/fdefaultpool.h"
#include "storage/fpresetpool.h"
#include "storage/upresetlistvalue.h"

#include <algorithm>
#include <new>
#include <string>

namespace gpreferenceeditor_detail {

constexpr int32 kMarkColumn = 1;
constexpr int32 kMarkColumnWidth = 35;

// The fallback is used both without a scheme and when the name has no metric, which the lookup
// reports as a negative index.
int32 metric (UScheme* scheme, const char8* name, int32 fallback)
{
	int32 index = UScheme::getMetricIndex (name);
	return scheme && index >= 0 ? scheme->getMetric (index) : fallback;
}

// The entry passed in is not changed itself, only folders below it. Entries that are not folders
// are left unmarked but still searched, and a null entry does nothing.
void markFolders (GTreeEntry* entry, bool mark)
{
	for (GTreeEntry* sub = entry ? entry->getFirstSubEntry () : nullptr; sub; sub = sub->getNextEntry ())
	{
		if (sub->isFolder ())
			sub->setChecked (mark);
		markFolders (sub, mark);
	}
}

// Depth first: the first entry that holds an object or has direct entries
// that do.
GTreeEntry* firstEntryWithObjects (GTreeEntry* parent)
{
	for (GTreeEntry* entry = parent ? parent->getFirstSubEntry () : nullptr; entry; entry = entry->getNextEntry ())
	{
		bool holdsObjects = entry->getDataObject () != nullptr;
		for (GTreeEntry* sub = entry->getFirstSubEntry (); sub && !holdsObjects; sub = sub->getNextEntry ())
			holdsObjects = sub->getDataObject () != nullptr;
		if (holdsObjects)
			return entry;
		// An entry whose objects lie deeper than its direct entries is not returned itself; the
		// search goes on inside it before trying its next sibling.
		if (GTreeEntry* below = firstEntryWithObjects (entry))
			return below;
	}
	return nullptr;
}

void setWaitCursor (bool show)
{
	if (gController)
		gController->setWaitCursor (show);
}

String translated (const char16* key)
{
	String text (FTranslationTable::lookup (key));
	return text;
}

} // namespace gpreferenceeditor_detail

using namespace gpreferenceeditor_detail;

//------------------------------------------------------------------------------
// GPreferenceTreeInformer

CmObject* GPreferenceTreeInformer::clone ()
{
	return new (std::nothrow) GPreferenceTreeInformer (tree, options);
}

const char16* GPreferenceTreeInformer::getObjectTitle (CmObject* object)
{
	if (object && object->isKindOf (GPreference::classID ()))
		return static_cast<GPreference*> (object)->getName ().text16 ();
	return nullptr;
}

bool GPreferenceTreeInformer::drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column,
                                        int32 /*row*/)
{
	// For the mark column the result is true even when nothing is drawn, as with an unchecked
	// entry.
	if (column != kMarkColumn)
		return false;
	if (entry && entry->isChecked () && port)
		if (UScheme* scheme = UScheme::currentOrDefault ())
		{
			// Centres a mark 8 high in the cell: a cell 18 high gives an offset of (18 - 8) / 2 =
			// 5. Its width of 30 fits the 35 of the column.
			const int32 top = rect.rect.top + (rect.rect.getHeight () - 8) / 2;
			scheme->drawCheckMark (port, URect (rect.rect.left, top, rect.rect.left + 30, top + 8), UColor (10));
		}
	return true;
}

bool GPreferenceTreeInformer::openEntry (GTreeEntry* entry, const URect& /*cell*/, int32 column, CmObject* viewer,
                                         int32 /*mode*/)
{
	if (column != kMarkColumn || !entry)
		return false;
	const bool mark = !entry->isChecked ();
	// The clicked entry is set here because markFolders leaves its starting entry alone. With
	// Shift, Control or Alt held, the new state goes to the folders of the whole tree instead of
	// those below the entry.
	entry->setChecked (mark);
	uint32 modifiers = gController ? gController->getModifiers () : 0;
	if ((modifiers & (UKeyCode::kShift | UKeyCode::kControl | UKeyCode::kAlt)) && tree)
		markFolders (tree->getRoot (), mark);
	else
		markFolders (entry, mark);
	// Marks in other rows may have changed too, so the whole viewer is invalidated rather than the
	// clicked cell.
	if (viewer && viewer->isKindOf (UView::classID ()))
		static_cast<UView*> (viewer)->invalid ();
	return true;
}

//------------------------------------------------------------------------------
// GPreferenceEditor

GPreferenceEditor::GPreferenceEditor (GTree* newTree, int32 focusIndex)
: UModalDialog (URect (0, 0, 550, 350), 0x830f1, FTranslationTable::lookup (u"Preferences")), tree (newTree),
  viewer (nullptr), treeView (nullptr), pageFrame (nullptr), currentPage (nullptr), header (nullptr),
  presetValue (nullptr)
{
	UScheme* scheme = getScheme ();
	const int32 m = metric (scheme, "margin", 4);
	const int32 bh = metric (scheme, "buttonheight", 22);
	const int32 bw = metric (scheme, "buttonwidth", 70);

	// The bottom edge leaves room for the button row. With the fallback metrics it is 350 - 2 * 4
	// - 22 = 320.
	UFrame* body = new (std::nothrow) UFrame (URect (m, m, getWidth () - m, getHeight () - 2 * m - bh), 2, nullptr);
	if (!body)
		return;
	body->setAttachment (kAttachAll);
	const int32 bodyWidth = body->getWidth ();
	const int32 bodyHeight = body->getHeight ();

	GPreferenceTreeInformer* informer = new (std::nothrow) GPreferenceTreeInformer (tree, 0x15);
	treeView = new (std::nothrow) GTreeView (URect (m, m, m + 180, bodyHeight - m), informer, 11, 0x18803, 0x10);
	if (treeView)
	{
		treeView->setAttachment (kAttachTop | kAttachBottom);
		viewer = treeView->getViewer ();
		if (viewer)
		{
			viewer->setStyle (0x20, true);
			// This brings the viewer's messages to objectChanged; the destructor takes the
			// registration back.
			viewer->addDependent (this);
			viewer->updateFrameSize (true, true);
		}
		body->addView (treeView);
	}
	// The constructor's own reference ends here. Later code reaches the informer through the
	// viewer, as setMarkMode does.
	if (informer)
		informer->release ();

	// The tree takes 180 after the first margin, so with a margin of 4 it spans 4 to 184 and the
	// header starts at 188.
	const int32 headerLeft = m + 180 + m;
	header = new (std::nothrow) UTextDisplay (URect (headerLeft, m, bodyWidth - m, m + 25), 2, nullptr, nullptr, 0);
	if (header)
	{
		if (scheme)
		{
			int32 fontIndex = UScheme::getFontIndex ("dataXL");
			UFont font (fontIndex >= 0 ? scheme->getFont (fontIndex) : UFont ());
			UColor colour;
			scheme->getColor ("preferenceheader", 0, colour);
			font.setColor (colour);
			header->setFont (font);
		}
		header->setAttachment (kAttachLeft | kAttachRight);
		body->addView (header);
	}
	pageFrame = new (std::nothrow) UFrame (URect (headerLeft, m + 25 + m, bodyWidth - m, bodyHeight - m + 1), 3, nullptr);
	if (pageFrame)
	{
		pageFrame->setAttachment (kAttachAll);
		body->addView (pageFrame);
	}

	if (gPreferenceManager && gPreferenceManager->arePresetsEnabled ())
	{
		FPresetPool* pool = FPresetPool::instance ();
		FPresetList* list = pool ? pool->getPresetList (String (u"Configurations"), 2, nullptr) : nullptr;
		if (list)
		{
			presetValue = new (std::nothrow) UPresetListValue (gPreferenceManager, list, 1);
			list->releaseList ();
		}
		const int32 rowTop = getHeight () - m - bh;
		UFrame* row = new (std::nothrow) UFrame (URect (m, rowTop, getWidth () - m, rowTop + bh + 3 * m), 2, nullptr);
		if (row)
		{
			row->setAttachment (kAttachLeft | kAttachRight | kAttachBottom);
			String label (translated (u"Preference Presets"));
			label.makeNarrow ();
			row->addView (new ULabel (URect (m, 2, m + 50, 22), label.text8 (), 0, 0));
			const int32 menuHeight = metric (scheme, "datafieldheight", 18);
			if (presetValue)
			{
				// The reference from new is given up once the menu has the value. presetValue
				// stays as a plain pointer for the Store, Rename and Delete cases, so it depends
				// on the menu keeping the value alive.
				row->addView (new UOptionMenu (URect (m, 22, m + 110, 22 + menuHeight), 3, presetValue, nullptr, 0));
				presetValue->release ();
			}
			int32 x = m + 110 + 2 * m;
			const int32 y = m + m / 2;
			const char16* titles[] = {u"Store", u"Rename", u"Delete", u"Store marked preferences only"};
			// The position in titles gives the tag, kStoreTag + i. The rename, delete and
			// marked-only tags must therefore follow kStoreTag in this order, or objectChanged
			// runs the wrong action.
			for (int32 i = 0; i < 4; i++)
			{
				String title (translated (titles[i]));
				title.makeNarrow ();
				UControl* control = nullptr;
				if (i < 3)
					control = new (std::nothrow) UTextButton (URect (x, y, x + bw, y + bh), nullptr, title.text8 (), 0);
				else if (scheme)
					control = scheme->createStandardControl (UScheme::kCheckBox, URect (x, y, x + bw, y + bh), 0, nullptr,
					                                         translated (titles[i]).text16 ());
				// A control that could not be made, such as the check box without a scheme, is
				// skipped and takes up no width.
				if (!control)
					continue;
				control->setAttachment (kAttachLeft | kAttachBottom);
				control->sizeToFit ();
				control->setValueOwner (this, kStoreTag + i);
				row->addView (control);
				// The next control starts after the fitted width, so long translated titles do not
				// overlap.
				x = control->getFrame ().rect.right + m;
			}
			addView (row);
			UPoint size;
			getSize (size);
			size.point.y += row->getHeight () + m;
			setSize (size);
		}
	}

	// The body joins only after the preset row has enlarged the dialog, so that its attachment to
	// all sides does not stretch it into the added space.
	addView (body);

	UPoint rowStart (getWidth (), getHeight ());
	// 1 and -1 are the tags that objectChanged handles as confirm and cancel. rowStart then serves
	// as the point to the left of which Apply and Defaults are placed.
	addButtonRow (1, -1, "preferences", &rowStart);
	URect applyRect (rowStart.point.x - m - bw, rowStart.point.y, rowStart.point.x - m, rowStart.point.y + bh);
	String applyTitle (translated (u"Apply"));
	applyTitle.makeNarrow ();
	if (UTextButton* apply = new (std::nothrow) UTextButton (applyRect, nullptr, applyTitle.text8 (), 0))
	{
		apply->setAttachment (kAttachRight | kAttachBottom);
		apply->sizeToFit ();
		apply->setValueOwner (this, kApplyTag);
		addView (apply);
		// Defaults is placed from Apply's fitted frame; if Apply could not be made, the planned
		// rectangle stands in for it.
		applyRect = apply->getFrame ();
	}
	String defaultsTitle (translated (u"Defaults"));
	defaultsTitle.makeNarrow ();
	URect defaultsRect (applyRect.rect.left - m - bw, applyRect.rect.top, applyRect.rect.left - m, applyRect.rect.bottom);
	if (UTextButton* defaults = new (std::nothrow) UTextButton (defaultsRect, nullptr, defaultsTitle.text8 (), 0))
	{
		defaults->setAttachment (kAttachRight | kAttachBottom);
		defaults->sizeToFit ();
		defaults->setValueOwner (this, kDefaultsTag);
		addView (defaults);
	}

	std::vector<GTreeEntry*> entries;
	GPreferenceManager::collectPreferenceEntries (tree, entries);
	// The preferences outlive the dialog, so flags are cleared before any page is built. Otherwise
	// applyShown would also apply preferences that have no control in this dialog.
	for (GTreeEntry* entry : entries)
		if (GPreference* preference = GPreferenceManager::getPreference (entry))
			preference->setShown (false);

	// -1 asks for the page stored by the last editor; without a stored index the first page is
	// taken.
	if (focusIndex == -1)
	{
		int32 stored = 0;
		FDefaultPool* pool = FDefaultPool::instance ();
		if (!pool || !pool->getInt ("PreferenceEditor", "FocusEntry", stored))
			stored = 0;
		focusIndex = stored;
	}
	std::vector<GTreeEntry*> pageEntries;
	GPreferenceManager::collectPages (tree, pageEntries);
	if (!pageEntries.empty () && viewer)
	{
		// An index outside the list, for instance 7 with five pages left in the tree, falls back
		// to the first page.
		GTreeEntry* page = focusIndex >= 0 && focusIndex < static_cast<int32> (pageEntries.size ())
		                       ? pageEntries[static_cast<size_t> (focusIndex)]
		                       : pageEntries.front ();
		viewer->setFocusEntry (page, false, true, true);
		showSelectedPage ();
	}
	setSizeLimits (URect (500, 300, 50000, 50000));
}

GPreferenceEditor::~GPreferenceEditor ()
{
	std::vector<GTreeEntry*> entries;
	GPreferenceManager::collectPreferenceEntries (tree, entries);
	// No edits are applied here, so whatever was not applied before closing does not reach the
	// live state.
	for (GTreeEntry* entry : entries)
		if (GPreference* preference = GPreferenceManager::getPreference (entry))
		{
			preference->closeView ();
			preference->setShown (false);
		}
	// The shown page's reference is the frame's, handed back here.
	if (currentPage && pageFrame && pageFrame->removeView (currentPage))
		currentPage->release ();
	currentPage = nullptr;
	// These are the references from creating the pages. The frame's extra reference to the current
	// page has already been given back above.
	for (auto& page : pages)
		page.second->release ();
	pages.clear ();
	if (viewer)
	{
		viewer->removeDependent (this);
		std::vector<GTreeEntry*> pageEntries;
		GPreferenceManager::collectPages (tree, pageEntries);
		GTreeEntry* focus = viewer->getFocusEntry ();
		int32 before = 0;
		if (focus)
		{
			// The index counts in the same collectPages order that the constructor reads. A
			// focused entry that is no page gives the list's size, say 5 for five pages, which the
			// next constructor finds out of range and replaces by the first page.
			auto at = std::find (pageEntries.begin (), pageEntries.end (), focus);
			before = static_cast<int32> (at - pageEntries.begin ());
		}
		if (FDefaultPool* pool = FDefaultPool::instance ())
			pool->setInt ("PreferenceEditor", "FocusEntry", before);
	}
	// The manager outlives the dialog, so its mark mode has to be ended here even if the check box
	// is still on.
	if (gPreferenceManager)
		gPreferenceManager->setMarkMode (false);
}

void GPreferenceEditor::closeDialog (int32 /*result*/)
{
	// The result is not used: confirm and cancel differ only in what objectChanged does before it
	// calls this.
	close ();
}

void GPreferenceEditor::applyShown ()
{
	// The shown flags are left set, so Apply can be pressed repeatedly while the dialog is open.
	std::vector<GTreeEntry*> entries;
	GPreferenceManager::collectPreferenceEntries (tree, entries);
	for (GTreeEntry* entry : entries)
		if (GPreference* preference = GPreferenceManager::getPreference (entry))
			if (preference->isShown ())
				preference->apply ();
}

void GPreferenceEditor::objectChanged (CmObject* object, int32 message)
{
	// Messages from the viewer end here and are not passed to the base class, whichever message it
	// is.
	if (object && object == static_cast<CmObject*> (viewer))
	{
		if (message == 1 && pageFrame)
			showSelectedPage ();
		return;
	}
	UValue* value = object && object->isKindOf (UValue::classID ()) ? static_cast<UValue*> (object) : nullptr;
	if (!value || message != UValue::kChanged)
	{
		UModalDialog::objectChanged (object, message);
		return;
	}
	const int32 tag = value->getTag ();
	// A button's value also changes when it falls back to 0, so the button cases act on a positive
	// value only. The marked-only check box uses both states.
	const bool pressed = value->getIntValue () > 0;
	switch (tag)
	{
		case 1:
			if (!pressed)
				return;
			// The order matters: edits must be live before storeAll collects them, and storeAll
			// must run before the pool is saved. A failed save is reported, but the dialog closes
			// all the same.
			applyShown ();
			setWaitCursor (true);
			if (gPreferenceManager)
				gPreferenceManager->storeAll ();
			// A pool nothing loaded writes no file.
			if (FDefaultPool* pool = FDefaultPool::instance (); pool && pool->isLoaded ())
			{
				int32 error = 0;
				if (!pool->save (false, &error))
					alertAttributeFileSaveFailure (FDefaultPool::getFileName (), error);
			}
			closeDialog (1);
			setWaitCursor (false);
			return;
		// Cancel applies nothing, but it does not undo what an earlier Apply has already made
		// live.
		case -1:
			if (pressed)
				closeDialog (-1);
			return;
		// Apply only makes the edits live; storing them and saving the pool is left to the confirm
		// button.
		case kApplyTag:
			if (!pressed)
				return;
			setWaitCursor (true);
			applyShown ();
			setWaitCursor (false);
			return;
		case kDefaultsTag:
		{
			if (!pressed || !viewer)
				return;
			GTreeEntry* entry = viewer->getFocusEntry ();
			if (!entry)
				return;
			// A focused page preference resets itself, while a focused value preference is left as
			// it is. For an entry without a preference, the value preferences directly below it
			// are reset, not those deeper down or those with pages of their own.
			if (GPreference* preference = GPreferenceManager::getPreference (entry))
			{
				if (!preference->isValue ())
					preference->resetToDefault ();
				return;
			}
			for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
				if (GPreference* preference = GPreferenceManager::getPreference (sub))
					if (preference->isValue ())
						preference->resetToDefault ();
			return;
		}
		case kStoreTag:
			if (pressed && presetValue)
				presetValue->storePreset (nullptr);
			return;
		case kRenameTag:
			if (pressed && presetValue)
				presetValue->renameCurrentPreset (nullptr);
			return;
		case kDeleteTag:
			if (pressed && presetValue)
				presetValue->removeCurrentPreset ();
			return;
		case kMarkedOnlyTag:
			setMarkMode (pressed);
			return;
		default:
			UModalDialog::objectChanged (object, message);
	}
}

int32 GPreferenceEditor::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Interpret"))
	{
		CmObject* object = message->getObject ("Action");
		if (object && object->isKindOf (GAction::classID ()))
		{
			auto* action = static_cast<GAction*> (object);
			// The command that stands for this dialog closes it as cancel does while it is open,
			// and 1 reports the message as handled.
			if (action->getCategory () == ConstString ("File") && action->getName () == ConstString ("Preferences"))
			{
				closeDialog (-1);
				return 1;
			}
		}
	}
	return UModalDialog::handleMessage (message);
}

void GPreferenceEditor::showSelectedPage ()
{
	if (!pageFrame || !viewer)
		return;
	GTreeEntry* entry = viewer->getFocusEntry ();
	if (currentPage)
	{
		// Removing the page hands the frame's reference back, hence the release. The page itself
		// lives on through the reference held in pages.
		pageFrame->removeView (currentPage);
		currentPage->release ();
		currentPage = nullptr;
		invalid ();
	}
	if (!entry)
	{
		if (header)
			header->setText (u"");
		// With nothing focused, this call only moves the focus and shows no page itself. A page
		// comes with the next call, which objectChanged makes on the viewer's message 1.
		GTreeEntry* first = firstEntryWithObjects (tree ? tree->getRoot () : nullptr);
		if (first)
			viewer->setFocusEntry (first, false, true, true);
		return;
	}

	UScheme* scheme = getScheme ();
	const int32 m = metric (scheme, "margin", 4);
	int32 extraWidth = 0;
	if (header)
	{
		String path;
		if (tree && tree->getPathText (entry, path, u'-', nullptr))
		{
			std::u16string whole (path.text16 ());
			// The part up to the first dash is dropped: "Root-Audio-Click" shows as "Audio-Click",
			// and a path without a dash shows as empty text.
			size_t dash = whole.find (u'-');
			std::u16string shown = dash == std::u16string::npos ? std::u16string () : whole.substr (dash + 1);
			header->setText (shown.c_str ());
			// A name wider than the header widens the dialog.
			UFont font (header->getFont ());
			URect bounds;
			font.getStringBounds (shown.c_str (), bounds);
			UScheme* defaultScheme = UScheme::getMainScheme ();
			// Text 400 wide with margins of 4 needs 408; a header 350 wide then asks for 58 more.
			// Text that fits gives 0.
			const int32 needed = bounds.rect.getWidth () + 2 * metric (defaultScheme, "margin", m);
			extraWidth = std::max (0, needed - header->getWidth ());
		}
		else
			header->setText (u"");
	}

	UView* page = nullptr;
	// Pages are kept per entry, so returning to an entry brings back the same controls with edits
	// not yet applied.
	for (auto& known : pages)
		if (known.first == entry)
			page = known.second;
	URect frameSize (0, 0, pageFrame->getWidth (), pageFrame->getHeight ());
	if (page)
	{
		// The dialog may have been resized while this page was out of the frame. Only a page
		// attached to all sides follows; others keep their size.
		if (page->getAttachment () == kAttachAll)
			page->setFrame (frameSize, false);
	}
	else
	{
		page = buildPage (entry, frameSize);
		if (!page)
		{
			// This label also covers a failed page, and it is kept in pages like any other, so
			// buildPage is not tried again for the entry.
			String text (translated (u"Select an entry..."));
			text.makeNarrow ();
			page = new (std::nothrow) ULabel (URect (m, m, frameSize.rect.right, frameSize.rect.bottom), text.text8 (), 0, 0);
		}
		if (page)
			pages.emplace_back (entry, page);
	}
	if (!page)
		return;
	// The larger of the header's and the page's excess counts. With 58 from the header and a page
	// 400 by 300 in a frame 350 by 280, the dialog grows by 58 and 20. It is never made smaller
	// here.
	extraWidth = std::max (extraWidth, page->getWidth () - pageFrame->getWidth ());
	const int32 extraHeight = page->getHeight () - pageFrame->getHeight ();
	if (extraWidth > 0 || extraHeight > 0)
	{
		UPoint size;
		getSize (size);
		size.point.x += std::max (extraWidth, 0);
		size.point.y += std::max (extraHeight, 0);
		setSize (size);
		if (extraHeight > 0)
			GTreeViewer::relayoutNeeded = true;
	}
	// The frame needs a reference of its own next to the one in pages; without it, the release on
	// the next page change would take the one pages relies on.
	page->addRef ();
	pageFrame->addView (page);
	currentPage = page;
}

UView* GPreferenceEditor::buildPage (GTreeEntry* entry, const URect& frameSize)
{
	if (!entry)
		return nullptr;
	UScheme* scheme = getScheme ();
	const int32 m = metric (scheme, "margin", 4);
	const int32 h = metric (scheme, "datafieldheight", 18);
	bool hasObjects = false;
	for (GTreeEntry* sub = entry->getFirstSubEntry (); sub && !hasObjects; sub = sub->getNextEntry ())
		hasObjects = sub->getDataObject () != nullptr;
	// Only direct entries count. An entry with an object of its own skips this branch even if
	// entries below it hold objects, and gets the page of its own preference.
	if (!entry->getDataObject () && hasObjects)
	{
		std::vector<GPreference*> collected;
		for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
			if (GPreference* preference = GPreferenceManager::getPreference (sub))
				if (preference->isValue ())
					collected.push_back (preference);
		// Titles compare by character code, so "Zoom" comes before "alpha". Equal titles keep
		// their order in the tree.
		std::stable_sort (collected.begin (), collected.end (), [] (GPreference* a, GPreference* b) {
			return std::u16string (a->getTitle ().text16 ()) < std::u16string (b->getTitle ().text16 ());
		});
		URect rect (m, m, frameSize.rect.getWidth () - 2 * m, m + h);
		std::vector<UView*> views;
		for (GPreference* preference : collected)
		{
			UView* view = preference->createView (rect);
			if (!view)
				continue;
			String storage;
			// The storage path serves as the control's tooltip id; a preference with an empty key
			// has no such path and gets none.
			if (preference->getStoragePath (storage))
			{
				storage.makeNarrow ();
				view->setTooltipId (storage.text8 ());
			}
			// Set only once the control exists, since applyShown takes the flag to mean that there
			// is something to apply.
			preference->setShown (true);
			views.push_back (view);
			// The next control starts below the real height of this one: from 4 to 22 with a
			// height of 18 and a margin of 4, the next spans 26 to 44. A preference without a view
			// leaves no gap.
			const int32 step = view->getHeight () + m;
			rect.rect.top += step;
			rect.rect.bottom += step;
		}
		if (views.empty ())
			return nullptr;
		UView* page = new (std::nothrow) UView (URect (0, 0, 10, 10), nullptr);
		if (!page)
		{
			// Without a page nobody has taken the views over, so their references are released
			// here.
			for (UView* view : views)
				view->release ();
			return nullptr;
		}
		for (UView* view : views)
			page->addView (view);
		// The initial size of 10 by 10 is only a placeholder until the page is fitted around its
		// controls.
		page->sizeToSubviews (m, m);
		return page;
	}
	if (GPreference* preference = GPreferenceManager::getPreference (entry))
	{
		// A single preference gets the whole frame to lay itself out in, unlike the rows of a
		// collected page.
		UView* page = preference->createView (frameSize);
		if (page)
			preference->setShown (true);
		return page;
	}
	return nullptr;
}

void GPreferenceEditor::setMarkMode (bool on)
{
	if (!treeView || !viewer)
		return;
	updatePlacement (true);
	UColumnList* columns = new (std::nothrow) UColumnList (3);
	if (!columns)
		return;
	if (on)
	{
		// The order of the columns matters: the second one has index 1, which is the kMarkColumn
		// the informer draws and toggles. When switching off, the list stays empty.
		columns->addColumn (viewer->getWidth (), translated (u"Preferences").text16 (), 50, 0);
		columns->addColumn (kMarkColumnWidth, translated (u"Store").text16 (), 35, 0);
		UColumnView* headerView =
		    new (std::nothrow) UColumnView (URect (0, 0, treeView->getWidth (), 20), columns, viewer);
		treeView->setColumnHeader (headerView);
	}
	else
		treeView->setColumnHeader (nullptr);
	URect frame (treeView->getFrame ());
	// Tree and dialog change by the same 35, so a dialog 550 wide goes to 585 and back. Calls must
	// alternate between on and off, as a repeated state would change the width again.
	frame.rect.right += on ? kMarkColumnWidth : -kMarkColumnWidth;
	UPoint size;
	getSize (size);
	size.point.x += on ? kMarkColumnWidth : -kMarkColumnWidth;
	viewer->setStyle (0x40 | 0x80, on);
	// Only bit 0x10 is switched, the others stay: the informer's initial 0x15 becomes 0x05 while
	// marking and 0x15 again afterwards.
	if (GTreeInformer* informer = viewer->getInformer ())
		informer->setOptions (on ? (informer->getOptions () & ~0x10) : (informer->getOptions () | 0x10));
	if (gPreferenceManager)
		gPreferenceManager->setMarkMode (on);
	treeView->setColumnList (columns);
	// The local reference is dropped only after the header view and the tree view have both been
	// given the list.
	columns->release ();
	treeView->setFrame (frame, false);
	setSize (size);
	updatePlacement (false);
	invalid ();
}
