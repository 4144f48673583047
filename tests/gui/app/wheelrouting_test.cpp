// The desktop's wheel routing: capture, reuse of the last target, the search
// under the point, and the value under the mouse.

#include "windowtesting.h"

#include "base/fattributetable.h"
#include "base/fstring.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uvalue.h"
#include "gui/app/uvalueproxy.h"
#include "gui/app/uview.h"

#include "winposix/testing.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Logs "<name>:<axis>" for each "Wheel" message and answers 1 when its name is
// a taker.
struct WheelLog
{
	Log log;
	std::set<std::string> takers;

	// Logs before answering, so the log names the views that declined as well as the taker, in the
	// order they were asked.
	int32 answer (const std::string& name, FMessage* message)
	{
		log.push_back (name + ":" + std::to_string (message->getInt64 ("Axis")));
		distances.push_back (message->getFloat ("Distance"));
		return takers.count (name) ? 1 : 0;
	}
	// Runs in step with the log, one entry for each message. A test that compares the whole list
	// has to clear both.
	std::vector<double> distances;
};

bool isWheel (FMessage* message)
{
	return message && std::string (message->getMessageID ()) == "Wheel";
}

class WheelView: public UView
{
public:
	// Keeps a reference to the shared log, which must outlive the view. All views and the window
	// write to the same one, which is what makes their order visible.
	WheelView (WheelLog& wheel, const char* name, const URect& frame) : UView (frame, name), wheel (wheel), tag (name) {}
	int32 handleMessage (FMessage* message) override
	{
		return isWheel (message) ? wheel.answer (tag, message) : UView::handleMessage (message);
	}
	// Notes the question before deciding, so views without a value show up too. With hasValue set
	// and plugValue null it answers true but names no value.
	bool getPlugValue (const UPoint& where, bool flag, UValue*& value, FString& name) override
	{
		plugAsks.push_back (where.point);
		plugFlags.push_back (flag);
		if (!hasValue)
			return false;
		value = plugValue;
		name.assign (tag.c_str ());
		return true;
	}

	WheelLog& wheel;
	std::string tag;
	bool hasValue = false;
	// A borrowed pointer. The view takes no reference, so a test that releases the value must also
	// reset this.
	UValue* plugValue = nullptr;
	std::vector<Point> plugAsks;
	std::vector<bool> plugFlags;
};

class WheelWindow: public TestWindow
{
public:
	explicit WheelWindow (WheelLog& wheel) : TestWindow (kDocument, 0, "window"), wheel (wheel) {}
	int32 handleMessage (FMessage* message) override
	{
		return isWheel (message) ? wheel.answer ("window", message) : TestWindow::handleMessage (message);
	}

	WheelLog& wheel;
};

class WheelHandler: public IEventHandler
{
public:
	// Keeps what it was given and returns the preset answer. True ends the routing before any view
	// is asked.
	bool onMouseWheel (UWindow* w, int32 x, int32 y, int32 horizontal, int32 vertical) override
	{
		window = w;
		seen = {x, y, horizontal, vertical};
		return answer;
	}
	UWindow* window = nullptr;
	std::vector<int32> seen;
	bool answer = false;
};

// window (0, 0, 200, 100) > outer (10, 10, 190, 90) > group (10, 10, 150, 70)
// > inner (5, 5, 60, 40): the window point (30, 30) lies in all four.
class WheelRoutingTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		// Reuse of the last target depends on elapsed time, so the tests run on a clock they
		// advance themselves.
		winposix::testing::useTestClock (100000);
		window = new WheelWindow (wheel);
		outer = new WheelView (wheel, "outer", URect (10, 10, 190, 90));
		group = new WheelView (wheel, "group", URect (10, 10, 150, 70));
		inner = new WheelView (wheel, "inner", URect (5, 5, 60, 40));
		group->addView (inner);
		outer->addView (group);
		window->addView (outer);
		// The desktop's list releases the window at the end.
		ASSERT_TRUE (window->show ());
	}
	void TearDown () override
	{
		if (gDesktop)
		{
			// Clears the captures while the views and windows they name still exist, before the
			// base class takes the world down.
			gDesktop->setCaptureView (nullptr);
			gDesktop->setCaptureWindow (nullptr);
		}
		WindowWorldTest::TearDown ();
	}

	// Sends a turn through the desktop at a point in the window's coordinates. The default point
	// lies in all three views.
	bool turn (double dx, double dy, UPoint where = UPoint (30, 30))
	{
		return gDesktop->onMouseWheel (dx, dy, where, window);
	}

	WheelLog wheel;
	WheelWindow* window = nullptr;
	WheelView* outer = nullptr;
	WheelView* group = nullptr;
	WheelView* inner = nullptr;
};

TEST_F (WheelRoutingTest, TheInnermostViewThatAnswersTakesTheTurn)
{
	// With no takers everyone is asked, from the innermost view out to the window, and no target
	// is remembered.
	EXPECT_FALSE (turn (0, 1));
	EXPECT_EQ (wheel.log, (Log {"inner:1", "group:1", "outer:1", "window:1"}));
	EXPECT_EQ (gDesktop->getWheelTarget (), nullptr);

	wheel.log.clear ();
	wheel.takers = {"group", "outer"};
	EXPECT_TRUE (turn (0, -2.5));
	// The outer view would take the turn as well, but asking stops at the first taker.
	EXPECT_EQ (wheel.log, (Log {"inner:1", "group:1"}));
	EXPECT_EQ (wheel.distances.back (), -2.5);
	EXPECT_EQ (gDesktop->getWheelTarget (), group);
}

TEST_F (WheelRoutingTest, OnlyTheAxesThatTurnedAreSent)
{
	wheel.takers = {"inner"};
	// The horizontal turn goes out as axis 2 and the vertical one as axis 1. An axis with distance
	// 0 sends no message.
	EXPECT_TRUE (turn (1.5, 0));
	EXPECT_EQ (wheel.log, (Log {"inner:2"}));
	EXPECT_EQ (wheel.distances, (std::vector<double> {1.5}));

	wheel.log.clear ();
	wheel.distances.clear ();
	// More than 1000 ms, so the next turn is searched for afresh instead of going to the
	// remembered target.
	winposix::testing::advanceTestClock (2000);
	EXPECT_TRUE (turn (-1, 3));
	// When both axes turn, the horizontal message goes first.
	EXPECT_EQ (wheel.log, (Log {"inner:2", "inner:1"}));
	EXPECT_EQ (wheel.distances, (std::vector<double> {-1, 3}));
}

// A later turn goes back to the last target only soon enough and near enough;
// a view that has come over the point meanwhile is passed over until then.
TEST_F (WheelRoutingTest, TheLastTargetIsReusedWithin1000MillisecondsAndUnder5Pixels)
{
	struct Case
	{
		uint32 after;  // milliseconds after the first turn at (30, 30)
		UPoint where;
		const char* expected;
	};
	// The limits differ in kind: exactly 1000 ms still counts, exactly 5 px no longer does. A step
	// of (3, 3) is about 4.2 px, and one of (4, 3) is exactly 5.
	const Case cases[] = {
	    {900, UPoint (30, 30), "inner:1"},   // soon, same place
	    {1000, UPoint (33, 33), "inner:1"},  // 1000 ms, 4.2 px away
	    {1001, UPoint (30, 30), "cover:1"},  // too late: searched again
	    {10, UPoint (35, 30), "cover:1"},    // 5 px away: searched again
	    {10, UPoint (34, 33), "cover:1"},    // 5 px diagonally
	};
	wheel.takers = {"inner", "cover"};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.expected + std::string (" after ") + std::to_string (c.after));
		// Makes the target of the previous case too old, so the first turn of each case searches
		// and finds the inner view.
		winposix::testing::advanceTestClock (5000);
		ASSERT_TRUE (turn (0, 1));
		ASSERT_EQ (gDesktop->getWheelTarget (), inner);
		// A view in front of everything at the point.
		auto* cover = new WheelView (wheel, "cover", URect (0, 0, 200, 100));
		window->addView (cover);
		wheel.log.clear ();
		winposix::testing::advanceTestClock (c.after);
		EXPECT_TRUE (turn (0, 1, c.where));
		EXPECT_EQ (wheel.log, (Log {c.expected}));
		// Taken away again so that the next case starts with the inner view in front. Removal
		// leaves the reference with the test.
		window->removeView (cover);
		cover->release ();
	}
}

TEST_F (WheelRoutingTest, AReusedTargetRenewsTimeAndPlace)
{
	wheel.takers = {"inner", "cover"};
	ASSERT_TRUE (turn (0, 1, UPoint (30, 30)));
	auto* cover = new WheelView (wheel, "cover", URect (0, 0, 200, 100));
	window->addView (cover);
	// Each turn 800 ms and 4 px after the one before stays with inner, though
	// the first place lies far behind at the end.
	for (int32 i = 1; i <= 4; i++)
	{
		winposix::testing::advanceTestClock (800);
		EXPECT_TRUE (turn (0, 1, UPoint (30 + 4 * i, 30)));
	}
	EXPECT_EQ (gDesktop->getWheelTarget (), inner);
	EXPECT_EQ (std::count (wheel.log.begin (), wheel.log.end (), "cover:1"), 0);
}

TEST_F (WheelRoutingTest, ATargetThatNoLongerAnswersLeadsToASearch)
{
	wheel.takers = {"inner"};
	ASSERT_TRUE (turn (0, 1));
	wheel.log.clear ();
	wheel.takers = {"outer"};
	EXPECT_TRUE (turn (0, 1));
	// The remembered target is asked first and declines. The search then starts from the
	// beginning, so the inner view is asked a second time.
	EXPECT_EQ (wheel.log, (Log {"inner:1", "inner:1", "group:1", "outer:1"}));
	EXPECT_EQ (gDesktop->getWheelTarget (), outer);
}

TEST_F (WheelRoutingTest, TheTargetIsForgottenWhenItsViewGoes)
{
	wheel.takers = {"inner"};
	ASSERT_TRUE (turn (0, 1));
	ASSERT_EQ (gDesktop->getWheelTarget (), inner);
	group->removeView (inner);
	// Drops the last reference. The desktop must forget the view by then, or the next turn would
	// go to one that no longer exists.
	inner->release ();
	EXPECT_EQ (gDesktop->getWheelTarget (), nullptr);
	wheel.log.clear ();
	wheel.takers = {"group"};
	EXPECT_TRUE (turn (0, 1));
	EXPECT_EQ (wheel.log, (Log {"group:1"}));
}

TEST_F (WheelRoutingTest, ADisabledGroupPassesTheTurnToItsEnabledAncestorsOnly)
{
	group->setEnabled (false);
	EXPECT_FALSE (turn (0, 1));
	// The inner view is enabled itself but lies inside the disabled group, so it is passed over
	// too.
	EXPECT_EQ (wheel.log, (Log {"outer:1", "window:1"}));
}

TEST_F (WheelRoutingTest, ADisabledWindowOrOneWithoutTheCaptureTakesNothing)
{
	window->setEnabled (false);
	EXPECT_FALSE (turn (0, 1));
	window->setEnabled (true);

	auto* other = new TestWindow (UWindow::kDocument, 0, "other");
	ASSERT_TRUE (other->show ());
	// With the capture on another window, a turn over this one reaches nobody, although the point
	// still lies in its views.
	gDesktop->setCaptureWindow (other);
	EXPECT_FALSE (turn (0, 1));
	EXPECT_TRUE (wheel.log.empty ());

	gDesktop->setCaptureWindow (window);
	wheel.takers = {"inner"};
	EXPECT_TRUE (turn (0, 1));
}

TEST_F (WheelRoutingTest, TheCaptureViewAloneGetsTheTurn)
{
	wheel.takers = {"inner"};
	ASSERT_TRUE (turn (0, 1));
	gDesktop->setCaptureView (outer);
	wheel.log.clear ();
	// The capture view declines, and neither its subviews nor the window are asked in its place.
	EXPECT_FALSE (turn (0, 1));
	EXPECT_EQ (wheel.log, (Log {"outer:1"}));
	// The capture drops the last target.
	EXPECT_EQ (gDesktop->getWheelTarget (), nullptr);

	wheel.takers = {"outer"};
	// The point lies far outside the window. With a capture view the place does not matter.
	EXPECT_TRUE (turn (0, 1, UPoint (500, 500)));
	window->setEnabled (false);
	wheel.log.clear ();
	// A disabled window blocks the turn even for its capture view.
	EXPECT_FALSE (turn (0, 1));
	EXPECT_TRUE (wheel.log.empty ());
}

TEST_F (WheelRoutingTest, TheEventHandlersSeeTheTurnFirstWithWholeDistances)
{
	WheelHandler handler;
	UEventHandlerRegistry::addHandler (&handler);
	wheel.takers = {"inner"};
	EXPECT_TRUE (turn (-0.5, 2.9, UPoint (31, 32)));
	EXPECT_EQ (handler.window, window);
	// The handler gets whole numbers cut toward zero: -0.5 becomes 0 and 2.9 becomes 2.
	EXPECT_EQ (handler.seen, (std::vector<int32> {31, 32, 0, 2}));

	handler.answer = true;
	wheel.log.clear ();
	EXPECT_TRUE (turn (0, 1));
	EXPECT_TRUE (wheel.log.empty ());
	// The handler lives on this test's stack, so it has to leave the registry before the test
	// ends.
	UEventHandlerRegistry::removeHandler (&handler);
}

TEST_F (WheelRoutingTest, ThePlatformTurnGoesThroughTheWindow)
{
	wheel.takers = {"inner"};
	EXPECT_TRUE (window->onWheel (0.0, 1.0, Point (30, 30)));
	EXPECT_EQ (wheel.log, (Log {"inner:1"}));
}

TEST_F (WheelRoutingTest, TheValueUnderTheMouseComesFromTheInnermostViewThatHasOne)
{
	UValue* value = nullptr;
	FString name;
	EXPECT_FALSE (gDesktop->findValueUnderMouse (value, name, 1));  // no mouse window

	gDesktop->setMouseWindow (window);
	// The search takes the mouse position from this attribute of the window.
	window->useAttributes ().setObject ("mouseLoc", new UPoint (30, 30), 1);
	EXPECT_FALSE (gDesktop->findValueUnderMouse (value, name, 1));
	// Asked innermost first, each in its own coordinates.
	EXPECT_EQ (inner->plugAsks, (std::vector<Point> {Point (5, 5)}));
	EXPECT_EQ (group->plugAsks, (std::vector<Point> {Point (10, 10)}));
	EXPECT_EQ (outer->plugAsks, (std::vector<Point> {Point (20, 20)}));

	outer->hasValue = true;
	group->hasValue = true;
	inner->plugAsks.clear ();
	outer->plugAsks.clear ();
	EXPECT_TRUE (gDesktop->findValueUnderMouse (value, name, 0));
	// Both the group and the outer view have a value. The group is nearer, so the outer view is
	// not asked at all.
	EXPECT_STREQ (name.text8 (), "group");
	EXPECT_EQ (group->plugFlags.back (), false);
	EXPECT_EQ (inner->plugAsks.size (), 1u);
	EXPECT_TRUE (outer->plugAsks.empty ());
}

// The service hands out a proxy of the value under the mouse that keeps no
// reference: the value's end empties it instead of being held off.
TEST_F (WheelRoutingTest, TheServiceHandsOutAProxyThatDoesNotKeepTheValue)
{
	IDesktopService* service = gDesktop;
	EXPECT_EQ (service->getValueUnderMouse (), nullptr);  // no mouse window
	gDesktop->setMouseWindow (window);
	window->useAttributes ().setObject ("mouseLoc", new UPoint (30, 30), 1);
	EXPECT_EQ (service->getValueUnderMouse (), nullptr);  // no view has one

	UIntValue* value = new UIntValue (0, 10);
	value->setIntValue (7);
	group->hasValue = true;
	group->plugValue = value;
	FUnknown* found = service->getValueUnderMouse ();
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (group->plugFlags.back (), true);  // mode 1
	IValueProxy* proxy = nullptr;
	ASSERT_EQ (found->queryInterface (IValueProxy::iid, reinterpret_cast<void**> (&proxy)), kResultOk);
	EXPECT_EQ (proxy->getTarget (), static_cast<IValue*> (value));
	EXPECT_EQ (proxy->getTarget ()->getInt (), 7);
	// Gives back the reference from queryInterface. The pointer is used again below, while found
	// still holds the proxy.
	proxy->release ();

	// A count of 0 proves that the proxy held no reference of its own.
	EXPECT_EQ (value->release (), 0u);
	group->plugValue = nullptr;
	EXPECT_EQ (proxy->getTarget (), nullptr);
	EXPECT_EQ (found->release (), 0u);
}

TEST_F (WheelRoutingTest, TheNamedValueUnderTheMouseComesWithItsNameAndMode)
{
	IDesktopService* service = gDesktop;
	FUnknown* found = nullptr;
	FString name;
	EXPECT_EQ (service->getNamedValueUnderMouse (&found, &name), kResultFalse);
	gDesktop->setMouseWindow (window);
	window->useAttributes ().setObject ("mouseLoc", new UPoint (30, 30), 1);
	EXPECT_EQ (service->getNamedValueUnderMouse (&found, &name), kResultFalse);
	EXPECT_EQ (found, nullptr);

	UIntValue* value = new UIntValue (0, 10);
	group->hasValue = true;
	group->plugValue = value;
	struct Case
	{
		FUnknown* given;
		bool modeFlag;
	};
	// The receiver's content on entry chooses the mode: null asks with true, anything else with
	// false. The value 1 is a mere marker that the test never follows, and it must be replaced.
	for (Case c : {Case {nullptr, true}, Case {reinterpret_cast<FUnknown*> (1), false}})
	{
		found = c.given;
		name.assign ("");
		EXPECT_EQ (service->getNamedValueUnderMouse (&found, &name), kResultOk);
		EXPECT_EQ (group->plugFlags.back (), c.modeFlag);
		EXPECT_STREQ (name.text8 (), "group");
		ASSERT_NE (found, nullptr);
		ASSERT_NE (found, c.given);
		IValue* through = nullptr;
		ASSERT_EQ (found->queryInterface (IValue::iid, reinterpret_cast<void**> (&through)), kResultOk);
		// A change made through the proxy must arrive in the real value, which is reset for the
		// next round.
		through->setIntAndEdit (4);
		through->release ();
		EXPECT_EQ (value->getIntValue (), 4);
		value->setIntValue (0);
		found->release ();
	}
	// The text receiver is optional; a view that names no value gives no proxy.
	group->plugValue = nullptr;
	// Starts out non-null, so the null below proves that the receiver was written.
	found = reinterpret_cast<FUnknown*> (0x10);
	EXPECT_EQ (service->getNamedValueUnderMouse (&found, nullptr), kResultOk);
	EXPECT_EQ (found, nullptr);
	value->release ();
}

} // namespace
