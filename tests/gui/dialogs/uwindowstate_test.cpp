// Window states and factories: the attribute and old binary forms of a state,
// its rectangle and applying it through a registered factory.

#include "windowlayouttesting.h"

#include "collect/cmstring.h"

namespace windowstate_test {

using namespace layout_test;

// A state tree with a list in it: the factory reads the list when applying.
class ListFactory: public TestFactory
{
public:
	// The id is fixed to "lists", so a state reaches this factory when its tree carries that same
	// factory id.
	ListFactory () : TestFactory ("lists") {}
	bool applyState (UWindow*, FAttributes* state) override
	{
		std::vector<int32> values;
		int32 value = 0;
		// The loop stops when the list has no next value and leaves its read position at the end.
		// A second pass over the same tree finds values again only if something rewinds it in
		// between.
		while (state->getNextFromIntList ("L", value))
			values.push_back (value);
		// One entry is added per call, even an empty one, so the size of seen counts the applies.
		seen.push_back (values);
		return true;
	}
	std::vector<std::vector<int32>> seen;
};

// The caller owns the returned tree and releases it. The point and the inner tree are handed in
// with true and get no release here. Without withState the tree has an id and no "State" entry at
// all.
FAttributes* stateTree (const char8* id, bool withState)
{
	auto* tree = new FAttributes;
	tree->setString8 ("Factory ID", id);
	if (withState)
	{
		auto* state = new FAttributes;
		state->setObject ("Position", new UPoint (30, 40), true);
		tree->setObject ("State", state, true);
	}
	return tree;
}

// The old binary form: the id, the length and the bytes (fewer when cut).
FMemoryStream* oldState (const char8* id, int32 length, int32 bytesPresent)
{
	auto* stream = new FMemoryStream;
	{
		// The archive lives in its own block and is gone before the stream is rewound and handed
		// out.
		MemoryArchive out (stream, true);
		CmString::writeStringToStreamer (String (id), out.archive);
		stream->writeInt32 (length);
		// The bytes count up and wrap after 255, because of the cast to uint8.
		for (int32 i = 0; i < bytesPresent; i++)
			stream->writeUChar8 (static_cast<uint8> (i));
	}
	// Writing leaves the position at the end; without the rewind a reader would not start at the
	// id.
	stream->rewind ();
	return stream;
}

class WindowStateTest: public WindowLayoutTest
{};

// An id alone is enough for restoreAttributes to succeed. The missing state tree shows up later,
// as a refusal from both apply and createWindow.
TEST_F (WindowStateTest, StateWithoutStateTreeCannotBeAppliedNorRecreated)
{
	TestFactory* maker = factory ("doc");
	auto* tree = stateTree ("doc", false);
	UWindowState state;
	EXPECT_TRUE (state.restoreAttributes (tree));
	tree->release ();
	EXPECT_EQ (std::string (state.getFactoryID ().text8 ()), "doc");
	EXPECT_EQ (state.getState (), nullptr);
	UWindow* window = open (maker, URect (10, 10, 300, 200));
	// Opening the window has already gone through the factory's createWindow, so the count is
	// taken here, not assumed to be zero.
	int before = maker->created;
	EXPECT_FALSE (state.apply (window));
	EXPECT_EQ (state.createWindow (nullptr), nullptr);
	EXPECT_EQ (maker->created, before) << "no window made";
	EXPECT_EQ (maker->applied, 0);
}

TEST_F (WindowStateTest, StateOfAnUnknownFactoryFailsQuietly)
{
	// The tree does have a state, which leaves the unregistered id as the reason for the null
	// window.
	auto* tree = stateTree ("nobody", true);
	UWindowState state;
	state.restoreAttributes (tree);
	tree->release ();
	EXPECT_EQ (state.createWindow (nullptr), nullptr);
}

TEST_F (WindowStateTest, RectangleComesFromPositionAndSize)
{
	struct Case
	{
		const char* name;
		bool position, size, minimized;
		bool answers;
		Rect expected;
	};
	// With both points the far corner is position plus size: 30 + 200 = 230 and 40 + 150 = 190. A
	// missing size gives 10 by 10, hence 40 and 50. The minimized case has both points and still
	// gets no answer.
	const Case cases[] = {{"position and size", true, true, false, true, Rect (30, 40, 230, 190)},
	                      {"position alone", true, false, false, true, Rect (30, 40, 40, 50)},
	                      {"minimized", true, true, true, false, Rect ()},
	                      {"no position", false, true, false, false, Rect ()}};
	for (const Case& c : cases)
	{
		auto* state = new FAttributes;
		if (c.position)
			state->setObject ("Position", new UPoint (30, 40), true);
		if (c.size)
			state->setObject ("Size", new UPoint (200, 150), true);
		if (c.minimized)
			state->setInt64 ("Minimized", 1);
		auto* tree = new FAttributes;
		tree->setString8 ("Factory ID", "doc");
		tree->setObject ("State", state, true);
		UWindowState windowState;
		windowState.restoreAttributes (tree);
		// The tree is released before the rectangle is asked for, so the window state must hold on
		// to what it needs from it.
		tree->release ();
		URect rect;
		String id;
		EXPECT_EQ (windowState.getWindowRect (rect, id), c.answers) << c.name;
		if (c.answers)
		{
			EXPECT_EQ (rect.rect, c.expected) << c.name;
			EXPECT_EQ (std::string (id.text8 ()), "doc") << c.name;
		}
	}
}

TEST_F (WindowStateTest, ApplyingTwiceReadsTheListsFromTheStart)
{
	// This factory is not made by factory (), so it is added to the list by hand; TearDown removes
	// and releases what that list holds.
	auto* lists = new ListFactory;
	factories.push_back (lists);
	auto* inner = new FAttributes;
	inner->addToIntList ("L", 1);
	inner->addToIntList ("L", 2);
	auto* tree = new FAttributes;
	tree->setString8 ("Factory ID", "lists");
	tree->setObject ("State", inner, true);
	UWindowState state;
	state.restoreAttributes (tree);
	tree->release ();
	// A half-read list must not shorten the next apply.
	int32 first = 0;
	// This takes the 1 and leaves the position before the 2. Without a rewind the first apply
	// would see {2} and the second nothing.
	state.getState ()->getNextFromIntList ("L", first);
	// The window comes from the "doc" factory while the state names "lists": apply goes by the id
	// in the state, not by the window's maker.
	UWindow* window = open (factory ("doc"), URect (0, 0, 200, 100));
	EXPECT_TRUE (state.apply (window));
	EXPECT_TRUE (state.apply (window));
	ASSERT_EQ (lists->seen.size (), 2u);
	EXPECT_EQ (lists->seen[0], (std::vector<int32> {1, 2}));
	EXPECT_EQ (lists->seen[1], lists->seen[0]);
}

TEST_F (WindowStateTest, FactoryWithoutWindowRestoresNothing)
{
	TestFactory* maker = factory ("doc");
	// A refusing factory still counts the call before it returns null, so created becomes 1 while
	// applied stays 0.
	maker->refuse = true;
	auto* state = new FAttributes;
	EXPECT_EQ (maker->restoreWindow (state, nullptr), nullptr);
	state->release ();
	EXPECT_EQ (maker->created, 1);
	EXPECT_EQ (maker->applied, 0);
}

TEST_F (WindowStateTest, CapturedStateAppliesThePlacementAndShows)
{
	TestFactory* maker = factory ("doc");
	UWindow* window = open (maker, URect (50, 60, 450, 360));
	UWindowState state ("doc");
	ASSERT_TRUE (state.capture (maker, window, nullptr));
	UPoint size;
	// The size is read while the window is still as it was captured, so it can be compared after
	// the apply.
	window->getSize (size);
	// Moving, resizing and hiding make all three differ from the capture; an apply that did
	// nothing would fail the checks below.
	window->setFrame (URect (500, 500, 600, 600), true);
	window->hide ();
	ASSERT_TRUE (state.apply (window));
	UPoint position, after;
	window->getPosition (position);
	window->getSize (after);
	EXPECT_EQ (position.point, Point (50, 60));
	EXPECT_EQ (after.point, size.point);
	EXPECT_TRUE (window->isVisible ());
	EXPECT_TRUE (window->hasWindowFlag (UWindow::kPlacementDone));
	EXPECT_FALSE (window->isCollectingUpdates ());
}

TEST_F (WindowStateTest, OldBinaryStateKeepsItsBytesAndClonesEmpty)
{
	FMemoryStream* stream = oldState ("doc", 3000, 3000);
	UWindowState state;
	{
		// The block ends the archive before the stream under it is released.
		MemoryArchive in (stream, false);
		ASSERT_TRUE (state.readFromStream (in.archive));
	}
	stream->release ();
	EXPECT_EQ (std::string (state.getFactoryID ().text8 ()), "doc");
	EXPECT_EQ (state.getRawData ().getSize (), 3000);
	EXPECT_EQ (state.getState (), nullptr);
	auto* copy = static_cast<UWindowState*> (state.clone ());
	// The clone takes over the id but not the raw bytes, so a state in the old form cannot be
	// carried on by cloning it.
	EXPECT_EQ (copy->getRawData ().getSize (), 0);
	EXPECT_EQ (copy->getState (), nullptr);
	EXPECT_EQ (std::string (copy->getFactoryID ().text8 ()), "doc");
	copy->release ();
}

TEST_F (WindowStateTest, OldBinaryStateThatIsTooLongOrCutShortFails)
{
	struct Case
	{
		const char* name;
		int32 length, present;
	};
	// 0x100000 is the first length past 0xFFFFF. The cut stream announces 2500 bytes and holds
	// 2100, so 400 are missing.
	const Case cases[] = {{"over 0xFFFFF", 0x100000, 0}, {"negative", -5, 0}, {"cut short", 2500, 2100}};
	for (const Case& c : cases)
	{
		FMemoryStream* stream = oldState ("doc", c.length, c.present);
		UWindowState state;
		{
			MemoryArchive in (stream, false);
			EXPECT_FALSE (state.readFromStream (in.archive)) << c.name;
		}
		stream->release ();
	}
}

TEST_F (WindowStateTest, AttributeFormKeepsIdAndStateTree)
{
	TestFactory* maker = factory ("doc");
	UWindow* window = open (maker, URect (70, 80, 370, 280));
	UWindowState state ("doc");
	ASSERT_TRUE (state.capture (maker, window, nullptr));
	auto* tree = new FAttributes;
	ASSERT_TRUE (state.storeAttributes (tree));
	UWindowState back;
	ASSERT_TRUE (back.restoreAttributes (tree));
	tree->release ();
	URect before, after;
	String id;
	ASSERT_TRUE (state.getWindowRect (before, id));
	ASSERT_TRUE (back.getWindowRect (after, id));
	// The restored rectangle is compared with the one the captured state gives, which checks the
	// round trip through the tree and not the capture itself.
	EXPECT_EQ (after.rect, before.rect);
	EXPECT_EQ (std::string (id.text8 ()), "doc");
}

} // namespace windowstate_test
