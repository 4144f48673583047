// Plug-in window factories: registered through the plug window manager that a
// plug-in creates by interface id, and asked by the window manager.

#include "windowlayouttesting.h"

#include "base/fclassregistry.h"
#include "gui/dialogs/uplugwindowmanager.h"

namespace plugwindow_test {

using namespace layout_test;

// A plug-in's factory: counts its references and answers what the test sets.
class PlugFactory: public IPlugWindowFactory
{
public:
	// The id is copied into a string member, so the pointer from getFactoryId stays valid for as
	// long as the factory lives.
	explicit PlugFactory (const char8* id) : id (id) {}
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		// Refuses whatever is asked for, and the result pointer is cleared first. This also lets a
		// factory stand in as an object that cannot be recognised as a window.
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	// Just counts and does not delete at zero, because the tests keep their factories on the
	// stack.
	uint32 release () override { return --count; }
	const char8* getFactoryId () override { return id.c_str (); }
	tresult prepareWindow (FUnknown* window, FUnknown*) override
	{
		preparedWith = window;
		return prepareAnswer;
	}
	// Hands out the pointer the test set without adding a reference.
	FUnknown* createWindow (FUnknown*) override { return made; }

	std::string id;
	// Starts at 1 for the test's own hold, so 2 means that one wrapper holds the factory too.
	uint32 count = 1;
	tresult prepareAnswer = kResultOk;
	// The interface passed to the latest prepareWindow call; null is also a meaningful value here,
	// as a call without a window sets it.
	FUnknown* preparedWith = nullptr;
	FUnknown* made = nullptr;
};

class PlugWindowTest: public WindowLayoutTest
{
protected:
	void SetUp () override
	{
		WindowLayoutTest::SetUp ();
		plugManager = static_cast<IPlugWindowManager*> (
		    ClassFactory::instance ()->createInstanceByID (IPlugWindowManager::iid));
		ASSERT_NE (plugManager, nullptr);
	}
	// Each test unregisters its factories before this, since they are locals that are gone by now.
	void TearDown () override
	{
		plugManager->release ();
		WindowLayoutTest::TearDown ();
	}
	IPlugWindowManager* plugManager = nullptr;
};

// Registers two factories under one id and takes them out again. Unregistering goes by id and not
// by object, so the first match is removed whichever of the two is passed.
TEST_F (PlugWindowTest, UnregisteringRemovesTheFirstFactoryOfTheId)
{
	PlugFactory never ("never");
	EXPECT_EQ (plugManager->unregisterFactory (&never), kResultFalse);

	PlugFactory first ("tool");
	PlugFactory second ("tool");
	EXPECT_EQ (plugManager->registerFactory (&first), kResultOk);
	EXPECT_EQ (plugManager->registerFactory (&second), kResultOk);
	EXPECT_EQ (first.count, 2u) << "the wrapper holds the plug factory";
	// The window manager finds a wrapper, not the plug-in's object, hence the cast and
	// getPlugFactory to see which of the two it stands for.
	auto* found = static_cast<UPlugWindowFactory*> (manager ().findFactory ("tool"));
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (found->getPlugFactory (), &first);

	// Either factory's id takes out the first one found.
	EXPECT_EQ (plugManager->unregisterFactory (&second), kResultOk);
	// The second factory was passed, but the first one lost its reference: its count is back from
	// 2 to 1.
	EXPECT_EQ (first.count, 1u) << "the wrapper went and released it";
	found = static_cast<UPlugWindowFactory*> (manager ().findFactory ("tool"));
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (found->getPlugFactory (), &second);
	EXPECT_EQ (plugManager->unregisterFactory (&second), kResultOk);
	EXPECT_EQ (second.count, 1u);
	EXPECT_EQ (manager ().findFactory ("tool"), nullptr);
	// Both entries are gone, so the same id that worked before now finds nothing.
	EXPECT_EQ (plugManager->unregisterFactory (&first), kResultFalse);
}

// Offers the wrapper three kinds of object in turn: a foreign one, a framework object that is no
// window, and a real window. Just the last may come through; the others must give null and not a
// wrongly cast pointer.
TEST_F (PlugWindowTest, OnlyFrameworkWindowsAreCreated)
{
	PlugFactory plug ("tool");
	plugManager->registerFactory (&plug);
	UWindowFactory* wrapper = manager ().findFactory ("tool");
	ASSERT_NE (wrapper, nullptr);

	PlugFactory notAWindow ("other");
	plug.made = &notAWindow;
	EXPECT_EQ (wrapper->createWindow (nullptr), nullptr);
	// This one is a framework object, so it gets past a test for that alone and is refused for not
	// being a window.
	auto* plain = new CmObject;
	plug.made = plain;
	EXPECT_EQ (wrapper->createWindow (nullptr), nullptr);

	// A stored layout entry of the factory yields no window either.
	auto* tree = new FAttributes;
	tree->setString8 ("Factory ID", "tool");
	tree->setObject ("State", new FAttributes, true);
	UWindowState state;
	state.restoreAttributes (tree);
	// The state is used after the tree is released, so it must have taken what it needs while
	// restoring.
	tree->release ();
	EXPECT_EQ (state.createWindow (nullptr), nullptr);

	Held window (new DocumentWindow ("tool", URect (10, 10, 200, 100)));
	window->release ();  // never shown: the holder's reference is the only one
	plug.made = window.get ();
	EXPECT_EQ (wrapper->createWindow (nullptr), window.get ());
	plain->release ();
	// The wrapper keeps a pointer to a factory on the stack, which a reference count cannot keep
	// alive, so it is unregistered before the function ends.
	plugManager->unregisterFactory (&plug);
}

// The wrapper asks the plug-in to prepare a window before it stores its state, and it knows its
// windows by comparing their name with the factory id.
TEST_F (PlugWindowTest, StoresOnlyPreparedWindowsAndKnowsThemByName)
{
	PlugFactory plug ("Tool");
	plugManager->registerFactory (&plug);
	UWindowFactory* wrapper = manager ().findFactory ("Tool");
	ASSERT_NE (wrapper, nullptr);
	Held window (new DocumentWindow ("Tool", URect (10, 10, 200, 100)));
	window->release ();  // never shown: the holder's reference is the only one
	window->setName ("Tool");

	auto* state = new FAttributes;
	// The refusal is tried first, while the attributes are still empty, so that a position found
	// in them would have to come from the refused call.
	plug.prepareAnswer = kResultFalse;
	EXPECT_FALSE (wrapper->captureState (window.get (), state, nullptr));
	EXPECT_EQ (plug.preparedWith, window->getIWindow ()) << "the window's second interface";
	EXPECT_FALSE (state->contains ("Position")) << "nothing stored unprepared";
	plug.prepareAnswer = kResultOk;
	EXPECT_TRUE (wrapper->captureState (window.get (), state, nullptr));
	EXPECT_TRUE (state->contains ("Position"));
	state->release ();

	EXPECT_TRUE (wrapper->ownsWindow (window.get ()));
	// Differs from the factory id "Tool" in the case of one letter, which is enough for the
	// wrapper to disown the window.
	window->setName ("tool");
	EXPECT_FALSE (wrapper->ownsWindow (window.get ())) << "case-sensitive";
	EXPECT_TRUE (wrapper->isManaged (nullptr, nullptr));
	// The captures above left a window here, so null shows that isManaged did ask the factory and
	// passed no window on.
	EXPECT_EQ (plug.preparedWith, nullptr) << "no window, no interface";
	plugManager->unregisterFactory (&plug);
}

TEST_F (PlugWindowTest, ManagerIsMadeByItsInterfaceId)
{
	// The bytes are written out here instead of taken from the constant, so a change of the
	// interface id fails the test.
	const uint8 id[16] = {0xf3, 0x69, 0xf5, 0x23, 0xbe, 0x6e, 0xd6, 0x44, 0x9c, 0x03, 0x64, 0xce, 0x69, 0x08, 0xc3, 0xe8};
	EXPECT_TRUE (isPlugId (id, IPlugWindowManager::iid));
	CmObject* object = castToCmObject (plugManager);
	ASSERT_NE (object, nullptr);
	EXPECT_TRUE (object->isA (UPlugWindowManager::classID ()));
	// The single reference is the one from creation in SetUp; neither the cast to the interface
	// nor the one back to the object added another.
	EXPECT_EQ (object->getRefCount (), 1);
}

} // namespace plugwindow_test
