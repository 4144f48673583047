/*
 * Checks values that stand for another value: a plain proxy takes over the owner and tag of its
 * target, an alias keeps a tag of its own, and a selector picks its target from a list by an index
 * value. Reads and writes go down to the target, while changes of the target come back up to the
 * dependents, in most tests after a flush of the deferred changes. A target that is destroyed has
 * to leave its proxy with the default answers. The last test retargets a proxy from a second
 * thread while the first one uses it.
 */
#include "gui/app/uvalueproxy.h"

#include "appfixture.h"
#include "valuetesting.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/fcontroller.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

using namespace valuetest;

namespace {

class ProxyTest: public ValueFixture
{
protected:
	template <class T>
	T* make (T* object)
	{
		// The false lets the holder take over the reference that new made, without adding one.
		// Tests may therefore compare reference counts, and need not release what they get from
		// here.
		held.emplace_back (static_cast<CmObject*> (object), false);
		return object;
	}
	std::vector<TRefHolder<CmObject>> held;
};

// The 16 bytes of an identifier written in stored byte order.
std::array<uint8, 16> storedBytes (const char* hex)
{
	std::array<uint8, 16> bytes {};
	// Two hex digits make one byte, left to right, so "E243" starts with 0xE2, 0x43. The text must
	// have 32 digits: the loop reads that many without looking for its end.
	for (size_t i = 0; i < bytes.size (); i++)
		bytes[i] = static_cast<uint8> (std::stoi (std::string (hex + 2 * i, 2), nullptr, 16));
	return bytes;
}

} // namespace

TEST_F (ProxyTest, WithoutTargetAnswersTheDefaults)
{
	UValueProxy* proxy = make (new UValueProxy);
	IValue* face = proxy;
	// -1 belongs to a proxy that has not had a target yet. One whose target was taken away answers
	// 0 instead, as the tests further down expect.
	EXPECT_EQ (face->getTag (), -1);
	EXPECT_EQ (proxy->getIntValue (), 0);
	EXPECT_EQ (proxy->getMinValue (), 0);
	EXPECT_EQ (proxy->getMaxValue (), 1);
	EXPECT_TRUE (proxy->isDiscrete ());
	EXPECT_FALSE (proxy->isEditing ());
	EXPECT_EQ (proxy->getKind (), 0);
	EXPECT_EQ (face->getNormalized (), 0.f);
	EXPECT_EQ (face->getFloat (), 0.f);
	EXPECT_EQ (face->getValueType (), 0);
	EXPECT_FALSE (face->isEnabled ());
	EXPECT_FALSE (face->resetToDefault ());
	EXPECT_NE (face->setText (u"On"), kResultOk);

	// Writes go nowhere and report nothing.
	Owner owner;
	proxy->setOwner (&owner, 3, false);
	face->setIntAndEdit (1);
	face->setNormalizedEx (1.f, true);
	proxy->setIntValue (1);
	EXPECT_EQ (proxy->getIntValue (), 0);
	EXPECT_EQ (owner.edits, 0);
	EXPECT_EQ (proxy->getTarget (), nullptr);
	EXPECT_EQ (proxy->getFinalTarget (), nullptr);
}

TEST_F (ProxyTest, ForwardsToItsTargetAndShowsItsOwnerAndTag)
{
	Owner owner;
	UIntValue* target = make (new UIntValue (0, 10));
	target->setOwner (&owner, 7, false);
	UValueProxy* proxy = make (new UValueProxy (target));
	IValue* face = proxy;
	EXPECT_EQ (face->getTag (), 7);
	EXPECT_EQ (face->getOwner (), &owner);
	EXPECT_EQ (proxy->getMaxValue (), 10);

	face->setIntAndEdit (4);
	EXPECT_EQ (target->getIntValue (), 4);
	// Proxy and target have the same owner here, so a report from each of them would count 2.
	EXPECT_EQ (owner.edits, 1) << "the target reports the edit, once";
	EXPECT_EQ (face->setText (u"6"), kResultOk);
	EXPECT_EQ (target->getIntValue (), 6);
	EXPECT_EQ (textOf (proxy), u"6");
	char16 shown[128];
	face->getText128 (shown);
	EXPECT_EQ (std::u16string (shown), u"6");

	proxy->setTag (9);
	EXPECT_EQ (target->getTag (), 9);

	// The proxy answers its target's interfaces and its own.
	UFloatValue* number = make (new UFloatValue (0.f, 1.f));
	proxy->setTarget (number);
	TRefHolder<IValuePrecision> precision (static_cast<FUnknown*> (face), IValuePrecision::iid);
	ASSERT_NE (precision.get (), nullptr);
	EXPECT_EQ (precision->getPrecision (), number->getPrecision ());
	TRefHolder<IValueProxy> proxyFace (static_cast<FUnknown*> (face), IValueProxy::iid);
	ASSERT_NE (proxyFace.get (), nullptr);
	EXPECT_EQ (proxyFace->getTarget (), static_cast<IValue*> (number));
	EXPECT_EQ (castToValueProxy (proxy), proxy);
	EXPECT_EQ (castToValueProxy (number), nullptr);
}

TEST_F (ProxyTest, OwnerOnlyOfTheProxyHearsEditsTheTargetCannotReport)
{
	UIntValue* target = make (new UIntValue (0, 10));
	UValueProxy* proxy = make (new UValueProxy (target));
	Owner owner;
	// This sets the owner of the proxy alone. The target stays without one and has nobody to
	// report to, so the proxy must report the edit and name itself as the sender.
	proxy->setOwner (&owner, 1, false);
	static_cast<IValue*> (proxy)->setIntAndEdit (3);
	static_cast<IValue*> (proxy)->setNormalizedEx (1.f, true);
	EXPECT_EQ (target->getIntValue (), 10);
	EXPECT_EQ (owner.edits, 2);
	EXPECT_EQ (owner.lastChanged, static_cast<CmObject*> (proxy));
}

TEST_F (ProxyTest, SameTargetTwiceAnnouncesOnlyAChangedOwnerOrTag)
{
	UIntValue* target = make (new UIntValue (0, 10));
	UValueProxy* proxy = make (new UValueProxy);
	watch (proxy);
	proxy->setTarget (target);
	EXPECT_EQ (listener.messages, Messages ({1})) << "on the GUI thread, at once";
	listener.messages.clear ();

	proxy->setTarget (target);
	EXPECT_TRUE (flushed ().empty ());

	Owner owner;
	// The proxy holds copies of owner and tag, which are behind after this call. Setting the same
	// target again brings them up to date, and that difference is what gets announced.
	target->setOwner (&owner, 4, false);
	proxy->setTarget (target);
	EXPECT_EQ (listener.messages, Messages ({1}));
	EXPECT_EQ (proxy->getOwner (), &owner);
	EXPECT_EQ (proxy->getTag (), 4);

	// Setting owner and tag through the proxy sets both and says so at once.
	listener.messages.clear ();
	Owner other;
	proxy->setOwnerAndTag (&other, 6);
	EXPECT_EQ (listener.messages, Messages ({1}));
	EXPECT_EQ (target->getOwner (), &other);
	EXPECT_EQ (target->getTag (), 6);
	EXPECT_EQ (proxy->getTag (), 6);
}

TEST_F (ProxyTest, NullTargetClearsOwnerAndTag)
{
	Owner owner;
	UIntValue* target = make (new UIntValue (0, 10));
	target->setOwner (&owner, 5, false);
	UValueProxy* proxy = make (new UValueProxy);
	watch (proxy);
	proxy->setTarget (nullptr);
	EXPECT_EQ (proxy->getTag (), -1) << "no target before and after: nothing happens";
	EXPECT_TRUE (flushed ().empty ());

	proxy->setTarget (target);
	int32 counted = target->getRefCount ();
	proxy->setTarget (nullptr);
	EXPECT_EQ (proxy->getOwner (), nullptr);
	EXPECT_EQ (proxy->getTag (), 0);
	EXPECT_EQ (target->getRefCount (), counted - 1);
	// One message for the target set and one for the target cleared. The call also returns
	// messages that were sent at once, and starts the list afresh for the next check.
	EXPECT_EQ (flushed (), Messages ({1, 1}));
	target->setIntValue (3);
	EXPECT_TRUE (flushed ().empty ()) << "no longer a dependent of the old target";
}

TEST_F (ProxyTest, ChangesOfTheTargetReachTheProxysDependents)
{
	UIntValue* target = make (new UIntValue (0, 10));
	UValueProxy* proxy = make (new UValueProxy (target));
	watch (proxy);
	target->setIntValue (2);
	EXPECT_EQ (flushed (), Messages ({1}));

	Owner owner;
	// Nothing is flushed between the new owner and the new value, so a single message has to cover
	// both, and the proxy must copy owner and tag when it arrives.
	target->setOwner (&owner, 8, false);
	target->setIntValue (3);
	EXPECT_EQ (flushed (), Messages ({1}));
	EXPECT_EQ (proxy->getOwner (), &owner) << "taken over with the change";
	EXPECT_EQ (proxy->getTag (), 8);
}

TEST_F (ProxyTest, TargetsDestructionLeavesTheProxyWithTheDefaults)
{
	UValueProxy* proxy = make (new UValueProxy);
	UNonOwningValueProxy* weak = make (new UNonOwningValueProxy);
	watch (proxy);
	{
		UIntValue target (0, 10);
		target.setIntValue (5);
		// The target lives on the stack and dies at the closing brace, whatever references are
		// held on it. Both kinds of proxy therefore have to drop it when they are told of its
		// destruction.
		proxy->setTarget (&target);
		weak->setTarget (&target);
		EXPECT_EQ (weak->getIntValue (), 5);
		EXPECT_EQ (proxy->getIntValue (), 5);
	}
	EXPECT_EQ (proxy->getTarget (), nullptr);
	EXPECT_EQ (weak->getTarget (), nullptr);
	EXPECT_EQ (proxy->getMaxValue (), 1);
	EXPECT_EQ (weak->getIntValue (), 0);
	EXPECT_EQ (proxy->getTag (), 0);

	// The non-owning proxy never keeps its target alive.
	UIntValue* target = new UIntValue (0, 10);
	weak->setTarget (target);
	// The count is still the 1 from new, so the release below destroys the target although a proxy
	// points to it.
	EXPECT_EQ (target->getRefCount (), 1);
	target->release ();
	EXPECT_EQ (weak->getTarget (), nullptr);
}

TEST_F (ProxyTest, FinalTargetLooksThroughAliases)
{
	UIntValue* value = make (new UIntValue (0, 10));
	UAliasValue* alias = make (new UAliasValue (value));
	UValueProxy* proxy = make (new UValueProxy (alias));
	EXPECT_EQ (proxy->getTarget (), alias);
	EXPECT_EQ (proxy->getFinalTarget (), value);
	EXPECT_EQ (proxy->getProxyInterface ()->getFinalTarget (), static_cast<IValue*> (value));

	// Through the interface, anything that is not a value clears the target.
	UValueContainer* notAValue = make (new UValueContainer);
	proxy->getProxyInterface ()->setTarget (static_cast<CmObject*> (notAValue));
	EXPECT_EQ (proxy->getTarget (), nullptr);
	proxy->getProxyInterface ()->setTarget (static_cast<IValue*> (value));
	EXPECT_EQ (proxy->getTarget (), value);
}

TEST_F (ProxyTest, AliasKeepsItsOwnTagInASecondContainer)
{
	Owner first;
	Owner second;
	UValueContainer* mine = make (new UValueContainer);
	UValueContainer* other = make (new UValueContainer);
	UValue* value = mine->addIntValue (0, 10, &first, 5, "level");
	auto* alias = static_cast<UAliasValue*> (other->addAliasValue (&second, 9, "shownLevel"));
	alias->setTarget (value);

	EXPECT_EQ (alias->getTag (), 9);
	EXPECT_EQ (alias->getOwner (), &second);
	// The container looks the alias up by its tag. Had setTarget copied the value's 5, a search
	// for 9 would find nothing.
	EXPECT_EQ (other->findValue (9), alias);
	static_cast<IValue*> (alias)->setIntAndEdit (6);
	EXPECT_EQ (value->getIntValue (), 6);
	EXPECT_EQ (first.edits, 1);

	alias->setTag (11);
	EXPECT_EQ (value->getTag (), 5) << "an alias's tag is its own";
	alias->setOwnerAndTag (&second, 12);
	// setOwnerAndTag hands the 12 on to the value and leaves the alias at its own 11; setTag above
	// did the reverse.
	EXPECT_EQ (alias->getTag (), 11);
	EXPECT_EQ (value->getTag (), 12);
	EXPECT_EQ (value->getOwner (), &second);

	// A plain proxy in its place would take the value's tag.
	UValueProxy* proxy = make (new UValueProxy (value));
	EXPECT_EQ (proxy->getTag (), 12);
}

TEST_F (ProxyTest, AliasDropsATargetThatGoes)
{
	UAliasValue* alias = make (new UAliasValue);
	alias->setTag (3);
	watch (alias);
	{
		UIntValue target (0, 4);
		alias->setTarget (&target);
		EXPECT_EQ (flushed (), Messages ({1})) << "announced by the value's policy";
		target.setIntValue (2);
		EXPECT_EQ (flushed (), Messages ({1}));
	}
	EXPECT_EQ (alias->getTarget (), nullptr);
	EXPECT_EQ (alias->getTag (), 3);
}

TEST_F (ProxyTest, SelectorFollowsItsIndex)
{
	UValueSelector* selector = make (new UValueSelector);
	UIntValue* a = make (new UIntValue (0, 1));
	UIntValue* b = make (new UIntValue (0, 2));
	UIntValue* c = make (new UIntValue (0, 3));
	UIntValue* index = selector->getIndexValue ();
	EXPECT_EQ (index->getMaxValue (), 1);
	for (UIntValue* v : {a, b, c})
		selector->addCandidate (v);
	// The highest index is the number of candidates less one, but not below 1, as the empty
	// selector showed. With three candidates, the 7 set further down is cut to 2, which is c.
	EXPECT_EQ (index->getMaxValue (), 2);

	index->setIntValue (1);
	handler->flushDeferredChanges (nullptr);
	EXPECT_EQ (selector->getTarget (), b);
	EXPECT_EQ (selector->getMaxValue (), 2);
	index->setIntValue (7);
	handler->flushDeferredChanges (nullptr);
	EXPECT_EQ (selector->getTarget (), c) << "the index stays in range";

	UIntValue* d = make (new UIntValue (0, 4));
	selector->addCandidate (d);
	handler->flushDeferredChanges (nullptr);
	EXPECT_EQ (index->getMaxValue (), 3);
	EXPECT_EQ (selector->getTarget (), c);

	// A copy shares the index and retains the candidates; each copy keeps its
	// own registration with the index.
	TRefHolder<CmObject> copied (selector->clone (), false);
	auto* copy = static_cast<UValueSelector*> (copied.get ());
	EXPECT_EQ (copy->getIndexValue (), index);
	EXPECT_EQ (copy->getTarget (), c);
	index->setIntValue (0);
	handler->flushDeferredChanges (nullptr);
	EXPECT_EQ (copy->getTarget (), a);
	EXPECT_EQ (selector->getTarget (), a);
	// Destroys the copy. Its registration with the shared index must go without taking the
	// original's along, or the selector would miss the change to 3 and stay at a.
	copied = nullptr;
	index->setIntValue (3);
	handler->flushDeferredChanges (nullptr);
	EXPECT_EQ (selector->getTarget (), d);
}

TEST_F (ProxyTest, MadeByNameAndClassID)
{
	EXPECT_TRUE (IValueProxy::iid == storedBytes ("E243D924501402439D43C3130C41CC2A").data ());
	struct Case
	{
		const char8* name;
		const char8* classID;
	};
	for (const Case& c : {Case {"UValueProxy", "EA7FD5E0C326064CAAD697C8D61F8B57"},
	                      Case {"UAliasValue", "DE067992A4339A468026B022A5D977B0"}})
	{
		TRefHolder<FUnknown> byID (ClassFactory::instance ()->createInstanceByID (storedBytes (c.classID).data ()),
		                           false);
		TRefHolder<FUnknown> byName (ClassFactory::instance ()->createInstance (c.name), false);
		for (FUnknown* made : {byID.get (), byName.get ()})
		{
			CmObject* object = castToCmObject (made);
			ASSERT_NE (object, nullptr) << c.name;
			EXPECT_STREQ (object->className (), c.name);
			// The cast fits both names because an alias is itself a proxy.
			EXPECT_EQ (static_cast<UValueProxy*> (object)->getTarget (), nullptr);
		}
	}
}

namespace {

class ProxyThreadTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		makeController ();
		handler = UpdateHandler::instance ();
	}
	UpdateHandler* handler = nullptr;
};

} // namespace

// Another thread retargets the proxy again and again, and each target it lets
// go dies at once, while this thread keeps using the proxy.
TEST_F (ProxyThreadTest, RetargetingFromAnotherThreadNeverLeavesADeadTarget)
{
	TRefHolder<UValueProxy> proxy (new UValueProxy, false);
	Listener listener;
	ASSERT_EQ (proxy->addDependent (&listener), kResultOk);

	constexpr int32 kRounds = 20000;
	std::atomic<bool> done {false};
	// The lambda refers to locals of this test, and a std::thread destroyed before its join ends
	// the program. So no ASSERT, which would return early, may stand between here and the join;
	// the loop counts its errors and they are checked afterwards.
	std::thread other ([&] {
		for (int32 i = 0; i < kRounds; i++)
		{
			auto* target = new UIntValue (0, 100);
			target->setIntValue (i % 100 + 1);
			proxy->setTarget (target);
			target->release ();  // the proxy holds the only reference now
		}
		done = true;
	});
	int32 outOfRange = 0;
	while (!done)
	{
		// 0 is valid as well as 1 to 100: the proxy answers it until the other thread has set the
		// first target. In the same way a maximum of 1 means no target and 100 a live one;
		// anything else was read from neither.
		int32 v = proxy->getIntValue ();
		if (v < 0 || v > 100)
			outOfRange++;
		String text;
		proxy->toString (text);
		proxy->setIntValue (50);
		int32 max = proxy->getMaxValue ();
		if (max != 1 && max != 100)
			outOfRange++;
	}
	other.join ();
	EXPECT_EQ (outOfRange, 0);
	EXPECT_TRUE (listener.messages.empty ()) << "a retarget off the GUI thread is deferred";
	handler->flushDeferredChanges (nullptr);
	EXPECT_FALSE (listener.messages.empty ());
	ASSERT_NE (proxy->getTarget (), nullptr);
	EXPECT_EQ (proxy->getTarget ()->getRefCount (), 1);
	// The listener is declared after the proxy and so is destroyed before it; it has to be taken
	// out while it still exists.
	handler->removeDependent (nullptr, &listener);
}
