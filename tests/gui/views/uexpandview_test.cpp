/*
 * Drives expandable sections and their plus/minus box, and checks the resulting frames, content
 * lifetime, messages and pixels. The fixture replaces the current template builder with one that
 * makes plain views of a known size, so opening a section goes through that builder and the tests
 * can count what was built. Its helper puts sections under a visible root, because a section that
 * is not on screen ignores requests to open. Time comes from a test clock and animations move only
 * when a test steps them by hand, which makes halfway states repeatable. The box tests at the end
 * do without the builder and look at style bits, switch modes and painted pixels.
 */
#include "gui/views/uexpandview.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ulabel.h"
#include "gui/skin/uiwizard.h"
#include "../app/appfixture.h"
#include "paintingengine.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testing_views;

namespace {

// Builds a content view of the set size for every template but "none".
class ContentBuilder: public UIWizard
{
public:
	UView* createViewFromTemplate (const char8* name, IController*, int32) override
	{
		// A null view stands for a template that cannot be built. The return comes before the view
		// is recorded, so such a request leaves no trace in the list.
		if (std::string (name) == "none")
			return nullptr;
		UView* view = new UView (URect (0, 0, contentSize.point.x, contentSize.point.y), name);
		// The section that receives the view owns it and may release it on closing while the
		// pointer stays here, so tests rely on the number of entries and do not follow them.
		built.push_back (view);
		return view;
	}
	std::vector<UView*> built;  // not counted
	// Together with the 200 x 20 header this gives the numbers used below: 20 + 100 = 120 high
	// when vertical, 200 + 200 = 400 wide when horizontal.
	UPoint contentSize {200, 100};
};

// Notes the messages its content sends.
class SectionController: public FObject, public IController
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		// Borrowed and replaced by each message; it serves only to compare the sender with the
		// section under test.
		lastParent = message->getObject ("Parent");
		return 0;
	}
	std::vector<std::string> messages;
	CmObject* lastParent = nullptr;
};

// Declares itself the expand views' group, as a rack does.
class AwareView: public VisibleRoot
{
public:
	using VisibleRoot::VisibleRoot;
	int32 handleMessage (FMessage* message) override
	{
		// The answer 1 is what makes a section's search for its group end at this view. A plain
		// root gives no such answer, so sections directly under it have no group.
		return message->isMessage ("UExpandViewAware") ? 1 : VisibleRoot::handleMessage (message);
	}
};

// Counts the edits of the values it owns.
class EditOwner: public CmObject
{
public:
	void objectChanged (CmObject*, int32 message) override
	{
		if (message == UValue::kChanged)
			edits++;
	}
	int edits = 0;
};

// The base fixture goes up first and down last, so everything made here lives inside it. Each test
// gets its own builder, root and controller, and the clock starts again at 10000.
class ExpandViewTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		winposix::testing::useTestClock (10000);
		makeController ();
		UpdateHandler::instance ();
		builder = new ContentBuilder;
		// The global builder pointer is saved before it is replaced, so that later tests find the
		// earlier one again.
		savedBuilder = UIWizard::current;
		UIWizard::current = builder;
		root = new VisibleRoot (URect (0, 0, 500, 500), "root");
	}
	void TearDown () override
	{
		// Running animations go before the tree, since a test can end halfway through one and the
		// animation would then outlive its view.
		UAnimationList::removeAll ();
		root->release ();
		// The global must be put back before the builder is released, or it would point to a
		// destroyed object for a moment.
		UIWizard::current = savedBuilder;
		builder->release ();
		PrivateWorldTest::TearDown ();
	}

	// Adds a 200 x 20 header at the given top to the given parent, or to the root without one, and
	// returns it still owned by that parent. A test that removes the section from its parent has
	// to release it as well. An open vertical section reaches 120 down, so tests with several of
	// them pass tops at least 150 apart.
	UExpandView* section (uint32 style, const char8* templ = "content", UValue* value = nullptr,
	                      UView* into = nullptr, int32 top = 0)
	{
		UExpandView* view =
		    new UExpandView (URect (0, top, 200, top + 20), style, "Section", templ, &sections, value, "id");
		(into ? into : root)->addView (view);
		return view;
	}
	// With the switch off, a request that asks for animation takes effect at once, so tests of
	// clicks need no stepping.
	void animationsOff () { PrivateWorldTest::controller->setAnimationEnabled (false); }
	// Steps once where the animations are, then once long after their end.
	void finishAnimations ()
	{
		// An animation that has never been stepped starts its clock here; time advanced before
		// this step would not count towards its end.
		stepAnimations ();
		winposix::testing::advanceTestClock (1000);
		stepAnimations ();
	}
	// One step of the running animations at the test clock's time.
	static void stepAnimations () { UAnimationList::instance ().onTimer (nullptr); }

	ContentBuilder* builder = nullptr;
	UIWizard* savedBuilder = nullptr;
	VisibleRoot* root = nullptr;
	SectionController sections;
	// Bound to the pointer itself when the fixture is constructed, before SetUp makes the
	// controller, so it reads the controller made later and not the early value.
	UController*& appController = PrivateWorldTest::controller;
};

} // namespace

TEST_F (ExpandViewTest, OpensToHeaderPlusContentOrContentAloneWithOverlap)
{
	struct Case
	{
		uint32 style;
		Rect frame;    // of the open view
		Rect content;  // of the content in it
	};
	// Vertical: the content starts below the 20 high header and ends at 20 + 100 = 120. With
	// overlap it starts at 0 and covers the header, so the view is only as high as the content,
	// 100.
	const Case cases[] = {
	    {UExpandView::kVertical, Rect (0, 0, 200, 120), Rect (0, 20, 200, 120)},
	    {UExpandView::kVertical | UExpandView::kOverlap, Rect (0, 0, 200, 100), Rect (0, 0, 200, 100)},
	    // Beside the header: widths; the content takes the view's height.
	    {0, Rect (0, 0, 400, 20), Rect (200, 0, 400, 20)},
	};
	for (const Case& c : cases)
	{
		UExpandView* view = section (c.style);
		view->setExpanded (true, false);
		ASSERT_TRUE (view->isExpanded ()) << c.style;
		ASSERT_NE (view->getContent (), nullptr);
		EXPECT_EQ (view->getFrame ().rect, c.frame) << c.style;
		EXPECT_EQ (view->getContent ()->getFrame ().rect, c.content) << c.style;
		EXPECT_EQ (view->getContent ()->getAttachment (), uint32 (UView::kAttachAll));
		view->setExpanded (false, false);
		EXPECT_EQ (view->getFrame ().rect, Rect (0, 0, 200, 20)) << "back to the header";
		// The next style starts at the same place, so the section is taken out and its reference
		// given up inside the loop.
		root->removeView (view);
		view->release ();
	}
}

TEST_F (ExpandViewTest, ClosingBuildsAnewUnlessStatic)
{
	UExpandView* plain = section (UExpandView::kVertical);
	plain->setExpanded (true, false);
	UView* first = plain->getContent ();
	plain->setExpanded (false, false);
	EXPECT_EQ (plain->getContent (), nullptr);
	EXPECT_EQ (sections.messages, std::vector<std::string> ({"Reset State"}));
	EXPECT_EQ (sections.lastParent, plain);
	plain->setExpanded (true, false);
	EXPECT_EQ (builder->built.size (), 2u);
	EXPECT_NE (plain->getContent (), nullptr);
	(void) first;  // released on closing

	sections.messages.clear ();
	// Placed at 200 because the first section is open again and reaches down to 120.
	UExpandView* kept = section (UExpandView::kVertical | UExpandView::kStaticExpand, "content", nullptr, nullptr, 200);
	kept->setExpanded (true, false);
	UView* content = kept->getContent ();
	kept->setExpanded (false, false);
	EXPECT_EQ (kept->getContent (), content);
	EXPECT_EQ (content->getParent (), nullptr) << "detached while closed";
	EXPECT_TRUE (kept->isParentOf (content)) << "the detached content still counts as inside";
	kept->setExpanded (true, false);
	EXPECT_EQ (kept->getContent (), content);
	EXPECT_EQ (content->getParent (), kept);
	EXPECT_TRUE (sections.messages.empty ()) << "no Reset State for static content";
	// Two views for the two openings of the plain section and one for the static section, whose
	// second opening reused what it had kept.
	EXPECT_EQ (builder->built.size (), 3u);
}

TEST_F (ExpandViewTest, RequestsThatCannotOpenLeaveItClosed)
{
	// The builder gives null for this name, so there is nothing to show and the request must leave
	// the 20 high header as it was.
	UExpandView* nothing = section (UExpandView::kVertical, "none");
	nothing->setExpanded (true, false);
	EXPECT_FALSE (nothing->isExpanded ());
	EXPECT_EQ (nothing->getFrame ().rect.getHeight (), 20);

	// Not on screen: ignored, "start-expand" included.
	UView hidden (URect (0, 0, 100, 100), "hidden");
	// The start style would open the section on being added, but this parent hangs under no
	// visible root.
	UExpandView* unseen = new UExpandView (URect (0, 0, 200, 20), UExpandView::kVertical | UExpandView::kStartExpand,
	                                       "S", "content", &sections, nullptr, "id");
	hidden.addView (unseen);
	EXPECT_FALSE (unseen->isExpanded ());
	unseen->setExpanded (true, false);
	EXPECT_FALSE (unseen->isExpanded ());
	// The "none" request was not recorded either, so an empty list shows that the unseen section
	// never got as far as building a view.
	EXPECT_TRUE (builder->built.empty ());
}

TEST_F (ExpandViewTest, BoundValueOpensAndClosesWithAnimation)
{
	UIntValue* value = new UIntValue (0, 1);
	// The section then reacts inside setIntValue, and the checks can follow directly without
	// flushing deferred changes.
	value->setImmediateNotification (true);
	EditOwner owner;
	value->setOwner (&owner, 0, false);
	UExpandView* view = section (UExpandView::kVertical, "content", value);

	value->setIntValue (1);
	ASSERT_TRUE (view->isExpanded ());
	EXPECT_TRUE (isAnimating (view));
	EXPECT_EQ (view->getContent ()->getFrame ().rect.getHeight (), 0) << "the opening starts from nothing";
	// This is the goal of the animation, the builder's height of 100, and is known while the
	// content is still 0 high.
	EXPECT_EQ (view->getExpandedExtent (), 100);
	stepAnimations ();  // the first step starts the clock of the animation
	// 175 lies inside the running time: the content must have left 0 but not yet reached 100,
	// whatever the exact curve.
	winposix::testing::advanceTestClock (175);
	stepAnimations ();
	const int32 midway = view->getContent ()->getFrame ().rect.getHeight ();
	EXPECT_GT (midway, 0);
	EXPECT_LT (midway, 100);
	// The view is resized along with its content at each step. If the content were 40 high, the
	// view would have to be 60.
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 20 + midway);
	finishAnimations ();
	EXPECT_FALSE (isAnimating (view));
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 120);

	value->setIntValue (0);
	// The closing request only starts the collapse. The content must live until the last step, so
	// the expanded state stays on and both states are true together.
	EXPECT_TRUE (view->isCollapsing ());
	EXPECT_TRUE (view->isExpanded ()) << "open until the animation ends";
	finishAnimations ();
	EXPECT_FALSE (view->isExpanded ());
	EXPECT_FALSE (view->isCollapsing ());
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 20);
	EXPECT_EQ (view->getContent (), nullptr);
	EXPECT_GT (owner.edits, 0) << "the view's own changes are user edits";

	root->removeView (view);
	view->release ();
	value->release ();
}

TEST_F (ExpandViewTest, OpeningDuringACollapseTurnsItBack)
{
	UExpandView* view = section (UExpandView::kVertical);
	view->setExpanded (true, false);
	// Opened without and closed with animation, so the collapse starts from the full height of
	// 100.
	view->setExpanded (false, true);
	ASSERT_TRUE (view->isCollapsing ());
	stepAnimations ();  // the first step starts the clock of the animation
	winposix::testing::advanceTestClock (175);
	stepAnimations ();
	const int32 partway = view->getContent ()->getFrame ().rect.getHeight ();
	ASSERT_GT (partway, 0);
	ASSERT_LT (partway, 100);

	view->setExpanded (false, true);  // a second close is ignored
	EXPECT_TRUE (view->isCollapsing ());
	view->setExpanded (true, true);
	EXPECT_FALSE (view->isCollapsing ());
	EXPECT_EQ (view->getContent ()->getFrame ().rect.getHeight (), partway) << "continues from where it is";
	finishAnimations ();
	EXPECT_TRUE (view->isExpanded ());
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 120);
	// The content had not been released when the collapse turned round, so the builder was not
	// asked again.
	EXPECT_EQ (builder->built.size (), 1u);
}

TEST_F (ExpandViewTest, AnimationDenyAndTheSwitchOpenAtOnce)
{
	UExpandView* denied = section (UExpandView::kVertical | UExpandView::kAnimationDeny);
	// The caller asks for animation here, but the style forbids it and wins.
	denied->setExpanded (true, true);
	EXPECT_FALSE (isAnimating (denied));
	EXPECT_EQ (denied->getFrame ().rect.getHeight (), 120);

	// The second way to the same result: this section's style allows animation, and the
	// controller's switch turns it off for the whole application.
	animationsOff ();
	UExpandView* plain = section (UExpandView::kVertical, "content", nullptr, nullptr, 200);
	plain->setExpanded (true, true);
	EXPECT_FALSE (isAnimating (plain));
	EXPECT_EQ (plain->getFrame ().rect.getHeight (), 120);
}

TEST_F (ExpandViewTest, HeaderClicksActOnTheGroupByModifier)
{
	animationsOff ();
	// The search for the group climbs from a section through the column to this view, so members
	// need not be its direct children.
	AwareView* rack = new AwareView (URect (0, 0, 300, 500), "rack");
	root->addView (rack);
	UView* column = new UView (URect (0, 0, 300, 500), "column");  // members may sit deeper
	rack->addView (column);
	const uint32 style = UExpandView::kVertical | UExpandView::kTitleExpand;
	// Tops 150 apart leave room for each section's open height of 120. The title-expand style is
	// what makes a click on the header toggle.
	UExpandView* a = section (style, "content", nullptr, column, 0);
	UExpandView* b = section (style, "content", nullptr, column, 150);
	UExpandView* c = section (style, "content", nullptr, column, 300);
	ASSERT_EQ (a->findAwareAncestor (), rack);
	EXPECT_TRUE (a->isInGroup ());
	// One section has to be open beforehand, or the first exclusive click would have nothing to
	// close.
	a->setExpanded (true, false);

	struct Step
	{
		uint32 modifiers;
		UExpandView* clicked;
		bool a, b, c;  // open afterwards
	};
	// The steps build on each other. After the first only b is open; Control then adds c, and a
	// plain click on the open c closes it and leaves b. The clicked section's own state gives the
	// direction: a is closed at the fourth step, so Alt opens all, and open at the fifth, so Alt
	// closes all.
	const Step steps[] = {
	    {0, b, false, true, false},     // exclusive: b opens, a closes
	    {0x4, c, false, true, true},    // Control: c alone
	    {0, c, false, true, false},     // closing acts on c alone
	    {0x2, a, true, true, true},     // Alt: every section opens
	    {0x2, a, false, false, false},  // Alt on an open one: all close
	};
	for (const Step& s : steps)
	{
		appController->setModifiers (s.modifiers);
		// The point is in the clicked section's own coordinates, so (100, 10) hits the 20 high
		// header of b too, though b starts at 150 in the column.
		EXPECT_TRUE (s.clicked->mouseDown (UPoint (100, 10)));
		EXPECT_EQ (a->isExpanded (), s.a) << s.modifiers;
		EXPECT_EQ (b->isExpanded (), s.b) << s.modifiers;
		EXPECT_EQ (c->isExpanded (), s.c) << s.modifiers;
	}
	appController->setModifiers (0);
	// Below the header, or without "title-expand", a click does not toggle.
	b->setExpanded (true, false);
	EXPECT_FALSE (b->mouseDown (UPoint (100, 60)));
	EXPECT_TRUE (b->isExpanded ());
	UExpandView* plain = section (UExpandView::kVertical, "content", nullptr, column, 450);
	EXPECT_FALSE (plain->mouseDown (UPoint (10, 10)));
	EXPECT_FALSE (plain->isExpanded ());
}

TEST_F (ExpandViewTest, WithoutAGroupARequestActsOnTheViewAlone)
{
	animationsOff ();
	UExpandView* a = section (UExpandView::kVertical | UExpandView::kTitleExpand);
	UExpandView* b = section (UExpandView::kVertical | UExpandView::kTitleExpand, "content", nullptr, nullptr, 200);
	EXPECT_EQ (a->findAwareAncestor (), nullptr);
	EXPECT_FALSE (a->isInGroup ());
	b->setExpanded (true, false);
	// The same modifier reaches every section of a rack; without a group it must not look for
	// siblings under the root.
	appController->setModifiers (0x2);
	a->toggle (true);
	EXPECT_TRUE (a->isExpanded ());
	EXPECT_TRUE (b->isExpanded ()) << "b is in no group with a";
	appController->setModifiers (0);
}

TEST_F (ExpandViewTest, ContentResizedThroughTheViewResizesTheView)
{
	UExpandView* view = section (UExpandView::kVertical);
	view->setExpanded (true, false);
	URect bigger (view->getContent ()->getFrame ());
	bigger.rect.bottom += 50;
	// The new frame goes through the section and not straight to the content, which lets the
	// section adapt: 20 for the header and 100 + 50 for the content make 170.
	view->setSubviewFrame (view->getContent (), bigger, false);
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 170);
}

TEST_F (ExpandViewTest, TitleLabelAndStyleWords)
{
	UExpandView* view = section (UExpandView::kVertical | UExpandView::kTitle);
	// The title style adds one label as a subview, named after the section's title, while the
	// section is still closed.
	ASSERT_EQ (view->countSubviews (), 1);
	EXPECT_STREQ (view->getFirstSubview ()->className (), "ULabel");
	EXPECT_EQ (view->getFirstSubview ()->getName (), ConstString ("Section"));

	// Words have to match as a whole: "title-expand" does not set the title bit as well, and
	// "verticals xtitle" sets nothing.
	const std::pair<const char8*, uint32> cases[] = {
	    {"vertical title-expand", UExpandView::kVertical | UExpandView::kTitleExpand},
	    {"static-expand overlap", UExpandView::kStaticExpand | UExpandView::kOverlap},
	    {"start-expand animationDeny", UExpandView::kStartExpand | UExpandView::kAnimationDeny},
	    {"preload-expansion", UExpandView::kPreloadExpansion},
	    {"title", UExpandView::kTitle},
	    {"verticals xtitle", 0},
	};
	for (const auto& [text, bits] : cases)
		EXPECT_EQ (UExpandView::parseStyle (text), bits) << text;
}

TEST_F (ExpandViewTest, CopyDoesNotShareTheContent)
{
	UIntValue* value = new UIntValue (0, 1);
	UExpandView* view = section (UExpandView::kVertical | UExpandView::kStaticExpand, "content", value);
	view->setExpanded (true, false);
	// Closing a static section leaves the content held by the section alone, outside its subviews.
	// That is the state in which a copy could wrongly take over the pointer.
	view->setExpanded (false, false);
	ASSERT_NE (view->getContent (), nullptr);
	UExpandView* copy = static_cast<UExpandView*> (view->clone ());
	EXPECT_EQ (copy->getContent (), nullptr);
	EXPECT_EQ (copy->getValue (), value);
	copy->release ();
	EXPECT_NE (view->getContent (), nullptr);
	// One reference is the test's and one the section's. The copy raised the count to 3 and its
	// release brought it back to 2.
	EXPECT_EQ (value->getRefCount (), 2) << "the copy took its own reference and gave it back";
	root->removeView (view);
	view->release ();
	EXPECT_EQ (value->getRefCount (), 1);
	value->release ();
}

//------------------------------------------------------------------------------
// UExpansionBox
//------------------------------------------------------------------------------
TEST (UExpansionBox, BoxStyleWords)
{
	// Without "transparent" the result starts from 0x1, with it from 0x4. "minus" adds 0x8 and
	// "plus" adds 0x10, so "transparent minus" is 0xC. When both signs are named, plus wins: 0x1 +
	// 0x10 = 0x11.
	const std::pair<const char8*, uint32> cases[] = {
	    {"", 0x1},           {"minus", 0x9},        {"plus", 0x11}, {"transparent", 0x4},
	    {"transparent plus", 0x14}, {"plus minus", 0x11}, {"transparent minus", 0xC},
	};
	for (const auto& [text, bits] : cases)
		EXPECT_EQ (UExpansionBox::parseBoxStyle (text), bits) << text;
}

TEST (UExpansionBox, ClickTogglesUnlessTheSignIsFixed)
{
	UIntValue* value = new UIntValue (0, 1);
	UExpansionBox toggling (URect (0, 0, 9, 9), value, UExpansionBox::kOpaque, USwitchBase::kImmediate);
	EXPECT_EQ (toggling.getMode (), USwitchBase::kOnOff);
	UExpansionBox fixed (URect (0, 0, 9, 9), value, UExpansionBox::kOpaque | UExpansionBox::kAlwaysMinus,
	                     USwitchBase::kImmediate);
	// A fixed sign does not show the value, so this box works as a push button and not as an
	// on/off switch.
	EXPECT_EQ (fixed.getMode (), USwitchBase::kPush);
	EXPECT_TRUE (fixed.showsMinus ());
	EXPECT_FALSE (toggling.showsMinus ());
	value->setIntValue (1);
	EXPECT_TRUE (toggling.showsMinus ());
	// The value is still 1 here, which would give a minus; the style overrides it.
	UExpansionBox plus (URect (0, 0, 9, 9), value, UExpansionBox::kAlwaysPlus, 0);
	EXPECT_FALSE (plus.showsMinus ());
	value->release ();
}

namespace {

constexpr uint32 kPen = 0xFF000000;
constexpr uint32 kBack = 0xFFFFFFFF;

using ExpansionBoxPainting = PaintedWindowTest;

} // namespace

TEST_F (ExpansionBoxPainting, DrawsACentredBoxWithItsSign)
{
	UIntValue* value = new UIntValue (0, 1);
	// A 21 x 21 view at (10, 10): the box is (16, 16)-(25, 25), centre (20, 20).
	UExpansionBox* box = new UExpansionBox (URect (10, 10, 31, 31), value, UExpansionBox::kOpaque, 0);
	box->setPenColor (UColor (kPen));
	box->setBackgroundColor (UColor (kBack));
	window.addView (box);

	struct Look
	{
		int32 value;
		bool vertical;  // the plus sign's bar
	};
	// Value 0 means closed and shows a plus, value 1 means open and shows a minus, which lacks the
	// vertical bar.
	for (const Look& look : {Look {0, true}, Look {1, false}})
	{
		value->setIntValue (look.value);
		// Wiped before each look, or the vertical bar of the plus would still be there when the
		// minus is checked.
		pixels->pixels.assign (pixels->pixels.size (), 0);
		box->passRectToSubviews (URect (0, 0, 21, 21));
		EXPECT_EQ (at (16, 16), kPen) << "the frame";
		// Right and bottom edges are exclusive: a box ending at 25 has its last pixel at 24.
		EXPECT_EQ (at (24, 24), kPen) << "the frame";
		EXPECT_EQ (at (17, 17), kBack) << "the fill";
		EXPECT_EQ (at (19, 20), kPen) << "the bar";
		// Two pixels above the centre (20, 20), where only the vertical bar can reach; in the
		// minus the fill shows here.
		EXPECT_EQ (at (20, 18), look.vertical ? kPen : kBack) << look.value;
		EXPECT_EQ (at (15, 15), kBlank) << "nothing outside the box";
	}
	window.removeAllViews ();
	value->release ();
}

TEST_F (ExpansionBoxPainting, TransparentBoxTakesTheSchemesBoxFrameAndThePenForItsSign)
{
	constexpr uint32 kFrameBottom = 0xFF0000FF;
	// Different from the pen colour, so the checks can tell which of the two drew the frame.
	scheme->setColor (UScheme::kFrameBottom, UColor (kFrameBottom), 0);
	UIntValue* value = new UIntValue (0, 1);
	UExpansionBox* box = new UExpansionBox (URect (10, 10, 31, 31), value, UExpansionBox::kTransparent, 0);
	box->setPenColor (UColor (kPen));
	box->setBackgroundColor (UColor (kBack));
	window.addView (box);
	box->passRectToSubviews (URect (0, 0, 21, 21));
	// The four corners of the same 9 x 9 box, whose first pixel is 16 and last 24, so each of the
	// four sides is touched.
	for (const Point& p : {Point (16, 16), Point (24, 16), Point (16, 24), Point (24, 24)})
		EXPECT_EQ (at (p.x, p.y), kFrameBottom) << "the frame at " << p.x << "," << p.y;
	EXPECT_EQ (at (17, 17), kBlank) << "no fill";
	EXPECT_EQ (at (19, 20), kPen) << "the bar";
	EXPECT_EQ (at (20, 18), kPen) << "the plus";
	window.removeAllViews ();
	value->release ();
}
