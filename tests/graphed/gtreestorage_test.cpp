// Trees stored in a binary archive and in attribute files: round trips of
// ids and structure, and what becomes of sub entries built on demand.

#include "treetesting.h"

#include "storage/tempfolder.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"

#include <filesystem>

using namespace tree_testing;

namespace gtreestorage_test {

// Returns the stream with one reference, which the caller releases. Writing leaves the stream at
// its end, so a reader has to rewind it first.
FMemoryStream* writeArchive (std::vector<CmObject*> objects)
{
	FMemoryStream* stream = new FMemoryStream;
	CmOffsetArchive archive (stream, true, nullptr);
	for (CmObject* object : objects)
		EXPECT_TRUE (archive.writeObject (object));
	EXPECT_EQ (archive.getError (), 0);
	return stream;
}

// Accepts a GTree or a class derived from it. A failed read gives null, which the cast passes on;
// otherwise the caller owns the result.
GTree* readTree (FMemoryStream* stream)
{
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	CmObject* object = archive.readObject ("GTree");
	EXPECT_EQ (archive.getError (), 0);
	return static_cast<GTree*> (object);
}

GTree* binaryCopy (GTree* tree)
{
	FMemoryStream* stream = writeArchive ({tree});
	GTree* read = readTree (stream);
	stream->release ();
	return read;
}

// Every entry as "label#id" with its depth, in walk order.
std::string describe (GTree* tree)
{
	std::string out;
	GTreeIterator iterator (tree, 9);
	while (!iterator.done ())
	{
		// The depth belongs to the entry that next () is about to return, so it has to be read
		// before next () moves on.
		int32 depth = iterator.depth ();
		GTreeEntry* entry = iterator.next ();
		out += (out.empty () ? "" : " ") + label (entry) + "#" + std::to_string (entry->getId ()) + ":" +
		       std::to_string (depth);
	}
	return out;
}

// A tree whose root object "top" builds x and y on demand; "keep" is a named
// entry with a stored sub entry.
struct BuiltTree
{
	// Building the root gives x and y, and expanding x builds x1 below it. The finished tree holds
	// top, x, x1 and y, with top and x marked as built.
	explicit BuiltTree (int32 extraFlags)
	: top (text ("top"), false)
	, tree (new GTree (u"R", top, GTree::kRetainsObjects | extraFlags))
	, informer (new TextInformer (tree))
	{
		informer->children["top"] = {"x", "y"};
		informer->children["x"] = {"x1"};
		tree->getRoot ()->setFolder (true);
		EXPECT_TRUE (tree->buildSubEntries (tree->getRoot ()));
		GTreeEntry* x = tree->getRoot ()->getFirstSubEntry ();
		EXPECT_TRUE (tree->setExpanded (x, true));
		// The informer handed its objects over with one reference each.
		for (GTreeEntry* e : {x, x->getFirstSubEntry (), x->getNextEntry ()})
			e->getDataObject ()->release ();
	}
	~BuiltTree ()
	{
		informer->release ();
		tree->release ();
	}
	// The constructor's initialisers rely on this order: the tree needs top, and the informer
	// needs the tree.
	TRefHolder<CmString> top;
	GTree* tree;
	TextInformer* informer;
};

struct TreeFiles: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		UpdateHandler::instance (true);
		std::filesystem::create_directories (host ("data"));
		// The accessor returns a reference, so this assignment moves the application's data folder
		// into the temporary one, where files are then saved and loaded by bare name.
		getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	}
	void TearDown () override
	{
		// Resets the folder before the temporary directory goes, so that later tests do not use a
		// path that no longer exists.
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}
	// Saves the tree and loads it into a fresh one, which the caller releases. A function with a
	// return value cannot use ASSERT, so the caller gets a tree even when loading failed.
	GTree* xmlCopy (GTree* tree)
	{
		EXPECT_TRUE (saveObjectToXmlFile (u"Tree", "Tree", tree, false));
		GTree* read = new GTree ();
		EXPECT_TRUE (loadObjectFromXmlFile (u"Tree", "Tree", read));
		return read;
	}
};

// An entry whose stored form names the given objects as its sub entries, as a
// forged archive may: the same entry twice, or one that another entry holds.
class ForgedEntry: public GTreeEntry
{
public:
	DECLARE_CMCLASS (ForgedEntry, GTreeEntry)

	bool writeToStream (CmObjectArchive& archive) override
	{
		// Only writing is overridden, so the order has to match what GTreeEntry reads: data
		// object, a 16-bit value, the 32-bit number of sub entries, the sub entries, the name and
		// a last 32-bit value.
		FStream* stream = archive.getStream ();
		if (!archive.writeObject (data) || !stream->writeUInt16 (0)
		    || !stream->writeInt32 (static_cast<int32> (subs.size ())))
			return false;
		for (CmObject* sub : subs)
			if (!archive.writeObject (sub))
				return false;
		return CmString::writeStringToStreamer (getName (), archive) && stream->writeInt32 (0);
	}

	// Plain pointers without references: the test keeps the objects alive, and an entry can name
	// itself here without forming an ownership cycle.
	std::vector<CmObject*> subs;
	CmObject* data = nullptr;  // written as the data object
};
// Registered under its own name so that an archive can create it, and with GTreeEntry's version 3
// so that the inherited reader expects the same layout.
MetaClass ForgedEntry::metaClass ("ForgedEntry", &createFObject<ForgedEntry>, nullptr, &GTreeEntry::metaClass, 3);

} // namespace gtreestorage_test

using namespace gtreestorage_test;

using TreeArchive = TreeTest;

TEST (TreeClasses, AreCreatedByNameWithTheirVersions)
{
	struct Case
	{
		const char* name;
		uint16 version;
	};
	for (Case c : {Case {"GTree", 2}, Case {"GTreeEntry", 3}, Case {"GContainerTree", 0}})
	{
		ClassFactory* factory = ClassFactory::instance ();
		ASSERT_NE (factory, nullptr);
		MetaClass* record = factory->findByName (c.name);
		ASSERT_NE (record, nullptr) << c.name;
		EXPECT_EQ (record->getVersion (), c.version) << c.name;
		FUnknown* made = record->getCreateFunction () ();
		CmObject* object = castToCmObject (made);
		ASSERT_NE (object, nullptr) << c.name;
		EXPECT_TRUE (object->isA (c.name));
		object->release ();
	}
	GTreeEntry entry;
	EXPECT_EQ (entry.getFlags (), 0x260);
}

// Ids are handed out in order: top 0, A 1, obj 2, B 3. B is then set to 77, so the copy's counter
// has to be 77 and the next entry gets 78; a lower counter could hand out a stored id again.
TEST_F (TreeArchive, RoundTripKeepsStructureIdsAndTheCounter)
{
	GTree* tree = new GTree (u"R", text ("top"), GTree::kTakesObjects);
	GTreeEntry* root = tree->getRoot ();
	GTreeEntry* a = tree->addNamedEntry (root, u"A", -1);
	tree->addEntry (a, text ("obj"), nullptr, -1);
	GTreeEntry* b = tree->addNamedEntry (root, u"B", -1);
	b->setId (77);
	a->setFlag (GTreeEntry::kOpen | GTreeEntry::kExpanded, true);
	tree->setChanged ();
	GTree* read = binaryCopy (tree);
	ASSERT_NE (read, nullptr);
	EXPECT_EQ (describe (read), describe (tree));
	EXPECT_EQ (describe (read), "top#0:0 A#1:1 obj#2:2 B#77:1");
	EXPECT_EQ (read->getIdCounter (), 77);
	EXPECT_EQ (read->getRoot ()->getParent (), read);
	GTreeEntry* readA = read->getRoot ()->getFirstSubEntry ();
	EXPECT_EQ (readA->getParent (), readA->getParentEntry ());
	// The expanded state is stored and the open state is not. The copy also starts out unchanged,
	// although the original was marked as changed.
	EXPECT_TRUE (readA->isExpanded ());
	EXPECT_FALSE (readA->isOpen ());
	EXPECT_FALSE (read->hasTreeFlag (GTree::kChanged));
	EXPECT_EQ (read->addNamedEntry (read->getRoot (), u"C", -1)->getId (), 78);
	read->release ();
	tree->release ();
}

// Here x, built on demand, stands below an entry that was not. With kStoresBuiltEntries x1 is
// stored and x comes back built and expanded. Without it x comes back alone, collapsed and not
// marked as built, so that the new tree's informer can build it afresh.
TEST_F (TreeArchive, BuiltSubEntriesComeBackOnlyWithFlag16)
{
	for (bool stored : {false, true})
	{
		BuiltTree built (stored ? GTree::kStoresBuiltEntries : 0);
		// A named parent keeps the built entry below the root, which is stored.
		GTree* tree = built.tree;
		GTreeEntry* holder = tree->addNamedEntry (tree->getRoot (), u"holder", -1);
		GTreeEntry* x = tree->getRoot ()->getFirstSubEntry ();
		// Removal gives up the root's reference, so this one keeps x alive in between; holder
		// takes it over on insertion, and no release follows.
		x->addRef ();
		tree->getRoot ()->removeSubEntry (x);
		ASSERT_TRUE (holder->insertSubEntry (tree, x, -1));
		// A root still marked as built would be left out, with everything below it, when built
		// entries are not stored.
		tree->getRoot ()->setFlag (GTreeEntry::kBuilt, false);

		GTree* read = binaryCopy (tree);
		ASSERT_NE (read, nullptr);
		GTreeEntry* readX = read->getRoot ()->getLastSubEntry ()->getFirstSubEntry ();
		ASSERT_NE (readX, nullptr);
		EXPECT_EQ (label (readX), "x");
		if (stored)
		{
			EXPECT_EQ (subLabels (readX), "x1");
			EXPECT_TRUE (readX->isBuilt ());
			EXPECT_TRUE (readX->isExpanded ());
		}
		else
		{
			EXPECT_EQ (readX->getSubEntries (), nullptr);
			EXPECT_FALSE (readX->isBuilt ());
			EXPECT_FALSE (readX->isExpanded ());
			TextInformer informer (read);
			// A different name from x1, so that "again" can come only from building and not from
			// the archive.
			informer.children["x"] = {"again"};
			EXPECT_TRUE (read->buildSubEntries (readX));
			EXPECT_EQ (subLabels (readX), "again");
			readX->getFirstSubEntry ()->getDataObject ()->release ();
		}
		read->release ();
	}
}

// Without kStoresBuiltEntries the built root is left out, and reading still succeeds: the copy is
// a tree with no root, no entries and the same flags.
TEST_F (TreeArchive, ABuiltRootIsLeftOutWithoutFlag16AndKeptWithIt)
{
	for (bool stored : {false, true})
	{
		BuiltTree built (stored ? GTree::kStoresBuiltEntries : 0);
		GTree* read = binaryCopy (built.tree);
		ASSERT_NE (read, nullptr);
		if (!stored)
		{
			EXPECT_EQ (read->getRoot (), nullptr);
			EXPECT_EQ (read->countEntries (9), 0);
		}
		else
		{
			// The whole tree, root object included, comes back.
			ASSERT_NE (read->getRoot (), nullptr);
			EXPECT_EQ (label (read->getRoot ()), "top");
			EXPECT_EQ (describe (read), describe (built.tree));
		}
		EXPECT_EQ (read->getTreeFlags (), built.tree->getTreeFlags ());
		read->release ();

		TRefHolder<FAttributes> attributes (new FAttributes, false);
		// Storing succeeds in both cases, and only the presence of "Root" differs. Unlike the
		// archive, attributes without "Root" cannot be restored, as
		// RestoringWithoutARootEntryFails shows.
		ASSERT_TRUE (built.tree->storeAttributes (attributes));
		EXPECT_EQ (attributes->contains ("Root"), stored);
		EXPECT_EQ (attributes->getInt64 ("Flags"), built.tree->getTreeFlags ());
	}
}

// A second tree follows the container in the same stream. Were the container's record read too
// short or too long, the second read would start at the wrong place and "after" would not come
// back.
TEST_F (TreeArchive, AContainerTreeRecordLeavesTheArchiveInStep)
{
	GContainerTree* container = new GContainerTree ();
	container->setTreeFlags (GTree::kSortedTree);
	container->addNamedEntry (container->getRoot (), u"in", -1);
	GTree* after = new GTree (u"after", nullptr, 0);
	FMemoryStream* stream = writeArchive ({container, after});
	stream->rewind ();
	{
		CmOffsetArchive archive (stream, false, nullptr);
		TRefHolder<CmObject> first (archive.readObject ("GTree"), false);
		ASSERT_TRUE (first && first->isA ("GContainerTree"));
		EXPECT_EQ (static_cast<GTree*> (first.get ())->getTreeFlags (), GTree::kSortedTree);
		EXPECT_EQ (describe (static_cast<GTree*> (first.get ())), "#0:0 in#1:1");
		TRefHolder<CmObject> second (archive.readObject ("GTree"), false);
		ASSERT_TRUE (second);
		EXPECT_EQ (label (static_cast<GTree*> (second.get ())->getRoot ()), "after");
		EXPECT_EQ (archive.getError (), 0);
	}
	stream->release ();
	after->release ();
	container->release ();
}

// Cuts the archive at each length from 0 to size - 1, and each cut has to give null and an error.
// The full length is left out because it would succeed.
TEST_F (TreeArchive, ATruncatedArchiveFailsWithoutLeaks)
{
	SmallTree t;
	FMemoryStream* stream = writeArchive ({t.tree});
	int64 size = stream->getSize ();
	for (int64 keep = 0; keep < size; keep++)
	{
		SCOPED_TRACE (keep);
		FMemoryStream* part = new FMemoryStream;
		stream->rewind ();
		std::vector<char> bytes (keep);
		int32 got = 0;
		stream->read (bytes.data (), static_cast<int32> (keep), &got);
		part->write (bytes.data (), got, nullptr);
		GTree* read = nullptr;
		part->rewind ();
		{
			CmOffsetArchive archive (part, false, nullptr);
			read = static_cast<GTree*> (archive.readObject ("GTree"));
			EXPECT_EQ (read, nullptr);
			EXPECT_NE (archive.getError (), 0);
		}
		// Reached with a tree only if the check above failed; freeing it keeps that failure from
		// adding a leak.
		if (read)
			read->release ();
		part->release ();
	}
	stream->release ();
}

// An entry met again while its parent's sub entries are read stands in the
// tree already, also as the only entry of the list: it is not linked twice
// into one list (a loop) nor into a nested entry's list as well.
TEST_F (TreeArchive, AnEntryNamedTwiceInAnArchiveIsLinkedOnce)
{
	struct Case
	{
		bool nested;  // the second mention is a sub entry of a second entry
		const char* rootSubs;
	};
	for (Case c : {Case {false, "A"}, Case {true, "A B"}})
	{
		TRefHolder<ForgedEntry> root (new ForgedEntry, false);
		TRefHolder<ForgedEntry> second (new ForgedEntry, false);
		TRefHolder<GTreeEntry> shared (new GTreeEntry, false);
		root->setName (u"R");
		second->setName (u"B");
		shared->setName (u"A");
		// Not nested, the root lists A twice and has to come back with one A. Nested, it lists A
		// and B, and B lists A again; A already stands under the root, so B comes back empty.
		root->subs = {shared.get (), c.nested ? second.get () : shared.get ()};
		second->subs = {shared.get ()};
		TRefHolder<FMemoryStream> stream (writeArchive ({root.get ()}), false);
		stream->rewind ();
		CmOffsetArchive archive (stream, false, nullptr);
		TRefHolder<CmObject> object (archive.readObject ("GTreeEntry"), false);
		ASSERT_TRUE (object && object->isA ("ForgedEntry")) << c.nested;
		auto* read = static_cast<GTreeEntry*> (object.get ());
		EXPECT_EQ (subLabels (read), c.rootSubs) << c.nested;
		ASSERT_NE (read->getFirstSubEntry (), nullptr);
		EXPECT_EQ (read->getFirstSubEntry ()->getParentEntry (), read);
		EXPECT_EQ (subLabels (read->getLastSubEntry ()), "") << c.nested;
	}
}

TEST_F (TreeFiles, AttributeFormRoundTripsIdsAndStructure)
{
	GTree* tree = new GTree (u"R", text ("top"), GTree::kTakesObjects | GTree::kSortedTree);
	GTreeEntry* root = tree->getRoot ();
	GTreeEntry* a = tree->addNamedEntry (root, u"A", -1);
	// The entry had id 2 before it was given 41. That leaves the live counter alone, so B still
	// gets 3, while the restored counter is 41, the highest id in the tree.
	tree->addEntry (a, text ("obj"), nullptr, -1)->setId (41);
	tree->addNamedEntry (root, u"B", -1);
	a->setFlag (GTreeEntry::kOpen, true);
	GTree* read = xmlCopy (tree);
	EXPECT_EQ (describe (read), "top#0:0 A#1:1 obj#41:2 B#3:1");
	EXPECT_EQ (read->getIdCounter (), 41);
	EXPECT_EQ (read->getTreeFlags (), tree->getTreeFlags () & ~GTree::kChanged);
	EXPECT_FALSE (read->getRoot ()->getFirstSubEntry ()->isOpen ());
	EXPECT_EQ (read->getRoot ()->getFirstSubEntry ()->getParent (), read->getRoot ());
	read->release ();
	tree->release ();
}

TEST_F (TreeFiles, AnEntryBuiltButNotStoredIsBuiltAgainAfterRestoring)
{
	BuiltTree built (0);
	GTree* tree = built.tree;
	GTreeEntry* holder = tree->addNamedEntry (tree->getRoot (), u"holder", -1);
	GTreeEntry* x = tree->getRoot ()->getFirstSubEntry ();
	x->addRef ();
	tree->getRoot ()->removeSubEntry (x);
	ASSERT_TRUE (holder->insertSubEntry (tree, x, -1));
	tree->getRoot ()->setFlag (GTreeEntry::kBuilt, false);
	// Makes sure that the source is built and expanded, so that the cleared flags further down are
	// the work of storing and restoring.
	ASSERT_TRUE (x->isBuilt () && x->isExpanded ());

	GTree* read = xmlCopy (tree);
	GTreeEntry* readX = read->getRoot ()->getLastSubEntry ()->getFirstSubEntry ();
	ASSERT_NE (readX, nullptr);
	EXPECT_EQ (label (readX), "x");
	EXPECT_EQ (readX->getSubEntries (), nullptr);
	EXPECT_FALSE (readX->isBuilt ());
	EXPECT_FALSE (readX->isExpanded ());
	TextInformer informer (read);
	informer.children["x"] = {"again"};
	EXPECT_TRUE (read->buildSubEntries (readX));
	EXPECT_EQ (subLabels (readX), "again");
	readX->getFirstSubEntry ()->getDataObject ()->release ();
	read->release ();
}

// Tries no "Root" at all, then one of the wrong class. Both return false, and the tree still has a
// root entry afterwards.
TEST_F (TreeFiles, RestoringWithoutARootEntryFails)
{
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	attributes->setInt64 ("Flags", 4);
	TRefHolder<GTree> tree (new GTree (u"R", nullptr, 0), false);
	EXPECT_FALSE (tree->restoreAttributes (attributes));
	TRefHolder<CmString> wrong (text ("no entry"), false);
	attributes->setObject ("Root", wrong, false);
	EXPECT_FALSE (tree->restoreAttributes (attributes));
	EXPECT_NE (tree->getRoot (), nullptr);
}

// These attributes do not pass through a file and refer to the live entries. Restoring has to copy
// them: linking the same entries into the second tree would change their parents and tear them out
// of the first.
TEST_F (TreeArchive, RestoringFromLiveEntriesLeavesTheFirstTreeWhole)
{
	SmallTree t;
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	ASSERT_TRUE (t.tree->storeAttributes (attributes));
	TRefHolder<GTree> other (new GTree (), false);
	ASSERT_TRUE (other->restoreAttributes (attributes));
	EXPECT_EQ (t.tree->getRoot (), t.root);
	EXPECT_EQ (t.root->getParent (), t.tree);
	GTreeIterator first (t.tree, 9);
	EXPECT_EQ (walk (first), "R:0 A:1 A1:2 A2:2 B:1");
	GTreeIterator second (other, 9);
	EXPECT_EQ (walk (second, false), "R A A1 A2 B");
	EXPECT_EQ (other->getRoot ()->getParent (), other.get ());
	EXPECT_TRUE (t.tree->removeEntry (t.a));
	EXPECT_EQ (subLabels (t.root), "B");
}

// An entry whose data object is itself or an entry it stands in would hold
// itself through its data: the data is left out.
TEST_F (TreeArchive, AnEntryBeingReadIsNotTakenAsData)
{
	TRefHolder<ForgedEntry> root (new ForgedEntry, false);
	TRefHolder<ForgedEntry> sub (new ForgedEntry, false);
	root->setName (u"R");
	sub->setName (u"A");
	root->subs = {sub.get ()};
	// The root names itself, and its sub entry names the root. Both references are met while the
	// root is still being read, so neither entry gets a data object.
	root->data = root.get ();
	sub->data = root.get ();
	TRefHolder<FMemoryStream> stream (writeArchive ({root.get ()}), false);
	stream->rewind ();
	CmOffsetArchive archive (stream, false, nullptr);
	TRefHolder<CmObject> object (archive.readObject ("GTreeEntry"), false);
	ASSERT_TRUE (object && object->isA ("ForgedEntry"));
	auto* read = static_cast<GTreeEntry*> (object.get ());
	EXPECT_EQ (read->getDataObject (), nullptr);
	ASSERT_NE (read->getFirstSubEntry (), nullptr);
	EXPECT_EQ (read->getFirstSubEntry ()->getDataObject (), nullptr);
}

// Nor may an entry hold the tree it stands in: tree and root would hold each
// other for good.
TEST_F (TreeArchive, TheTreeBeingReadIsNotTakenAsData)
{
	TRefHolder<GTree> tree (new GTree, false);
	// The root's data object is the tree itself, so reading meets the tree again before its record
	// is complete. Only the data is dropped; the root entry still comes back.
	ASSERT_NE (tree->setRootObject (tree.get ()), nullptr);
	ASSERT_EQ (tree->getRoot ()->getDataObject (), tree.get ());
	TRefHolder<FMemoryStream> stream (writeArchive ({tree.get ()}), false);
	TRefHolder<GTree> read (readTree (stream), false);
	ASSERT_TRUE (read && read->getRoot ());
	EXPECT_EQ (read->getRoot ()->getDataObject (), nullptr);
}

TEST_F (TreeFiles, AnEntryBeingRestoredIsNotTakenAsData)
{
	// An obj element with an ID but no class refers to the object of that ID. Both DataObject
	// elements name ID 1, the root, which is still being restored when they are read, so both are
	// dropped.
	writeFile ("data/Own.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Tree>
   <obj class="GTreeEntry" name="Root" ID="1">
      <obj name="DataObject" ID="1"/>
      <string name="Name" value="R"/>
      <list name="SubEntries" type="obj">
         <obj class="GTreeEntry" ID="2">
            <obj name="DataObject" ID="1"/>
            <string name="Name" value="A"/>
         </obj>
      </list>
   </obj>
</Tree>
)");
	TRefHolder<GTree> read (new GTree (), false);
	ASSERT_TRUE (loadObjectFromXmlFile (u"Own", "Tree", read));
	GTreeEntry* root = read->getRoot ();
	ASSERT_NE (root, nullptr);
	EXPECT_EQ (root->getDataObject (), nullptr);
	ASSERT_NE (root->getFirstSubEntry (), nullptr);
	EXPECT_EQ (root->getFirstSubEntry ()->getDataObject (), nullptr);
}

TEST_F (TreeFiles, EntriesReferredToTwiceOrFromBelowAreNotLinkedAgain)
{
	// Under A, item 1 is the root and item 2 is A itself; both enclose this list, so only A1
	// remains. Under the root, item 5 names B again and item 3 names A1, and each adds a copy at
	// depth 1. An archive, by contrast, drops the second mention.
	writeFile ("data/Shared.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Tree>
   <obj class="GTreeEntry" name="Root" ID="1">
      <string name="Name" value="R"/>
      <list name="SubEntries" type="obj">
         <obj class="GTreeEntry" ID="2">
            <string name="Name" value="A"/>
            <list name="SubEntries" type="obj">
               <item value="1"/>
               <obj class="GTreeEntry" ID="3"><string name="Name" value="A1"/></obj>
               <item value="2"/>
            </list>
         </obj>
         <obj class="GTreeEntry" ID="5"><string name="Name" value="B"/></obj>
         <item value="5"/>
         <item value="3"/>
      </list>
   </obj>
</Tree>
)");
	TRefHolder<GTree> read (new GTree (), false);
	ASSERT_TRUE (loadObjectFromXmlFile (u"Shared", "Tree", read));
	GTreeIterator iterator (read, 9);
	// Entries met again come in as copies; an entry inside itself is left out.
	EXPECT_EQ (walk (iterator), "R:0 A:1 A1:2 B:1 B:1 A1:1");
	GTreeEntry* root = read->getRoot ();
	// Positions 1 and 2 are the two Bs, which have to be distinct objects, since one entry linked
	// twice would make the list loop. The copy of A1 at position 3 belongs to the root and not to
	// A.
	EXPECT_NE (root->getSubEntryAt (1), root->getSubEntryAt (2));
	EXPECT_EQ (root->getSubEntryAt (3)->getParentEntry (), root);
}
