/*
 * Keeps named sets of actions with modifier bits, groups the sets in a pool, and converts both to
 * and from attributes. A set holds its actions in a sorted table keyed by action name; the pool
 * stores each set as an object under the set's name. Restoring works on the actions and sets
 * already present, so they have to be registered before stored values are read. One global pool
 * serves the process, and adding its first set can also register the preference page.
 */
#include "graphed/geditmodifiers.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "collect/cmarray.h"
#include "collect/cmorderedarray.h"
#include "graphed/geditmodifierpage.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/uctrler.h"
#include "gui/utranslator.h"

#include <new>

namespace geditmodifiers_detail {

FUnknown* createModifiers ()
{
	return static_cast<FObject*> (new (std::nothrow) GEditModifiers);
}

FUnknown* createPool ()
{
	return static_cast<FObject*> (new (std::nothrow) GEditModifierPool);
}

// A null table or a table without an array gives null, which entryBits turns into 0. The index is
// handed to the array unchecked.
FStringIDAttribute* entryAt (const FSortedAttributeTable* table, int32 index)
{
	CmOrderedArray* array = table ? table->peekArray () : nullptr;
	return array ? static_cast<FStringIDAttribute*> (array->at (index)) : nullptr;
}

// Written sign-extended, read back as the low 32 bits.
int32 entryBits (FStringIDAttribute* entry)
{
	// Bits 0x80000000 are stored as 0xFFFFFFFF80000000; the cast to uint32 drops the upper half
	// and returns the same bits.
	return entry ? static_cast<int32> (static_cast<uint32> (entry->getInt ())) : 0;
}

// Read only when a set is added to the empty global pool, so enablePreferencePage has to run
// before that; later calls have no effect on a pool that already has sets.
bool pageSwitch = false;

void registerPreferencePage ()
{
	GEditModifierPreference* page = new (std::nothrow) GEditModifierPreference;
	if (!page)
		return;
	const char16* path[] = {FTranslationTable::lookup (u"Editing"), nullptr};
	// The manager is used without a test here; addModifiers checks it before calling.
	gPreferenceManager->addPreference (page, path, nullptr, false);
}

} // namespace geditmodifiers_detail

using namespace geditmodifiers_detail;

MetaClass GEditModifiers::metaClass ("GEditModifiers", createModifiers, nullptr, &CmObject::metaClass);
MetaClass GEditModifierPool::metaClass ("GEditModifierPool", createPool, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------
// GEditModifiers
//------------------------------------------------------------------------

GEditModifiers::GEditModifiers () : actions (nullptr) {}

GEditModifiers::GEditModifiers (const char8* setName) : name (setName ? setName : ""), actions (nullptr) {}

GEditModifiers::GEditModifiers (const GEditModifiers& other)
: name (other.name), actions (nullptr)
{
	// A new table is made instead of sharing the pointer, because the destructor of each set
	// deletes its own table.
	if (other.actions)
		actions = new (std::nothrow) FSortedAttributeTable (*other.actions);
}

GEditModifiers::~GEditModifiers ()
{
	delete actions;
}

CmObject* GEditModifiers::clone ()
{
	return new (std::nothrow) GEditModifiers (*this);
}

// Adds the action or changes its bits. The table is created on first use, and a null action is
// filed under the empty name.
void GEditModifiers::setModifiers (const char8* action, int32 modifiers)
{
	if (!actions)
		actions = new (std::nothrow) FSortedAttributeTable;
	if (actions)
		actions->setInt (action ? action : "", modifiers);
}

int32 GEditModifiers::getModifiers (const char8* action) const
{
	// An unknown action and one without modifiers both give 0, so the result does not tell them
	// apart.
	if (!actions)
		return 0;
	return entryBits (static_cast<FStringIDAttribute*> (actions->find (action ? action : "")));
}

int32 GEditModifiers::countActions () const
{
	return actions ? actions->count () : 0;
}

const char8* GEditModifiers::getActionName (int32 index) const
{
	FStringIDAttribute* entry = entryAt (actions, index);
	return entry ? entry->getName ().text8 () : nullptr;
}

int32 GEditModifiers::getActionModifiers (int32 index) const
{
	return entryBits (entryAt (actions, index));
}

bool GEditModifiers::setActionModifiers (int32 index, int32 modifiers)
{
	// The index is only used to find the name, and the value is then written by name. An index
	// without an entry returns false, so no action can be added this way.
	FStringIDAttribute* entry = entryAt (actions, index);
	if (!entry)
		return false;
	return actions->setInt (entry->getName ().text8 (), modifiers);
}

// Compares each pair of actions once. Zero is left out: bits 4, 0, 0 are free of conflict, while
// 4, 0, 4 are not.
bool GEditModifiers::hasConflicts () const
{
	int32 count = countActions ();
	for (int32 i = 0; i < count; i++)
	{
		int32 bits = getActionModifiers (i);
		if (bits == 0)
			continue;
		for (int32 j = i + 1; j < count; j++)
			if (getActionModifiers (j) == bits)
				return true;
	}
	return false;
}

bool GEditModifiers::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return true;
	int32 count = countActions ();
	for (int32 i = 0; i < count; i++)
	{
		uint32 bits = static_cast<uint32> (getActionModifiers (i));
		// Zero is written as "none" instead of being left out. restoreAttributes skips a missing
		// key, so an action cleared by the user would otherwise keep its earlier bits.
		attributes->setString8 (getActionName (i), bits ? UController::getModifierText (bits) : "none");
	}
	return true;
}

bool GEditModifiers::restoreAttributes (FAttributes* attributes)
{
	if (!attributes || !actions)
		return true;
	// Taken before the first change, so that a conflict can be undone.
	FSortedAttributeTable snapshot (*actions);
	int32 count = countActions ();
	for (int32 i = 0; i < count; i++)
	{
		const char8* text = attributes->getString8Ptr (getActionName (i));
		// An action without a stored text keeps its bits, and stored names that the set does not
		// have are never asked for.
		if (text)
			setActionModifiers (i, static_cast<int32> (UController::parseModifierText (text)));
	}
	// Tested after the whole loop, because a valid swap passes through a clash. With A = 1, B = 2
	// and stored values A = 2, B = 1, both are 2 after the first step, yet the result is valid.
	if (!hasConflicts ())
		return true;
	// Rejected as a whole: the set keeps what it had.
	actions->removeAll ();
	int32 kept = snapshot.count ();
	for (int32 i = 0; i < kept; i++)
	{
		// Names and bits come from the snapshot, as the live table has just been emptied.
		FStringIDAttribute* entry = entryAt (&snapshot, i);
		setModifiers (entry->getName ().text8 (), entryBits (entry));
	}
	return true;
}

//------------------------------------------------------------------------
// GEditModifierPool
//------------------------------------------------------------------------

namespace geditmodifiers_detail {

// Made before any start-up procedure runs and gone with the process.
struct GlobalPool
{
	GlobalPool () : pool (new (std::nothrow) GEditModifierPool) {}
	~GlobalPool ()
	{
		GEditModifierPool* old = pool;
		// Cleared before the release, so instance returns null while the pool is being destroyed.
		// Callers therefore have to expect null.
		pool = nullptr;
		if (old)
			old->release ();
	}
	GEditModifierPool* pool;
};

GlobalPool globalPool;

} // namespace geditmodifiers_detail

GEditModifierPool::GEditModifierPool () : sets (new (std::nothrow) CmArray (0, 10))
{
	// The array owns its sets, which is why addModifiers takes over the caller's reference.
	if (sets)
		sets->ownership = 1;
}

GEditModifierPool::GEditModifierPool (const GEditModifierPool& other)
: sets (other.sets ? new (std::nothrow) CmArray (*other.sets) : nullptr)
{
}

GEditModifierPool::~GEditModifierPool ()
{
	if (sets)
		sets->release ();
}

CmObject* GEditModifierPool::clone ()
{
	return new (std::nothrow) GEditModifierPool (*this);
}

GEditModifierPool* GEditModifierPool::instance ()
{
	return globalPool.pool;
}

void GEditModifierPool::enablePreferencePage ()
{
	pageSwitch = true;
}

bool GEditModifierPool::addModifiers (GEditModifiers* set)
{
	if (!sets)
	{
		// The reference is taken over even on failure, so the caller must not release the set
		// after this call.
		if (set)
			set->release ();
		return false;
	}
	// Tested before the set is added, while the count is still 0. Working copies and snapshots
	// fail the first test, and later sets fail the second, so they register no further page.
	if (this == globalPool.pool && sets->getCount () == 0 && gPreferenceManager && pageSwitch)
		registerPreferencePage ();
	return sets->add (set);
}

GEditModifiers* GEditModifierPool::findModifiers (const char8* setName) const
{
	ConstString wanted (setName);
	int32 count = countModifiers ();
	for (int32 i = 0; i < count; i++)
	{
		GEditModifiers* set = getModifiersAt (i);
		// The comparison is case-sensitive and the first match is returned, so of two sets with
		// the same name the later one cannot be reached by name.
		if (set && set->getName ().compare (wanted, kCaseSensitive) == 0)
			return set;
	}
	return nullptr;
}

GEditModifiers* GEditModifierPool::getModifiersAt (int32 index) const
{
	return sets ? static_cast<GEditModifiers*> (sets->at (index)) : nullptr;
}

int32 GEditModifierPool::countModifiers () const
{
	return sets ? sets->getCount () : 0;
}

bool GEditModifierPool::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return true;
	int32 count = countModifiers ();
	for (int32 i = 0; i < count; i++)
	{
		GEditModifiers* set = getModifiersAt (i);
		String key (set->getName ());
		// The set's name is the key, so names must be unique within a pool for each set to keep
		// its own entry.
		attributes->storeObject (key.text8 (), set);
	}
	return true;
}

bool GEditModifierPool::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return true;
	int32 count = countModifiers ();
	for (int32 i = 0; i < count; i++)
	{
		GEditModifiers* set = getModifiersAt (i);
		String key (set->getName ());
		// Restores into the set already in the pool, so stored data creates no sets. Conflicts are
		// judged within each set: one that rejects its values does not stop the others.
		attributes->restoreObject (key.text8 (), set);
	}
	return true;
}
