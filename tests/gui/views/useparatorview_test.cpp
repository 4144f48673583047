#include "gui/views/useparatorview.h"

#include "base/fattributes.h"
#include "base/fmessage.h"

#include "viewtesting.h"

#include <vector>

namespace {

// A separator whose mouse follows a script: the button stays down while
// positions (local to the bar) remain, and every click can be a double click.
class ScriptedSeparator: public USeparatorView
{
public:
	using USeparatorView::USeparatorView;

	std::vector<int32> positions;
	bool doubleClick = false;
	// The ghost bar's frame at each reading.
	std::vector<Rect> ghosts;

protected:
	uint16 liveMouseButtons () override { return next < positions.size () ? 1 : 0; }
	bool readMousePosition (UPoint& where) override
	{
		if (UWindow* window = getWindow ())
			if (UView* front = window->getLastSubview (); front && front->isA ("USpriteView"))
				ghosts.push_back (front->getFrame ().rect);
		int32 p = positions[next++];
		where = isSideBySide () ? UPoint (p, 0) : UPoint (0, p);
		return true;
	}
	bool trackMouse () override { return true; }
	bool isDoubleClick () override { return doubleClick; }

private:
	size_t next = 0;
};

// Answers "Reset Position" as a parent that resets the separator itself.
class AnsweringParent: public UView
{
public:
	AnsweringParent () : UView (URect (0, 0, 300, 50), nullptr) {}
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("Reset Position"))
		{
			asked++;
			return answer;
		}
		return UView::handleMessage (message);
	}
	int32 answer = 0;
	int asked = 0;
};

struct Pair
{
	UView* parent;
	UView* a;
	UView* b;
	ScriptedSeparator* bar;
};

Pair makePair (const Rect& a, const Rect& b, uint32 style, UView* parent = nullptr)
{
	Pair p;
	p.parent = parent ? parent : plainView (Rect (0, 0, 300, 50));
	p.a = plainView (a);
	p.b = plainView (b);
	p.parent->addView (p.a);
	p.parent->addView (p.b);
	p.bar = new ScriptedSeparator (p.a, p.b, style, nullptr, 0);
	p.parent->addView (p.bar);
	return p;
}

} // namespace

TEST (USeparatorView, PlacesTheBarBetweenTheViews)
{
	struct Case
	{
		uint32 style;
		Rect a, b;
		Rect expectA, expectB, expectBar;
	};
	const Case cases[] = {
	    // A gap as wide as the bar or wider keeps both frames.
	    {0, {0, 0, 100, 50}, {110, 0, 300, 50}, {0, 0, 100, 50}, {110, 0, 300, 50}, {100, 0, 110, 50}},
	    // Halves truncate: m = 101, the bar is 4 wide.
	    {0, {0, 0, 100, 50}, {102, 0, 300, 50}, {0, 0, 99, 50}, {103, 0, 300, 50}, {99, 0, 103, 50}},
	    // "keep-tl": only B moves, by the full thickness.
	    {USeparatorView::kKeepTopLeft, {0, 0, 100, 50}, {102, 0, 300, 50}, {0, 0, 100, 50}, {107, 0, 300, 50},
	     {100, 0, 107, 50}},
	    // "keep-br": only A gives way.
	    {USeparatorView::kKeepBottomRight, {0, 0, 100, 50}, {102, 0, 300, 50}, {0, 0, 95, 50}, {102, 0, 300, 50},
	     {95, 0, 102, 50}},
	    // Overlapping views are first pulled apart.
	    {USeparatorView::kKeepTopLeft, {0, 0, 100, 50}, {90, 0, 300, 50}, {0, 0, 100, 50}, {105, 0, 300, 50},
	     {100, 0, 105, 50}},
	    // Stacked views; the bar spans only where both views are.
	    {USeparatorView::kVertical, {0, 0, 300, 40}, {10, 40, 200, 100}, {0, 0, 300, 38}, {10, 42, 200, 100},
	     {10, 38, 200, 42}},
	};
	for (const Case& c : cases)
	{
		Pair p = makePair (c.a, c.b, c.style);
		EXPECT_EQ (frameOf (p.a), c.expectA) << "style " << c.style;
		EXPECT_EQ (frameOf (p.b), c.expectB) << "style " << c.style;
		EXPECT_EQ (frameOf (p.bar), c.expectBar) << "style " << c.style;
		p.parent->release ();
	}
}

TEST (USeparatorView, SimpleAndSepBeneathBarsAreNeverPainted)
{
	const struct
	{
		uint32 style;
		bool painted;
		int32 thickness;
	} cases[] = {
	    {0, true, 5},
	    {USeparatorView::kSimple, false, 3},
	    {USeparatorView::kSepBeneath, false, 5},
	};
	for (const auto& c : cases)
	{
		Pair p = makePair (Rect (0, 0, 100, 50), Rect (100, 0, 300, 50), c.style);
		EXPECT_EQ (p.bar->isPainted (), c.painted);
		EXPECT_EQ (p.bar->getThickness (), c.thickness);
		p.parent->release ();
	}
	// "sep-beneath" places the views edge to edge and lays the bar over B.
	Pair p = makePair (Rect (0, 0, 100, 50), Rect (100, 0, 300, 50), USeparatorView::kSepBeneath);
	EXPECT_EQ (frameOf (p.a), Rect (0, 0, 100, 50));
	EXPECT_EQ (frameOf (p.b), Rect (100, 0, 300, 50));
	EXPECT_EQ (frameOf (p.bar), Rect (100, 0, 105, 50));
	p.parent->release ();
}

TEST (USeparatorView, DraggingStopsAtTheLimits)
{
	const struct
	{
		uint32 style;
		int32 mouse;
		int32 expectBar;
	} cases[] = {
	    {USeparatorView::kUpdate, -500, 35},   // A's left + minimum
	    {USeparatorView::kUpdate, 500, 265},   // B's right - minimum
	    {0, 500, 265},                          // moved once at the end
	    {USeparatorView::kUpdate, 20, 120},    // within the limits
	    // "tl-max": A may grow to its minimum plus its initial extent (35 + 100).
	    {USeparatorView::kUpdate | USeparatorView::kTopLeftMax, 500, 135},
	};
	for (const auto& c : cases)
	{
		Pair p = makePair (Rect (0, 0, 100, 50), Rect (105, 0, 300, 50), c.style);
		p.bar->positions = {c.mouse / 2, c.mouse};
		EXPECT_TRUE (p.bar->mouseDown (UPoint (0, 0)));
		EXPECT_EQ (frameOf (p.bar).left, c.expectBar) << c.style << " " << c.mouse;
		EXPECT_EQ (frameOf (p.a).right, c.expectBar);
		EXPECT_EQ (frameOf (p.b).left, c.expectBar + 5);
		EXPECT_FALSE (p.bar->isDragging ());
		p.parent->release ();
	}
}

TEST (USeparatorView, WithoutUpdateAGhostBarFollowsTheMouseAndTheViewsMoveAtTheEnd)
{
	auto* window = new OpenedTestWindow;
	UView* parent = plainView (Rect (10, 20, 310, 70));
	window->addView (parent);
	Pair p = makePair (Rect (0, 0, 100, 50), Rect (105, 0, 300, 50), 0, parent);
	p.bar->positions = {20, 40};
	EXPECT_TRUE (p.bar->mouseDown (UPoint (0, 0)));
	// The parent lies at (10, 20) in the window.
	ASSERT_EQ (p.bar->ghosts.size (), 2u);
	EXPECT_EQ (p.bar->ghosts[0], Rect (110, 20, 115, 70));
	EXPECT_EQ (p.bar->ghosts[1], Rect (130, 20, 135, 70));
	EXPECT_EQ (window->getLastSubview (), parent) << "the ghost is gone";
	EXPECT_EQ (frameOf (p.bar).left, 140);
	EXPECT_EQ (frameOf (p.a).right, 140);
	window->release ();
}

TEST (USeparatorView, NoTouchBarIsNotDragged)
{
	Pair p = makePair (Rect (0, 0, 100, 50), Rect (105, 0, 300, 50), USeparatorView::kNoTouch | USeparatorView::kUpdate);
	p.bar->positions = {50};
	EXPECT_FALSE (p.bar->mouseDown (UPoint (0, 0)));
	EXPECT_EQ (frameOf (p.bar).left, 100);
	p.parent->release ();
}

TEST (USeparatorView, DoubleClickResetsToThePositionWhenFirstAttached)
{
	for (int32 answer : {0, 1})
	{
		auto* window = new OpenedTestWindow;
		auto* parent = new AnsweringParent;
		parent->answer = answer;
		window->addView (parent);
		Pair p = makePair (Rect (0, 0, 100, 50), Rect (105, 0, 300, 50), USeparatorView::kResetDoubleClick, parent);
		window->attachedToWindow (nullptr);  // as when it opens
		EXPECT_EQ (p.bar->getInitialPosition (), 100);
		p.bar->moveBy (40, true);
		EXPECT_EQ (frameOf (p.a).right, 140);
		p.bar->doubleClick = true;
		EXPECT_TRUE (p.bar->mouseDown (UPoint (0, 0)));
		EXPECT_EQ (parent->asked, 1);
		// A parent that answers 1 has done the reset itself.
		EXPECT_EQ (frameOf (p.bar).left, answer == 1 ? 140 : 100);
		EXPECT_EQ (frameOf (p.a).right, answer == 1 ? 140 : 100);
		EXPECT_EQ (frameOf (p.b).left, answer == 1 ? 145 : 105);
		window->release ();
	}
}

TEST (USeparatorView, ShrinkingTheParentKeepsTheStretchingSideAtItsMinimum)
{
	// B stretches; the parent shrinks to 130 wide so that B is 25 wide.
	Pair p = makePair (Rect (0, 0, 100, 50), Rect (105, 0, 300, 50), 0);
	p.parent->setFrame (URect (0, 0, 130, 40));
	EXPECT_EQ (frameOf (p.b), Rect (95, 0, 130, 40));
	EXPECT_EQ (frameOf (p.a), Rect (0, 0, 90, 40));
	EXPECT_EQ (frameOf (p.bar), Rect (90, 0, 95, 40));
	p.parent->release ();

	// Moving would take A below its own minimum: nothing moves.
	Pair q = makePair (Rect (0, 0, 40, 50), Rect (45, 0, 300, 50), 0);
	q.parent->setFrame (URect (0, 0, 70, 40));
	EXPECT_EQ (frameOf (q.a), Rect (0, 0, 40, 40));
	EXPECT_EQ (frameOf (q.b), Rect (45, 0, 70, 40));
	q.parent->release ();
}

TEST (USeparatorView, StoresAndRestoresItsPosition)
{
	Pair p = makePair (Rect (0, 0, 100, 50), Rect (105, 0, 300, 50), 0);
	FAttributes attributes;
	p.bar->moveBy (-30, true);
	EXPECT_TRUE (p.bar->storeAttributes (&attributes));
	EXPECT_EQ (attributes.getInt64 ("Position"), 70);
	p.bar->moveBy (50, true);
	EXPECT_TRUE (p.bar->restoreAttributes (&attributes));
	EXPECT_EQ (frameOf (p.bar).left, 70);
	EXPECT_EQ (frameOf (p.a).right, 70);
	EXPECT_EQ (frameOf (p.b).left, 75);
	p.parent->release ();
}
