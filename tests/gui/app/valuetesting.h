#pragma once
// Shared pieces of the value tests: a dependent that notes change messages,
// an owner that notes edits, and a fixture that flushes deferred changes.

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valuetest {

using Messages = std::vector<int32>;

// Notes the messages it is told.
class Listener: public FObject
{
public:
	void update (FUnknown* /*changed*/, int32 message) override { messages.push_back (message); }
	Messages messages;
};

// An owner that counts the edits it is told and notes the messages it gets.
class Owner: public CmObject
{
public:
	void objectChanged (CmObject* changed, int32 message) override
	{
		edits++;
		lastChanged = changed;
		lastMessage = message;
	}
	int32 handleMessage (FMessage* message) override
	{
		received.push_back (message->getMessageID ());
		return 1;
	}
	int32 edits = 0;
	CmObject* lastChanged = nullptr;
	int32 lastMessage = 0;
	std::vector<std::string> received;
};

// Watches one value; flushed () delivers the handler's queue and answers what
// the listener was told since the last call.
class ValueFixture: public ::testing::Test
{
protected:
	void SetUp () override
	{
		handler = UpdateHandler::instance ();
		ASSERT_NE (handler, nullptr);
	}
	void TearDown () override { handler->removeDependent (nullptr, &listener); }

	void watch (UValue* value) { ASSERT_EQ (value->addDependent (&listener), kResultOk); }
	Messages flushed ()
	{
		handler->flushDeferredChanges (nullptr);
		Messages told = listener.messages;
		listener.messages.clear ();
		return told;
	}

	UpdateHandler* handler = nullptr;
	Listener listener;
};

inline std::u16string textOf (UValue* value)
{
	String text;
	value->toString (text);
	text.makeWide ();
	return text.text16 ();
}

inline std::u16string textOf (const String& text)
{
	String copy (text);
	copy.makeWide ();
	return copy.text16 ();
}

} // namespace valuetest
