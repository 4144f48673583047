// The GUI script context and its bindings, driven by scripts of the test
// engine through the published objects and classes.

#include "gui/script/uiscript.h"

#include "base/fconsole.h"
#include "base/fmessage.h"
#include "base/ftaggedvalue.h"
#include "base/fupdatehandler.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uapp.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/script/ugraphicsview.h"
#include "gui/script/uscriptobjects.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"
#include "gui/app/appfixture.h"
#include "gui/dialogs/alertrecorder.h"
#include "gui/recordingport.h"
#include "gui/testscriptengine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uiscriptbindings_test {

// Notes the texts drawn as well.
class TextPort: public RecordingPort
{
public:
	// The base port ignores this call. The position goes into the same field that drawBitmap uses,
	// so it holds the place of whichever came last.
	void drawString (const char16* text, const UPoint& p) override
	{
		texts.push_back (text);
		at = p;
	}
	std::vector<std::u16string> texts;
};

// A view that draws into its own recording port.
class PortView: public UView
{
public:
	// The scripts read this name and size back as view.title, view.width and view.height.
	PortView () : UView (URect (0, 0, 40, 30), "canvas") {}
	~PortView () override { port->release (); }
	// Hands out a reference that the caller has to release. The view keeps the port's first one
	// until its destructor, so a test can read the port after the script has run.
	CmObject* getDrawDevice (UPoint& offset) override
	{
		offset = UPoint (0, 0);
		port->addRef ();
		return port;
	}
	TextPort* port = new TextPort;
};

// Joins what the scripts print with nothing in between, so the expected text shows the pieces run
// together.
class CapturingConsole: public FConsole
{
public:
	int32 write (const char16* text) override
	{
		written += text;
		return 0;
	}
	char16 readChar () override { return 0; }
	std::u16string written;
};

// Sets up from the bottom: a main scheme of its own first, then the GUI script context that is
// reached through its instance. TearDown goes the other way and drops the scheme last.
class BindingsTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		engine = testscriptengine::startGuiScripts ();
		ASSERT_NE (engine, nullptr);
		context = UIScriptContext::instance ();
		// Clears these records so that a test compares what its own scripts did.
		engine->answers.clear ();
		engine->raised.clear ();
		engine->variables.clear ();
	}
	void TearDown () override
	{
		// Variables can hold script objects, so they are let go while the engine is still there.
		// engine is null when a test has stopped the scripts itself or the start failed.
		if (engine)
			engine->variables.clear ();
		view->release ();
		testscriptengine::stopGuiScripts ();
		UScheme::setMainScheme (nullptr);
		scheme->release ();
	}
	// Compiles and runs the text on the view (or none); whether it ran.
	bool run (const char8* text, UView* onView = nullptr)
	{
		ScriptHandle handle = context->compile (text, -1, nullptr);
		if (!handle)
			return false;
		auto* script = new UIScript (handle);
		// The engine's counter tells whether the script ran, not an answer from runOnView: one
		// more than before means that it did.
		int32 runs = engine->runs;
		script->runOnView (onView);
		script->release ();
		return engine->runs == runs + 1;
	}
	// Indexing adds an empty value for an unknown name, so a misspelt variable reads as empty
	// instead of failing.
	const TaggedValue& variable (const char* name) { return engine->variables[name]; }
	template <class T>
	T* objectOf (const char* name)
	{
		// The value gives an FUnknown, so the cast goes to IScriptObject first and to T from
		// there. Neither step is checked: the variable must really hold a T.
		return static_cast<T*> (static_cast<IScriptObject*> (variable (name).asObject ()));
	}

	UScheme* scheme = nullptr;
	testscriptengine::Context* engine = nullptr;
	UIScriptContext* context = nullptr;
	PortView* view = new PortView;
};

TEST_F (BindingsTest, TheContextPublishesItsObjectsClassesAndFunction)
{
	EXPECT_EQ (UIScriptContext::instance (), context);
	// A second call answers true as well and leaves the first context in place.
	EXPECT_TRUE (UIScriptContext::initialize ());
	EXPECT_EQ (UIScriptContext::instance (), context) << "made once";
	for (const char* name : {"port", "scheme", "skin", "alert", "console", "view", "theApp"})
		EXPECT_EQ (engine->objects.count (name), 1u) << name;
	// Scripts see the very objects the context holds, so a view bound to them for a run shows in
	// the script.
	EXPECT_EQ (engine->objects["port"], static_cast<IScriptObject*> (context->getPort ()));
	EXPECT_EQ (engine->objects["view"], static_cast<IScriptObject*> (context->getView ()));
	for (const char* name : {"Bitmap", "Rect", "Timer"})
		EXPECT_EQ (engine->classes.count (name), 1u) << name;
	ASSERT_EQ (engine->globalFunctions.count ("DebugPrint"), 1u);
	EXPECT_EQ (engine->globalFunctions["DebugPrint"].second, 1);
	EXPECT_EQ (engine->globalFunctions["DebugPrint"].first (nullptr, nullptr), 0);
}

TEST_F (BindingsTest, ThePublishedObjectsGoWithTheContext)
{
	// Takes one more reference to each published object before the context ends. If the release
	// afterwards answers 0, the test's was the last and nothing else still held the object.
	std::vector<IScriptObject*> held;
	for (const char* name : {"port", "scheme", "skin", "alert", "console", "view", "theApp"})
	{
		ASSERT_NE (engine->objects[name], nullptr) << name;
		held.push_back (engine->objects[name]);
		held.back ()->addRef ();
	}
	testscriptengine::stopGuiScripts ();
	// The pointer went with the scripts; null keeps TearDown from clearing variables through it.
	// TearDown calls stopGuiScripts a second time, which it has to bear.
	engine = nullptr;
	ASSERT_EQ (UIScriptContext::instance (), nullptr);
	for (IScriptObject* object : held)
		EXPECT_EQ (object->release (), 0u) << "the context let it go";
}

// An empty list is given as one entry with id 0x80 and empty names, so a count of 1 does not prove
// that a real property or method exists.
TEST (ScriptClassRecords, EmptyListsHoldOnePlaceholderAndSchemeNamesComeFromItsTables)
{
	const ScriptClassRecord& port = ScriptClasses::port;
	ASSERT_EQ (port.propertyCount, 1);
	EXPECT_EQ (port.properties[0].id, 0x80);
	EXPECT_STREQ (port.properties[0].name, "");
	EXPECT_STREQ (port.properties[0].reservedText, "");
	EXPECT_EQ (port.methodCount, 5);
	ASSERT_EQ (ScriptClasses::view.methodCount, 1);
	EXPECT_EQ (ScriptClasses::view.methods[0].id, 0x80);
	const ScriptClassRecord& scheme = ScriptClasses::scheme;
	ASSERT_EQ (scheme.propertyCount, 2);
	EXPECT_STREQ (scheme.properties[0].name, "margin");
	// Colours are numbered after the metrics, so 24 is colour 0 and 23 still a metric; the scheme
	// test below reads both.
	EXPECT_EQ (scheme.properties[1].id, 24);
	EXPECT_STREQ (scheme.properties[1].name, "buttonface");
	EXPECT_STREQ (ScriptClasses::application.methods[0].name, "command");
	EXPECT_EQ (ScriptClasses::application.methods[0].argumentCount, 3);
}

TEST_F (BindingsTest, ThePortDrawsOnlyWhileAScriptRunsOnAView)
{
	// Without a view there is nothing to draw on, and the call answers 1.
	ASSERT_TRUE (run ("port.lineTo (3, 4)"));
	EXPECT_EQ (engine->answers, (std::vector<int32> {1}));

	engine->answers.clear ();
	ASSERT_TRUE (run ("port.lineTo (3); port.lineTo (3, 4); port.drawString (w\"hi\", 5, 6); port.drawString (7)",
	                  view));
	// An answer of 0 says that the call was accepted, not that it drew: lineTo (3) and drawString
	// (7) leave no trace in the port.
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 0, 0}));
	EXPECT_EQ (view->port->lines, 1) << "one argument draws nothing";
	EXPECT_EQ (view->port->texts, (std::vector<std::u16string> {u"hi"}));
	EXPECT_EQ (view->port->font, scheme->getFont (1)) << "the port starts in font 1 of the view's scheme";
	// Between runs the port has no draw port and the view no view.
	EXPECT_EQ (context->getPort ()->getDrawPort (), nullptr);
	EXPECT_EQ (context->getView ()->getView (), nullptr);
}

TEST_F (BindingsTest, SetPenTakesOnlyIntegersAsColours)
{
	// Red is in the lowest byte, as in a Windows COLORREF, so 255 is pure red. Further down,
	// 0x123456 gives red 0x56, green 0x34 and blue 0x12, which reads as 0xFF563412 with full
	// alpha.
	ASSERT_TRUE (run ("port.setPen (255)", view));
	EXPECT_EQ (view->port->pen.getColor ().getARGB (), 0xFFFF0000u);
	// A floating number is not converted into a colour: 255.0 leaves black, not red.
	ASSERT_TRUE (run ("port.setPen (255.0)", view));
	EXPECT_EQ (view->port->pen.getColor ().getARGB (), 0xFF000000u);
	ASSERT_TRUE (run ("port.setPen (1193046)", view));  // 0x123456
	EXPECT_EQ (view->port->pen.getColor ().getARGB (), 0xFF563412u);
}

TEST_F (BindingsTest, DrawBitmapDrawsOnlyABitmapObject)
{
	ASSERT_TRUE (run ("b = new Bitmap (4, 3); r = new Rect (1, 1); port.drawBitmap (r, 1, 2); port.drawBitmap (b, 1, 2)",
	                  view));
	// r is a Rect, so the first call draws nothing and the single entry comes from b.
	ASSERT_EQ (view->port->bitmaps.size (), 1u);
	EXPECT_EQ (view->port->bitmaps[0], objectOf<USBitmap> ("b")->getBitmap ());
	EXPECT_EQ (view->port->at.point.x, 1);
	EXPECT_EQ (view->port->bitmapMode, 0);
}

TEST_F (BindingsTest, TheViewIsReadAndRenamedWhileItsScriptRuns)
{
	// With no view bound, reading a property answers 1.
	ASSERT_TRUE (run ("w = view.width"));
	EXPECT_EQ (engine->answers, (std::vector<int32> {1}));
	ASSERT_TRUE (run ("t = view.title; w = view.width; h = view.height; view.title = \"renamed\"", view));
	// Read before the rename, t still has to give the old name afterwards, so it needs a text that
	// does not follow the view's.
	EXPECT_STREQ (variable ("t").asText8 (), "canvas");
	EXPECT_EQ (variable ("w").asInteger (), 40);
	EXPECT_EQ (variable ("h").asInteger (), 30);
	EXPECT_EQ (view->getName (), "renamed");
}

TEST_F (BindingsTest, TheSchemeGivesMetricsAndColoursByNumber)
{
	// Channels have 16 bits and the script gets the high byte of each with red lowest: 0x12, 0x34
	// and 0x56 become 0x563412. The number 24 and the name buttonface both lead to this colour.
	scheme->setColor (0, UColor (0x1200, 0x3400, 0x5600, 0xFFFF), 0);
	scheme->setMetric (23, 17);
	ASSERT_TRUE (run ("c = scheme.24; m = scheme.23; g = scheme.getColor (\"buttonface\"); x = scheme.64"));
	EXPECT_EQ (variable ("c").asInteger (), 0x563412);
	EXPECT_EQ (variable ("m").asInteger (), 17);
	EXPECT_EQ (variable ("g").asInteger (), 0x563412);
	// The last answer belongs to scheme.64, which names neither a metric nor a colour.
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 0, 1}));
	EXPECT_EQ (UScheme::getMetricName (23), std::string ("dlg.btn.sizer.inset"));
}

TEST_F (BindingsTest, RectanglesAreMadeFromTwoOrFourNumbers)
{
	// Two numbers are width and height, four are the edges, and three give an empty rectangle.
	// Setting the width moves the right edge, so c goes from 5 to 5 + 10 = 15. The height of e
	// after set is 4 - 2 = 2.
	ASSERT_TRUE (run ("a = new Rect (1, 2, 3); b = new Rect (6, 7); c = new Rect (5, 0, 5, 0); c.width = 10; "
	                  "d = new Rect (0, 0, 99999999999.0, 2.9); e = new Rect (); e.set (1, 2, 3, 4); h = e.height"));
	auto rectOf = [this] (const char* name) { return objectOf<USRect> (name)->getRect ().rect; };
	EXPECT_TRUE (rectOf ("a").isEmpty ());
	EXPECT_EQ (rectOf ("a").right, 0);
	EXPECT_EQ (rectOf ("b").right, 6);
	EXPECT_EQ (rectOf ("b").bottom, 7);
	EXPECT_EQ (rectOf ("c").right, 15);
	// Numbers go through the same narrowing as elsewhere in the scripts: too large stops at the
	// limit, and 2.9 becomes 2.
	EXPECT_EQ (rectOf ("d").right, INT32_MAX);
	EXPECT_EQ (rectOf ("d").bottom, 2);
	EXPECT_EQ (variable ("h").asInteger (), 2);
}

TEST_F (BindingsTest, TimersNeedAFunctionAndStopWhenItAnswersZero)
{
	// A new Timer has a period of 100 and no function. start then raises an error in the engine
	// and returns 0 instead of running.
	ASSERT_TRUE (run ("t = new Timer (); p = t.period; s = t.start ()"));
	EXPECT_EQ (variable ("p").asInteger (), 100);
	EXPECT_EQ (variable ("s").asInteger (), 0);
	EXPECT_EQ (engine->raised, (std::vector<std::string> {"Timer::onTimer not assigned!"}));
	EXPECT_FALSE (objectOf<USTimer> ("t")->isRunning ());

	// Starting a running timer answers 1 again, and a period of 0 is turned down, so k keeps its
	// 50.
	ASSERT_TRUE (run ("k = new Timer (50, fn (1)); f = k.onTimer; a = k.start (); b = k.start (); k.period = 0; "
	                  "z = new Timer (20, fn (0)); z.start ()"));
	auto* keeping = objectOf<USTimer> ("k");
	EXPECT_EQ (variable ("a").asInteger (), 1);
	EXPECT_EQ (variable ("b").asInteger (), 1);
	EXPECT_EQ (keeping->getPeriod (), 50);
	ASSERT_TRUE (keeping->isRunning ());
	// The engine lists the functions as the script made them: the first belongs to k, the second
	// to z.
	ASSERT_EQ (engine->functions.size (), 2u);
	EXPECT_EQ (variable ("f").asObject (), static_cast<FUnknown*> (engine->functions[0]));

	// The tick is sent by hand, so the test need not wait for a real timer.
	FMessage tick ("Timer");
	EXPECT_EQ (keeping->handleMessage (&tick), 1);
	EXPECT_TRUE (keeping->isRunning ());
	auto* stopping = objectOf<USTimer> ("z");
	// The function of z answers 0, which stops the timer, yet the message counts as handled and
	// answers 1. A message with another id answers 0 and changes nothing.
	EXPECT_EQ (stopping->handleMessage (&tick), 1);
	EXPECT_FALSE (stopping->isRunning ());
	EXPECT_EQ (engine->functions[1]->calls, 1);

	FMessage other ("Idle");
	EXPECT_EQ (keeping->handleMessage (&other), 0);
	// The function of k answers 1 and would keep it going, so kill has to end it.
	ASSERT_TRUE (run ("k.kill ()"));
	EXPECT_FALSE (keeping->isRunning ());
}

TEST_F (BindingsTest, BitmapsGiveSizesAndSections)
{
	// The section from (1, 1) to (3, 4) is 2 wide and 3 high. The one from (2, 2) to (2, 5) has no
	// width and is refused, as is a call without a rectangle. A Bitmap made without a size is 1
	// wide.
	ASSERT_TRUE (run ("b = new Bitmap (6, 4); w = b.width; h = b.height; s = b.getSection (new Rect (1, 1, 3, 4)); "
	                  "sw = s.width; e = b.getSection (new Rect (2, 2, 2, 5)); n = b.getSection (); o = new Bitmap ()"));
	EXPECT_EQ (variable ("w").asInteger (), 6);
	EXPECT_EQ (variable ("h").asInteger (), 4);
	EXPECT_EQ (variable ("sw").asInteger (), 2);
	ASSERT_NE (objectOf<USBitmap> ("s"), nullptr);
	EXPECT_EQ (objectOf<USBitmap> ("s")->getBitmap ()->getHeight (), 3);
	EXPECT_EQ (objectOf<USBitmap> ("o")->getBitmap ()->getWidth (), 1);
	// The answers of width, height, the section, its width, the empty section and the one without argument.
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 0, 0, 1, 1}));

	// A size the graphics factory refuses leaves a Bitmap without bitmap.
	engine->answers.clear ();
	ASSERT_TRUE (run ("x = new Bitmap (-3, 2); xw = x.width; xs = x.getSection (new Rect (0, 0, 1, 1)); "
	                  "port.drawBitmap (x, 0, 0)",
	                  view));
	EXPECT_EQ (objectOf<USBitmap> ("x")->getBitmap (), nullptr);
	// The script object exists all the same: its width reads 0, a section of it is refused with 1,
	// and drawing it answers 0 but leaves no bitmap in the port.
	EXPECT_EQ (variable ("xw").asInteger (), 0);
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 1, 0}));
	EXPECT_TRUE (view->port->bitmaps.empty ());
}

TEST_F (BindingsTest, SkinBitmapsAreCachedUntilTheDescriptionIsReloaded)
{
	UIWizard* wizard = UIWizard::getInstance ();
	wizard->addDescriptionText ("<skin><resources><bitmap name=\"pic\" path=\"pic.png\"/></resources></skin>");
	auto* element = static_cast<UIBitmapElement*> (wizard->getDescription ()->findBitmapElement ("pic"));
	ASSERT_NE (element, nullptr);
	UBitmap* image = new UBitmap (UPoint (5, 5));
	// The image is set by hand, so nothing has to be loaded from the path. The element keeps a
	// reference, which lets the test release its own and still compare the pointer.
	element->setImage (image);
	image->release ();

	ASSERT_TRUE (run ("a = skin.getBitmap (\"pic\"); b = skin.getBitmap (\"pic\"); m = skin.getBitmap (\"none\")"));
	EXPECT_NE (variable ("a").asObject (), nullptr);
	// The cache keeps the script object, not just the bitmap, so both calls give the same one. An
	// unknown name answers 1.
	EXPECT_EQ (variable ("a").asObject (), variable ("b").asObject ());
	EXPECT_EQ (objectOf<USBitmap> ("a")->getBitmap (), image);
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 1}));

	// Held, so that a new object cannot take its address.
	FUnknown* before = variable ("a").asObject ();
	before->addRef ();
	// The script's references go first, so that after the notification the test holds the last one
	// and its release answers 0.
	engine->variables.clear ();
	// The notification alone empties the cache; the description and its element stay as they are.
	wizard->notifyClients ();
	ASSERT_TRUE (run ("c = skin.getBitmap (\"pic\")"));
	EXPECT_NE (variable ("c").asObject (), before);
	EXPECT_EQ (before->release (), 0u) << "the reload let it go";

	// A bitmap added by a script is found by name.
	ASSERT_TRUE (run ("n = new Bitmap (7, 2); skin.addBitmap (\"made\", n); d = skin.getBitmap (\"made\"); "
	                  "skin.addBitmap (\"bad\", new Rect (1, 1))"));
	EXPECT_EQ (objectOf<USBitmap> ("d")->getBitmap ()->getWidth (), 7);
	// addBitmap puts the bitmap into the skin's description, where other code finds it too. A Rect
	// is refused with 1 and leaves no entry.
	EXPECT_NE (wizard->getDescription ()->getBitmap ("made", true), nullptr);
	EXPECT_EQ (wizard->getDescription ()->getBitmap ("bad", true), nullptr);
	EXPECT_EQ (engine->answers.back (), 1);
}

TEST_F (BindingsTest, TheConsolePrintsOnlyTextToTheContextsConsole)
{
	// With no console set the text is lost, but the call still answers 0, which makes the first of
	// the five answers below.
	ASSERT_TRUE (run ("console.print (\"lost\")"));
	auto* console = new CapturingConsole;
	context->setConsole (console);
	ASSERT_TRUE (run ("console.print (\"a\"); console.print (\"\"); console.print (12); console.print (w\"b\")"));
	// The empty text adds nothing and the number 12 is written as its digits.
	EXPECT_EQ (console->written, u"a12b");
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 0, 0, 0}));
	context->setConsole (nullptr);
	console->release ();
}

TEST_F (BindingsTest, AGraphicsViewRunsItsScriptOnItselfWhenUpdated)
{
	ScriptHandle handle = context->compile ("w = view.width; port.lineTo (1, 1)", -1, nullptr);
	auto* script = new UIScript (handle);
	auto* graphics = new UGraphicsView (URect (0, 0, 25, 5), "g", script);
	// The view keeps the script from here on, so the test gives up its own reference.
	script->release ();
	// Passing the rectangle is what makes the view run its script. The width of 25 read there
	// shows that the bound view is the graphics view itself.
	graphics->passRectToSubviews (URect (0, 0, 25, 5));
	EXPECT_EQ (variable ("w").asInteger (), 25);
	EXPECT_EQ (engine->answers.back (), 0) << "the port is bound to the view while its script runs";
	EXPECT_EQ (context->getPort ()->getDrawPort (), nullptr);
	graphics->release ();
}

//------------------------------------------------------------------------------
// The application object: its texts, commands and alerts
//------------------------------------------------------------------------------

// Takes the command "Script/Take" and refuses everything else.
class CommandTaker: public CmObject
{
public:
	// Notes the message before deciding, so refused commands are listed too. Only the action's
	// name is compared, and a message without an action is refused.
	int32 handleMessage (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		GAction* action = static_cast<GAction*> (message->getObject ("Action"));
		return action && std::strcmp (action->getName (), "Take") == 0 ? 1 : 0;
	}
	std::vector<std::string> messages;
};

// The scripts start after the base fixture's set-up and stop before its tear-down, so they live
// inside its private world. Each test makes the application itself, or leaves it out.
class ApplicationBindingsTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		engine = testscriptengine::startGuiScripts ();
		ASSERT_NE (engine, nullptr);
		engine->answers.clear ();
		engine->variables.clear ();
	}
	void TearDown () override
	{
		if (engine)
			engine->variables.clear ();
		testscriptengine::stopGuiScripts ();
		PrivateWorldTest::TearDown ();
	}
	// Runs without a view, and looks the context up anew because a test may restart the scripts.
	// True means that the text compiled; how its calls went shows in the engine's answers.
	bool run (const char8* text)
	{
		ScriptHandle handle = UIScriptContext::instance ()->compile (text, -1, nullptr);
		if (!handle)
			return false;
		auto* script = new UIScript (handle);
		script->runOnView (nullptr);
		script->release ();
		return true;
	}

	testscriptengine::Context* engine = nullptr;
};

TEST_F (ApplicationBindingsTest, WithoutAnApplicationEveryOperationAnswersOne)
{
	// Reading a property and calling a method both answer 1 while there is no application behind
	// the object.
	ASSERT_TRUE (run ("n = theApp.name; theApp.command (\"Script\", \"Take\")"));
	EXPECT_EQ (engine->answers, (std::vector<int32> {1, 1}));
}

TEST_F (ApplicationBindingsTest, CommandsRunOrAreAskedThroughTheCommandManager)
{
	application = new UApplication (1, "Scripted");
	UApplication::setVersion (u"3.1", nullptr);
	GCommandManager* manager = GCommandManager::instance ();
	CommandTaker taker;
	manager->addHandler (&taker);
	ASSERT_TRUE (run ("n = theApp.name; v = theApp.version; a = theApp.command (\"Script\", \"Take\"); "
	                  "b = theApp.command (\"Script\", \"Leave\"); c = theApp.command (\"Script\", \"Take\", 0); "
	                  "d = theApp.command (\"Script\"); e = theApp.command (\"\", \"Take\")"));
	// taker lives on this stack, so the manager has to drop it before the test ends.
	manager->removeHandler (&taker);
	EXPECT_EQ (std::u16string (engine->variables["n"].asText16 ()), u"Scripted");
	EXPECT_EQ (std::u16string (engine->variables["v"].asText16 ()), u"3.1");
	// The returned value says whether the command was taken, the answer just whether the call was
	// valid. So b is 0 with an answer of 0, while d, without a name, and e, with an empty first
	// text, answer 1.
	EXPECT_EQ (engine->variables["a"].asInteger (), 1);
	EXPECT_EQ (engine->variables["b"].asInteger (), 0);
	EXPECT_EQ (engine->variables["c"].asInteger (), 1);
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 0, 0, 0, 1, 1}));
	// Executing interprets, the third argument 0 only asks.
	ASSERT_GE (taker.messages.size (), 3u);
	EXPECT_EQ (taker.messages[0], "Interpret");
	// The last message noted is the one from c, so d and e never reached the handler.
	EXPECT_EQ (taker.messages.back (), "CanInterpret");
}

TEST_F (ApplicationBindingsTest, AlertsWarnOnlyWithAText)
{
	application = new UApplication (1, "Warned");
	AlertRecorder* alerts = new AlertRecorder;
	alerts->install ();
	// All three calls answer 0, so a script cannot tell from the answer that the empty and the
	// missing text showed no alert.
	ASSERT_TRUE (run ("alert.warn (\"\"); alert.warn (); alert.warn (\"Careful\")"));
	alerts->uninstall ();
	EXPECT_EQ (alerts->shown, (std::vector<std::u16string> {u"Careful"}));
	EXPECT_EQ (engine->answers, (std::vector<int32> {0, 0, 0}));
	alerts->release ();
}

TEST_F (ApplicationBindingsTest, TheApplicationsEndDestroysTheEngineList)
{
	application = new UApplication (1, "Ending");
	ASSERT_NE (FScriptEngineList::instance (), nullptr);
	// Ends the application while the scripts from SetUp are still up, so stopGuiScripts afterwards
	// has to cope with an engine list that is already gone.
	endApplication ();
	EXPECT_EQ (FScriptEngineList::instance (), nullptr);
	// The next set-up finds the engine again.
	testscriptengine::stopGuiScripts ();
	// The old engine pointer died with the list, so it is replaced before TearDown uses it.
	engine = testscriptengine::startGuiScripts ();
	ASSERT_NE (engine, nullptr);
	EXPECT_NE (FScriptEngineList::instance (), nullptr);
	// The count is 1 although SetUp had started the engine before, so it covers the new start
	// alone.
	EXPECT_EQ (testscriptengine::settings.initializeCalls, 1);
}

} // namespace uiscriptbindings_test
