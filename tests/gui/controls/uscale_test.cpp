/*
 * Checks a zoom value and the row scale that holds one, by setting numbers and reading back what
 * they become. The zoom value turns a zoom into an integer from 0 to 10000 and back, while the
 * scale turns row indexes into pixel positions and back. ChangeCounter and EditTarget stand at the
 * receiving ends of the scale, one as a dependent that counts changes, the other as a target for
 * edit messages. Deferred changes have to be flushed before a count means anything.
 */
#include "gui/controls/uscale.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"

#include <gtest/gtest.h>

namespace scale_test {

// Counts the changes an object tells its dependents of.
class ChangeCounter: public CmObject
{
public:
	// Registers at once and leaves in the destructor, so the watched object has to outlive the
	// counter. The tests declare the counter after the object for that reason.
	explicit ChangeCounter (CmObject& watched) : watched (watched) { watched.addDependent (this); }
	~ChangeCounter () override { watched.removeDependent (this); }
	void objectChanged (CmObject* changed, int32) override
	{
		if (changed == &watched)
			count++;
	}
	CmObject& watched;
	int32 count = 0;
};

// Receives the zoom value's edit messages through the scale.
class EditTarget: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		// Keeps the bare pointer without a reference, good only for comparing while the scale
		// lives.
		scale = message->getObject ("Scale");
		return 1;
	}
	std::vector<std::string> ids;
	CmObject* scale = nullptr;
};

} // namespace scale_test

using namespace scale_test;

TEST (UZoomValue, TheIntegerFollowsTheSquareRootOfTheZoomsPlaceInTheRange)
{
	// 2.25 lies halfway through 0.5 to 4, and the root of 0.5 is 0.7071, hence 7071. The way back
	// squares: 5000 is 0.5, squared 0.25, and 0.5 + 0.25 * 3.5 gives 1.375.
	UZoomValue zoom (0.5, 4);
	zoom.setZoom (2.25, false);
	EXPECT_EQ (zoom.getIntValue (), 7071);
	zoom.setIntValue (5000);
	EXPECT_DOUBLE_EQ (zoom.getZoom (), 1.375);
	zoom.setZoom (9.0, false);
	EXPECT_DOUBLE_EQ (zoom.getZoom (), 4.0);
	EXPECT_EQ (zoom.getIntValue (), 10000);
	zoom.setZoom (0.1, false);
	EXPECT_DOUBLE_EQ (zoom.getZoom (), 0.5);
	EXPECT_EQ (zoom.getIntValue (), 0);
}

TEST (UZoomValue, TheCurrentZoomNotifiesNobodyAndABadRangeIsIgnored)
{
	UZoomValue zoom (0.5, 4);
	zoom.setZoom (2.0, false);
	ChangeCounter counter (zoom);
	// Values may tell their dependents at the next flush.
	auto flush = [] { UpdateHandler::instance ()->flushDeferredChanges (nullptr); };
	// Delivers what the first setZoom may have left pending, which would otherwise be counted
	// against the repeated one below.
	flush ();
	zoom.setZoom (2.0, false);
	flush ();
	EXPECT_EQ (counter.count, 0);
	// An empty range is refused as a whole: the old minimum stays and nobody is told.
	zoom.setZoomRange (3.0, 3.0, false);
	flush ();
	EXPECT_DOUBLE_EQ (zoom.getZoomMin (), 0.5);
	EXPECT_EQ (counter.count, 0);
	// A narrower range clamps the zoom and applies it again.
	zoom.setZoomRange (0.5, 1.5, false);
	EXPECT_DOUBLE_EQ (zoom.getZoom (), 1.5);
	EXPECT_EQ (zoom.getIntValue (), 10000);
	flush ();
	EXPECT_EQ (counter.count, 1);
}

TEST (UScale, TheZoomMaximumIsCutToAWholeNumber)
{
	UScale scale (1.0, 0.0, 2.5);
	EXPECT_DOUBLE_EQ (scale.getZoomMax (), 2.0);
}

TEST (UScale, PositionsAndIndexesFollowTheEntriesAndTheDefaultSize)
{
	UScale scale (1.0, 0.0, 1.0);
	for (int32 size : {10, 20, 30})
		scale.appendEntry (0, size, 0);
	// Past the last entry each row counts 20, so index 5 lies at 60 + 2 * 20 = 100. A negative
	// index gives 0.
	const int32 positions[][2] = {{0, 0}, {1, 10}, {3, 60}, {5, 100}, {-2, 0}};
	for (const auto& p : positions)
	{
		int32 position = -1;
		EXPECT_TRUE (scale.getPosition (p[0], position));
		EXPECT_EQ (position, p[1]) << p[0];
	}
	struct Case
	{
		int32 position;
		int32 index;
		bool inside;
	};
	// A row owns its first pixel but not its end, so 29 is still row 1 and 30 is row 2. Beyond the
	// entries the answer is false, yet the index is still written: 85 is 25 past 60, one default
	// row further, so 4.
	const Case cases[] = {{0, 0, true}, {9, 0, true}, {10, 1, true}, {29, 1, true}, {30, 2, true},
	                      {59, 2, true}, {60, 3, false}, {85, 4, false}};
	for (const Case& c : cases)
	{
		int32 index = -1;
		EXPECT_EQ (scale.findIndex (c.position, &index), c.inside) << c.position;
		EXPECT_EQ (index, c.index) << c.position;
	}
	EXPECT_TRUE (scale.removeEntry (1));
	EXPECT_EQ (scale.getCount (), 2);
	EXPECT_EQ (scale.getSize (0), 20);
	EXPECT_FALSE (scale.removeEntry (3));
	EXPECT_EQ (scale.positionOf (1), 20) << "the positions follow the removal";
}

TEST (UScale, WithoutEntriesEveryRowHasTheDefaultSize)
{
	UScale scale (1.0, 0.0, 1.0);
	int32 position = 0;
	scale.getPosition (4, position);
	EXPECT_EQ (position, 80);
	int32 index = -1;
	EXPECT_FALSE (scale.findIndex (45, &index));
	EXPECT_EQ (index, 2);
	scale.setDefaultSize (16);
	EXPECT_EQ (scale.positionOf (3), 48);
}

TEST (UScale, PositionsFarBeyondTheEntriesHoldAtTheLargestNumber)
{
	UScale scale (1.0, 0.0, 1.0);
	// 100000000 rows of 20 still fit into 32 bits, while twice as many would make 4000000000 and
	// are held at INT32_MAX instead of wrapping.
	EXPECT_EQ (scale.positionOf (100000000), 2000000000);
	EXPECT_EQ (scale.positionOf (200000000), INT32_MAX);
	scale.appendEntry (0, 30, 0);
	EXPECT_EQ (scale.positionOf (INT32_MAX), INT32_MAX);
}

TEST (UScale, TheZoomValuesChangesAndEditsReachTheScalesDependentsAndTarget)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr) << "dependents are told through it";
	UScale scale (1.0, 0.5, 4.0);
	ChangeCounter counter (scale);
	scale.setZoom (2.0);
	EXPECT_EQ (counter.count, 1);
	scale.setNotifying (false);
	scale.setZoom (3.0);
	EXPECT_EQ (counter.count, 1);

	EditTarget target;
	scale.setMessageTarget (&target);
	FMessage begin ("BeginEdit");
	begin.setObject ("Value", scale.getZoomValue (), false);
	EXPECT_EQ (scale.handleMessage (&begin), 1);
	ASSERT_EQ (target.ids.size (), 1u);
	EXPECT_EQ (target.scale, &scale);
	FMessage other ("BeginEdit");
	// Without a "Value" object the message cannot be matched to the zoom value and stays
	// unhandled.
	EXPECT_EQ (scale.handleMessage (&other), 0) << "not about the zoom value";
}

TEST (UScale, ScalesAreEqualByZoomDefaultSizeAndEntries)
{
	UScale a (1.0, 0.0, 1.0);
	UScale b (1.0, 0.0, 1.0);
	a.appendEntry (0, 12, 0);
	b.appendEntry (0, 12, 0);
	EXPECT_TRUE (a.isEqual (&b));
	b.setDefaultSize (21);
	EXPECT_FALSE (a.isEqual (&b));
	TRefHolder<CmObject> copy (a.clone (), false);
	EXPECT_TRUE (a.isEqual (copy.get ()));
	// The clone points to the same zoom value, so zooming one of the two scales zooms the other.
	EXPECT_EQ (static_cast<UScale*> (copy.get ())->getZoomValue (), a.getZoomValue ()) << "shared";
}
