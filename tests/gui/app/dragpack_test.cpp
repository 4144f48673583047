// The drag pack's rules: constraining, which view is the target, overlay
// windows, auto-scrolling, the observers, the feedback and the observer view.

#include "dragtesting.h"
#include "foreigndata.h"

#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "gui/app/icontroller.h"
#include "gui/app/udatacontainer.h"
#include "gui/app/udragfeedback.h"
#include "gui/app/zlmrdataobject.h"
#include "gui/draw/uscheme.h"
#include "gui/views/uscrollview.h"

using namespace dragtesting;

namespace dragpack_test {

// The destructor body hides the window before the member itself is destroyed. Views added here are
// not released by the tests while they stay in the window; a test that takes one out with
// removeView releases it itself.
struct Scene
{
	explicit Scene (const URect& frame) : window (frame) {}
	~Scene () { window.hide (); }
	// Without a parent the view goes straight into the window. The raw pointer comes back so that
	// the test can set the view's answers before the drag and read its log afterwards.
	DragView* add (const URect& frame, const char8* name, UView* parent = nullptr)
	{
		auto* view = new DragView (frame, name);
		(parent ? parent : &window)->addView (view);
		return view;
	}
	// True only when there is a native window too, because the drags find their drop target
	// through the native handle.
	bool show () { return window.show () && window.getNativeHandle (); }
	DragWindow window;
};

// The container is handed out as created, without a release here; the callers pass it straight on
// to a pack and do not release it either.
IDataSource* textData (const char16* text)
{
	IDataContainer* container = createDataContainer ();
	container->setText (String (text));
	return container;
}

// An internal drag from start over the steps; its pack goes when it ends.
int32 runInternalDrag (UView* source, uint16 options, std::vector<Step> steps)
{
	auto* item = new CmString (u"item");
	auto* pack = new UDragPack (item, source, options);
	item->release ();
	// The inner block ends the script before the pack is released: its destructor takes the step
	// callback out of the drag loop and lets go of Escape if the steps ran out.
	int32 result;
	{
		DragScript script (std::move (steps));
		result = pack->startDrag (nullptr, nullptr);
	}
	pack->release ();
	return result;
}

// Key and movement share one step, key first, so the drag loop meets the new position with the
// modifier already down.
Step pressCtrlAndMoveTo (POINT p)
{
	return [p] {
		testing_::pressKey (VK_CONTROL);
		testing_::moveMouseTo (p.x, p.y);
	};
}

Step releaseCtrlAndMoveTo (POINT p)
{
	return [p] {
		testing_::releaseKey (VK_CONTROL);
		testing_::moveMouseTo (p.x, p.y);
	};
}

// A step that moves nothing. As the loop takes one step per turn, the check runs in the turn after
// the move it judges.
Step check (std::function<void ()> f)
{
	return f;
}

// Ends a drag with a drop. Without it the script would run out of steps and cancel with Escape
// instead.
Step releaseLeft ()
{
	return [] { testing_::releaseMouseButton (testing_::MouseButton::left); };
}

// Logs what an observer is told.
class LogObserver: public FObject, public IDragObserver
{
public:
	// Reference counting goes to FObject, so the object has one count whichever base it is reached
	// through.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	// The kind of pack goes into the logged word, so comparing the log also checks what the
	// observer was handed.
	void dragStarted (UDragPack* pack) override { log.push_back (pack->isExternal () ? "started external" : "started"); }
	void dragFinished (UDragPack*) override { log.push_back ("finished"); }
	void dragPackChanged (UDragPack*) override { log.push_back ("changed"); }
	std::vector<std::string> log;
};

// The listener of an observer view: logs the messages and answers as set.
class DragListener: public FObject, public IController
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	// A message without its view adds an extra entry, which makes an exact comparison of the log
	// fail. The position is optional: a message without one leaves lastPos at the previous value.
	int32 notify (FMessage* message) override
	{
		log.push_back (message->getMessageID ());
		if (message->getObject ("GDOVView") == nullptr)
			log.push_back ("no view");
		if (auto* where = static_cast<UPoint*> (message->getObject ("GDOVDragPos")))
			lastPos = where->point;
		return answer;
	}
	std::vector<std::string> log;
	// Given back for every message, whatever it is; the tests here leave it at 1, with which the
	// observer view takes the data.
	int32 answer = 1;
	Point lastPos;
};

} // namespace dragpack_test

using namespace dragpack_test;

// With Ctrl held, the larger part of the first movement picks the axis that stays free, and the
// other coordinate keeps the value it had at the press. The lock lasts until Ctrl is released.
TEST_F (DragWorldTest, TheConstrainModifierLocksTheAxisOfTheFirstMovement)
{
	Scene scene (URect (100, 100, 500, 400));
	DragView* sourceView = scene.add (URect (0, 0, 300, 250), "source");
	ASSERT_TRUE (scene.show ());
	const uint16 both = UDragPack::kOptionConstrainVertical | UDragPack::kOptionConstrainHorizontal;
	// Offsets count from the press at (50, 50) in the view, so a free move by (10, 3) is seen as
	// (60, 53) and one locked horizontally as (60, 50).
	auto at = [&] (int32 dx, int32 dy) { return sourceView->screenPoint (50 + dx, 50 + dy); };

	// The press has to come before the pack is made, since it records the mouse event the drag
	// starts from.
	pressAt (at (0, 0));
	// The move to (10, 20) alone would favour the vertical axis, yet y stays 50 because the lock
	// was taken at (10, 3). After Ctrl went up and down again, (14, 25) has the larger dy, so x
	// returns to the start's 50 and y becomes 75.
	runInternalDrag (sourceView, both,
	                 {pressCtrlAndMoveTo (at (10, 3)),
	                  check ([&] { EXPECT_EQ (sourceView->lastInside, Point (60, 50)) << "|dx| > |dy|: horizontal"; }),
	                  moveTo (at (10, 20)),
	                  check ([&] { EXPECT_EQ (sourceView->lastInside, Point (60, 50)) << "the lock stays"; }),
	                  releaseCtrlAndMoveTo (at (12, 20)),
	                  check ([&] { EXPECT_EQ (sourceView->lastInside, Point (62, 70)) << "released: free"; }),
	                  pressCtrlAndMoveTo (at (14, 25)),
	                  check ([&] { EXPECT_EQ (sourceView->lastInside, Point (50, 75)) << "decided anew: vertical"; }),
	                  releaseLeft ()});
	// The script lets go of Escape only, so Ctrl would still be down in the next drag.
	testing_::releaseKey (VK_CONTROL);

	pressAt (at (0, 0));
	// With dx = dy = 6 neither is larger, and the vertical axis wins: x stays 50, y becomes 56.
	runInternalDrag (sourceView, both,
	                 {pressCtrlAndMoveTo (at (6, 6)),
	                  check ([&] { EXPECT_EQ (sourceView->lastInside, Point (50, 56)) << "a tie locks vertically"; }),
	                  releaseLeft ()});
	testing_::releaseKey (VK_CONTROL);

	pressAt (at (0, 0));
	runInternalDrag (sourceView, both,
	                 {moveTo (at (10, 3)),
	                  check ([&] { EXPECT_EQ (sourceView->lastInside, Point (60, 53)) << "no modifier, no lock"; }),
	                  releaseLeft ()});
}

TEST_F (DragWorldTest, AnotherTargetIsConstrainedOnlyWhenItAllowsIt)
{
	Scene scene (URect (100, 100, 500, 400));
	DragView* sourceView = scene.add (URect (0, 0, 100, 100), "source");
	// The source turns the drag down on entry, which leaves the other view as the one that takes
	// it.
	sourceView->enterAnswer = false;
	DragView* other = scene.add (URect (120, 0, 380, 250), "other");
	ASSERT_TRUE (scene.show ());
	const uint16 both = UDragPack::kOptionConstrainVertical | UDragPack::kOptionConstrainHorizontal;
	POINT start = sourceView->screenPoint (50, 50);
	for (bool allowed : {false, true})
	{
		// The view gives this as its answer to the "AllowDragConstrain" message; both passes make
		// the same moves, so only this answer can change the result.
		other->allowConstrain = allowed;
		pressAt (start);
		// Entering makes it the target; the next move is constrained.
		runInternalDrag (sourceView, both,
		                 {pressCtrlAndMoveTo (other->screenPoint (40, 60)), moveTo (other->screenPoint (41, 61)),
		                  releaseLeft ()});
		testing_::releaseKey (VK_CONTROL);
		// Locked horizontally, y stays at the start's.
		UPoint startInOther (start.x, start.y);
		// The source and the other view both begin at the window's top, so the start's y is 50
		// here as well. The last move is 111 to the right and 11 down from the start, hence
		// horizontal: (41, 50) when allowed, (41, 61) when not.
		other->screenToLocal (startInOther);
		EXPECT_EQ (other->lastInside, allowed ? Point (41, startInOther.point.y) : Point (41, 61)) << allowed;
	}
}

TEST_F (DragWorldTest, AnEnteredViewThatRefusesTheDataStaysTargetAndIsAskedOnEveryMove)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* back = scene.add (URect (10, 10, 200, 150), "back");
	DragView* refuser = scene.add (URect (20, 20, 120, 120), "refuser");
	// The view still says yes to entering and no only to the data, which are two separate
	// questions.
	refuser->insideAnswer = false;
	ASSERT_TRUE (scene.show ());
	// Calling the native drop target directly, without OLE's loop, lets the test look at the pack
	// after every single call.
	IDropTarget* target = testing_::dropTargetOf (scene.window.getNativeHandle ());
	ASSERT_NE (target, nullptr);
	auto* data = new ForeignData ({{CF_UNICODETEXT, wideBlock (u"x")}});

	POINT p = refuser->screenPoint (10, 10);
	DWORD effect = DROPEFFECT_COPY;
	ASSERT_EQ (target->DragEnter (data, MK_LBUTTON, POINTL {p.x, p.y}, &effect), S_OK);
	UDragPack* pack = UDragPack::currentPack;
	ASSERT_NE (pack, nullptr);
	EXPECT_EQ (pack->getTarget (), refuser);
	for (int i = 1; i <= 3; i++)
	{
		int asked = refuser->insideCount;
		// The effect is both input and output: it carries the allowed effects in and the chosen
		// one out. After a refusal it holds none, so it has to be set again before each call.
		effect = DROPEFFECT_COPY;
		target->DragOver (MK_LBUTTON, POINTL {p.x + i, p.y}, &effect);
		EXPECT_EQ (refuser->insideCount, asked + 1);
		EXPECT_EQ (pack->getTarget (), refuser);
		EXPECT_FALSE (pack->isAccepted ());
		EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_NONE));
	}
	// The point is (30, 30) in the window and so lies inside this view as well; it would have been
	// a candidate had the search gone on.
	EXPECT_TRUE (back->log.empty ()) << "the view behind was never tried";
	target->DragLeave ();
	EXPECT_EQ (UDragPack::currentPack, nullptr);
	EXPECT_EQ (refuser->log, (std::vector<std::string> {"enter", "leave"}));

	// A disabled view is skipped: the view collected before it is tried.
	refuser->setEnabled (false);
	refuser->log.clear ();
	effect = DROPEFFECT_COPY;
	ASSERT_EQ (target->DragEnter (data, MK_LBUTTON, POINTL {p.x, p.y}, &effect), S_OK);
	EXPECT_EQ (UDragPack::currentPack->getTarget (), back);
	EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_COPY));
	target->DragLeave ();
	// A disabled view is told nothing at all, neither of entering nor of leaving.
	EXPECT_TRUE (refuser->log.empty ());
	target->Release ();
	data->Release ();
}

TEST_F (DragWorldTest, ATargetInAnOverlayOfThePacksWindowStaysWhileTheMouseIsOverIt)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* anchor = scene.add (URect (10, 10, 300, 180), "anchor");
	Scene other (URect (520, 100, 700, 300));
	DragView* elsewhere = other.add (URect (0, 0, 100, 100), "elsewhere");
	ASSERT_TRUE (scene.show ());
	ASSERT_TRUE (other.show ());

	// An overlay window over the anchor view, at screen (150, 150).
	class Overlay: public DragWindow
	{
	public:
		Overlay () : DragWindow (URect (150, 150, 250, 230), kOverlay) {}
		// Sets the parent pointer alone; the overlay is not added to the view as a child.
		void setParentView (UView* view) { parent = view; }
	};
	auto* overlay = new Overlay;
	overlay->setParentView (anchor);
	auto* inOverlay = new DragView (URect (0, 0, 100, 80), "in overlay");
	overlay->addView (inOverlay);

	// Only the overlay's parent differs between the passes: first a view in the window the pack
	// was begun for, then one in the other window.
	for (bool parentInPacksWindow : {true, false})
	{
		UDragPack* pack = UDragPack::beginWindowDrag (textData (u"x"), &scene.window, UPoint ());
		ASSERT_NE (pack, nullptr);
		overlay->setParentView (parentInPacksWindow ? static_cast<UView*> (anchor) : elsewhere);
		// The target is set by hand, without an "enter" in its log, so an empty log after the move
		// means that it was not left.
		pack->setTarget (inOverlay);
		// Screen (160, 160) is inside the overlay's rectangle but also over the anchor view
		// beneath, so keeping the target depends on the overlay being taken into account.
		pack->dragOver (UPoint (160, 160), 0, false);
		EXPECT_EQ (pack->getTarget () == inOverlay, parentInPacksWindow);
		EXPECT_EQ (inOverlay->log.empty (), parentInPacksWindow) << "left with onDragLeave otherwise";
		inOverlay->log.clear ();
		pack->endWindowDrag (UPoint ());
		EXPECT_EQ (UDragPack::currentPack, nullptr);
	}
	// The parent was only lent for the test and is taken back before the overlay goes.
	overlay->setParentView (nullptr);
	overlay->release ();
}

// One point serves both kinds of pack: 22 pixels from the edge is outside the external distance of
// 20 and inside the source's 25, so the same mouse position must scroll in one pass and not in the
// other.
TEST_F (DragWorldTest, AnExternalPackScrollsWithinTwentyPixelsOfTheEdgeASourcesWithinTwentyFive)
{
	UScheme* scheme = new UScheme;
	// The main scheme is shared by the whole program, which is why the test sets it back to null
	// at its end.
	UScheme::setMainScheme (scheme);
	scheme->release ();
	Scene scene (URect (100, 100, 500, 400));
	DragView* sourceView = scene.add (URect (250, 0, 300, 50), "source");
	auto* content = new DragView (URect (0, 0, 1000, 1000), "content");
	auto* scroller = new UScrollView (URect (0, 0, 200, 100), 0, content, 0);
	scene.window.addView (scroller);
	ASSERT_TRUE (scene.show ());

	// 22 pixels above the bottom edge of the scroll view.
	UPoint point (100, 78);
	scroller->localToScreen (point);
	for (bool external : {true, false})
	{
		UDragPack* made = nullptr;
		if (!external)
		{
			pressAt (sourceView->screenPoint (5, 5));
			// With a source's pack already in place, beginWindowDrag returns one that is not
			// external. The cast only picks the constructor, as a bare null would not say which
			// kind of item is meant.
			made = new UDragPack (static_cast<CmObject*> (nullptr), sourceView, 0);
		}
		UDragPack* pack = UDragPack::beginWindowDrag (textData (u"x"), &scene.window, point);
		EXPECT_EQ (pack->isExternal (), external);
		EXPECT_EQ (pack->getScroller ().getDistance (), external ? 20 : 25);
		testing_::moveMouseTo (point.point.x, point.point.y);
		// The mouse as the drop target records it in the window.
		UPoint inWindow (point);
		scene.window.screenToLocal (inWindow);
		scene.window.onMouseEvent (6, inWindow, 1, 0);
		// The first call makes the content view the target. The scroll position is read after it,
		// so that only the second call is measured.
		pack->dragOver (point, 0, false);
		ASSERT_EQ (pack->getTarget (), content);
		int32 before = scroller->getVScrollPosition ();
		pack->dragOver (point, 0, false);
		// Compares two truths: the position must have changed for a source's pack and must not
		// have for an external one.
		EXPECT_EQ (scroller->getVScrollPosition () != before, !external) << (external ? "external" : "source");
		pack->endWindowDrag (point);
		// The test holds its own reference to the pack it made, and gives it up before checking
		// that no pack is current.
		if (made)
			made->release ();
		EXPECT_EQ (UDragPack::currentPack, nullptr);
	}
	scene.window.removeAllViews ();
	UScheme::setMainScheme (nullptr);
}

TEST_F (DragWorldTest, ObserversAreToldOfWindowDragsAndOfNewData)
{
	Scene scene (URect (100, 100, 300, 200));
	ASSERT_TRUE (scene.show ());
	auto* observer = new LogObserver;
	addDragObserver (observer);
	// Counted with this observer already in the list, hence one less after its removal.
	int32 before = countDragObservers ();

	UDragPack* pack = UDragPack::beginWindowDrag (textData (u"a"), &scene.window, UPoint ());
	pack->setData (textData (u"b"));
	IDataSource* same = pack->getData ();
	// This reference is the one handed to setData, just as the fresh containers above are handed
	// over without a release. The log shows a single "changed" for the two calls.
	same->addRef ();
	pack->setData (same);  // the same data changes nothing
	pack->endWindowDrag (UPoint ());
	EXPECT_EQ (observer->log, (std::vector<std::string> {"started external", "changed", "finished"}));

	// Taken out of the list before its release, so that the list never holds an observer that is
	// gone.
	removeDragObserver (observer);
	EXPECT_EQ (countDragObservers (), before - 1);
	observer->release ();
}

TEST_F (DragWorldTest, TheObserverViewCopiesWhenItsListenerAcceptsAndRefusesWithoutOne)
{
	Scene scene (URect (100, 100, 400, 300));
	auto* listener = new DragListener;
	auto* observing = new UGlobalDragObserverView (URect (10, 10, 150, 150), static_cast<IController*> (listener));
	auto* deaf = new UGlobalDragObserverView (URect (160, 10, 290, 150), nullptr);
	scene.window.addView (observing);
	scene.window.addView (deaf);
	ASSERT_TRUE (scene.show ());
	// Both views are in the window by now and count as observers.
	int32 observers = countDragObservers ();

	struct Case
	{
		UView* view;
		DWORD effect;
	};
	const Case cases[] = {{observing, DROPEFFECT_COPY}, {deaf, DROPEFFECT_NONE}};
	for (const Case& c : cases)
	{
		// Cleared for each case, so after the loop the log holds the second drag alone.
		listener->log.clear ();
		auto* data = new ForeignData ({{CF_UNICODETEXT, wideBlock (u"x")}});
		TestDropSource source;
		UPoint p (20, 30);
		c.view->localToScreen (p);
		// The button must be down before the loop runs, because the drop source takes a turn
		// without a button as a drop.
		pressAt ({p.point.x, p.point.y});
		DWORD effect = 0;
		{
			DragScript script ({releaseLeft ()});
			DoDragDrop (data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
		}
		EXPECT_EQ (effect, c.effect);
		data->Release ();
	}
	// The second drag over the deaf view was seen by the observing one too.
	EXPECT_EQ (listener->log, (std::vector<std::string> {"GDOVDragStarted", "GDOVDragFinished"}));
	EXPECT_EQ (countDragObservers (), observers);

	listener->log.clear ();
	UDragPack* pack = UDragPack::beginWindowDrag (textData (u"x"), &scene.window, UPoint ());
	UPoint p (20, 30);
	observing->localToScreen (p);
	// The point comes back in the view's own coordinates: screen (130, 140) less the window's
	// (100, 100) and the view's (10, 10) is (20, 30).
	pack->dragOver (p, 0, false);
	EXPECT_EQ (listener->lastPos, Point (20, 30));
	EXPECT_EQ (pack->drop (p, 0), 2);
	// The drop alone finishes the drag, without endWindowDrag. The view hears of the finish as an
	// observer first, and of the leaving as a target after that.
	EXPECT_EQ (listener->log, (std::vector<std::string> {"GDOVDragStarted", "GDOVOnDragEnter", "GDOVOnDragInside",
	                                                     "GDOVOnDrop", "GDOVDragFinished", "GDOVOnDragLeave"}));

	scene.window.removeView (observing);
	EXPECT_EQ (countDragObservers (), observers - 1) << "no longer an observer once out of the window";
	// The view goes before the listener it was made with.
	observing->release ();
	listener->release ();
}

TEST_F (DragWorldTest, TheTextFeedbackStacksItsLinesAboveTheMouseAndStaysInTheView)
{
	UScheme* scheme = new UScheme;
	UScheme::setMainScheme (scheme);
	scheme->release ();
	Scene scene (URect (100, 100, 500, 400));
	DragView* view = scene.add (URect (0, 0, 300, 250), "view");
	ASSERT_TRUE (scene.show ());

	auto* feedback = new UDragTextFeedback;
	feedback->setText (String (u"first line\nsecond"));
	UDragPack* pack = UDragPack::beginWindowDrag (textData (u"x"), &scene.window, UPoint ());
	pack->setFeedback (feedback);

	// Moves the mouse, records it in the window and then moves the feedback. The same x and y
	// serve as view and window coordinates only because the view sits at the window's origin. The
	// rectangle is copied, so later moves leave earlier results alone.
	auto drawAt = [&] (int32 x, int32 y) {
		UPoint screen (x, y);
		view->localToScreen (screen);
		testing_::moveMouseTo (screen.point.x, screen.point.y);
		scene.window.onMouseEvent (6, UPoint (x, y), 1, 0);
		feedback->move (pack, view, screen);
		return URect (feedback->getDirtyRect ());
	};
	// Unclamped, the left edge would be -10 + 2 = -8 and the top above 0.
	URect corner = drawAt (-10, 4);
	EXPECT_EQ (corner.rect.left, 0);
	EXPECT_EQ (corner.rect.top, 0) << "clamped into the view";
	URect twoLines = drawAt (150, 200);
	ASSERT_FALSE (twoLines.rect.isEmpty ());
	EXPECT_EQ (twoLines.rect.left, 152);
	// The block near the corner is as high as the free one: it is pushed into the view, not cut
	// off.
	EXPECT_EQ (twoLines.rect.getHeight (), corner.rect.getHeight ());
	feedback->setText (String (u"first line"));
	URect oneLine = drawAt (150, 200);
	EXPECT_EQ (oneLine.rect.getHeight () * 2, twoLines.rect.getHeight ()) << "one box per line";
	// The block's top is a line height higher per line: 2 above the mouse
	// less the lines.
	int32 lineHeight = oneLine.rect.top - twoLines.rect.top;
	EXPECT_GT (lineHeight, 0) << "the block grows upward";
	// With a line height of h the top is at 198 - h for one line and 198 - 2h for two, so the
	// difference of the tops is h.
	EXPECT_EQ (oneLine.rect.top, 200 - 2 - lineHeight);
	feedback->setText (String (u""));
	EXPECT_TRUE (drawAt (150, 200).rect.isEmpty ()) << "no text, nothing drawn";

	feedback->leave (pack, view);
	EXPECT_TRUE (feedback->getDirtyRect ().rect.isEmpty ());
	pack->endWindowDrag (UPoint ());
	UScheme::setMainScheme (nullptr);
}

TEST_F (DragWorldTest, ATargetDestroyedDuringTheDragIsForgottenAndNeverCalledAgain)
{
	// Takes itself out of its window and lets go when asked the second time.
	class VanishingView: public UView
	{
	public:
		// The counter belongs to the test, since it is still read after the view is destroyed.
		VanishingView (const URect& frame, int& calls) : UView (frame, "vanishing"), calls (calls) {}
		bool onDragEnter (const UPoint&, UDragPack*) override { return ++calls > 0; }
		bool onDragLeave (const UPoint&, UDragPack*) override { return ++calls > 0; }
		bool onDragInside (const UPoint&, UDragPack*) override
		{
			// The calls are counted together: entering is 1, the first question 2, and the second
			// question 3.
			if (++calls == 3)
			{
				// Removal comes first, while the view still has its parent; the release then
				// destroys it, and nothing after that touches a member. The yes it still returns
				// must not make the pack accepted.
				getParent ()->removeView (this);
				release ();
			}
			return true;
		}
		int& calls;
	};
	Scene scene (URect (100, 100, 400, 300));
	int calls = 0;
	auto* view = new VanishingView (URect (10, 10, 200, 150), calls);
	scene.window.addView (view);
	ASSERT_TRUE (scene.show ());
	UPoint p (20, 20);
	view->localToScreen (p);

	UDragPack* pack = UDragPack::beginWindowDrag (textData (u"x"), &scene.window, p);
	// Keeps the pack readable after the drop has ended the drag; the count of 1 checked below is
	// this reference.
	pack->addRef ();
	pack->dragOver (p, 0, false);
	EXPECT_EQ (calls, 2) << "entered and asked";
	EXPECT_EQ (pack->getTarget (), view);
	UPoint q (p.point.x + 1, p.point.y);
	pack->dragOver (q, 0, false);
	EXPECT_EQ (pack->getTarget (), nullptr) << "forgotten through its destruction";
	EXPECT_FALSE (pack->isAccepted ());
	pack->dragOver (p, 0, false);
	EXPECT_EQ (pack->drop (p, 0), 0);
	EXPECT_EQ (calls, 3) << "no call after it went";
	EXPECT_EQ (pack->getRefCount (), 1u) << "the window drag gave its reference back";
	pack->release ();
	EXPECT_EQ (UDragPack::currentPack, nullptr);
}
