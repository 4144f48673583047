// The window composer: the values of the switchable parts, the order in
// which the parts wrap the centre, the extensible style of a part, exclusive
// groups, the stored choice and the state interface.

#include "gui/dialogs/uwindowcomposer.h"

#include "base/fattributes.h"
#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/uwindowcomposerdescription.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/uextensibleview.h"

#include "dialogtesting.h"

#include <string>
#include <vector>

namespace windowcomposer_test {

// The parts' templates: each holds one view whose width tells the part.
const char8* const kTemplates =
    "<skin><templates>"
    "<template name=\"Centre\" size=\"0,0,200,150\"> <view size=\"0,0,190,140\"/> </template>"
    "<template name=\"Files\" size=\"0,0,80,150\"> <view size=\"0,0,71,140\"/> </template>"
    "<template name=\"Tools\" size=\"0,0,80,150\"> <view size=\"0,0,72,140\"/> </template>"
    "<template name=\"Props\" size=\"0,0,80,150\"> <view size=\"0,0,73,140\"/> </template>"
    "</templates></skin>";
// These are the widths of the inner views above. The four templates differ in them (190, 71, 72
// and 73), so a width is enough to name the part.
constexpr int32 kCentreMark = 190;
constexpr int32 kFilesMark = 71;

// The width of the innermost first view: which part a built view shows.
int32 partMark (UView* view)
{
	// Goes down to the leaf because a built part may sit inside other views. A null view gives -1,
	// which matches no template.
	while (view && view->countSubviews () > 0)
		view = view->getFirstSubview ();
	return view ? view->getFrame ().rect.getWidth () : -1;
}


// Puts a wizard of its own, holding only the test's templates, in place of the global one, as the
// composer looks its templates up there. It also owns what a test creates on the way: the window,
// the context controller and the descriptions.
class WindowComposerTest: public DialogTest
{
protected:
	void SetUp () override
	{
		DialogTest::SetUp ();
		// Values tell the controller through the update handler.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		saved = UIWizard::instance;
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (kTemplates);
	}
	void TearDown () override
	{
		// The window goes first, since its view was built on the composer. The context that keeps
		// the composer follows, then the descriptions, and last the wizard with the templates.
		if (window)
			window->closeWindow ();
		window = nullptr;
		context->release ();
		for (UWindowComposerDescription* description : descriptions)
			description->release ();
		UIWizard::instance->release ();
		// Tests that run later find the same global wizard as before.
		UIWizard::instance = saved;
		DialogTest::TearDown ();
	}

	// A composition of the items given as element text.
	UWindowComposerDescription* compose (const std::string& items, const char8* storage = "")
	{
		std::string text = "<skin><windowcomposer name=\"main\" storage-id=\"" + std::string (storage) + "\">" + items +
		                   "</windowcomposer></skin>";
		// The parser ends with this call but the description is used beyond it. The reference
		// obtained here is held in descriptions and given up in TearDown. If the text holds no
		// composer, null is returned and nothing is kept.
		UIWizard parser;
		parser.addDescriptionText (text.c_str ());
		UWindowComposerDescription* description = parser.getDescription ()->getWindowComposer ("main");
		if (description)
			descriptions.push_back (description);
		return description;
	}
	static std::vector<std::string> valueNames (UWindowComposerController* controller)
	{
		std::vector<std::string> names;
		UValueContainer* values = controller->getValues ();
		for (int32 i = 0; i < values->countValues (); i++)
			names.push_back (values->getNameAt (i));
		return names;
	}
	// Reactions to a changed value wait in the update handler until they are flushed, so a test
	// must call this between setting one value and checking another.
	static void deliverChanges () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	// The composition built in a shown window.
	UWindowComposerView* buildInWindow (UWindowComposerController* controller)
	{
		window = new UWindow (URect (50, 50, 450, 350), 0, "composed");
		window->show ();
		auto* view = new UWindowComposerView (controller, URect (0, 0, 400, 300));
		// Attaching is what makes the composer view build its parts; the subviews the tests walk
		// through exist from here on.
		window->addView (view);
		return view;
	}

	UIWizard* saved = nullptr;
	UWindow* window = nullptr;
	// The controller current when the composer is built; it keeps the composer.
	FController* context = new FController;
	std::vector<UWindowComposerDescription*> descriptions;
};

} // namespace windowcomposer_test

using namespace windowcomposer_test;

TEST_F (WindowComposerTest, AnOptionalLeftPartGetsItsValuesAndIsDockedBesideTheCentre)
{
	UWindowComposerDescription* description =
	    compose ("<windowcomposeritem name=\"Centre\" location=\"center\"/>"
	             "<windowcomposeritem name=\"Files\" location=\"left\" style=\"optional|default-show\" "
	             "titleNT=\"File list\"/>");
	ASSERT_NE (description, nullptr);
	auto* controller = new UWindowComposerController (description, context);
	// Only the optional part gets values, one for showing it and one for its title; the centre,
	// which cannot be switched off, has none.
	EXPECT_EQ (valueNames (controller), (std::vector<std::string> {"show-left0", "title-left0"}));
	ASSERT_NE (controller->getValue ("show-left0"), nullptr);
	EXPECT_EQ (controller->getValue ("show-left0")->getIntValue (), 1);
	auto* title = static_cast<UStringValue*> (controller->getValue ("title-left0"));
	ASSERT_NE (title, nullptr);
	EXPECT_EQ (std::u16string (String (title->getString ()).text16 ()), u"File list");
	// The controller writes the name of the value back into the description's item, which ties the
	// part to its switch.
	EXPECT_STREQ (description->getItem (1)->showName.text8 (), "show-left0");
	EXPECT_TRUE (controller->testCondition ("show-left0"));
	// No part has this name: a condition without a value is false, not an error.
	EXPECT_FALSE (controller->testCondition ("show-left1"));
	// The test's templates do not include this one, yet the wizard has it once the controller
	// exists.
	EXPECT_NE (UIWizard::instance->getDescription ()->findTemplate ("WindowComposer"), nullptr);

	UWindowComposerView* view = buildInWindow (controller);
	// The test gives up its own reference here; the context still keeps the composer that the view
	// works with.
	controller->release ();
	ASSERT_EQ (view->countSubviews (), 1);
	UView* top = view->getFirstSubview ();
	ASSERT_TRUE (top->isKindOf ("UExtensibleView"));
	EXPECT_EQ (top->getFrame ().rect, Rect (0, 0, 400, 300));
	EXPECT_EQ (top->getAttachment (), uint32 (UView::kAttachAll));
	auto* docked = static_cast<UExtensibleView*> (top);
	// In the docked pair the base view holds the centre and the extension holds the part at the
	// side.
	ASSERT_NE (docked->getBaseView (), nullptr);
	EXPECT_EQ (partMark (docked->getBaseView ()), kCentreMark);
	ASSERT_NE (docked->getExtension (), nullptr) << "shown by default";
	EXPECT_EQ (partMark (docked->getExtension ()), kFilesMark);

	// Attached again: not built again.
	window->removeView (view);
	window->addView (view);
	EXPECT_EQ (view->getFirstSubview (), top);
}

TEST_F (WindowComposerTest, ValuesAreNumberedPerSideAmongTheSwitchableParts)
{
	UWindowComposerDescription* description =
	    compose ("<windowcomposeritem name=\"Centre\" location=\"center\" style=\"optional\"/>"
	             "<windowcomposeritem name=\"Files\" location=\"top\" style=\"optional\"/>"
	             "<windowcomposeritem name=\"Tools\" location=\"top\"/>"
	             "<windowcomposeritem name=\"Props\" location=\"top\" style=\"optional\"/>"
	             "<windowcomposeritem name=\"Files\" location=\"bottom\" style=\"optional\"/>"
	             "<windowcomposeritem name=\"Tools\" location=\"top|left\" style=\"optional\"/>"
	             "<windowcomposeritem name=\"Props\" location=\"inner\" style=\"optional\"/>");
	ASSERT_NE (description, nullptr);
	auto* controller = new UWindowComposerController (description, context);
	// Counting starts at 0 on each side and skips parts that cannot be switched: Tools at the top
	// is not optional, so Props after it becomes top1. The centre, the part on two sides and the
	// one that is only inner get no values, although they are marked optional.
	EXPECT_EQ (valueNames (controller), (std::vector<std::string> {"show-top0", "title-top0", "show-top1", "title-top1",
	                                                               "show-bottom0", "title-bottom0"}));
	EXPECT_STREQ (description->getItem (3)->showName.text8 (), "show-top1");
	for (int32 i : {0, 2, 5, 6})
		EXPECT_TRUE (description->getItem (i)->showName.isEmpty ()) << "item " << i;

	// The part on two sides is left out of the build: the centre wraps in
	// the three one-sided parts only.
	UWindowComposerView* view = buildInWindow (controller);
	controller->release ();
	int32 wrappers = 0;
	for (UView* current = view->getFirstSubview (); current && current->isKindOf ("UExtensibleView");
	     current = static_cast<UExtensibleView*> (current)->getBaseView ())
		wrappers++;
	// The four are Files, Tools and Props at the top and Files at the bottom; a part need not be
	// optional to wrap the centre.
	EXPECT_EQ (wrappers, 4);
}

TEST_F (WindowComposerTest, WithoutACentreTheLastListedInnerLeftPartIsTheBase)
{
	UWindowComposerDescription* description =
	    compose ("<windowcomposeritem name=\"Tools\" location=\"left|inner\"/>"
	             "<windowcomposeritem name=\"Missing\" location=\"right\"/>"
	             "<windowcomposeritem name=\"Files\" location=\"left|inner\"/>"
	             "<windowcomposeritem name=\"Props\" location=\"right\"/>");
	ASSERT_NE (description, nullptr);
	auto* controller = new UWindowComposerController (description, context);
	UWindowComposerView* view = buildInWindow (controller);
	controller->release ();

	// Props wraps Tools, which wraps Files; the missing template is skipped.
	UView* current = view->getFirstSubview ();
	// Follows the base views inwards until one is not a wrapper: that is the view all the others
	// were put around.
	while (current && current->isKindOf ("UExtensibleView"))
		current = static_cast<UExtensibleView*> (current)->getBaseView ();
	ASSERT_NE (current, nullptr);
	EXPECT_EQ (partMark (current), kFilesMark);
	std::vector<int32> extensions;
	for (UView* v = view->getFirstSubview (); v && v->isKindOf ("UExtensibleView");
	     v = static_cast<UExtensibleView*> (v)->getBaseView ())
		extensions.push_back (partMark (static_cast<UExtensibleView*> (v)->getExtension ()));
	// Listed from the outside in: 73 is Props and 72 is Tools. Files, with 71, is missing because
	// it is the base and no extension.
	EXPECT_EQ (extensions, (std::vector<int32> {73, 72}));
}

// The bit 0x400 is in all results. kSizable adds 0x4001, kResize 0x4 and kAttachInvert 0x2; top
// gives 0x8, bottom 0x10 and right 0x40, while left with kOptional adds 0x20 and 0x200 together.
// For a bottom part with kResize and kAttachInvert that makes 0x10, 0x6 and 0x400. Two sides at
// once, or the centre, leave only 0x400, and even kOptional then adds nothing.
TEST (UWindowComposerController, TheExtensibleStyleComposesSideSizeAndResizeBits)
{
	struct Case
	{
		uint32 location;
		uint32 style;
		uint32 expected;
	};
	using Item = UWindowComposerItem;
	const Case cases[] = {
	    {Item::kLeft, Item::kOptional | Item::kSizable, 0x4001 | 0x200 | 0x20 | 0x400},
	    {Item::kTop, Item::kSizable, 0x4001 | 0x8 | 0x400},
	    {Item::kRight | Item::kInner, Item::kResize, 0x40 | 0x4 | 0x400},
	    {Item::kBottom, Item::kResize | Item::kAttachInvert, 0x10 | 0x6 | 0x400},
	    {Item::kBottom, Item::kAttachInvert, 0x10 | 0x2 | 0x400},
	    {Item::kTop | Item::kLeft, Item::kOptional, 0x400},
	    {Item::kCenter, 0, 0x400},
	};
	for (const Case& c : cases)
	{
		auto* item = new UWindowComposerItem;
		item->location = c.location;
		item->style = c.style;
		EXPECT_EQ (UWindowComposerController::getExtensibleStyle (*item), c.expected)
		    << "location " << c.location << " style " << c.style;
		item->release ();
	}
}

TEST_F (WindowComposerTest, SwitchingOnePartOfAnExclusiveGroupOnSwitchesTheOthersOff)
{
	UWindowComposerDescription* description =
	    compose ("<windowcomposeritem name=\"Files\" location=\"left\" style=\"optional|default-show\" "
	             "exclusive=\"panels\"/>"
	             "<windowcomposeritem name=\"Tools\" location=\"left\" style=\"optional\" exclusive=\"panels\"/>"
	             "<windowcomposeritem name=\"Props\" location=\"right\" style=\"optional|default-show\" "
	             "exclusive=\"Panels\"/>");
	ASSERT_NE (description, nullptr);
	auto* controller = new UWindowComposerController (description, context);
	UValue* files = controller->getValue ("show-left0");
	UValue* tools = controller->getValue ("show-left1");
	UValue* props = controller->getValue ("show-right0");
	ASSERT_TRUE (files && tools && props);
	// Changes still waiting from the making of the controller are delivered first, so that the
	// next flush carries only the switch under test.
	deliverChanges ();

	tools->setIntValue (1);
	deliverChanges ();
	EXPECT_EQ (files->getIntValue (), 0);
	EXPECT_EQ (tools->getIntValue (), 1);
	EXPECT_EQ (props->getIntValue (), 1) << "another group, by case";

	// The rule works one way: switching a part off does not bring back the one it replaced, and a
	// group may have no part shown.
	tools->setIntValue (0);
	deliverChanges ();
	EXPECT_EQ (files->getIntValue (), 0);
	EXPECT_EQ (props->getIntValue (), 1);

	// A value that outlives the controller (a check box may hold it) is left
	// without the controller as its dependent.
	controller->release ();
	// Made without a context, so the release below drops the last reference to the controller,
	// while the extra reference keeps its value alive.
	auto* lone = new UWindowComposerController (description, nullptr);
	UValue* kept = lone->getValue ("show-left0");
	kept->addRef ();
	lone->release ();
	// kResultFalse says that no dependent was there to be told. Had the controller stayed
	// registered, this update would have called an object that is gone.
	EXPECT_EQ (UpdateHandler::instance ()->triggerUpdates (static_cast<FObject*> (kept), UValue::kChanged), kResultFalse);
	kept->release ();
}

TEST_F (WindowComposerTest, TheChoiceIsStoredUnderTheStorageIdentifierAndComesBack)
{
	const std::string items = "<windowcomposeritem name=\"Files\" location=\"left\" style=\"optional|default-show\"/>"
	                          "<windowcomposeritem name=\"Tools\" location=\"bottom\" style=\"optional\"/>";
	// The choice goes against the default-show of Files, so the 0 read back later can only come
	// from the storage. The first controller is released before the second is made, which leaves
	// the storage as the only link between them.
	auto* first = new UWindowComposerController (compose (items, "ComposerTest"), nullptr);
	first->getValue ("show-left0")->setIntValue (0);
	first->getValue ("show-bottom0")->setIntValue (1);
	first->release ();

	// The items are parsed again, so the choice cannot have travelled in the description; the
	// shared identifier alone connects the two.
	auto* second = new UWindowComposerController (compose (items, "ComposerTest"), nullptr);
	EXPECT_EQ (second->getValue ("show-left0")->getIntValue (), 0);
	EXPECT_EQ (second->getValue ("show-bottom0")->getIntValue (), 1);
	second->release ();

	// Without an identifier nothing is stored or restored.
	auto* loose = new UWindowComposerController (compose (items), nullptr);
	// The default of 1 is back, although 0 has been stored for the same items under the other
	// identifier.
	EXPECT_EQ (loose->getValue ("show-left0")->getIntValue (), 1);
	loose->release ();
}

TEST_F (WindowComposerTest, TheStateInterfaceTakesOnlyAttributes)
{
	const uint8 expectedId[16] = {0x37, 0x46, 0x1A, 0xBA, 0x9F, 0x3C, 0xD0, 0x46,
	                              0xA6, 0x5D, 0xBA, 0x0E, 0xB8, 0x5D, 0xA8, 0x29};
	EXPECT_TRUE (IPersistentState::iid == expectedId);

	auto* controller = new UWindowComposerController (
	    compose ("<windowcomposeritem name=\"Files\" location=\"right\" style=\"optional\"/>"), nullptr);
	IPersistentState* state = nullptr;
	// The interface obtained here counts as a reference of its own and is released separately from
	// the controller at the end.
	ASSERT_EQ (controller->queryInterface (IPersistentState::iid, reinterpret_cast<void**> (&state)), kResultOk);
	ASSERT_NE (state, nullptr);
	EXPECT_EQ (state->reserved (), kNotImplemented);

	// A valid object of the wrong class: it must be refused for its type, while the null further
	// down is refused for being nothing. Both give kInvalidArgument.
	auto* text = new CmString ("not attributes");
	EXPECT_EQ (state->storeState (static_cast<FObject*> (text)), kInvalidArgument);
	EXPECT_EQ (state->restoreState (static_cast<FObject*> (text)), kInvalidArgument);
	EXPECT_EQ (state->storeState (nullptr), kInvalidArgument);
	text->release ();

	auto* attributes = new FAttributes;
	// Set to 1 so that the stored number is seen to come from the value.
	controller->getValue ("show-right0")->setIntValue (1);
	EXPECT_EQ (state->storeState (static_cast<FObject*> (attributes)), kResultOk);
	int32 stored = -1;
	EXPECT_TRUE (attributes->getLong ("show-right0", stored));
	EXPECT_EQ (stored, 1);
	// The attributes now disagree with the value, which is still 1, so the 0 found after
	// restoreState shows that the value was really written.
	attributes->setInt64 ("show-right0", 0);
	EXPECT_EQ (state->restoreState (static_cast<FObject*> (attributes)), kResultOk);
	EXPECT_EQ (controller->getValue ("show-right0")->getIntValue (), 0);
	attributes->release ();

	state->release ();
	controller->release ();
}
