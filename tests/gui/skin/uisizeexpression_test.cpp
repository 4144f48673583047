/*
 * Evaluates the size texts of skin views and checks the resulting rectangles, first by direct
 * calls and then through whole skin descriptions. A Description parses its text and resolves the
 * templates in its constructor, so the sizes are final by the time a test looks up a view by name.
 * Evaluation reads process-wide state: the main scheme for metrics and the wizard for conditions.
 * MainScheme and CurrentWizard set that state for a scope and must therefore be declared before
 * the Description that depends on it.
 */
#include "gui/skin/uisizeexpression.h"

#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace uisizeexpression_test {

namespace {

using E = UIDescriptionElement;

// Conditions hold exactly when they are in the set.
class TestWizard: public UIWizard
{
public:
	std::set<std::string> holding;
	bool evaluateCondition (const char8* condition, IController*) override
	{
		// A null condition is looked up as the empty text, because a std::string must not be built
		// from a null pointer.
		return holding.count (condition ? condition : "") != 0;
	}
};

// Makes the wizard the process-wide and the current builder for the scope.
struct CurrentWizard
{
	UIWizard* oldInstance;
	UIWizard* oldCurrent;
	// The old pointers are captured in the initialiser list, before the body overwrites them. The
	// guard does not own the wizard, which has to be declared first so that it outlives the guard.
	explicit CurrentWizard (UIWizard* wizard) : oldInstance (UIWizard::instance), oldCurrent (UIWizard::current)
	{
		UIWizard::instance = wizard;
		UIWizard::current = wizard;
	}
	~CurrentWizard ()
	{
		UIWizard::instance = oldInstance;
		UIWizard::current = oldCurrent;
	}
};

// A main scheme with a few metrics for the scope.
struct MainScheme
{
	UScheme* scheme = new UScheme;
	MainScheme ()
	{
		scheme->setMetric (UScheme::getMetricIndex ("buttonwidth"), 75);
		scheme->setMetric (UScheme::getMetricIndex ("buttonheight"), 23);
		scheme->setMetric (UScheme::getMetricIndex ("dlg.btn.spacing"), 6);
		UScheme::setMainScheme (scheme);
		// Gives up the reference from new; the scheme lives on as the main scheme until the
		// destructor clears it. The destructor sets null rather than an earlier scheme, so these
		// scopes cannot be nested.
		scheme->release ();
	}
	~MainScheme () { UScheme::setMainScheme (nullptr); }
};

// Reads the text and resolves its templates, which evaluates every size.
class Description
{
public:
	// Parsing uses whatever UIWizard::instance is at this moment. If it fails, description stays
	// null, which is why the tests assert it before they look at a view. The description is taken
	// out of the handler and so outlives it.
	explicit Description (const char8* text)
	{
		UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
		if (handler.parse (UIWizard::instance))
			description = handler.takeDescription (true);
	}
	~Description ()
	{
		if (description)
			description->release ();
	}
	UIViewElement* view (const char8* templ, const char8* name)
	{
		if (!description)
			return nullptr;
		// The cast is unchecked, so the name must belong to a view kind. A name that is not found
		// stays null through the cast.
		return static_cast<UIViewElement*> (findNamedView (description->findTemplate (templ), name));
	}
	UIDescription* description = nullptr;
};

// The Rect is used only as four comparable numbers; its last two are not edges. A view at 0,17
// that is 50 by 30 gives Rect (0, 17, 50, 30), although its bottom edge is 47. The view must not
// be null.
Rect sizeOf (UIViewElement* view)
{
	return Rect (view->left, view->top, view->width, view->height);  // left, top, width, height
}

} // namespace

TEST (SizeExpression, ResultIsLeftTopRightBottom)
{
	UIViewElement view;
	URect rect (1, 1, 1, 1);
	EXPECT_TRUE (evaluateSizeExpression (&view, "10,20,30,40", rect, 0));
	// The text gives a width and height, the result gives edges: 10 + 30 = 40 and 20 + 40 = 60.
	EXPECT_EQ (rect.rect, Rect (10, 20, 40, 60));

	// An empty text and a depth of 11 are both refused, and a refused call must leave the caller's
	// rectangle as it was. Depth 10 is the last one accepted.
	URect untouched (1, 2, 3, 4);
	EXPECT_FALSE (evaluateSizeExpression (&view, "", untouched, 0));
	EXPECT_FALSE (evaluateSizeExpression (&view, "1,2,3,4", untouched, 11));
	EXPECT_EQ (untouched.rect, Rect (1, 2, 3, 4));
}

TEST (SizeExpression, ArithmeticWrapsInsteadOfOverflowing)
{
	struct Case
	{
		const char8* text;
		int32 width;
	};
	// Operators apply strictly from left to right on wrapping 32-bit values. 65536*65536 is 2^32,
	// whose low 32 bits are 0. In 0-2147483647-1/-1 the subtractions come first, so the division
	// really is INT_MIN by -1, and in 0-7/2 it is -7 that gets divided. A literal too long for 32
	// bits keeps its low bits: 99999999999 becomes 1215752191.
	const Case cases[] = {
		{"0,0,2147483647+1,0", INT_MIN},
		{"0,0,65536*65536,0", 0},
		{"0,0,0-2147483647-1/-1,0", INT_MIN},  // INT_MIN / -1 stays INT_MIN
		{"0,0,99999999999,0", static_cast<int32> (99999999999LL & 0xFFFFFFFF)},
		{"0,0,-7/2,0", -7},                     // a negative literal ignores the rest
		{"0,0,0-7/2,0", -3},                    // truncation toward zero
	};
	for (const Case& c : cases)
	{
		UIViewElement view;
		URect rect;
		ASSERT_TRUE (evaluateSizeExpression (&view, c.text, rect, 0)) << c.text;
		EXPECT_EQ (rect.rect.right - rect.rect.left, c.width) << c.text;
	}
}

TEST (SizeExpression, SchemeMetricsAndDefinitions)
{
	MainScheme scheme;
	Description d ("<skin><definitions><define name=\"rowheight\" value=\"12\"/></definitions><templates>"
	               "<template name=\"T\">"
	               "<view name=\"a\" size=\"0,0,scheme.buttonwidth,scheme.buttonheight\"/>"
	               "<view name=\"b\" size=\"0,def.rowheight*2,10,10\"/>"
	               "<view name=\"c\" size=\"scheme.dlg.btn.spacing,def.missing+1,scheme.nosuch,scheme.Margin+4\"/>"
	               "</template></templates></skin>");
	ASSERT_TRUE (d.description);
	EXPECT_EQ (sizeOf (d.view ("T", "a")), Rect (0, 0, 75, 23));
	// The definition gives 12, and 12*2 = 24 is the top.
	EXPECT_EQ (sizeOf (d.view ("T", "b")), Rect (0, 24, 10, 10));
	// A metric name may hold dots; unknown names and definitions give 0.
	EXPECT_EQ (sizeOf (d.view ("T", "c")), Rect (6, 1, 0, 4));
}

TEST (SizeExpression, ReferencesResolveTheViewTheyName)
{
	// "a" names "b", which is later in the document and names "c" in turn:
	// both are pulled ahead of their turn.
	Description d ("<skin><templates><template name=\"T\">"
	               "<view name=\"a\" size=\"0,b.bottom+5,100,20\"/>"
	               "<view name=\"b\" size=\"0,c.bottom,50,30\"/>"
	               "<view name=\"c\" size=\"0,10,50,7\"/>"
	               "<view name=\"d\" size=\"nobody.right+1,a.top,a.width/3,self.width+1\"/>"
	               "</template></templates></skin>");
	ASSERT_TRUE (d.description);
	// The order of evaluation is c, b, a. The bottom of c is 10 + 7 = 17, which is the top of b; b
	// ends at 17 + 30 = 47, so a starts at 52.
	EXPECT_EQ (sizeOf (d.view ("T", "b")), Rect (0, 17, 50, 30));
	EXPECT_EQ (sizeOf (d.view ("T", "a")), Rect (0, 52, 100, 20));
	// An unknown view counts as 0, giving 0 + 1 for the left. The width is 100/3, truncated to 33.
	// self is the view being evaluated, whose width is still 0 at that point, so the height is 1.
	EXPECT_EQ (sizeOf (d.view ("T", "d")), Rect (1, 52, 33, 1));
	// The text is cleared once evaluated, so a view pulled ahead is not evaluated again when its
	// own turn comes.
	EXPECT_EQ (std::string (d.view ("T", "a")->sizeExpression.text8 ()), "");
}

TEST (SizeExpression, CyclesEndAndKeepTheValuesFound)
{
	Description d ("<skin><templates><template name=\"T\">"
	               "<view name=\"a\" size=\"0,b.top+1,10,10\"/>"
	               "<view name=\"b\" size=\"0,a.top+1,10,10\"/>"
	               "</template></templates></skin>");
	ASSERT_TRUE (d.description);
	UIViewElement* a = d.view ("T", "a");
	UIViewElement* b = d.view ("T", "b");
	// The chain a, b, a, ... stops when b is asked at depth 11: a at depth 10
	// keeps its text and its read top of 0, then every step back adds 1.
	EXPECT_EQ (a->top, 10);
	// b was set at depth 1, one step before a finished at depth 0. Its text is empty by then, so
	// its own turn does not raise it further.
	EXPECT_EQ (b->top, 9);
	EXPECT_EQ (std::string (a->sizeExpression.text8 ()), "");
	EXPECT_EQ (std::string (b->sizeExpression.text8 ()), "");

	UIViewElement self;
	self.sizeExpression.assign ("0,0,10,10");
	EXPECT_TRUE (self.resolveSize (0));
}

TEST (SizeExpression, NamedViewsBehindFalseVariantsAreNotFound)
{
	TestWizard wizard;
	wizard.holding.insert ("shown");
	// Declared between the wizard and the description: destruction runs in reverse, so the
	// pointers are restored while the wizard still exists.
	CurrentWizard current (&wizard);
	Description d ("<skin><templates><template name=\"T\">"
	               "<variant condition=\"hidden\"><view name=\"v\" size=\"0,0,40,40\"/></variant>"
	               "<variant condition=\"shown\"><view name=\"w\" size=\"0,0,30,30\"/></variant>"
	               "<view name=\"r\" size=\"v.right,w.right,0,0\"/>"
	               "<rowcol><view name=\"w\" size=\"0,0,99,99\"/></rowcol>"
	               "</template></templates></skin>");
	ASSERT_TRUE (d.description);
	// v is behind a condition that does not hold and counts as unknown, giving 0. w is found and
	// ends at 30.
	EXPECT_EQ (sizeOf (d.view ("T", "r")), Rect (0, 30, 0, 0));
	EXPECT_EQ (d.view ("T", "v"), nullptr);
	// The first of a name in document order wins.
	EXPECT_EQ (d.view ("T", "w")->width, 30);
	// A null root is accepted and finds nothing.
	EXPECT_EQ (findNamedView (nullptr, "w"), nullptr);
}

TEST (SizeExpression, ExtentIsTheSizeOrTheUnionOfTheViewsBelow)
{
	Description d ("<skin><templates><template name=\"T\">"
	               "<rowcol name=\"group\"><view size=\"10,10,20,20\"/><view size=\"0,0,0,0\"/>"
	               "<rowcol><view size=\"50,5,10,10\"/></rowcol></rowcol>"
	               "<view name=\"sized\" size=\"1,2,3,4\"><view size=\"100,100,1,1\"/></view>"
	               "</template></templates></skin>");
	ASSERT_TRUE (d.description);
	E* templ = d.description->findTemplate ("T");
	// The union of 10,10 to 30,30 and 50,5 to 60,15. The view of size 0 is left out; otherwise the
	// union would start at 0,0. The nested group has no size either and contributes what is below
	// it.
	EXPECT_EQ (E::getExtent (d.view ("T", "group")).rect, Rect (10, 5, 60, 30));
	// A view with its own size reports just that, so the child at 100,100 does not widen it, nor
	// the template's extent below.
	EXPECT_EQ (E::getExtent (d.view ("T", "sized")).rect, Rect (1, 2, 4, 6));
	EXPECT_EQ (E::getExtent (templ).rect, Rect (1, 2, 60, 30));

	UIViewElement lone;
	EXPECT_TRUE (E::getExtent (&lone).rect.isEmpty ());
}

TEST (SizeExpression, SizeElementTakesTheMetricOfItsName)
{
	MainScheme scheme;
	Description d ("<skin><scheme><size name=\"buttonheight\"/><size name=\"buttonwidth\" value=\"3\"/>"
	               "<size name=\"other\"/></scheme></skin>");
	ASSERT_TRUE (d.description);
	E* section = d.description->getSchemeSection ();
	ASSERT_EQ (section->countChildren (), 3);
	// The metric is used only when no value is given: the first element gets 23, the second keeps
	// its 3 although the scheme has 75 for that name, and a name that is no metric gives 0.
	EXPECT_EQ (static_cast<UISizeElement*> (section->getChild (0))->value, 23);
	EXPECT_EQ (static_cast<UISizeElement*> (section->getChild (1))->value, 3);
	EXPECT_EQ (static_cast<UISizeElement*> (section->getChild (2))->value, 0);
}

} // namespace uisizeexpression_test
