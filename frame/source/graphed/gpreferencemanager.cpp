/*
 * Keeps preferences as data objects of a sorted tree and serves settings, presets, commands and
 * the editor by walking that tree. The load and save handlers and the lookup behind "pref:" names
 * reach it through gPreferenceManager, so they have no effect until a manager is installed there.
 * A preference enters by addPreference, which creates missing folders and may register a command;
 * handleMessage later finds the preference again by that command's name. Commands have to be
 * enabled before preferences are added, because addPreference registers them on the spot.
 */
#include "graphed/gpreferencemanager.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmcontainer.h"
#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferenceeditor.h"
#include "graphed/gtree.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/skin/gpreferencevalueaccessor.h"
#include "gui/utranslator.h"
#include "storage/fdefaultpool.h"

#include <new>
#include <string>

namespace gpreferencemanager_detail {

FUnknown* createManager ()
{
	return static_cast<CmObject*> (new (std::nothrow) GPreferenceManager);
}

} // namespace gpreferencemanager_detail

MetaClass GPreferenceManager::metaClass ("GPreferenceManager", gpreferencemanager_detail::createManager, nullptr,
                                         &CmObject::metaClass);

GPreferenceManager* gPreferenceManager = nullptr;

namespace gpreferencemanager_detail {

constexpr int32 kPopupDuration = 2200;
// Counts live managers, copies included: the first one installs the "pref:" lookup and the last
// one withdraws it, so a clone going away leaves the lookup in place.
int32 managerCount = 0;

// The "pref:" search of the view builder's accessor.
UValue* lookupPreferenceValue (const char16* const* path)
{
	if (!gPreferenceManager)
		return nullptr;
	GTreeEntry* entry = gPreferenceManager->findFolder (path, false);
	CmObject* object = entry ? entry->getDataObject () : nullptr;
	if (!object || !object->isKindOf (GPreferenceValue::classID ()))
		return nullptr;
	return static_cast<GPreferenceValue*> (object)->getValue ();
}

void restoreAfterLoading ()
{
	if (gPreferenceManager)
		gPreferenceManager->restoreAll ();
}

void storeBeforeSaving ()
{
	if (gPreferenceManager)
		gPreferenceManager->storeAll ();
}

bool registerSettingsHandlers ()
{
	FDefaultPool::addLoadHandler (&restoreAfterLoading);
	FDefaultPool::addSaveHandler (&storeBeforeSaving);
	return true;
}

// Exists for the side effect of its initializer, which registers both handlers during static
// initialization.
const bool handlersRegistered = registerSettingsHandlers ();

// Appends matching entries below the given one, a parent before its descendants; null yields
// nothing. For root > General > Display > Grid, where Grid alone holds a preference, pages gives
// General and Display, the other mode gives Grid.
void walkDepthFirst (GTreeEntry* entry, std::vector<GTreeEntry*>& out, bool pages)
{
	for (GTreeEntry* sub = entry ? entry->getFirstSubEntry () : nullptr; sub; sub = sub->getNextEntry ())
	{
		if (pages ? sub->hasSubEntries () : sub->getDataObject () != nullptr)
			out.push_back (sub);
		walkDepthFirst (sub, out, pages);
	}
}

bool isPassword (GPreference* preference)
{
	return preference->isKindOf (GPreferenceValue::classID ())
	       && static_cast<GPreferenceValue*> (preference)->getKind () == GPreferenceValue::kPassword;
}

// The untranslated key of a translated text, else the text.
const char16* untranslated (const char16* text)
{
	FTranslationTable* table = FTranslationTable::instance ();
	const char16* key = table ? table->findKey (text) : nullptr;
	return key ? key : text;
}

// The translated format with the first "%s" replaced by the argument.
String formatted (const char16* format, const ConstString& argument)
{
	// The argument goes in as plain text and is not scanned again. Untranslated, "Activated: %s"
	// with "Display - Grid" becomes "Activated: Display - Grid"; a translation without "%s" is
	// returned unchanged.
	std::u16string text (FTranslationTable::lookup (format));
	size_t at = text.find (u"%s");
	if (at != std::u16string::npos)
		text.replace (at, 2, argument.text16 ());
	return String (text.c_str ());
}

void showMessage (const String& text)
{
	String narrow (text);
	UPopupWindow::showPopupMessage (narrow.text8 (), kPopupDuration);
}

} // namespace gpreferencemanager_detail

using namespace gpreferencemanager_detail;

GPreferenceManager::GPreferenceManager ()
: tree (new (std::nothrow) GTree (u"Preferences", nullptr, GTree::kSortedTree | GTree::kTakesObjects)),
  presetsEnabled (false), markMode (false), commandsEnabled (false)
{
	if (managerCount++ == 0)
		GPreferenceValueAccessor::setPreferenceLookup (&lookupPreferenceValue);
}

GPreferenceManager::GPreferenceManager (const GPreferenceManager& other)
: CmObject (), tree (other.tree), presetsEnabled (other.presetsEnabled), markMode (other.markMode),
  commandsEnabled (other.commandsEnabled)
{
	if (tree)
		tree->addRef ();
	if (managerCount++ == 0)
		GPreferenceValueAccessor::setPreferenceLookup (&lookupPreferenceValue);
}

GPreferenceManager::~GPreferenceManager ()
{
	// The flag stands for a registration of this very object; clone clears it in the copy, whose
	// end therefore leaves the original's registration alone.
	if (commandsEnabled)
		if (GCommandManager* commands = GCommandManager::instance ())
			commands->removeHandler (this);
	if (--managerCount == 0)
		GPreferenceValueAccessor::setPreferenceLookup (nullptr);
	if (tree)
		tree->release ();
}

CmObject* GPreferenceManager::clone ()
{
	GPreferenceManager* copy = new (std::nothrow) GPreferenceManager (*this);
	// The copy is no command handler of its own.
	if (copy)
		copy->commandsEnabled = false;
	return copy;
}

void GPreferenceManager::collectPages (GTree* tree, std::vector<GTreeEntry*>& pages)
{
	walkDepthFirst (tree ? tree->getRoot () : nullptr, pages, true);
}

void GPreferenceManager::collectPreferenceEntries (GTree* tree, std::vector<GTreeEntry*>& entries)
{
	walkDepthFirst (tree ? tree->getRoot () : nullptr, entries, false);
}

GPreference* GPreferenceManager::getPreference (GTreeEntry* entry)
{
	CmObject* object = entry ? entry->getDataObject () : nullptr;
	return object && object->isKindOf (GPreference::classID ()) ? static_cast<GPreference*> (object) : nullptr;
}

const char16* GPreferenceManager::getEntryText (GTreeEntry* entry)
{
	if (!entry)
		return nullptr;
	if (GPreference* preference = getPreference (entry))
		return preference->getName ().text16 ();
	return entry->getDataObject () ? nullptr : entry->getName ().text16 ();
}

// Walks down from the root one path element at a time, matching the displayed text, so names have
// to be given as the tree shows them. With create, {"General", "Display", null} reuses an existing
// General and adds just Display; folders added before a later failure stay in the tree.
GTreeEntry* GPreferenceManager::findFolder (const char16* const* path, bool create)
{
	GTreeEntry* current = tree ? tree->getRoot () : nullptr;
	if (!current || !path)
		return current;
	for (; *path; path++)
	{
		GTreeEntry* match = nullptr;
		for (GTreeEntry* sub = current->getFirstSubEntry (); sub && !match; sub = sub->getNextEntry ())
		{
			const char16* text = getEntryText (sub);
			if (text && String (text) == ConstString (*path))
				match = sub;
		}
		if (!match)
		{
			if (!create)
				return nullptr;
			match = tree->addNamedEntry (current, *path, -1);
			if (!match)
				return nullptr;
		}
		current = match;
	}
	return current;
}

bool GPreferenceManager::addPreference (GPreference* preference, const char16* const* path, const char8* title,
                                        bool noCommand)
{
	if (!preference)
		return false;
	GTreeEntry* folder = findFolder (path, true);
	if (!folder)
	{
		// The caller's reference was handed over with the call, so the failure paths have to drop
		// it.
		preference->release ();
		return false;
	}
	// Commands are made just for check boxes and choices, the kinds for which handleMessage has a
	// popup, and just while commands are enabled; switching them on later does not catch up on
	// preferences already in the tree.
	if (commandsEnabled && !noCommand && preference->isKindOf (GPreferenceValue::classID ()))
	{
		auto* value = static_cast<GPreferenceValue*> (preference);
		if (value->getKind () == GPreferenceValue::kCheckBox || value->getKind () == GPreferenceValue::kChoice)
		{
			const char16* folderName = getEntryText (folder);
			// The name is built from untranslated keys so that it does not change with the
			// language, while the title uses the displayed texts. The keys "Display" and "Grid"
			// give "Display - Grid", which handleMessage compares with the action's name.
			String folderKey (untranslated (folderName ? folderName : u""));
			String commandName (folderKey);
			commandName.append (u" - ");
			commandName.append (untranslated (value->getName ().text16 ()));
			value->setCommandName (commandName.text16 ());
			String commandTitle (folderName ? folderName : u"");
			commandTitle.append (u" - ");
			commandTitle.append (value->getName ());
			String narrowName (commandName);
			if (GCommandManager* commands = GCommandManager::instance ())
				commands->addCommand ("Preferences", narrowName.text8 (), commandTitle.text16 (), UKeyCode ());
		}
	}
	GTreeEntry* entry = tree->addEntry (folder, preference, preference->getName ().text16 (), -1);
	if (!entry)
	{
		preference->release ();
		return false;
	}
	// The tree now holds the reference. A value is a leaf, so its entry loses the folder state;
	// for other preferences the title is ignored.
	if (preference->isValue ())
	{
		entry->setFolder (false);
		if (title)
			preference->setTitle (title);
	}
	return true;
}

bool GPreferenceManager::getPreferences (const char16* const* path, CmContainer* container)
{
	GTreeEntry* folder = findFolder (path, false);
	if (!folder || !container)
		return false;
	// Looks at direct sub entries, not at deeper folders. The container receives a reference of
	// its own for each preference, taken back when it refuses the object.
	for (GTreeEntry* sub = folder->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
		if (GPreference* preference = getPreference (sub))
		{
			preference->addRef ();
			if (!container->add (preference))
				preference->release ();
		}
	return !container->isEmpty ();
}

GPreference* GPreferenceManager::findPreference (const char16* const* path)
{
	if (!path || !*path)
		return nullptr;
	return getPreference (findFolder (path, false));
}

void GPreferenceManager::storeAll ()
{
	std::vector<GTreeEntry*> entries;
	collectPreferenceEntries (tree, entries);
	for (GTreeEntry* entry : entries)
		if (GPreference* preference = getPreference (entry))
			preference->storeToSettings ();
}

void GPreferenceManager::restoreAll ()
{
	std::vector<GTreeEntry*> entries;
	collectPreferenceEntries (tree, entries);
	for (GTreeEntry* entry : entries)
		if (GPreference* preference = getPreference (entry))
			preference->restoreFromSettings ();
}

void GPreferenceManager::setCommandsEnabled (bool state)
{
	if (state == commandsEnabled)
		return;
	commandsEnabled = state;
	GCommandManager* commands = GCommandManager::instance ();
	if (!commands)
		return;
	if (state)
		commands->addHandler (this);
	else
		commands->removeHandler (this);
}

bool GPreferenceManager::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return true;
	// The location path serves as the attribute key. A null, a password or a preference without a
	// path is skipped, which lets the loops below pass in whatever getPreference returns.
	auto store = [attributes] (GPreference* preference) {
		String path;
		if (preference && !isPassword (preference) && preference->getLocationPath (path))
		{
			path.makeNarrow ();
			attributes->storeObject (path.text8 (), preference);
		}
	};
	if (!markMode)
	{
		std::vector<GTreeEntry*> entries;
		collectPreferenceEntries (tree, entries);
		for (GTreeEntry* entry : entries)
			store (getPreference (entry));
		return true;
	}
	std::vector<GTreeEntry*> all;
	walkDepthFirst (tree ? tree->getRoot () : nullptr, all, true);
	for (GTreeEntry* entry : all)
	{
		// Marks do not inherit here: with General marked and its subfolder Display unmarked, the
		// preferences directly in General are stored and those in Display are not.
		if (!entry->isChecked ())
			continue;
		if (entry->getDataObject ())
			store (getPreference (entry));
		else
			for (GTreeEntry* sub = entry->getFirstSubEntry (); sub; sub = sub->getNextEntry ())
				store (getPreference (sub));
	}
	return true;
}

bool GPreferenceManager::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return true;
	std::vector<GTreeEntry*> entries;
	collectPreferenceEntries (tree, entries);
	for (GTreeEntry* entry : entries)
	{
		// Mark mode plays no part in reading: the whole tree is tried, and setShown goes to the
		// preferences for which restoreObject reports success.
		GPreference* preference = getPreference (entry);
		String path;
		if (!preference || isPassword (preference) || !preference->getLocationPath (path))
			continue;
		path.makeNarrow ();
		if (attributes->restoreObject (path.text8 (), preference))
			preference->setShown (true);
	}
	return true;
}

int32 GPreferenceManager::handleMessage (FMessage* message)
{
	if (!message || !(message->isMessage ("Interpret") || message->isMessage ("CanInterpret")))
		return 0;
	CmObject* object = message->getObject ("Action");
	if (!object || !object->isKindOf (GAction::classID ()))
		return 0;
	auto* action = static_cast<GAction*> (object);
	if (!(action->getCategory () == ConstString ("Preferences")))
		return 0;
	if (message->isMessage ("CanInterpret"))
		return 1;
	std::vector<GTreeEntry*> entries;
	collectPreferenceEntries (tree, entries);
	for (GTreeEntry* entry : entries)
	{
		CmObject* data = entry->getDataObject ();
		if (!data || !data->isKindOf (GPreferenceValue::classID ()))
			continue;
		auto* preference = static_cast<GPreferenceValue*> (data);
		if (!(preference->getCommandName () == action->getName ()))
			continue;
		// A negative result counts as handled but shows no popup. For a check box the result is
		// read as the new state: 0 gives "Deactivated", a positive one "Activated".
		int32 result = preference->stepValue ();
		if (result < 0)
			return 1;
		if (preference->getKind () == GPreferenceValue::kCheckBox)
			showMessage (formatted (result ? u"Activated: %s" : u"Deactivated: %s", action->getTitle ()));
		else if (preference->getKind () == GPreferenceValue::kChoice)
		{
			String text (action->getTitle ());
			text.append (u": ");
			// Read after the step, so the popup names the new choice, for example "Display -
			// Units: Inches".
			String choice;
			if (preference->getValue ())
				preference->getValue ()->toString (choice);
			text.append (choice);
			showMessage (text);
		}
		return 1;
	}
	showMessage (formatted (u"Changed: %s", action->getTitle ()));
	return 0;
}

void GPreferenceManager::openEditor (const char16* focusPath)
{
	int32 focusIndex = -1;
	if (focusPath && *focusPath)
	{
		std::vector<GTreeEntry*> pages;
		collectPages (tree, pages);
		for (size_t i = 0; i < pages.size () && focusIndex < 0; i++)
		{
			String text;
			if (!tree->getPathText (pages[i], text, u'-', nullptr))
				continue;
			// The text up to the first dash is dropped before comparing:
			// "Preferences-General-Display" is matched as "General-Display". The index counts in
			// collectPages order; without a match it stays -1 and the page shown last opens.
			std::u16string whole (text.text16 ());
			size_t dash = whole.find (u'-');
			if (dash != std::u16string::npos && whole.substr (dash + 1) == focusPath)
				focusIndex = static_cast<int32> (i);
		}
	}
	GPreferenceEditor* editor = new (std::nothrow) GPreferenceEditor (tree, focusIndex);
	if (!editor)
		return;
	// runModal returns once the dialog has ended; the release then gives up the reference held
	// since creation.
	editor->runModal ();
	editor->release ();
}
