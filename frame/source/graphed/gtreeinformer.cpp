/*
 * Supplies what viewers need to show a tree and passes changes of its entries on to them. The
 * appearance part holds colours, icons and fonts, filled from a scheme where there is one. The
 * basic informer answers questions with plain defaults for subclasses to replace, holds a counted
 * tree and lists its viewers without owning them; entryChanged brings the tree up to date before
 * it notifies those viewers. The composite informer owns further informers and puts questions to
 * them in the order they were added, in some cases stopping at the first answer, in others
 * gathering answers from all.
 */
#include "graphed/gtreeinformer.h"

#include "base/fclassregistry.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gviewer.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include <new>

MetaClass GTreeInformer::metaClass ("GTreeInformer", nullptr, nullptr, &CmObject::metaClass);
MetaClass GTreeObjectsInformer::metaClass ("GTreeObjectsInformer", nullptr, nullptr, &GTreeInformer::metaClass);

//------------------------------------------------------------------------------
// GTreeAppearance
//------------------------------------------------------------------------------
bool GTreeAppearance::selectedRowDrawing = false;

namespace {
// Released with the singletons at exit.
FObject* treeLabelFont = nullptr;

const UColor& schemeColor (UScheme* scheme, int32 index)
{
	// Static because the function returns a reference, which has to stay valid after the call when
	// there is no scheme.
	static const UColor black;
	return scheme ? scheme->getStandardColor (index) : black;
}
}  // namespace

GTreeAppearance::GTreeAppearance ()
: expanderColor (1)
, dropTargetColor (9)
, folderColor (24)
, lineColor (9)
, color6 (1)
, gridColor (7)
, closedFolderIcon (nullptr)
, openFolderIcon (nullptr)
, collapsedBoxIcon (nullptr)
, expandedBoxIcon (nullptr)
, background (nullptr)
, labelFont (nullptr)
, scheme (UScheme::currentOrDefault ())
{
	// A focus frame in the selection's own colour would not show.
	if (scheme && !(schemeColor (scheme, 24) == schemeColor (scheme, 30)))
		focusFrameColor = schemeColor (scheme, 24);
	else
		focusFrameColor = UColor (12);
	// Without a scheme these take the fallback of schemeColor, while the focus frame above uses
	// its own fixed colour.
	selectionColor = schemeColor (scheme, 30);
	selectedTextColor = schemeColor (scheme, 31);
	// Starts equal to the selection colour but is a field of its own, so changing one later leaves
	// the other alone.
	selectionBandColor = selectionColor;
}

GTreeAppearance::GTreeAppearance (const GTreeAppearance& other)
: focusFrameColor (other.focusFrameColor)
, selectionColor (other.selectionColor)
, expanderColor (other.expanderColor)
, dropTargetColor (other.dropTargetColor)
, folderColor (other.folderColor)
, lineColor (other.lineColor)
, color6 (other.color6)
, gridColor (other.gridColor)
, selectedTextColor (other.selectedTextColor)
, selectionBandColor (other.selectionBandColor)
, closedFolderIcon (other.closedFolderIcon)
, openFolderIcon (other.openFolderIcon)
, collapsedBoxIcon (other.collapsedBoxIcon)
, expandedBoxIcon (other.expandedBoxIcon)
, background (other.background)
, labelFont (other.labelFont)
, scheme (other.scheme)
{
	// Only the background and the label font are counted. The icons and the scheme are copied as
	// plain pointers and must stay valid for as long as an appearance uses them.
	if (background)
		background->addRef ();
	if (labelFont)
		labelFont->addRef ();
}

GTreeAppearance::~GTreeAppearance ()
{
	if (background)
		background->release ();
	if (labelFont)
		labelFont->release ();
}

const UBrush* GTreeAppearance::getBackground () const
{
	// An own background wins over the brush of the scheme. The brush still belongs to the
	// appearance or the scheme, and null is possible when there is neither.
	if (background)
		return background;
	return scheme ? &scheme->getBrush (28) : nullptr;
}

UFont* GTreeAppearance::getLabelFont () const
{
	// One font serves all appearances and is refilled on each call. The result is therefore good
	// only until the next call, even one on another appearance, and the caller must not release
	// it.
	if (!treeLabelFont)
	{
		treeLabelFont = static_cast<CmObject*> (new (std::nothrow) UFont ());
		if (!treeLabelFont)
			return nullptr;
		// The address of the pointer is registered rather than the font, so the variable must stay
		// a static one.
		FObject::addSingleton (&treeLabelFont);
	}
	UFont* font = static_cast<UFont*> (static_cast<CmObject*> (treeLabelFont));
	if (labelFont)
		*font = *labelFont;
	else if (scheme)
		*font = scheme->getFont (11);
	// Colours the shared copy only and leaves labelFont alone. The flag is static and acts on all
	// appearances, so it has to be off again before unselected rows ask for their font.
	if (selectedRowDrawing)
		font->setColor (selectedTextColor);
	return font;
}

void GTreeAppearance::setBackground (const UBrush& brush)
{
	// Copied before the old one is released, since the brush passed in may be the current
	// background itself. If the allocation fails, background becomes null and getBackground falls
	// back to the scheme.
	UBrush* copy = new (std::nothrow) UBrush (brush);
	if (background)
		background->release ();
	background = copy;
}

void GTreeAppearance::setBackgroundColor (int32 predefinedColor)
{
	setBackground (UBrush (predefinedColor));
}

void GTreeAppearance::setLabelFont (const UFont& font)
{
	// The same order as in setBackground, for the same reason: the argument may be the present
	// labelFont. A null copy makes getLabelFont use the scheme's font.
	UFont* copy = new (std::nothrow) UFont (font);
	if (labelFont)
		labelFont->release ();
	labelFont = copy;
}

void GTreeAppearance::setFolderIcons (UBitmap* closed, UBitmap* open)
{
	// The icons are neither copied nor counted, so the caller keeps them alive.
	closedFolderIcon = closed;
	openFolderIcon = open;
}

void GTreeAppearance::setExpanderIcons (UBitmap* collapsed, UBitmap* expanded)
{
	collapsedBoxIcon = collapsed;
	expandedBoxIcon = expanded;
}

//------------------------------------------------------------------------------
// GTreeInformer: life
//------------------------------------------------------------------------------
GTreeInformer::GTreeInformer () : tree (nullptr), dropTarget (nullptr), options (kClickSelectsAlone)
{
	// The viewers are only listed, not owned: they live and die independently of the informer.
	viewers.ownership = 0;
}

GTreeInformer::GTreeInformer (GTree* presented, int32 informerOptions)
: tree (presented), dropTarget (nullptr), options (informerOptions)
{
	viewers.ownership = 0;
	if (tree)
	{
		// The first informer made for a tree becomes the one it serves; later ones leave that in
		// place but still hold their own reference to the tree.
		if (!tree->getInformer ())
			tree->setInformer (this);
		tree->addRef ();
	}
}

GTreeInformer::GTreeInformer (const GTreeInformer& other)
: CmObject (), tree (other.tree), dropTarget (other.dropTarget), options (other.options), appearance (other.appearance)
{
	// A copy tells the same viewers but does not register with the tree, so the tree goes on
	// asking the informer it had.
	viewers.ownership = 0;
	for (int32 i = 0; i < other.viewers.getCount (); i++)
		viewers.append (other.viewers.at (i));
	if (tree)
		tree->addRef ();
}

GTreeInformer::~GTreeInformer ()
{
	if (tree)
	{
		// A copy or a second informer of the tree must not orphan the one that serves it.
		if (tree->getInformer () == this)
			tree->setInformer (nullptr);
		tree->release ();
	}
}

CmObject* GTreeInformer::clone ()
{
	return new (std::nothrow) GTreeInformer (*this);
}

//------------------------------------------------------------------------------
// GTreeInformer: the defaults of the interface
//------------------------------------------------------------------------------
const char16* GTreeInformer::getObjectTitle (CmObject*) { return nullptr; }
bool GTreeInformer::setEntryTitle (GTreeEntry*, const char16*) { return false; }
// Zero stands for no icon: the composite informer takes only an answer above 0.
int32 GTreeInformer::getObjectIcon (CmObject*, bool, UBitmap*&) { return 0; }

bool GTreeInformer::getEntryIcon (GTreeEntry*, bool, UBitmap*& icon)
{
	// Cleared so that the caller does not go on with an old pointer after a false answer.
	icon = nullptr;
	return false;
}

bool GTreeInformer::drawCell (GTreeEntry*, UDrawPort*, const URect&, int32, int32) { return false; }
bool GTreeInformer::getColumns (CmObject*, UColumnList*, int32) { return false; }
bool GTreeInformer::canSelectInColumn (int32) { return true; }
bool GTreeInformer::openEntry (GTreeEntry*, const URect&, int32, CmObject*, int32) { return false; }
bool GTreeInformer::commitEdit (GTreeEntry*, int32, FUnknown*, const URect&) { return false; }
bool GTreeInformer::keyDown (GTreeEntry*, CmObject*, const UKeyCode&) { return false; }
// Also decides in the undo of tree commands whether an entry put back may keep its folder flag.
bool GTreeInformer::isFolderObject (CmObject*, GTreeEntry*) { return false; }
// With this default getSelectedObjects leaves out no selected entry.
bool GTreeInformer::acceptEntry (GTreeEntry*) { return true; }
bool GTreeInformer::getSubObjects (CmObject*, CmContainer*, uint8&) { return false; }
bool GTreeInformer::getSubObjectsOfEntry (GTreeEntry*, CmContainer*, uint8&) { return false; }
// Below zero, so the composite informer, which looks for answers above 0, does not count it as a
// yes.
int32 GTreeInformer::hasSubObjects (CmObject*, bool) { return -1; }
bool GTreeInformer::insertObjects (CmContainer*, GTreeEntry*) { return false; }
bool GTreeInformer::removeObjects (CmContainer*, CmObject*) { return true; }
bool GTreeInformer::moveObjects (CmContainer*, CmObject*, CmObject*) { return true; }
int32 GTreeInformer::removeEntries (CmContainer*) { return 0; }
bool GTreeInformer::moveEntries (CmContainer*, GTreeEntry*) { return false; }
bool GTreeInformer::copyEntries (CmContainer*, GTreeEntry*) { return false; }
int32 GTreeInformer::dropObjects (CmContainer*, GTreeEntry*, UDragPack*) { return 0; }

bool GTreeInformer::prepareObjects (CmContainer* source, CmContainer* destination)
{
	// Adds to whatever the destination already holds. A missing list is no failure: nothing is
	// copied and the answer is still true.
	if (source && destination)
		for (int32 i = 0; i < source->getCount (); i++)
			destination->add (source->at (i));
	return true;
}

bool GTreeInformer::canAcceptObjects (CmObject*, CmObject*) { return false; }
bool GTreeInformer::canRemoveObject (CmObject*, int32) { return true; }
bool GTreeInformer::canRename (CmObject*) { return true; }
int32 GTreeInformer::getNameColumn () { return 0; }
bool GTreeInformer::expanderClicked (GTreeEntry*) { return false; }

int32 GTreeInformer::compareEntries (GTreeEntry* a, GTreeEntry* b)
{
	if (!a || !b)
		return 0;
	// Entries with sub entries come first whatever their titles: a folder "b" stands before a
	// plain "a". Titles decide only within the same kind.
	bool aFolder = a->hasSubEntries ();
	bool bFolder = b->hasSubEntries ();
	if (aFolder != bFolder)
		return aFolder ? -1 : 1;
	// The data object is passed on untested, so an override has to cope with null. A null title
	// counts as empty; with the default getObjectTitle the titles of all entries are equal and
	// only the folder rule sorts.
	const char16* aTitle = getObjectTitle (a->getDataObject ());
	const char16* bTitle = getObjectTitle (b->getDataObject ());
	return ConstString (aTitle ? aTitle : u"").compare (ConstString (bTitle ? bTitle : u""), kCaseInsensitive);
}

void GTreeInformer::saveSelection (CmObject*, CmObject*) {}
int32 GTreeInformer::saveFocus (GTreeEntry*) { return 0; }
GTreeEntry* GTreeInformer::restoreFocus (GTreeEntry*, int32) { return nullptr; }
void GTreeInformer::restoreSelection (GTreeEntry*, CmObject*, CmObject*) {}
void GTreeInformer::hoverChanged (GTreeEntry*, int32, int32) {}
CmObject* GTreeInformer::mapSelectedObject (CmObject* object) { return object; }
GTree* GTreeInformer::getTree () { return tree; }
UBitmapFont* GTreeInformer::getTextDrawer () { return nullptr; }
void GTreeInformer::selectionChanged (CmObject*) {}

//------------------------------------------------------------------------------
// GTreeInformer: services
//------------------------------------------------------------------------------
CmObject* GTreeInformer::getViewer (int32 index) const
{
	return index >= 0 && index < viewers.getCount () ? viewers.at (index) : nullptr;
}

bool GTreeInformer::getSelectedObjects (CmContainer* container, int32 mode, CmObject* viewer)
{
	if (!container)
		return false;
	// The container may arrive with content, so the answer is whether it grew. If it held three
	// objects and the whole selection was among them, the result is false.
	int32 before = container->getCount ();
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		CmObject* candidate = viewers.at (i);
		// A null viewer means all of them. The kind is tested before the cast because the list
		// holds plain objects.
		if ((viewer && candidate != viewer) || !candidate->isKindOf ("GViewer"))
			continue;
		GSelection* selection = static_cast<GViewer*> (candidate)->getSelection ();
		if (!selection || selection->getCount () < 1)
			continue;
		CmIterator* it = selection->newEntryIterator ();
		while (!it->done ())
		{
			// The iterator is advanced before the entry is judged, so skipping a refused entry
			// cannot stall the loop.
			auto* entry = static_cast<GTreeEntry*> (it->next ());
			if (!acceptEntry (entry))
				continue;
			// Mode 1 collects data objects, other modes the entries themselves. Something selected
			// in two viewers is added once, as identity is checked first.
			CmObject* object = mode == 1 ? entry->getDataObject () : entry;
			if (object && !container->containsIdentical (object))
				container->add (object);
		}
		// The iterator belongs to the caller of newEntryIterator.
		delete it;
	}
	return container->getCount () > before;
}

void GTreeInformer::entryChanged (CmObject* objectOrEntry, bool layoutChanged, bool rebuild)
{
	if (!objectOrEntry || !tree)
		return;
	// The caller may name an entry or its data object. An object that the tree does not show has
	// no entry, and then nobody is told.
	GTreeEntry* entry = nullptr;
	if (objectOrEntry->isKindOf ("GTreeEntry"))
		entry = static_cast<GTreeEntry*> (objectOrEntry);
	else
		entry = tree->findEntry (objectOrEntry);
	if (!entry)
		return;
	// Viewers may release what they show while they are told: keep the entry.
	TRefHolder<GTreeEntry> keep (entry);
	if (entry->isBuilt () && rebuild)
	{
		// Viewers hear of a rebuild twice: first with message 0, while kRebuilding is set and the
		// old sub entries still exist, then in the common loop below once the new ones are in
		// place.
		bool isRoot = entry == tree->getRoot ();
		entry->setFlag (GTreeEntry::kRebuilding, true);
		int32 told = 0;
		for (int32 i = 0; i < viewers.getCount (); i++, told++)
			viewers.at (i)->objectChanged (entry, 0);
		// Cleared before the rebuild itself, so the flag covers only the first round of messages.
		entry->setFlag (GTreeEntry::kRebuilding, false);
		tree->rebuildSubEntries (entry);
		// A root left collapsed by the rebuild would hide the whole tree, so it is expanded again,
		// but only if at least one viewer was told.
		if (isRoot && told > 0 && !entry->isExpanded ())
			tree->setExpanded (entry, true);
	}
	else if (tree->hasTreeFlag (GTree::kSortedTree))
	{
		// Reached also by a rebuild request for an entry that is not built yet: it has nothing to
		// rebuild, but its place among its siblings may have changed.
		GTreeEntry* parent = entry->getParentEntry ();
		if (parent && parent->isSorted ())
		{
			// The move is detected by neighbours. If B in A, B, C now sorts last, its neighbours
			// change from A and C to C and null, and kMoved is set; if it keeps both, the flag
			// stays off.
			GTreeEntry* before = entry->getPreviousEntry ();
			GTreeEntry* after = entry->getNextEntry ();
			parent->resort (tree, entry);
			if (before != entry->getPreviousEntry () || after != entry->getNextEntry ())
				entry->setFlag (GTreeEntry::kMoved, true);
		}
	}
	// The bits combine: layout and rebuild together give 0x300, a plain change of content gives 0.
	int32 message = (layoutChanged ? 0x100 : 0) + (rebuild ? 0x200 : 0);
	UWindow* window = nullptr;
	bool wasCollecting = false;
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		CmObject* viewer = viewers.at (i);
		// For a layout change the first viewer that has a window puts it into collecting mode
		// before being told, so the shifts caused by the viewers are placed together at the end.
		if (layoutChanged && !window && viewer->isKindOf ("UView"))
		{
			window = static_cast<UView*> (viewer)->getWindow ();
			if (window)
			{
				// Remembered so that collecting begun by someone further up is not ended here; in
				// that case the final update is left to them too.
				wasCollecting = window->isCollectingUpdates ();
				window->updatePlacement (true);
			}
		}
		viewer->objectChanged (entry, message);
	}
	if (window && !wasCollecting)
	{
		window->updatePlacement (false);
		window->update ();
	}
	// Viewers can read kMoved during the messages above, so it is cleared only after the last one.
	entry->setFlag (GTreeEntry::kMoved, false);
}

CmObject* GTreeInformer::findEnclosingObject (CmObject* object, const char8* className)
{
	if (!tree || !object || !className)
		return nullptr;
	// Climbs from the parent towards the root and returns the nearest data object of the class;
	// entries without a data object are passed over.
	for (GTreeEntry* entry = tree->findParentOfEqualEntry (object); entry; entry = entry->getParentEntry ())
		if (entry->getDataObject () && entry->getDataObject ()->isKindOf (className))
			return entry->getDataObject ();
	return nullptr;
}

//------------------------------------------------------------------------------
// GTreeObjectsInformer
//------------------------------------------------------------------------------
GTreeObjectsInformer::GTreeObjectsInformer ()
{
	// The list owns the informers added to it, unlike the list of viewers, so the destructor has
	// nothing to release by hand.
	informers.ownership = 1;
}

GTreeObjectsInformer::GTreeObjectsInformer (GTree* presented, int32 informerOptions)
: GTreeInformer (presented, informerOptions)
{
	informers.ownership = 1;
}

GTreeObjectsInformer::GTreeObjectsInformer (const GTreeObjectsInformer& other) : GTreeInformer (other)
{
	// Sub informers are cloned, not shared, since each list owns its members. One whose clone
	// fails is left out and the copy then asks fewer informers.
	informers.ownership = 1;
	for (int32 i = 0; i < other.informers.getCount (); i++)
		if (CmObject* copy = other.informers.at (i)->clone ())
			informers.append (copy);
}

GTreeObjectsInformer::~GTreeObjectsInformer () {}

CmObject* GTreeObjectsInformer::clone ()
{
	return new (std::nothrow) GTreeObjectsInformer (*this);
}

bool GTreeObjectsInformer::addInformer (GTreeInformer* informer)
{
	// The order of adding is the order of asking, so an informer that should win over another has
	// to be added before it.
	return informer && informers.append (informer);
}

template <class Ask>
bool GTreeObjectsInformer::askUntilTrue (Ask ask)
{
	// Informers after the first that agrees are not asked, so the questions that act, such as
	// openEntry and commitEdit, are handled by one informer at most. The cast holds because only
	// addInformer and the copy constructor fill the list.
	for (int32 i = 0; i < informers.getCount (); i++)
		if (ask (static_cast<GTreeInformer*> (informers.at (i))))
			return true;
	return false;
}

const char16* GTreeObjectsInformer::getObjectTitle (CmObject* object)
{
	if (!object)
		return nullptr;
	// The first title that is not null wins, even an empty one. The null test above also lets
	// compareEntries pass entries without a data object.
	for (int32 i = 0; i < informers.getCount (); i++)
		if (const char16* title = static_cast<GTreeInformer*> (informers.at (i))->getObjectTitle (object))
			return title;
	return nullptr;
}

bool GTreeObjectsInformer::setEntryTitle (GTreeEntry* entry, const char16* text)
{
	return entry && text && askUntilTrue ([&] (GTreeInformer* sub) { return sub->setEntryTitle (entry, text); });
}

int32 GTreeObjectsInformer::getObjectIcon (CmObject* object, bool open, UBitmap*& icon)
{
	if (!object)
		return 0;
	for (int32 i = 0; i < informers.getCount (); i++)
	{
		// With answers 0, -1 and 2 the result is 2, and informers further down are not asked.
		int32 answer = static_cast<GTreeInformer*> (informers.at (i))->getObjectIcon (object, open, icon);
		if (answer > 0)
			return answer;
	}
	return 0;
}

bool GTreeObjectsInformer::getEntryIcon (GTreeEntry* entry, bool open, UBitmap*& icon)
{
	return entry && askUntilTrue ([&] (GTreeInformer* sub) { return sub->getEntryIcon (entry, open, icon); });
}

bool GTreeObjectsInformer::drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column, int32 row)
{
	return entry &&
	       askUntilTrue ([&] (GTreeInformer* sub) { return sub->drawCell (entry, port, rect, column, row); });
}

bool GTreeObjectsInformer::getColumns (CmObject* object, UColumnList* columns, int32 viewerKind)
{
	// The columns come from the first informer that supplies any. The object is passed on
	// untested, so sub informers have to be ready for null.
	return askUntilTrue ([&] (GTreeInformer* sub) { return sub->getColumns (object, columns, viewerKind); });
}

bool GTreeObjectsInformer::openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer,
                                      int32 mode)
{
	return entry && viewer &&
	       askUntilTrue ([&] (GTreeInformer* sub) { return sub->openEntry (entry, cell, column, viewer, mode); });
}

bool GTreeObjectsInformer::commitEdit (GTreeEntry* entry, int32 column, FUnknown* value, const URect& cell)
{
	return entry && askUntilTrue ([&] (GTreeInformer* sub) { return sub->commitEdit (entry, column, value, cell); });
}

bool GTreeObjectsInformer::isFolderObject (CmObject* object, GTreeEntry* parent)
{
	// One informer that calls the object a folder is enough; a no from an earlier one does not
	// block it.
	return object && askUntilTrue ([&] (GTreeInformer* sub) { return sub->isFolderObject (object, parent); });
}

bool GTreeObjectsInformer::acceptEntry (GTreeEntry* entry)
{
	if (entry)
		askUntilTrue ([&] (GTreeInformer* sub) { return sub->acceptEntry (entry); });
	return true;
}

bool GTreeObjectsInformer::getSubObjects (CmObject* object, CmContainer* list, uint8& subOptions)
{
	if (!object)
		return false;
	// All informers are asked, without stopping, because the sub objects of one object may come
	// from several: two objects from one and three from another make a list of five. The options
	// go through the same variable, so each informer sees what the earlier ones left in it.
	bool any = false;
	for (int32 i = 0; i < informers.getCount (); i++)
		if (static_cast<GTreeInformer*> (informers.at (i))->getSubObjects (object, list, subOptions))
			any = true;
	return any;
}

int32 GTreeObjectsInformer::hasSubObjects (CmObject* object, bool foldersOnly)
{
	if (!object)
		return 0;
	// Gives only 0 or 1: the -1 of an informer without an opinion is treated as no.
	bool any = false;
	for (int32 i = 0; i < informers.getCount (); i++)
		if (static_cast<GTreeInformer*> (informers.at (i))->hasSubObjects (object, foldersOnly) > 0)
			any = true;
	return any ? 1 : 0;
}

bool GTreeObjectsInformer::canRename (CmObject* object)
{
	if (!object)
		return false;
	// One yes is enough. As the default canRename answers true, a single sub informer that does
	// not override it makes every non-null object renamable; with no sub informers the answer is
	// false.
	bool any = false;
	for (int32 i = 0; i < informers.getCount (); i++)
		if (static_cast<GTreeInformer*> (informers.at (i))->canRename (object))
			any = true;
	return any;
}
