// Drag pads: which pads accept which, the highlight, real drags between pads
// in a window with the flashes of a drop, plain clicks and the drawing.

#include "gui/controls/udragpad.h"

#include "../app/dragtesting.h"
#include "texttesting.h"

#include "gui/app/udragpack.h"
#include "gui/app/uvalue.h"

#include <string>
#include <vector>

namespace dragpad_test {

using namespace dragtesting;

// Notes every user setting as "<name> <value>" in a shared log.
class FlashValue: public UIntValue
{
public:
	// Inside the parentheses, name and log are the parameters, not the members. The log is kept by
	// reference, so it must outlive the value.
	FlashValue (std::string name, std::vector<std::string>& log) : UIntValue (0, 1), name (std::move (name)), log (log)
	{}
	// Only changes made through setIntAndEdit are logged. A pad's highlight changes the value
	// without passing through here, which lets the tests tell a drop's flashes from the highlight.
	void setIntAndEdit (int32 v) override
	{
		log.push_back (name + " " + std::to_string (v));
		UIntValue::setIntAndEdit (v);
	}
	std::string name;
	std::vector<std::string>& log;
};

// With no value given the pad still has one of its own, which the tests reach through getValue.
// The margins are all zero, so a fill would cover the whole frame.
UDragPad* padOf (const URect& frame, const char8* sources, const char8* targets, int32 style = 0,
                 UValue* value = nullptr)
{
	return new UDragPad (frame, value, sources, targets, style, 0xFF00FF00, URect (0, 0, 0, 0));
}

// Whether target takes source's pack (entering it).
bool enters (UDragPad* source, UDragPad* target)
{
	auto* pack = new UDragPack (source, source, 0);
	bool accepted = target->onDragEnter (UPoint (1, 1), pack);
	// Called whether or not the pack was accepted, so that the target isn't left highlighted by a
	// mere query.
	target->onDragLeave (UPoint (1, 1), pack);
	pack->release ();
	return accepted;
}

// Returns a step for later use: the button must go up inside the drag loop, not while the script
// is being put together.
Step releaseLeftButton ()
{
	return [] { testing_::releaseMouseButton (testing_::MouseButton::left); };
}

} // namespace dragpad_test

using namespace dragpad_test;

TEST (DragPad, TheTargetMustAcceptEverySourceType)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	UDragPad* source = padOf (URect (0, 0, 20, 20), "a|b", "");
	struct Case
	{
		const char8* targets;
		bool accepted;
	};
	// The source offers both a and b, so a target must list both. Order and extra types don't
	// matter, but case does: A does not stand for a. An empty list accepts nothing.
	for (const Case& c : {Case {"b|a|c", true}, Case {"a", false}, Case {"A|b", false}, Case {"", false}})
	{
		UDragPad* target = padOf (URect (100, 0, 120, 20), "", c.targets);
		EXPECT_EQ (enters (source, target), c.accepted) << c.targets;
		target->release ();
	}
	UDragPad* copy = static_cast<UDragPad*> (source->clone ());
	EXPECT_EQ (copy->getSourceTypes ().getCount (), 2);
	copy->release ();
	source->release ();
}

TEST (DragPad, AnAcceptableDragLightsThePadUpButNotItsOwnSource)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	UDragPad* source = padOf (URect (0, 0, 20, 20), "x", "x");
	UDragPad* target = padOf (URect (100, 0, 120, 20), "", "x");
	auto* pack = new UDragPack (source, source, 0);
	EXPECT_TRUE (target->onDragEnter (UPoint (1, 1), pack));
	EXPECT_EQ (target->getValue ()->getIntValue (), target->getValue ()->getMaxValue ());
	EXPECT_TRUE (target->onDragLeave (UPoint (1, 1), pack));
	EXPECT_EQ (target->getValue ()->getIntValue (), target->getValue ()->getMinValue ());
	// Accepting and lighting up are separate: a drag over its own source is still a valid drag,
	// but the pad's value stays at 0.
	EXPECT_TRUE (source->onDragEnter (UPoint (1, 1), pack)) << "it accepts itself";
	EXPECT_EQ (source->getValue ()->getIntValue (), 0) << "but does not light up";
	// Dropping only records the target in the pack; whoever holds the pack reads the receiver from
	// there.
	EXPECT_EQ (target->onDrop (UPoint (1, 1), pack), 1);
	EXPECT_EQ (pack->receiver, target);
	pack->release ();
	target->release ();
	source->release ();
}

TEST (DragPad, IgnoreTouchingOnEitherPadRefusesPadsWithinTenPixels)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	auto* window = new UWindow (URect (0, 0, 400, 200), 0, "pads");
	struct Case
	{
		int32 sourceStyle, targetStyle, gap;
		bool accepted;
	};
	// One pad with the style is enough, whichever side it is on. The limit lies between 19 and 21,
	// which fits ten pixels added around each of the two pads. With no style, pads that touch at
	// gap 0 still accept each other.
	for (const Case& c : {Case {UDragPad::kIgnoreTouching, 0, 19, false}, Case {0, UDragPad::kIgnoreTouching, 19, false},
	                      Case {0, UDragPad::kIgnoreTouching, 21, true}, Case {0, 0, 0, true}})
	{
		UDragPad* source = padOf (URect (10, 10, 50, 50), "t", "", c.sourceStyle);
		UDragPad* target = padOf (URect (50 + c.gap, 10, 90 + c.gap, 50), "", "t", c.targetStyle);
		window->addView (source);
		window->addView (target);
		EXPECT_EQ (enters (source, target), c.accepted) << "gap " << c.gap;
		window->removeAllViews ();
	}
	window->release ();
}

TEST_F (DragWorldTest, ADropOnAnotherPadFlashesBothPadsInOrderAndADropOnItselfNone)
{
	std::vector<std::string> log;
	auto* a = new FlashValue ("a", log);
	auto* b = new FlashValue ("b", log);
	DragWindow window (URect (100, 100, 500, 300));
	auto* from = padOf (URect (10, 10, 60, 60), "t", "t", 0, a);
	auto* to = padOf (URect (200, 10, 250, 60), "", "t", 0, b);
	window.addView (from);
	window.addView (to);
	ASSERT_TRUE (window.show ());

	// Mouse positions are given in screen coordinates, so a point in a pad has to be converted
	// through its window, which must already be shown.
	auto screen = [] (UView* view, int32 x, int32 y) {
		UPoint p (x, y);
		view->localToScreen (p);
		return POINT {p.point.x, p.point.y};
	};
	bool highlightedWhileDragged = false;
	bool targetLit = false;
	// The button must be down before mouseDown is called, because the drag goes on only while it
	// is held.
	pressAt (screen (from, 20, 20));
	{
		// The steps run inside mouseDown, which blocks for the whole drag: move over the target,
		// look at both values, then let go.
		DragScript script ({moveTo (screen (to, 20, 20)),
		                    [&] {
			                    highlightedWhileDragged = a->getIntValue () == 1;
			                    targetLit = b->getIntValue () == 1;
		                    },
		                    releaseLeftButton ()});
		EXPECT_TRUE (from->mouseDown (UPoint (20, 20)));
		// Shows that the drag ended through the release and not because the script had no steps
		// left.
		EXPECT_FALSE (script.ranOut ());
	}
	EXPECT_TRUE (highlightedWhileDragged);
	EXPECT_TRUE (targetLit);
	// The flashes are nested: the source goes on first and off last, around the target's. The
	// highlights seen during the drag are not in the log.
	EXPECT_EQ (log, (std::vector<std::string> {"a 1", "b 1", "b 0", "a 0"}));
	EXPECT_EQ (a->getIntValue (), 0);
	EXPECT_EQ (b->getIntValue (), 0);

	log.clear ();
	pressAt (screen (from, 20, 20));
	{
		// Moves ten pixels each way, which stays within the pad's 50 by 50 frame, so the pad is
		// both source and receiver.
		DragScript script ({moveTo (screen (from, 30, 30)), releaseLeftButton ()});
		from->mouseDown (UPoint (20, 20));
	}
	EXPECT_TRUE (log.empty ()) << "no flashes for a drop on itself";
	EXPECT_EQ (a->getIntValue (), 0) << "the highlight is cleared";
	window.removeAllViews ();
	a->release ();
	b->release ();
}

TEST_F (DragWorldTest, APadWithoutSourceTypesTakesAPlainClick)
{
	std::vector<std::string> log;
	auto* v = new FlashValue ("v", log);
	auto* pad = padOf (URect (0, 0, 40, 40), "", "t", 0, v);
	// With no source types there is nothing to drag, so the click falls through to the plain
	// control. No button is pressed and no script is set up, as no drag loop runs.
	EXPECT_FALSE (pad->mouseDown (UPoint (5, 5))) << "a plain control takes no click";
	EXPECT_EQ (UDragPack::currentPack, nullptr) << "no drag began";
	EXPECT_TRUE (log.empty ());
	EXPECT_EQ (v->getIntValue (), 0);
	pad->release ();
	v->release ();
}

class DragPadDrawing: public texttest::TextFixture
{
};

TEST_F (DragPadDrawing, OnlyAHighlightedPadDrawsAndOnlyWhenFilledOrFramed)
{
	struct Case
	{
		int32 style;
		int32 at;
		size_t fills, frames;
	};
	// The fields are style, highlighted or not, then the expected fills and frames. A framed pad
	// draws two frames, and a highlighted pad with neither style draws nothing.
	for (const Case& c : {Case {UDragPad::kFilled, 1, 1, 0}, Case {UDragPad::kFramed, 1, 0, 2}, Case {0, 1, 0, 0},
	                      Case {UDragPad::kFilled, 0, 0, 0}})
	{
		auto* pad = new UDragPad (URect (10, 10, 60, 40), nullptr, "a", "a", c.style, 0xFF112233, URect (1, 2, 3, 4));
		window->addView (pad);
		pad->getValue ()->setIntValue (c.at ? pad->getValue ()->getMaxValue () : 0);
		paint (pad);
		// Must be an assertion that stops the test, since the checks below index into the lists.
		ASSERT_EQ (device->fills.size (), c.fills) << c.style;
		ASSERT_EQ (device->frames.size (), c.frames) << c.style;
		if (c.fills)
		{
			EXPECT_EQ (device->fills[0].color, 0xFF112233u);
			// The last rectangle given to the pad holds left, top, right and bottom margins, not
			// an area: 50 - 1 - 3 leaves 46 across, and 30 - 2 - 4 leaves 24 down.
			EXPECT_EQ (device->fills[0].rect.getWidth (), 50 - 1 - 3);
			EXPECT_EQ (device->fills[0].rect.getHeight (), 30 - 2 - 4);
		}
		if (c.frames)
			EXPECT_EQ (device->frames[1].getWidth (), device->frames[0].getWidth () - 2) << "inset by one";
		window->removeView (pad);
		pad->release ();
	}
}
