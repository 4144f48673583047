// The component registry's side of the module cache: a module's classes into
// its cache group and back, and factories handed in by loaded modules.

#include "base/fcomponentregistry.h"
#include "base/fmodule.h"
#include "base/tlinkedlist.h"
#include "gui/app/uapp.h"
#include "gui/utranslator.h"
#include "collect/cmlinkedlist.h"
#include "storage/fdefaults.h"
#include "storage/fpath.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace componentcache {

// Module files that registered nothing, refused for the rest of the run.
struct RefusedModules
{
	~RefusedModules ()
	{
		// The entries are the clones that refuse made, so they are dropped before the list itself
		// goes. When nothing was refused, the list was never made and there is nothing to free.
		if (list)
		{
			list->removeAll ();
			delete list;
		}
	}
	// Made by refuse on its first entry. Null means that nothing was refused yet, which isRefused
	// checks before it looks.
	CmLinkedList* list = nullptr;
};

RefusedModules refused;

// Bare pointers without a reference: a listener has to be taken out with removeClassListener
// before it dies, or tellListeners would call a dead object.
TLinkedList<IComponentClassListener*> classListeners;

// Reached from both ways a class comes in, registerModuleClasses and restoreModuleClasses. The
// group is null when registerModuleClasses runs without a cache.
void tellListeners (FModuleBase* module, const ModuleClassInfoWide& info, int32 index, FDefaults* group)
{
	for (int32 i = 0; i < classListeners.getCount (); i++)
		classListeners.at (i)->classRegistered (module, &info, index, group);
}

// A null path is never refused, so a module without a path can be asked again.
bool isRefused (FPath* path)
{
	return path && refused.list && refused.list->contains (path);
}

// Stores a clone, so the entry does not depend on the path object of the module. If memory runs
// out, the module is simply not remembered and gets asked again next time.
void refuse (FPath* path)
{
	if (!path)
		return;
	if (!refused.list)
	{
		refused.list = new (std::nothrow) CmLinkedList;
		if (!refused.list)
			return;
		refused.list->ownership = 1;
	}
	// A successful add hands the clone's reference to the owning list. After a failed add nobody
	// else holds it, so it is released here.
	if (CmObject* copy = path->clone ())
		if (!refused.list->add (copy))
			copy->release ();
}

void classKey (int32 index, const char8* field, char8 (&key)[64])
{
	// Index 3 with the field "Name" gives "Class 03 - Name". Two digits are only the minimum
	// width: index 100 gives "Class 100 - Name".
	snprintf (key, sizeof (key), "Class %02i - %s", static_cast<int> (index), field);
}

// Copies at most size - 1 units and zero-fills the rest, so the field ends in a terminator.
template <class Unit, size_t Size>
void fillField (Unit (&field)[Size], const Unit* text)
{
	// With a field of 4 units and the text "abcdef", a, b and c are copied and the fourth unit
	// becomes zero. A null text gives a field of zeroes.
	size_t i = 0;
	for (; text && i + 1 < Size && text[i]; i++)
		field[i] = text[i];
	for (; i < Size; i++)
		field[i] = 0;
}

template <class Unit, size_t Size>
String fieldText (const Unit (&field)[Size])
{
	// Bounded by the size as well as by the terminator, since a record filled by a plug-in need
	// not end in a zero. A full field of 64 gives a text of 64 characters.
	size_t length = 0;
	while (length < Size && field[length])
		length++;
	return String (field, static_cast<int32> (length), false);
}

// Narrow to wide by sign extension, no code page: stops after the terminator
// or at 64 characters.
template <size_t Narrow>
void widen (char16 (&target)[64], const char8 (&source)[Narrow])
{
	size_t i = 0;
	// The byte 0xE9 is -23 as a signed char and becomes 0xFFE9, while 0x41 stays 0x0041. A source
	// of 64 characters without a terminator leaves the target without one too, which fieldText
	// copes with.
	for (; i < 64 && i < Narrow && source[i]; i++)
		target[i] = static_cast<char16> (static_cast<int16> (static_cast<signed char> (source[i])));
	for (; i < 64; i++)
		target[i] = 0;
}

// A non-null answer carries a reference that the caller has to release. Null only means that the
// factory does not offer this interface, and getWideInfo then falls back to a poorer one.
template <class Factory>
Factory* queryFactory (IModuleFactory* factory)
{
	void* answer = nullptr;
	if (factory->queryInterface (Factory::iid, &answer) != kResultOk)
		return nullptr;
	return static_cast<Factory*> (answer);
}

// The wide record of class index through the richest interface answered.
bool getWideInfo (IModuleFactory* factory, IModuleFactoryEx* ex, IModuleFactoryWide* wide, int32 index,
                  ModuleClassInfoWide& info)
{
	memset (&info, 0, sizeof (info));
	if (wide)
		return wide->getClassInfoWide (index, &info) == kResultOk;
	ModuleClassInfoEx narrow;
	memset (&narrow, 0, sizeof (narrow));
	// A factory without the Ex interface gets the same larger record, and whatever it does not
	// fill keeps the zeroes from the memset.
	tresult result = ex ? ex->getClassInfoEx (index, &narrow) : factory->getClassInfo (index, &narrow);
	if (result != kResultOk)
		return false;
	FComponentRegistry::convertClassInfo (narrow, info);
	return true;
}

void setNarrow (FDefaults* group, const char8* key, const String& text)
{
	// Converted on a copy, because makeNarrow changes the string in place and the caller's text is
	// const.
	String narrow (text);
	narrow.makeNarrow ();
	group->setString8 (key, narrow.text8 ());
}

void setWide (FDefaults* group, const char8* key, const String& text)
{
	String wide (text);
	wide.makeWide ();
	group->setString16 (key, wide.text16 ());
}

// The keys written here are the ones readClass asks for, so a key changed in one has to be changed
// in the other. The index is the class's position in the factory.
void writeClass (FDefaults* group, int32 index, const ModuleClassInfoWide& info)
{
	char8 key[64];
	// Room for the 32 hexadecimal digits of a class ID and the terminator.
	char8 hex[33];
	FUID (info.classID).toString (hex);
	classKey (index, "CID", key);
	group->setString8 (key, hex);
	classKey (index, "Cardinality", key);
	group->setInt (key, info.cardinality);
	classKey (index, "Category", key);
	setNarrow (group, key, fieldText (info.category));
	classKey (index, "Name", key);
	setWide (group, key, fieldText (info.name));
	classKey (index, "ClassFlags", key);
	group->setInt (key, static_cast<int32> (info.classFlags));
	classKey (index, "SubCategories", key);
	setNarrow (group, key, fieldText (info.subCategories));
	classKey (index, "Vendor", key);
	setWide (group, key, fieldText (info.vendor));
	classKey (index, "Version", key);
	setWide (group, key, fieldText (info.version));
	classKey (index, "SdkVersion", key);
	setWide (group, key, fieldText (info.sdkVersion));
}

// A stored text in the asked width, or false when the key holds none.
bool readText (FDefaults* group, const char8* key, String& text, bool wide)
{
	const char16* stored = group->getString (key);
	if (!stored)
		return false;
	text.assign (stored);
	// getString answers wide text even for values stored with setString8, so narrow fields are
	// converted back here.
	if (!wide)
		text.makeNarrow ();
	return true;
}

// A missing key leaves the field untouched. The records passed in were zeroed beforehand, so such
// a field reads as empty.
template <size_t Size>
void readNarrowField (FDefaults* group, const char8* key, char8 (&field)[Size])
{
	String text;
	if (readText (group, key, text, false))
		fillField (field, text.text8 ());
}

template <size_t Size>
void readWideField (FDefaults* group, const char8* key, char16 (&field)[Size])
{
	String text;
	if (readText (group, key, text, true))
		fillField (field, text.text16 ());
}

// The class ID, cardinality, category and name are required; flags, subcategories, vendor and
// versions may be missing. On failure info may already be partly filled, so the caller has to drop
// it.
bool readClass (FDefaults* group, int32 index, const TArray<String>& refusedNames, ModuleClassInfoWide& info)
{
	char8 key[64];
	String text;
	FUID classID;
	classKey (index, "CID", key);
	if (!readText (group, key, text, false) || text.length () != 32 || !classID.fromString (text.text8 ()))
		return false;
	// The length of 32 was checked above, so the index stays within the text. The cast is needed
	// because isxdigit is undefined for negative values other than EOF.
	for (int32 i = 0; i < 32; i++)
		if (!isxdigit (static_cast<unsigned char> (text.text8 ()[i])))
			return false;
	classID.copyTo (info.classID);
	classKey (index, "Cardinality", key);
	if (!group->getInt (key, info.cardinality))
		return false;
	classKey (index, "Category", key);
	if (!readText (group, key, text, false))
		return false;
	fillField (info.category, text.text8 ());
	classKey (index, "Name", key);
	if (!readText (group, key, text, true))
		return false;
	// One refused name fails this record, and through restoreModuleClasses the whole group. The
	// const_cast serves only to call getCount and at; nothing is changed.
	for (int32 i = 0; i < const_cast<TArray<String>&> (refusedNames).getCount (); i++)
		if (const_cast<TArray<String>&> (refusedNames).at (i).compare (text) == 0)
			return false;
	fillField (info.name, text.text16 ());
	classKey (index, "ClassFlags", key);
	int32 flags = 0;
	group->getInt (key, flags);
	// The flags were stored as a signed number: 0x80000000 went in as -2147483648, and this cast
	// brings the same bits back.
	info.classFlags = static_cast<uint32> (flags);
	classKey (index, "SubCategories", key);
	readNarrowField (group, key, info.subCategories);
	classKey (index, "Vendor", key);
	readWideField (group, key, info.vendor);
	classKey (index, "Version", key);
	readWideField (group, key, info.version);
	classKey (index, "SdkVersion", key);
	readWideField (group, key, info.sdkVersion);
	return true;
}

// The kind is tested before the cast, since the manager deals in FModuleBase pointers. Null comes
// back for null and for a module of another kind.
FModule* asModule (FModuleBase* module)
{
	return module && module->isKindOf ("FModule", true) ? static_cast<FModule*> (module) : nullptr;
}

} // namespace componentcache

using namespace componentcache;

void FComponentRegistry::addClassListener (IComponentClassListener* listener)
{
	if (listener)
		classListeners.add (listener);
}

void FComponentRegistry::removeClassListener (IComponentClassListener* listener)
{
	classListeners.remove (listener);
}

// Category and subcategories are narrow in both records and are copied byte for byte; the sizes
// come from the target, so the source arrays must not be smaller. The other four texts are
// widened.
void FComponentRegistry::convertClassInfo (const ModuleClassInfoEx& source, ModuleClassInfoWide& target)
{
	memcpy (target.classID, source.classID, sizeof (target.classID));
	target.cardinality = source.cardinality;
	target.classFlags = source.classFlags;
	memcpy (target.category, source.category, sizeof (target.category));
	memcpy (target.subCategories, source.subCategories, sizeof (target.subCategories));
	widen (target.name, source.name);
	widen (target.vendor, source.vendor);
	widen (target.version, source.version);
	widen (target.sdkVersion, source.sdkVersion);
}

// A module passes as a whole or not at all: the first class whose category is not in
// allowedCategories fails it. A factory without classes passes, and with no allowed categories a
// single class is enough to fail.
bool FComponentRegistry::passesCategoryTest (IModuleFactory* factory)
{
	int32 count = factory->countClasses ();
	for (int32 i = 0; i < count; i++)
	{
		ModuleClassInfoEx info;
		memset (&info, 0, sizeof (info));
		factory->getClassInfo (i, &info);
		String category = fieldText (info.category);
		bool allowed = false;
		for (int32 j = 0; j < allowedCategories.getCount () && !allowed; j++)
			allowed = allowedCategories.at (j).compare (category) == 0;
		if (!allowed)
			return false;
	}
	return true;
}

bool FComponentRegistry::registerPluginClass (FModule* module, const ModuleClassInfoWide& info, const char16* path,
                                              const char16* givenSubPath)
{
	// A class ID is registered once; the first module to bring it keeps it.
	if (findDescription (FUID (info.classID)))
		return false;
	auto* component = new (std::nothrow) FPluginComponent (module, &info, path);
	if (!component)
		return false;
	// A given subpath is used even when it is empty; only null has it worked out from the module's
	// path.
	String subPath;
	if (givenSubPath)
		subPath.assign (givenSubPath);
	else
		getSubPath (module->getPath (), subPath);
	subPath.makeWide ();
	component->setSubPath (subPath.text16 ());
	// registerDescription takes over the component and releases it on failure, so it must not be
	// touched after this call.
	return registerDescription (component);
}

// Asks the module itself for its classes, registers them and, when there is a group, writes them
// to the cache for restoreModuleClasses. Answers true if at least one class was registered.
bool FComponentRegistry::registerModuleClasses (FDefaults* group, FModuleBase* moduleBase)
{
	FModule* module = asModule (moduleBase);
	if (!module || isRefused (module->getPath ()))
		return false;
	{
		// The file name of the module, or its display name without a path.
		String shown;
		if (FPath* path = module->getPath ())
			shown = path->getName ();
		else
			module->getDisplayName (shown);
		shown.makeWide ();
		UApplication::showStartupStatus (shown.text16 ());
	}

	bool registered = false;
	// A use for the time the factory is asked; given back below, which
	// unloads the module unless something else holds it.
	module->addUse ();
	IModuleFactory* factory = module->getFactory (true);
	int32 count = factory ? factory->countClasses () : 0;
	if (factory && count > 0)
	{
		ModuleFactoryInfo factoryInfo;
		memset (&factoryInfo, 0, sizeof (factoryInfo));
		factory->getFactoryInfo (&factoryInfo);
		module->setFactoryInfo (factoryInfo);
		bool notCached = (factoryInfo.flags & ModuleFactoryInfo::kClassesNotCached) != 0;
		if (group)
		{
			group->setString8 ("Vendor", fieldText (factoryInfo.vendor).text8 ());
			group->setString8 ("Url", fieldText (factoryInfo.url).text8 ());
			group->setString8 ("Email", fieldText (factoryInfo.email).text8 ());
			group->setInt ("Flags", factoryInfo.flags);
			// The -1 makes restoreModuleClasses give up on the group, as it accepts only a count
			// above zero. The flag stored beside it has the same effect earlier.
			group->setInt ("NumClasses", notCached ? -1 : count);
		}
		// Modules whose flags claim any category skip the test. This return has to give back the
		// use taken above.
		if (!(factoryInfo.flags & ModuleFactoryInfo::kAnyCategory) && !passesCategoryTest (factory))
		{
			module->releaseUse ();
			return false;
		}
		auto* ex = queryFactory<IModuleFactoryEx> (factory);
		auto* wide = queryFactory<IModuleFactoryWide> (factory);
		for (int32 i = 0; i < count; i++)
		{
			ModuleClassInfoWide info;
			// Skips a class the factory cannot describe and one already registered. This also
			// catches an ID listed twice by the same factory, because the first one is registered
			// by then.
			if (!getWideInfo (factory, ex, wide, i, info) || findDescription (FUID (info.classID)))
				continue;
			if (group && !notCached)
				writeClass (group, i, info);
			if (registerPluginClass (module, info, nullptr))
				registered = true;
			if (gApplication)
			{
				String category (fieldText (info.category));
				category.makeWide ();
				String status (FTranslationTable::lookup (category.text16 ()));
				status.makeWide ();
				String name (fieldText (info.name));
				status.append (u" -> ");
				status.append (name.text16 ());
				UApplication::showStartupStatus (status.text16 ());
			}
			// Comes after writeClass, so a listener finds the class's own values already in the
			// group.
			tellListeners (module, info, i, group);
		}
		// Both interfaces belong to the module's code, so they are released before releaseUse may
		// unload it.
		if (ex)
			ex->release ();
		if (wide)
			wide->release ();
	}
	module->releaseUse ();
	if (!registered)
		refuse (module->getPath ());
	return registered;
}

// Registers the classes from the cache group instead of asking the factory for them. False means
// the group could not be used.
bool FComponentRegistry::restoreModuleClasses (FDefaults* group, FModuleBase* moduleBase)
{
	FModule* module = asModule (moduleBase);
	if (!module || !group)
		return false;

	ModuleFactoryInfo factoryInfo;
	memset (&factoryInfo, 0, sizeof (factoryInfo));
	readNarrowField (group, "Vendor", factoryInfo.vendor);
	readNarrowField (group, "Url", factoryInfo.url);
	readNarrowField (group, "Email", factoryInfo.email);
	group->getInt ("Flags", factoryInfo.flags);
	module->setFactoryInfo (factoryInfo);
	if (factoryInfo.flags & ModuleFactoryInfo::kClassesNotCached)
		return false;
	// Without the any-category flag the cached texts are not enough: the module's factory is asked
	// for the test, under a use that is given back on either result.
	if (!(factoryInfo.flags & ModuleFactoryInfo::kAnyCategory))
	{
		module->addUse ();
		IModuleFactory* factory = module->getFactory (true);
		bool passes = factory && passesCategoryTest (factory);
		module->releaseUse ();
		if (!passes)
			return false;
	}

	int32 count = 0;
	if (!group->getInt ("NumClasses", count) || count <= 0)
		return false;
	// The records grow with what the group holds: a forged count must not
	// reserve memory for classes that are not there.
	std::vector<ModuleClassInfoWide> records;
	for (int32 i = 0; i < count; i++)
	{
		ModuleClassInfoWide info;
		memset (&info, 0, sizeof (info));
		if (!readClass (group, i, refusedNames, info))
			return false;
		records.push_back (info);
	}
	// Registration starts only after each record was read, so a group with a broken record
	// registers nothing. Listeners hear only of classes that were really added here.
	for (int32 i = 0; i < count; i++)
		if (registerPluginClass (module, records[i], nullptr))
			tellListeners (module, records[i], i, group);
	return true;
}

tresult FComponentRegistry::registerFactory (IModuleFactory* factory, FUnknown* context)
{
	FModule* module = nullptr;
	// The factory must be one that a module of this manager already answers, because each plug-in
	// component needs its module. A null factory ends the loop at once and gives kInvalidArgument.
	for (int32 i = 0; i < countModules () && !module && factory; i++)
	{
		FModule* candidate = asModule (getModule (i));
		if (candidate && candidate->getFactory (false) == factory)
			module = candidate;
	}
	if (!module)
		return kInvalidArgument;
	IComponentLocator* locator = nullptr;
	void* answer = nullptr;
	if (context && context->queryInterface (IComponentLocator::iid, &answer) == kResultOk)
		locator = static_cast<IComponentLocator*> (answer);
	auto* ex = queryFactory<IModuleFactoryEx> (factory);
	auto* wide = queryFactory<IModuleFactoryWide> (factory);
	int32 count = factory->countClasses ();
	for (int32 i = 0; i < count; i++)
	{
		ModuleClassInfoWide info;
		if (!getWideInfo (factory, ex, wide, i, info) || findDescription (FUID (info.classID)))
			continue;
		constexpr int32 kSize = 1024;
		char16 path[kSize] = {};
		char16 subPath[kSize] = {};
		bool hasSubPath = false;
		if (locator)
		{
			// A failed call may have left part of a text in the buffer, so the path is emptied.
			if (locator->getClassPath (info.classID, path, kSize) != kResultOk)
				path[0] = 0;
			hasSubPath = locator->getClassSubPath (info.classID, subPath, kSize) == kResultOk;
			// A text that fills the buffer is cut to it.
			path[kSize - 1] = 0;
			subPath[kSize - 1] = 0;
		}
		// Without a subpath from the locator, null is passed and registerPluginClass works it out
		// from the module's path.
		registerPluginClass (module, info, path, hasSubPath ? subPath : nullptr);
	}
	if (locator)
		locator->release ();
	if (ex)
		ex->release ();
	if (wide)
		wide->release ();
	return kResultOk;
}
