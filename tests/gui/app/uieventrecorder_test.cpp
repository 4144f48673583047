// The UI event recorder as a client sees it: made by class ID, input events
// offered to its listeners until one consumes them, window events told to
// all, edits handed to the edit listeners through the values' sink.

#include "windowtesting.h"

#include "base/fclassregistry.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/app/uieventrecorder.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Logs "<name>:<event>" and answers as set (1, "not consumed", by default).
class InputLog: public FObject, public IUIInputListener
{
public:
	InputLog (const char* name, MessageLog& log) : name (name), log (log) {}
	// Both bases declare these three methods, so they are forwarded to FObject. Its one count then
	// also holds the references the recorder takes, which the tests read with getRefCount.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	tresult onMouseDown (IWindow* w, int32, int32, uint16 buttons) override
	{
		lastWindow = w;
		return note ("down" + std::to_string (buttons));
	}
	tresult onMouseUp (IWindow*, int32, int32, uint16) override { return note ("up"); }
	tresult onMouseMove (IWindow*, int32, int32) override { return note ("move"); }
	tresult onMouseWheel (IWindow*, int32, int32, int32, int32 v) override { return note ("wheel" + std::to_string (v)); }
	tresult onWindowMoved (IWindow*, int32 x, int32 y) override
	{
		return note ("moved" + std::to_string (x) + "," + std::to_string (y));
	}
	tresult onWindowSized (IWindow*, int32 w, int32 h) override
	{
		return note ("sized" + std::to_string (w) + "," + std::to_string (h));
	}
	tresult onWindowOpened (IWindow*, bool opened) override { return note (opened ? "opened" : "closed"); }
	tresult onKeyDown (int32 c, int32 key, int32 mods) override
	{
		return note ("key" + std::to_string (c) + "," + std::to_string (key) + "," + std::to_string (mods));
	}
	tresult onKeyUp (int32, int32, int32) override { return note ("keyup"); }

	tresult answer = kResultFalse;
	std::function<void ()> during;  // run inside the next call
	IWindow* lastWindow = nullptr;

private:
	tresult note (const std::string& event)
	{
		// Logged before the callback runs, so the entry is there even if the callback removes this
		// listener.
		log.push_back (name + ":" + event);
		// Moved into a local first, so the running function stays alive even if the callback sets
		// a new one.
		if (auto f = std::move (during))
			f ();
		return answer;
	}
	std::string name;
	// Listeners of one test write to the same log, which makes the order between them visible.
	MessageLog& log;
};

class EditLog: public FObject, public IUIEditListener
{
public:
	explicit EditLog (MessageLog& log) : log (log) {}
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	tresult onCommand (const char8* category, const char8* name, const char16*) override
	{
		log.push_back (std::string ("command:") + category + "." + name);
		return 0;
	}
	tresult onAction (const char8* category, const char8* name, const char16*, const char16*) override
	{
		log.push_back (std::string ("action:") + category + "." + name);
		return 0;
	}
	tresult onValueEdit (IValue* value) override
	{
		// A null value is logged as -1.
		log.push_back ("edit:" + std::to_string (value ? value->getInt () : -1));
		return 0;
	}
	tresult notify (int32 a, int32 b) override
	{
		log.push_back ("notify:" + std::to_string (a) + "," + std::to_string (b));
		return 0;
	}
	MessageLog& log;
};

// The recorder as a client gets it from the class factory.
IUIEventRecorder* makeRecorder ()
{
	ClassFactory* factory = ClassFactory::instance ();
	if (!factory)
		return nullptr;
	FUnknown* made = factory->createInstanceByID (IUIEventRecorder::iid.bytes ());
	// A cast and not a query, so no further reference is taken. The caller owns the one it gets
	// and must release it.
	return static_cast<IUIEventRecorder*> (made);
}

int32 registeredHandlers ()
{
	// The registry instance exists only while it has handlers, so a null one counts as zero.
	return UEventHandlerRegistry::instance ? UEventHandlerRegistry::instance->countHandlers () : 0;
}

class UIEventRecorderTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		recorder = makeRecorder ();
		ASSERT_NE (recorder, nullptr);
	}
	void TearDown () override
	{
		// TearDown also runs when SetUp failed, and then there may be no recorder. It is released
		// before the window world goes, in reverse order of setup.
		if (recorder)
			recorder->release ();
		WindowWorldTest::TearDown ();
	}

	IUIEventRecorder* recorder = nullptr;
	MessageLog events;
};

// Counts the mouse downs the registry hands it.
struct DownCounter: IEventHandler
{
	bool onMouseDown (UWindow*, uint16) override
	{
		count++;
		// Never consumes, so a true answer from the window in the click test has to come from the
		// recorder's listener.
		return false;
	}
	int32 count = 0;
};

} // namespace

TEST (UIEventRecorder, IsMadeByClassIDOnlyAndAnswersItsTwoInterfaces)
{
	ClassFactory* factory = ClassFactory::instance ();
	ASSERT_NE (factory, nullptr);
	MetaClass* record = factory->findByClassID (IUIEventRecorder::iid.bytes ());
	ASSERT_NE (record, nullptr);
	// The class is registered without a name; creating it by name therefore finds nothing, and the
	// class ID is the only way in.
	EXPECT_EQ (record->getClassName (), nullptr);
	EXPECT_EQ (factory->createInstance ("UIEventRecorder"), nullptr);

	IUIEventRecorder* recorder = makeRecorder ();
	ASSERT_NE (recorder, nullptr);
	EXPECT_EQ (static_cast<IUIEventRecorder*> (UIEventRecorder::instance (false)), recorder);

	// Class ID and interface ID are the same bytes.
	const uint8 classID[16] = {0x30, 0x74, 0x36, 0x69, 0x97, 0x92, 0x5D, 0x46,
	                           0xA9, 0x53, 0xF7, 0xCA, 0x4D, 0xC8, 0xBA, 0xD1};
	void* byClass = nullptr;
	void* byInterface = nullptr;
	EXPECT_EQ (recorder->queryInterface (classID, &byClass), kResultOk);
	EXPECT_EQ (recorder->queryInterface (IUIEventRecorder::iid, &byInterface), kResultOk);
	EXPECT_EQ (byClass, byInterface);
	EXPECT_EQ (byClass, static_cast<void*> (recorder));

	const uint8 editID[16] = {0xEE, 0x65, 0xF6, 0x68, 0xF7, 0xF5, 0xBA, 0x4C,
	                          0xB9, 0xB4, 0x8E, 0x22, 0x0F, 0xDB, 0x5B, 0x1C};
	void* edit = nullptr;
	EXPECT_EQ (recorder->queryInterface (editID, &edit), kResultOk);
	// The edit interface is a different base of the same object, so its address may differ from
	// the recorder's. The expected pointer is cast to that base before comparing.
	EXPECT_EQ (edit, static_cast<IUIEditListener*> (UIEventRecorder::instance (false)));
	// Each of the three successful queries gave a reference of its own; the last release returns
	// the one from makeRecorder.
	static_cast<FUnknown*> (byClass)->release ();
	static_cast<FUnknown*> (byInterface)->release ();
	static_cast<FUnknown*> (edit)->release ();
	recorder->release ();
}

TEST (UIEventRecorder, MakesNothingOnceTheObjectModelShutsDown)
{
	// Shutdown is for good: run it in a child process.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// The child answers through its exit code, 0 when both calls give null. std::_Exit skips
	// static destructors and exit handlers, which would otherwise run after the singletons are
	// gone.
	EXPECT_EXIT (
		{
			FObject::releaseSingletons ();
			bool none = UIEventRecorder::createInstance () == nullptr && UIEventRecorder::instance (true) == nullptr;
			std::_Exit (none ? 0 : 1);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (UIEventRecorderTest, AConsumedClickIsHandledForTheWindowAndOtherHandlersAreStillCalled)
{
	Held window (makeWindow ("w"));
	ASSERT_TRUE (window->show ());
	InputLog swallower ("a", events);
	swallower.answer = kResultOk;
	DownCounter other;
	ASSERT_EQ (recorder->addInputListener (&swallower), kResultOk);
	UEventHandlerRegistry::addHandler (&other);

	for (int click = 0; click < 2; click++)
	{
		// The listener's kResultOk travels back through the recorder and the registry and comes
		// out as true, meaning handled. The second round shows that a consumed click does not
		// disturb the next one.
		EXPECT_TRUE (window->onMouseEvent (UWindow::kMouseDown, UPoint (10, 10), 1, 0));
		window->onMouseEvent (UWindow::kMouseUp, UPoint (10, 10), 0, 0);
	}
	EXPECT_EQ (other.count, 2) << "the registry does not stop at the recorder";
	EXPECT_EQ (std::count (events.begin (), events.end (), "a:down1"), 2);
	EXPECT_EQ (swallower.lastWindow, window->getIWindow ());

	// The counter is a plain stack object without a reference count, so it has to be out of the
	// registry before the scope ends.
	UEventHandlerRegistry::removeHandler (&other);
	EXPECT_EQ (recorder->removeInputListener (&swallower), kResultOk);
}

TEST_F (UIEventRecorderTest, AKeyConsumedByTheFirstListenerNeverReachesTheSecond)
{
	InputLog first ("a", events), second ("b", events);
	// Listeners are asked in the order they were added, so this one gets the first chance to
	// consume.
	recorder->addInputListener (&first);
	recorder->addInputListener (&second);
	// The recorder hooks itself into the registry when it has a listener, which is why a
	// dispatcher exists here.
	ASSERT_NE (UEventHandlerRegistry::dispatcher, nullptr);

	first.answer = kResultOk;
	EXPECT_TRUE (UEventHandlerRegistry::dispatcher->onKeyDown (UKeyCode (u'x', 0, UKeyCode::kControl)));
	// The log holds character, key and modifiers: 'x' is 120, there is no special key, and control
	// is 4.
	EXPECT_EQ (events, (MessageLog {"a:key120,0,4"}));

	events.clear ();
	first.answer = 2;  // anything but 0 lets the next one try
	EXPECT_FALSE (UEventHandlerRegistry::dispatcher->onKeyDown (UKeyCode (0, 12, 0)));
	EXPECT_EQ (events, (MessageLog {"a:key0,12,0", "b:key0,12,0"}));

	// Listeners live on the stack, so each test takes them out itself before they go.
	recorder->removeInputListener (&first);
	recorder->removeInputListener (&second);
}

TEST_F (UIEventRecorderTest, MovesSizesAndOpeningsReachEveryListenerWhateverItAnswers)
{
	InputLog first ("a", events), second ("b", events);
	first.answer = kResultOk;
	second.answer = kResultOk;
	recorder->addInputListener (&first);
	recorder->addInputListener (&second);
	{
		Held window (makeWindow ("w", UWindow::kFloating));
		ASSERT_TRUE (window->show ());
		// Drops what showing the window logged, so that only the calls below are compared.
		events.clear ();
		// The origin of the first rect gives the position 10,20. Both rects are 120 by 50, and the
		// size is told before the move.
		window->setRects (URect (10, 20, 130, 70), URect (0, 0, 120, 50));
		UEventHandlerRegistry::dispatcher->onWindowOpened (window.get (), true);
		// Opening and closing are passed on even without a window, unlike mouse moves.
		UEventHandlerRegistry::dispatcher->onWindowOpened (nullptr, false);
	}
	EXPECT_EQ (events, (MessageLog {"a:sized120,50", "b:sized120,50", "a:moved10,20", "b:moved10,20", "a:opened",
	                                 "b:opened", "a:closed", "b:closed"}));
	recorder->removeInputListener (&first);
	recorder->removeInputListener (&second);
}

TEST_F (UIEventRecorderTest, AListenerAddedTwiceHearsTwiceAndTheHookStaysUntilTheSecondRemoval)
{
	// Counted first, because the test is about the difference and not about who else is
	// registered.
	int32 before = registeredHandlers ();
	InputLog twice ("a", events);
	recorder->addInputListener (&twice);
	recorder->addInputListener (&twice);
	EXPECT_EQ (registeredHandlers (), before + 1) << "registered once";
	// One reference of its own and one for each of the two adds.
	EXPECT_EQ (twice.getRefCount (), 3);

	// Two entries in the list mean two calls for one event. The -3 is the last argument, the one
	// the log writes.
	UEventHandlerRegistry::dispatcher->onMouseWheel (nullptr, 1, 2, 0, -3);
	EXPECT_EQ (events, (MessageLog {"a:wheel-3", "a:wheel-3"}));

	// Takes out one of the two entries and gives back one reference; the recorder stays hooked in
	// for the other.
	EXPECT_EQ (recorder->removeInputListener (&twice), kResultOk);
	EXPECT_EQ (registeredHandlers (), before + 1);
	EXPECT_EQ (recorder->removeInputListener (&twice), kResultOk);
	EXPECT_EQ (registeredHandlers (), before);
	EXPECT_EQ (twice.getRefCount (), 1);
	// Nothing is left to remove, so the call fails with the invalid argument code and the count
	// stays at 1.
	EXPECT_EQ (recorder->removeInputListener (&twice), static_cast<tresult> (0x80070057));
}

TEST_F (UIEventRecorderTest, MouseExitAndActivationNeverReachListeners)
{
	TestWindow window;
	InputLog listener ("a", events);
	recorder->addInputListener (&listener);
	UEventHandlerRegistry::dispatcher->onMouseExit (&window);
	UEventHandlerRegistry::dispatcher->onActivate (true);
	UEventHandlerRegistry::dispatcher->onActivate (false);
	EXPECT_FALSE (UEventHandlerRegistry::dispatcher->onMouseMove (nullptr)) << "no window, no move";
	// Covers all the calls above: neither the exit, the two activations nor the move without a
	// window was logged.
	EXPECT_TRUE (events.empty ());
	recorder->removeInputListener (&listener);
}

TEST_F (UIEventRecorderTest, NullAndUnknownListenersAreRefusedAndChangeNothing)
{
	InputLog input ("a", events), stranger ("b", events);
	EditLog edits (events), other (events);
	const tresult bad = static_cast<tresult> (0x80070057);
	EXPECT_EQ (recorder->addInputListener (nullptr), bad);
	EXPECT_EQ (recorder->addEditListener (nullptr), bad);
	// A refused listener must not install the sink, or values would report edits to a recorder
	// with nobody to tell.
	EXPECT_EQ (UIEventRecorder::editSink, nullptr);

	recorder->addInputListener (&input);
	recorder->addEditListener (&edits);
	int32 handlers = registeredHandlers ();
	EXPECT_EQ (recorder->removeInputListener (&stranger), bad);
	EXPECT_EQ (recorder->removeEditListener (&other), bad);
	EXPECT_EQ (recorder->removeInputListener (nullptr), bad);
	// The failed removals must not unhook the recorder while a valid listener is still in its
	// list.
	EXPECT_EQ (registeredHandlers (), handlers);
	EXPECT_NE (UIEventRecorder::editSink, nullptr);
	EXPECT_EQ (UIEventRecorder::instance (false)->countInputListeners (), 1);
	EXPECT_EQ (UIEventRecorder::instance (false)->countEditListeners (), 1);

	recorder->removeInputListener (&input);
	recorder->removeEditListener (&edits);
}

TEST_F (UIEventRecorderTest, EditsReachEveryEditListenerUntilTheLastOneGoes)
{
	EditLog first (events), second (events);
	recorder->addEditListener (&first);
	recorder->addEditListener (&second);
	// The sink is the recorder itself, seen as an edit listener. An edit goes from the value to
	// this static pointer, then to the recorder, and from there to each listener in turn.
	ASSERT_EQ (UIEventRecorder::editSink, static_cast<IUIEditListener*> (UIEventRecorder::instance (false)));

	UIntValue value (0, 10);
	// Goes through the sink without the test calling it, unlike the three direct calls below.
	value.setIntAndEdit (7);
	UIEventRecorder::editSink->onCommand ("File", "Open", u"Open");
	UIEventRecorder::editSink->onAction ("Edit", "Cut", u"Cut", u"Cut 3 items");
	UIEventRecorder::editSink->notify (4, 5);
	// Each call shows up twice in a row: one event reaches both listeners before the next is sent.
	EXPECT_EQ (events, (MessageLog {"edit:7", "edit:7", "command:File.Open", "command:File.Open", "action:Edit.Cut",
	                                 "action:Edit.Cut", "notify:4,5", "notify:4,5"}));

	recorder->removeEditListener (&first);
	EXPECT_NE (UIEventRecorder::editSink, nullptr);
	recorder->removeEditListener (&second);
	// The sink is cleared with the last listener, so a later edit has nowhere to go.
	EXPECT_EQ (UIEventRecorder::editSink, nullptr);
	events.clear ();
	value.setIntAndEdit (3);
	EXPECT_TRUE (events.empty ()) << "values notify nobody";
	EXPECT_EQ (first.getRefCount (), 1);
}

TEST_F (UIEventRecorderTest, ARecorderLeftDuringAWalkLivesUntilTheWalkEnds)
{
	// A recorder of its own, so that the walk holds the only other reference.
	auto* own = new UIEventRecorder;
	InputLog leaving ("a", events), staying ("b", events);
	own->addInputListener (&leaving);
	own->addInputListener (&staying);
	// The listener takes itself out, then the client lets the recorder go.
	leaving.during = [&] {
		// This runs inside the listener's own onKeyDown, while the recorder is still walking its
		// list. The removals empty that list and the release drops the client's reference; the one
		// held by the walk keeps the object valid until the call returns.
		own->removeInputListener (&leaving);
		own->removeInputListener (&staying);
		own->release ();
	};
	// False, since the first listener did not consume the key and the second was already removed
	// when its turn would have come.
	EXPECT_FALSE (UEventHandlerRegistry::dispatcher->onKeyDown (UKeyCode (u'q', 0, 0)));
	EXPECT_EQ (events, (MessageLog {"a:key113,0,0"})) << "the list is empty after the first step";
	// The registry went away with its last handler, in the middle of its own dispatch. The
	// fixture's recorder has no listeners here and so is not registered.
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
	// Back to the initial reference: the recorder gave up its own on both listeners, although they
	// were removed during the walk.
	EXPECT_EQ (leaving.getRefCount (), 1);
	EXPECT_EQ (staying.getRefCount (), 1);
}
