/*
 * Checks how a view made of a base view and a removable extension divides its area, grows, and
 * returns to its former layout. The fixture makes the view retracted, gives it a builder with a
 * known extension size, puts it in an open window and only then extends it. The tests read back
 * the frames after extending, dragging the separator, retracting or cloning. A marked view inside
 * the extension shows whether inner state outlives the extension that held it.
 */
#include "gui/views/uextensibleview.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "gui/app/icontroller.h"
#include "gui/app/uvalue.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/useparatorview.h"

#include "viewtesting.h"

#include <string>
#include <vector>

namespace {

// Inner state an extension's subview stores.
class MarkedView: public UView
{
public:
	MarkedView () : UView (URect (5, 5, 20, 20), nullptr) { setSaveState (true); }
	// Written and read under the same key. The number goes in as 64 bits and comes back as 32,
	// which is enough for the small marks used here.
	bool storeAttributes (FAttributes* a) override { return a->setInt64 ("Mark", mark); }
	bool restoreAttributes (FAttributes* a) override { return a->getInt32 ("Mark", mark); }
	int32 mark = 0;
};

// Builds an extension of the set size, with one inner view whose state the
// extensible view is to keep.
class ExtensionBuilder: public UIWizard
{
public:
	UView* createViewFromTemplate (const char8*, IController*, int32) override
	{
		UView* view = new UView (URect (0, 0, size.point.x, size.point.y), nullptr);
		// Each build brings a new inner view with mark 0, so another number found after extending
		// again must have been restored.
		view->addView (new MarkedView);
		return view;
	}
	// Wider than the default view of 200 on purpose, so that without resizing the extension has to
	// be cut.
	UPoint size {250, 100};
};

class NotedController: public FObject, public IController
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		return 0;
	}
	std::vector<std::string> messages;
};

class ExtensibleViewTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		builder = new ExtensionBuilder;
		value = new UIntValue (0, 1);
		window = new OpenedTestWindow;
	}
	void TearDown () override
	{
		// The window goes first, because its views use the value and the builder.
		window->release ();
		value->release ();
		builder->release ();
	}
	// Made retracted, with the test's builder, then switched on.
	UExtensibleView* make (uint32 style, const Rect& r = Rect (0, 0, 200, 100))
	{
		auto* view = new UExtensibleView (URect (r), value, style, plainView (Rect (0, 0, r.getWidth (), r.getHeight ())),
		                                  &controller, "ext", -1, -1, 5);
		view->setBuilder (builder);
		window->addView (view);
		// Extending asks the builder for the extension, so this has to follow setBuilder.
		view->extend ();
		return view;
	}

	ExtensionBuilder* builder = nullptr;
	UIntValue* value = nullptr;
	OpenedTestWindow* window = nullptr;
	NotedController controller;
};

} // namespace

TEST_F (ExtensibleViewTest, AnExtensionTooWideIsCutSoTheBaseViewKeepsTenPixels)
{
	UExtensibleView* view = make (UExtensibleView::kLeft);
	ASSERT_NE (view->getExtension (), nullptr);
	// The extension wants 250, but the view has 200 and the base view keeps 10, which leaves 190.
	// The base view moves to the right of it, from 190 to 200.
	EXPECT_EQ (frameOf (view->getExtension ()), Rect (0, 0, 190, 100));
	EXPECT_EQ (frameOf (view->getBaseView ()), Rect (190, 0, 200, 100));
	EXPECT_EQ (frameOf (view), Rect (0, 0, 200, 100));
	ASSERT_EQ (controller.messages.size (), 1u);
	EXPECT_EQ (controller.messages[0], "View Added");

	view->retract ();
	EXPECT_EQ (view->getExtension (), nullptr);
	EXPECT_EQ (frameOf (view->getBaseView ()), Rect (0, 0, 200, 100));
	EXPECT_EQ (controller.messages.back (), "Reset State");
}

TEST_F (ExtensibleViewTest, WithResizeTheViewGrowsByTheExtensionAndShrinksBack)
{
	UExtensibleView* view = make (UExtensibleView::kRight | UExtensibleView::kResize);
	// Here the view grows by the full 250 to 450, so nothing is cut and the base view keeps its
	// 200.
	EXPECT_EQ (frameOf (view), Rect (0, 0, 450, 100));
	EXPECT_EQ (frameOf (view->getBaseView ()), Rect (0, 0, 200, 100));
	EXPECT_EQ (frameOf (view->getExtension ()), Rect (200, 0, 450, 100));
	view->retract ();
	EXPECT_EQ (frameOf (view), Rect (0, 0, 200, 100));
	EXPECT_EQ (frameOf (view->getBaseView ()), Rect (0, 0, 200, 100));
}

TEST_F (ExtensibleViewTest, ResetSeparatorRestoresTheExtentWhenAdded)
{
	// Small enough to fit into the 300 x 200 view on each side, so the first extent is not the
	// product of a cut.
	builder->size = UPoint (100, 60);
	const struct
	{
		uint32 side;
		int32 drag;
	} cases[] = {
	    {UExtensibleView::kRight, 30}, {UExtensibleView::kBottom, -20},
	    // Reversed for these sides so that the reset restores here too.
	    {UExtensibleView::kLeft, 30}, {UExtensibleView::kTop, 20},
	};
	for (const auto& c : cases)
	{
		UExtensibleView* view = make (c.side | UExtensibleView::kSeparator | UExtensibleView::kResetSeparator,
		                              Rect (0, 0, 300, 200));
		USeparatorView* separator = view->getSeparator ();
		ASSERT_NE (separator, nullptr);
		// An extension at the left or right changes in width, one at the top or bottom in height;
		// the other dimension would not show the drag.
		const bool wide = (c.side & (UExtensibleView::kLeft | UExtensibleView::kRight)) != 0;
		auto extent = [&] {
			const Rect r = frameOf (view->getExtension ());
			return wide ? r.getWidth () : r.getHeight ();
		};
		const int32 added = extent ();
		separator->moveBy (c.drag, true);
		EXPECT_NE (extent (), added);
		FMessage message ("Reset Position");
		message.setObject ("Separator", separator, false);
		// The message names the separator it is about, and the result 1 says that the view handled
		// it.
		EXPECT_EQ (view->handleMessage (&message), 1);
		EXPECT_EQ (extent (), added) << c.side;
		window->removeView (view);
		view->release ();
	}
}

TEST_F (ExtensibleViewTest, RememberedFramesAndInnerStateComeBack)
{
	UExtensibleView* view = make (UExtensibleView::kRight | UExtensibleView::kSeparator |
	                              UExtensibleView::kRememberExtension | UExtensibleView::kFullSeparator,
	                              Rect (0, 0, 400, 100));
	USeparatorView* separator = view->getSeparator ();
	ASSERT_NE (separator, nullptr);
	// Moves the layout away from its first state, so the comparison below cannot pass by merely
	// extending afresh.
	separator->moveBy (-40, true);
	const Rect base = frameOf (view->getBaseView ());
	const Rect extension = frameOf (view->getExtension ());
	static_cast<MarkedView*> (view->getExtension ()->getFirstSubview ())->mark = 7;

	view->retract ();
	// Retracting destroyed the old extension. This builds a new one, which must receive the
	// remembered frames and the stored mark of 7.
	view->extend ();
	EXPECT_EQ (frameOf (view->getBaseView ()), base);
	EXPECT_EQ (frameOf (view->getExtension ()), extension);
	EXPECT_EQ (static_cast<MarkedView*> (view->getExtension ()->getFirstSubview ())->mark, 7);
}

TEST_F (ExtensibleViewTest, ACopyRefersToItsOwnViews)
{
	UExtensibleView* view = make (UExtensibleView::kLeft);
	auto* copy = static_cast<UExtensibleView*> (view->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_NE (copy->getBaseView (), view->getBaseView ());
	if (copy->getBaseView ())
		EXPECT_EQ (copy->getBaseView ()->getParent (), copy);
	// The source is extended, but its extension does not pass to the copy.
	EXPECT_EQ (copy->getExtension (), nullptr);
	// The copied base view keeps the narrow place beside the source's extension, from 190 to 200.
	EXPECT_EQ (frameOf (copy->getBaseView ()), frameOf (view->getBaseView ()));
	copy->release ();
}
