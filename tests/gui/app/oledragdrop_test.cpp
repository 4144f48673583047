// Drags through OLE's loop over real native windows: from another program's
// data object, inside one window and between two windows of the program.

#include "dragtesting.h"
#include "foreigndata.h"

#include "collect/cmstring.h"
#include "gui/app/idatasource.h"
#include "gui/app/oledragdrop.h"
#include "gui/app/udragfeedback.h"
#include "gui/app/zlmrdataobject.h"
#include "gui/draw/ubitmap.h"
#include "gui/os/win/mseventhandler.h"

#include <algorithm>

using namespace dragtesting;

namespace oledrag_test {

// The tests drive drags through DoDragDrop, through a pack's startDrag, and by calling a window's
// drop target directly. Each drag that goes through OLE's loop runs inside the scope of a
// DragScript, whose steps move the pointer and change buttons and keys while the blocking call is
// under way. Checks of state during a drag therefore sit inside the steps, and checks of the
// result, the views' logs and the reference counts follow after the call. A test that makes a pack
// also holds a reference to it and gives it back at the end, because the current pack is shared by
// the whole program.
constexpr DWORD kNone = DROPEFFECT_NONE;
constexpr DWORD kCopy = DROPEFFECT_COPY;
constexpr DWORD kMove = DROPEFFECT_MOVE;

// A window with views placed on it; the window owns the views.
struct Scene
{
	// The frame gives left, top, right and bottom in screen pixels, while the frames passed to add
	// are relative to the window.
	explicit Scene (const URect& frame) : window (frame) {}
	// The body runs before the member window is destroyed, so the window is hidden first and its
	// views go with it afterwards.
	~Scene () { window.hide (); }
	DragView* add (const URect& frame, const char8* name)
	{
		// The returned pointer is for the test's use and stays good no longer than the scene, so
		// it must not be released.
		auto* view = new DragView (frame, name);
		window.addView (view);
		return view;
	}
	// Both conditions count, because the tests need a native handle to look up the drop target or
	// to put the pointer over a view.
	bool show () { return window.show () && window.getNativeHandle (); }
	DragWindow window;
};

// Counts the moves a pack's feedback is told of.
class CountingFeedback: public UDragFeedback
{
public:
	// The counter belongs to the caller and is held by reference, so it must outlive the pack that
	// holds this feedback.
	explicit CountingFeedback (int& moves) : moves (moves) {}
	void enter (UDragPack*, UView*) override {}
	void leave (UDragPack*, UView*) override {}
	void move (UDragPack*, UView*, const UPoint&) override { moves++; }
	int& moves;
};

// Gives the first visible match among the top-level windows, or null when there is none, which is
// how a test sees that the drag image has gone.
HWND findFeedbackWindow ()
{
	for (HWND w : testing_::topLevelWindows ())
	{
		// The zeroed buffer leaves an empty name if the call fails, which then matches nothing.
		// The 64 characters are ample for the 23 of the class looked for.
		char16 name[64] = {};
		GetClassNameW (w, name, 64);
		if (std::u16string (name) == u"DragFeedbackWindowClass" && IsWindowVisible (w))
			return w;
	}
	return nullptr;
}

} // namespace oledrag_test

using namespace oledrag_test;

TEST (KeyState, MapsToTheFrameworksModifiersAndButtons)
{
	struct Case
	{
		DWORD keys;
		uint32 modifiers;
		uint32 buttons;
	};
	// Both functions run on every row, so a row also shows that buttons do not leak into the
	// modifiers and the reverse. In the last row left (1) and right (4) give buttons 5, while
	// control gives modifiers 4.
	const Case cases[] = {
		{MK_SHIFT, 1, 0},       {MK_ALT, 2, 0},         {MK_CONTROL, 4, 0},
		{MK_SHIFT | MK_ALT | MK_CONTROL, 7, 0},          {MK_LBUTTON, 0, 1},
		{MK_MBUTTON, 0, 2},     {MK_RBUTTON, 0, 4},     {MK_LBUTTON | MK_RBUTTON | MK_CONTROL, 4, 5},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (keyStateToModifiers (c.keys), c.modifiers) << c.keys;
		EXPECT_EQ (keyStateToButtons (c.keys), c.buttons) << c.keys;
	}
}

TEST (OleDropSource, GoesOnWhileEitherButtonIsHeldAndCancelsOnEscape)
{
	OleDropSource source;
	EXPECT_EQ (source.QueryContinueDrag (FALSE, MK_LBUTTON), S_OK);
	EXPECT_EQ (source.QueryContinueDrag (FALSE, MK_RBUTTON | MK_SHIFT), S_OK);
	// The middle button does not hold a drag: with neither left nor right down, the answer is a
	// drop, just as with no button at all.
	EXPECT_EQ (source.QueryContinueDrag (FALSE, MK_MBUTTON), DRAGDROP_S_DROP);
	EXPECT_EQ (source.QueryContinueDrag (FALSE, 0), DRAGDROP_S_DROP);
	// Escape wins over a held button, so the order of the two checks in the source matters.
	EXPECT_EQ (source.QueryContinueDrag (TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
	EXPECT_EQ (source.GiveFeedback (kMove), DRAGDROP_S_USEDEFAULTCURSORS);
}

TEST_F (DragWorldTest, NativeWindowsHaveADropTargetUntilTheyAreDestroyed)
{
	HWND handle = nullptr;
	{
		Scene scene (URect (100, 100, 300, 200));
		ASSERT_TRUE (scene.show ());
		// Kept outside the inner scope, because the handle is still needed as a key after its
		// window has been destroyed.
		handle = scene.window.getNativeHandle ();
		IDropTarget* target = testing_::dropTargetOf (handle);
		ASSERT_NE (target, nullptr);
		// The cast relies on the registered target being the program's own class, which holds for
		// windows the program made.
		EXPECT_EQ (static_cast<OleDropTarget*> (target)->getWindow (), &scene.window);
		// The lookup hands out a reference, which has to go back before the window is destroyed.
		target->Release ();
	}
	EXPECT_FALSE (testing_::hasDropTarget (handle));
}

TEST_F (DragWorldTest, AForeignDragIsReportedOnlyWithAnEffectTheSourceAllows)
{
	Scene scene (URect (100, 100, 400, 300));
	DragView* view = scene.add (URect (20, 20, 200, 150), "target");
	ASSERT_TRUE (scene.show ());

	auto* data = new ForeignData ({{CF_UNICODETEXT, wideBlock (u"hello")}});
	TestDropSource source;
	// The drag starts outside the window's frame, which begins at 100, 100, so entering the window
	// is part of what is tested.
	POINT outside = {50, 50};
	testing_::moveMouseTo (outside.x, outside.y);
	testing_::pressMouseButton (testing_::MouseButton::left);
	// A value that is neither none, copy nor move, so the later check shows that the call really
	// wrote the effect.
	DWORD effect = 0xFF;
	HRESULT result;
	{
		DragScript script ({moveTo (view->screenPoint (10, 10)),
		                    [] { testing_::pressKey (VK_CONTROL); },
		                    moveTo (view->screenPoint (30, 40)),
		                    [] { testing_::releaseMouseButton (testing_::MouseButton::left); }});
		// The source allows only a move: a copy is never reported back.
		result = DoDragDrop (data, &source, kMove, &effect);
		ASSERT_FALSE (script.ranOut ());
	}
	EXPECT_EQ (result, DRAGDROP_S_DROP);
	EXPECT_EQ (effect, kMove);
	// The first entry is from outside the window. Pressing control does not change the later ones,
	// which stay at the one effect the source allows.
	EXPECT_EQ (source.effects, (std::vector<DWORD> {kNone, kMove, kMove, kMove}));
	// A drop is followed by a leave, so a view can tidy up in one place however the drag ends.
	EXPECT_EQ (view->log, (std::vector<std::string> {"enter", "drop", "leave"}));
	EXPECT_TRUE (view->dropWasExternal);
	EXPECT_EQ (std::u16string (view->droppedText.text16 ()), u"hello");
	// The drop point arrives in the view's own coordinates, the same pair that screenPoint turned
	// into screen pixels for the last move.
	EXPECT_EQ (view->dropPoint, Point (30, 40));
	EXPECT_EQ (UDragPack::currentPack, nullptr) << "the external pack went with the window drag";
	EXPECT_EQ (data->references.load (), 1) << "every reference the program took was given back";
	data->Release ();
}

TEST_F (DragWorldTest, AnInternalDragMovesCopiesWithTheModifierAndRefusesOverARefusingView)
{
	Scene from (URect (100, 100, 300, 300));
	DragView* sourceView = from.add (URect (10, 10, 150, 150), "source");
	sourceView->enterAnswer = false;
	Scene to (URect (320, 100, 620, 300));
	DragView* acceptor = to.add (URect (10, 10, 120, 120), "acceptor");
	DragView* refuser = to.add (URect (150, 10, 280, 120), "refuser");
	// This view still becomes the pack's target and is told of enter and leave, but the pack is
	// not accepted over it.
	refuser->insideAnswer = false;
	// The view's answer to the drop comes back as the result of startDrag, where 1 stands for a
	// move.
	acceptor->dropAnswer = 1;
	ASSERT_TRUE (from.show ());
	ASSERT_TRUE (to.show ());

	pressAt (sourceView->screenPoint (20, 20));
	auto* item = new CmString (u"item");
	auto* pack = new UDragPack (item, sourceView, UDragPack::kOptionCopyAllowed);
	// The test gives up its own reference here, so from now on the item lives through the pack.
	item->release ();
	// Making a pack is enough to make it current, before any drag has started.
	EXPECT_EQ (UDragPack::currentPack, pack);
	int feedbackMoves = 0;
	// The feedback is handed over to the pack and not released here. Its counter is a local of the
	// test, which outlives the pack's release below.
	pack->setFeedback (new CountingFeedback (feedbackMoves));
	int movesAfterAlt = -1;
	int32 result;
	{
		DragScript script ({moveTo (acceptor->screenPoint (30, 30)),
		                    [&] {
			                    // Taken just before the key goes down. The pointer does not move
			                    // before the next step, so a higher count there can come only from
			                    // the change of modifier.
			                    movesAfterAlt = feedbackMoves;
			                    testing_::pressKey (VK_MENU);
		                    },
		                    [&] {
			                    EXPECT_TRUE (pack->isCopy ()) << "the modifier alone made it a copy";
			                    EXPECT_GT (feedbackMoves, movesAfterAlt) << "the feedback was redrawn";
			                    testing_::releaseKey (VK_MENU);
		                    },
		                    [&] {
			                    // Letting go of the key turns the drag back into a move without a
			                    // pointer move, and the view goes on accepting it.
			                    EXPECT_FALSE (pack->isCopy ());
			                    EXPECT_TRUE (pack->isAccepted ());
		                    },
		                    moveTo (refuser->screenPoint (20, 20)),
		                    [&] {
			                    // Checked one step after the move, since the loop has to handle
			                    // the new position before the pack knows its target.
			                    EXPECT_EQ (pack->getTarget (), refuser);
			                    EXPECT_FALSE (pack->isAccepted ());
		                    },
		                    moveTo (acceptor->screenPoint (40, 50)),
		                    [] { testing_::releaseMouseButton (testing_::MouseButton::left); }});
		result = pack->startDrag (nullptr, nullptr);
		ASSERT_FALSE (script.ranOut ());
	}
	EXPECT_EQ (result, 1) << "moved";
	// The second enter is the return from the refusing view; the first leave is the way out to it
	// and the last follows the drop.
	EXPECT_EQ (acceptor->log, (std::vector<std::string> {"enter", "leave", "enter", "drop", "leave"}));
	EXPECT_EQ (refuser->log, (std::vector<std::string> {"enter", "leave"}));
	EXPECT_FALSE (acceptor->dropWasExternal);
	EXPECT_EQ (acceptor->dropPoint, Point (40, 50));
	EXPECT_EQ (UDragPack::currentPack, pack) << "the source's pack stays current until it goes";
	EXPECT_EQ (pack->getWindow (), nullptr);
	// Releasing the last reference also clears the current pack, which the next test needs.
	pack->release ();
	EXPECT_EQ (UDragPack::currentPack, nullptr);
}

// Calls the window's drop target directly instead of running OLE's loop, so each combination of
// keys, options and view can be checked on its own.
TEST_F (DragWorldTest, TheEffectsOfAnInternalDragFollowTheCopyModifierAndTheTarget)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* sourceView = scene.add (URect (10, 10, 100, 100), "source");
	sourceView->enterAnswer = false;
	DragView* acceptor = scene.add (URect (150, 10, 250, 100), "acceptor");
	DragView* refuser = scene.add (URect (280, 10, 380, 100), "refuser");
	refuser->insideAnswer = false;
	ASSERT_TRUE (scene.show ());
	IDropTarget* target = testing_::dropTargetOf (scene.window.getNativeHandle ());
	ASSERT_NE (target, nullptr);

	struct Case
	{
		uint16 options;
		DragView* view;
		DWORD keys;
		DWORD effect;
	};
	// Copying needs both the pack's option and the Alt key: with the option, Alt gives a copy,
	// while shift with control stays a move. A refusing view gives none even with Alt, and without
	// the option Alt still gives a move.
	const Case cases[] = {
		{UDragPack::kOptionCopyAllowed, acceptor, 0, kMove},
		{UDragPack::kOptionCopyAllowed, acceptor, MK_ALT, kCopy},
		{UDragPack::kOptionCopyAllowed, acceptor, MK_SHIFT | MK_CONTROL, kMove},
		{UDragPack::kOptionCopyAllowed, refuser, MK_ALT, kNone},
		{0, acceptor, MK_ALT, kMove},
	};
	for (const Case& c : cases)
	{
		pressAt (sourceView->screenPoint (20, 20));
		auto* item = new CmString (u"x");
		auto* pack = new UDragPack (item, sourceView, c.options);
		item->release ();
		auto* object = new ZlmrDataObject (pack->getData ());
		POINT p = c.view->screenPoint (5, 5);
		// The effect goes in as what the source allows and comes out as the one chosen.
		DWORD effect = kCopy | kMove;
		EXPECT_EQ (target->DragEnter (object, c.keys | MK_LBUTTON, POINTL {p.x, p.y}, &effect), S_OK);
		EXPECT_EQ (effect, c.effect) << c.view->getName ().text8 () << " keys " << c.keys;
		// Set again because DragEnter has overwritten it; otherwise DragOver would start from the
		// narrowed value.
		effect = kCopy | kMove;
		EXPECT_EQ (target->DragOver (c.keys | MK_LBUTTON, POINTL {p.x + 1, p.y}, &effect), S_OK);
		EXPECT_EQ (effect, c.effect);
		// Leaving ends the window's part only. An internal pack stays current, unlike the pack
		// made for a foreign drag.
		EXPECT_EQ (target->DragLeave (), S_OK);
		EXPECT_EQ (UDragPack::currentPack, pack);
		object->Release ();
		pack->release ();
	}
	// Every pack has been released by now, so none is current. The odd value 7 shows whether a
	// call writes to the effect in that state.
	DWORD untouched = 7;
	EXPECT_EQ (target->DragOver (0, POINTL {0, 0}, &untouched), E_UNEXPECTED);
	EXPECT_EQ (target->DragLeave (), E_UNEXPECTED);
	EXPECT_EQ (target->Drop (nullptr, 0, POINTL {0, 0}, &untouched), S_OK);
	EXPECT_EQ (untouched, 7u) << "no pack: the effect is left alone";
	target->Release ();
}

TEST_F (DragWorldTest, EscapeCancelsTheDragAndTheTargetIsLeft)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* sourceView = scene.add (URect (10, 10, 100, 100), "source");
	sourceView->enterAnswer = false;
	DragView* acceptor = scene.add (URect (150, 10, 250, 100), "acceptor");
	ASSERT_TRUE (scene.show ());

	pressAt (sourceView->screenPoint (20, 20));
	auto* item = new CmString (u"item");
	auto* pack = new UDragPack (item, sourceView, 0);
	item->release ();
	// Forgets the input sent by pressing the button, so that the first two entries read below come
	// from the start of the drag.
	testing_::clearSentMouseInputs ();
	int32 result;
	{
		DragScript script ({moveTo (acceptor->screenPoint (10, 10)), [] { testing_::pressKey (VK_ESCAPE); }});
		result = pack->startDrag (nullptr, nullptr);
		// The key would otherwise still count as held down for whatever runs next.
		testing_::releaseKey (VK_ESCAPE);
	}
	// A cancelled drag gives 0, the same result as a drop that no view took.
	EXPECT_EQ (result, 0);
	EXPECT_EQ (acceptor->log, (std::vector<std::string> {"enter", "leave"}));
	EXPECT_EQ (pack->getTarget (), nullptr);
	EXPECT_FALSE (pack->isInWindowDrag ());

	// The drag began with a small move to and fro.
	std::vector<MOUSEINPUT> sent = testing_::sentMouseInputs ();
	// An assertion rather than an expectation, because the entries are indexed below. Later input
	// may follow the two, hence at least.
	ASSERT_GE (sent.size (), 2u);
	// The two moves add up to nothing, -4 + 4 = 0, so the pointer ends where it began.
	EXPECT_EQ (sent[0].dx, -4);
	EXPECT_EQ (sent[1].dx, 4);
	for (int i = 0; i < 2; i++)
	{
		EXPECT_EQ (sent[i].dy, 0);
		EXPECT_EQ (sent[i].mouseData, 0u);
		EXPECT_EQ (sent[i].dwFlags, 0x2001u);
		EXPECT_EQ (sent[i].time, 0u);
	}
	pack->release ();
}

TEST_F (DragWorldTest, TheDragGoesOnWhileEitherButtonIsHeldAndDropsWhenBothAreUp)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* sourceView = scene.add (URect (10, 10, 100, 100), "source");
	sourceView->enterAnswer = false;
	DragView* acceptor = scene.add (URect (150, 10, 250, 100), "acceptor");
	ASSERT_TRUE (scene.show ());

	pressAt (sourceView->screenPoint (20, 20));
	auto* item = new CmString (u"item");
	auto* pack = new UDragPack (item, sourceView, 0);
	item->release ();
	int32 result;
	{
		DragScript script ({moveTo (acceptor->screenPoint (10, 10)),
		                    [] { testing_::pressMouseButton (testing_::MouseButton::right); },
		                    [] { testing_::releaseMouseButton (testing_::MouseButton::left); },
		                    [&] {
			                    EXPECT_EQ (acceptor->count ("drop"), 0) << "the right button still holds the drag";
			                    // Left goes down before right comes up, so there is no moment
			                    // without a button, which would drop too early.
			                    testing_::pressMouseButton (testing_::MouseButton::left);
			                    testing_::releaseMouseButton (testing_::MouseButton::right);
		                    },
		                    [&] {
			                    EXPECT_EQ (acceptor->count ("drop"), 0) << "the left button holds it again";
			                    testing_::releaseMouseButton (testing_::MouseButton::left);
		                    }});
		result = pack->startDrag (nullptr, nullptr);
		ASSERT_FALSE (script.ranOut ());
	}
	EXPECT_EQ (result, 2);
	EXPECT_EQ (acceptor->count ("drop"), 1);
	// The script has five steps, and six turns leave room for just one more, so a late drop would
	// fail here.
	EXPECT_EQ (testing_::dragLoopTurns (), 6) << "dropped on the turn both buttons were up";
	pack->release ();
}

TEST_F (DragWorldTest, TheImageFollowsTheMouseAtLeastTwentyPixelsToTheRight)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* sourceView = scene.add (URect (10, 10, 100, 100), "source");
	sourceView->enterAnswer = false;
	DragView* acceptor = scene.add (URect (150, 10, 250, 100), "acceptor");
	ASSERT_TRUE (scene.show ());

	// One offset below the minimum and one above it: 5 is raised to 20, while 30 stays as it is.
	for (int32 offsetX : {5, 30})
	{
		auto* image = new UBitmap (UPoint (8, 6));
		ASSERT_TRUE (image->isValid ());
		{
			// The inner scope ends the write access before the bitmap is handed to the drag.
			UBitmapAccess access (image->getPlatformBitmap (), kAccessWrite);
			for (int32 y = 0; y < 6; y++)
				for (int32 x = 0; x < 8; x++)
				{
					access.moveTo (x, y);
					// At 0.8 the alpha 255 becomes 204 (0xCC), and the colour bytes 32, 192 and 64
					// become 25, 153 and 51 with fractions cut off, which gives the 0xCC199933
					// expected below.
					access.setPixel (0xFF20C040u);
				}
		}
		pressAt (sourceView->screenPoint (20, 20));
		auto* item = new CmString (u"item");
		auto* pack = new UDragPack (item, sourceView, 0);
		item->release ();
		POINT first = acceptor->screenPoint (10, 10);
		POINT second = acceptor->screenPoint (30, 25);
		// Zeroed, so a step that finds no feedback window makes the position checks fail instead
		// of reading stray values.
		RECT seenFirst {}, seenSecond {};
		uint32 pixel = 0;
		{
			DragScript script ({moveTo (first),
			                    [&] {
				                    HWND feedback = findFeedbackWindow ();
				                    // An assertion in a lambda leaves only that step, not the
				                    // test, so the drag goes on with the next one.
				                    ASSERT_NE (feedback, nullptr);
				                    GetWindowRect (feedback, &seenFirst);
				                    pixel = testing_::windowPixel (feedback, 3, 3);
				                    testing_::moveMouseTo (second.x, second.y);
			                    },
			                    [&] {
				                    HWND feedback = findFeedbackWindow ();
				                    ASSERT_NE (feedback, nullptr);
				                    GetWindowRect (feedback, &seenSecond);
				                    testing_::releaseMouseButton (testing_::MouseButton::left);
			                    }});
			UPoint offset (offsetX, 4);
			EXPECT_EQ (pack->startDrag (image, &offset), 2);
		}
		// Only the horizontal offset has a minimum; the vertical 4 is used unchanged.
		int32 expectedX = std::max (offsetX, 20);
		EXPECT_EQ (seenFirst.left, first.x + expectedX) << "offset " << offsetX;
		EXPECT_EQ (seenFirst.top, first.y + 4);
		EXPECT_EQ (seenFirst.right - seenFirst.left, 8);
		EXPECT_EQ (seenFirst.bottom - seenFirst.top, 6);
		EXPECT_EQ (seenSecond.left, second.x + expectedX) << "moved with the mouse";
		EXPECT_EQ (seenSecond.top, second.y + 4);
		// The image's alpha at 0.8, kept per pixel (premultiplied).
		EXPECT_EQ (pixel, 0xCC199933u);
		EXPECT_EQ (findFeedbackWindow (), nullptr) << "gone with the drop";
		pack->release ();
		// The test keeps its own reference to the image throughout, and gives it back after the
		// pack has gone.
		image->release ();
	}
}

TEST_F (DragWorldTest, ADropAnsweredWithNothingLeavesTheWindowInactive)
{
	Scene scene (URect (100, 100, 500, 300));
	DragView* view = scene.add (URect (150, 10, 250, 100), "target");
	ASSERT_TRUE (scene.show ());
	for (int32 answer : {0, 2})
	{
		view->dropAnswer = answer;
		// Window and view serve both rounds, so the log and the count must start afresh.
		view->log.clear ();
		scene.window.activations = 0;
		auto* data = new ForeignData ({{CF_UNICODETEXT, wideBlock (u"x")}});
		TestDropSource source;
		pressAt (view->screenPoint (10, 10));
		DWORD effect = 0;
		{
			// The pointer is already over the view, so the single step just lets go. The view is
			// still told of enter before the drop.
			DragScript script ({[] { testing_::releaseMouseButton (testing_::MouseButton::left); }});
			EXPECT_EQ (DoDragDrop (data, &source, kCopy, &effect), DRAGDROP_S_DROP);
		}
		// The call reports a drop in both rounds; only the effect tells the source whether
		// anything was taken.
		EXPECT_EQ (effect, answer == 0 ? kNone : kCopy);
		EXPECT_EQ (view->log, (std::vector<std::string> {"enter", "drop", "leave"})) << answer;
		EXPECT_EQ (scene.window.activations, answer == 0 ? 0 : 1) << answer;
		data->Release ();
	}
}

TEST_F (DragWorldTest, ThePointerIsNotTrackedOutOfAWindowWhileADragRuns)
{
	Scene scene (URect (100, 100, 300, 200));
	ASSERT_TRUE (scene.show ());
	ASSERT_NE (frameWindow, nullptr);
	for (bool dragging : {true, false})
	{
		gDesktop->setMouseWindow (&scene.window);
		// A current pack is enough to count as a drag, even with no data and without startDrag.
		// The cast picks the constructor for a null data source.
		UDragPack* pack = dragging ? new UDragPack (static_cast<IDataSource*> (nullptr)) : nullptr;
		testing_::moveMouseTo (dragging ? 600 : 610, 600);
		// Sent rather than posted, so the tracking has run by the time the next line looks.
		SendMessageW (frameWindow, WM_TIMER, kFrameTimerID, 0);
		EXPECT_EQ (gDesktop->getMouseWindow () == &scene.window, dragging) << "left only without a drag";
		if (pack)
			pack->release ();
	}
}

TEST_F (DragWorldTest, AWindowClosedUnderTheDragEndsItsWindowDragAndIsNotCalledAgain)
{
	Scene from (URect (100, 100, 300, 300));
	DragView* sourceView = from.add (URect (10, 10, 150, 150), "source");
	sourceView->enterAnswer = false;
	ASSERT_TRUE (from.show ());

	// Closed while the pointer stays over it (the drag then leaves it), and
	// closed in the turn the button comes up (the drop goes to its target).
	for (bool dropInTheSameTurn : {false, true})
	{
		// Made with new instead of as a Scene, because the window is destroyed by its own closing
		// in the middle of the drag.
		auto* closing = new DragWindow (URect (320, 100, 620, 300));
		auto* acceptor = new DragView (URect (10, 10, 120, 120), "acceptor");
		closing->addView (acceptor);
		ASSERT_TRUE (closing->show ());
		HWND handle = closing->getNativeHandle ();
		// Kept for comparing addresses only, since the window must not be touched once it has
		// closed.
		const UView* gone = closing;
		// Worked out in advance, because the view can no longer be asked after its window has
		// closed.
		POINT over = acceptor->screenPoint (30, 30);

		pressAt (sourceView->screenPoint (20, 20));
		auto* item = new CmString (u"item");
		auto* pack = new UDragPack (item, sourceView, 0);
		item->release ();
		std::vector<Step> steps = {moveTo (over), [&] {
			                           EXPECT_EQ (pack->getWindow (), gone);
			                           EXPECT_TRUE (pack->isAccepted ());
			                           // A posted close, delivered as the idle timer does.
			                           ASSERT_NE (gMessenger, nullptr);
			                           closing->close ();
			                           gMessenger->deliver ();
			                           if (dropInTheSameTurn)
				                           testing_::releaseMouseButton (testing_::MouseButton::left);
		                           }};
		if (!dropInTheSameTurn)
			steps.push_back ([&] {
				EXPECT_FALSE (IsWindow (handle));
				// Compared with the old address and not with null, because the drag may by now be
				// over another window.
				EXPECT_NE (pack->getWindow (), gone) << "the window drag ended with its window";
				testing_::moveMouseTo (over.x + 5, over.y);
			});
		if (!dropInTheSameTurn)
			steps.push_back ([] { testing_::releaseMouseButton (testing_::MouseButton::left); });
		int32 result;
		{
			DragScript script (steps);
			result = pack->startDrag (nullptr, nullptr);
			EXPECT_FALSE (script.ranOut ()) << dropInTheSameTurn;
		}
		EXPECT_EQ (result, 0) << "nothing took it";
		EXPECT_FALSE (IsWindow (handle));
		EXPECT_EQ (UDragPack::currentPack, pack);
		EXPECT_FALSE (pack->isInWindowDrag ());
		EXPECT_EQ (pack->getWindow (), nullptr);
		EXPECT_EQ (pack->getTarget (), nullptr);
		EXPECT_EQ (pack->getRefCount (), 1) << "the window drag's reference went once";
		pack->release ();
	}
}

namespace oledrag_test {

// Closes itself the first time it is told that a drag moved over it (the
// mouse event of kind 6), before the pack asks its views.
class ClosingOnMove: public DragWindow
{
public:
	using DragWindow::DragWindow;
	// The flag is cleared before closing, both to close once and because the window may be gone
	// after the delivery. Nothing of the object is used from then on, which is why the base class
	// is not called.
	bool onMouseEvent (int32 kind, const UPoint& where, int32 buttons, int32 modifiers) override
	{
		if (kind == 6 && armed)
		{
			armed = false;
			close ();
			gMessenger->deliver ();
			return true;
		}
		return DragWindow::onMouseEvent (kind, where, buttons, modifiers);
	}
	bool armed = false;
};

} // namespace oledrag_test

TEST_F (DragWorldTest, AWindowClosedByTheMoveItIsToldOfAsksNoViewOfIt)
{
	Scene from (URect (100, 100, 300, 300));
	DragView* sourceView = from.add (URect (10, 10, 150, 150), "source");
	sourceView->enterAnswer = false;
	ASSERT_TRUE (from.show ());
	auto* closing = new ClosingOnMove (URect (320, 100, 620, 300));
	auto* acceptor = new DragView (URect (10, 10, 120, 120), "acceptor");
	acceptor->addRef ();  // read after its window went
	closing->addView (acceptor);
	ASSERT_TRUE (closing->show ());
	HWND handle = closing->getNativeHandle ();
	POINT over = acceptor->screenPoint (30, 30);

	pressAt (sourceView->screenPoint (20, 20));
	auto* item = new CmString (u"item");
	auto* pack = new UDragPack (item, sourceView, 0);
	item->release ();
	int32 insideBefore = -1;
	{
		DragScript script ({moveTo (over),
		                    [&] {
			                    EXPECT_TRUE (pack->isAccepted ());
			                    insideBefore = acceptor->insideCount;
			                    // Armed only now, so the earlier move could enter the window and
			                    // be accepted in the usual way.
			                    closing->armed = true;
			                    testing_::moveMouseTo (over.x + 5, over.y);
		                    },
		                    [] { testing_::releaseMouseButton (testing_::MouseButton::left); }});
		EXPECT_EQ (pack->startDrag (nullptr, nullptr), 0) << "nothing took it";
		EXPECT_FALSE (script.ranOut ());
	}
	EXPECT_FALSE (IsWindow (handle));
	// The count was taken just before the fatal move, so an equal count means that the pack
	// stopped once the window had closed.
	EXPECT_EQ (acceptor->insideCount, insideBefore) << "asked after its window closed";
	EXPECT_EQ (pack->getWindow (), nullptr);
	pack->release ();
	acceptor->release ();
}
