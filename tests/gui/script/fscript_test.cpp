// Script objects on the test engine: the engine list, contexts with their
// error reports, compiled scripts and their results, and the script-object base.

#include "gui/script/fscript.h"

#include "base/fattributetable.h"
#include "base/fconsole.h"
#include "base/ftaggedvalue.h"
#include "collect/cmvariant.h"
#include "gui/script/uscriptobjects.h"
#include "gui/testscriptengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace fscript_test {

using testscriptengine::settings;

// Appends what is written to one string, so several writes read as one text until a test clears
// it.
class CapturingConsole: public FConsole
{
public:
	int32 write (const char16* text) override
	{
		std::u16string added (text);
		written += added;
		return static_cast<int32> (added.size ());
	}
	char16 readChar () override { return 0; }
	std::u16string written;
};

// An engine context of a list of its own, made into a script context.
class ScriptContextTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		testscriptengine::start ();
		IScriptEngineContext* engineContext = engines.createContext (0);
		ASSERT_NE (engineContext, nullptr);
		// The fixture releases just the script context, so engine is a borrowed pointer and no
		// longer good after TearDown.
		context = new FScriptContext (engineContext);
		engine = static_cast<testscriptengine::Context*> (engineContext);
	}
	void TearDown () override
	{
		// gtest runs TearDown even after an assertion failed in SetUp, and then context can still
		// be null.
		if (context)
			context->release ();
	}
	// Compiles and runs the text; the answer of the run.
	bool run (const char8* text, CmVariant* result)
	{
		ScriptHandle handle = context->compile (text, -1, nullptr);
		if (!handle)
			return false;
		// The script ends with this function, so a result has to stand on its own once the script
		// is gone.
		FScript script (handle, context);
		return script.run (result);
	}

	// Outlives the context: gtest destroys the fixture's members after TearDown has released it.
	FScriptEngineList engines;
	FScriptContext* context = nullptr;
	testscriptengine::Context* engine = nullptr;
};

// A script object with a property table, as no class of the program has.
class TableObject: public FScriptObject
{
public:
	TableObject () { propertyTable = new FIntIDAttributeTable; }
	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::rect; }
};

// Has no property table. It serves as an object lent to the engine and as the case where property
// calls answer 1.
class PlainObject: public FScriptObject
{
public:
	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::rect; }
};

} // namespace fscript_test

using namespace fscript_test;

// The first call initialises the engine and the list keeps it, so two contexts cost one
// initialisation. The caller owns a reference to each context and releases it.
TEST (FScriptEngineList, TheEngineIsInitialisedOnceAndEveryCallMakesANewContext)
{
	testscriptengine::start ();
	FScriptEngineList engines;
	IScriptEngineContext* first = engines.createContext (0);
	IScriptEngineContext* second = engines.createContext (0);
	ASSERT_NE (first, nullptr);
	ASSERT_NE (second, nullptr);
	EXPECT_NE (first, second);
	EXPECT_EQ (settings.initializeCalls, 1);
	EXPECT_EQ (settings.contextsMade, 2);
	EXPECT_EQ (engines.getCount (), 1);
	first->release ();
	second->release ();
}

// Goes through the places where creation can fail, in their order: no engine offered,
// initialisation refused, context refused. After the first two the list stays empty and the next
// call tries afresh. Once initialised, the engine stays, so the count of initialisations stops at
// 2, one refused and one good.
TEST (FScriptEngineList, AnEngineThatIsMissingOrFailsLeavesNothingAndIsTriedAgain)
{
	testscriptengine::start ();
	FScriptEngineList engines;
	settings.offerEngine = false;
	EXPECT_EQ (engines.createContext (0), nullptr);
	EXPECT_EQ (settings.initializeCalls, 0);
	EXPECT_EQ (engines.getCount (), 0);

	settings.offerEngine = true;
	settings.initializeResult = 1;
	EXPECT_EQ (engines.createContext (0), nullptr);
	EXPECT_EQ (engines.getCount (), 0);

	// A failed context keeps the engine.
	settings.initializeResult = kResultOk;
	settings.createContextResult = 1;
	EXPECT_EQ (engines.createContext (0), nullptr);
	EXPECT_EQ (engines.getCount (), 1);
	EXPECT_EQ (settings.initializeCalls, 2);

	settings.createContextResult = kResultOk;
	IScriptEngineContext* context = engines.createContext (0);
	ASSERT_NE (context, nullptr);
	EXPECT_EQ (settings.initializeCalls, 2);
	context->release ();
}

TEST (FScriptEngineList, TheFirstListIsTheProcessWideOneUntilItGoes)
{
	// A list may already exist in the process. If so, the new one leaves it in place; if not, the
	// new one becomes the instance and gives that up on its release.
	FScriptEngineList* existing = FScriptEngineList::instance ();
	auto* list = new FScriptEngineList;
	EXPECT_EQ (FScriptEngineList::instance (), existing ? existing : list);
	list->release ();
	EXPECT_EQ (FScriptEngineList::instance (), existing);
}

TEST_F (ScriptContextTest, TheContextIntroducesItselfToTheEngine)
{
	EXPECT_EQ (engine->getHost (), context);
	IScriptErrorReporter* reporter = nullptr;
	// The reporter is fetched as an interface because its address can differ from that of the
	// context. The call adds a reference, which is released below.
	ASSERT_EQ (context->queryInterface (IScriptErrorReporter::iid, reinterpret_cast<void**> (&reporter)), kResultOk);
	EXPECT_EQ (engine->reporter, reporter);
	reporter->release ();
}

TEST_F (ScriptContextTest, CompilingAnEmptyTextAsksNoEngineAndLengthMinusOneIsTheWholeText)
{
	// A null or empty text is turned down before the engine is asked, even where the given length
	// says 5.
	EXPECT_EQ (context->compile (nullptr, -1, nullptr), 0u);
	EXPECT_EQ (context->compile ("", 5, nullptr), 0u);
	EXPECT_EQ (settings.compileCalls, 0);

	ScriptHandle handle = context->compile ("x = 1; y = 2", -1, nullptr);
	EXPECT_NE (handle, 0u);
	// The engine gets the counted length, 12 characters, and not the -1.
	EXPECT_EQ (settings.lastCompileLength, 12);
	// A given length is passed as it is; a text the engine refuses gives 0.
	ScriptSourceInfo info;
	info.sourceName = "skin.xml@s";
	EXPECT_NE (context->compile ("x = 1; y = 2", 5, &info), 0u);
	EXPECT_EQ (settings.compiled.back (), "x = 1");
	EXPECT_EQ (settings.lastSourceName, "skin.xml@s");
	EXPECT_EQ (info.size, 12);
	EXPECT_EQ (context->compile ("@fail", -1, nullptr), 0u);

	// Releasing the script gives its handle back to the engine. The handle of the second compile
	// never got a script, so the count is 1.
	FScript* script = new FScript (handle, context);
	script->release ();
	EXPECT_EQ (engine->released, 1);
}

TEST_F (ScriptContextTest, ErrorReportsFormatOneLineOnTheConsole)
{
	// Without a console nothing is written anywhere.
	EXPECT_TRUE (run ("error (3, \"tok\", \"a.xml@s\", 4, \"lost\")", nullptr));

	auto* console = new CapturingConsole;
	context->setConsole (console);
	// The context holds a reference of its own, so the test can let go here and still read
	// console, but not after setConsole (nullptr) at the end.
	console->release ();
	EXPECT_TRUE (run ("error (12, \"x\", \"a.xml@s\", 3, \"bad\")", nullptr));
	// The arguments are number, token, source, line and message, and the line reads source(line):
	// Error number: 'token' message. In the next case the null texts come out empty and the number
	// 0 is left out.
	EXPECT_EQ (console->written, u"a.xml@s(3): Error 12: 'x' bad\n");

	console->written.clear ();
	EXPECT_TRUE (run ("error (0, \"tok\", null, 7, null)", nullptr));
	EXPECT_EQ (console->written, u"(7): Error : 'tok' \n");

	// The texts are arguments, never the format.
	console->written.clear ();
	EXPECT_TRUE (run ("error (1, \"%s%n\", \"%d\", 2, \"%x\")", nullptr));
	EXPECT_EQ (console->written, u"%d(2): Error 1: '%s%n' %x\n");
	context->setConsole (nullptr);
}

TEST_F (ScriptContextTest, RunResultsBecomeVariants)
{
	CmVariant result;
	ASSERT_TRUE (run ("return w\"wide\"", &result));
	EXPECT_TRUE (result.isText ());
	EXPECT_EQ (std::u16string (result.getText16 ()), u"wide");

	ASSERT_TRUE (run ("return 2.5", &result));
	EXPECT_EQ (result.getType (), CmVariant::kFloat);
	ASSERT_TRUE (run ("return -7", &result));
	EXPECT_EQ (result.getInteger (), -7);

	// An object the value did not own: no reference of the variant's own.
	auto* borrowed = new PlainObject;
	// The test holds the single reference, as neither the engine nor the variant adds one. The
	// variant is therefore cleared before borrowed is released.
	engine->addObject ("plain", borrowed);
	ASSERT_TRUE (run ("return plain", &result));
	EXPECT_EQ (result.getObject (), static_cast<CmObject*> (borrowed));
	EXPECT_FALSE (result.isOwner ());
	EXPECT_EQ (borrowed->getRefCount (), 1);
	result.clear ();

	// An object made for the result: the variant keeps it alive.
	engine->registerClass (&ScriptClasses::rect);
	ASSERT_TRUE (run ("return new Rect (1, 2)", &result));
	CmObject* made = result.getObject ();
	ASSERT_NE (made, nullptr);
	EXPECT_TRUE (made->isA ("USRect"));
	EXPECT_TRUE (result.isOwner ());
	// The script and its value are gone by now, so this one reference is the variant's, and
	// clearing the variant ends the object.
	EXPECT_EQ (made->getRefCount (), 1);

	// A failed run leaves the variant alone.
	EXPECT_FALSE (run ("missing", &result));
	EXPECT_EQ (result.getObject (), made);
	result.clear ();
	borrowed->release ();
}

// An answer of 1 means that the call was not handled, 0 that it was. The 42 put in beforehand
// shows that a failed read does not write to the result.
TEST (FScriptObject, WithoutAPropertyTablePropertiesAnswerOneAndLeaveTheResult)
{
	auto* object = new PlainObject;
	TaggedValue value;
	value.assign (int64 (42));
	EXPECT_EQ (object->getProperty (3, &value, 0), 1);
	EXPECT_EQ (value.asInteger (), 42);
	EXPECT_EQ (object->setProperty (3, &value, 0), 1);
	EXPECT_EQ (object->invokeMethod (0, nullptr, &value), 1);

	IScriptObject* part = nullptr;
	ASSERT_EQ (object->queryInterface (IScriptObject::iid, reinterpret_cast<void**> (&part)), kResultOk);
	EXPECT_EQ (part, static_cast<IScriptObject*> (object));
	// queryInterface took the count from 1 to 2, so part needs a release of its own.
	EXPECT_EQ (object->getRefCount (), 2);
	part->release ();
	object->release ();
}

TEST (FScriptObject, APropertyTableStoresValuesByKindAndId)
{
	auto* object = new TableObject;
	TaggedValue value;
	value.assign (int64 (-5));
	EXPECT_EQ (object->setProperty (1, &value, 0), 0);
	value.assign (1.25);
	EXPECT_EQ (object->setProperty (2, &value, 0), 0);
	// A null text is stored as an empty one, so reading it back gives "" and not a null pointer.
	value.assign (static_cast<const char8*> (nullptr));
	EXPECT_EQ (object->setProperty (3, &value, 0), 0);
	value.assign (u"wide");
	EXPECT_EQ (object->setProperty (-128, &value, 0), 0);  // id 0x80 crosses as the byte

	TaggedValue out;
	EXPECT_EQ (object->getProperty (1, &out, 0), 0);
	EXPECT_EQ (out.asInteger (), -5);
	EXPECT_EQ (object->getProperty (2, &out, 0), 0);
	EXPECT_EQ (out.asDouble (), 1.25);
	EXPECT_EQ (object->getProperty (3, &out, 0), 0);
	ASSERT_NE (out.asText8 (), nullptr);
	EXPECT_STREQ (out.asText8 (), "");
	EXPECT_EQ (object->getProperty (-128, &out, 0), 0);
	EXPECT_EQ (std::u16string (out.asText16 ()), u"wide");
	// Nothing was stored under 9, so the read answers 1 although the object has a table.
	EXPECT_EQ (object->getProperty (9, &out, 0), 1);
	object->release ();
}

// Cutting toward zero turns -2.9 into -2, where rounding down would give -3. Numbers beyond int32
// stop at its limits and NaN gives 0; a plain cast would be undefined for those three.
TEST (ScriptValue, WholeNumbersTruncateTowardZeroWithinInt32)
{
	struct Case
	{
		double number;
		int32 whole;
	} cases[] = {{2.9, 2}, {-2.9, -2}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {std::nan (""), 0}};
	for (const Case& c : cases)
	{
		TaggedValue value;
		value.assign (c.number);
		EXPECT_EQ (ScriptValue::wholeNumber (value), c.whole) << c.number;
	}
	// A text counts as no number even if it reads like one, so "12" gives 0.
	TaggedValue text ("12");
	EXPECT_EQ (ScriptValue::wholeNumber (text), 0);
	TaggedValue owned;
	owned.assign (int64 (7));
	owned.setHoldsOwnCopy (true);  // the owner bit is ignored
	EXPECT_EQ (ScriptValue::wholeNumber (owned), 7);
}
