/*
 * Checks how controllers and value containers look things up, count references and move values in
 * and out of storage. The first tests use bare controllers, which keep objects by name and pass
 * messages to their handler. The later ones share a fixture whose container holds values found by
 * tag, name or index, and whose owner counts the edits reported to it. Two tests reach
 * process-wide singletons, the defaults pool and the command manager, and take out what they put
 * in before they end.
 */
#include "gui/app/fcontroller.h"

#include "valuetesting.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/unumericvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalueproxy.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace valuetest;

namespace {

// Reads two hex digits per byte in text order, so "A2B7" starts the array with 0xA2, 0xB7. The
// text must hold at least 32 hex digits; std::stoi throws on a pair that does not start with one.
std::array<uint8, 16> storedBytes (const char* hex)
{
	std::array<uint8, 16> bytes {};
	for (size_t i = 0; i < bytes.size (); i++)
		bytes[i] = static_cast<uint8> (std::stoi (std::string (hex + 2 * i, 2), nullptr, 16));
	return bytes;
}

// A controller with one template condition and a message it handles.
class ConditionController: public FController
{
public:
	bool testCondition (const char8* name) override { return std::string (name) == "hasButton2"; }
	int32 handleMessage (FMessage* message) override { return message->isMessage ("Ping") ? 1 : 0; }
};

// With false as second argument the holder takes over the reference that new created instead of
// adding one, which the exact counts below depend on.
template <class T>
using Held = TRefHolder<T>;

} // namespace

TEST (FController, AnswersItsInterfacesUnderTheirIdentifiers)
{
	Held<FController> controller (new FController, false);
	FUnknown* unknown = controller->asController ();
	// Given an identifier, the holder asks the object for that interface and keeps a reference of
	// its own.
	Held<IController> asController (unknown, storedBytes ("A2B7E86101C07E4A8274058E930171CD").data ());
	Held<IValueProvider> asProvider (unknown, storedBytes ("019B8CB008B89F458916F3C844E358B1").data ());
	EXPECT_EQ (asController.get (), controller->asController ());
	EXPECT_EQ (asProvider.get (), static_cast<IValueProvider*> (controller.get ()));
	// One reference from new plus one for each of the two interface holders.
	EXPECT_EQ (controller->getRefCount (), 3);
	EXPECT_EQ (asProvider->getValueInterface ("anything"), nullptr);
	EXPECT_EQ (controller->getValue ("anything"), nullptr);
	EXPECT_FALSE (controller->testCondition ("anything"));
}

TEST (FController, KeepsNamedObjectsWithAReferenceInNameOrder)
{
	Held<FController> controller (new FController, false);
	Held<FController> beta (new FController, false);
	Held<ConditionController> alpha (new ConditionController, false);
	EXPECT_EQ (controller->countObjects (), 0);
	EXPECT_EQ (controller->getObjectAt (0), nullptr);

	// Stored before alpha on purpose, so that index order below can come from the names and not
	// from the order of insertion.
	EXPECT_TRUE (controller->setObject (static_cast<CmObject*> (beta.get ()), "beta"));
	EXPECT_TRUE (controller->setObject (static_cast<CmObject*> (alpha.get ()), "alpha"));
	// One reference is the holder's, the other belongs to the controller's entry.
	EXPECT_EQ (beta->getRefCount (), 2);
	EXPECT_EQ (controller->countObjects (), 2);
	EXPECT_STREQ (controller->getObjectNameAt (0), "alpha");
	EXPECT_STREQ (controller->getObjectNameAt (1), "beta");
	EXPECT_EQ (controller->getObjectNameAt (2), nullptr);
	// The stored interface pointer may differ in address from the object, so it is cast back
	// before comparing.
	EXPECT_EQ (castToCmObject (controller->getObjectAt (1)), beta.get ());
	EXPECT_EQ (controller->getObject ("beta"), beta.get ());
	EXPECT_EQ (controller->getObject ("Beta"), nullptr);

	// Sub-controllers are reached for the view builder's paths and conditions.
	IController* sub = controller->getController ("alpha");
	// An assertion that stops the test, since sub is dereferenced next.
	ASSERT_EQ (sub, alpha->asController ());
	EXPECT_TRUE (sub->checkCondition ("hasButton2"));
	EXPECT_FALSE (sub->checkCondition ("hasButton3"));
	EXPECT_EQ (alpha->getRefCount (), 2) << "no reference for the caller";

	// Replacing and removing let go of the old reference.
	EXPECT_TRUE (controller->setObject (static_cast<CmObject*> (alpha.get ()), "beta"));
	// The entry "beta" now holds alpha, so beta is left with its holder's reference and alpha has
	// three for the moment.
	EXPECT_EQ (beta->getRefCount (), 1);
	// Storing null removes the entry, which takes alpha from three references back to two.
	EXPECT_TRUE (controller->setObject (nullptr, "beta"));
	// Removing a name that was never stored also counts as success.
	EXPECT_TRUE (controller->setObject (nullptr, "missing"));
	EXPECT_EQ (controller->countObjects (), 1);
	EXPECT_EQ (alpha->getRefCount (), 2);
	// Clearing the holder drops the last reference to the controller, and with it goes the
	// reference its "alpha" entry held.
	controller = nullptr;
	EXPECT_EQ (alpha->getRefCount (), 1);
}

TEST (FController, NotifyGoesToTheMessageHandler)
{
	Held<ConditionController> controller (new ConditionController, false);
	Held<FMessage> ping (new FMessage ("Ping"), false);
	Held<FMessage> other (new FMessage ("Other"), false);
	IController* face = controller->asController ();
	// The call enters through the interface and ends in the overridden handleMessage, whose answer
	// comes back unchanged.
	EXPECT_EQ (face->notify (ping), 1);
	EXPECT_EQ (face->notify (other), 0);
}

class ValueContainerTest: public ValueFixture
{
protected:
	Held<UValueContainer> container {new UValueContainer, false};
	// Passed to the values as their owner; its edits counter tells quiet setters from real edits.
	Owner owner;
};

TEST_F (ValueContainerTest, NameLookupTakesTheFirstAndNeverAnEmptyName)
{
	// The four values get the indices 0 to 3 in the order they are added; names and tags may
	// repeat.
	UValue* first = container->addIntValue (0, 10, &owner, 1, "level");
	UValue* second = container->addIntValue (0, 10, &owner, 2, "level");
	UValue* nameless = container->addPlainValue (nullptr, 3, "");
	UValue* sameTag = container->addPlainValue (nullptr, 1, "other");

	EXPECT_EQ (container->getValue ("level"), first);
	EXPECT_EQ (container->getValue ("Level"), nullptr);
	// A value with an empty name does exist at index 2, yet the empty string does not find it.
	EXPECT_EQ (container->getValue (""), nullptr);
	EXPECT_EQ (container->getValue (nullptr), nullptr);
	EXPECT_EQ (container->findValue (2), second);
	EXPECT_EQ (container->findValue (1), first) << "the earlier of two tags";
	EXPECT_EQ (container->findValue (3), nameless);
	EXPECT_EQ (container->findValue (99), nullptr);
	EXPECT_EQ (container->getValueAt (2), nameless);
	EXPECT_EQ (container->getValueAt (4), nullptr);
	EXPECT_EQ (container->getValueAt (-1), nullptr);
	// An empty name is reported as null rather than as an empty string.
	EXPECT_EQ (container->getNameAt (2), nullptr);
	EXPECT_STREQ (container->getNameAt (1), "level");
	EXPECT_EQ (container->indexOf (sameTag), 3);
	EXPECT_STREQ (container->getNameOf (second), "level");
	EXPECT_STREQ (container->getNameOfTag (1), "level");
	EXPECT_EQ (container->getNameOfTag (7), nullptr);
	EXPECT_EQ (first->getOwner (), &owner);
	EXPECT_EQ (nameless->getOwner (), nullptr);
	EXPECT_EQ (nameless->getTag (), 3);

	// The interface hands out a reference of its own.
	IValue* face = static_cast<IValueProvider*> (container.get ())->getValueInterface ("level");
	ASSERT_EQ (face, static_cast<IValue*> (first));
	// The container holds one reference and the caller the other, so the caller has to release its
	// own.
	EXPECT_EQ (first->getRefCount (), 2);
	face->release ();

	// The container held the only remaining reference to its values, so the raw pointers above
	// must not be used from here on.
	container->removeAll ();
	EXPECT_EQ (container->countValues (), 0);
	EXPECT_EQ (container->getValue ("level"), nullptr);
}

TEST_F (ValueContainerTest, ShortcutsAnswerTheirDefaultsForMissingValues)
{
	container->addIntValue (0, 5, &owner, 1, "count");
	container->addFloatValue (0.f, 2.f, &owner, 2, "gain");
	container->addStringValue (&owner, 3, "text");

	// Missing tag or name, and a value that is not a float value.
	EXPECT_EQ (container->getFloat (99), -1.f);
	// Tag 1 exists but is an int value. Lookup by tag answers -1 in that case, lookup by name
	// answers 0.
	EXPECT_EQ (container->getFloat (1), -1.f);
	EXPECT_EQ (container->getFloat ("missing"), 0.f);
	EXPECT_EQ (container->getFloat ("count"), 0.f);
	EXPECT_EQ (container->getIntValue (99), 0);
	EXPECT_EQ (container->getIntValue ("missing"), 0);
	EXPECT_FALSE (container->isEnabled (99));
	EXPECT_FALSE (container->isEnabled ("missing"));
	EXPECT_EQ (container->getNormalized (99), 0.f);
	String text ("kept");
	// An unknown tag leaves the caller's string as it was.
	container->toString (99, text);
	EXPECT_EQ (textOf (text), u"kept");

	container->setFloat (2, 1.5f);
	EXPECT_EQ (container->getFloat (2), 1.5f);
	EXPECT_EQ (container->getFloat ("gain"), 1.5f);
	container->setString (1, u"ignored");
	container->setString ("text", u"hello");
	EXPECT_EQ (textOf (container->getValue ("text")), u"hello");
	EXPECT_EQ (owner.edits, 0) << "setters without an edit";

	container->setAllEnabled (false);
	EXPECT_FALSE (container->isEnabled (2));
	EXPECT_FALSE (container->isEnabled ("text"));
}

TEST_F (ValueContainerTest, ToggleSwitchesBetweenZeroAndOne)
{
	container->addIntValue (0, 5, &owner, 1, "count");
	struct Case
	{
		int32 before;
		int32 after;
	};
	// Whatever is not 0 becomes 0, including the maximum 5, and 0 becomes 1.
	for (Case c : {Case {3, 0}, Case {0, 1}, Case {1, 0}, Case {5, 0}})
	{
		// Sets the start value without reporting an edit, so the total at the end counts toggles
		// alone.
		container->setIntValue (1, c.before);
		container->toggle (1);
		EXPECT_EQ (container->getIntValue (1), c.after) << c.before;
		container->setIntValue ("count", c.before);
		container->toggle ("count");
		EXPECT_EQ (container->getIntValue ("count"), c.after) << c.before;
	}
	// Four cases, each toggled once by tag and once by name, make 8.
	EXPECT_EQ (owner.edits, 8) << "a toggle is an edit";
}

TEST_F (ValueContainerTest, CopiesCloneEveryValueWithItsOwnerAndTag)
{
	UValue* level = container->addIntValue (0, 10, &owner, 4, "level");
	level->setIntValue (6);
	container->addPlainValue (nullptr, 5, "");
	Held<FController> named (new FController, false);
	container->setObject (static_cast<CmObject*> (named.get ()), "sub");

	// The clone arrives with a reference that belongs to the caller, so the holder takes it over.
	Held<CmObject> cloned (container->clone (), false);
	auto* copy = static_cast<UValueContainer*> (cloned.get ());
	EXPECT_STREQ (copy->className (), "UValueContainer");
	// The copy is read by name and index below, so a wrong count ends the test here.
	ASSERT_EQ (copy->countValues (), 2);
	UValue* copied = copy->getValue ("level");
	ASSERT_NE (copied, nullptr);
	EXPECT_NE (copied, level);
	EXPECT_EQ (copied->getIntValue (), 6);
	EXPECT_EQ (copied->getOwner (), &owner);
	EXPECT_EQ (copied->getTag (), 4);
	EXPECT_EQ (copy->getNameAt (1), nullptr);
	// Objects stored by name are carried over along with the values.
	EXPECT_EQ (copy->countObjects (), 1);
	// Changing the copy must leave the source at 6, which shows that the two do not share a value
	// object.
	copied->setIntValue (1);
	EXPECT_EQ (level->getIntValue (), 6);
}

TEST_F (ValueContainerTest, ProxyValuesAreFoundByTag)
{
	container->addProxyValue (&owner, 1, "proxy");
	container->addAliasValue (&owner, 2, "alias");
	container->addIntValue (0, 1, &owner, 3, "plain");
	ASSERT_NE (container->getValueProxy (1), nullptr);
	EXPECT_STREQ (container->getValueProxy (2)->className (), "UAliasValue");
	// Null covers both a tag whose value is no proxy, here 3, and a tag that is not there, here 4.
	EXPECT_EQ (container->getValueProxy (3), nullptr);
	EXPECT_EQ (container->getValueProxy (4), nullptr);
	EXPECT_EQ (container->getValue ("proxy")->getOwner (), &owner);
}

TEST_F (ValueContainerTest, LoadsAndStoresItsValuesInASettingsGroup)
{
	container->addIntValue (0, 10, &owner, 1, "count");
	container->addFloatValue (0.f, 2.f, &owner, 2, "gain");
	container->addStringValue (&owner, 3, "text");
	// Has no name, so it is stored under the empty key, checked below.
	container->addPlainValue (&owner, 4, "");
	container->setIntValue (1, 7);
	container->setFloat (2, 1.25f);
	container->setString (3, u"hello");
	container->setIntValue (4, 1);

	Held<FDefaults> group (new FDefaults ("ContainerTest"), false);
	EXPECT_TRUE (container->storeAll (*group));
	EXPECT_EQ (group->getInt ("count"), 7);
	// 1.25 has an exact binary form, so the float survives the trip through double and can be
	// compared for equality.
	EXPECT_EQ (group->getFloat ("gain"), 1.25);
	EXPECT_EQ (std::u16string (group->getString ("text")), u"hello");
	EXPECT_EQ (group->getInt (""), 1) << "an empty name is still the key";

	Held<UValueContainer> other (new UValueContainer, false);
	// A separate owner keeps the edits made by loading apart from those of the container that
	// stored.
	Owner otherOwner;
	other->addIntValue (0, 10, &otherOwner, 1, "count");
	other->addFloatValue (0.f, 2.f, &otherOwner, 2, "gain");
	other->addStringValue (&otherOwner, 3, "text");
	// The group has no such key, so this value must stay untouched by loadAll.
	other->addIntValue (0, 10, &otherOwner, 5, "absent");
	EXPECT_TRUE (other->loadAll (*group));
	EXPECT_EQ (other->getIntValue (1), 7);
	EXPECT_EQ (other->getFloat (2), 1.25f);
	EXPECT_EQ (textOf (other->getValue ("text")), u"hello");
	// count, gain and text are loaded with one edit each; absent adds none.
	EXPECT_EQ (otherOwner.edits, 3) << "loading is an edit; a missing key changes nothing";

	// One value under another key; a null key is the name.
	EXPECT_TRUE (container->storeValue ("count", *group, "saved"));
	EXPECT_EQ (group->getInt ("saved"), 7);
	other->setIntValue ("absent", 2);
	EXPECT_TRUE (other->loadValue ("absent", *group, "saved"));
	EXPECT_EQ (other->getIntValue ("absent"), 7);
	// Without a key the name "absent" is looked up in the group, where only "saved" was written.
	EXPECT_FALSE (other->loadValue ("absent", *group));
	EXPECT_FALSE (other->loadValue ("", *group));
	// The key "count" is there, but no value is called "nothing", so there is nowhere to load it.
	EXPECT_FALSE (other->loadValue ("nothing", *group, "count"));
	EXPECT_FALSE (container->storeValue ("", *group));

	// A group that does not exist yet is made and loads nothing.
	const char8* groupName = "FControllerTest.NewGroup";
	// The pool is shared by the whole process, so a group left by an earlier run of this test is
	// cleared first.
	FDefaultPool::instance ()->removeDefaults (groupName, 0);
	EXPECT_TRUE (other->loadAllFrom (groupName));
	EXPECT_NE (FDefaultPool::instance ()->getDefaults (groupName, 0, false), nullptr);
	// Still the 7 loaded earlier: an empty group resets nothing.
	EXPECT_EQ (other->getIntValue (1), 7);
	EXPECT_TRUE (container->storeAllTo (groupName));
	EXPECT_EQ (FDefaultPool::instance ()->getDefaults (groupName, 0, false)->getInt ("count"), 7);
	FDefaultPool::instance ()->removeDefaults (groupName, 0);
}

TEST_F (ValueContainerTest, StoresEachKindAsItsAttribute)
{
	container->addIntValue (0, 10, &owner, 1, "count");
	container->addFloatValue (0.f, 2.f, &owner, 2, "gain");
	container->addStringValue (&owner, 3, "text");
	container->setIntValue (1, 9);
	container->setFloat (2, 0.5f);
	container->setString (3, u"abc");
	Held<FAttributes> list (new FAttributes, false);
	EXPECT_TRUE (container->storeAttributes (*list));
	// The output variables start with values that differ from the expected ones, so a getter that
	// writes nothing would be noticed.
	int32 count = 0;
	EXPECT_TRUE (list->getLong ("count", count));
	EXPECT_EQ (count, 9);
	double gain = 0.0;
	EXPECT_TRUE (list->getFloat ("gain", gain));
	EXPECT_EQ (gain, 0.5);
	String text;
	EXPECT_TRUE (list->getString ("text", text));
	EXPECT_EQ (textOf (text), u"abc");
}

namespace {

// A command that notes the edits of its values.
class CountingCommand: public GCommand
{
public:
	CountingCommand () : GCommand ("Edit", "Undo", u"Undo") {}
	// Edits of a value owned by the command arrive here; the last one is kept with its message
	// number and sender.
	void objectChanged (CmObject* changed, int32 message) override
	{
		edits++;
		lastMessage = message;
		lastChanged = changed;
	}
	int32 edits = 0;
	int32 lastMessage = 0;
	CmObject* lastChanged = nullptr;
};

} // namespace

TEST_F (ValueContainerTest, CommandValuesReportTheirEditsToTheCommand)
{
	Held<CountingCommand> command (new CountingCommand, false);
	// The holder keeps one reference for the checks below, this second one goes with the command
	// to the manager.
	command->addRef ();
	ASSERT_EQ (GCommandManager::instance ()->insertCommand (command), command);
	// Category and name match the inserted command, which thereby becomes the owner of the value.
	UValue* bound = container->addCommandValue ("Edit", "Undo", "undo");
	// No command is registered under this name, so the value has no owner and its edit reaches
	// nobody.
	UValue* unbound = container->addCommandValue ("Edit", "Nothing", "nothing");
	EXPECT_EQ (bound->getTag (), 0);
	EXPECT_EQ (unbound->getOwner (), nullptr);
	static_cast<IValue*> (bound)->setIntAndEdit (1);
	static_cast<IValue*> (unbound)->setIntAndEdit (1);
	// Both values were edited, but only the bound one has a command to tell.
	EXPECT_EQ (command->edits, 1);
	EXPECT_EQ (command->lastMessage, 1);
	EXPECT_EQ (command->lastChanged, static_cast<CmObject*> (bound));
	// The manager outlives the test, so the command is taken out again.
	GCommandManager::instance ()->removeCommand ("Edit", "Undo");
}
