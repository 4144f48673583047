/*
 * Checks how an object is asked whether it is a plug target, and how a value passes its edits to
 * the command that owns it. The first test puts the question to stubs that receive it as an
 * IMessage, as an FMessage or not at all, and expects the answer set in the stub. The second
 * registers a command, lets a value find it by name and follows an edit from setIntAndEdit () to
 * objectChanged (). The command manager and the edit observer are shared by the whole process, so
 * the test has to undo its changes to both.
 */
#include "gui/app/uplugtarget.h"

#include "valuetesting.h"

#include "base/fmessage.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/gcommandvalue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace valuetest;

namespace {

// Reads two hex digits per byte, so "0A" gives 10. The text must hold 32 digits, because the loop
// does not look for its end.
std::array<uint8, 16> storedBytes (const char* hex)
{
	std::array<uint8, 16> bytes {};
	for (size_t i = 0; i < bytes.size (); i++)
		bytes[i] = static_cast<uint8> (std::stoi (std::string (hex + 2 * i, 2), nullptr, 16));
	return bytes;
}

// A listener that is nothing but a message handler; answers as set.
class HandlerOnly: public IValueListener
{
public:
	explicit HandlerOnly (int32 answer) : answer (answer) {}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Only the message handler interface is answered, so a caller has to ask for exactly that
		// one to get through.
		if (IMessageHandler::iid == iid)
		{
			*obj = static_cast<IMessageHandler*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// The fixed count lets the object live on the stack: release () does not delete it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 handleMessage (IMessage* message) override
	{
		asked = message ? message->getMessageID () : "";
		return answer;
	}
	void valueEdited (IValue*, int32) override {}

	int32 answer;
	std::string asked;
};

// An owner object that answers "IsPlugTarget" as set.
class Answering: public CmObject
{
public:
	explicit Answering (int32 answer) : answer (answer) {}
	int32 handleMessage (FMessage* message) override { return message->isMessage ("IsPlugTarget") ? answer : 0; }
	int32 answer;
};

// A bare object: no handler to ask.
class Silent: public FUnknown
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
};

} // namespace

TEST (UPlugTarget, AsksObjectsWhetherTheyArePlugTargets)
{
	// Declared before the target and its copy, and so destroyed after them; they keep the pointer
	// without counting it.
	HandlerOnly listener (0);
	TRefHolder<UPlugTarget> target (new UPlugTarget (&listener), false);
	// The id is written out as bytes, which pins its value. The array is a temporary that lasts
	// until the end of this declaration, long enough for the query made in the constructor.
	TRefHolder<IPlugTarget> face (static_cast<CmObject*> (target.get ()),
	                              storedBytes ("852108475D6D1742928DE11DB0418A03").data ());
	ASSERT_NE (face.get (), nullptr);

	HandlerOnly yes (1);
	EXPECT_TRUE (face->isPlugTarget (&yes));
	EXPECT_EQ (yes.asked, "IsPlugTarget");
	// Same class, but its answer is 0: the result follows the answer, not the mere presence of a
	// handler.
	EXPECT_FALSE (face->isPlugTarget (&listener));
	Answering owner (1);
	EXPECT_TRUE (face->isPlugTarget (static_cast<CmObject*> (&owner)));
	owner.answer = 0;
	EXPECT_FALSE (face->isPlugTarget (static_cast<CmObject*> (&owner)));
	Silent silent;
	EXPECT_FALSE (face->isPlugTarget (&silent));
	EXPECT_FALSE (face->isPlugTarget (nullptr));

	// A copy serves the same listener; the listener is never counted.
	TRefHolder<CmObject> copy (target->clone (), false);
	ASSERT_NE (UPlugTarget::castToPlugTarget (static_cast<CmObject*> (copy.get ())), nullptr);
	EXPECT_EQ (static_cast<UPlugTarget*> (copy.get ())->getListener (), &listener);
	EXPECT_EQ (UPlugTarget::castToPlugTarget (static_cast<CmObject*> (&owner)), nullptr);
}

namespace {

class CountingCommand: public GCommand
{
public:
	CountingCommand (const char8* name) : GCommand ("Transport", name, u"Title") {}
	void objectChanged (CmObject* changed, int32 message) override
	{
		edits++;
		lastChanged = changed;
		lastMessage = message;
	}
	int32 edits = 0;
	CmObject* lastChanged = nullptr;
	int32 lastMessage = 0;
};

class EditCounter: public UValueEditObserver
{
public:
	void valueEdited (UValue*) override { edits++; }
	int32 edits = 0;
};

} // namespace

TEST (GCommandValue, EditsReachTheCommandThatOwnsIt)
{
	TRefHolder<CountingCommand> play (new CountingCommand ("Play"), false);
	TRefHolder<CountingCommand> stop (new CountingCommand ("Stop"), false);
	// The manager takes over one reference. Without this extra one, it and the holder would both
	// release the same reference.
	play->addRef ();
	ASSERT_EQ (GCommandManager::instance ()->insertCommand (play), play.get ());
	EXPECT_EQ (GCommandManager::instance ()->addCommand ("Transport", "Play", nullptr, UKeyCode ()), play.get ())
	    << "registered once";

	TRefHolder<GCommandValue> byName (new GCommandValue ("Transport", "Play"), false);
	TRefHolder<GCommandValue> direct (new GCommandValue (stop), false);
	EXPECT_EQ (byName->getCommand (), play.get ());
	EXPECT_EQ (direct->getCommand (), stop.get ());
	EXPECT_EQ (static_cast<IValue*> (byName.get ())->getTag (), 0);
	EXPECT_FALSE (byName->hasOptionBits (UValue::kOwnerHeld));
	EXPECT_EQ (play->getRefCount (), 2) << "only the manager counts the command";

	static_cast<IValue*> (byName.get ())->setIntAndEdit (1);
	EXPECT_EQ (play->edits, 1);
	EXPECT_EQ (play->lastChanged, static_cast<CmObject*> (byName.get ()));
	EXPECT_EQ (play->lastMessage, 1);
	EXPECT_EQ (byName->getIntValue (), 1);

	// No command of that name: no owner; edits reach only the global observer.
	EditCounter observer;
	// The observer is a plain pointer to a local object, so it must be reset before this body
	// ends.
	UValue::setEditObserver (&observer);
	TRefHolder<GCommandValue> unknown (new GCommandValue ("Transport", "Rewind"), false);
	TRefHolder<GCommandValue> none (new GCommandValue (nullptr), false);
	EXPECT_EQ (static_cast<IValue*> (unknown.get ())->getOwner (), nullptr);
	EXPECT_EQ (unknown->getCommand (), nullptr);
	EXPECT_EQ (none->getCommand (), nullptr);
	static_cast<IValue*> (unknown.get ())->setIntAndEdit (1);
	UValue::setEditObserver (nullptr);
	// Only the edit of the unowned value is counted; the one on byName came before the observer
	// was set.
	EXPECT_EQ (observer.edits, 1);
	EXPECT_EQ (play->edits + stop->edits, 1);

	// An owner that is not a command is not answered as one.
	Owner owner;
	direct->setOwner (&owner, 0, false);
	EXPECT_EQ (direct->getCommand (), nullptr);
	// The manager outlives this test, so a command left in it would be found by later ones.
	GCommandManager::instance ()->removeCommand ("Transport", "Play");
	EXPECT_EQ (GCommandManager::instance ()->findCommand ("Transport", "Play"), nullptr);
}
