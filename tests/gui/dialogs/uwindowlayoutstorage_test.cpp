// The stored forms of layouts and of the window manager: attribute trees, the
// binary forms of every version, and the settings file "Window Layouts".

#include "windowlayouttesting.h"

#include "collect/cmstring.h"
#include "storage/fattrfile.h"
#include "storage/fdefaultpool.h"

namespace layoutstorage_test {

using namespace layout_test;

// One layout in the binary form of the version, with one state (old form
// before version 4) and a z-order from version 1 on.
void writeLayout (FMemoryStream* stream, CmObjectArchive& archive, int32 version)
{
	stream->writeInt32 (version);
	// Version 3 alone carries an extra 16-bit word between the version number and the name. A
	// reader that did not skip it would take the name from the wrong offset.
	if (version == 3)
		stream->writeInt16 (0);
	CmString::writeStringToStreamer (String ("Old"), archive);
	stream->writeInt32 (1);
	// From version 4 on a state is an attribute tree. Before that it is the factory ID as a
	// string, then a byte count and that many raw bytes.
	if (version >= 4)
	{
		auto* tree = new FAttributes;
		tree->setString8 ("Factory ID", "doc");
		auto* state = new FAttributes;
		state->setObject ("Position", new UPoint (5, 6), true);
		tree->setObject ("State", state, true);
		tree->writeToStream (archive);
		// The tree is the one object released here. The position and the state were put in with
		// true as the last argument and are left to it.
		tree->release ();
	}
	else
	{
		CmString::writeStringToStreamer (String ("doc"), archive);
		// The count 4 covers the single int32 that follows, which is why the version test expects
		// four raw bytes for versions 0 to 3.
		stream->writeInt32 (4);
		stream->writeInt32 (0x01020304);
	}
	if (version >= 1)
	{
		// A z-order of length 1 whose one entry, 0, points at the one state written above.
		stream->writeInt32 (1);
		stream->writeInt32 (0);
	}
	// Version 1 has a z-order but no flags word, so a reader has to work out for itself that such
	// a layout is complete.
	if (version >= 2)
		stream->writeUInt16 (UWindowLayout::kComplete);
	if (version >= 5)
	{
		stream->writeInt32 (800);
		stream->writeInt32 (600);
	}
}

// Reads a layout from the start of the stream, wherever writing left the position. The caller must
// release the result even when ok comes back false, because the object is returned in both cases.
UWindowLayout* readLayout (FMemoryStream* stream, bool& ok)
{
	stream->rewind ();
	MemoryArchive in (stream, false);
	auto* layout = new UWindowLayout;
	ok = layout->readFromStream (in.archive);
	return layout;
}

class LayoutStorageTest: public WindowLayoutTest
{};

// A manager that nobody has configured writes its two off options as well as the one that is on.
TEST_F (LayoutStorageTest, NewManagerStoresItsDefaults)
{
	auto* tree = new FAttributes;
	ASSERT_TRUE (manager ().storeAttributes (tree));
	EXPECT_EQ (tree->getInt64 ("UseLayoutIDs"), 0);
	EXPECT_EQ (tree->getInt64 ("UseProjectLayouts"), 0);
	EXPECT_EQ (tree->getInt64 ("AutoInstantiate"), 1);
	// A value of 0 might also be what a lookup gives for an absent key, so the presence of both
	// keys is checked separately.
	EXPECT_TRUE (tree->contains ("UseLayoutIDs"));
	EXPECT_TRUE (tree->contains ("UseProjectLayouts"));
	EXPECT_EQ (tree->getNextFromSubList ("Layouts"), nullptr);
	tree->release ();
}

// The tree holds a name and nothing else, so each value checked below, apart from the name, is
// what a layout has when its key is absent: ID -1, no screen size, unlocked and complete.
TEST_F (LayoutStorageTest, LayoutTreeWithoutOptionalKeysKeepsDefaults)
{
	auto* tree = new FAttributes;
	tree->setString8 ("Name", "Bare");
	UWindowLayout layout;
	ASSERT_TRUE (layout.restoreAttributes (tree));
	tree->release ();
	EXPECT_EQ (layout.getID (), -1);
	EXPECT_EQ (layout.getScreenWidth (), 0);
	EXPECT_EQ (layout.getScreenHeight (), 0);
	EXPECT_FALSE (layout.isLocked ());
	EXPECT_TRUE (layout.isComplete ());
	EXPECT_EQ (std::string (String (layout.getName ()).text8 ()), "Bare");
}

// Name, ID and lock are set to values that differ from a fresh layout's, so they can match
// afterwards only if the tree carried them.
TEST_F (LayoutStorageTest, LayoutAttributeFormRoundTrips)
{
	open (factory ("a"), URect (10, 20, 300, 300));
	open (factory ("b"), URect (30, 40, 300, 300));
	UWindowLayout* layout = manager ().captureNewLayout (nullptr);
	layout->setName (String ("Mix"));
	layout->setID (7);
	layout->setLocked (true);
	auto* tree = new FAttributes;
	ASSERT_TRUE (layout->storeAttributes (tree));
	UWindowLayout back;
	ASSERT_TRUE (back.restoreAttributes (tree));
	// The tree goes before the checks, so the restored layout has to stand without it.
	tree->release ();
	EXPECT_EQ (std::string (String (back.getName ()).text8 ()), "Mix");
	EXPECT_EQ (back.getID (), 7);
	EXPECT_TRUE (back.isLocked ());
	EXPECT_EQ (back.getScreenWidth (), 1920);
	EXPECT_EQ (back.getScreenHeight (), 1200);
	EXPECT_EQ (back.getZOrder (), layout->getZOrder ());
	// This one is an assertion because the loop below indexes both states.
	ASSERT_EQ (back.countStates (), 2);
	for (int32 i = 0; i < 2; i++)
	{
		URect want, got;
		String id;
		ASSERT_TRUE (layout->getWindowRect (i, want, id));
		ASSERT_TRUE (back.getWindowRect (i, got, id));
		EXPECT_EQ (got.rect, want.rect);
	}
	layout->release ();
}

TEST_F (LayoutStorageTest, LayoutBinaryFormRoundTrips)
{
	open (factory ("a"), URect (10, 20, 300, 300));
	UWindowLayout* layout = manager ().captureNewLayout (nullptr);
	layout->setName (String ("Bin"));
	auto* stream = new FMemoryStream;
	{
		MemoryArchive out (stream, true);
		ASSERT_TRUE (layout->writeToStream (out.archive));
	}
	bool ok = false;
	UWindowLayout* back = readLayout (stream, ok);
	EXPECT_TRUE (ok);
	EXPECT_EQ (std::string (String (back->getName ()).text8 ()), "Bin");
	// The flags are compared as a whole with the source, so a new flag is covered without a change
	// here.
	EXPECT_EQ (back->getFlags (), layout->getFlags ());
	EXPECT_EQ (back->getScreenWidth (), 1920);
	EXPECT_EQ (back->getZOrder (), layout->getZOrder ());
	URect want, got;
	String id;
	ASSERT_TRUE (layout->getWindowRect (0, want, id));
	ASSERT_TRUE (back->getWindowRect (0, got, id));
	EXPECT_EQ (got.rect, want.rect);
	back->release ();
	stream->release ();
	layout->release ();
}

TEST_F (LayoutStorageTest, EveryOldVersionIsReadAndOnlyVersionZeroCannotBeApplied)
{
	// The factory must exist before the loop, since the states name "doc" and apply is expected to
	// succeed from version 1 on.
	factory ("doc");
	for (int32 version = 0; version <= 5; version++)
	{
		auto* stream = new FMemoryStream;
		{
			MemoryArchive out (stream, true);
			writeLayout (stream, out.archive, version);
		}
		bool ok = false;
		UWindowLayout* layout = readLayout (stream, ok);
		EXPECT_TRUE (ok) << "version " << version;
		EXPECT_EQ (layout->countStates (), 1) << "version " << version;
		// Version 0 has no z-order, so the layout reads without error but counts as incomplete,
		// and apply refuses it.
		EXPECT_EQ (layout->isComplete (), version >= 1) << "version " << version;
		EXPECT_EQ (layout->apply (nullptr), version >= 1) << "version " << version;
		// Old states keep their bytes as raw data when read; they are not turned into attributes
		// at that point.
		if (version < 4)
			EXPECT_EQ (layout->getState (0)->getRawData ().getSize (), 4) << "version " << version;
		if (version == 5)
			EXPECT_EQ (layout->getScreenWidth (), 800);
		layout->release ();
		stream->release ();
	}
}

TEST_F (LayoutStorageTest, BinaryLayoutWithTooManyStatesOrALongZOrderFails)
{
	auto* many = new FMemoryStream;
	{
		MemoryArchive out (many, true);
		many->writeInt32 (5);
		CmString::writeStringToStreamer (String ("x"), out.archive);
		// The count stands without state data behind it; the reader has to report failure and
		// still leave a layout that can be released.
		many->writeInt32 (1001);
	}
	bool ok = true;
	UWindowLayout* layout = readLayout (many, ok);
	EXPECT_FALSE (ok) << "1001 states";
	layout->release ();
	many->release ();

	auto* longOrder = new FMemoryStream;
	{
		MemoryArchive out (longOrder, true);
		// The fields are version 1, a name, zero states, then a z-order of length 1 with entry 0.
		// That entry has no state to point at, so the whole read fails.
		longOrder->writeInt32 (1);
		CmString::writeStringToStreamer (String ("x"), out.archive);
		longOrder->writeInt32 (0);
		longOrder->writeInt32 (1);
		longOrder->writeInt32 (0);
	}
	layout = readLayout (longOrder, ok);
	EXPECT_FALSE (ok) << "z-order longer than the states";
	layout->release ();
	longOrder->release ();
}

// The marker takes four bytes. The 12345 behind it stands for whatever data follows in a larger
// stream and must be left for the next reader, hence position 4 at the end.
TEST_F (LayoutStorageTest, LayoutListWithMarkerMinusOneIsEmptyAndConsumesNothingMore)
{
	auto* stream = new FMemoryStream;
	stream->writeInt32 (-1);
	stream->writeInt32 (12345);
	stream->rewind ();
	CmLinkedList list;
	list.ownership = 1;
	{
		MemoryArchive in (stream, false);
		EXPECT_TRUE (UWindowManager::readLayoutList (in.archive, list));
	}
	EXPECT_EQ (list.getCount (), 0);
	EXPECT_EQ (stream->tell (), 4);
	stream->release ();
}

TEST_F (LayoutStorageTest, ManagerBinaryFormRoundTripsTheOptionsAndLayouts)
{
	open (factory ("a"), URect (10, 20, 300, 300));
	manager ().newLayout (false);
	manager ().newLayout (false);
	// Both options are set to the opposite of a new manager's values, so after the reload they can
	// only have come from the stream.
	manager ().setUseLayoutIDs (true);
	manager ().setAutoInstantiate (false);
	auto* stream = new FMemoryStream;
	{
		MemoryArchive out (stream, true);
		ASSERT_TRUE (manager ().writeToStream (out.archive));
	}
	// Dropping the instance makes the next manager call start from a fresh one, without the two
	// layouts made above.
	UWindowManager::destroyInstance ();
	stream->rewind ();
	{
		MemoryArchive in (stream, false);
		ASSERT_TRUE (manager ().readFromStream (in.archive));
	}
	EXPECT_EQ (manager ().getLayoutCount (), 2);
	EXPECT_TRUE (manager ().hasFlag (UWindowManager::kUseLayoutIDs));
	EXPECT_FALSE (manager ().hasFlag (UWindowManager::kAutoInstantiate));
	EXPECT_EQ (std::string (manager ().getLayoutName (1).text8 ()), "Layout 2");

	// The same bytes are now read as a layout list. The first word is the manager's version, so
	// the call must give null instead of a layout built from misread data.
	stream->rewind ();
	{
		MemoryArchive in (stream, false);
		UWindowLayout* one = UWindowManager::instance ()->readLayoutFromStream (in.archive);
		EXPECT_EQ (one, nullptr) << "the manager's version word is no list marker";
		if (one)
			one->release ();
	}
	stream->release ();
}

// Restoring replaces the layout objects, so an active pointer kept from before would refer to an
// object no longer in the list. Both the attribute form and the binary form have to clear it.
TEST_F (LayoutStorageTest, ReplacingTheGlobalLayoutsForgetsTheActiveOne)
{
	open (factory ("a"), URect (10, 20, 300, 300));
	ASSERT_EQ (manager ().newLayout (false), 0);
	ASSERT_NE (manager ().getActiveLayout (), nullptr);
	auto* tree = new FAttributes;
	manager ().storeAttributes (tree);
	ASSERT_TRUE (manager ().restoreAttributes (tree));
	EXPECT_EQ (manager ().getActiveLayout (), nullptr);
	EXPECT_EQ (manager ().getActiveLayoutIndex (), -1);
	// With no active layout there is nothing to capture into, and the call reports that by
	// returning false.
	EXPECT_FALSE (manager ().recaptureActiveLayout ());
	EXPECT_EQ (manager ().getLayoutCount (), 1);

	// The first half cleared the active layout, so one is activated again; otherwise the binary
	// half would pass without proving anything.
	manager ().activateLayout (0);
	ASSERT_NE (manager ().getActiveLayout (), nullptr);
	auto* stream = new FMemoryStream;
	{
		MemoryArchive out (stream, true);
		manager ().writeToStream (out.archive);
	}
	stream->rewind ();
	{
		MemoryArchive in (stream, false);
		ASSERT_TRUE (manager ().readFromStream (in.archive));
	}
	EXPECT_EQ (manager ().getActiveLayout (), nullptr);
	stream->release ();
	tree->release ();
}

TEST_F (LayoutStorageTest, SettingsFileIsWrittenAndReadOnlyOnceReady)
{
	open (factory ("a"), URect (10, 20, 300, 300));
	manager ().newLayout (false);
	FDefaultPool* pool = FDefaultPool::instance ();
	// Loading is finished and a save is forced, yet the manager is not ready, so the save must not
	// produce the file.
	ASSERT_TRUE (pool->finishLoading ());
	pool->save (true);
	auto* probe = new FAttributes;
	EXPECT_FALSE (loadAttributesFromXmlFile (u"Window Layouts", "Layouts", probe)) << "not ready: no file";

	// Registering the commands is what makes the manager ready here; the same forced save then
	// writes the file.
	UWindowManager::registerCommands ();
	ASSERT_TRUE (isWindowManagerReady ());
	pool->save (true);
	ASSERT_TRUE (loadAttributesFromXmlFile (u"Window Layouts", "Layouts", probe));
	probe->release ();

	// The layout is removed in memory without another save, so the file still holds it. When
	// loading finishes again, "Layout 1" can come from nowhere but the file.
	manager ().removeLayout (0);
	ASSERT_EQ (manager ().getLayoutCount (), 0);
	pool->finishLoading ();
	EXPECT_EQ (manager ().getLayoutCount (), 1);
	EXPECT_EQ (std::string (manager ().getLayoutName (0).text8 ()), "Layout 1");
}

} // namespace layoutstorage_test
