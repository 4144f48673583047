#pragma once
// Switches under scripted input: the mouse loops read a pointer and buttons
// that the test sets, each loop round runs a step of the script, and pauses
// move the test clock. An owner that logs what its values tell it.

#include "base/fmessage.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ubitmapswitch.h"

#include "winposix/testing.h"

#include <functional>
#include <string>
#include <vector>

template <class Base>
class Scripted: public Base
{
public:
	using Base::Base;

	uint16 liveMouseButtons () override { return held ? 1 : 0; }
	bool readMousePosition (UPoint& where) override
	{
		where = pointer;
		return true;
	}
	// One round: the script step, then the clock moves by the round time.
	bool trackMouse () override
	{
		rounds++;
		if (step)
			step (rounds);
		winposix::testing::advanceTestClock (roundTime);
		return true;
	}
	void pause (uint32 milliseconds) override
	{
		pauses.push_back (milliseconds);
		winposix::testing::advanceTestClock (milliseconds);
	}

	// Pressed and still at (1, 1); released once round n has run.
	void releaseAfter (int n)
	{
		held = true;
		step = [this, n] (int round) {
			if (round >= n)
				held = false;
		};
	}
	bool clickAt (const UPoint& where, int rounds = 3)
	{
		pointer = where;
		releaseAfter (rounds);
		return this->mouseDown (where);
	}

	bool held = false;
	UPoint pointer {1, 1};
	int rounds = 0;
	uint32 roundTime = 10;
	std::function<void (int)> step;
	std::vector<uint32> pauses;
};

using TestSwitchBase = Scripted<USwitchBase>;
using TestSwitch = Scripted<USwitch>;

// Logs each edit a value reports (its integer at that moment) and the
// messages it is sent.
class ValueOwner: public CmObject
{
public:
	void objectChanged (CmObject* object, int32 message) override
	{
		if (message == UValue::kChanged)
			if (UValue* value = dynamic_cast<UValue*> (object))
				edits.push_back (value->getIntValue ());
	}
	int32 handleMessage (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		if (message->isMessage ("Switch Mouse Down"))
		{
			lastTag = message->getInt64 ("Tag");
			lastControl = message->getObject ("Control");
		}
		return answer;
	}

	std::vector<int32> edits;
	std::vector<std::string> messages;
	int64 lastTag = 0;
	CmObject* lastControl = nullptr;
	int32 answer = 1;
};
