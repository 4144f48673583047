/*
 * Presents a command manager's categories, commands and macros as tree entries, with titles,
 * column headings and cells. Both classes take the manager as the root object and walk down from
 * it in getSubObjects: first by comparing the object with the manager, then by its class. They
 * keep no copy of the lists, so a tree filled anew shows the manager's current state. Storage
 * marks live in the tree entries' check flags, which openEntry sets and drawCell reads. A new
 * macro title goes from setEntryTitle to the manager first and then to the controller.
 */
#include "graphed/gcommandinformer.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "gui/app/uctrler.h"
#include "gui/app/uview.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"

#include <new>

MetaClass GCommandInformer::metaClass ("GCommandInformer", &createFObject<GCommandInformer>, nullptr,
                                       &GTreeInformer::metaClass);
MetaClass GMacroCommandInformer::metaClass ("GMacroCommandInformer", &createFObject<GMacroCommandInformer>, nullptr,
                                            &GTreeInformer::metaClass);

namespace gcommandinformer_detail {

// The column titles come through here and are added with kNoTranslation, since they are looked up
// already.
const char16* informerText (const char16* text)
{
	return FTranslationTable::lookup (text);
}

// A macro passes this test as well, because a macro is a command too. Code that treats the two
// differently has to ask isMacroObject first, as GMacroCommandInformer::getObjectTitle does.
bool isCommandObject (CmObject* object)
{
	return object && object->isKindOf (GCommand::classID ());
}

bool isMacroObject (CmObject* object)
{
	return object && object->isKindOf (GMacroCommand::classID ());
}

} // namespace gcommandinformer_detail

using namespace gcommandinformer_detail;

//------------------------------------------------------------------------------
// GCommandInformer
//------------------------------------------------------------------------------
GCommandInformer::GCommandInformer () : manager (nullptr)
{}

GCommandInformer::GCommandInformer (GCommandManager* manager, GTree* tree)
: GTreeInformer (tree, kNoRenaming | kNoMoving), manager (manager)
{}

GCommandInformer::GCommandInformer (const GCommandInformer& other) : GTreeInformer (other), manager (other.manager)
{}

GCommandInformer::~GCommandInformer ()
{}

CmObject* GCommandInformer::clone ()
{
	return new (std::nothrow) GCommandInformer (*this);
}

// Null for an object that is neither category nor command, which includes the manager at the root.
const char16* GCommandInformer::getObjectTitle (CmObject* object)
{
	if (object && object->isKindOf (GCommandCategory::classID ()))
		return static_cast<GCommandCategory*> (object)->getTitle ().text16 ();
	if (isCommandObject (object))
		return static_cast<GCommand*> (object)->getTitle ().text16 ();
	return nullptr;
}

// True means that the cell is dealt with, even when nothing was drawn, as for a command without
// keys or an entry without a mark. False comes back for column 0 and for the "Keys" cell of a
// category.
bool GCommandInformer::drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column, int32)
{
	if (!entry || !port)
		return false;
	if (column == 1)
	{
		CmObject* object = entry->getDataObject ();
		if (!isCommandObject (object) || !manager)
			return false;
		auto* command = static_cast<GCommand*> (object);
		CmLinkedList bindings;
		// The bindings come in the order of the manager's array, so the first key listed here is
		// also the one that menu items show.
		if (manager->getKeyCommands (command->getCategory ().text8 (), command->getName ().text8 (), bindings))
		{
			String text;
			for (int32 i = 0; i < bindings.getCount (); i++)
			{
				String part;
				static_cast<GKeyCommand*> (bindings.at (i))->getKey ().toString (part, true);
				part.makeWide ();
				if (i > 0)
					text.append (u"; ");
				text.append (part.text16 ());
			}
			port->setFont (*appearance.getLabelFont ());
			URect cell (rect);
			cell.rect.left += 3;
			port->drawStringInRect (text.text16 (), cell, 1, 0);
		}
		return true;
	}
	if (column == 2)
	{
		if (entry->isChecked ())
		{
			URect mark (rect);
			// Centres a mark 8 high in the cell: for a cell from 20 to 36 the rest is 16 - 8 = 8,
			// half of it is 4, and the mark runs from 24 to 32.
			int32 top = rect.rect.top + (rect.rect.bottom - rect.rect.top - 8) / 2;
			mark.rect.top = top;
			mark.rect.bottom = top + 8;
			mark.rect.right = rect.rect.left + 30;
			if (UScheme* scheme = UScheme::currentOrDefault ())
				scheme->drawCheckMark (port, mark, UColor (10));
		}
		return true;
	}
	return false;
}

bool GCommandInformer::getColumns (CmObject* object, UColumnList* columns, int32)
{
	if (object || !columns)
		return false;
	columns->removeAll ();
	columns->setFlag (UColumnList::kMove, false);
	// The order matters: drawCell and openEntry know the columns by number, with "Keys" as 1 and
	// "Store" as 2.
	columns->addColumn (150, informerText (u"Commands"), 50, UColumnList::kNoTranslation);
	columns->addColumn (120, informerText (u"Keys"), 50, UColumnList::kNoTranslation);
	if (!(options & kPlainMode))
		columns->addColumn (-1, informerText (u"Store"), 20, UColumnList::kNoTranslation);
	return true;
}

bool GCommandInformer::openEntry (GTreeEntry* entry, const URect&, int32 column, CmObject* viewer, int32)
{
	if (column != 2 || !entry)
		return false;
	// The new state comes from the clicked entry alone and is then given to the others, not
	// toggled one by one. An unmarked category with one marked command therefore ends with all of
	// its commands marked.
	bool mark = !entry->isChecked ();
	entry->setChecked (mark);
	uint32 held = gController ? gController->getModifiers () : 0;
	GTree* owner = tree ? tree : entry->getTree ();
	if (held != 0 && owner && owner->getRoot ())
	{
		owner->getRoot ()->setChecked (mark);
		GTreeIterator walk (owner, GTreeIterator::kAllEntries);
		while (GTreeEntry* below = walk.next ())
			below->setChecked (mark);
	}
	else if (owner)
	{
		GTreeIterator walk = GTreeIterator::GTreeIteratorFromEntry (owner, entry, GTreeIterator::kAllEntries);
		while (GTreeEntry* below = walk.next ())
			below->setChecked (mark);
	}
	// The marks are changed even when the viewer is no view; just the redraw is left out then.
	if (auto* view = dynamic_cast<UView*> (viewer))
		view->redraw ();
	return true;
}

bool GCommandInformer::isFolderObject (CmObject* object, GTreeEntry*)
{
	// The test for null comes first, so that an informer made without a manager does not take a
	// null object for its root.
	return object && (object == static_cast<CmObject*> (manager) || object->isKindOf (GCommandCategory::classID ()));
}

// True tells that the object can have children, not that there are some: an empty category returns
// true and adds nothing. The objects added are the manager's own, not copies.
bool GCommandInformer::getSubObjects (CmObject* object, CmContainer* list, uint8&)
{
	if (!object || !list)
		return false;
	if (manager && object == static_cast<CmObject*> (manager))
	{
		CmLinkedList& categories = manager->getCategories ();
		for (int32 i = 0; i < categories.getCount (); i++)
			list->add (categories.at (i));
		return true;
	}
	if (object->isKindOf (GCommandCategory::classID ()))
	{
		auto* category = static_cast<GCommandCategory*> (object);
		for (int32 i = 0; i < category->countCommands (); i++)
			list->add (category->getCommand (i));
		return true;
	}
	return false;
}

//------------------------------------------------------------------------------
// GMacroCommandInformer
//------------------------------------------------------------------------------
GMacroCommandInformer::GMacroCommandInformer () : manager (nullptr), controller (nullptr)
{}

GMacroCommandInformer::GMacroCommandInformer (GCommandManager* manager, GTree* tree, CmObject* controller)
: GTreeInformer (tree, kNoMoving), manager (manager), controller (controller)
{}

GMacroCommandInformer::GMacroCommandInformer (const GMacroCommandInformer& other)
: GTreeInformer (other), manager (other.manager), controller (other.controller)
{}

GMacroCommandInformer::~GMacroCommandInformer ()
{}

CmObject* GMacroCommandInformer::clone ()
{
	return new (std::nothrow) GMacroCommandInformer (*this);
}

const char16* GMacroCommandInformer::getObjectTitle (CmObject* object)
{
	if (!object)
		return nullptr;
	if (object == static_cast<CmObject*> (manager))
		return informerText (u"Macros");
	// Macros have to be sorted out before the test for commands, which they would pass too;
	// otherwise they would be shown with their category in front like a step.
	if (isMacroObject (object))
		return static_cast<GCommand*> (object)->getTitle ().text16 ();
	if (!isCommandObject (object))
		return nullptr;
	auto* step = static_cast<GCommand*> (object);
	// A command "Copy" in a category titled "Edit" gives "Edit - Copy". If the category cannot be
	// found, the step shows its own title alone.
	GCommandCategory* category = manager ? manager->findCategory (step->getCategory ().text8 ()) : nullptr;
	if (!category)
		return step->getTitle ().text16 ();
	// Static, so that the pointer returned is still valid after the call.
	static String combined;
	combined.assign (category->getTitle ().text16 ());
	combined.append (u" - ");
	combined.append (step->getTitle ().text16 ());
	return combined.text16 ();
}

// False means that the macro keeps its old name. The name is compared in narrow form, as the
// manager looks commands up by narrow names, while the wide text goes on unchanged to become the
// title.
bool GMacroCommandInformer::setEntryTitle (GTreeEntry* entry, const char16* text)
{
	CmObject* object = entry ? entry->getDataObject () : nullptr;
	if (!isMacroObject (object) || !text || !manager)
		return false;
	auto* macro = static_cast<GMacroCommand*> (object);
	String name (text);
	name.makeNarrow ();
	GCommand* other = manager->findCommand ("Macro", name.text8 ());
	// Finding the macro itself is no clash, so typing its present name again is accepted.
	if (other && other != macro)
	{
		UAlertController::showAlert (informerText (u"This name is already used by another macro. Macro names must be "
		                                         u"unique. Please type in a new name."),
		                             0, nullptr, nullptr, nullptr, nullptr);
		return false;
	}
	// Through the manager, so that the macro's keys follow it to the new name.
	String oldName (macro->getName ());
	// The old name is handed over as a copy, because the call changes the macro's own name.
	manager->renameCommand ("Macro", oldName.text8 (), text);
	if (controller)
		controller->objectChanged (macro, 1);
	manager->deferChange (1);
	return true;
}

int32 GMacroCommandInformer::getObjectIcon (CmObject*, bool, UBitmap*& icon)
{
	icon = nullptr;
	return -1;
}

bool GMacroCommandInformer::getColumns (CmObject* object, UColumnList* columns, int32)
{
	if (object || !columns)
		return false;
	columns->removeAll ();
	columns->addColumn (150, informerText (u"Macros"), -1, UColumnList::kNoTranslation);
	return true;
}

bool GMacroCommandInformer::isFolderObject (CmObject* object, GTreeEntry* parent)
{
	if (!object)
		return false;
	if (object == static_cast<CmObject*> (manager))
		return true;
	if (!isMacroObject (object))
		return false;
	// A macro that is a step of another macro has that macro as its parent and so stays a leaf.
	// Without a parent entry the macro counts as standing at the top.
	return !parent || parent->getDataObject () == static_cast<CmObject*> (manager);
}

bool GMacroCommandInformer::getSubObjects (CmObject* object, CmContainer* list, uint8&)
{
	if (!object || !list)
		return false;
	if (manager && object == static_cast<CmObject*> (manager))
	{
		// There may be no such category, for instance before the first macro is added; the manager
		// then simply has no children.
		if (GCommandCategory* macros = manager->findCategory ("Macro"))
			for (int32 i = 0; i < macros->countCommands (); i++)
				list->add (macros->getCommand (i));
		return true;
	}
	if (isMacroObject (object))
	{
		auto* macro = static_cast<GMacroCommand*> (object);
		for (int32 i = 0; i < macro->countCommands (); i++)
			list->add (macro->getCommand (i));
		return true;
	}
	return false;
}

bool GMacroCommandInformer::canRename (CmObject* object)
{
	// This goes by class and not by place, so a macro shown as a step inside another one passes
	// too, and renaming it there renames the macro itself.
	return isMacroObject (object);
}
