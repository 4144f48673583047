// The desktop: the window list, the key, mouse and capture windows, the
// keyboard focus, closing all windows at quit and the desktop service.

#include "windowtesting.h"

#include "base/fclassregistry.h"
#include "base/fmessenger.h"

#include <gtest/gtest.h>

namespace {

// Logs focus changes and the focus messages that reach its window.
class FocusView: public UView
{
public:
	// The log belongs to the fixture and also receives the windows' messages, so one list shows
	// how view calls and window messages interleave.
	FocusView (const char* name, MessageLog& log) : UView (URect (0, 0, 20, 20), name), log (log) {}
	void focusGained () override { log.push_back (std::string ("gained:") + name.text8 ()); }
	void focusLost () override
	{
		// Logged before the nested change is tried, so the entry stands whatever the desktop does
		// with that attempt.
		log.push_back (std::string ("lost:") + name.text8 ());
		if (onLost)
			gDesktop->setFocusView (onLost);
	}
	MessageLog& log;
	// When set, the view tries to send the focus here while the desktop is still moving it
	// elsewhere. Null means no such attempt.
	UView* onLost = nullptr;
};

// Registered as a dependent of the desktop to record which notifications it sends and how many.
class Witness: public CmObject
{
public:
	void update (FUnknown*, int32 message) override { messages.push_back (message); }
	std::vector<int32> messages;
};

class AcceptAll: public ViewFilter
{
public:
	bool acceptView (UView*) override { return true; }
};

using DesktopTest = WindowWorldTest;

} // namespace

TEST_F (DesktopTest, IsAWindowOfType5ThatListsShownWindowsFrontMostFirst)
{
	EXPECT_EQ (gDesktop->getWindowType (), UWindow::kDesktop);
	EXPECT_TRUE (gDesktop->isKindOf ("UWindow"));
	EXPECT_FALSE (gDesktop->isModal ());

	// Held keeps a window usable after closeWindow, which is why b can still be passed to
	// hasWindow once it is closed.
	Held a (makeWindow ("a"));
	Held b (makeWindow ("b"));
	Held c (makeWindow ("c"));
	for (UWindow* w : {a.get (), b.get (), c.get ()})
		ASSERT_TRUE (w->show ());
	// Joins the names from index 0 upwards. Index 0 is the front-most window, so showing a, b and
	// c in that order reads "cba".
	auto order = [] {
		std::string names;
		for (int32 i = 0; i < gDesktop->getWindowCount (); i++)
			names += gDesktop->getWindow (i)->getName ().text8 ();
		return names;
	};
	EXPECT_EQ (order (), "cba");
	// The moved window changes place and the others keep their order: "cba" becomes "acb", then
	// sending c to the back gives "abc".
	gDesktop->moveWindowToFront (a.get ());
	EXPECT_EQ (order (), "acb");
	gDesktop->moveWindowToBack (c.get ());
	EXPECT_EQ (order (), "abc");
	// a is in front already, so the order must not change.
	gDesktop->moveWindowToFront (a.get ());
	EXPECT_EQ (order (), "abc");

	b->closeWindow ();
	EXPECT_EQ (order (), "ac");
	EXPECT_FALSE (gDesktop->hasWindow (b.get ()));
	a->closeWindow ();
	c->closeWindow ();
}

TEST_F (DesktopTest, KeyWindowIsTheLastActivatedOrdinaryWindowAndItsChangeIsAnnounced)
{
	// A local object, so it has to be removed from the desktop's dependents before the test
	// returns.
	Witness witness;
	gDesktop->addDependent (&witness);
	Held document (makeWindow ("document", UWindow::kDocument));
	Held popup (makeWindow ("popup", UWindow::kPopup));
	Held full (makeWindow ("full", UWindow::kFullScreen));

	document->activated (true);
	EXPECT_EQ (gDesktop->getActiveWindow (), document.get ());
	EXPECT_EQ (witness.messages, (std::vector<int32> {10002}));
	EXPECT_EQ (log, (MessageLog {"document:MsgWindowOnActivate"}));
	EXPECT_EQ (controllerOf (document.get ())->lastOf ("MsgWindowOnActivate")->getInt64 ("State"), 1);

	document->activated (true);
	EXPECT_EQ (log.size (), 1u) << "the key window's own activation is ignored";
	// Neither call may replace the key window or notify the witness, whose list stays at one
	// message.
	popup->activated (true);
	full->activated (true);
	EXPECT_EQ (gDesktop->getActiveWindow (), document.get ()) << "popups and full-screen windows are never key";
	EXPECT_EQ (witness.messages.size (), 1u);

	document->activated (false);
	EXPECT_EQ (gDesktop->getActiveWindow (), nullptr);
	EXPECT_EQ (witness.messages.size (), 1u) << "no notification when the key window goes";
	gDesktop->removeDependent (&witness);
	for (UWindow* w : {document.get (), popup.get (), full.get ()})
		w->closeWindow ();
}

TEST_F (DesktopTest, FocusChangeTellsBothViewsAndWindowsAndIgnoresNestedChanges)
{
	Held window (makeWindow ("w"));
	auto* first = new FocusView ("first", log);
	auto* second = new FocusView ("second", log);
	auto* third = new FocusView ("third", log);
	window->addView (first);
	window->addView (second);
	window->addView (third);
	ASSERT_TRUE (window->show ());
	// Drops what showing the window logged, so the comparison below covers focus changes alone.
	log.clear ();

	gDesktop->setFocusView (first);
	EXPECT_EQ (gDesktop->getFocusView (), first);
	// Changing the focus from inside focusLost is ignored.
	first->onLost = third;
	gDesktop->setFocusView (second);
	EXPECT_EQ (gDesktop->getFocusView (), second);
	// The view is told before its window, and the loss is complete before the gain starts. third
	// is missing from the list because the change asked for inside focusLost had no effect.
	EXPECT_EQ (log, (MessageLog {"gained:first", "w:OnViewTakeFocus", "lost:first", "w:OnViewLooseFocus",
	                             "gained:second", "w:OnViewTakeFocus"}));
	EXPECT_EQ (controllerOf (window.get ())->lastOf ("OnViewLooseFocus")->getObject ("View"), first);
	EXPECT_EQ (gDesktop->getPreviousFocus (), first) << "the application is active";

	// Clears the remembered previous focus along with the current one.
	gDesktop->clearFocus ();
	EXPECT_EQ (gDesktop->getFocusView (), nullptr);
	EXPECT_EQ (gDesktop->getPreviousFocus (), nullptr);
	window->closeWindow ();
}

TEST_F (DesktopTest, RemovedViewLosesTheFocusWithoutAMessage)
{
	Held window (makeWindow ("w"));
	auto* view = new FocusView ("view", log);
	auto* other = new FocusView ("other", log);
	window->addView (view);
	window->addView (other);
	ASSERT_TRUE (window->show ());
	// Focusing other first makes it the previous focus, so there is something besides the current
	// focus to check when view goes.
	gDesktop->setFocusView (other);
	gDesktop->setFocusView (view);
	gDesktop->setCaptureView (view);
	ASSERT_EQ (gDesktop->getPreviousFocus (), other);
	log.clear ();

	// Hiding takes the view out of its window.
	view->hide ();
	EXPECT_EQ (gDesktop->getFocusView (), nullptr);
	EXPECT_EQ (gDesktop->getCaptureView (), nullptr);
	EXPECT_TRUE (log.empty ());

	// A focus view outside any native window is replaced silently.
	FocusView loose ("loose", log);
	gDesktop->setFocusView (&loose);
	gDesktop->setFocusView (other);
	EXPECT_EQ (log, (MessageLog {"gained:loose", "gained:other", "w:OnViewTakeFocus"}));
	EXPECT_EQ (gDesktop->getPreviousFocus (), other) << "the loose view was not recorded as the previous focus";
	window->closeWindow ();
}

TEST_F (DesktopTest, RemovedWindowLeavesNoDesktopPointerBehindAlsoAfterClosingAll)
{
	// The same removal runs twice, first normally and then with the closing flag left set by
	// closeAllWindows. The pointers have to be cleared in both states.
	for (bool closedAll : {false, true})
	{
		if (closedAll)
		{
			ASSERT_TRUE (gDesktop->closeAllWindows ());
		}
		EXPECT_EQ (gDesktop->isClosingAllWindows (), closedAll) << "the flag stays after closing all";
		UWindow* window = makeWindow ("w");
		ASSERT_TRUE (window->show ());
		FakePlatformWindow* native = FakeWindowMaker::of (*window);
		// The window is destroyed by closeWindow below, and its native counterpart is read after
		// that, so the test needs a reference of its own.
		native->addRef ();
		gDesktop->setMouseWindow (window);
		gDesktop->setCaptureWindow (window);
		gDesktop->setOwnerWindow (window);
		window->activated (true);
		ASSERT_EQ (gDesktop->getActiveWindow (), window);

		window->closeWindow ();  // releases the window: it is gone
		EXPECT_EQ (gDesktop->getMouseWindow (), nullptr) << closedAll;
		EXPECT_EQ (gDesktop->getCaptureWindow (), nullptr) << closedAll;
		EXPECT_EQ (gDesktop->getOwnerWindow (), nullptr) << closedAll;
		EXPECT_EQ (gDesktop->getActiveWindow (), nullptr) << closedAll;
		// The single true comes from setCaptureWindow above; a second entry would mean closing had
		// touched the capture again.
		EXPECT_EQ (native->captures, (std::vector<bool> {true})) << "the capture is not handed on";
		native->release ();
	}
	// Closing all windows leaves this flag set, so the test resets it by hand.
	gDesktop->setFlag (UDesktop::kClosingAllWindows, false);
}

TEST_F (DesktopTest, CloseAllAsksOwnedWindowsFirstAndARefusalClearsTheFlag)
{
	Held first (makeWindow ("first"));
	Held refusing (makeWindow ("refusing"));
	Held last (makeWindow ("last"));
	Held unowned (makeWindow ("unowned"));
	// These three become top-level windows and get a close request. unowned is left out and is
	// later closed without being asked.
	for (UWindow* w : {first.get (), refusing.get (), last.get ()})
		w->getIWindow ()->makeTopLevel ();
	for (UWindow* w : {first.get (), refusing.get (), last.get (), unowned.get ()})
		ASSERT_TRUE (w->show ());
	// An answer of -1 to the close request counts as a refusal.
	controllerOf (refusing.get ())->answers["MsgCloseRequest"] = -1;
	log.clear ();

	EXPECT_FALSE (gDesktop->closeAllWindows ());
	EXPECT_FALSE (gDesktop->isClosingAllWindows ());
	// first is asked and closes, refusing is asked and stops the run, and last hears nothing. One
	// of four windows is gone, which leaves 3. The asking starts with first, the back-most window,
	// not with the front-most.
	EXPECT_EQ (log, (MessageLog {"first:MsgCloseRequest", "first:Before Close", "refusing:MsgCloseRequest"}));
	EXPECT_EQ (gDesktop->getWindowCount (), 3) << "the windows from the refusing one on stay open";
	EXPECT_FALSE (gController->quit (nullptr)) << "the quit is refused";
	EXPECT_FALSE (gController->isQuitting ());

	// With the answer still in place a second quit would be refused like the first.
	controllerOf (refusing.get ())->answers.clear ();
	log.clear ();
	EXPECT_TRUE (gController->quit (nullptr));
	EXPECT_TRUE (gDesktop->isClosingAllWindows ());
	EXPECT_EQ (gDesktop->getWindowCount (), 0);
	// The two remaining top-level windows go through request and close in turn. unowned comes
	// after them and logs only its closing.
	EXPECT_EQ (log, (MessageLog {"refusing:MsgCloseRequest", "refusing:Before Close", "last:MsgCloseRequest",
	                             "last:Before Close", "unowned:Before Close"}))
		<< "a window closed through its request is then only taken off the list";
}

TEST_F (DesktopTest, CloseWindowsStopsAfter1000Windows)
{
	// A window that never leaves the list.
	class StubbornWindow: public TestWindow
	{
	public:
		void closeWindow () override { calls++; }
		int32 calls = 0;
	};
	auto* stubborn = new StubbornWindow;
	// Put on the list directly, without being shown. As closeWindow is overridden to count only,
	// nothing takes it off again.
	gDesktop->addWindow (stubborn);
	AcceptAll all;
	EXPECT_TRUE (gDesktop->closeWindows (all));
	// closeWindows calls a matching window again for as long as it stays listed, so the limit is
	// what ends the loop here. The result is still true.
	EXPECT_EQ (stubborn->calls, 1000);

	// The result tells whether a window matched. This filter fits none, so the call returns false
	// and the count stays at 1000.
	ViewClassFilter none ("UScrollView");
	EXPECT_FALSE (gDesktop->closeWindows (none));

	// Nor does it keep closing all windows from ending.
	EXPECT_TRUE (gDesktop->closeAllWindows ());
	// 1000 calls from before plus one: closing all windows tries this window once and then drops
	// it from the list although it did not close.
	EXPECT_EQ (stubborn->calls, 1001);
	EXPECT_FALSE (gDesktop->hasWindow (stubborn));
	gDesktop->setFlag (UDesktop::kClosingAllWindows, false);
	// The overridden closeWindow never gives up a reference, so the test releases the window
	// itself.
	stubborn->release ();
}

TEST_F (DesktopTest, BroadcastSkipsWindowsClosedByAnEarlierReceiver)
{
	Held first (makeWindow ("first"));
	Held second (makeWindow ("second"));
	ASSERT_TRUE (first->show ());
	ASSERT_TRUE (second->show ());
	log.clear ();
	// second is front-most and closes first when it hears the message.
	struct Closer: public LogController
	{
		Closer (MessageLog& log, UWindow* victim) : LogController ("second", log), victim (victim) {}
		int32 notify (FMessage* message) override
		{
			// Closes the other window before the base class logs the message, which is why
			// "first:Before Close" precedes "second:Broadcast" in the log.
			if (message->isMessage ("Broadcast"))
				victim->closeWindow ();
			return LogController::notify (message);
		}
		UWindow* victim;
	};
	auto* closer = new Closer (log, first.get ());
	second->setController (closer);
	closer->release ();

	FMessage* message = new FMessage ("Broadcast");
	EXPECT_EQ (gDesktop->handleMessage (message), 1);
	message->release ();
	// There is no "first:Broadcast": first was closed while the broadcast was under way, and the
	// desktop must notice that before it delivers to the next window.
	EXPECT_EQ (log, (MessageLog {"first:Before Close", "second:Broadcast"}));
	second->closeWindow ();
}

TEST_F (DesktopTest, IdlePassActivatesTheNextDocumentWindowAfterOneClosed)
{
	class IdleView: public UView
	{
	public:
		void onIdle (uint32 ticks) override { seen.push_back (ticks); }
		std::vector<uint32> seen;
	} idle;
	// The view is a local, so it must be unregistered before the test ends or the desktop would
	// keep a pointer to a dead object.
	gDesktop->registerView (&idle, true);

	Held back (makeWindow ("back", UWindow::kDocument));
	Held front (makeWindow ("front", UWindow::kDocument));
	ASSERT_TRUE (back->show ());
	ASSERT_TRUE (front->show ());
	FakePlatformWindow* native = FakeWindowMaker::of (*back.get ());
	// Taken after both windows are shown, so the checks measure the growth from here on whatever
	// showing them had already counted.
	int32 fronts = native->fronts;
	front->closeWindow ();
	gDesktop->onIdle (7);
	EXPECT_EQ (native->fronts, fronts + 1) << "the remaining document window comes to the front";
	gDesktop->onIdle (8);
	EXPECT_EQ (native->fronts, fronts + 1) << "only once";
	EXPECT_EQ (idle.seen, (std::vector<uint32> {7, 8}));

	gDesktop->registerView (&idle, false);
	// The view has been unregistered, so the value 9 must not reach it and its list stays at 7 and
	// 8.
	gDesktop->onIdle (9);
	EXPECT_EQ (idle.seen.size (), 2u);
	back->closeWindow ();
}

TEST_F (DesktopTest, ServiceIsFoundByItsThreeIdentifiersAndThroughTheFactory)
{
	const uint8 ids[3][16] = {
		{0x4C, 0x07, 0x7C, 0x20, 0x24, 0x53, 0xC3, 0x41, 0x89, 0x79, 0xA6, 0xF7, 0x6D, 0xA5, 0x02, 0x4D},
		{0xD9, 0xA9, 0xD9, 0x50, 0x90, 0xA5, 0x19, 0x4D, 0xA1, 0x5F, 0x7C, 0xC8, 0x69, 0xD6, 0xFC, 0xF0},
		{0x7C, 0x47, 0xE0, 0x5E, 0x7D, 0xE1, 0xEB, 0x4C, 0xBB, 0x19, 0xAE, 0xF5, 0xE6, 0x69, 0x54, 0xB8}};
	// Gives the service a document window to report. No panel is shown, so getFrontPanel has to
	// return null.
	Held document (makeWindow ("document", UWindow::kDocument));
	ASSERT_TRUE (document->show ());
	for (const auto& id : ids)
	{
		void* asked = nullptr;
		ASSERT_EQ (gDesktop->queryInterface (id, &asked), kResultOk);
		// The query hands back an untyped pointer that already points at the interface asked for,
		// so it is cast straight to that interface and not to the desktop class.
		auto* service = static_cast<IDesktopService*> (asked);
		EXPECT_EQ (service->getFrontDocumentWindow (), document->getIWindow ());
		EXPECT_EQ (service->getFrontPanel (), nullptr);
		service->release ();

		// The factory returns the existing desktop for each identifier instead of building a new
		// object. The reference that comes with it is given back below.
		FUnknown* made = ClassFactory::instance ()->createInstanceByID (id);
		EXPECT_EQ (made, static_cast<IDesktopService*> (gDesktop));
		// EXPECT_EQ lets the test run on after a failure, so a null result must be kept from the
		// release call.
		if (made)
			made->release ();
	}
	document->closeWindow ();
}
