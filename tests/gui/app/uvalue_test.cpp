#include "gui/app/uvalue.h"

#include "base/fclassregistry.h"
#include "base/fupdatehandler.h"

#include <gtest/gtest.h>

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

	void watch (UValue* value) { ASSERT_EQ (handler->addDependent (static_cast<CmObject*> (value), &listener), kResultOk); }

	std::vector<int32> flushed ()
	{
		handler->flushDeferredChanges (nullptr);
		std::vector<int32> told = listener.messages;
		listener.messages.clear ();
		return told;
	}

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
		char8 hex[33];
		for (int b = 0; b < 16; b++)
			snprintf (hex + 2 * b, 3, "%02X", ids[i]->bytes ()[b]);
		EXPECT_STREQ (hex, stored[i]);

		void* face = nullptr;
		ASSERT_EQ (value->queryInterface (*ids[i], &face), kResultOk);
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
	EXPECT_EQ (value->getFloatValue (), -1.f);
	EXPECT_EQ (value->getKind (), 2);

	value->setFloatValue (1.75f);
	EXPECT_EQ (value->getFloatValue (), 1.75f);
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (flushed (), Messages ({1}));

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
	inverted->setFloatValue (2.f);
	EXPECT_EQ (inverted->getFloatValue (), 1.f);
	handler->removeDependent (static_cast<CmObject*> (value.get ()), &listener);
}

TEST_F (ValueTest, DestroyingTellsOnceAndDropsQueuedChanges)
{
	UValue* value = new UValue;
	watch (value);
	value->setIntValue (1);  // queued, never to be delivered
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
	copied->setFloatValue (9.f);
	EXPECT_EQ (copied->getFloatValue (), 4.f);  // the range came along
	EXPECT_EQ (number->getFloatValue (), 2.5f);

	TRefHolder<UValue> plain (new UValue, false);
	plain->setIntValue (1);
	TRefHolder<CmObject> plainCopy (plain->clone (), false);
	ASSERT_TRUE (plainCopy->isA ("UValue"));
	EXPECT_EQ (static_cast<UValue*> (plainCopy.get ())->getIntValue (), 1);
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
	EXPECT_EQ (number->getMinFloat (), 0.f);
	EXPECT_EQ (number->getMaxFloat (), 1.f);
}
