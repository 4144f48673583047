// The view builder's switching containers: alternatives, multi-panes,
// exchangeable views and customisable views made from their elements.

#include "gui/skin/uiwizard.h"

#include "base/fonetime.h"
#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/skin/utaglist.h"
#include "gui/views/ualternateview.h"
#include "gui/views/ucustomview.h"
#include "gui/views/ucustomviewsettings.h"
#include "gui/views/umultipane.h"
#include "gui/views/ustretchview.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace containerbuild_test {

// Answers values by name; not counted (it outlives the views).
class ValueController: public IController
{
public:
	// The controller is a fixture member, so this runs after TearDown has released the root view.
	// It gives back the reference that came with new, which the map has held for each value since
	// the test stored it.
	~ValueController ()
	{
		for (auto& entry : values)
			entry.second->release ();
	}
	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	// Both lookups hand out the same borrowed pointer and add no reference. A view that wants to
	// keep the value has to take its own.
	CmObject* getObject (const char8* name) override { return getValue (name); }
	UValue* getValue (const char8* name) override
	{
		// Uses find rather than operator[], which would insert a null entry for an unknown name;
		// the destructor would then call release through that null pointer.
		auto it = values.find (name);
		return it == values.end () ? nullptr : it->second;
	}
	std::map<std::string, UValue*> values;
};

class ContainerBuild: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		wizard = new UIWizard;
	}
	void TearDown () override
	{
		// root stays null when the template did not build or a test ended before build. The tree
		// goes before the wizard that made it.
		if (root)
			root->release ();
		wizard->release ();
		// Comes last, once the views and the wizard have been released.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}
	// The first view of the class in the built template.
	UView* build (const char8* text, const char8* className)
	{
		wizard->addDescriptionText (text);
		// The tree is kept in the member so that TearDown releases it. What build returns is a
		// borrowed pointer into that tree, or null, either because no root was made or because no
		// view matched the class; tests therefore check it before they cast.
		root = wizard->createViewFromTemplate ("T", &controller, 0);
		if (!root)
			return nullptr;
		ViewClassFilter filter (className);
		return root->findView (filter);
	}

	UIWizard* wizard = nullptr;
	ValueController controller;
	UView* root = nullptr;
};

} // namespace containerbuild_test

using namespace containerbuild_test;

// The value named by the element picks the visible child by index: with the value at 1, child 0 is
// hidden and child 1 is shown.
TEST_F (ContainerBuild, AlternativeChildrenBecomeTheAlternatives)
{
	auto* value = new UIntValue (0, 1);
	value->setIntValue (1);
	// The map takes over the creator's reference, so the test itself does not release the value.
	controller.values["page"] = value;
	UView* view = build ("<skin><templates><template name=\"T\" size=\"0,0,200,100\">"
	                     "<alternative name=\"page\" size=\"0,0,200,100\" style=\"limitLast\">"
	                     "<view size=\"0,0,10,10\"/><view size=\"0,0,20,20\"/></alternative>"
	                     "</template></templates></skin>",
	                     "UAlternateView");
	ASSERT_NE (view, nullptr);
	auto* alternate = static_cast<UAlternateView*> (view);
	EXPECT_EQ (alternate->getValue (), value);
	EXPECT_EQ (alternate->getStyle (), int32 (UAlternateView::kLimitLast));
	ASSERT_EQ (alternate->countSubviews (), 2);
	EXPECT_FALSE (alternate->getSubviews ()[0]->getViewFlags () & UView::kShown);
	EXPECT_TRUE (alternate->getSubviews ()[1]->getViewFlags () & UView::kShown);
}

// Three child elements give three panes, yet no subviews: with respectValue the choice of a pane
// is put off until the view is attached, and this test never attaches it.
TEST_F (ContainerBuild, MultiPaneChildrenBecomePanes)
{
	UView* view = build ("<skin><templates><template name=\"T\" size=\"0,0,300,200\">"
	                     "<multipane title=\"Tabs\" size=\"0,0,300,200\" style=\"tabsTop|respectValue\" tabwidth=\"60\">"
	                     "<view size=\"0,0,10,10\"/><view size=\"0,0,20,20\"/><view size=\"0,0,20,20\"/></multipane>"
	                     "</template></templates></skin>",
	                     "UMultiPane");
	ASSERT_NE (view, nullptr);
	auto* pane = static_cast<UMultiPane*> (view);
	// The element's title, not a name attribute, ends up as the name of the view.
	EXPECT_EQ (std::string (pane->getName ().text8 ()), "Tabs");
	EXPECT_EQ (pane->countPanes (), 3);
	EXPECT_TRUE (pane->isTabsTop () && pane->isRespectValue ());
	EXPECT_EQ (pane->countSubviews (), 0) << "respectValue waits for the attachment";
}

// The two tagitem children become both the template list and the entries of the view's value.
// "Other" names no template, and it still counts, so the number is 2 and not 1.
TEST_F (ContainerBuild, ExchangeableTakesItsTagsFromItsOwnItems)
{
	UView* view = build ("<skin><templates>"
	                     "<template name=\"Page\" size=\"0,0,30,30\"/>"
	                     "<template name=\"T\" size=\"0,0,200,100\">"
	                     "<exchangeable size=\"0,0,100,50\"><tagitem name=\"Page\" title=\"Page\"/>"
	                     "<tagitem name=\"Other\" title=\"Other\"/></exchangeable>"
	                     "</template></templates></skin>",
	                     "UExchangeableView");
	ASSERT_NE (view, nullptr);
	auto* exchangeable = static_cast<UExchangeableView*> (view);
	ASSERT_NE (exchangeable->getTemplateList (), nullptr);
	EXPECT_EQ (exchangeable->getTemplateList ()->countTags (), 2);
	// Checks the kind first, because the next line casts the value without a test of its own.
	EXPECT_TRUE (exchangeable->getValue ()->isKindOf ("UStringListValue"));
	EXPECT_EQ (static_cast<UStringListValue*> (exchangeable->getValue ())->getCount (), 2);
}

// The name attribute joins the view to the customsettings element of that name. The settings then
// carry the item count, the style and the controller that was passed to the build.
TEST_F (ContainerBuild, CustomViewTakesTheDescriptionsSettingsAndSpacing)
{
	UView* view = build ("<skin><resources><customsettings name=\"Panels\" style=\"vertical\">"
	                     "<customitem name=\"A\"/></customsettings></resources>"
	                     "<templates><template name=\"T\" size=\"0,0,200,100\">"
	                     "<customview name=\"Panels\" size=\"0,0,200,100\" spacing=\"1,2,3,4\"/>"
	                     "<customview name=\"Missing\" size=\"0,0,200,100\"/>"
	                     "</template></templates></skin>",
	                     "UCustomView");
	ASSERT_NE (view, nullptr);
	auto* custom = static_cast<UCustomView*> (view);
	ASSERT_NE (custom->getSettings (), nullptr);
	EXPECT_EQ (custom->getSettings ()->countItems (), 1);
	EXPECT_EQ (custom->getSettings ()->getParentController (), &controller);
	// The description says only "vertical"; the equal-size bit comes in addition, so comparing
	// with kVertical alone would fail.
	EXPECT_EQ (custom->getLayout ().getStyle (), uint32 (URowColumnLayout::kVertical | URowColumnLayout::kEqualSize));
	// Of the spacing "1,2,3,4" the first number is the horizontal margin and the fourth the
	// vertical spacing. Four different numbers make a mixed-up order show.
	EXPECT_EQ (custom->getLayout ().getMarginH (), 1);
	EXPECT_EQ (custom->getLayout ().getSpacingV (), 4);
	EXPECT_EQ (root->countSubviews (), 1) << "settings that do not exist make no view";
}

TEST_F (ContainerBuild, StretchControlReadsItsValuesStyleAndMinimum)
{
	// The startup procedures have to run before the build, since the control element names its
	// view by a class text that must be known by then.
	ASSERT_TRUE (OneTimeProcedure::runStartup (50));
	auto* level = new UIntValue (0, 100);
	controller.values["level"] = level;
	UView* view = build ("<skin><templates><template name=\"T\" size=\"0,0,200,100\">"
	                     "<control class=\"ustretchview\" size=\"0,0,100,10\" xvalue=\"level\""
	                     " style=\"stretch-left|invert-xvalue\" xminpercent=\"20\"><view size=\"0,0,100,10\"/></control>"
	                     "</template></templates></skin>",
	                     "UStretchView");
	ASSERT_NE (view, nullptr);
	auto* stretch = static_cast<UStretchView*> (view);
	EXPECT_EQ (stretch->getXValue (), level);
	// The element has no yvalue attribute, so the vertical value stays null.
	EXPECT_EQ (stretch->getYValue (), nullptr);
	EXPECT_EQ (stretch->getStyle (), int32 (UStretchView::kStretchLeft | UStretchView::kInvertX));
	// The attribute is a percentage and the view keeps a fraction: 20 becomes 0.2.
	EXPECT_FLOAT_EQ (stretch->getXMinFraction (), 0.2f);
}

TEST_F (ContainerBuild, VisibleSwitchTakesTheValueOfItsName)
{
	ASSERT_TRUE (OneTimeProcedure::runStartup (50));
	auto* flag = new UIntValue (0, 1);
	controller.values["flag"] = flag;
	UView* view = build ("<skin><templates><template name=\"T\" size=\"0,0,200,100\">"
	                     "<control class=\"visible-switch\" name=\"flag\" size=\"0,0,10,10\" style=\"show-on|hide-off\"/>"
	                     "</template></templates></skin>",
	                     "UVisibiltySwitchControl");
	ASSERT_NE (view, nullptr);
	auto* visibleSwitch = static_cast<UVisibiltySwitchControl*> (view);
	// The control has no value attribute; its name "flag" is what the controller is asked for.
	EXPECT_EQ (visibleSwitch->getValue (), flag);
	EXPECT_EQ (visibleSwitch->getStyle (),
	           int32 (UVisibiltySwitchControl::kShowOn | UVisibiltySwitchControl::kHideOff));
	EXPECT_EQ (flag->getRefCount (), 2u) << "the controller's and the control's; the creator dropped its own";
	// Both style words act on the same value: show-on sets it when the view is shown, hide-off
	// when it is hidden. The show comes last, so 1 is what remains.
	view->hide ();
	view->show ();
	EXPECT_EQ (flag->getIntValue (), 1);
}
