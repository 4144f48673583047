/*
 * Keeps named settings groups in a list, answers typed reads and writes by looking the group up
 * first, and moves the whole pool to and from a settings file. Loading takes two steps: load()
 * fills the groups and sets the auto-savers' stored trees aside, then finishLoading() hands those
 * trees out, runs the load handlers and unlocks save(). One static pool serves the process and
 * ignores reference counting, while standalone pools are counted and use a file of the caller's
 * choice. The handler lists are shared between pools, so only the process-wide pool's destructor
 * frees them.
 */
#include "storage/fdefaultpool.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "storage/fdefaults.h"
#include "storage/fsettingsfile.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint8 kPoolId1[16] = {0x00, 0x0b, 0x96, 0x14, 0x54, 0xa1, 0xd5, 0x11,
                                0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
constexpr uint8 kPoolId2[16] = {0x7e, 0x4e, 0x53, 0x6a, 0x5c, 0xfb, 0x4c, 0x42,
                                0x8f, 0xa8, 0x60, 0x35, 0x6c, 0xaa, 0x9c, 0x13};
constexpr uint8 kPoolId3[16] = {0xb4, 0xf3, 0x64, 0x14, 0xd6, 0x08, 0x65, 0x4a,
                                0xaf, 0xb8, 0x06, 0x6a, 0x89, 0x86, 0x49, 0xa4};
constexpr uint8 kPoolFileId[16] = {0xe3, 0xd8, 0xb1, 0x29, 0x73, 0x91, 0xf5, 0x42,
                                   0xb2, 0xd5, 0xed, 0x9b, 0x77, 0xab, 0x84, 0xdf};

const FUID kPoolAlias2 (kPoolId2);
const FUID kPoolAlias3 (kPoolId3);

// The settings file of the process-wide pool.
const char16 kDefaultsFileName[] = u"Defaults";
const char8 kDefaultsRootName[] = "Defaults";

// Made on the first registration, deleted with the process-wide pool.
std::vector<DefaultsHandler>* loadHandlers = nullptr;
std::vector<DefaultsHandler>* saveHandlers = nullptr;

// Takes the pointer by reference so that the first handler can create the list. Both pointers
// start as constant nulls, so a registration made during another file's static initialisation
// already finds them valid.
void addHandler (std::vector<DefaultsHandler>*& list, DefaultsHandler handler)
{
	if (!handler)
		return;
	if (!list)
		list = new (std::nothrow) std::vector<DefaultsHandler>;
	if (list)
		list->push_back (handler);
}

void runHandlers (const std::vector<DefaultsHandler>* list)
{
	if (!list)
		return;
	// Copied: a handler may register another one.
	std::vector<DefaultsHandler> handlers (*list);
	// A handler added during this loop is not in the copy, so it first runs in the next round.
	for (DefaultsHandler handler : handlers)
		handler ();
}

// The process-wide pool, handed out without a new object.
FUnknown* processPool ()
{
	// The object reaches FUnknown through CmObject and through IDefaultPool; without the cast the
	// conversion would be ambiguous.
	return static_cast<IDefaultPool*> (FDefaultPool::instance ());
}

FUnknown* createStandalonePool ()
{
	auto* pool = new (std::nothrow) FStandaloneDefaultPool;
	return pool ? static_cast<IDefaultPoolFile*> (pool) : nullptr;
}

// The first three records differ in their id only and lead to the one process-wide pool; the
// fourth makes a new pool on each call.
MetaClass poolRecord1 (nullptr, &processPool, kPoolId1);
MetaClass poolRecord2 (nullptr, &processPool, kPoolId2);
MetaClass poolRecord3 (nullptr, &processPool, kPoolId3);
MetaClass poolFileRecord (nullptr, &createStandalonePool, kPoolFileId);

} // namespace

const FUID IDefaultPool::iid (kPoolId1);
const FUID IDefaultPoolFile::iid (kPoolFileId);

MetaClass FDefaultPool::metaClass ("FDefaultPool", nullptr, nullptr, &CmObject::metaClass);

// Made during static initialisation.
static FDefaultPool* const processWidePool = FDefaultPool::instance ();

FDefaultPool* FDefaultPool::instance ()
{
	// A function-local static, so a call from another file's static initialisation gets a
	// constructed pool whatever the order of the files.
	static FDefaultPool pool;
	return &pool;
}

FDefaultPool::FDefaultPool ()
: pendingAutoSaverData (nullptr), loaded (false), closed (false)
{
	// The list of groups takes over the references handed to it, while auto-savers are only
	// pointed at and must stay alive as long as they are listed.
	entries.ownership = 1;
	autoSavers.ownership = 0;
}

FDefaultPool::~FDefaultPool ()
{
	// Clones and standalone pools run this destructor too; without the test, the first of them to
	// go would delete handler lists still in use.
	if (this == processWidePool)
	{
		delete loadHandlers;
		delete saveHandlers;
		loadHandlers = saveHandlers = nullptr;
	}
	if (pendingAutoSaverData)
		pendingAutoSaverData->release ();
	entries.removeAll ();
	autoSavers.removeAll ();
}

tresult FDefaultPool::queryInterface (const uint8* iid, void** obj)
{
	if (IDefaultPool::iid == iid || kPoolAlias2 == iid || kPoolAlias3 == iid)
	{
		addRef ();
		*obj = static_cast<IDefaultPool*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

uint32 FDefaultPool::addRef ()
{
	// The static pool was not made with new, so no release may ever delete it; the constant 1
	// keeps a caller from seeing a last release.
	return this == instance () ? 1 : CmObject::addRef ();
}

uint32 FDefaultPool::release ()
{
	return this == instance () ? 1 : CmObject::release ();
}

bool FDefaultPool::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		auto* group = static_cast<FDefaults*> (entries.at (i));
		// Even reading a value creates its group, so skipping empty groups keeps mere lookups out
		// of the file.
		if (group && !group->isEmpty ())
			a->storeObjectToSubList ("Entries", group, false);
	}
	if (autoSavers.getCount () > 0)
	{
		auto* savers = new (std::nothrow) FAttributes;
		if (!savers)
			return true;
		for (int32 i = 0; i < autoSavers.getCount (); i++)
		{
			CmObject* saver = autoSavers.at (i);
			auto* tree = new (std::nothrow) FAttributes;
			if (!tree)
				continue;
			// A successful setObject takes the tree over. When the saver stores nothing or the
			// tree is not accepted, it still belongs to this method and is released below.
			if (saver->storeAttributes (tree) && savers->setObject (saver->className (), tree, true))
				continue;
			tree->release ();
		}
		if (!a->setObject ("AutoSavers", savers, true))
			savers->release ();
	}
	return true;
}

bool FDefaultPool::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	entries.removeAll ();
	for (;;)
	{
		auto* group = new (std::nothrow) FDefaults;
		if (!group)
			break;
		// Each round offers a fresh group to the next stored entry. The first group that finds no
		// entry, or that the list refuses, is released and ends the loop, so three stored groups
		// take four rounds.
		if (!a->restoreNextObjectFromSubList ("Entries", group) || !entries.append (group))
		{
			group->release ();
			break;
		}
	}
	if (pendingAutoSaverData)
		pendingAutoSaverData->release ();
	// The tree is only lent by the attributes, so a reference is added to keep it until
	// finishLoading().
	pendingAutoSaverData = a->getSubAttributes ("AutoSavers");
	if (pendingAutoSaverData)
		pendingAutoSaverData->addRef ();
	return true;
}

CmObject* FDefaultPool::clone ()
{
	// Groups are copied with their values, auto-savers are shared as pointers. The copy takes over
	// loaded, so the copy of a loaded pool may save at once.
	auto* copy = new (std::nothrow) FDefaultPool;
	if (!copy)
		return nullptr;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		CmObject* group = entries.at (i)->clone ();
		if (group && !copy->entries.append (group))
			group->release ();
	}
	for (int32 i = 0; i < autoSavers.getCount (); i++)
		copy->autoSavers.append (autoSavers.at (i));
	copy->loaded = loaded;
	copy->closed = closed;
	return copy;
}

// The typed accessors ask for version 0 unless they take a version, and even a read discards a
// group kept under another one: with "Mixer" stored as version 2, getInt() on "Mixer" drops it and
// looks into a new, empty group. Names are matched by case although the list sorts without it, so
// "mixer" does not find "Mixer".
FDefaults* FDefaultPool::getDefaults (const char8* name, int32 version, bool create)
{
	if (closed || !name || !name[0])
		return nullptr;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		auto* group = static_cast<FDefaults*> (entries.at (i));
		if (std::strcmp (group->getName ().text8 (), name) != 0)
			continue;
		if (group->getVersion () == version)
			return group;
		// Stored under another version: the caller starts afresh.
		entries.removeIdentical (group);
		break;
	}
	if (!create)
		return nullptr;
	auto* group = new (std::nothrow) FDefaults (name, version);
	if (!group)
		return nullptr;
	// On success the list has the only reference. The group returned is therefore lent, and a
	// later removal, close() or request for another version can end its life.
	if (!entries.addSorted (group))
	{
		group->release ();
		return nullptr;
	}
	return group;
}

void FDefaultPool::removeDefaults (const char8* name, int32 version)
{
	if (!name || !name[0])
		return;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		auto* group = static_cast<FDefaults*> (entries.at (i));
		if (std::strcmp (group->getName ().text8 (), name) == 0 && group->getVersion () == version)
		{
			entries.removeIdentical (group);
			return;
		}
	}
}

bool FDefaultPool::setObject (const char8* group, const char8* key, CmObject* object, int32 version)
{
	// The group adopts the object's reference here, unlike in the FUnknown form further down,
	// which shares it. Without a group the object is not touched.
	FDefaults* defaults = getDefaults (group, version, true);
	return defaults && defaults->setObject (key, object);
}

CmObject* FDefaultPool::getObject (const char8* group, const char8* key, const char8* className, int32 version)
{
	FDefaults* defaults = getDefaults (group, version, true);
	return defaults ? defaults->getObject (key, className) : nullptr;
}

bool FDefaultPool::setInt64 (const char8* group, const char8* key, int64 value)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->setInt64 (key, value);
}

bool FDefaultPool::getInt64 (const char8* group, const char8* key, int64& value)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->getInt64 (key, value);
}

void FDefaultPool::addAutoSaver (CmObject* object)
{
	if (object)
		autoSavers.append (object);
}

void FDefaultPool::addLoadHandler (DefaultsHandler handler)
{
	addHandler (loadHandlers, handler);
}

void FDefaultPool::addSaveHandler (DefaultsHandler handler)
{
	addHandler (saveHandlers, handler);
}

bool FDefaultPool::load ()
{
	return loadSettingsFile (kDefaultsFileName, kDefaultsRootName, this);
}

bool FDefaultPool::finishLoading ()
{
	// Each auto-saver finds its tree by class name; one without a stored tree keeps its present
	// state. The data is dropped afterwards, so a second call without a new load only runs the
	// handlers again.
	if (pendingAutoSaverData)
	{
		for (int32 i = 0; i < autoSavers.getCount (); i++)
		{
			CmObject* saver = autoSavers.at (i);
			if (FAttributes* tree = pendingAutoSaverData->getSubAttributes (saver->className ()))
				saver->restoreAttributes (tree);
		}
		pendingAutoSaverData->release ();
		pendingAutoSaverData = nullptr;
	}
	// Handlers run before loaded is set, so during a first load a save() from inside one still
	// answers false.
	runHandlers (loadHandlers);
	loaded = true;
	return true;
}

const char16* FDefaultPool::getFileName ()
{
	return kDefaultsFileName;
}

bool FDefaultPool::save (bool runSaveHandlers, int32* systemError)
{
	if (!loaded)
		return false;
	// Save handlers come before the write so that the values they set reach the file.
	if (runSaveHandlers)
		runHandlers (saveHandlers);
	return saveSettingsFile (kDefaultsFileName, kDefaultsRootName, this, systemError);
}

void FDefaultPool::close ()
{
	entries.removeAll ();
	autoSavers.removeAll ();
	closed = true;
}

//------------------------------------------------------------------------------
// IDefaultPool

bool FDefaultPool::setInt (const char8* group, const char8* key, int32 value)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->setInt (key, value);
}

bool FDefaultPool::getInt (const char8* group, const char8* key, int32& value)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->getInt (key, value);
}

bool FDefaultPool::setFloat (const char8* group, const char8* key, double value)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->setFloat (key, value);
}

bool FDefaultPool::getFloat (const char8* group, const char8* key, double& value)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->getFloat (key, value);
}

bool FDefaultPool::setString8 (const char8* group, const char8* key, const char8* text)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->setString8 (key, text);
}

const char8* FDefaultPool::getString8 (const char8* group, const char8* key)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults ? defaults->getString8 (key) : nullptr;
}

bool FDefaultPool::setObject (const char8* group, const char8* key, FUnknown* object)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	if (!defaults)
		return false;
	if (!object)
		return defaults->setObject (key, nullptr);
	if (CmObject* framework = castToCmObject (object))
		return defaults->getValues ().setObject (key, framework, FSortedAttributeTable::kShare);
	return defaults->getValues ().setUnknown (key, object, FSortedAttributeTable::kShare);
}

FUnknown* FDefaultPool::getObject (const char8* group, const char8* key)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	if (!defaults)
		return nullptr;
	// Follows the two ways of storing: the framework form is tried first, then the plain
	// interface.
	if (CmObject* object = defaults->getObject (key, nullptr))
		return object;
	return defaults->getValues ().getUnknown (key);
}

bool FDefaultPool::setString16 (const char8* group, const char8* key, const char16* text)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->setString16 (key, text);
}

const char16* FDefaultPool::getString16 (const char8* group, const char8* key)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults ? defaults->getString16 (key) : nullptr;
}

bool FDefaultPool::setString (const char8* group, const char8* key, const char16* text)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults && defaults->setString (key, text);
}

const char16* FDefaultPool::getString (const char8* group, const char8* key)
{
	FDefaults* defaults = getDefaults (group, 0, true);
	return defaults ? defaults->getString (key) : nullptr;
}

//------------------------------------------------------------------------------

FStandaloneDefaultPool::FStandaloneDefaultPool () {}

FStandaloneDefaultPool::~FStandaloneDefaultPool () {}

tresult FStandaloneDefaultPool::queryInterface (const uint8* iid, void** obj)
{
	if (IDefaultPoolFile::iid == iid)
	{
		addRef ();
		*obj = static_cast<IDefaultPoolFile*> (this);
		return kResultOk;
	}
	return FDefaultPool::queryInterface (iid, obj);
}

// Goes past FDefaultPool's test for the process-wide pool straight to the counting, so the last
// release can end a standalone pool.
uint32 FStandaloneDefaultPool::addRef ()
{
	return CmObject::addRef ();
}

uint32 FStandaloneDefaultPool::release ()
{
	return CmObject::release ();
}

bool FStandaloneDefaultPool::load (const char16* fileName, const char8* rootName)
{
	// Restores the groups without finishLoading(), so no handler runs and loaded stays false; the
	// save() with a file name does not ask for it.
	return loadSettingsFile (fileName, rootName, this);
}

bool FStandaloneDefaultPool::save (const char16* fileName, const char8* rootName)
{
	return saveSettingsFile (fileName, rootName, this);
}
