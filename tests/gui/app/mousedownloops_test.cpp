// The loops that follow the mouse while its button is down end when the
// button is up, though the window's state still says down (the release went
// to another window and never reached the thread).

#include "gui/app/uvalue.h"
#include "gui/controls/ubitmapscrollbar.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/udrawnscale.h"
#include "gui/controls/urangeslider.h"
#include "gui/controls/uringknob.h"
#include "gui/controls/uscrollbar.h"
#include "gui/controls/uslider.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ucolumnview.h"
#include "gui/views/uscrolldisplay.h"
#include "windowtesting.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace mousedownloops_test {

// A window whose state says the button is down for its first kDown answers,
// with the pointer a little further right at each reading.
class StuckButtonWindow: public TestWindow
{
public:
	// The limit makes a loop that trusts only this window end after 30 answers, so a failing case
	// shows as a wrong count and not as a hang.
	static constexpr int kDown = 30;
	// Counts the "down" answers only; the test sets it back to 0 before each case, while x runs on
	// from case to case.
	int downAnswers = 0;
	int32 x = 50;

	uint16 getMouseButtons () override
	{
		if (downAnswers >= kDown)
			return 0;
		downAnswers++;
		return 1;
	}
	bool getMousePosition (UPoint& where) override
	{
		// The first reading gives 53, the next 56, so a loop that waits for movement gets it at
		// each look.
		x += 3;
		where = UPoint (x, 10);
		return true;
	}
};

// A ticker whose press is always a drag: its drag loop runs as it is.
class DraggedTicker: public UScrollDisplay
{
public:
	using UScrollDisplay::UScrollDisplay;
	bool isDragStarted () override { return true; }
};

class MouseDownLoopTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		gController->setModifiers (0);
		window = new StuckButtonWindow;
		window->setFrame (URect (0, 0, 400, 300), false);
	}
	void TearDown () override
	{
		// The window goes first because its views use the kept values, bitmaps and column lists.
		window->release ();
		for (CmObject* object : kept)
			object->release ();
		WindowWorldTest::TearDown ();
	}
	// Holds the reference from new until TearDown and hands the object back with its own type, so
	// that it can be passed on in the same expression.
	template <class T>
	T* keep (T* object)
	{
		kept.push_back (object);
		return object;
	}
	template <class T>
	T* place (T* view)
	{
		window->addView (view);
		return view;
	}
	UValue* floatValue (float v)
	{
		auto* value = keep (new UFloatDefValue (0.f, 1.f, 0.5f));
		value->setFloatValue (v);
		return value;
	}
	UIntValue* intValue (int32 v)
	{
		auto* value = keep (new UIntValue (0, 100));
		value->setIntValue (v);
		return value;
	}
	// Bitmaps for the scroll bar's 16 parts: arrows 16 x 32, the rest 16 x 8.
	UBitmapCollection* scrollParts ()
	{
		auto* collection = keep (new UBitmapCollection);
		for (int32 i = 0; i < 16; i++)
		{
			// Parts 6 to 11, 14 and 15 are horizontal, with the length as their width: part 6 is
			// 32 x 16 where part 0 is 16 x 32.
			bool horizontal = (i >= 6 && i <= 11) || i >= 14;
			// Parts 4, 5, 10 and 11 are only 4 long.
			int32 along = i <= 1 || i == 6 || i == 7 ? 32 : (i == 4 || i == 5 || i == 10 || i == 11 ? 4 : 8);
			collection->add (horizontal ? new UBitmap (UPoint (along, 16)) : new UBitmap (UPoint (16, along)), "");
		}
		return collection;
	}
	// The first column ends at x = 100, and the resize case presses just beside that edge; the
	// flags decide whether columns can be moved, resized or both.
	UColumnView* header (uint16 flags)
	{
		auto* list = keep (new UColumnList (flags));
		list->addColumn (100, u"a", 10);
		list->addColumn (50, u"b", 10);
		auto* client = place (new UView (URect (0, 20, 400, 200), nullptr));
		return place (new UColumnView (URect (0, 0, 400, 20), list, client));
	}

	StuckButtonWindow* window = nullptr;
	std::vector<CmObject*> kept;
};

TEST_F (MouseDownLoopTest, EachLoopEndsAtItsFirstLookWhenTheButtonIsUp)
{
	// Asks for the real button, not the window's: the top bit says that it is down now. The loops
	// are to end by this state, so a button held on the machine would spoil the test.
	ASSERT_EQ (GetAsyncKeyState (VK_LBUTTON) & 0x8000, 0) << "no button held";
	struct Case
	{
		const char* loop;
		// The views are made inside the function, so they come into being only after the case
		// before has been cleared away.
		std::function<void ()> press;
	};
	const Case cases[] = {
	    {"check box",
	     [this] {
		     place (new UCustomCheckBox (URect (10, 10, 100, 30), intValue (0), "Box"))->mouseDown (UPoint (5, 5));
	     }},
	    {"ring knob",
	     [this] {
		     auto* knob = place (new URingKnob (URect (0, 0, 100, 100), floatValue (0.5f), floatValue (0.25f),
		                                          floatValue (0.75f), nullptr, 0, nullptr, nullptr, nullptr, nullptr));
		     knob->mouseDown (UPoint (50, 5));
	     }},
	    {"drawn scale",
	     [this] {
		     place (new UDrawnScale (URect (0, 0, 100, 20), intValue (50), UDrawnScale::kManipulate))
		         ->mouseDown (UPoint (50, 10));
	     }},
	    {"range slider",
	     [this] {
		     auto* range = place (new URangeSliderView (URect (0, 0, 200, 20), 0, intValue (25), nullptr, nullptr,
		                                                  intValue (75), nullptr, UPoint ()));
		     // The values 25 and 75 of 0 to 100 lie near 50 and 150 on a width of 200, so x = 100
		     // is between the handles and the press is for the range itself.
		     range->mouseDown (UPoint (100, 10));
	     }},
	    {"bitmap scroll bar's thumb",
	     [this] {
		     auto* value = new UScrollValue;
		     value->setMaxValue (1000);
		     value->setPageSize (100);
		     auto* bar = place (new UBitmapScrollBar (URect (10, 10, 26, 210), scrollParts (),
		                                                UBitmapScrollBar::kVertical, value, true, 2, 0));
		     // The bar still works with the value after this, so it must hold a reference of its
		     // own.
		     value->release ();
		     bar->mouseDown (UPoint (8, 20));
	     }},
	    {"column view's resize",
	     [this] {
		     UColumnView* view = header (UColumnList::kMove | UColumnList::kSize);
		     // The move comes before the press, as with a real mouse, so the view can find the
		     // column edge under the pointer first.
		     view->onMouseMove (UPoint (101, 5));
		     view->mouseDown (UPoint (101, 5));
	     }},
	    {"column view's move",
	     [this] {
		     UColumnView* view = header (UColumnList::kMove);
		     // Without kSize and in the middle of the first column, the press is for moving the
		     // column.
		     view->onMouseMove (UPoint (50, 5));
		     view->mouseDown (UPoint (50, 5));
	     }},
	    {"slider in message-loop mode (the knob's pop-up slider)",
	     [this] {
		     auto* slider = place (new USlider (URect (0, 0, 200, 20), USlider::kHorizontal, floatValue (0.5f)));
		     slider->setMessageLoop (true);
		     slider->mouseDown (UPoint (100, 10));
	     }},
	    {"range slider's first handle",
	     [this] {
		     auto* range = place (new URangeSliderView (URect (0, 0, 200, 20), 0, intValue (25), nullptr, nullptr,
		                                                  intValue (75), nullptr, UPoint ()));
		     range->getSlider1 ()->mouseDown (UPoint (50, 10));
	     }},
	    {"range slider's second handle",
	     [this] {
		     auto* range = place (new URangeSliderView (URect (0, 0, 200, 20), 0, intValue (25), nullptr, nullptr,
		                                                  intValue (75), nullptr, UPoint ()));
		     range->getSlider2 ()->mouseDown (UPoint (150, 10));
	     }},
	    {"scroll display's drag",
	     [this] {
		     place (new DraggedTicker (URect (0, 0, 100, 20), nullptr, 0, nullptr, nullptr, "ticker", 0))
		         ->mouseDown (UPoint (10, 10));
	     }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.loop);
		window->removeAllViews ();
		window->downAnswers = 0;
		c.press ();
		// Without this check a press that starts no loop would pass.
		EXPECT_GT (window->downAnswers, 0) << "the loop never asked";
		// A loop that went by the window's state alone would come to 30.
		EXPECT_LE (window->downAnswers, 2) << "the loop went on with the button up";
	}
}

} // namespace mousedownloops_test
