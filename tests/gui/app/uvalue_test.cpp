/*
 * Checks how values store and limit numbers, tell dependents about changes, and report edits to
 * their owner and to process-wide observers. A change goes from the setter to the update handler,
 * where it waits and merges with others until a flush delivers it, unless the value notifies at
 * once. An edit is a separate signal that reaches observer, sink and owner without a flush. The
 * tests therefore attach a listener, change the value, flush, and compare the collected messages
 * or the counted edits.
 */
#include "gui/app/uvalue.h"

#include "base/fclassregistry.h"
#include "base/fupdatehandler.h"
#include "gui/app/uieventrecorder.h"
#include "gui/app/uplugtarget.h"
#include "valuetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Notes the messages it is told.
class Listener: public FObject
{
public:
	void update (FUnknown* /*changed*/, int32 message) override { messages.push_back (message); }
	std::vector<int32> messages;
};

// A value with a listener; the handler's queue is flushed before each check.
class ValueTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		handler = UpdateHandler::instance ();
		ASSERT_NE (handler, nullptr);
	}

	// The cast names one base of the value, and removal has to use the same one so that both calls
	// mean the same object.
	void watch (UValue* value) { ASSERT_EQ (handler->addDependent (static_cast<CmObject*> (value), &listener), kResultOk); }

	// Hands over the messages and empties the list, so the next call reports only what came since.
	// Messages that arrived without a flush are returned as well.
	std::vector<int32> flushed ()
	{
		handler->flushDeferredChanges (nullptr);
		std::vector<int32> told = listener.messages;
		listener.messages.clear ();
		return told;
	}

	// The listener is a member and dies with the fixture, so registrations a test left behind have
	// to go first.
	void TearDown () override { handler->removeDependent (nullptr, &listener); }

	UpdateHandler* handler = nullptr;
	Listener listener;
};

using Messages = std::vector<int32>;

} // namespace

TEST_F (ValueTest, PlainValueIsOnForAnyNumberButZero)
{
	TRefHolder<UValue> value (new UValue, false);
	watch (value);
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (value->getKind (), 1);

	value->setIntValue (5);
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (listener.messages, Messages ());  // deferred until the flush
	EXPECT_EQ (flushed (), Messages ({1}));

	// Any number but zero is stored as 1, so going from 5 to 7 is no change and sends nothing.
	value->setIntValue (7);
	EXPECT_EQ (flushed (), Messages ());
	value->setIntValue (0);
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (flushed (), Messages ({1}));
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (ValueTest, TextOnSwitchesAPlainValueOn)
{
	TRefHolder<UValue> value (new UValue, false);
	IValue* face = value;
	struct Case
	{
		const char16* text;
		int32 expected;
	} cases[] = {{u"On", 1}, {u"on", 0}, {u"On", 1}, {u"Off", 0}, {u"On", 1}, {u"", 0}, {u"On ", 0}, {nullptr, 0}};
	for (const Case& c : cases)
	{
		// Only the exact word counts: lower case, a trailing space or a null pointer switch the
		// value off, and the call succeeds all the same.
		EXPECT_EQ (face->setText (c.text), kResultOk);
		EXPECT_EQ (value->getIntValue (), c.expected);
	}
}

TEST_F (ValueTest, AnswersTheValueInterfaceUnderEachIdentifier)
{
	// The identifiers' bytes as stored.
	const char8* stored[] = {"6EBE09A075DDCA4DB927D8C84A9E5AB5", "C2B9612E2FABC9479CFB458BDB6E4E1F",
	                         "EFE1EAF973631644856041B38BF8BB15"};
	const FUID* ids[] = {&IValue::iid, &IValue::iid2, &IValue::iid3};
	TRefHolder<UValue> value (new UValue, false);
	for (int i = 0; i < 3; i++)
	{
		// Sixteen bytes at two digits each plus the terminator make 33. The size 3 given to
		// snprintf includes a terminator, which the next pair overwrites.
		char8 hex[33];
		for (int b = 0; b < 16; b++)
			snprintf (hex + 2 * b, 3, "%02X", ids[i]->bytes ()[b]);
		EXPECT_STREQ (hex, stored[i]);

		void* face = nullptr;
		ASSERT_EQ (value->queryInterface (*ids[i], &face), kResultOk);
		// The three identifiers lead to one and the same interface pointer. Each query adds a
		// reference for the caller, taking the count from 1 to 2, and the release below gives it
		// back before the next round.
		EXPECT_EQ (face, static_cast<IValue*> (value.get ()));
		EXPECT_EQ (value->getRefCount (), 2);
		static_cast<IValue*> (face)->release ();
	}
	// The framework object is still found behind the interface.
	EXPECT_EQ (castToCmObject (static_cast<IValue*> (value.get ())), static_cast<CmObject*> (value.get ()));
}

TEST_F (ValueTest, FloatValueClampsAndTakesIntegersAsFloats)
{
	TRefHolder<UFloatValue> value (new UFloatValue (-1.f, 2.f), false);
	watch (value);
	// A new value starts at its minimum, here -1, not at zero.
	EXPECT_EQ (value->getFloatValue (), -1.f);
	EXPECT_EQ (value->getKind (), 2);

	value->setFloatValue (1.75f);
	EXPECT_EQ (value->getFloatValue (), 1.75f);
	// The integer drops the fraction, so 1.75 reads as 1.
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (flushed (), Messages ({1}));

	// 9 is cut to the maximum 2. The integer -5 is taken as -5.0 and raised to the minimum -1.
	value->setFloatValue (9.f);
	EXPECT_EQ (value->getFloatValue (), 2.f);
	value->setIntValue (-5);
	EXPECT_EQ (value->getFloatValue (), -1.f);
	value->setFloatValue (-0.5f);
	EXPECT_EQ (value->getIntValue (), 0);  // truncated toward zero
	EXPECT_EQ (flushed (), Messages ({1}));  // queued changes merge

	value->setFloatValue (-0.5f);
	value->setFloatValue (-3.f);
	value->setFloatValue (-1.f);  // already clamped there before
	value->setFloatValue (-0.5f);
	EXPECT_EQ (flushed (), Messages ({1}));

	// When min exceeds max, max wins.
	TRefHolder<UFloatValue> inverted (new UFloatValue (3.f, 1.f), false);
	// 2 lies below the minimum 3 and above the maximum 1; the result 1 shows that the upper limit
	// is applied last.
	inverted->setFloatValue (2.f);
	EXPECT_EQ (inverted->getFloatValue (), 1.f);
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (ValueTest, DestroyingTellsOnceAndDropsQueuedChanges)
{
	UValue* value = new UValue;
	watch (value);
	value->setIntValue (1);  // queued, never to be delivered
	// The last release sends message 2 at once and discards the queued 1. The flush then adds
	// nothing, so the list still holds the single 2.
	value->release ();
	EXPECT_EQ (listener.messages, Messages ({2}));
	EXPECT_EQ (flushed (), Messages ({2}));
}

TEST_F (ValueTest, ClonesKeepClassAndState)
{
	TRefHolder<UFloatValue> number (new UFloatValue (0.f, 4.f), false);
	number->setFloatValue (2.5f);
	TRefHolder<CmObject> copy (number->clone (), false);
	ASSERT_TRUE (copy->isKindOf ("UFloatValue"));
	UFloatValue* copied = static_cast<UFloatValue*> (copy.get ());
	EXPECT_EQ (copied->getFloatValue (), 2.5f);
	// 9 is cut to the copy's own maximum of 4, and the original keeps its 2.5.
	copied->setFloatValue (9.f);
	EXPECT_EQ (copied->getFloatValue (), 4.f);  // the range came along
	EXPECT_EQ (number->getFloatValue (), 2.5f);

	TRefHolder<UValue> plain (new UValue, false);
	plain->setIntValue (1);
	TRefHolder<CmObject> plainCopy (plain->clone (), false);
	ASSERT_TRUE (plainCopy->isA ("UValue"));
	EXPECT_EQ (static_cast<UValue*> (plainCopy.get ())->getIntValue (), 1);
	// The one reference is the holder's: clone returns an object that the caller owns.
	EXPECT_EQ (plainCopy->getRefCount (), 1);
}

TEST_F (ValueTest, ClassesAreCreatableByName)
{
	struct Case
	{
		const char8* name;
		const char8* base;
	} cases[] = {{"UValue", "CmObject"}, {"UFloatValue", "UValue"}};
	for (const Case& c : cases)
	{
		MetaClass* record = ClassFactory::instance ()->findByName (c.name);
		ASSERT_NE (record, nullptr) << c.name;
		ASSERT_NE (record->getBaseClass (), nullptr);
		EXPECT_STREQ (record->getBaseClass ()->getClassName (), c.base);
		TRefHolder<FUnknown> created (ClassFactory::instance ()->createInstance (c.name), false);
		CmObject* object = castToCmObject (created);
		ASSERT_NE (object, nullptr);
		EXPECT_TRUE (object->isA (c.name));
	}
	TRefHolder<FUnknown> created (ClassFactory::instance ()->createInstance ("UFloatValue"), false);
	UFloatValue* number = static_cast<UFloatValue*> (castToCmObject (created));
	// Creation by name takes no arguments, so the range is the default one from 0 to 1.
	EXPECT_EQ (number->getMinFloat (), 0.f);
	EXPECT_EQ (number->getMaxFloat (), 1.f);
}

//------------------------------------------------------------------------
// Change messages, edits and the value interface.

using valuetest::Owner;
using valuetest::ValueFixture;

namespace {

class ValueEdits: public ValueFixture
{};

// Counts the edits the process-wide observer and the recorder's sink see.
struct GlobalEdits: UValueEditObserver, IUIEditListener
{
	void valueEdited (UValue*) override { observed++; }
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// Instances live on the stack, so counting does nothing and a release can never delete one.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult onCommand (const char8*, const char8*, const char16*) override { return 0; }
	tresult onAction (const char8*, const char8*, const char16*, const char16*) override { return 0; }
	tresult onValueEdit (IValue*) override
	{
		sunk++;
		return 0;
	}
	tresult notify (int32, int32) override { return 0; }

	// Puts itself into two process-wide slots. The destructor sets them to null, not to what was
	// there before, so only one instance may exist at a time.
	GlobalEdits ()
	{
		UValue::setEditObserver (this);
		UIEventRecorder::editSink = this;
	}
	~GlobalEdits ()
	{
		UValue::setEditObserver (nullptr);
		UIEventRecorder::editSink = nullptr;
	}
	int32 observed = 0;
	int32 sunk = 0;
};

// An outside listener; with the bracket interface when asked.
class PlugListener: public IValueListener, public IValueEditListener
{
public:
	explicit PlugListener (bool bracket) : bracket (bracket) {}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// The class implements the bracket interface either way; the flag decides whether it
		// admits to it. One class can thus play both kinds of listener.
		if (bracket && IValueEditListener::iid == iid)
		{
			*obj = static_cast<IValueEditListener*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	int32 handleMessage (IMessage*) override { return 0; }
	// Calls are kept as text with value and tag, so one vector comparison checks their order and
	// their arguments.
	void valueEdited (IValue* value, int32 tag) override { calls.push_back ("edit " + std::to_string (value->getInt ()) + " " + std::to_string (tag)); }
	void beginEdit (IValue*) override { calls.push_back ("begin"); }
	void endEdit (IValue*) override { calls.push_back ("end"); }

	bool bracket;
	std::vector<std::string> calls;
};

} // namespace

TEST_F (ValueEdits, ImmediateNotificationTellsBeforeTheSetterReturns)
{
	TRefHolder<UValue> value (new UValue, false);
	watch (value);
	value->setImmediateNotification (true);
	value->setIntValue (1);
	EXPECT_EQ (listener.messages, Messages ({1}));
	listener.messages.clear ();
	// Nothing is left for the flush: a message sent at once is not queued as well.
	EXPECT_EQ (flushed (), Messages ());

	// Messages suppressed here are lost, not put aside. Switching notification on again does not
	// bring back the change to 0 or the start of editing.
	value->enableNotification (false);
	value->setIntValue (0);
	value->setEditing (true);
	EXPECT_EQ (flushed (), Messages ());
	value->enableNotification (true);
	value->setEditing (false);
	value->setSignalFlag (true);
	value->setSignalFlag (true);
	// 4 comes from ending the editing state and 5 from raising the signal flag. Raising a flag
	// that is already up sends nothing.
	EXPECT_EQ (listener.messages, Messages ({4, 5}));
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (ValueEdits, AnEditReachesObserverSinkAndOwnerInThatOrder)
{
	// Declared before the value, so the hooks stay in place until the value is gone.
	GlobalEdits globals;
	TRefHolder<UValue> value (new UValue, false);
	Owner* owner = new Owner;
	value->setOwner (owner, 7, true);  // the value takes the reference
	EXPECT_EQ (value->getTag (), 7);

	IValue* face = value;
	EXPECT_EQ (face->setText (u"On"), kResultOk);
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (owner->edits, 1);
	EXPECT_EQ (owner->lastChanged, static_cast<CmObject*> (value.get ()));
	EXPECT_EQ (globals.observed, 1);
	EXPECT_EQ (globals.sunk, 1);

	// "on" is not the word: off, and an edit all the same.
	face->setText (u"on");
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (owner->edits, 2);

	// At the bottom nothing moves and nothing is edited; one step down is one edit.
	value->decrement ();
	EXPECT_EQ (owner->edits, 2);
	// The plain value runs from 0 to 1. The first increment moves it up and edits; the second
	// finds it at the top and does nothing, so the count goes from 2 to 3.
	value->increment ();
	value->increment ();
	EXPECT_EQ (owner->edits, 3);

	// A value hidden from the observer still reaches the sink and the owner.
	value->setOptionBits (UValue::kNoEditObserver, true);
	value->performEdit ();
	// The observer stays at its three edits, from "On", "on" and the increment, while sink and
	// owner both count the fourth.
	EXPECT_EQ (globals.observed, 3);
	EXPECT_EQ (globals.sunk, 4);
	EXPECT_EQ (owner->edits, 4);

	// setTextEx without owner notification.
	face->setTextEx (u"Off", false);
	EXPECT_EQ (owner->edits, 4);
	EXPECT_EQ (value->getOwner (), static_cast<FUnknown*> (static_cast<CmObject*> (owner)));
}

TEST_F (ValueEdits, TheEditBracket)
{
	TRefHolder<UValue> value (new UValue, false);
	Owner* owner = new Owner;
	value->setOwner (owner, 0, true);
	watch (value);

	value->beginEdit ();
	value->endEdit (true);
	EXPECT_EQ (owner->edits, 0);  // not bracketed: the bracket itself is no edit
	EXPECT_EQ (flushed (), Messages ({4}));  // set and cleared: one queued message

	value->setEditBracketed (true);
	EXPECT_TRUE (static_cast<IValue*> (value)->hasOption (1));

	// The closing edit of endEdit (false) runs with bit 0x800000 set.
	struct Closing: Owner
	{
		// Reads the bit from inside the callback, because it is set only while the closing edit
		// runs and is clear again when endEdit has returned.
		void objectChanged (CmObject* changed, int32 message) override
		{
			Owner::objectChanged (changed, message);
			closing.push_back (static_cast<UValue*> (changed)->hasOptionBits (UValue::kClosingEdit));
		}
		std::vector<bool> closing;
	};
	Closing* closer = new Closing;
	value->setOwner (closer, 0, true);
	value->beginEdit ();
	EXPECT_TRUE (value->isEditing ());
	value->endEdit (false);
	value->beginEdit ();
	value->endEdit (true);
	// Four calls make four edits: begin, end with false, begin, end with true. Only the second one
	// carries the bit.
	EXPECT_EQ (closer->closing, std::vector<bool> ({false, true, false, false}));
	EXPECT_FALSE (value->hasOptionBits (UValue::kClosingEdit));

	// With 0x80000 endEdit edits even without bracketing.
	value->setEditBracketed (false);
	value->setOptionBits (UValue::kAlwaysEditOnEnd, true);
	value->beginEdit ();
	value->endEdit (true);
	// Four edits from the bracketed calls plus one from this endEdit make 5; beginEdit adds none
	// now that bracketing is off.
	EXPECT_EQ (closer->edits, 5);

	// Bracketed reset: begin, the edit, end.
	TRefHolder<UIntDefValue> number (new UIntDefValue (0, 10, 3), false);
	Owner* numberOwner = new Owner;
	number->setOwner (numberOwner, 0, true);
	number->setIntValue (8);
	number->setEditBracketed (true);
	EXPECT_TRUE (static_cast<IValue*> (number)->resetToDefault ());
	EXPECT_EQ (number->getIntValue (), 3);
	// Setting 8 was a change and no edit, so the three counted here all come from the reset:
	// begin, the move to 3, and end.
	EXPECT_EQ (numberOwner->edits, 3);
	// A plain value has no default to go back to and answers false.
	EXPECT_FALSE (static_cast<IValue*> (value)->resetToDefault ());
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (ValueEdits, OptionsAnsweredOneMaskAtATime)
{
	TRefHolder<UIntValue> value (new UIntValue (0, 5), false);
	IValue* face = value;
	face->setOption (1, true);
	face->setOption (2, true);
	face->setOption (16, true);
	face->setOption (4, true);  // no setter: stays clear
	EXPECT_TRUE (face->hasOption (1));
	EXPECT_TRUE (face->hasOption (2));
	EXPECT_TRUE (face->hasOption (16));
	EXPECT_FALSE (face->hasOption (4));
	// A combined mask is not split into its parts: 3 reads as false although 1 and 2 are both set.
	EXPECT_FALSE (face->hasOption (3));
	EXPECT_FALSE (face->hasOption (0));
	EXPECT_EQ (value->getOptions () & 0xF, 2u);
	// The call returns 6, the earlier 2 together with the new 4, while getKind answers 4 alone.
	EXPECT_EQ (value->setKind (4), 6u);
	EXPECT_EQ (value->getKind (), 4);

	// The plain value cannot wrap.
	TRefHolder<UValue> plain (new UValue, false);
	static_cast<IValue*> (plain)->setOption (16, true);
	EXPECT_FALSE (plain->isWrapping ());
}

TEST_F (ValueEdits, PlugTargetBracketsTheListenersEdits)
{
	for (bool bracket : {false, true})
	{
		PlugListener listener (bracket);
		TRefHolder<UIntValue> value (new UIntValue (0, 10), false);
		IValue* face = value;
		// The outside listener is wrapped in a plug target, which becomes the value's owner. The
		// value sends edit messages only if the listener answered for the bracket interface.
		face->setEditListener (static_cast<IValueListener*> (&listener), 42);
		ASSERT_NE (UPlugTarget::castToPlugTarget (face->getOwner ()), nullptr);
		EXPECT_EQ (value->hasOptionBits (UValue::kEditMessages), bracket);

		value->setEditBracketed (true);  // a plug target takes the bracket itself
		face->edit (true);
		face->setIntAndEdit (4);
		face->edit (false);
		// Without the bracket interface, begin and end are bracketed edits.
		std::vector<std::string> expected = {"edit 0 42", "edit 4 42", "edit 4 42"};
		if (bracket)
			expected = {"begin", "edit 4 42", "end"};
		// Without the interface, opening reports the old value 0, setting reports 4, and closing
		// reports 4 again. With it, opening and closing become calls of their own and only the
		// change to 4 is an edit.
		EXPECT_EQ (listener.calls, expected) << bracket;

		// A null listener takes the plug target away and leaves the value without an owner.
		face->setEditListener (nullptr, 0);
		EXPECT_EQ (face->getOwner (), nullptr);
	}

	// Messages that carry no value are handled without a call.
	PlugListener listener (true);
	TRefHolder<UPlugTarget> target (new UPlugTarget (static_cast<IValueListener*> (&listener)), false);
	FMessage* message = new FMessage ("EndEdit");
	// A known message id counts as handled, 1, even with no value attached; an unknown id gives 0.
	// The listener hears of neither.
	EXPECT_EQ (target->handleMessage (message), 1);
	message->setMessageID ("Other");
	EXPECT_EQ (target->handleMessage (message), 0);
	message->release ();
	// The changed object is the target itself, which is no value, so nothing is passed on.
	target->objectChanged (target, 1);
	EXPECT_TRUE (listener.calls.empty ());
}

TEST_F (ValueEdits, TextBuffersAreFilledWithinTheirSize)
{
	TRefHolder<UIntValue> value (new UIntValue (0, 100000), false);
	value->setIntValue (12345);
	IValue* face = value;

	int32 size = 0;
	// A null buffer asks for the room needed: five digits and the terminator make 6.
	face->getTextBuffer (nullptr, &size);
	EXPECT_EQ (size, 6);

	char16 buffer[8];
	for (int32 room : {8, 6, 3, 1})
	{
		// The filler shows up in the comparison if the terminator is missing.
		std::fill (buffer, buffer + 8, u'#');
		size = room;
		face->getTextBuffer (buffer, &size);
		// The size includes the terminator: 8 and 6 hold the whole text, 3 leaves "12", and 1
		// leaves room for the terminator alone.
		std::u16string expected = std::u16string (u"12345").substr (0, room - 1);
		EXPECT_EQ (std::u16string (buffer), expected) << room;
	}
	// A buffer without a size is left alone: its room is unknown.
	std::fill (buffer, buffer + 8, u'#');
	face->getTextBuffer (buffer, nullptr);
	EXPECT_EQ (buffer[0], u'#');
	// With a size of zero not even the terminator fits, so the buffer has to stay untouched.
	size = 0;
	face->getTextBuffer (buffer, &size);
	EXPECT_EQ (buffer[0], u'#');

	// getText128 takes no size, so the caller must supply the full 128 characters.
	char16 wide[128];
	face->getText128 (wide);
	EXPECT_EQ (std::u16string (wide), u"12345");
}

TEST_F (ValueEdits, TextForAPositionLeavesTheValueAlone)
{
	TRefHolder<UIntValue> value (new UIntValue (0, 3), false);
	watch (value);
	value->setIntValue (1);
	// Clears the message caused by setting 1, so the last check sees only what the text calls
	// might send.
	flushed ();
	String text;
	value->getTextForInt (3, text);
	EXPECT_EQ (valuetest::textOf (text), u"3");
	value->getTextForNormalized (0.5f, text);
	// Half of the range 0 to 3 is 1.5, which is rounded up to 2 for the text.
	EXPECT_EQ (valuetest::textOf (text), u"2");
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (flushed (), Messages ());
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}
