// Building views from templates: the alert box road, template sizes, loops,
// words and variables, scroll views and the view of one element.

#include "gui/skin/uiwizard.h"

#include "base/fupdatehandler.h"
#include "base/fattributetable.h"
#include "base/fonetime.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/icontroller.h"
#include "gui/app/uievents.h"
#include "gui/app/ubaseview.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uschemescope.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/app/uview.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uscheme.h"
#include "gui/script/uiscript.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/testscriptengine.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uitemplatebuilder.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uviewclass.h"
#include "gui/views/uvaluebox.h"
#include "gui/views/uframe.h"
#include "gui/views/uscrollview.h"
#include "gui/views/upathselectorview.h"
#include "gui/views/useparatorview.h"
#include "gui/views/ulistbox.h"
#include "gui/views/usizehandleview.h"
#include "base/fclassregistry.h"

#include "alertboxtemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace templatebuild_test {

namespace {

// The text is converted to UTF-8 in a copy. A null text gives an empty string, because a
// std::string must not be made from a null pointer.
std::string narrow (const ConstString& text)
{
	String copy (text);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

// A controller that answers conditions from a set and values from a map,
// makes the views named in "made" itself and notes what the build tells it.
class TestController: public IController
{
public:
	std::set<std::string> conditions;
	std::map<std::string, UValue*> values;
	std::set<std::string> made;
	// Sub-controllers are borrowed: they live on the stack of a test, and the destructor leaves
	// them alone.
	std::map<std::string, IController*> children;

	std::vector<std::string> createdNames;  // element names createView saw
	// These pointers are just recorded for comparison and hold no reference.
	std::vector<UView*> processed;
	std::vector<std::string> processedKinds;
	std::vector<UView*> completed;

	~TestController ()
	{
		// Matches addValue and the tests that store a value directly: the map has the creator's
		// reference in both cases.
		for (auto& entry : values)
			entry.second->release ();
	}

	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	bool checkCondition (const char8* name) override { return conditions.count (name) != 0; }
	CmObject* getObject (const char8* name) override
	{
		auto it = values.find (name);
		return it == values.end () ? nullptr : it->second;
	}
	IController* getController (const char8* name) override
	{
		auto it = children.find (name);
		return it == children.end () ? nullptr : it->second;
	}
	// Notes the name before deciding, so createdNames also shows the elements that the controller
	// left to the builder. Null means that the builder is to make the view itself; a new view
	// passes to it with its one reference.
	UView* createView (UIViewElement* element, UIDescription*) override
	{
		std::string name = narrow (element->getName ());
		createdNames.push_back (name);
		if (!made.count (name))
			return nullptr;
		URect rect;
		element->getSizeRect (rect);
		return new UView (rect, name.c_str ());
	}
	// Returning the same view keeps it. Returning null drops it, which the last test does.
	UView* processView (UView* view, UIViewElement* element) override
	{
		processed.push_back (view);
		processedKinds.push_back (element->getTagName ());
		return view;
	}
	void viewCreated (UView* view, UIViewElement*) override { completed.push_back (view); }

	UValue* addValue (const char8* name)
	{
		UValue* value = new UIntValue (0, 1);
		values[name] = value;
		return value;
	}
};

// Goes depth first and adds a view before its children, so the results stand in document order. A
// match is searched further, and classes derived from the given one count as well. The view passed
// in is not tested itself.
void collect (UView* view, const char8* className, std::vector<UView*>& found)
{
	for (UView* child : view->getSubviews ())
	{
		if (child->isKindOf (className))
			found.push_back (child);
		collect (child, className, found);
	}
}

std::vector<UView*> viewsOf (UView* root, const char8* className)
{
	std::vector<UView*> found;
	collect (root, className, found);
	return found;
}

// Gives the first match in depth-first order and does not look at the root itself.
UView* named (UView* root, const char8* name)
{
	for (UView* view : viewsOf (root, "UView"))
		if (narrow (view->getName ()) == name)
			return view;
	return nullptr;
}

// Frames are relative to the parent, so the origins of the ancestors are added up until the root,
// whose own origin is left out. A view from 10 to 30 in a parent at left 5 comes out as 15 to 35:
// both edges move by the parent's left, and the width stays.
Rect inRoot (UView* view, UView* root)
{
	Rect r (view->getFrame ().rect);
	for (UView* p = view->getParent (); p && p != root; p = p->getParent ())
	{
		r.left += p->getFrame ().rect.left;
		r.right += p->getFrame ().rect.left;
		r.top += p->getFrame ().rect.top;
		r.bottom += p->getFrame ().rect.top;
	}
	return r;
}

class TemplateBuild: public ::testing::Test
{
protected:
	// The metrics are odd on purpose to be recognised later: buttons without a size become 70 by
	// 22 and check boxes 14 high. The scope puts the scheme in force for as long as it exists.
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		scheme->setMetric (UScheme::getMetricIndex ("buttonwidth"), 70);
		scheme->setMetric (UScheme::getMetricIndex ("buttonheight"), 22);
		scheme->setMetric (UScheme::getMetricIndex ("checkboxheight"), 14);
		scope = new USchemeScope (scheme);
		wizard = new UIWizard;
	}
	void TearDown () override
	{
		// The order matters: the views go first, then the wizard, then the scope, and the scheme
		// is released only after the scope that refers to it.
		releaseBuilt ();
		wizard->release ();
		delete scope;
		scheme->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}

	// A built root keeps its controller: a test whose controller lives on its
	// stack lets go of its views first.
	void releaseBuilt ()
	{
		for (UView* view : built)
			view->release ();
		// Emptying the list lets a test call this early; the call in TearDown then finds nothing
		// to release twice.
		built.clear ();
	}

	// Builds the template of the text; the fixture releases the view.
	UView* build (const char8* text, const char8* name, IController* controller)
	{
		// Each call adds its text to the same description, so templates of earlier calls stay
		// available, and a test that builds twice uses different template names.
		wizard->addDescriptionText (text);
		// The third argument is the view to fill. A typed null means that the wizard makes a new
		// root, which the caller owns.
		UView* view = wizard->createViewFromTemplate (name, controller, static_cast<UBaseView*> (nullptr));
		if (view)
			built.push_back (view);
		return view;
	}

	UScheme* scheme = nullptr;
	USchemeScope* scope = nullptr;
	UIWizard* wizard = nullptr;
	std::vector<UView*> built;
};

} // namespace

//------------------------------------------------------------------------------

TEST_F (TemplateBuild, AlertBoxWithOneButtonAsksTheControllerForEveryNamedPart)
{
	// No condition is set, so the second and third button and the check box are left out, and one
	// button remains.
	TestController controller;
	controller.made = {"icon", "message"};
	UValue* button1 = controller.addValue ("button1");

	UView* root = build (kAlertBox, "AlertBox", &controller);
	ASSERT_NE (root, nullptr);
	EXPECT_TRUE (root->isKindOf ("UBaseView"));
	EXPECT_EQ (root->getAttachment (), UView::kAttachAll);

	std::vector<UView*> buttons = viewsOf (root, "UTextButton");
	ASSERT_EQ (buttons.size (), 1u);
	EXPECT_EQ (static_cast<UControl*> (buttons[0])->getValue (), button1);
	EXPECT_TRUE (static_cast<UControl*> (buttons[0])->isDefaultControl ());
	// These are the scheme metrics from SetUp, not sizes given by the test.
	EXPECT_EQ (buttons[0]->getWidth (), 70);
	EXPECT_EQ (buttons[0]->getHeight (), 22);
	EXPECT_TRUE (viewsOf (root, "UFrame").empty ());
	EXPECT_TRUE (viewsOf (root, "UCheckBoxBase").empty ());

	// The controller made icon and message; the builder did not.
	UView* icon = named (root, "icon");
	UView* message = named (root, "message");
	ASSERT_NE (icon, nullptr);
	ASSERT_NE (message, nullptr);
	EXPECT_EQ (icon->getWidth (), 50);
	EXPECT_EQ (message->getWidth (), 180);
	// The list is exact: the button does not go through createView.
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"icon", "message"}));

	// Every view the builder made from an element passed processView, and
	// the finished template was reported once.
	std::vector<UView*> all = viewsOf (root, "UView");
	// viewsOf leaves out the root, so equal numbers mean that processView saw the views below the
	// root and not the root, which is reported through viewCreated.
	EXPECT_EQ (controller.processed.size (), all.size ());
	for (UView* view : all)
		EXPECT_NE (std::find (controller.processed.begin (), controller.processed.end (), view),
		           controller.processed.end ());
	EXPECT_EQ (controller.completed, (std::vector<UView*> {root}));

	// Icon left of the message; the button row below them.
	EXPECT_LT (inRoot (icon, root).left, inRoot (message, root).left);
	// Being greater than bottom - 1 is the same as being at or below the bottom, so the button row
	// may touch the message.
	EXPECT_GT (inRoot (buttons[0], root).top, inRoot (message, root).bottom - 1);
	// The controller is about to leave the stack, and the views still refer to it.
	releaseBuilt ();
}

TEST_F (TemplateBuild, AlertBoxWithEveryOptionHasThreeButtonsAndTheCheckBoxInItsDecor)
{
	TestController controller;
	// Each condition switches on one optional part of the template, the second button, the third
	// button and the check box.
	controller.conditions = {"hasButton2", "hasButton3", "hasNotAgainOption"};
	controller.made = {"icon", "message"};
	UValue* values[] = {controller.addValue ("button1"), controller.addValue ("button2"),
	                    controller.addValue ("button3")};
	UValue* notAgain = controller.addValue ("notAgain");

	UView* root = build (kAlertBox, "AlertBox", &controller);
	ASSERT_NE (root, nullptr);

	std::vector<UView*> buttons = viewsOf (root, "UTextButton");
	ASSERT_EQ (buttons.size (), 3u);
	// viewsOf keeps document order, so button i has to be joined to value "button1", "button2" or
	// "button3" in turn.
	for (int i = 0; i < 3; i++)
		EXPECT_EQ (static_cast<UControl*> (buttons[i])->getValue (), values[i]) << i;
	// The + 1 lets neighbours touch: a right edge at 70 and a left edge at 70 still pass.
	EXPECT_LT (inRoot (buttons[0], root).right, inRoot (buttons[1], root).left + 1);
	EXPECT_LT (inRoot (buttons[1], root).right, inRoot (buttons[2], root).left + 1);

	std::vector<UView*> decors = viewsOf (root, "UFrame");
	ASSERT_EQ (decors.size (), 1u);
	// The column makes its rows equally wide; the height is the element's.
	EXPECT_GE (decors[0]->getWidth (), 230);
	EXPECT_EQ (decors[0]->getHeight (), 20);
	std::vector<UView*> boxes = viewsOf (root, "UCheckBoxBase");
	ASSERT_EQ (boxes.size (), 1u);
	// The check box must sit directly in the frame, not merely somewhere below it.
	EXPECT_EQ (boxes[0]->getParent (), decors[0]);
	EXPECT_EQ (static_cast<UControl*> (boxes[0])->getValue (), notAgain);
	EXPECT_TRUE (boxes[0]->isKindOf ("UCustomCheckBox"));
	// The drawn box fits its width to its title.
	EXPECT_EQ (boxes[0]->getFrame ().rect.left, 2);
	EXPECT_EQ (boxes[0]->getFrame ().rect.top, 0);
	EXPECT_EQ (boxes[0]->getHeight (), 20);

	// Between the message row and the buttons.
	Rect decor = inRoot (decors[0], root);
	// The frame is checked from both sides in root coordinates, since the three rows have
	// different parents and their own frames cannot be compared.
	EXPECT_GE (decor.top, inRoot (named (root, "message"), root).bottom);
	EXPECT_LE (decor.bottom, inRoot (buttons[0], root).top);
	releaseBuilt ();
}

TEST_F (TemplateBuild, WithoutControllerTheTemplateStillBuilds)
{
	// Without a controller the conditions of the optional parts do not hold, which leaves the same
	// single button as a controller without conditions.
	UView* root = build (kAlertBox, "AlertBox", nullptr);
	ASSERT_NE (root, nullptr);
	EXPECT_EQ (viewsOf (root, "UTextButton").size (), 1u);
	// An unknown template name gives null and no empty view. The call does not go through build,
	// as there is nothing to release.
	EXPECT_EQ (wizard->createViewFromTemplate ("Missing", nullptr, static_cast<UBaseView*> (nullptr)), nullptr);
}

TEST_F (TemplateBuild, ListBoxAndSizeHandleElementsMakeTheirViews)
{
	// This test creates its view without the build helper, so it releases the root itself at the
	// end.
	wizard->addDescriptionText ("<template name=\"T\" size=\"0,0,300,200\">"
	                            "<listbox title=\"Items\" size=\"0,0,100,80\"/>"
	                            "<sizehandle size=\"290,190,10,10\"/></template>");
	UView* root = wizard->createViewFromTemplate ("T", nullptr, static_cast<UBaseView*> (nullptr));
	ASSERT_NE (root, nullptr);
	std::vector<UView*> boxes = viewsOf (root, "UListBox");
	ASSERT_EQ (boxes.size (), 1u);
	EXPECT_EQ (narrow (boxes[0]->getName ()), "Items");
	EXPECT_NE (static_cast<UListBox*> (boxes[0])->getTable (), nullptr);
	int handles = 0;
	for (UView* view : viewsOf (root, "UView"))
		if (auto* handle = dynamic_cast<USizeHandleView*> (view))
		{
			handles++;
			EXPECT_EQ (handle->getHorizontal (), 1);
			EXPECT_EQ (handle->getVertical (), 1);
			// A size text is left, top, width and height, while Rect takes the four edges:
			// "290,190,10,10" ends at 290 + 10 = 300 and 190 + 10 = 200.
			EXPECT_EQ (handle->getFrame ().rect, Rect (290, 190, 300, 200));
		}
	EXPECT_EQ (handles, 1);
	root->release ();
}

//------------------------------------------------------------------------------

struct SizeCase
{
	const char8* size;  // the template's "size" attribute, or null
	Rect expected;
};

TEST_F (TemplateBuild, TemplateSizeFitsTheContentUnlessGiven)
{
	// A width and height of 0 count as not given. The 40 by 30 child then sets the size, and the
	// origin is kept: "10,10,0,0" becomes 10, 10, 50, 40. A full size is left alone although the
	// content is smaller.
	const SizeCase cases[] = {
	    {nullptr, Rect (0, 0, 40, 30)},
	    {"10,10,0,0", Rect (10, 10, 50, 40)},
	    {"0,0,300,200", Rect (0, 0, 300, 200)},
	};
	for (const SizeCase& c : cases)
	{
		std::string text = "<template name=\"T\"";
		if (c.size)
			text += std::string (" size=\"") + c.size + "\"";
		text += "><view size=\"0,0,40,30\"/></template>";
		// The cases share the template name "T", so each gets a wizard of its own; one description
		// would otherwise hold three templates of that name.
		UIWizard* local = new UIWizard;
		local->addDescriptionText (text.c_str ());
		UView* view = local->createViewFromTemplate ("T", nullptr, static_cast<UBaseView*> (nullptr));
		ASSERT_NE (view, nullptr) << (c.size ? c.size : "no size");
		EXPECT_EQ (view->getFrame ().rect, c.expected) << (c.size ? c.size : "no size");
		view->release ();
		local->release ();
	}
}

TEST_F (TemplateBuild, ATargetIsClearedAndFilled)
{
	// Filling a view that exists must remove its old child and take over the name, size and window
	// style of the template.
	UBaseView* target = new UBaseView (URect (0, 0, 5, 5), nullptr);
	target->addView (new UView (URect (0, 0, 1, 1), "old"));
	wizard->addDescriptionText ("<template name=\"T\" title=\"Hello\" size=\"0,0,80,60\" style=\"sizable|closebutton\">"
	                            "<view name=\"a\" size=\"0,0,10,10\"/></template>");
	// The answer is the target itself, not a further reference to look after, so the single
	// release at the end is enough.
	UView* answer = wizard->createViewFromTemplate ("T", nullptr, target);
	EXPECT_EQ (answer, target);
	ASSERT_EQ (target->countSubviews (), 1);
	EXPECT_EQ (narrow (target->getName ()), "Hello");
	EXPECT_EQ (target->getFrame ().rect, Rect (0, 0, 80, 60));
	// The two style words together give these bits.
	EXPECT_EQ (target->getWindowStyle (), 0x11u) << "the window it opens in takes the template's style";
	target->release ();
}

//------------------------------------------------------------------------------

struct LoopCase
{
	const char8* range;
	const char8* step;
	std::vector<std::string> names;
};

TEST_F (TemplateBuild, LoopsRunTheirPassesInOrder)
{
	// The bounds are inclusive, but a pass needs a full step. The lists fit (|last - first| + 1) /
	// step, rounded down: 11 / 3 gives 3 passes, 0, 3 and 6, and no 9; 5 to 1 gives 5 passes, and
	// 4 to 4 gives one. The direction comes from the bounds, so the step stays positive when
	// counting down.
	const LoopCase cases[] = {
	    {"0,10", "3", {"v0", "v3", "v6"}},
	    {"5,1", "1", {"v5", "v4", "v3", "v2", "v1"}},
	    {"4,4", "1", {"v4"}},
	    {"1,3", "1", {"v1", "v2", "v3"}},
	    // A step that would never end the loop gives no pass at all.
	    {"0,10", "0", {}},
	    {"0,10", "-2", {}},
	};
	for (const LoopCase& c : cases)
	{
		// $i stands inside the name of the view, so the names noted by createView are a record of
		// the passes and their order.
		std::string text = std::string ("<template name=\"L\"><for variable=\"$i\" range=\"") + c.range
		                   + "\" step=\"" + c.step + "\"><view name=\"v$i\" size=\"0,0,4,4\"/></for></template>";
		UIWizard* local = new UIWizard;
		local->addDescriptionText (text.c_str ());
		TestController controller;
		UView* view = local->createViewFromTemplate ("L", &controller, static_cast<UBaseView*> (nullptr));
		ASSERT_NE (view, nullptr);
		EXPECT_EQ (controller.createdNames, c.names) << c.range << " step " << c.step;
		// The loop has to take its variable off the stack again, also when it made no pass.
		EXPECT_EQ (local->getVariables ().top (), nullptr);
		// Released within the pass, because the controller is declared in the loop body and goes
		// away with it.
		view->release ();
		local->release ();
	}
}

TEST_F (TemplateBuild, LoopOffsetsMoveEachPassAndConditionsSkipOrStop)
{
	TestController controller;
	controller.conditions = {"ok"};
	UView* root = build ("<template name=\"L\" size=\"0,0,100,100\">"
	                     "<for variable=\"$i\" range=\"1,3\" offset=\"0,20\"><view size=\"0,0,4,4\"/></for>"
	                     "</template>",
	                     "L", &controller);
	ASSERT_NE (root, nullptr);
	ASSERT_EQ (root->countSubviews (), 3);
	// The first pass is not moved; pass n, counted from 0, lies n times the offset lower, at 0, 20
	// and 40.
	for (int i = 0; i < 3; i++)
		EXPECT_EQ (root->getSubviews ()[i]->getFrame ().rect.top, 20 * i);

	// The condition sees the pass's value: pass 2 fails.
	struct Case
	{
		// Says what a failed condition does. With no word the loop ends there, leaving {0}.
		// "failskip" goes on without using up the offset, so pass 3 lands at 20. "failspace"
		// leaves the gap, so pass 3 lands at 40. Given both, failskip wins.
		const char8* style;
		std::vector<int32> tops;
	} cases[] = {
	    {"", {0}},
	    {"failskip", {0, 20}},
	    {"failspace", {0, 40}},
	    {"failskip|failspace", {0, 20}},
	};
	for (const Case& c : cases)
	{
		// $i is replaced in the condition before it is tested, so pass 2 asks for "NOT is2" and
		// fails, because the controller holds "is2".
		std::string text = std::string ("<template name=\"C\" size=\"0,0,100,100\"><for variable=\"$i\" range=\"1,3\" "
		                                "offset=\"0,20\" condition=\"NOT is$i\" style=\"")
		                   + c.style + "\"><view size=\"0,0,4,4\"/></for></template>";
		UIWizard* local = new UIWizard;
		local->addDescriptionText (text.c_str ());
		TestController failing;
		failing.conditions = {"is2"};
		UView* view = local->createViewFromTemplate ("C", &failing, static_cast<UBaseView*> (nullptr));
		ASSERT_NE (view, nullptr);
		std::vector<int32> tops;
		for (UView* child : view->getSubviews ())
			tops.push_back (child->getFrame ().rect.top);
		EXPECT_EQ (tops, c.tops) << c.style;
		view->release ();
		local->release ();
	}
	// The views of the cases were released in the loop; this is for the first root, which refers
	// to the controller on the stack.
	releaseBuilt ();
}

TEST_F (TemplateBuild, NestedLoopsOfOneVariableLetTheInnerValueWin)
{
	TestController controller;
	// Both loops use $i. The inner value hides the outer one while the inner loop runs, and "o2"
	// in the second pass shows that the outer value is back afterwards.
	build ("<template name=\"N\"><for variable=\"$i\" range=\"1,2\"><view name=\"o$i\"/>"
	       "<for variable=\"$i\" range=\"7,7\"><view name=\"i$i\"/></for></for></template>",
	       "N", &controller);
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"o1", "i7", "o2", "i7"}));
	releaseBuilt ();
}

TEST_F (TemplateBuild, SetDefinesItsWordsForItsChildrenOnly)
{
	TestController controller;
	// "a|b" defines two words for the inner set, where "a AND b" holds. When that set ends both
	// words are removed, so "afterInner" is not built, although the outer set defined "a" and is
	// still open.
	UView* root = build ("<template name=\"S\">"
	                     "<set condition=\"a\"><set condition=\"a|b\">"
	                     "<variant condition=\"a AND b\"><view name=\"inner\"/></variant></set>"
	                     "<variant condition=\"a\"><view name=\"afterInner\"/></variant></set>"
	                     "<variant condition=\"b\"><view name=\"outside\"/></variant></template>",
	                     "S", &controller);
	ASSERT_NE (root, nullptr);
	// The inner set takes "a" away too: the word list holds each word once.
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"inner"}));
	// No word may outlast the build, or it would turn on variants in later templates of the same
	// wizard.
	EXPECT_FALSE (wizard->isWordDefined ("a"));
	EXPECT_FALSE (wizard->isWordDefined ("b"));
	releaseBuilt ();
}

TEST_F (TemplateBuild, MutablePadsMissingSettingsWithEmptyTexts)
{
	TestController controller;
	// There are two variables and one setting, so $a is "1" and $b is empty, and "x$a.$b." becomes
	// "x1..". The imposed word "w" holds for the children but not for the variant that follows.
	build ("<template name=\"M\"><mutable variable=\"$a|$b\" setting=\"1\" impose=\"w\">"
	       "<view name=\"x$a.$b.\"/><variant condition=\"w\"><view name=\"imposed\"/></variant>"
	       "</mutable><variant condition=\"w\"><view name=\"late\"/></variant></template>",
	       "M", &controller);
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"x1..", "imposed"}));
	EXPECT_EQ (wizard->getVariables ().top (), nullptr);
	releaseBuilt ();
}

TEST_F (TemplateBuild, ControllerElementsSwitchToTheSubController)
{
	TestController controller;
	TestController sub;
	// getController knows just the name "sub" and answers null for "none".
	controller.children["sub"] = &sub;
	build ("<template name=\"C\"><controller name=\"sub\"><view name=\"a\"/></controller>"
	       "<controller name=\"none\"><view name=\"b\"/></controller><view name=\"c\"/></template>",
	       "C", &controller);
	// "a" goes to the sub-controller and "c" to the outer one again. "b" appears in neither list:
	// when the controller is not found, the content of the element is skipped instead of going to
	// the outer controller.
	EXPECT_EQ (sub.createdNames, (std::vector<std::string> {"a"}));
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"c"}));
	releaseBuilt ();
}

//------------------------------------------------------------------------------

TEST_F (TemplateBuild, AScrollViewScrollsALoneChildItselfAndSkipsAnEmptyOne)
{
	// Three scroll view elements, but the second has neither children nor a child template and
	// makes no view, so two are expected.
	UView* root = build ("<template name=\"S\" size=\"0,0,200,200\">"
	                     "<scrollview size=\"0,0,50,50\"><view titleNT=\"only\" size=\"0,0,300,400\"/></scrollview>"
	                     "<scrollview size=\"0,0,50,50\"/>"
	                     "<scrollview><view size=\"0,0,30,10\"/><view size=\"0,20,30,10\"/></scrollview>"
	                     "</template>",
	                     "S", nullptr);
	ASSERT_NE (root, nullptr);
	std::vector<UView*> scrollViews = viewsOf (root, "UScrollView");
	ASSERT_EQ (scrollViews.size (), 2u);
	// The lone child is the client itself, without a wrapper between it and the scroll view.
	UView* client = static_cast<UScrollView*> (scrollViews[0])->getClient ();
	ASSERT_NE (client, nullptr);
	EXPECT_EQ (narrow (client->getName ()), "only");

	// Two children stay in a wrapper sized to them; no size takes its size.
	UView* wrapper = static_cast<UScrollView*> (scrollViews[1])->getClient ();
	ASSERT_NE (wrapper, nullptr);
	EXPECT_EQ (wrapper->countSubviews (), 2);
	// The children cover 0 to 10 and 20 to 30, so the wrapper is 30 by 30, and the scroll view
	// without a size takes that over.
	EXPECT_EQ (scrollViews[1]->getFrame ().rect.getWidth (), 30);
	EXPECT_EQ (scrollViews[1]->getFrame ().rect.getHeight (), 30);
}

TEST_F (TemplateBuild, AScrollViewTakesItsStyleChildTemplateValuesAndBackground)
{
	TestController controller;
	UValue* horizontal = controller.addValue ("h");
	// Put into the description by a separate call; the child attribute finds the template by name
	// when the second text is built.
	wizard->addDescriptionText ("<template name=\"Content\"><view titleNT=\"inner\" size=\"0,0,300,400\"/></template>");
	UView* root = build ("<template name=\"S\" size=\"0,0,200,200\">"
	                     "<scrollview size=\"0,0,50,50\" style=\"vscroll|border\" child=\"Content\" "
	                     "horizontal-value=\"h\" vertical-value=\"missing\" bgcolor=\"#FF0000\"/>"
	                     "<scrollview size=\"0,0,50,50\" child=\"NoSuchTemplate\"/>"
	                     "</template>",
	                     "S", &controller);
	ASSERT_NE (root, nullptr);
	std::vector<UView*> scrollViews = viewsOf (root, "UScrollView");
	ASSERT_EQ (scrollViews.size (), 2u);
	UScrollView* scroll = static_cast<UScrollView*> (scrollViews[0]);
	// The value of the two style words vscroll and border together.
	EXPECT_EQ (scroll->getStyle (), 0x12u);
	ASSERT_NE (scroll->getClient (), nullptr);
	// The lone-child rule also holds for a child template: the client is the view inside
	// "Content", not the view of the template.
	EXPECT_EQ (narrow (scroll->getClient ()->getName ()), "inner");
	EXPECT_EQ (scroll->getHValue (), horizontal);
	// Six hex digits have no alpha, so the colour becomes opaque, FF in the top byte.
	EXPECT_EQ (scroll->getBackground ().getColor ().getARGB (), 0xFFFF0000u);

	// A child template that does not exist leaves the client empty.
	UScrollView* empty = static_cast<UScrollView*> (scrollViews[1]);
	// This differs from an empty element, which makes no scroll view: a child attribute that finds
	// no template still gives a scroll view with an empty client.
	ASSERT_NE (empty->getClient (), nullptr);
	EXPECT_EQ (empty->getClient ()->countSubviews (), 0);
	releaseBuilt ();
}

TEST_F (TemplateBuild, TextKindsTakeTheirBackgroundColourAndPopupTemplate)
{
	TestController controller;
	// The colour can be a literal such as "#00FF00" or the name of a value that the controller
	// has; this is the value behind the name.
	UColorValue* named = new UColorValue (UColor (0xFF010203u));
	controller.values["panelColor"] = named;
	UView* root = build ("<template name=\"T\">"
	                     "<text size=\"0,0,40,10\" bgcolor=\"#00FF00\" template=\"Pop\"/>"
	                     "<edit size=\"0,0,40,10\" bgcolor=\"panelColor\"/>"
	                     "<text size=\"0,0,40,10\"/>"
	                     "</template>",
	                     "T", &controller);
	ASSERT_NE (root, nullptr);
	std::vector<UView*> displays = viewsOf (root, "UTextDisplay");
	// The edit field is a UTextDisplay as well, so it is found together with the two text
	// elements, in document order.
	ASSERT_EQ (displays.size (), 3u);
	auto* literal = static_cast<UTextDisplay*> (displays[0]);
	ASSERT_NE (literal->getBackgroundValue (), nullptr);
	UColor color;
	// A literal gets a colour value of its own, so the colour inside is compared and not the
	// object.
	literal->getBackgroundValue ()->getColor (color);
	EXPECT_EQ (color.getARGB (), 0xFF00FF00u);
	ASSERT_NE (literal->getPopupTemplateName (), nullptr);
	EXPECT_STREQ (literal->getPopupTemplateName (), "Pop");
	// A name gives the controller's own object, so a change to that value reaches the view.
	EXPECT_EQ (static_cast<UTextDisplay*> (displays[1])->getBackgroundValue (), named);
	EXPECT_EQ (static_cast<UTextDisplay*> (displays[2])->getBackgroundValue (), nullptr);
	EXPECT_EQ (static_cast<UTextDisplay*> (displays[2])->getPopupTemplateName (), nullptr);
	releaseBuilt ();
}

TEST_F (TemplateBuild, NumberBoxesAreBuiltWithTheirStyles)
{
	UView* root = build ("<template name=\"T\">"
	                     "<valuebox size=\"0,0,60,20\" style=\"no-updown\"/>"
	                     "<rationalbox size=\"0,0,80,20\"/>"
	                     "<updownbox size=\"0,0,10,20\" style=\"1\"/>"
	                     "</template>",
	                     "T", nullptr);
	ASSERT_NE (root, nullptr);
	// The rational box is not a kind of UValueBox, so just the valuebox element is found here.
	std::vector<UView*> boxes = viewsOf (root, "UValueBox");
	ASSERT_EQ (boxes.size (), 1u);
	// Masks the one bit, so further style bits of the box do not matter here.
	EXPECT_EQ (static_cast<UValueBox*> (boxes[0])->getStyle () & UValueBox::kNoUpDown, UValueBox::kNoUpDown);
	std::vector<UView*> rational = viewsOf (root, "URationalValueBox");
	ASSERT_EQ (rational.size (), 1u);
	EXPECT_TRUE (static_cast<URationalValueBox*> (rational[0])->getValue ()->isKindOf ("URationalValue"));
	// The rational box's own two and the element's.
	EXPECT_EQ (viewsOf (root, "UUpDownBox").size (), 3u);
	releaseBuilt ();
}

TEST_F (TemplateBuild, PathSelectorTakesTitleStyleAndNamedValue)
{
	TestController controller;
	// The map takes the creator's reference, and the controller's destructor releases it.
	auto* where = new UStringValue;
	controller.values["where"] = where;
	UView* root = build ("<template name=\"T\">"
	                     "<pathselector name=\"where\" title=\"Folder\" size=\"0,0,300,50\" style=\"lable-top\"/>"
	                     "</template>",
	                     "T", &controller);
	ASSERT_NE (root, nullptr);
	std::vector<UView*> selectors = viewsOf (root, "UPathSelectorView");
	ASSERT_EQ (selectors.size (), 1u);
	auto* selector = static_cast<UPathSelectorView*> (selectors[0]);
	// The style word is spelled "lable-top" in the description, and the builder knows it in that
	// spelling.
	EXPECT_EQ (selector->getStyle (), UPathSelectorView::kLabelAbove);
	// The name attribute is the name of the value here, and the title goes to the label, so the
	// two are looked up separately.
	EXPECT_EQ (selector->getTextValue (), where);
	ASSERT_NE (selector->getBrowseButton (), nullptr);
	EXPECT_EQ (String (selector->getBrowseButton ()->getName ()), ConstString ("Browse..."));
	std::vector<UView*> labels = viewsOf (root, "ULabel");
	ASSERT_EQ (labels.size (), 1u);
	EXPECT_EQ (String (labels[0]->getName ()), ConstString ("Folder"));
	releaseBuilt ();
}

TEST_F (TemplateBuild, SeparatedPartsGetASeparatorBetweenNeighboursAddedAfterThem)
{
	TestController controller;
	// The first two views touch at 200 less 100, that is at 100; the second ends at 200 and the
	// third begins at 210, which leaves a gap of 10.
	UView* root = build ("<template name=\"S\" size=\"0,0,300,50\">"
	                     "<separated style=\"keep-tl update\" min-topleft=\"20\" min-bottomright=\"30\">"
	                     "<view size=\"0,0,100,50\"/><view size=\"100,0,100,50\"/><view size=\"210,0,90,50\"/>"
	                     "</separated></template>",
	                     "S", &controller);
	ASSERT_NE (root, nullptr);
	// Three parts and two separators. The separators are added after the parts, not between them,
	// so the parts keep indices 0 to 2.
	ASSERT_EQ (root->countSubviews (), 5);
	const std::vector<UView*>& views = root->getSubviews ();
	for (int i = 0; i < 3; i++)
		EXPECT_FALSE (views[i]->getMetaClass ()->isKindOf ("USeparatorView"));
	for (int i = 3; i < 5; i++)
	{
		ASSERT_TRUE (views[i]->getMetaClass ()->isKindOf ("USeparatorView"));
		auto* separator = static_cast<USeparatorView*> (views[i]);
		EXPECT_EQ (separator->getStyle (), 0x48u);
		EXPECT_EQ (separator->getMinTopLeft (), 20);
		EXPECT_EQ (separator->getMinBottomRight (), 30);
		// Separator 3 joins parts 0 and 1, separator 4 joins parts 1 and 2. Both directions are
		// checked, since the separator moves the two views it is given.
		EXPECT_EQ (separator->getTopLeftView (0), views[i - 3]);
		EXPECT_EQ (separator->getBottomRightView (0), views[i - 2]);
		EXPECT_NE (std::find (controller.processed.begin (), controller.processed.end (), separator),
		           controller.processed.end ());
	}
	// "keep-tl": the touching pair makes room on B's side; the wide gap stays.
	EXPECT_EQ (views[1]->getFrame ().rect.left, 105);
	// The first separator starts where the first part ends, at 100, and the second part has moved
	// from 100 to 105 to make room. The second separator fills the gap from 200 to 210 without
	// moving anything.
	EXPECT_EQ (views[3]->getFrame ().rect.left, 100);
	EXPECT_EQ (views[4]->getFrame ().rect.left, 200);
	EXPECT_EQ (views[4]->getFrame ().rect.right, 210);
	releaseBuilt ();
}

TEST_F (TemplateBuild, CollapsingTakesTheLoneChildOfAStrippableView)
{
	EXPECT_EQ (collapseSingleChildView (nullptr), nullptr);

	UBaseView* strippable = new UBaseView (URect (0, 0, 10, 10), nullptr);
	// This flag is what allows the collapse; the plain view further down has the same single child
	// and is returned as it is.
	strippable->setBaseFlag (UIWizard::kStrippableView, true);
	UView* child = new UView (URect (0, 0, 5, 5), "child");
	strippable->addView (child);
	UView* answer = collapseSingleChildView (strippable);
	EXPECT_EQ (answer, child);
	// The child comes back without a parent and belongs to the caller. Only the answer is
	// released, since collapsing also disposes of the emptied view.
	EXPECT_EQ (child->getParent (), nullptr);
	answer->release ();

	UBaseView* plain = new UBaseView (URect (0, 0, 10, 10), nullptr);
	plain->addView (new UView (URect (0, 0, 5, 5), "child"));
	EXPECT_EQ (collapseSingleChildView (plain), plain);
	plain->release ();

	// A view element naming a strippable template gets its lone child.
	wizard->addDescriptionText (
	    "<template name=\"Inner\" view-style=\"strippable\"><view name=\"x\" size=\"0,0,20,20\"/></template>");
	UView* root = build ("<template name=\"Outer\"><view name=\"Inner\"/></template>", "Outer", nullptr);
	ASSERT_NE (root, nullptr);
	ASSERT_EQ (root->countSubviews (), 1);
	// The instance of "Inner" is a UBaseView with the strippable flag. Finding another kind of
	// view here shows that it was replaced by its child.
	EXPECT_FALSE (root->getFirstSubview ()->isKindOf ("UBaseView"));
	EXPECT_EQ (root->getFirstSubview ()->getFrame ().rect, Rect (0, 0, 20, 20));
}

TEST_F (TemplateBuild, CollectingSkipsVariantsThatDoNotHold)
{
	// Three variants: one without a condition, one that holds and one that fails. Collecting and
	// building treat the first one differently.
	wizard->addDescriptionText ("<template name=\"V\"><variant><view name=\"a\"/></variant>"
	                            "<variant condition=\"yes\"><view name=\"b\"><view name=\"c\"/></view></variant>"
	                            "<variant condition=\"no\"><view name=\"d\"/></variant></template>");
	TestController controller;
	controller.conditions = {"yes"};
	TArray<UIDescriptionElement*> list (0, 10);
	UIDescriptionElement* element = wizard->getDescription ()->findTemplate ("V");
	// Collecting only lists elements and makes no views, so the controller is asked for conditions
	// here and not for views.
	ASSERT_TRUE (wizard->collectElements (element, &controller, &list));
	std::vector<std::string> names;
	for (int32 i = 0; i < list.getCount (); i++)
		names.push_back (narrow (list.at (i)->getName ()));
	// A variant that holds is listed (its condition is its name) before its content.
	EXPECT_EQ (names, (std::vector<std::string> {"yes", "b", "c"}));
	// Without a list to fill the call reports failure.
	EXPECT_FALSE (wizard->collectElements (element, &controller, nullptr));

	// Building, an empty condition is transparent.
	UView* root = wizard->createViewFromTemplate ("V", &controller, static_cast<UBaseView*> (nullptr));
	ASSERT_NE (root, nullptr);
	// The view did not come from the build helper, so it is entered here by hand for releaseBuilt.
	built.push_back (root);
	// "a" is built although collecting skipped it: a variant without a condition lets its content
	// through when views are made. "d" fails in both.
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"a", "b", "c"}));
	releaseBuilt ();
}

//------------------------------------------------------------------------------

TEST_F (TemplateBuild, ElementKindsWithoutAViewGiveNull)
{
	// The first two children, an empty scroll view and a column, give no view on their own; the
	// third is the plain view used at the end.
	wizard->addDescriptionText ("<template name=\"K\"><scrollview/><column/><view name=\"v\"/></template>");
	UIDescriptionElement* element = wizard->getDescription ()->findTemplate ("K");
	UView* parent = new UView (URect (0, 0, 10, 10), nullptr);
	for (int32 i = 0; i < 2; i++)
	{
		UIDescriptionElement* child = element->getChild (i);
		// The cast is valid only for view elements, so other kinds are passed over.
		if (child->isKindOf (UIViewElement::kElementCode))
		{
			EXPECT_EQ (wizard->createViewFromElement (parent, static_cast<UIViewElement*> (child), nullptr), nullptr);
		}
	}
	// A template is not built through this call either, and the parent must not have gained a
	// subview from any of the attempts.
	EXPECT_EQ (wizard->createViewFromElement (parent, static_cast<UIViewElement*> (element), nullptr), nullptr);
	EXPECT_EQ (parent->countSubviews (), 0);

	// Without a parent the view is made, processed and handed to the caller.
	TestController controller;
	UView* view = wizard->createViewFromElement (nullptr, static_cast<UIViewElement*> (element->getChild (2)), &controller);
	ASSERT_NE (view, nullptr);
	EXPECT_EQ (view->getParent (), nullptr);
	EXPECT_EQ (controller.processed, (std::vector<UView*> {view}));
	// With no parent to take the view, the caller has the reference and must release it.
	view->release ();
	parent->release ();
}

struct FlagCase
{
	const char8* attributes;
	uint32 attachment;
	bool focusable;
	bool noRemote;
};

TEST_F (TemplateBuild, CommonAttributesReachTheView)
{
	// Each case sets one attribute and checks all three results, so an attribute that changes more
	// than its own setting shows up. "noRemote" keeps the view focusable and takes it out of the
	// navigation only.
	const FlagCase cases[] = {
	    {"attach=\"all\"", 0xF00, true, false},
	    {"attach=\"left\"", 0x100, true, false},
	    {"focus=\"no\"", 0, false, false},
	    {"focus=\"noRemote\"", 0, true, true},
	};
	for (const FlagCase& c : cases)
	{
		// A text button takes the focus by itself.
		std::string text = std::string ("<template name=\"F\"><button size=\"0,0,10,10\" ") + c.attributes
		                   + "/></template>";
		UIWizard* local = new UIWizard;
		local->addDescriptionText (text.c_str ());
		UView* root = local->createViewFromTemplate ("F", nullptr, static_cast<UBaseView*> (nullptr));
		ASSERT_NE (root, nullptr);
		ASSERT_EQ (root->countSubviews (), 1);
		UView* view = root->getFirstSubview ();
		EXPECT_EQ (view->isFocusable (), c.focusable) << c.attributes;
		EXPECT_EQ (view->getAttachment (), c.attachment) << c.attributes;
		EXPECT_EQ (view->isNavigationExcluded (), c.noRemote) << c.attributes;
		root->release ();
		local->release ();
	}
}

//------------------------------------------------------------------------------

namespace {

// Gives the same bare view whatever the element says, so the executors found later can come only
// from the common handling of elements.
UView* makeEventView (UIViewElement*, IController*)
{
	return new UView (URect (0, 0, 10, 10), "events");
}

} // namespace

TEST_F (TemplateBuild, DeclaredUIEventsBecomeExecutorsOfTheView)
{
	// Makes the class name known to control elements before the first template uses it.
	UControlClass::registerClass ("TemplateBuildEvents", &makeEventView);
	// Without an engine an inline script declares nothing at all.
	ASSERT_EQ (UIScriptContext::instance (), nullptr);
	UView* plain = build ("<template name=\"P\"><control class=\"TemplateBuildEvents\" onMousedown=\"inline:go\"/></template>",
	                      "P", nullptr);
	ASSERT_NE (plain, nullptr);
	// The collection may not exist at all when nothing was declared, so the pointer is tested
	// before it is asked.
	EXPECT_FALSE (UIEventCollection::instance && UIEventCollection::instance->hasHandler (plain->getFirstSubview ()));

	ASSERT_NE (testscriptengine::startGuiScripts (), nullptr);
	// A reference to the engine's record of the texts it was given, read after the engine has
	// stopped.
	const std::vector<std::string>& compiled = testscriptengine::settings.compiled;
	UView* root = build ("<template name=\"E\"><control class=\"TemplateBuildEvents\" onMouseover=\"script:missing\" "
	                     "onMousedown=\"inline:go ()\" onMouseup=\"inline:broken @fail\" onSwitchon=\"fade\"/></template>",
	                     "E", nullptr);
	// The scripts are stopped before the first assertion that could leave the test, so a failure
	// does not leave the engine running for the next test. The executors stay in the collection
	// and can still be looked at.
	testscriptengine::stopGuiScripts ();
	ASSERT_NE (root, nullptr);
	ASSERT_EQ (root->countSubviews (), 1);
	UView* view = root->getFirstSubview ();

	UIEventCollection* events = UIEventCollection::instance;
	ASSERT_TRUE (events->hasHandler (view));
	UIEventHandler* down = events->getExecutor (view, kUIEventMouseDown);
	ASSERT_NE (down, nullptr);
	ASSERT_TRUE (down->isKindOf ("UIScriptExecutor"));
	EXPECT_EQ (static_cast<UIScriptExecutor*> (down)->getView (), view);
	// Both inline texts reached the compiler, in this order; "broken @fail" was refused there.
	// "script:missing" names a script that is not found, so no text was compiled for it.
	EXPECT_EQ (compiled, (std::vector<std::string> {"go ()", "broken @fail"}));
	// A missing script, a text that does not compile and an animation
	// without an animated bitmap declare nothing.
	for (int32 kind : {kUIEventMouseOver, kUIEventMouseUp, kUIEventSwitchOn, kUIEventMouseOut})
		EXPECT_EQ (events->getExecutor (view, kind), nullptr) << kind;

	// Every view kind declares them, not only a control.
	ASSERT_NE (testscriptengine::startGuiScripts (), nullptr);
	// The same check for a view and a button element, with the engine started again for this
	// build.
	UView* kinds = build ("<template name=\"K\"><view size=\"0,0,10,10\" onMouseup=\"inline:up ()\"/>"
	                      "<button size=\"0,0,10,10\" onMousedown=\"inline:press ()\"/></template>",
	                      "K", nullptr);
	testscriptengine::stopGuiScripts ();
	ASSERT_NE (kinds, nullptr);
	ASSERT_EQ (kinds->countSubviews (), 2);
	EXPECT_NE (events->getExecutor (kinds->getSubviews ()[0], kUIEventMouseUp), nullptr);
	EXPECT_NE (events->getExecutor (kinds->getSubviews ()[1], kUIEventMouseDown), nullptr);
}

TEST_F (TemplateBuild, ABitmapBackgroundGivesItsSizeAndHoldsTheChildren)
{
	// The file paper.png is not needed: the test gives the element its image directly, before a
	// template asks for it.
	wizard->addDescriptionText ("<skin><resources><bitmap name=\"paper\" path=\"paper.png\"/></resources></skin>");
	auto* element = static_cast<UIBitmapElement*> (wizard->getDescription ()->findBitmapElement ("paper"));
	ASSERT_NE (element, nullptr);
	UBitmap* image = new UBitmap (UPoint (60, 40));
	ASSERT_EQ (image->getWidth (), 60);
	element->setImage (image);
	// The element keeps the image in use; the test gives up the reference it got from new.
	image->release ();

	// Style 0: the view keeps the image's size although "size" is given.
	UView* root = build ("<template name=\"B\" size=\"0,0,300,200\" background=\"paper\">"
	                     "<view size=\"5,5,10,10\"/></template>",
	                     "B", nullptr);
	ASSERT_NE (root, nullptr);
	// The image's 60 by 40 wins over the 300 by 200 of the size attribute.
	EXPECT_EQ (root->getFrame ().rect, Rect (0, 0, 60, 40));
	ASSERT_EQ (root->countSubviews (), 1);
	UView* imageView = root->getFirstSubview ();
	EXPECT_TRUE (imageView->isKindOf ("UImage"));
	// The child sits in the image view, not beside it, which is why the root has just one subview.
	EXPECT_EQ (imageView->countSubviews (), 1);

	// A colour is no bitmap: the children go into the view itself.
	UView* coloured = build ("<template name=\"C\" size=\"0,0,30,20\" background=\"#FF0000\">"
	                         "<view size=\"5,5,10,10\"/></template>",
	                         "C", nullptr);
	ASSERT_NE (coloured, nullptr);
	ASSERT_EQ (coloured->countSubviews (), 1);
	EXPECT_FALSE (coloured->getFirstSubview ()->isKindOf ("UImage"));
	EXPECT_EQ (coloured->getFrame ().rect, Rect (0, 0, 30, 20));
}

TEST_F (TemplateBuild, LabeledTextEditsNeedTheirLabelBitmap)
{
	// The startup procedures register the class; the next line makes sure of it, so that a missing
	// class is not mistaken for a missing bitmap.
	ASSERT_TRUE (OneTimeProcedure::runStartup (50));
	ASSERT_NE (UControlClass::find ("ULabeledTextEdit"), nullptr);
	wizard->addDescriptionText ("<skin><resources><bitmap name=\"lens\" path=\"lens.png\"/></resources></skin>");
	auto* element = static_cast<UIBitmapElement*> (wizard->getDescription ()->findBitmapElement ("lens"));
	ASSERT_NE (element, nullptr);
	UBitmap* image = new UBitmap (UPoint (12, 10));
	element->setImage (image);
	image->release ();

	TestController controller;
	UValue* value = controller.addValue ("query");
	UView* root = build ("<template name=\"L\" size=\"0,0,200,40\">"
	                     "<control class=\"ULabeledTextEdit\" name=\"query\" size=\"0,0,120,20\" style=\"hover|edit\" "
	                     "labelBitmap=\"lens\" labelString=\"Search\" just=\"left\"/>"
	                     "<control class=\"ULabeledTextEdit\" size=\"0,20,120,20\" labelString=\"No icon\"/>"
	                     "<control class=\"ULabeledTextEdit\" size=\"0,20,120,20\" labelBitmap=\"missing\"/></template>",
	                     "L", &controller);
	ASSERT_NE (root, nullptr);
	// Three elements and one view: the second has no label bitmap, and the third names one that
	// the description does not have.
	ASSERT_EQ (root->countSubviews (), 1) << "without a bitmap nothing is made";
	UView* made = root->getFirstSubview ();
	ASSERT_TRUE (made->isKindOf ("ULabeledTextEdit"));
	auto* field = static_cast<ULabeledTextEdit*> (made);
	// The word "edit" in the style is ignored and adds no bit.
	EXPECT_EQ (field->getStyle (), ULabeledTextEdit::kHover) << "only the word hover is known here";
	EXPECT_EQ (field->getValue (), value);
	// The width is that of the 12 by 10 bitmap set above, so the named bitmap really arrived in
	// the field.
	EXPECT_EQ (field->getLabelBitmapWidth (), 12);
	EXPECT_EQ (field->getLabelString ().compare (ConstString (u"Search")), 0);
	EXPECT_EQ (field->getAlignment (), UTextDisplay::kLeft);
	releaseBuilt ();
}

struct CheckBoxCase
{
	const char8* attributes;
	const char8* className;
	uint16 flags;
};

TEST_F (TemplateBuild, CheckBoxesFollowTheirStyleWords)
{
	// The flag column covers the radio and push bits alone; the other flags of a box are masked
	// out below.
	const CheckBoxCase cases[] = {
	    {"", "UCustomCheckBox", 0},
	// The cross box answers its base's class name.
	    {"style=\"cross\"", "UCrossCheckBox", 0},
	    {"style=\"radio|push\"", "UCustomCheckBox", UCheckBoxBase::kRadio | UCheckBoxBase::kPush},
	    // A bitmap the description does not have is no bitmap.
	    {"bitmap=\"nothing\" style=\"push\"", "UCustomCheckBox", UCheckBoxBase::kPush},
	};
	for (const CheckBoxCase& c : cases)
	{
		std::string text = std::string ("<template name=\"X\"><checkbox ") + c.attributes + "/></template>";
		// A wizard for each case, since every text defines a template "X".
		UIWizard* local = new UIWizard;
		local->addDescriptionText (text.c_str ());
		UView* root = local->createViewFromTemplate ("X", nullptr, static_cast<UBaseView*> (nullptr));
		ASSERT_NE (root, nullptr);
		ASSERT_EQ (root->countSubviews (), 1) << c.attributes;
		UView* box = root->getFirstSubview ();
		// The cross box cannot be told by its class name, so the C++ type decides.
		const bool cross = dynamic_cast<UCrossCheckBox*> (box) != nullptr;
		EXPECT_EQ (cross, std::strcmp (c.className, "UCrossCheckBox") == 0) << c.attributes;
		if (!cross)
		{
			EXPECT_TRUE (box->isKindOf (c.className)) << c.attributes;
		}
		ASSERT_TRUE (box->isKindOf ("UCheckBoxBase"));
		EXPECT_EQ (static_cast<UCheckBoxBase*> (box)->getFlags () & (UCheckBoxBase::kRadio | UCheckBoxBase::kPush), c.flags)
		    << c.attributes;
		// Without a size: a square of the scheme's check box height.
		EXPECT_EQ (box->getHeight (), 14) << c.attributes;
		root->release ();
		local->release ();
	}
}

namespace {

// The 7 by 7 size and the name mark a view that came from a registered class, as against a
// template instance or a plain view.
UView* makeClassView (UIViewElement*, IController*)
{
	return new UView (URect (0, 0, 7, 7), "from class");
}

} // namespace

TEST_F (TemplateBuild, ViewElementsTakeATemplateFirstThenARegisteredClassThenAPlainView)
{
	// This name is registered as a class and also defined as a template below, so it shows which
	// of the two is asked first.
	UViewClass::registerClass ("TemplateBuildBoth", &makeClassView);
	UViewClass::registerClass ("TemplateBuildClass", &makeClassView);
	wizard->addDescriptionText ("<template name=\"TemplateBuildBoth\" size=\"0,0,200,100\"/>");
	UView* root = build ("<template name=\"R\"><view name=\"TemplateBuildBoth\"/><view name=\"TemplateBuildClass\" "
	                     "attach=\"right\"/><view name=\"None\" titleNT=\"plain\" size=\"1,2,3,4\"/></template>",
	                     "R", nullptr);
	ASSERT_NE (root, nullptr);
	ASSERT_EQ (root->countSubviews (), 3);
	UView* instance = root->getSubviews ()[0];
	// A template instance is a UBaseView, the class function would have given a plain 7 by 7 view;
	// the template won.
	EXPECT_TRUE (instance->isKindOf ("UBaseView"));
	// The empty element size takes the instance's size.
	EXPECT_EQ (instance->getFrame ().rect, Rect (0, 0, 200, 100));
	EXPECT_EQ (narrow (root->getSubviews ()[1]->getName ()), "from class");
	EXPECT_EQ (root->getSubviews ()[1]->getAttachment (), UView::kAttachRight);
	EXPECT_EQ (narrow (root->getSubviews ()[2]->getName ()), "plain");
	// No template or class has the name "None", so a plain view is made from the element's own
	// size: 1 + 3 = 4 and 2 + 4 = 6 for the right and bottom edges.
	EXPECT_EQ (root->getSubviews ()[2]->getFrame ().rect, Rect (1, 2, 4, 6));
}

TEST_F (TemplateBuild, CommandsAndEmbeddedPropertiesGoToTheViewAttributes)
{
	GCommand* command = new GCommand ("TemplateBuild", "Open");
	// A second reference of the test's own, so the command stays alive after removeCommand until
	// the release below.
	command->addRef ();
	ASSERT_EQ (GCommandManager::instance ()->insertCommand (command), command);
	UView* root = build ("<template name=\"C\">"
	                     "<view size=\"0,0,1,1\" command=\"TemplateBuild|Open\"><property name=\"p\" value=\"1\" "
	                     "style=\"embedded\"/><property name=\"q\" value=\"2\"/></view>"
	                     "<view size=\"0,0,1,1\" command=\"TemplateBuild\"/>"
	                     "<view size=\"0,0,1,1\" command=\"TemplateBuild|Open|More\"/>"
	                     "<view size=\"0,0,1,1\" command=\"TemplateBuild|Close\"/></template>",
	                     "C", nullptr);
	// Taken out right after the build and before the first assertion, so a failure cannot leave
	// the command in the process-wide manager.
	GCommandManager::instance ()->removeCommand ("TemplateBuild", "Open");
	command->release ();
	ASSERT_NE (root, nullptr);
	ASSERT_EQ (root->countSubviews (), 4);

	UView* known = root->getSubviews ()[0];
	ASSERT_NE (known->getAttributes (), nullptr);
	EXPECT_STREQ (known->getAttributes ()->getString8 ("commandCategory"), "TemplateBuild");
	EXPECT_STREQ (known->getAttributes ()->getString8 ("commandName"), "Open");
	// The property with the style "embedded" is what puts a collection on the view.
	EXPECT_NE (known->getAttributes ()->find ("PropertyCollection"), nullptr);
	// The other three name a category alone, three parts instead of two, and a command that is not
	// registered. None of them may set a command, and without an embedded property there is no
	// collection.
	for (int32 i = 1; i < 4; i++)
	{
		FSortedAttributeTable* attributes = root->getSubviews ()[i]->getAttributes ();
		EXPECT_TRUE (!attributes || !attributes->find ("commandName")) << i;
		EXPECT_TRUE (!attributes || !attributes->find ("PropertyCollection")) << i;
	}
}

TEST_F (TemplateBuild, AKnownCursorPutsACursorViewBehindTheView)
{
	UView* root = build ("<template name=\"K\"><view size=\"3,4,10,10\" attach=\"all\" cursor=\"cross\"/>"
	                     "<view size=\"0,0,5,5\" cursor=\"noSuchCursor\"/></template>",
	                     "K", nullptr);
	ASSERT_NE (root, nullptr);
	// Two elements and one cursor view: the unknown cursor name of the second element adds
	// nothing.
	ASSERT_EQ (root->countSubviews (), 3);
	// The cursor view comes before its view in the list and copies its frame and attachment, so
	// the two stay together when the parent is resized.
	UView* cursorView = root->getSubviews ()[0];
	ASSERT_TRUE (cursorView->isKindOf ("UCursorView"));
	EXPECT_EQ (cursorView->getFrame ().rect, root->getSubviews ()[1]->getFrame ().rect);
	EXPECT_EQ (cursorView->getAttachment (), UView::kAttachAll);
	EXPECT_FALSE (root->getSubviews ()[2]->isKindOf ("UCursorView"));
}

TEST_F (TemplateBuild, AViewTheControllerDropsIsNotAdded)
{
	class Dropping: public TestController
	{
	public:
		UView* processView (UView* view, UIViewElement* element) override
		{
			// The base class still records the call before the view is dropped.
			TestController::processView (view, element);
			if (element->getName () != "drop")
				return view;
			// A controller that returns null has taken over the view, so it releases it here; the
			// builder does not touch it again.
			view->release ();
			return nullptr;
		}
	} controller;
	UView* root = build ("<template name=\"D\"><view name=\"drop\" size=\"0,0,5,5\"><view name=\"inner\"/></view>"
	                     "<view name=\"keep\" size=\"0,0,5,5\"/></template>",
	                     "D", &controller);
	ASSERT_NE (root, nullptr);
	// Only "keep" is left, and "inner" was never asked for, because the build stops at a dropped
	// view and goes on with the next element.
	ASSERT_EQ (root->countSubviews (), 1);
	// The children of a view that was not made are not built.
	EXPECT_EQ (controller.createdNames, (std::vector<std::string> {"drop", "keep"}));
	releaseBuilt ();
}

} // namespace templatebuild_test
