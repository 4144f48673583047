// The visibility switch, the alternate view and the exchangeable view.

#include "gui/views/ualternateview.h"

#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fupdatehandler.h"
#include "gui/app/udesktop.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/windowtesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/utaglist.h"
#include "gui/skin/uviewclass.h"

#include "viewtesting.h"

#include <string>
#include <vector>

namespace alternateview_test {

// A view that answers messages with a mark of its own.
class AnsweringView: public UView
{
public:
	// The mark tells which alternative a message reached, since handleMessage returns it for every
	// message.
	AnsweringView (const Rect& r, int32 mark) : UView (URect (r), nullptr), mark (mark) {}
	int32 handleMessage (FMessage*) override { return mark; }
	int32 mark;
};

// Builds a fresh view for every template name and notes the names asked for.
class NotingBuilder: public UIWizard
{
public:
	UView* createViewFromTemplate (const char8* name, IController*, int32) override
	{
		// The name is noted before the refusal below, so a failed build counts as a request too.
		names.push_back (name);
		if (std::string (name) == "missing")
			return nullptr;
		return new UView (URect (0, 0, 30, 20), name);
	}
	std::vector<std::string> names;
};

// The window is opened after the base fixture is up and released before it goes down. Each test
// takes its own views out of the window first.
class AlternateViewTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		window = new OpenedTestWindow;
		window->setAttached (true);
	}
	void TearDown () override
	{
		window->release ();
		WindowWorldTest::TearDown ();
	}
	// Views learn of a new value through deferred updates, so a test has to call this between
	// setting a value and looking at the view.
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }

	// An alternate view in the window with n focusable alternatives.
	UAlternateView* make (UValue* value, uint32 style, int32 n)
	{
		// The caller must end with removeView and then release: taking a view out of the window
		// hands its reference back and does not free it.
		auto* view = new UAlternateView (URect (0, 0, 100, 50), value, style);
		window->addView (view);
		for (int32 i = 0; i < n; i++)
		{
			// Alternative i answers with 10 + i, so the result of a message gives the index of its
			// receiver.
			auto* alternative = new AnsweringView (Rect (0, 0, 100, 50), 10 + i);
			alternative->setFocusable (true);
			view->addView (alternative);
		}
		return view;
	}
	// The indices of the shown subviews.
	static std::vector<int32> shown (UView* view)
	{
		// Reads each subview's own flag and not isVisible, so the state of the parents has no
		// influence on the result.
		std::vector<int32> result;
		for (int32 i = 0; i < view->countSubviews (); i++)
			if (view->getSubviews ()[static_cast<size_t> (i)]->getViewFlags () & UView::kShown)
				result.push_back (i);
		return result;
	}

	OpenedTestWindow* window = nullptr;
};

} // namespace alternateview_test

using namespace alternateview_test;

TEST_F (AlternateViewTest, ShowsTheAlternativeAtTheValuesPosition)
{
	// The position is the value less the minimum: with minimum 1, value 2 shows index 1. Value 3
	// gives position 2, which two alternatives do not have, so nothing is shown, while kLimitLast
	// falls back to the last one. A normalized value picks by its share, 0.5 of three being the
	// middle one.
	const struct
	{
		const char* what;
		uint32 style;
		int32 min, max, count;
		float normalized;  // below 0: the integer below
		int32 integer;
		std::vector<int32> expected;
	} cases[] = {
	    {"minimum 1, value 1", 0, 1, 3, 2, -1, 1, {0}},
	    {"minimum 1, value 2", 0, 1, 3, 2, -1, 2, {1}},
	    {"minimum 1, value 3", 0, 1, 3, 2, -1, 3, {}},
	    {"normalized 1.0 is capped", UAlternateView::kUseNormalized, 0, 100, 3, 1.f, 0, {2}},
	    {"normalized 0.5", UAlternateView::kUseNormalized, 0, 100, 3, 0.5f, 0, {1}},
	    {"limitLast past the end", UAlternateView::kLimitLast, 0, 9, 3, -1, 7, {2}},
	};
	for (const auto& c : cases)
	{
		auto* value = new UIntValue (c.min, c.max);
		// The view is made before the value is set, so the new position has to reach it as a
		// change.
		UAlternateView* view = make (value, c.style, c.count);
		if (c.normalized >= 0)
			value->setNormalized (c.normalized);
		else
			value->setIntValue (c.integer);
		flush ();
		EXPECT_EQ (shown (view), c.expected) << c.what;
		for (int32 i = 0; i < view->countSubviews (); i++)
		{
			UView* sub = view->getSubviews ()[static_cast<size_t> (i)];
			// Compares "not disabled" with "shown", so a hidden but enabled alternative fails as
			// well as a shown but disabled one.
			EXPECT_EQ ((sub->getViewFlags () & UView::kDisabled) == 0, (sub->getViewFlags () & UView::kShown) != 0)
			    << c.what << ": hidden alternatives are disabled";
		}
		window->removeView (view);
		view->release ();
		value->release ();
	}
}

TEST_F (AlternateViewTest, AnAddedAlternativeIsHiddenAtOnceUnlessSelected)
{
	auto* value = new UIntValue (0, 5);
	UAlternateView* view = make (value, 0, 1);
	auto* added = new UView (URect (0, 0, 10, 10), nullptr);
	// The value stays at 0 and the new view has index 1. There is no flush before the checks: the
	// flags must be right when addView returns.
	view->addView (added);
	EXPECT_FALSE (added->getViewFlags () & UView::kShown);
	EXPECT_TRUE (added->getViewFlags () & UView::kDisabled);
	EXPECT_EQ (shown (view), std::vector<int32> {0});
	window->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (AlternateViewTest, FocusMovesOnlyWhenItWasInTheHiddenAlternative)
{
	auto* value = new UIntValue (0, 2);
	auto* outside = new UView (URect (0, 60, 20, 80), nullptr);
	outside->setFocusable (true);
	window->addView (outside);
	UAlternateView* view = make (value, 0, 2);
	UView* first = view->getSubviews ()[0];
	UView* second = view->getSubviews ()[1];
	// A second level below the alternative, to tell in which order the view looks for a new focus.
	auto* inner = new UView (URect (0, 0, 10, 10), nullptr);
	inner->setFocusable (true);
	second->addView (inner);

	first->takeFocus ();
	ASSERT_EQ (gDesktop->getFocusView (), first);
	value->setIntValue (1);
	flush ();
	// The alternative itself is focusable too, through make, yet the view inside it gets the
	// focus: descendants are tried before the view that holds them.
	EXPECT_EQ (gDesktop->getFocusView (), inner) << "the first focusable view, depth first";

	// With the focus outside, hiding the second alternative must not pull it into the one now
	// shown.
	outside->takeFocus ();
	value->setIntValue (0);
	flush ();
	EXPECT_EQ (gDesktop->getFocusView (), outside);
	window->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (AlternateViewTest, MessagesGoToTheShownAlternativeButWheelIsRefused)
{
	auto* value = new UIntValue (1, 3);
	UAlternateView* view = make (value, 0, 3);
	value->setIntValue (2);
	flush ();
	TRefHolder<FMessage> other (new FMessage ("Other"), false);
	// Value 2 less the minimum 1 is index 1, whose mark is 10 + 1.
	EXPECT_EQ (view->handleMessage (other), 11) << "the shown one, counted from the minimum";

	TRefHolder<FMessage> wheel (new FMessage ("Wheel"), false);
	wheel->setFloat ("Distance", 3.0);
	wheel->setInt64 ("Axis", 1);
	// The answer is 0 and not the mark 11, so the wheel message did not get its answer from the
	// shown alternative, and the value below has not moved either.
	EXPECT_EQ (view->handleMessage (wheel), 0);
	EXPECT_EQ (value->getIntValue (), 2);
	window->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (AlternateViewTest, SetValueByPositionNeedsTwoAlternatives)
{
	auto* value = new UIntValue (0, 10);
	// With a single alternative there is no span to take a share of, and the call is refused. The
	// value itself is kept for the loop below.
	UAlternateView* view = make (value, UAlternateView::kLimitLast, 1);
	EXPECT_FALSE (view->setValueByPosition (0, false));
	window->removeView (view);
	view->release ();

	// Position 15 of 21 is the share 0.75, beyond the maximum's share 0.5:
	// with "limitLast" the value goes to its end.
	for (uint32 style : {0u, uint32 (UAlternateView::kLimitLast)})
	{
		UAlternateView* many = make (value, style, 21);
		// Position 15 lies at 15 / 20 = 0.75. Without the limit that share of the range 0 to 10 is
		// 7.5, which becomes 8; with it the result is the maximum, 10.
		EXPECT_TRUE (many->setValueByPosition (15, false));
		EXPECT_EQ (value->getIntValue (), style ? 10 : 8) << style;
		window->removeView (many);
		many->release ();
	}
	value->release ();
}

TEST_F (AlternateViewTest, ResizingPicksTheAlternativeThatFits)
{
	auto* value = new UIntValue (0, 2);
	auto* view = new UAlternateView (URect (0, 0, 300, 100), value, UAlternateView::kResizeSetsValue);
	window->addView (view);
	view->addView (new UView (URect (0, 0, 300, 100), "wide"));
	view->addView (new UView (URect (0, 0, 200, 100), "middle"));
	view->addView (new UView (URect (0, 0, 100, 100), "narrow"));
	EXPECT_EQ (view->getSmallestChild (), view->getSubviews ()[2]);
	// One frame is kept for each alternative, and removing an alternative must drop its frame too.
	ASSERT_EQ (view->getChildFrames ().size (), 3u);

	// At 220 the 300 wide alternative no longer fits and the 200 wide one does, so the value moves
	// from 0 to 1. The chosen view is then stretched to the full 220.
	view->setFrame (URect (0, 0, 220, 100));
	flush ();
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (frameOf (view->getSubviews ()[1]), Rect (0, 0, 220, 100));

	// The copy refers to its own subview at the same place.
	auto* copy = static_cast<UAlternateView*> (view->clone ());
	EXPECT_EQ (copy->getSmallestChild (), copy->getSubviews ()[2]);
	copy->release ();

	UView* narrow = view->getSubviews ()[2];
	// The removed view comes back with its reference, so it is released here. The smallest child
	// must then be found anew, or the view would go on pointing at a freed one.
	view->removeView (narrow);
	narrow->release ();
	EXPECT_EQ (view->getChildFrames ().size (), 2u);
	EXPECT_EQ (view->getSmallestChild (), view->getSubviews ()[1]);
	window->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (AlternateViewTest, VisibleSwitchSetsItsValueOnlyWhenItsOwnVisibilityChanges)
{
	const struct
	{
		const char* what;
		// The "on" styles set the maximum, here 4, and the "off" styles the minimum, 0. With both
		// show styles set and the value at 4 already, it stays there: the "off" style is not tried
		// as a second choice.
		uint32 style;
		bool startShown;
		bool showIt;
		int32 start;
		int32 expected;
	} cases[] = {
	    {"show-on raises", UVisibiltySwitchControl::kShowOn, false, true, 0, 4},
	    {"show-on at the maximum sets nothing", UVisibiltySwitchControl::kShowOn, false, true, 4, 4},
	    {"show-on wins over show-off",
	     UVisibiltySwitchControl::kShowOn | UVisibiltySwitchControl::kShowOff, false, true, 4, 4},
	    {"show-off lowers", UVisibiltySwitchControl::kShowOff, false, true, 3, 0},
	    {"shown while shown", UVisibiltySwitchControl::kShowOn, true, true, 0, 0},
	    {"hide-off lowers", UVisibiltySwitchControl::kHideOff, true, false, 3, 0},
	    {"hidden while hidden", UVisibiltySwitchControl::kHideOff, false, false, 3, 3},
	    {"hide-on raises", UVisibiltySwitchControl::kHideOn, true, false, 1, 4},
	};
	for (const auto& c : cases)
	{
		auto* value = new UIntValue (0, 4);
		value->setIntValue (c.start);
		auto* view = new UVisibiltySwitchControl (URect (0, 0, 10, 10), value, c.style);
		if (!c.startShown)
			view->hide ();
		// Hiding the view for the start state can itself set the value: with kHideOff it would
		// fall from 3 to 0. The start value is therefore put back before the step that is tested.
		value->setIntValue (c.start);
		if (c.showIt)
			view->show ();
		else
			view->hide ();
		// No flush is needed, as show and hide set the value directly.
		EXPECT_EQ (value->getIntValue (), c.expected) << c.what;
		view->release ();
		value->release ();
	}
}

TEST_F (AlternateViewTest, ExchangeableViewBuildsTheTemplateOfTheValueAfresh)
{
	auto* builder = new NotingBuilder;
	auto* list = new UTagList;
	// The tag is the template's name and its place in the list is the value that selects it. The
	// last two entries are a name the builder refuses and an empty one.
	list->addTag ("first", u"First", nullptr);
	list->addTag ("second", u"Second", nullptr);
	list->addTag ("missing", u"Missing", nullptr);
	list->addTag ("", u"Empty", nullptr);
	auto* view = new UExchangeableView (list, URect (0, 0, 80, 40), nullptr, 0, nullptr, builder);
	auto* strings = static_cast<UStringListValue*> (view->getValue ());
	ASSERT_TRUE (strings->isKindOf ("UStringListValue"));
	EXPECT_EQ (strings->getCount (), 4) << "filled from the list";
	EXPECT_EQ (view->countSubviews (), 0);

	strings->setIntValue (0);
	// The position was chosen beforehand, and the template is built by the time addView returns.
	// The builder makes views of 30 x 20, so the frame checked below comes from the view.
	window->addView (view);
	ASSERT_EQ (view->countSubviews (), 1);
	EXPECT_EQ (std::string (view->getFirstSubview ()->getName ().text8 ()), "first");
	EXPECT_EQ (frameOf (view->getFirstSubview ()), Rect (0, 0, 80, 40)) << "fills the view";

	strings->setIntValue (1);
	flush ();
	UView* built = view->getFirstSubview ();
	EXPECT_EQ (std::string (built->getName ().text8 ()), "second");
	// A notification with the position unchanged still builds again, giving the names first,
	// second, second. Comparing pointers would not prove it, since a new view may get the address
	// of a freed one.
	strings->notifyChange (UValue::kChanged);  // 1 to 1
	flush ();
	EXPECT_NE (view->getFirstSubview (), nullptr);
	EXPECT_EQ (builder->names.size (), 3u) << "rebuilt without a new position";

	strings->setIntValue (3);  // an empty name keeps the subview
	flush ();
	EXPECT_EQ (view->countSubviews (), 1);
	strings->setIntValue (2);  // a template that cannot be built empties the view
	flush ();
	EXPECT_EQ (view->countSubviews (), 0);

	TRefHolder<FMessage> wheel (new FMessage ("Wheel"), false);
	EXPECT_EQ (view->handleMessage (wheel), 0);
	window->removeView (view);
	view->release ();
	list->release ();
	builder->release ();
}

TEST_F (AlternateViewTest, VisibleSwitchIsRegisteredAtStartUp)
{
	// The class enters the registry through a start-up procedure, so the procedures have to run
	// before the lookup.
	EXPECT_TRUE (OneTimeProcedure::runStartup (25));
	EXPECT_TRUE (UControlClass::isRegistered ("visible-switch"));
}
