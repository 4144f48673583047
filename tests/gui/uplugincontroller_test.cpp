// The plug-in controller, its values, the plug-in file system and element
// attributes, and a plug-in's whole view built from its own description; the
// plug-in is the test plug-in, loaded as a shared library.

#include "nativewindowtesting.h"
#include "plugintesting.h"

#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "gui/app/fcontroller.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/uplugincontroller.h"
#include "gui/upluginvalue.h"
#include "gui/uplugview.h"
#include "storage/fnpath.h"

#include <climits>
#include <string>
#include <vector>

namespace plugincontroller_test {

// Notes the change messages of the objects it depends on.
class ChangeCounter: public FObject
{
public:
	// Keeps only the message numbers in the order they arrive. The sender is ignored, so a test
	// that watches several objects could not tell them apart.
	void update (FUnknown*, int32 message) override { messages.push_back (message); }
	std::vector<int32> messages;
};

// The tests judge the host's classes by the log the plug-in keeps of the calls it receives.
// Entries are joined with a semicolon, and takeLog empties the log, so each check covers only the
// calls since the one before.
class PlugInControllerTest: public NativeWindowTest
{
protected:
	// The value is stored under "value:gain" so that the plug-in's controller can answer a request
	// for "gain". The log is emptied first, which keeps entries from the loading out of the tests.
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		ASSERT_TRUE (plugIn.isLoaded ());
		plugIn.takeLog ();
		plugController = plugIn.make ("controller");
		plugValue = plugIn.make ("value");
		plugIn.setObject (plugController, "value:gain", plugValue);
		controller = new UPluginController (plugController, nullptr);
	}
	// The host's controller goes first, because on its release it still removes its listeners from
	// the plug-in's values. The library itself is a member and stays loaded until the fixture is
	// destroyed, after all of these calls.
	void TearDown () override
	{
		controller->release ();
		plugValue->release ();
		plugController->release ();
		NativeWindowTest::TearDown ();
	}
	// Sends a message the way a command arrives, with the action attached, and returns the answer
	// of the controller. The action is released only after the message that refers to it.
	int32 send (const char8* id, const char8* category = "Edit", const char8* name = "Cut")
	{
		GAction* action = new GAction (category, name);
		FMessage* message = new FMessage (id);
		message->setObject ("Action", action, false);
		int32 answer = controller->notify (message);
		message->release ();
		action->release ();
		return answer;
	}

	TestPlugIn plugIn;
	FUnknown* plugController = nullptr;
	FUnknown* plugValue = nullptr;
	UPluginController* controller = nullptr;
};

// A plug-in's value that claims a text length of its own choosing and then
// writes as many characters as it is given room for. A claim below 0 leaves
// the size as it is: a refusal.
class ClaimingValue: public UIntValue
{
public:
	// The base gets the range 0 to 10, which plays no part in the text. In the initializer the
	// name outside the parentheses is the member and the one inside is the parameter.
	explicit ClaimingValue (int32 claim) : UIntValue (0, 10), claim (claim) {}
	// Called twice: with a null buffer it reports the length, and then it fills the buffer it is
	// given. The loop stops one short of the smaller of room and claim, which leaves space for the
	// zero. A claim of 4 with enough room writes three letters and the zero. The room must be at
	// least 1, as the zero is written in any case.
	void getTextBuffer (char16* buffer, int32* size) override
	{
		if (!buffer)
		{
			if (claim >= 0)
				*size = claim;
			return;
		}
		int32 i = 0;
		for (; i + 1 < *size && i + 1 < claim; i++)
			buffer[i] = u'x';
		buffer[i] = 0;
	}
	int32 claim;
};

TEST (UPluginValue, ThePlugInsTextLengthIsCappedAndARefusalIsEmpty)
{
	// The claim counts the terminating zero, so 4 gives three letters and 1 gives none. The two
	// large claims end at 65536 letters, which means the host offered room for 65537 characters
	// whatever the plug-in asked for.
	const struct
	{
		int32 claim;
		size_t length;
	} cases[] = {
	    {4, 3}, {-1, 0}, {0, 0}, {1, 0}, {70001, 65536}, {INT32_MAX, 65536},
	};
	for (const auto& c : cases)
	{
		auto* plugValue = new ClaimingValue (c.claim);
		auto* value = new UPluginValue (static_cast<IValue*> (plugValue), "claiming");
		// Starts with other text, so an empty result proves that a refusal clears the string and
		// does not just leave it alone.
		String text (u"old");
		value->toString (text);
		text.makeWide ();
		EXPECT_EQ (std::u16string (text.text16 ()), std::u16string (c.length, u'x')) << c.claim;
		// It counts no references: its owner deletes it, as a controller's value list does.
		delete value;
		// The host's value is deleted before the plug-in's value that it wraps gives up its
		// reference.
		plugValue->release ();
	}
}

} // namespace plugincontroller_test

using namespace plugincontroller_test;

TEST_F (PlugInControllerTest, AValueIsAskedOfThePlugInOnceAndKeptByName)
{
	UValue* first = controller->getValue ("gain");
	ASSERT_NE (first, nullptr);
	EXPECT_TRUE (first->isA ("UPluginValue"));
	// The second request must return the same object, and the log below shows one question and one
	// listener for both.
	EXPECT_EQ (controller->getValue ("gain"), first);
	EXPECT_EQ (plugIn.takeLog (), "getValue gain; addListener");
	// A name the plug-in does not know gives null, leaves no entry in the list of values and
	// registers no listener.
	EXPECT_EQ (controller->getValue ("missing"), nullptr);
	EXPECT_EQ (controller->countValues (), 1);
	EXPECT_EQ (plugIn.takeLog (), "getValue missing");
}

TEST_F (PlugInControllerTest, ACopySharesTheValuesThatOnlyTheMakerDestroys)
{
	UValue* value = controller->getValue ("gain");
	// The copy answers from the same value objects as the original, without a listener of its own.
	auto* copy = static_cast<UPluginController*> (controller->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getValue ("gain"), value);
	copy->release ();
	EXPECT_EQ (plugIn.takeLog (), "getValue gain; addListener") << "the copy neither asked nor let go";
	// The original's value must still be there after the copy is gone, or the copy would have
	// destroyed what it only shares.
	EXPECT_EQ (controller->getValue ("gain"), value);
	// Releasing the maker is what removes the listener. A controller without a plug-in takes its
	// place, since TearDown releases whatever the member points to.
	controller->release ();
	controller = new UPluginController (nullptr, nullptr);
	EXPECT_EQ (plugIn.takeLog (), "removeListener");
}

TEST_F (PlugInControllerTest, ANameTheParentResolvesNeverReachesThePlugIn)
{
	auto* parent = new UValueContainer;
	UValue* level = parent->addIntValue (0, 5, nullptr, 0, "level");
	// The parent is asked first. As it knows the name, its own value object comes back and the
	// plug-in's log stays empty.
	controller->setParent (parent->asController ());
	EXPECT_EQ (controller->getValue ("level"), level);
	EXPECT_EQ (plugIn.takeLog (), "");
	// The link is cut before the parent is released, because the controller lives on until
	// TearDown.
	controller->setParent (nullptr);
	parent->release ();
}

TEST_F (PlugInControllerTest, APlugInsChangeReportReachesTheValuesDependents)
{
	UValue* value = controller->getValue ("gain");
	ASSERT_NE (value, nullptr);
	ChangeCounter counter;
	value->addDependent (&counter);
	// The report comes from the plug-in's side, so the change has to travel through the listener
	// that getValue registered.
	ASSERT_TRUE (plugIn.reportChange (plugValue, 7));
	EXPECT_EQ (counter.messages, std::vector<int32> ({1}));
	EXPECT_EQ (value->getIntValue (), 7);
	String text;
	value->toString (text);
	text.makeNarrow ();
	// The text is the plug-in's own, with its letter in front, and not the plain number.
	EXPECT_STREQ (text.text8 (), "v7");

	// Starts as a pointer that is not null, so the null expected below proves that a failed search
	// writes its result.
	FUnknown* found = reinterpret_cast<FUnknown*> (1);
	EXPECT_EQ (plugIn.findValue (plugValue, "other", &found), kResultFalse);
	EXPECT_EQ (found, nullptr);
	EXPECT_EQ (plugIn.findValue (plugValue, "gain", &found), kResultOk);
	// The search gives back the object of the plug-in and not the host's wrapper around it.
	EXPECT_EQ (found, plugValue);
	// The counter is a local object and the value outlives it, so the dependency must be taken
	// back before the test ends.
	FObject::getUpdateHandler ()->removeDependent (static_cast<IValue*> (value), &counter);
}

TEST_F (PlugInControllerTest, SettingTheCurrentValueAfterClampingDoesNotCallThePlugIn)
{
	UValue* value = controller->getValue ("gain");
	plugIn.takeLog ();
	// Of the four calls two reach the plug-in: 4 is new, the second 4 is not, 15 becomes 10 and is
	// new, and the last 10 equals what is already set.
	value->setIntValue (4);
	value->setIntValue (4);
	value->setIntValue (15);
	value->setIntValue (10);
	EXPECT_EQ (plugIn.takeLog (), "setValue 4; setValue 10") << "15 is clamped to 10 before the comparison";
}

TEST_F (PlugInControllerTest, AValueWithTheWholeInterfaceIsReachedThroughIt)
{
	auto* full = plugIn.make ("fullvalue");
	plugIn.setObject (plugController, "value:level", full);
	// The plug-in's controller holds its own reference, so this one can go at once.
	full->release ();
	UValue* value = controller->getValue ("level");
	ASSERT_NE (value, nullptr);
	plugIn.takeLog ();
	value->setIntValue (3);
	// The same number again: the log below has one entry for the two calls.
	value->setIntValue (3);
	value->setMinValue (1);
	value->setMaxValue (9);
	value->setNormalized (0.5f);
	value->beginEdit ();
	EXPECT_TRUE (value->isEditing ());
	static_cast<UPluginValue*> (value)->endEditing ();
	value->enableNotification (false);
	value->enableNotification (true);
	// The interface comes with a reference of its own, which is released below.
	IValue* face = UValue::toValueInterface (value);
	face->setIntAndEdit (5);
	// A calculation in the host from 5 in the range 1 to 9 would give 0.5. The 0.25 shows that the
	// plug-in is asked for the normalized value.
	EXPECT_FLOAT_EQ (face->getNormalized (), 0.25f);
	face->release ();
	// Beginning and ending an edit tell the plug-in first, then once more
	// through the value's own editing state.
	EXPECT_EQ (plugIn.takeLog (), "setValueNotify 3 0; setMin 1; setMax 9; setNormalized 0.50 0; setEditing 1; "
	                              "setEditing 1; setEditing 0; setEditing 0; setOption 0; setOption 1; "
	                              "setValueNotify 5 1");
	String text;
	value->toString (text);
	text.makeNarrow ();
	EXPECT_STREQ (text.text8 (), "full5");
}

TEST_F (PlugInControllerTest, CommandsApplyAndSelectionGoToThePlugIn)
{
	struct Case
	{
		const char8* message;
		const char8* option;
		tresult answer;
		int32 expected;
		const char* asked;
	};
	// The plug-in's result is turned into a number. For a command kResultOk is 1, kResultFalse is
	// 0 and kResultFailed is -1, but an apply that answers kResultFalse still counts as 1.
	// Checking and doing use the same call and differ in a flag. An unknown message gives 0 and
	// never reaches the plug-in.
	const Case cases[] = {
	    {"CanInterpret", "performAnswer", kResultOk, 1, "perform Edit/Cut check"},
	    {"Interpret", "performAnswer", kResultOk, 1, "perform Edit/Cut do"},
	    {"Interpret", "performAnswer", kResultFailed, -1, "perform Edit/Cut do"},
	    {"Interpret", "performAnswer", kResultFalse, 0, "perform Edit/Cut do"},
	    {"Apply", "applyAnswer", kResultFalse, 1, "apply"},
	    {"modal apply", "applyAnswer", kResultOk, 1, "apply"},
	    {"Apply", "applyAnswer", kResultFailed, -1, "apply"},
	    {"Selection Changed", "applyAnswer", kResultOk, 1, "selectionChanged null"},
	    {"Unknown", "applyAnswer", kResultOk, 0, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.message);
		// Sets the answer in advance for the call that the message is about to cause.
		plugIn.set (plugController, c.option, c.answer);
		EXPECT_EQ (send (c.message), c.expected);
		EXPECT_EQ (plugIn.takeLog (), c.asked);
	}
}

TEST_F (PlugInControllerTest, PresetsAndSubControllersAreMadeOnce)
{
	// The preset controller is made without asking the plug-in: the log at the end names only
	// "sub", and that once for two requests.
	IController* presets = controller->getController ("Preset");
	ASSERT_NE (presets, nullptr);
	EXPECT_EQ (controller->getController ("Preset"), presets);
	IController* sub = controller->getController ("sub");
	ASSERT_NE (sub, nullptr);
	EXPECT_EQ (controller->getController ("sub"), sub);
	EXPECT_EQ (plugIn.takeLog (), "getController sub");
}

TEST_F (PlugInControllerTest, TheStateGoesThroughTheAttributesOfThePlugIn)
{
	IPlugStateAccess* state = controller->asStateAccess ();
	// The caller owns the returned object and releases it at the end.
	CmObject* saved = state->getState ();
	ASSERT_NE (saved, nullptr);
	EXPECT_TRUE (saved->isA ("FAttributes"));
	EXPECT_TRUE (state->setState (saved));
	// An object of another class is refused before the plug-in is called, which is why the log has
	// a single loadState.
	UPoint other;
	EXPECT_FALSE (state->setState (&other));
	EXPECT_EQ (plugIn.takeLog (), "saveState; loadState");
	saved->release ();
}

TEST_F (PlugInControllerTest, ThePlugInMakesItsViewAndReadsTheElement)
{
	UIViewElement element;
	// The element has both a name and a title. The plug-in is told the name "knob", while a
	// wrapped view is named after the title, "Knob".
	element.setName ("knob");
	// The element stores a width and a height, while the plug-in and the finished view get edges:
	// 5 + 40 = 45 and 6 + 20 = 26.
	element.left = 5;
	element.top = 6;
	element.width = 40;
	element.height = 20;
	element.title.assign ("Knob");
	// Three spellings of a truth value. The log shows that the plug-in reads "true" and "1" as
	// true but "yes" as false. The names "missing" and "none" are asked for as well, although the
	// element has no such property.
	for (auto [name, value] : {std::pair ("t", "true"), std::pair ("one", "1"), std::pair ("yes", "yes")})
	{
		auto* property = new UIPropertyElement;
		property->setName (name);
		property->setData (value);
		element.addChild (property);
	}

	// A view that the host's builder made goes back unchanged.
	auto* made = new UView (URect (0, 0, 10, 10), "made");
	plugIn.setObject (plugController, "view", made);
	UView* answer = controller->createView (&element, nullptr);
	EXPECT_EQ (answer, made);
	EXPECT_EQ (plugIn.takeLog (),
	           "createView knob 5,6,45,26; missing null; t true; one true; yes false; none true");
	// The answer carries its own reference, apart from the one that new gave the test, so the same
	// object is released twice.
	answer->release ();
	made->release ();

	// The plug-in's own view is wrapped in a host view.
	auto* plug = plugIn.make ("view");
	plugIn.setObject (plugController, "view", plug);
	plug->release ();
	UView* wrapped = controller->createView (&element, nullptr);
	ASSERT_NE (wrapped, nullptr);
	EXPECT_TRUE (wrapped->isA ("UPlugView"));
	EXPECT_EQ (wrapped->getFrame ().rect, Rect (5, 6, 45, 26));
	EXPECT_STREQ (wrapped->getName ().text8 (), "Knob");
	wrapped->release ();
}

//------------------------------------------------------------------------------

class PlugInFileTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		ASSERT_TRUE (plugIn.isLoaded ());
		provider = plugIn.make ("provider");
		IPlugFileAccess* access = nullptr;
		// Fatal, because the file system below is built on this interface. The reference is passed
		// on to it, and the fixture does not release it.
		ASSERT_EQ (provider->queryInterface (IPlugFileAccess::iid, reinterpret_cast<void**> (&access)), kResultOk);
		fileSystem = new UPlugFileSys (access);
		plugIn.takeLog ();
	}
	// The file system goes before the provider whose interface it uses.
	void TearDown () override
	{
		fileSystem->release ();
		provider->release ();
		NativeWindowTest::TearDown ();
	}
	// The cast is unchecked and holds only for the streams of the file system under test, which
	// are memory streams. The size is passed along because the data need not end with a zero.
	static std::string contentOf (FStream* stream)
	{
		auto* memory = static_cast<FMemoryStream*> (stream);
		return std::string (static_cast<const char*> (memory->getData ()), static_cast<size_t> (memory->getSize ()));
	}

	TestPlugIn plugIn;
	FUnknown* provider = nullptr;
	UPlugFileSys* fileSystem = nullptr;
};

TEST_F (PlugInFileTest, FilesAreReadWholeForReadingModesOnly)
{
	FNPath path (u"Z:\\skin\\knob.png", FPath::kFile);
	// The plug-in answers with the path it was asked for, so the expected content is built from
	// the same full path. A wrong path handed to the plug-in would show up in the content.
	String full;
	path.getFullPath (full);
	full.makeNarrow ();
	const std::string expected = std::string ("file content of ") + full.text8 ();
	EXPECT_EQ (fileSystem->openStream (&path, 2, nullptr), nullptr);
	EXPECT_EQ (plugIn.takeLog (), "") << "a writing mode never reaches the plug-in";
	// Both of these modes read. Each round opens a new stream, so closing the first must not spoil
	// the second.
	for (int32 mode : {4, 5})
	{
		FStream* stream = fileSystem->openStream (&path, mode, nullptr);
		ASSERT_NE (stream, nullptr) << mode;
		EXPECT_EQ (contentOf (stream), expected);
		EXPECT_EQ (fileSystem->getSize (stream), static_cast<int64> (expected.size ()));
		EXPECT_TRUE (fileSystem->closeStream (stream));
	}
	// The size is also available from the path alone, without a stream opened by the caller.
	EXPECT_EQ (fileSystem->getFileSize (&path), static_cast<int64> (expected.size ()));
	EXPECT_TRUE (fileSystem->exists (&path));
	EXPECT_FALSE (fileSystem->closeStream (nullptr));
}

TEST_F (PlugInFileTest, AFailedReadIsNoStream)
{
	FNPath path (u"Z:\\skin\\knob.png", FPath::kFile);
	// The file is still offered but reading it fails. The caller must get null and not an empty or
	// half-filled stream.
	plugIn.set (provider, "failRead", 1);
	EXPECT_EQ (fileSystem->openStream (&path, 4, nullptr), nullptr);
}

TEST_F (PlugInFileTest, APlugInsViewIsBuiltFromItsOwnDescription)
{
	auto* plugController = plugIn.make ("controller");
	// The provider keeps its own reference to the controller and hands it out when the view's
	// controller is asked for by name.
	plugIn.setObject (provider, "controller", plugController);
	plugController->release ();
	UView* view = createPluginView (provider, "main", nullptr);
	ASSERT_NE (view, nullptr);
	EXPECT_EQ (view->getFrame ().rect.getWidth (), 80);
	EXPECT_EQ (view->getFrame ().rect.getHeight (), 30);
	// The description's view names no host class: the plug-in's controller is asked for it.
	EXPECT_EQ (plugIn.takeLog (), "getDescription main size; getDescription main data; getController main; "
	                              "createView  0,0,80,30; missing null; t true; one true; yes true; none true");
	view->release ();

	// A name that fills the whole buffer is cut at its last byte, and the
	// description is read only as far as the plug-in described it.
	plugIn.set (provider, "unterminatedName", 1);
	// The cut name leads to no view at all, so the caller has to be ready for null.
	EXPECT_EQ (createPluginView (provider, "main", nullptr), nullptr);
}
