// The edit frame and its unit, the tool bar of the frame view, the tool
// group of the view descriptions, the tool buttons with their option menu and
// the option palette's layout, in real windows of the stand-in.

#include "graphed/geditor.h"
#include "graphed/gtoolbutton.h"

#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uradiogroup.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"

#include "viewertesting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace toolbar_test {

using namespace viewer_testing;

// A draw tool with options, under a class name of its own so that the
// controller's tool list keeps it apart from the other tools.
class OptionTool: public GDrawTool
{
	DECLARE_FCLASS (OptionTool, GDrawTool)
public:
	// Options get the tags 10, 11, 12 and so on and the names "option A", "option B", "option C",
	// so index 2 is "option C" with tag 12.
	OptionTool (int32 optionCount, bool palette, bool hidden = false)
	{
		for (int32 i = 0; i < optionCount; i++)
		{
			std::u16string name = u"option " + std::u16string (1, char16_t (u'A' + i));
			addOption (name.c_str (), 10 + i, nullptr, nullptr);
		}
		if (palette)
			toolFlags |= kOffersPalette;
		if (hidden)
			toolFlags |= kHidden;
	}
	// The base class copies the options; adding them here as well would double them.
	OptionTool (const OptionTool& other) : GDrawTool (other) {}
	// Without this override a clone would be a plain GDrawTool and lose the class name that keeps
	// the tool apart.
	CmObject* clone () override { return new OptionTool (*this); }
};

class HiddenSizeTool: public GSizeTool
{
	DECLARE_FCLASS (HiddenSizeTool, GSizeTool)
public:
	HiddenSizeTool () { toolFlags |= kHidden; }
	HiddenSizeTool (const HiddenSizeTool& other) : GSizeTool (other) {}
	CmObject* clone () override { return new HiddenSizeTool (*this); }
};

// Notes the objects that tell it of a change.
class ChangeRecorder: public CmObject
{
public:
	// The pointers are kept only to be compared; the recorder holds no reference to the objects.
	void objectChanged (CmObject* object, int32 message) override { changes.push_back ({object, message}); }
	std::vector<std::pair<CmObject*, int32>> changes;
};

class ToolBarTest: public ViewerWindowTest
{
protected:
	void SetUp () override
	{
		ViewerWindowTest::SetUp ();
		editor = new GEditController;
		savedWizard = UIWizard::instance;
		savedCurrent = UIWizard::current;
		// The builder of the test's own descriptions.
		UIWizard::current = nullptr;
		// The wizard is global, so the test's own one replaces it after the old pointers are
		// saved, and TearDown () puts those back.
		UIWizard::instance = new UIWizard;
	}
	void TearDown () override
	{
		winposix::testing::clearPopupMenus ();
		// The editor ends while the test's wizard is still installed; the wizard follows, and only
		// then do the saved pointers return.
		editor->release ();
		UIWizard::instance->release ();
		UIWizard::instance = savedWizard;
		UIWizard::current = savedCurrent;
		ViewerWindowTest::TearDown ();
	}
	GEditUnitController* addUnit (std::initializer_list<GTool*> tools)
	{
		auto* unit = new GEditUnitController;
		// The tests pass new tools and do not release them: the reference goes over to the unit.
		for (GTool* tool : tools)
			unit->addTool (tool);
		editor->addUnit (unit);
		return unit;
	}
	// The bitmaps of the tool bar's end pieces: the left 30, the middle 40 and
	// the right 50 units wide, each of four stacked states.
	void describeToolBarSwitches ()
	{
		UIWizard::instance->addDescriptionText (
		    "<skin><resources><bitmap name=\"bmL\" path=\"l.png\"/><bitmap name=\"bmM\" path=\"m.png\"/>"
		    "<bitmap name=\"bmR\" path=\"r.png\"/>"
		    "<propertycollection name=\"ToolBarSwitches\"><property name=\"left\" value=\"bmL\"/>"
		    "<property name=\"middle\" value=\"bmM\"/><property name=\"right\" value=\"bmR\"/>"
		    "</propertycollection></resources></skin>");
		// The bitmaps are found by the names given in the text above, and their images are made in
		// memory.
		UIDescription* description = UIWizard::instance->getDescription ();
		for (auto [name, width] : {std::pair {"bmL", 30}, std::pair {"bmM", 40}, std::pair {"bmR", 50}})
		{
			auto* element = static_cast<UIBitmapElement*> (description->findBitmapElement (name));
			// An ASSERT in a helper leaves only the helper, and the calling test goes on.
			ASSERT_NE (element, nullptr) << name;
			// Four square states stacked on each other: the left piece is 30 by 120. The button
			// takes its size from one state, so its width tells which piece it got.
			auto* image = new UBitmap (UPoint (width, 4 * width));
			element->setImage (image);
			image->release ();
		}
	}
	// The widths of the group's buttons, which name their end pieces.
	static std::vector<int32> buttonWidths (UView* group)
	{
		std::vector<int32> widths;
		for (UView* view : group->getSubviews ())
			widths.push_back (view->getFrame ().rect.getWidth ());
		return widths;
	}

	GEditController* editor = nullptr;
	UIWizard* savedWizard = nullptr;
	UIWizard* savedCurrent = nullptr;
};

} // namespace toolbar_test

using namespace toolbar_test;

TEST_F (ToolBarTest, AFrameRegistersWithItsUnitAndACopyLeavesTheRegistrationAlone)
{
	GEditUnitController* unit = addUnit ({});
	// The constructor registers the frame as the view of its unit, which is why only the original
	// and not the clone shows up there.
	auto* frame = new GEditFrame (URect (0, 0, 100, 100), unit);
	EXPECT_EQ (unit->getView (), frame);
	EXPECT_EQ (frame->getEditController (), editor);

	auto* copy = static_cast<GEditFrame*> (frame->clone ());
	EXPECT_EQ (copy->getUnitController (), unit);
	EXPECT_EQ (unit->getView (), frame) << "a copy does not register";
	// The end of the copy must not clear the unit's view, since that is still the original frame.
	copy->release ();
	EXPECT_EQ (unit->getView (), frame) << "the unit keeps the frame that still shows it";
	frame->release ();
	EXPECT_EQ (unit->getView (), nullptr);

	// A frame without a unit has to answer with null or 0 and not follow the missing controller.
	auto* lone = new GEditFrame (URect (0, 0, 10, 10), nullptr);
	EXPECT_EQ (lone->getEditController (), nullptr);
	EXPECT_EQ (lone->findViewerUnderMouse (), nullptr);
	FMessage contextMenu ("ContextMenu");
	EXPECT_EQ (lone->handleMessage (&contextMenu), 0);
	lone->release ();
}

TEST_F (ToolBarTest, AClickOrAContextMenuMakesTheFramesUnitActiveFirst)
{
	GEditUnitController* first = addUnit ({});
	GEditUnitController* second = addUnit ({});
	// The frame belongs to the second unit while the first one added is active, so the switch can
	// come only from the frame.
	auto* frame = new GEditFrame (URect (0, 0, 100, 100), second);
	window->addView (frame);
	EXPECT_EQ (editor->getActiveUnit (), first);
	FMessage contextMenu ("ContextMenu");
	EXPECT_EQ (frame->handleMessage (&contextMenu), 0) << "the builder goes on to the parents";
	EXPECT_EQ (editor->getActiveUnit (), second);

	// The first unit is made active again so that the click has to do the switching by itself.
	first->activate ();
	frame->mouseDown (UPoint (5, 5));
	EXPECT_EQ (editor->getActiveUnit (), second);
	window->removeView (frame);
	// Removing the frame leaves the test a reference, which it drops here.
	frame->release ();
}

TEST_F (ToolBarTest, TheViewerUnderTheMouseIsTheFirstOfTheUnitsViewersThatShowsThePointer)
{
	GEditUnitController* unit = addUnit ({});
	auto* frame = new GEditFrame (URect (0, 0, 300, 200), unit);
	auto* left = new RecordingViewer (URect (0, 0, 100, 200), "left");
	// The viewers meet at x = 100, so (150, 50) lies in the right one only.
	auto* right = new RecordingViewer (URect (100, 0, 300, 200), "right");
	frame->addView (left);
	frame->addView (right);
	window->addView (frame);
	ASSERT_EQ (unit->getViewers ().getCount (), 2) << "the viewers found their unit through the frame";
	UPoint inRight (150, 50);
	// The point is converted in place and holds screen coordinates afterwards.
	frame->localToScreen (inRight);
	winposix::testing::moveMouseTo (inRight.point.x, inRight.point.y);
	application.flushAllEvents ();
	EXPECT_EQ (frame->findViewerUnderMouse (), right);
	// The frame is 200 high, so y = 250 is below it and below both viewers.
	UPoint outside (10, 250);
	frame->localToScreen (outside);
	winposix::testing::moveMouseTo (outside.point.x, outside.point.y);
	application.flushAllEvents ();
	EXPECT_EQ (frame->findViewerUnderMouse (), nullptr);
	window->removeView (frame);
	frame->release ();
}

TEST_F (ToolBarTest, AToolBarIsInstalledAcrossTheTopAndReplacedOrRemovedByName)
{
	auto* frameView = new UView (URect (0, 0, 400, 300), "frame");
	auto* content = new UView (URect (0, 0, 400, 300), "content");
	frameView->addView (content);

	auto* first = new UView (URect (0, 0, 120, 0), "bar");
	EXPECT_TRUE (editor->installToolBar (first, frameView));
	// The width of 120 gives way to the 400 of the frame view. The bar's own name is replaced too,
	// since the tool bar is found again by that fixed name.
	EXPECT_EQ (first->getFrame ().rect, Rect (0, 0, 400, 30)) << "height 0 becomes 30, the full width";
	EXPECT_STREQ (first->getName ().text8 (), "__Toolbar__");
	EXPECT_EQ (editor->findToolBar (frameView), first);
	EXPECT_EQ (first->getAttachment (), uint32 (UView::kAttachLeft | UView::kAttachRight));

	// An extra reference keeps the first bar alive after its replacement, so that its count can
	// still be read.
	first->addRef ();
	auto* second = new UView (URect (0, 0, 50, 44), "other bar");
	editor->installToolBar (second, frameView);
	EXPECT_EQ (editor->findToolBar (frameView), second);
	// A height other than 0 is kept; only the width is adapted.
	EXPECT_EQ (second->getFrame ().rect, Rect (0, 0, 400, 44));
	EXPECT_FALSE (frameView->containsView (first));
	EXPECT_EQ (first->getRefCount (), 1) << "the replaced bar was released";
	first->release ();

	EXPECT_TRUE (editor->installToolBar (nullptr, frameView));
	EXPECT_EQ (editor->findToolBar (frameView), nullptr);
	// Only the content view is left.
	EXPECT_EQ (frameView->countSubviews (), 1);
	frameView->release ();
}

TEST_F (ToolBarTest, ThreeVisibleToolsGetTheLeftMiddleAndRightPieces)
{
	describeToolBarSwitches ();
	addUnit ({new GSelectTool, new GSizeTool, new GLineTool});
	UView* group = editor->createToolGroup (URect (0, 0, 10, 10));
	ASSERT_NE (group, nullptr);
	// The widths come from the pieces and not from the rectangle passed in: 30 is the left, 40 the
	// middle and 50 the right one.
	EXPECT_EQ (buttonWidths (group), (std::vector<int32> {30, 40, 50}));
	group->release ();
}

TEST_F (ToolBarTest, AToolGroupElementOfADescriptionBecomesTheToolGroup)
{
	describeToolBarSwitches ();
	addUnit ({new GSelectTool, new GSizeTool});
	UIViewElement element;
	// The name of the element is what makes the controller build the tool group; only the position
	// is then taken from its rectangle as checked below.
	element.setName ("toolGroup");
	element.setSizeRect (URect (5, 6, 7, 8));
	UView* group = editor->createView (&element, nullptr);
	ASSERT_NE (group, nullptr);
	EXPECT_TRUE (group->isKindOf ("URadioGroup"));
	EXPECT_EQ (group->getFrame ().rect.left, 5);
	// The same value object, not a copy: a choice in the group is at once the controller's tool
	// value.
	EXPECT_EQ (static_cast<URadioGroup*> (group)->getValue (), editor->getToolValue ());
	group->release ();
}

TEST_F (ToolBarTest, AHiddenToolKeepsItsChoiceInTheGroupWithoutBeingSeen)
{
	describeToolBarSwitches ();
	auto* hidden = new HiddenSizeTool;
	auto* third = new GLineTool;
	addUnit ({new GSelectTool, hidden, third});
	auto* group = static_cast<URadioGroup*> (editor->createToolGroup (URect (0, 0, 10, 10)));
	ASSERT_NE (group, nullptr);
	ASSERT_EQ (group->countChoices (), 3);
	// The hidden tool's button is 0 wide and takes no middle piece, so the line tool gets the
	// right piece as the last visible one.
	EXPECT_EQ (buttonWidths (group), (std::vector<int32> {30, 0, 50})) << "the end pieces go by the visible tools";
	EXPECT_TRUE (group->getSubviews ()[1]->getFrame ().rect.isEmpty ());
	window->addView (group);

	// The hidden tool still occupies choice 1, which keeps the index of a choice equal to the
	// index of its tool: choice 2 is the third tool.
	UValue* choice = group->getChoiceValue (2);
	choice->beginEdit ();
	choice->setIntAndEdit (choice->getMaxValue ());
	choice->endEdit (true);
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 2);
	EXPECT_EQ (editor->getCurrentTool (), third);
	window->removeView (group);
	group->release ();
}

TEST_F (ToolBarTest, NoToolGroupWithoutTheSwitchesCollectionOrWithoutTools)
{
	EXPECT_EQ (editor->createToolGroup (URect ()), nullptr) << "no tools";
	addUnit ({new GSelectTool});
	EXPECT_EQ (editor->createToolGroup (URect ()), nullptr) << "no \"ToolBarSwitches\"";
	// The description is added only now, so the two calls above fail for different reasons: first
	// no tools, then no collection.
	describeToolBarSwitches ();
	UView* single = editor->createToolGroup (URect ());
	ASSERT_NE (single, nullptr);
	EXPECT_EQ (buttonWidths (single), std::vector<int32> {30}) << "a single tool is the left piece";
	single->release ();
}

TEST_F (ToolBarTest, ACopiedButtonHoldsItsOwnReferenceToTheToolAndFollowsIt)
{
	auto* tool = new OptionTool (2, false);
	auto* thin = new UBitmap (UPoint (8, 8));
	auto* thick = new UBitmap (UPoint (8, 8));
	tool->addOption (u"thin", 1, thin, nullptr);
	tool->addOption (u"thick", 2, thick, nullptr);
	// selectOption () takes an index, not a tag. The constructor made options 0 and 1, so index 2
	// is "thin", whose tag is 1.
	tool->selectOption (2);
	int32 before = tool->getRefCount ();
	// The button takes over one reference. The extra one lets the test keep using the tool, and
	// the count goes from before to before + 1, then to before + 2 with the copy.
	tool->addRef ();
	auto* button = new GToolButton (URect (0, 0, 30, 30), nullptr, tool, 0, nullptr);
	EXPECT_EQ (button->getIcon (), thin) << "the icon of the current option";

	auto* copy = static_cast<GToolButton*> (button->clone ());
	EXPECT_EQ (tool->getRefCount (), before + 2);
	// Only the tool is changed; the copied button has to pick up the new icon by itself.
	tool->selectOption (3);
	EXPECT_EQ (copy->getIcon (), thick) << "the copy is the tool's dependent";
	copy->release ();
	EXPECT_EQ (tool->getRefCount (), before + 1);
	button->release ();
	EXPECT_EQ (tool->getRefCount (), before);
	tool->release ();
	thin->release ();
	thick->release ();
}

TEST_F (ToolBarTest, TheOptionStripMakesTheButtonTallerThanItsIconArea)
{
	for (int32 style : {0, GToolButton::kNoOptionStrip})
	{
		SCOPED_TRACE (style);
		auto* tool = new GSelectTool;
		auto* button = new GToolButton (URect (0, 0, 30, 30), nullptr, tool, style, nullptr);
		// The strip adds 10 units below the icon area, so the frame is 30 by 40 with it and 30 by
		// 30 without. getSize () leaves the strip out.
		int32 strip = style ? 0 : 10;
		EXPECT_EQ (button->getFrame ().rect, Rect (0, 0, 30, 30 + strip));
		URect inner;
		EXPECT_EQ (button->getSize (inner).rect, Rect (0, 0, 30, 30));
		EXPECT_TRUE (button->getValue ()->hasOptionBits (UValue::kImmediateNotification));
		EXPECT_STREQ (button->getName ().text8 (), "Object Selection");
		button->release ();
	}
	URect rect;
	GToolButton::toolButtonRect (nullptr, rect);
	EXPECT_EQ (rect.rect, Rect (0, 0, 30, 30));
	// A quarter of the height of 90 is 22.5, which gives 22.
	auto* strip = new UBitmap (UPoint (22, 90));
	GToolButton::toolButtonRect (strip, rect);
	EXPECT_EQ (rect.rect, Rect (0, 0, 22, 22)) << "one of four states, rounded down";
	strip->release ();
}

TEST_F (ToolBarTest, TheOptionMenuChecksTheCurrentOptionOrNoneForAnUnknownTag)
{
	auto* tool = new OptionTool (3, true);
	auto* button = new GToolButton (URect (0, 0, 30, 30), nullptr, tool, 0, nullptr);
	struct Case
	{
		int32 tag;
		int32 checked;
	};
	// Tags 10 to 12 exist: 11 is the option at index 1, and 99 matches none, so no item may be
	// checked.
	for (const Case& k : {Case {11, 1}, Case {99, -1}})
	{
		SCOPED_TRACE (k.tag);
		tool->setOptionTag (k.tag);
		UMenu* menu = button->createOptionMenu ();
		ASSERT_EQ (menu->countItems (), 5) << "three options, a separator and the palette item";
		for (int32 i = 0; i < 3; i++)
			EXPECT_EQ (menu->getItem (i)->isChecked (), i == k.checked) << i;
		EXPECT_TRUE (menu->getItem (3)->isSeparator ());
		EXPECT_EQ (std::u16string (menu->getItem (4)->getTitle ().text16 ()), u"Open as Palette");
		menu->release ();
	}
	button->release ();
}

TEST_F (ToolBarTest, APressOnAnOnButtonChoosesAnOptionOrOpensOnePalette)
{
	auto* tool = new OptionTool (3, true);
	// The button takes over one reference, and this one keeps the tool usable after the button is
	// gone.
	tool->addRef ();
	auto* button = new GToolButton (URect (0, 0, 30, 30), nullptr, tool, 0, nullptr);
	auto* owner = new ChangeRecorder;
	button->setValueOwner (owner, 7);
	window->addView (button);
	// Only a button that is on opens the menu, so it is switched on before the first press.
	button->getValue ()->setIntValue (button->getValue ()->getMaxValue ());

	// Answers the popup in place of a user: it looks for the title, ignoring the "&" that marks a
	// shortcut key, and returns the item's id, or 0 as if the menu had been dismissed. Clearing
	// first also restarts the record of shown menus.
	auto choose = [] (const std::u16string& title) {
		winposix::testing::clearPopupMenus ();
		winposix::testing::setPopupMenuHandler ([title] (const winposix::testing::PopupMenuRecord& shown) {
			for (const auto& item : shown.items)
			{
				std::u16string text = item.text;
				text.erase (std::remove (text.begin (), text.end (), u'&'), text.end ());
				if (text == title)
					return item.id;
			}
			return 0u;
		});
	};
	choose (u"option C");
	EXPECT_TRUE (button->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (tool->getOptionTag (), 12);
	ASSERT_EQ (owner->changes.size (), 1u);
	// The owner is told about the tool, not about the button that was pressed.
	EXPECT_EQ (owner->changes[0], (std::pair<CmObject*, int32> (tool, 1)));

	choose (u"option C");
	button->mouseDown (UPoint (5, 5));
	EXPECT_EQ (owner->changes.size (), 1u) << "the current option again changes nothing";

	choose (u"Open as Palette");
	button->mouseDown (UPoint (5, 5));
	GToolPanel* panel = tool->getOptionPanel ();
	ASSERT_NE (panel, nullptr);
	EXPECT_TRUE (panel->hasWindowFlag (UWindow::kOpened));
	EXPECT_EQ (panel->getOwner (), window) << "it joins the document window";
	button->mouseDown (UPoint (5, 5));
	EXPECT_EQ (tool->getOptionPanel (), panel) << "no second palette";
	// Counted since the last choose (): the press that opened the palette and the one that found
	// it open.
	EXPECT_EQ (winposix::testing::popupMenus ().size (), 2u);

	// The palette's buttons select the options too.
	UValue* first = panel->getValues ().findValue (GToolPanel::kFirstTag);
	ASSERT_NE (first, nullptr);
	// The first tag stands for option 0, so the tool goes from tag 12 to tag 10.
	first->setIntAndEdit (1);
	EXPECT_EQ (tool->getOptionTag (), 10);
	EXPECT_EQ (owner->changes.size (), 2u);

	panel->closeWindow ();
	EXPECT_EQ (tool->getOptionPanel (), nullptr) << "the tool heard of the palette's end";
	window->removeView (button);
	button->release ();
	tool->release ();
	owner->release ();
}

TEST_F (ToolBarTest, AnOffButtonOrAToolWithoutOptionsPressesLikeASwitch)
{
	// The tool offers a palette but has no options. The button is on, so the empty option list
	// alone must keep the menu away.
	auto* tool = new OptionTool (0, true);
	auto* button = new GToolButton (URect (0, 0, 30, 30), nullptr, tool, 0, nullptr);
	window->addView (button);
	button->getValue ()->setIntValue (button->getValue ()->getMaxValue ());
	button->mouseDown (UPoint (5, 5));
	EXPECT_TRUE (winposix::testing::popupMenus ().empty ());
	window->removeView (button);
	button->release ();
}

// Rows of the palette for option counts: at most six a row, the rows as
// even as the count allows.
TEST_F (ToolBarTest, ThePaletteLaysItsOptionsOutInRowsOfAtMostSix)
{
	struct Case
	{
		int32 options;
		std::vector<int32> rows;
	};
	// Seven options need two rows of at most 7 / 2 rounded up, giving 4 and 3. Thirteen need three
	// rows of at most 5, giving 5, 5 and 3 and not 6, 6 and 1.
	for (const Case& k : {Case {1, {1}}, Case {6, {6}}, Case {7, {4, 3}}, Case {12, {6, 6}}, Case {13, {5, 5, 3}}})
	{
		SCOPED_TRACE (k.options);
		auto* tool = new OptionTool (k.options, true);
		tool->selectOption (k.options - 1);
		auto* panel = new GToolPanel (tool, nullptr);
		URadioGroup* choices = panel->getChoices ();
		ASSERT_NE (choices, nullptr);
		// The additional choice has the index after the last option. Selecting it switches all
		// visible buttons off, which is how showToolState (false) shows that the tool is not in
		// use.
		ASSERT_EQ (choices->countChoices (), k.options + 1) << "with the off-screen member";
		std::vector<int32> rows;
		for (int32 i = 0; i < k.options; i++)
		{
			const Rect& f = choices->getSubviews ()[i]->getFrame ().rect;
			// Buttons are 30 high, so the top edge divided by 30 is the row number.
			size_t row = static_cast<size_t> (f.top / 30);
			if (rows.size () <= row)
				rows.resize (row + 1);
			rows[row]++;
			EXPECT_EQ (f.getWidth (), 30);
		}
		EXPECT_EQ (rows, k.rows);
		// The first row is the longest, so it sets the width of the group.
		EXPECT_EQ (choices->getFrame ().rect.getWidth (), 30 * k.rows[0]);
		EXPECT_EQ (choices->getFrame ().rect.getHeight (), 30 * static_cast<int32> (k.rows.size ()));
		EXPECT_EQ (choices->getValue ()->getIntValue (), k.options - 1) << "the current option is on";

		panel->showToolState (false);
		EXPECT_EQ (choices->getValue ()->getIntValue (), k.options) << "the off-screen member";
		panel->showToolState (true);
		EXPECT_EQ (choices->getValue ()->getIntValue (), k.options - 1);
		// It joined the test's document window, which must not close it later.
		if (UWindow* owner = panel->getOwner ())
			owner->removeOwnedWindow (panel);
		panel->release ();
		tool->release ();
	}
}

TEST_F (ToolBarTest, APaletteWhoseToolGoesForgetsItAndCloses)
{
	auto* tool = new OptionTool (3, true);
	tool->openOptionPanel (nullptr);
	GToolPanel* panel = tool->getOptionPanel ();
	ASSERT_NE (panel, nullptr);
	// The panel is still examined after its tool has gone and its closing has begun, so the test
	// holds on to it.
	Kept<GToolPanel> kept (panel);
	// This is the tool's last reference; its end has to clear the pointer in the panel, which
	// would otherwise dangle.
	tool->release ();
	EXPECT_EQ (panel->getTool (), nullptr);
	UValue* second = panel->getValues ().findValue (GToolPanel::kFirstTag + 1);
	ASSERT_NE (second, nullptr);
	second->setIntAndEdit (1);  // reaches no tool
	panel->showToolState (true);
	// The closing is sent through the messenger, so it takes effect only when the messages are
	// delivered.
	gMessenger->deliver ();
	EXPECT_TRUE (panel->hasWindowFlag (UWindow::kClosing)) << "closed";
}

TEST_F (ToolBarTest, AnOnButtonWithOptionsMarksItsStrip)
{
	auto* tool = new OptionTool (2, false);
	auto* button = new GToolButton (URect (0, 0, 30, 30), nullptr, tool, 0, nullptr);
	window->addView (button);
	// The scheme's mark colour is white: a blue window shows it.
	window->setBackgroundColor (UBrush (UColor (0xFF0000FFu)));
	HWND handle = window->getNativeHandle ();
	// Reads the rows 26 to 39 across the whole button: the last four of the icon area and the ten
	// of the strip.
	auto strip = [&] {
		std::vector<uint32> row;
		for (int x = 0; x < 30; x++)
			for (int y = 26; y < 40; y++)
				row.push_back (paintedPixel (handle, x, y));
		return row;
	};
	button->invalid ();
	// The button is painted in its off state first, as the picture to compare with.
	std::vector<uint32> off = strip ();
	button->getValue ()->setIntValue (button->getValue ()->getMaxValue ());
	button->invalidInParent ();
	std::vector<uint32> on = strip ();
	EXPECT_NE (on, off) << "the mark below the icon";
	bool inStrip = false;
	// Row 31 lies just below the icon area, which ends at 30. The mask drops the top byte, so only
	// the colour is compared with the blue background.
	for (int x = 0; x < 30; x++)
		inStrip = inStrip || (paintedPixel (handle, x, 31) & 0xFFFFFFu) != 0x0000FFu;
	EXPECT_TRUE (inStrip) << "the band is centred on the icon area's lower edge";
	window->removeView (button);
	button->release ();
}
