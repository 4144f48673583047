// The views the builder makes for the kinds beyond buttons, check boxes and
// layout: switches and radio groups, position controls, text kinds, pictures,
// containers and tables. Each case builds a small description and looks at
// the class made and what it was given.

#include "gui/skin/uiwizard.h"

#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uievents.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/umatrixvalue.h"
#include "gui/app/uschemescope.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/ubitmaptextswitch.h"
#include "gui/controls/ublinkswitch.h"
#include "gui/controls/udragpad.h"
#include "gui/controls/udrawnscale.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextswitch.h"
#include "gui/controls/utextureview.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/uscheme.h"
#include "gui/script/uiscript.h"
#include "gui/skin/uidescription.h"
#include "gui/testscriptengine.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/views/ualternateview.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/uextensibleview.h"
#include "gui/views/uimageview.h"
#include "gui/views/umatrixclient.h"
#include "gui/views/umatrixview.h"
#include "gui/views/utextview.h"
#include "gui/skin/utaglist.h"
#include "graphed/ulinkview.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <set>
#include <string>
#include <vector>

namespace viewkindbuild_test {

std::string narrow (const ConstString& text)
{
	// The conversion changes the string in place, so it is done on a copy. 65001 is the UTF-8 code
	// page, and a null text becomes an empty string, so the result can be compared with a literal.
	String copy (text);
	copy.makeNarrow (65001);
	return copy.text8 () ? copy.text8 () : "";
}

// Values and sub-controllers by name; the views that createView was asked for.
class KindController: public IController
{
public:
	// Holds one reference per object, given back in the destructor.
	std::map<std::string, CmObject*> objects;
	// Borrowed: these controllers belong to the test and are not released here.
	std::map<std::string, IController*> children;
	// Element names in the order in which the builder turned to createView; a test reads them to
	// see which controller a build went to.
	std::vector<std::string> asked;

	~KindController ()
	{
		for (auto& entry : objects)
			entry.second->release ();
	}

	tresult queryInterface (const uint8*, void**) override { return kNoInterface; }
	// The count is constant because the controller is a member of the fixture: its life ends with
	// the fixture, not with a last release.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 notify (FMessage*) override { return 0; }
	bool checkCondition (const char8*) override { return false; }
	CmObject* getObject (const char8* name) override
	{
		// Uses find because operator[] would insert a null entry for an unknown name, and the
		// destructor would then call release on it.
		auto it = objects.find (name);
		return it == objects.end () ? nullptr : it->second;
	}
	IController* getController (const char8* name) override
	{
		auto it = children.find (name);
		return it == children.end () ? nullptr : it->second;
	}
	UView* createView (UIViewElement* element, UIDescription*) override
	{
		// Notes the element before declining: null says that the controller supplies no view.
		asked.push_back (narrow (element->getName ()));
		return nullptr;
	}
	UView* processView (UView* view, UIViewElement*) override { return view; }
	void viewCreated (UView*, UIViewElement*) override {}

	// Kept by the controller; borrowed by the caller.
	template <class T>
	T* add (const char8* name, T* object)
	{
		// Takes over the caller's reference. A name is added once per test, since a second object
		// under it would push the first out without a release.
		objects[name] = object;
		return object;
	}
	// Naming UValue as the type makes the result the base pointer, ready to compare with what a
	// view's getValue returns.
	UValue* addInt (const char8* name) { return add<UValue> (name, new UIntValue (0, 5)); }
};

struct KindCase
{
	const char8* element;
	const char8* className;  // null: nothing is made
};

// The members depend on one another: the wizard and the views work under the scheme that the scope
// installs. TearDown therefore undoes the steps of SetUp in reverse order, with the views first.
class ViewKindBuild: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		// The numbers all differ, so a frame tells which metric it came from: 70 by 22 is a
		// button, 90 by 18 a data field.
		const std::pair<const char8*, int32> metrics[] = {
		    {"buttonwidth", 70},     {"buttonheight", 22},    {"scrollbarwidth", 15},
		    {"datafieldwidth", 90},  {"datafieldheight", 18}, {"radiobuttonheight", 16}};
		for (const auto& metric : metrics)
			scheme->setMetric (UScheme::getMetricIndex (metric.first), metric.second);
		scope = new USchemeScope (scheme);
		wizard = new UIWizard;
	}
	void TearDown () override
	{
		for (UView* view : built)
			view->release ();
		wizard->release ();
		delete scope;
		scheme->release ();
		// Changes are delivered late, so those still waiting are flushed now rather than in the
		// next test.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}

	// Resource bitmaps of the given sizes; their images are set directly.
	void addBitmaps (const std::vector<std::tuple<const char8*, int32, int32>>& bitmaps)
	{
		// A tuple is name, width and height. The text comes first because it makes the elements;
		// setImage then finds them by name.
		std::string text = "<skin><resources>";
		for (const auto& bitmap : bitmaps)
			text += std::string ("<bitmap name=\"") + std::get<0> (bitmap) + "\" path=\"x.png\"/>";
		wizard->addDescriptionText ((text + "</resources></skin>").c_str ());
		for (const auto& bitmap : bitmaps)
			setImage (std::get<0> (bitmap), new UBitmap (UPoint (std::get<1> (bitmap), std::get<2> (bitmap))));
	}

	// A film strip of four frames, 30 by 20 each.
	UFilmStrip* addFilmStrip (const char8* name)
	{
		wizard->addDescriptionText (
		    (std::string ("<skin><resources><filmstrip name=\"") + name + "\" path=\"s.png\" framecount=\"4\"/></resources></skin>")
		        .c_str ());
		// 80 pixels of height over 4 frames gives the 20 per frame.
		UBitmap* frames = new UBitmap (UPoint (30, 80));
		auto* strip = new UFilmStrip (frames, 4, 0, 100, 0);
		frames->release ();
		setImage (name, strip);
		// Borrowed by the caller: setImage has given the first reference back, and the element
		// keeps the strip.
		return strip;
	}

	// Uses up the caller's reference: the element takes its own, then the one from new is
	// released. An unknown name ends just this helper, as ASSERT returns from the function it
	// stands in.
	void setImage (const char8* name, UBitmap* image)
	{
		auto* element = static_cast<UIBitmapElement*> (wizard->getDescription ()->findBitmapElement (name));
		ASSERT_NE (element, nullptr) << name;
		element->setImage (image);
		image->release ();
	}

	// Builds a template holding the elements; the fixture releases the root.
	UView* build (const std::string& elements, IController* controller = nullptr)
	{
		// The number is static and grows across tests, giving T1, T2 and so on, so two builds with
		// the same wizard cannot mix up their templates.
		static int32 count = 0;
		std::string name = "T" + std::to_string (++count);
		wizard->addDescriptionText (("<template name=\"" + name + "\">" + elements + "</template>").c_str ());
		UView* root = wizard->createViewFromTemplate (name.c_str (), controller, static_cast<UBaseView*> (nullptr));
		if (root)
			built.push_back (root);
		return root;
	}

	// The one view a single element made; null when it made none.
	UView* buildOne (const std::string& element, IController* controller = nullptr)
	{
		UView* root = build (element, controller);
		if (!root)
			return nullptr;
		// The view is borrowed from its root, which stays in the built list until TearDown. Two or
		// more views give null as well, so a result that is not null also says that the element
		// made exactly one.
		return root->countSubviews () == 1 ? root->getFirstSubview () : nullptr;
	}

	// Each element alone: the class of the one view it makes, or nothing.
	void expectKinds (const std::vector<KindCase>& cases, IController* controller = nullptr)
	{
		for (const KindCase& c : cases)
		{
			UView* view = buildOne (c.element, controller);
			if (!c.className)
			{
				EXPECT_EQ (view, nullptr) << c.element;
				continue;
			}
			// ASSERT leaves the loop at the first kind that makes nothing, because className would
			// follow a null pointer. A wrong class name is just noted, and the next cases still
			// run.
			ASSERT_NE (view, nullptr) << c.element;
			EXPECT_STREQ (view->className (), c.className) << c.element;
		}
	}

	// Built roots keep their controller: the controllers outlive them.
	KindController controller;
	// Handed out as a child controller, so that its list of asked names stays apart from the main
	// one's.
	KindController sub;
	UScheme* scheme = nullptr;
	USchemeScope* scope = nullptr;
	UIWizard* wizard = nullptr;
	std::vector<UView*> built;
};

} // namespace viewkindbuild_test

using namespace viewkindbuild_test;

TEST_F (ViewKindBuild, EachKindMakesItsClassFromWhatItIsGiven)
{
	// "pic", "other" and "strip" are the pictures that exist. Names such as "none" in the table
	// find nothing, and the expected class shows what the builder does then.
	addBitmaps ({{"pic", 20, 20}, {"other", 40, 10}});
	addFilmStrip ("strip");
	// Many neighbouring rows differ in one attribute, which shows what decides the class. The
	// fixture's button height is 22: a push switch with a title and no size becomes a UTextButton,
	// while a height of 30 keeps it a UTextSwitch.
	const std::vector<KindCase> cases = {
	    // Without title and bitmap a switch is transparent, even with an icon.
	    {"<switch icon=\"pic\"/>", "UTransparentButton"},
	    {"<switch/>", "UTransparentButton"},
	    {"<switch bitmap=\"pic\"/>", "USwitch"},
	    {"<switch bitmap=\"pic\" icon2=\"other\"/>", "UIconSwitch"},
	    {"<switch title=\"Go\" style=\"push\"/>", "UTextButton"},
	    {"<switch title=\"Go\" style=\"onoff\"/>", "UTextSwitch"},
	    // A height other than the button height keeps the text switch.
	    {"<switch title=\"Go\" style=\"push\" size=\"0,0,50,30\"/>", "UTextSwitch"},
	    {"<switch title=\"Go\" style=\"push\" bitmap=\"pic\"/>", "UTextSwitch"},
	    {"<switch title=\"Go\" icon=\"pic\"/>", "UTransparentButton"},
	    {"<helpbutton locator=\"intro\"/>", "UHelpButton"},
	    {"<radiobutton/>", "UCustomRadioButton"},
	    {"<bitmaptextswitch title=\"B\" fontNames=\"f\"/>", "UBitmapTextSwitch"},
	    // Position controls.
	    {"<slider/>", "USlider"},
	    {"<slider bitmap=\"strip\" background=\"pic\"/>", "URibbonSlider"},
	    {"<slider handle=\"pic\" background=\"other\"/>", "UBitmapSlider"},
	    {"<knob handle=\"pic\"/>", "UKnob"},
	    {"<knob handle=\"pic\" background=\"other\"/>", "UBitmapKnob"},
	    {"<knob bitmap=\"strip\"/>", "UAnimatedKnob"},
	    {"<ringknob/>", "URingKnob"},
	    {"<rangeslider/>", "URangeSliderView"},
	    {"<scrollbar/>", "UScrollBar"},
	    {"<bitmapscale maximum=\"nothing\" bitmap=\"pic\" background=\"other\"/>", "UBitmapScale"},
	    {"<bitmapscale bitmap=\"pic\"/>", "UDrawnScale"},
	    {"<bitmapdisplay bitmap=\"pic\"/>", "UBitmapDisplay"},
	    {"<bitmapdisplay icon=\"pic\"/>", nullptr},
	    // Text kinds.
	    {"<text/>", "UTextDisplay"},
	    {"<edit/>", "UTextEdit"},
	    {"<valuebox/>", "UValueBox"},
	    {"<optmenu/>", "UOptionMenu"},
	    {"<opttoggle/>", "UOptionToggle"},
	    {"<bitmaptext bitmapfont=\"none\" style=\"rotate-90\"/>", "UTextDisplay"},
	    {"<updownbox/>", "UUpDownBox"},
	    {"<label/>", "ULabel"},
	    {"<textview/>", "UTextView"},
	    {"<a href=\"http://127.0.0.1/\"/>", "ULinkView"},
	    // Pictures.
	    {"<image bitmap=\"pic\"/>", "UImage"},
	    {"<image bitmap=\"pic\" style=\"scale\"/>", "UScaledImage"},
	    {"<graphics script=\"missing\"/>", nullptr},
	    {"<keycommandmemo/>", "UKeyCommandMemo"},
	    {"<popupoverlaygadget template=\"Over\" icon=\"pic\"/>", "UPopupOverlayGadget"},
	    {"<texture bitmap=\"pic\" style=\"tiled|scale\"/>", "UTextureTiledView"},
	    {"<texture bitmap=\"pic\" style=\"scale\"/>", "UTextureScaleView"},
	    {"<texture bitmap=\"pic\"/>", nullptr},
	    {"<texture bitmap=\"none\" style=\"tiled\"/>", nullptr},
	    {"<render template=\"Nowhere\"/>", nullptr},
	    {"<dragpad source=\"a\"/>", "UDragPad"},
	    // Containers.
	    {"<expandable expandtemplate=\"E\"/>", "UExpandView"},
	    {"<hoverpad/>", "UHoverPad"},
	    {"<extensible base=\"Missing\" extension=\"X\" style=\"bottom\"/>", nullptr},
	    {"<dependentcontentview name=\"nothing\" template=\"D\"/>", nullptr},
	    {"<windowcomposerview name=\"nothing\"/>", nullptr},
	};
	// No controller is passed, so a name such as "nothing" leads to no value. The dependent
	// content view makes nothing here, while a later test puts a value behind its name and gets a
	// view.
	expectKinds (cases);
}

TEST_F (ViewKindBuild, SwitchesTakeTheirSizeTitleValueAndBlinkRate)
{
	addBitmaps ({{"pic", 20, 20}});
	controller.add ("Caption", new UStringValue (u"Shown text"));
	UValue* blinker = controller.addInt ("blinker");
	controller.add<UValue> ("tempo", new UIntValue (0, 1000))->setIntValue (60);

	// A push switch with a title and no size is the scheme's button size.
	UView* button = buildOne ("<switch title=\"Go\" style=\"push\"/>", &controller);
	ASSERT_NE (button, nullptr);
	EXPECT_EQ (button->getFrame ().rect, Rect (0, 0, 70, 22));

	// The controller holds an object called "Caption", so the title is taken as a reference to it
	// and the switch shows the object's text instead of the word itself.
	UView* named = buildOne ("<switch title=\"Caption\"/>", &controller);
	ASSERT_NE (named, nullptr);
	ASSERT_STREQ (named->className (), "UTextSwitch");
	EXPECT_EQ (narrow (named->getName ()), "Shown text");

	// A rate that is neither a number nor an object blinks 120 times a minute.
	const std::pair<const char8*, int32> rates[] = {{"fast", 500}, {"", 500}, {"30", 2000}, {"tempo", 1000}};
	// The period in milliseconds is 60000 divided by the rate: 30 gives 2000, and "tempo" names a
	// value of 60, which gives 1000. The fallback of 120 gives 500.
	for (const auto& rate : rates)
	{
		UView* view = buildOne (std::string ("<switch bitmap=\"pic\" blink=\"blinker\" rate=\"") + rate.first + "\"/>",
		                        &controller);
		ASSERT_NE (view, nullptr) << rate.first;
		ASSERT_STREQ (view->className (), "UBlinkSwitch") << rate.first;
		auto* blink = static_cast<UBlinkSwitch*> (view);
		EXPECT_EQ (blink->getBlinkValue (), blinker);
		EXPECT_EQ (blink->getBlinkPeriod (), rate.second) << rate.first;
	}
	// Without a bitmap there is nothing to blink.
	UView* bare = buildOne ("<switch blink=\"blinker\"/>", &controller);
	ASSERT_NE (bare, nullptr);
	EXPECT_STREQ (bare->className (), "UTransparentButton");
}

TEST_F (ViewKindBuild, SwitchEventsRegisterTheirExecutorsOnce)
{
	// The first text makes the description: later ones merge only their
	// resources and templates.
	wizard->addDescriptionText ("<skin><scripts><script name=\"press\">go();</script></scripts></skin>");
	// Has to follow the text with the script: were the bitmaps added first, their text would make
	// the description and the later script section would be left out.
	addBitmaps ({{"pic", 20, 20}});
	UIEventCollection* events = UIEventCollection::instance;
	// Without an engine an inline text registers nothing.
	ASSERT_EQ (UIScriptContext::instance (), nullptr);
	UView* inlineOnly = buildOne ("<switch bitmap=\"pic\" onMousedown=\"inline:go()\"/>");
	ASSERT_NE (inlineOnly, nullptr);
	// The collection may not exist yet, and no collection counts as no handler.
	EXPECT_FALSE (events && events->hasHandler (inlineOnly));

	ASSERT_NE (testscriptengine::startGuiScripts (), nullptr);
	// A reference, not a copy, so it also shows the texts that the build below compiles.
	const std::vector<std::string>& compiled = testscriptengine::settings.compiled;
	UIScript* press = wizard->getDescription ()->getScript ("press");
	ASSERT_NE (press, nullptr);
	// One event of each sort: a script by name, an inline text, and a name without a script. The
	// first two must get an executor, the last none.
	UView* scripted = buildOne ("<switch bitmap=\"pic\" onMousedown=\"script:press\" onMouseup=\"inline:up()\" "
	                            "onMouseover=\"script:missing\"/>");
	// Stopped before the checks below, since a failing ASSERT returns at once and would leave the
	// engine running for the tests that follow.
	testscriptengine::stopGuiScripts ();
	ASSERT_NE (scripted, nullptr);
	// One path only: the inline text is compiled once, when the switch is made.
	EXPECT_EQ (compiled, (std::vector<std::string> {"go();", "up()"}));
	// Fetched again because the pointer read at the start may have been null, with the collection
	// made during the build.
	events = UIEventCollection::instance;
	UIEventHandler* down = events->getExecutor (scripted, kUIEventMouseDown);
	ASSERT_NE (down, nullptr);
	ASSERT_TRUE (down->isKindOf ("UIScriptExecutor"));
	EXPECT_EQ (static_cast<UIScriptExecutor*> (down)->getView (), scripted);
	EXPECT_NE (events->getExecutor (scripted, kUIEventMouseUp), nullptr);
	EXPECT_EQ (events->getExecutor (scripted, kUIEventMouseOver), nullptr);
	// The switch draws its bitmap through the animated wrapper.
	ASSERT_TRUE (scripted->isKindOf ("USwitchBase"));
	EXPECT_TRUE (static_cast<USwitchBase*> (scripted)->getBitmap ()->isKindOf ("UAnimatedBitmap"));
}

TEST_F (ViewKindBuild, RadioGroupsTakeTheirChildrenAsChoicesOnce)
{
	const char16* const entries[] = {u"One", u"Two", u"Three", nullptr};
	UValue* list = controller.add<UValue> ("list", new UStringListValue (entries));
	UValue* first = controller.addInt ("first");
	UValue* second = controller.addInt ("second");

	// Without child elements the builder makes a control on the list value instead of a group, and
	// the choices come from the strings.
	UView* control = buildOne ("<radiogroup name=\"list\" size=\"0,0,90,60\"/>", &controller);
	ASSERT_NE (control, nullptr);
	ASSERT_STREQ (control->className (), "URadioGroupControl");
	EXPECT_EQ (static_cast<UControl*> (control)->getValue (), list);
	EXPECT_EQ (control->countSubviews (), 3) << "one choice per string";

	for (const char8* style : {"", " style=\"vertical\""})
	{
		// The second button sits inside a plain view, so the group has two direct children but
		// must look into that view to find its second choice.
		UView* view = buildOne (std::string ("<radiogroup name=\"list\" size=\"0,0,90,60\"") + style +
		                            "><radiobutton name=\"first\" title=\"A\"/>"
		                            "<view size=\"0,20,90,20\"><radiobutton name=\"second\" title=\"B\"/></view></radiogroup>",
		                        &controller);
		ASSERT_NE (view, nullptr) << style;
		ASSERT_STREQ (view->className (), "URadioGroup") << style;
		auto* group = static_cast<URadioGroup*> (view);
		// The children are built once: the template builder leaves them alone.
		EXPECT_EQ (group->countSubviews (), *style ? 3 : 2) << style;
		// The first character is zero for the empty style. The choices are checked for that plain
		// group, while the vertical one is checked for its three subviews.
		if (*style)
			continue;
		ASSERT_EQ (group->countChoices (), 2);
		EXPECT_EQ (group->getChoiceValue (0), first);
		EXPECT_EQ (group->getChoiceValue (1), second);
	}
}

TEST_F (ViewKindBuild, PositionControlsTakeTheirSizesAndBitmaps)
{
	addBitmaps ({{"pic", 20, 20}, {"h1", 5, 5}, {"h2", 6, 6}, {"h3", 7, 7}});
	UFilmStrip* strip = addFilmStrip ("strip");

	// An empty size takes the film strip's frame; handle and background
	// leave it a ribbon slider.
	UView* ribbon = buildOne ("<slider bitmap=\"strip\" handle=\"pic\" background=\"pic\"/>");
	ASSERT_NE (ribbon, nullptr);
	EXPECT_STREQ (ribbon->className (), "URibbonSlider");
	// The strip's width and height are those of one frame, 30 by 20, not of the whole bitmap of 30
	// by 80.
	EXPECT_EQ (ribbon->getFrame ().rect, Rect (0, 0, strip->getWidth (), strip->getHeight ()));

	// A background that cannot be found does not change the class: the handle is enough for a
	// bitmap slider, which then has no background.
	UView* plain = buildOne ("<slider handle=\"pic\" background=\"missing\"/>");
	ASSERT_NE (plain, nullptr);
	ASSERT_STREQ (plain->className (), "UBitmapSlider");
	auto* slider = static_cast<UBitmapSlider*> (plain);
	EXPECT_NE (slider->getStyle () & 0x400000, 0);
	EXPECT_EQ (slider->getBackgroundBitmap (), nullptr);
	EXPECT_EQ (slider->getStripColor (), UColor (15)) << "opaque green without \"stripcolor\"";

	// The three properties share one name, so they must be read as a sequence; a lookup by name
	// would give just one of them.
	UView* multi = buildOne ("<slider style=\"multi-handle\" handle=\"pic\" background=\"pic\">"
	                         "<property name=\"handle\" value=\"h1\"/><property name=\"handle\" value=\"h2\"/>"
	                         "<property name=\"handle\" value=\"h3\"/></slider>");
	ASSERT_NE (multi, nullptr);
	ASSERT_STREQ (multi->className (), "UMultiHandleBitmapSlider");
	auto* handles = static_cast<UMultiHandleBitmapSlider*> (multi);
	// The further handles follow the slider's own.
	const char8* order[] = {"pic", "h1", "h2", "h3", "h3"};
	// Four handles have bitmaps of their own. Index 4 lies past them and gets the last one, "h3",
	// again.
	for (int32 i = 0; i < 5; i++)
	{
		handles->selectHandle (i);
		EXPECT_EQ (handles->getHandleBitmap (), wizard->getBitmap (order[i], true)) << i;
	}

	// A square of the scheme's width, of which the bar keeps its length and
	// takes its own thickness.
	UView* across = buildOne ("<scrollbar/>");
	ASSERT_NE (across, nullptr);
	EXPECT_EQ (across->getFrame ().rect.getWidth (), 15);
	UView* upright = buildOne ("<scrollbar style=\"vertical\"/>");
	ASSERT_NE (upright, nullptr);
	EXPECT_EQ (upright->getFrame ().rect.getHeight (), 15);

	// The controller is given but holds no object called "nothing", so the scale is made and has
	// no second value.
	UView* scale = buildOne ("<bitmapscale maximum=\"nothing\" bitmap=\"pic\" background=\"pic\" segmentsize=\"3\"/>",
	                         &controller);
	ASSERT_NE (scale, nullptr);
	EXPECT_EQ (static_cast<UDrawnScale*> (scale)->getSecondValue (), nullptr);
	EXPECT_EQ (static_cast<UDrawnScale*> (scale)->getSegmentSize (), 3);
}

TEST_F (ViewKindBuild, TextKindsTakeDisplayWidthTitleAndJustification)
{
	controller.add ("status", new UStringValue (u"Ready"));
	controller.add ("address", new UStringValue (u"http://127.0.0.1/a"));

	// Without the attribute a text has -1, while an edit and a value box have 0. A given width of
	// 40 replaces either default.
	const std::pair<const char8*, int32> widths[] = {
	    {"<text/>", -1}, {"<edit/>", 0}, {"<valuebox/>", 0}, {"<text displaywidth=\"40\"/>", 40}, {"<edit displaywidth=\"40\"/>", 40}};
	for (const auto& width : widths)
	{
		UView* view = buildOne (width.first);
		ASSERT_NE (view, nullptr) << width.first;
		ASSERT_TRUE (view->isKindOf ("UTextDisplay")) << width.first;
		EXPECT_EQ (static_cast<UTextDisplay*> (view)->getFieldWidth (), width.second) << width.first;
	}
	// A text kind without size is the scheme's data field.
	UView* field = buildOne ("<text just=\"right\"/>");
	ASSERT_NE (field, nullptr);
	EXPECT_EQ (field->getFrame ().rect, Rect (0, 0, 90, 18));
	EXPECT_EQ (static_cast<UTextDisplay*> (field)->getAlignment (), 2);

	// A bitmap font of the name draws the text, turned when the style says so.
	addBitmaps ({{"glyphs", 100, 10}});
	// The font names the "glyphs" bitmap, whose image is put in place before getBitmapFont is
	// called below.
	wizard->addDescriptionText ("<skin><resources><bitmapfont name=\"digits\" bitmap=\"glyphs\" chars=\"0123456789\"/>"
	                            "</resources></skin>");
	ASSERT_NE (wizard->getDescription ()->getBitmapFont ("digits"), nullptr);
	// No font is called "other", and then even the rotate style gives the plain text display.
	expectKinds ({{"<bitmaptext bitmapfont=\"digits\" style=\"rotate-90\"/>", "UBitmapRotateTextDisplay"},
	              {"<bitmaptext bitmapfont=\"digits\"/>", "UBitmapTextDisplay"},
	              {"<bitmaptext bitmapfont=\"other\" style=\"rotate-90\"/>", "UTextDisplay"}});

	// The value found under the name wins over the title, so the label reads "Ready". Without a
	// "just" attribute its justification is 1.
	UView* label = buildOne ("<label name=\"status\" title=\"Title\"/>", &controller);
	ASSERT_NE (label, nullptr);
	EXPECT_EQ (narrow (label->getName ()), "Ready");
	EXPECT_EQ (static_cast<ULabel*> (label)->getJustification (), 1);

	// Here too the named value wins, this time over href: the two addresses differ in their last
	// letter, which tells which one was used. "%url" in the title is replaced by that same
	// address.
	UView* link = buildOne ("<a name=\"address\" title=\"%url\" href=\"http://127.0.0.1/b\"/>", &controller);
	ASSERT_NE (link, nullptr);
	ASSERT_TRUE (link->isKindOf ("ULinkView"));
	ASSERT_EQ (link->countSubviews (), 1);
	EXPECT_EQ (narrow (link->getFirstSubview ()->getName ()), "http://127.0.0.1/a") << "the link's label";
	EXPECT_EQ (narrow (static_cast<ULinkView*> (link)->getLink ()), "http://127.0.0.1/a");

	// A ticker shows the value its name designates, else the one "data" names.
	UValue* news = controller.add<UValue> ("news", new UStringValue (u"Headline"));
	UValue* other = controller.add<UValue> ("other", new UStringValue (u"Other"));
	const std::pair<const char8*, UValue*> tickers[] = {
	    {"<scrolldisplay name=\"news\" data=\"other\" size=\"0,0,80,16\"/>", news},
	    {"<scrolldisplay data=\"other\" size=\"0,0,80,16\"/>", other}};
	for (const auto& ticker : tickers)
	{
		UView* view = buildOne (ticker.first, &controller);
		ASSERT_NE (view, nullptr) << ticker.first;
		ASSERT_TRUE (view->isKindOf ("UControl"));
		EXPECT_EQ (static_cast<UControl*> (view)->getValue (), ticker.second) << ticker.first;
	}

	UView* box = buildOne ("<updownbox/>");
	ASSERT_NE (box, nullptr);
	// Both sides are 22, the button height set in SetUp.
	EXPECT_EQ (box->getFrame ().rect, Rect (0, 0, 22, 22));

	UView* textView = buildOne ("<textview size=\"0,0,50,20\"/>");
	ASSERT_NE (textView, nullptr);
	EXPECT_EQ (static_cast<UTextView*> (textView)->getStyle (), 1u);
}

TEST_F (ViewKindBuild, RenderedTemplatesAreScaledAndClippedPictures)
{
	// The odd width of 201 makes rounding visible: half of it would be 100.5, and the picture must
	// be 100 wide.
	wizard->addDescriptionText ("<template name=\"Wide\" size=\"0,0,201,100\"><view size=\"0,0,201,100\"/></template>");
	struct RenderCase
	{
		const char8* attributes;
		Rect frame;
		int32 width;  // 0: nothing is made
		int32 height;
	};
	// At a scale of 50 the picture is 100 by 50. A given size changes the frame but not the
	// picture: 5,5,30,30 is the rectangle from 5,5 to 35,35. The clip at 150,60 keeps 201 - 150 =
	// 51 by 100 - 60 = 40 pixels. A scale of 1 gives 2.01 by 1, cut to 2 by 1.
	const RenderCase cases[] = {
	    {"scale=\"50\"", Rect (0, 0, 100, 50), 100, 50},
	    {"scale=\"50\" size=\"5,5,30,30\"", Rect (5, 5, 35, 35), 100, 50},
	    {"", Rect (0, 0, 201, 100), 201, 100},
	    // Only the part of the clip inside the picture.
	    {"clip=\"150,60,100,100\"", Rect (0, 0, 51, 40), 51, 40},
	    // No pixel left: nothing, as for a missing picture.
	    {"scale=\"0\"", Rect (), 0, 0},
	    {"scale=\"-20\"", Rect (), 0, 0},
	    {"scale=\"1\"", Rect (0, 0, 2, 1), 2, 1},
	    {"clip=\"300,300,10,10\"", Rect (), 0, 0},
	};
	for (const RenderCase& c : cases)
	{
		UView* view = buildOne (std::string ("<render template=\"Wide\" ") + c.attributes + "/>");
		// These rows end here, because the checks below would follow a null view.
		if (c.width == 0)
		{
			EXPECT_EQ (view, nullptr) << c.attributes;
			continue;
		}
		ASSERT_NE (view, nullptr) << c.attributes;
		ASSERT_STREQ (view->className (), "UTextureImageView") << c.attributes;
		UBitmap* picture = static_cast<UTextureImageView*> (view)->getTexture ();
		ASSERT_NE (picture, nullptr);
		EXPECT_EQ (picture->getWidth (), c.width) << c.attributes;
		EXPECT_EQ (picture->getHeight (), c.height) << c.attributes;
		EXPECT_EQ (view->getFrame ().rect, c.frame) << c.attributes;
	}
}

TEST_F (ViewKindBuild, ImagesShowTheirCollectionSelectedByTheNamedValue)
{
	wizard->addDescriptionText ("<skin><resources><bitmapcollection name=\"icons\"><bitmap name=\"i1\" path=\"a.png\"/>"
	                            "<bitmap name=\"i2\" path=\"b.png\"/></bitmapcollection></resources></skin>");
	// Looked up by name and element code, so a resource of another kind with that name could not
	// be taken for the collection.
	UIDescriptionElement* collection = UIDescriptionElement::findChild (
	    wizard->getDescription ()->getResourcesSection (), "icons", UIBitmapCollectionElement::kElementCode);
	ASSERT_NE (collection, nullptr);
	ASSERT_EQ (collection->countChildren (), 2);
	for (int32 i = 0; i < 2; i++)
		static_cast<UIBitmapElement*> (collection->getChild (i))->setImage (new UBitmap (UPoint (4 + i, 4)));
	// The elements have taken references of their own, so this gives back the ones from new, as
	// setImage of the fixture does.
	for (int32 i = 0; i < 2; i++)
		static_cast<UIBitmapElement*> (collection->getChild (i))->getImage ()->release ();
	UBitmapCollection* bitmaps = wizard->getDescription ()->getBitmapCollection ("icons");
	ASSERT_NE (bitmaps, nullptr);
	ASSERT_EQ (bitmaps->getCount (), 2);

	UValue* selector = controller.addInt ("state");
	// Frames count from 0, so 1 picks the second. An image that ignored the value and stayed at
	// its first frame would fail the last check.
	selector->setIntValue (1);
	UView* view = buildOne ("<image name=\"state\" collection=\"icons\" size=\"0,0,8,8\"/>", &controller);
	ASSERT_NE (view, nullptr);
	ASSERT_TRUE (view->isKindOf ("UImage"));
	auto* image = static_cast<UImage*> (view);
	// Delivers the changes that were put off during the build, so that the frame checked below
	// reflects the selector's value.
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	ASSERT_EQ (image->countFrames (), 2);
	EXPECT_EQ (image->getFrameAt (0), bitmaps->getAt (0));
	EXPECT_EQ (image->getValue (), selector);
	EXPECT_EQ (image->getCurrentFrame (), bitmaps->getAt (1));
}

TEST_F (ViewKindBuild, DragPadsDrawInTheirColourOrOpaqueGreen)
{
	// Six digits carry no alpha, and the pad gets the colour opaque: "#102030" becomes 0xFF102030.
	const std::pair<const char8*, uint32> cases[] = {{"", 0xFF00FF00}, {" color=\"#102030\"", 0xFF102030}};
	for (const auto& c : cases)
	{
		UView* view = buildOne (std::string ("<dragpad source=\"files\" size=\"0,0,10,10\"") + c.first + "/>");
		ASSERT_NE (view, nullptr) << c.first;
		ASSERT_TRUE (view->isKindOf ("UDragPad"));
		EXPECT_EQ (static_cast<UDragPad*> (view)->getColor ().getARGB (), c.second) << c.first;
	}
}

TEST_F (ViewKindBuild, TablesTakeTheirColumnsAndOnlyTheColoursGiven)
{
	UMatrixValue* table = controller.add ("table", new UMatrixValue);

	UView* plain = buildOne ("<matrix name=\"table\" size=\"0,0,200,100\"/>", &controller);
	ASSERT_NE (plain, nullptr);
	ASSERT_STREQ (plain->className (), "UMatrixView");
	auto* plainTable = static_cast<UMatrixView*> (plain);
	// Without columns the table makes its own single column.
	ASSERT_NE (plainTable->getColumns (), nullptr);
	EXPECT_EQ (plainTable->getColumns ()->getColumnCount (), 1);
	// The column made for the display stays with the view; the value's own definition is left
	// without columns.
	EXPECT_EQ (table->getDefinition ()->countColumns (), 0);
	// The plain table is the baseline: its eleven colours, index 0 to 10, are what the second
	// table must show wherever no colour was given.
	std::vector<uint32> plainColors;
	for (int32 i = 0; i <= 10; i++)
		plainColors.push_back (plainTable->getClientView ()->getColor (i).getARGB ());

	UMatrixValue* striped = controller.add ("striped", new UMatrixValue);
	// The one colour property lands at colour index 10, the single index that the loop below
	// allows to differ from the baseline.
	UView* view = buildOne ("<matrix name=\"striped\" size=\"0,0,200,100\"><property name=\"stripedRowColor\" value=\"#102030\"/>"
	                        "<columns><column name=\"file\" title=\"File\" width=\"80\"/>"
	                        "<column name=\"size\" title=\"Size\" width=\"40\" just=\"right\"/></columns></matrix>",
	                        &controller);
	ASSERT_NE (view, nullptr);
	auto* stripedTable = static_cast<UMatrixView*> (view);
	for (int32 i = 0; i <= 10; i++)
		EXPECT_EQ (stripedTable->getClientView ()->getColor (i).getARGB (), i == 10 ? 0xFF102030 : plainColors[size_t (i)])
		    << i;
	ASSERT_EQ (stripedTable->getColumns ()->getColumnCount (), 2);
	EXPECT_EQ (narrow (stripedTable->getColumns ()->getColumnAt (1)->getTitle ()), "Size");
	EXPECT_EQ (stripedTable->getColumns ()->getColumnAt (0)->getWidth (), 80);
	// Columns from the text reach both the view and the value's definition, unlike the default
	// column above.
	ASSERT_EQ (striped->getDefinition ()->countColumns (), 2);
	EXPECT_STREQ (striped->getDefinition ()->getColumn (1)->getName (), "size");

	// Any other value leaves the table to the controller.
	controller.addInt ("number");
	// The name leads to an integer value, not to a matrix. The controller is then asked for a view
	// under that name and declines, so nothing is made.
	EXPECT_EQ (buildOne ("<matrix name=\"number\"/>", &controller), nullptr);
	EXPECT_EQ (controller.asked.back (), "number");
}

TEST_F (ViewKindBuild, ComposedViewsBuildFromTheirResources)
{
	wizard->addDescriptionText ("<template name=\"Base\" size=\"0,0,40,30\"><view name=\"part\" size=\"0,0,40,30\"/></template>");
	controller.children["inner"] = &sub;

	// No template called "Ext" exists, yet the view is made: the base is what must be there, and a
	// missing base gave null in the table of kinds.
	UView* extensible =
	    buildOne ("<extensible base=\"Base\" data=\"inner\" extension=\"Ext\" style=\"bottom\"/>", &controller);
	ASSERT_NE (extensible, nullptr);
	ASSERT_STREQ (extensible->className (), "UExtensibleView");
	EXPECT_NE (static_cast<UExtensibleView*> (extensible)->getBaseView (), nullptr);
	EXPECT_EQ (sub.asked, (std::vector<std::string> {"part"})) << "the base is built for the sub-controller";

	// The items stand directly under the element, without a tag list among the resources, and
	// still become its template list.
	UView* exchangeable = buildOne ("<exchangeable><tagitem name=\"first\" value=\"A\"/><tagitem name=\"second\" value=\"B\"/>"
	                                "</exchangeable>");
	ASSERT_NE (exchangeable, nullptr);
	ASSERT_TRUE (exchangeable->isKindOf ("UExchangeableView"));
	UTagList* tags = static_cast<UExchangeableView*> (exchangeable)->getTemplateList ();
	ASSERT_NE (tags, nullptr);
	EXPECT_EQ (tags->countTags (), 2);

	controller.addInt ("subject");
	UView* dependent = buildOne ("<dependentcontentview name=\"subject\" template=\"Base\"/>", &controller);
	ASSERT_NE (dependent, nullptr);
	EXPECT_TRUE (dependent->isKindOf ("UDependentContentView"));
}

TEST_F (ViewKindBuild, BitmapTextSwitchesTakeTheirFontsMarginAndOffset)
{
	addBitmaps ({{"glyphs", 100, 10}, {"pic", 20, 20}});
	// Both fonts share one glyph bitmap, so it is the pointer that tells them apart below. The
	// property collection assigns them to states of the switch by property name, and it names just
	// two.
	wizard->addDescriptionText ("<skin><resources><bitmapfont name=\"plain\" bitmap=\"glyphs\" chars=\"0123456789\"/>"
	                            "<bitmapfont name=\"bold\" bitmap=\"glyphs\" chars=\"0123456789\"/>"
	                            "<propertycollection name=\"fonts\"><property name=\"fontNormal\" value=\"plain\"/>"
	                            "<property name=\"fontPressed\" value=\"bold\"/></propertycollection></resources></skin>");
	UBitmapFont* plain = wizard->getDescription ()->getBitmapFont ("plain");
	UBitmapFont* bold = wizard->getDescription ()->getBitmapFont ("bold");
	ASSERT_NE (plain, nullptr);
	ASSERT_NE (bold, nullptr);

	UView* view = buildOne ("<bitmaptextswitch title=\"42\" bitmap=\"pic\" fontNames=\"fonts\" margin=\"3\" offset=\"2,1\" "
	                        "size=\"0,0,40,20\"/>");
	ASSERT_NE (view, nullptr);
	ASSERT_STREQ (view->className (), "UBitmapTextSwitch");
	auto* textSwitch = static_cast<UBitmapTextSwitch*> (view);
	EXPECT_EQ (textSwitch->getFont (UBitmapTextSwitch::kNormalFont), plain);
	// The disabled state, which the collection leaves out, ends up with this pressed font and not
	// with the normal one.
	EXPECT_EQ (textSwitch->getFont (UBitmapTextSwitch::kPressedFont), bold);
	// The missing ones fall back as the switch fills its set.
	EXPECT_EQ (textSwitch->getFont (UBitmapTextSwitch::kDisabledFont), bold);
	EXPECT_EQ (textSwitch->getMargin (), 3);
	EXPECT_EQ (textSwitch->getTextOffset (), UPoint (2, 1));
	EXPECT_EQ (textSwitch->getBitmap (), wizard->getBitmap ("pic", true));
	EXPECT_EQ (narrow (view->getName ()), "42");
}
