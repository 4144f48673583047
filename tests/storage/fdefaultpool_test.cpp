// Settings groups and the settings pool: versions, exact names, stored form,
// the settings file and the component interfaces.

#include "base/fattributelist.h"
#include "base/fattributes.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "collect/cmstring.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object that keeps state of its own in the settings file.
class SettingsSaver: public CmObject
{
public:
	DECLARE_CMCLASS (SettingsSaver, CmObject)
	bool storeAttributes (FAttributes* a) override { return !refuse && a->setInt64 ("value", value); }
	bool restoreAttributes (FAttributes* a) override { return a->getInt64 ("value", value); }
	int64 value = 0;
	// Makes storeAttributes fail before it writes anything, to show what the pool does with a
	// saver that has nothing to store.
	bool refuse = false;
};
// The class name given here is also the key looked up under "AutoSavers" in the stored tree.
MetaClass SettingsSaver::metaClass ("SettingsSaver", &createFObject<SettingsSaver>, nullptr, &CmObject::metaClass);

// Numbers the load and save handlers append when they run. The handlers capture nothing, so they
// need a list reachable from anywhere; tests clear it before counting.
std::vector<int>& calls ()
{
	static std::vector<int> list;
	return list;
}

struct SettingsFolder: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		// The pool finds its settings file through this process-wide folder, so every test here
		// works in its own temporary folder and not in the user's data.
		getApplicationDataFolder () = FNPath (win ().c_str (), FPath::kFolder);
	}
	void TearDown () override
	{
		// Reset before the folder is deleted, so that no later test is left pointing at a path
		// that is gone.
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}
};

std::string nameOf (FDefaults* group)
{
	return group ? group->getName ().text8 () : "";
}

} // namespace

TEST (FDefaultPool, AnotherVersionDiscardsTheGroup)
{
	FDefaultPool pool;
	FDefaults* v1 = pool.getDefaults ("Paths", 1, true);
	ASSERT_NE (v1, nullptr);
	v1->setInt ("a", 5);
	EXPECT_EQ (pool.getDefaults ("Paths", 1, false), v1);

	// Asking for version 2 discards the version 1 group together with its value, so v1 must not be
	// used from here on. The count stays 1 because the new group takes its place.
	FDefaults* v2 = pool.getDefaults ("Paths", 2, true);
	ASSERT_NE (v2, nullptr);
	EXPECT_EQ (v2->getVersion (), 2);
	EXPECT_TRUE (v2->isEmpty ());
	EXPECT_EQ (pool.countGroups (), 1);

	// Asking for version 1 again drops version 2, even without creating.
	EXPECT_EQ (pool.getDefaults ("Paths", 1, false), nullptr);
	EXPECT_EQ (pool.countGroups (), 0);
}

TEST (FDefaultPool, NamesMatchExactlyAndSortWithoutCase)
{
	FDefaultPool pool;
	FDefaults* upper = pool.getDefaults ("Proxy", 0, true);
	// Differs from the first name only in case, yet gets a group of its own.
	FDefaults* lower = pool.getDefaults ("proxy", 0, true);
	pool.getDefaults ("beta", 0, true);
	pool.getDefaults ("Alpha", 0, true);
	ASSERT_NE (upper, lower);
	EXPECT_EQ (pool.countGroups (), 4);
	EXPECT_EQ (pool.getDefaults ("Proxy", 0, false), upper);
	// An empty or null name yields no group, even when creating is allowed.
	EXPECT_EQ (pool.getDefaults ("", 0, true), nullptr);
	EXPECT_EQ (pool.getDefaults (nullptr, 0, true), nullptr);

	pool.removeDefaults ("PROXY", 0);  // no exact match
	EXPECT_EQ (pool.countGroups (), 4);
	pool.removeDefaults ("proxy", 1);  // other version
	EXPECT_EQ (pool.countGroups (), 4);
	pool.removeDefaults ("proxy", 0);
	EXPECT_EQ (pool.countGroups (), 3);
	EXPECT_EQ (pool.getDefaults ("Proxy", 0, false), upper);
}

TEST (FDefaults, TypedValues)
{
	FDefaults group ("G");
	EXPECT_TRUE (group.setInt ("i", -1));
	EXPECT_EQ (group.getInt64 ("i"), -1);
	EXPECT_TRUE (group.setInt64 ("big", 0x100000005LL));
	// 0x100000005 is 2^32 + 5; the 32-bit getter keeps the low half, which is 5.
	EXPECT_EQ (group.getInt ("big"), 5);
	// The init calls set a value only where none exists: "i" keeps -1 and the call returns false,
	// while "j" below is new and takes 7.
	EXPECT_FALSE (group.initInt ("i", 7));
	EXPECT_EQ (group.getInt ("i"), -1);
	EXPECT_TRUE (group.initInt ("j", 7));
	EXPECT_EQ (group.getInt ("j"), 7);

	int32 out = 99;
	// A missing name leaves the output argument alone, so callers can preset a default. The
	// getters that return the value directly give 0 or null instead.
	EXPECT_FALSE (group.getInt ("none", out));
	EXPECT_EQ (out, 99);
	EXPECT_EQ (group.getInt ("none"), 0);
	EXPECT_EQ (group.getString ("none"), nullptr);

	group.setString8 ("t", "12");
	EXPECT_EQ (group.getInt ("t"), 12);
	EXPECT_EQ (std::u16string (group.getString16 ("t")), u"12");
	// Text is converted when read as a number, and a decimal comma is accepted. 3.75 is exact in
	// binary, so comparing with equality is sound.
	group.setString ("f", u"3,75");
	EXPECT_EQ (group.getFloat ("f"), 3.75);
	// The conversion does not work the other way: a number is not offered as text.
	EXPECT_EQ (group.getString ("i"), nullptr);

	auto* text = new CmString ("x");
	EXPECT_TRUE (group.setObject ("o", text));
	EXPECT_EQ (group.getObject ("o", "CmString"), static_cast<CmObject*> (text));
	// The object is handed out only when it matches the class asked for.
	EXPECT_EQ (group.getObject ("o", "FDefaults"), nullptr);
	// Setting null removes the entry instead of keeping an empty one.
	EXPECT_TRUE (group.setObject ("o", nullptr));
	EXPECT_FALSE (group.hasValue ("o"));
}

TEST (FDefaults, StoredForm)
{
	FDefaults group ("Proxy");
	group.setInt ("port", 8080);
	// Values with this mark live in memory only; the check on "secret" below shows that they do
	// not reach the stored tree.
	group.getValues ().setString8 ("secret", "x", false, FSortedAttributeTable::kMarkNotStored);
	FAttributes tree;
	ASSERT_TRUE (group.storeAttributes (&tree));
	EXPECT_STREQ (tree.getString8Ptr ("Group"), "Proxy");
	// Version 0 is not written. A tree without the entry restores as version 0, as checked below,
	// while version 3 at the end of this test is written.
	EXPECT_FALSE (tree.contains ("Version"));
	ASSERT_NE (tree.getSubAttributes ("Values"), nullptr);
	EXPECT_EQ (tree.getSubAttributes ("Values")->getInt64 ("port"), 8080);
	EXPECT_FALSE (tree.getSubAttributes ("Values")->contains ("secret"));

	FDefaults back;
	ASSERT_TRUE (back.restoreAttributes (&tree));
	EXPECT_EQ (nameOf (&back), "Proxy");
	EXPECT_EQ (back.getVersion (), 0);
	EXPECT_EQ (back.getInt ("port"), 8080);

	FDefaults versioned ("V", 3);
	FAttributes second;
	versioned.storeAttributes (&second);
	EXPECT_EQ (second.getInt64 ("Version"), 3);
}

TEST (FDefaultPool, StoresGroupsWithValuesAndAutoSavers)
{
	FDefaultPool pool;
	pool.getDefaults ("Empty", 0, true);
	// This group held a value and lost it again. It is skipped on storing just like the one that
	// never had any, so one entry remains out of three groups.
	FDefaults* cleared = pool.getDefaults ("Cleared", 0, true);
	cleared->setInt ("a", 1);
	cleared->removeAll ();
	pool.getDefaults ("Kept", 4, true)->setString ("s", u"\u00E9");

	FAttributes none;
	ASSERT_TRUE (pool.storeAttributes (&none));
	EXPECT_EQ (none.getListCount ("Entries"), 1);
	EXPECT_FALSE (none.contains ("AutoSavers"));

	TRefHolder<SettingsSaver> refusing (new SettingsSaver, false);
	// Once a saver is registered the "AutoSavers" branch appears, but a saver that refuses gets no
	// entry in it, and storing the pool still succeeds.
	refusing->refuse = true;
	pool.addAutoSaver (refusing);
	FAttributes withRefusing;
	ASSERT_TRUE (pool.storeAttributes (&withRefusing));
	ASSERT_NE (withRefusing.getSubAttributes ("AutoSavers"), nullptr);
	EXPECT_FALSE (withRefusing.getSubAttributes ("AutoSavers")->contains ("SettingsSaver"));

	FDefaultPool other;
	ASSERT_TRUE (other.restoreAttributes (&none));
	FDefaults* kept = other.getDefaults ("Kept", 4, false);
	ASSERT_NE (kept, nullptr);
	EXPECT_EQ (std::u16string (kept->getString ("s")), u"\u00E9");
	EXPECT_EQ (other.countGroups (), 1);
}

TEST (FDefaultPool, CloseEndsEveryGroupOperation)
{
	FDefaultPool pool;
	ASSERT_TRUE (pool.setInt ("G", "k", 1));
	// Closing is final for the pool: reads fail, writes are refused, and even a request that may
	// create a group returns null.
	pool.close ();
	EXPECT_TRUE (pool.isClosed ());
	int32 value = 0;
	EXPECT_FALSE (pool.getInt ("G", "k", value));
	EXPECT_FALSE (pool.setInt ("G", "k", 2));
	EXPECT_FALSE (pool.setInt64 ("G", "k", 2));
	EXPECT_EQ (pool.getString ("G", "k"), nullptr);
	EXPECT_EQ (pool.getDefaults ("G", 0, true), nullptr);
}

TEST (FDefaultPool, InterfaceForComponents)
{
	FDefaultPool* process = FDefaultPool::instance ();
	const uint8 aliasId[16] = {0x7e, 0x4e, 0x53, 0x6a, 0x5c, 0xfb, 0x4c, 0x42,
	                           0x8f, 0xa8, 0x60, 0x35, 0x6c, 0xaa, 0x9c, 0x13};
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (aliasId);
	// The factory returns the process-wide pool itself, not a new one. The cast through
	// IDefaultPool settles which FUnknown base is compared.
	ASSERT_EQ (made, static_cast<FUnknown*> (static_cast<IDefaultPool*> (process)));
	void* asked = nullptr;
	ASSERT_EQ (process->queryInterface (IDefaultPool::iid.bytes (), &asked), kResultOk);
	IDefaultPool* pool = static_cast<IDefaultPool*> (asked);
	// Gives back the reference that queryInterface handed out.
	EXPECT_EQ (pool->release (), 1u);

	FDefaultPool local;
	IDefaultPool& api = local;
	EXPECT_TRUE (api.setString8 ("Grp", "a", "text"));
	EXPECT_STREQ (api.getString8 ("Grp", "a"), "text");
	EXPECT_TRUE (api.setFloat ("Grp", "f", 0.5));
	double d = 0;
	EXPECT_TRUE (api.getFloat ("Grp", "f", d));
	EXPECT_EQ (d, 0.5);
	TRefHolder<CmString> text (new CmString ("o"), false);
	EXPECT_TRUE (api.setObject ("Grp", "o", static_cast<CmObject*> (text)));
	EXPECT_EQ (api.getObject ("Grp", "o"), static_cast<FUnknown*> (static_cast<CmObject*> (text)));
	// The holder has the other reference, so getObject above added none: its result is borrowed
	// and must not be released.
	EXPECT_EQ (text->getRefCount (), 2);  // the group holds one
}

TEST_F (SettingsFolder, SaveBeforeLoadingIsFinishedWritesNothing)
{
	FDefaultPool pool;
	pool.setInt ("G", "k", 1);
	// Refused even though the save is forced. Writing now would replace the settings file with a
	// pool that has not taken in what the file holds.
	EXPECT_FALSE (pool.save (true));
	EXPECT_FALSE (fileExists ("Defaults.xml"));
}

TEST_F (SettingsFolder, DefaultsFileRoundTrips)
{
	// Handlers belong to the class, not to one pool, and stay registered for the whole process.
	// Without this guard a repeated run of the test would add them twice and the lists below would
	// no longer match.
	static bool registered = false;
	if (!registered)
	{
		registered = true;
		FDefaultPool::addLoadHandler ([] { calls ().push_back (1); });
		FDefaultPool::addLoadHandler ([] { calls ().push_back (2); });
		FDefaultPool::addSaveHandler ([] { calls ().push_back (3); });
	}
	calls ().clear ();

	TRefHolder<SettingsSaver> saver (new SettingsSaver, false);
	saver->value = 77;
	{
		FDefaultPool pool;
		pool.addAutoSaver (saver);
		// Succeeds in a folder that has no settings file yet, and runs the load handlers in the
		// order they were added.
		ASSERT_TRUE (pool.finishLoading ());
		EXPECT_EQ (calls (), (std::vector<int> {1, 2}));
		FDefaults* proxy = pool.getDefaults ("HttpHandlerDefaults", 0, true);
		proxy->setString ("Proxy Host", u"127.0.0.1");
		proxy->setInt ("Proxy Port", 3128);
		pool.getDefaults ("Default Paths", 2, true)->setString ("Global Default", u"Z:\\tmp");
		ASSERT_TRUE (pool.save (true));
		EXPECT_EQ (calls (), (std::vector<int> {1, 2, 3}));
		// Nothing has changed since the last save, so the unforced call reports success without
		// running the save handler again; the list stays at three.
		ASSERT_TRUE (pool.save (false));
		EXPECT_EQ (calls ().size (), 3u);
	}
	std::string text = readFile ("Defaults.xml");
	EXPECT_NE (text.find ("<Defaults>"), std::string::npos);
	EXPECT_NE (text.find ("\"Entries\""), std::string::npos);

	// Cleared so that the 77 expected below can only come from the file.
	saver->value = 0;
	FDefaultPool pool;
	pool.addAutoSaver (saver);
	// Loading has two stages: load reads the file, and finishLoading hands the savers their state
	// and marks the pool as loaded.
	ASSERT_TRUE (pool.load ());
	EXPECT_FALSE (pool.isLoaded ());
	EXPECT_EQ (saver->value, 0);  // handed over only when loading finishes
	ASSERT_TRUE (pool.finishLoading ());
	EXPECT_EQ (saver->value, 77);
	FDefaults* proxy = pool.getDefaults ("HttpHandlerDefaults", 0, false);
	ASSERT_NE (proxy, nullptr);
	EXPECT_EQ (std::u16string (proxy->getString ("Proxy Host")), u"127.0.0.1");
	EXPECT_EQ (proxy->getInt ("Proxy Port"), 3128);
	// The version has to match the one saved, since asking for another would discard the group
	// just read.
	FDefaults* paths = pool.getDefaults ("Default Paths", 2, false);
	ASSERT_NE (paths, nullptr);
	EXPECT_EQ (std::u16string (paths->getString ("Global Default")), u"Z:\\tmp");
}

TEST_F (SettingsFolder, UnreadableFileLeavesThePool)
{
	FDefaultPool pool;
	pool.setInt ("G", "k", 1);
	EXPECT_FALSE (pool.load ());  // no file
	// Well-formed XML, but its root is not "Defaults". The load fails and the group already in the
	// pool survives.
	writeFile ("Defaults.xml", "<?xml version=\"1.0\"?>\r\n<Settings>\r\n</Settings>\r\n");
	EXPECT_FALSE (pool.load ());
	EXPECT_EQ (pool.countGroups (), 1);
}

TEST_F (SettingsFolder, StandalonePoolUsesAFileOfItsOwn)
{
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IDefaultPoolFile::iid.bytes ());
	ASSERT_NE (made, nullptr);
	auto* file = static_cast<IDefaultPoolFile*> (made);
	void* asked = nullptr;
	ASSERT_EQ (file->queryInterface (IDefaultPool::iid.bytes (), &asked), kResultOk);
	auto* values = static_cast<IDefaultPool*> (asked);
	values->setInt ("Colors", "red", 255);
	// Drops only the reference from queryInterface; the one from the factory keeps the object
	// alive for the save below.
	values->release ();
	EXPECT_TRUE (file->save (u"Colors", "Defaults"));
	EXPECT_TRUE (fileExists ("Colors.xml"));
	// The first pool is released here, so the 255 read below has to come from Colors.xml.
	file->release ();

	TRefHolder<FStandaloneDefaultPool> again (new FStandaloneDefaultPool, false);
	// The standalone pool reports the class name of the ordinary one.
	EXPECT_STREQ (again->className (), "FDefaultPool");
	ASSERT_TRUE (again->load (u"Colors", "Defaults"));
	int32 red = 0;
	EXPECT_TRUE (again->getInt ("Colors", "red", red));
	EXPECT_EQ (red, 255);
	EXPECT_FALSE (again->load (u"Missing", "Defaults"));
}
