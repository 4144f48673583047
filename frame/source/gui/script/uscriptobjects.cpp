/*
 * Gives GUI scripts objects for drawing, scheme values, skin bitmaps, alerts, console output,
 * commands, timers and rectangles. Static tables number the properties and methods of a script
 * class, and a class record joins two such tables to a creation function. A script call reaches
 * setProperty, getProperty or invokeMethod as one of those numbers with tagged values, so the
 * tables and the branches on id must change together. These handlers return 1 for a call they
 * refuse and 0 otherwise, even for some calls they ignore; the script's own answer travels in the
 * result value. Bitmaps and rectangles also pass between objects as arguments, checked against
 * their class record first.
 */
#include "gui/script/uscriptobjects.h"

#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fconsole.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uapp.h"
#include "gui/app/utimer.h"
#include "gui/app/uview.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/uplugininterfaces.h"

#include <new>

MetaClass USDrawDevice::metaClass ("USDrawDevice", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USView::metaClass ("USView", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USScheme::metaClass ("USScheme", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USSkin::metaClass ("USSkin", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USAlert::metaClass ("USAlert", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USConsole::metaClass ("USConsole", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USApplication::metaClass ("USApplication", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USTimer::metaClass ("USTimer", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USBitmap::metaClass ("USBitmap", nullptr, nullptr, &FScriptObject::metaClass);
MetaClass USRect::metaClass ("USRect", nullptr, nullptr, &FScriptObject::metaClass);

namespace scriptobjects_impl {

// Marks the single entry of a table that has nothing to offer. C++ has no zero-length arrays, so
// an empty table still holds one entry and its record counts 1, not 0.
constexpr int32 kNone = ScriptClassRecord::kPlaceholderId;

const ScriptPropertyEntry noProperties[] = {{kNone, "", 0, ""}};
const ScriptMethodEntry noMethods[] = {{kNone, "", 0, 0, ""}};

// The first number is the id that USDrawDevice::invokeMethod switches on, and the next is the
// number of arguments the method is listed with. The handler still checks the count it really
// receives.
const ScriptMethodEntry portMethods[] = {{0, "lineTo", 2, 0, nullptr},
                                         {1, "moveTo", 2, 0, nullptr},
                                         {2, "setPen", 1, 0, nullptr},
                                         {3, "drawString", 3, 0, nullptr},
                                         {4, "drawBitmap", 3, 0, nullptr}};
const ScriptPropertyEntry viewProperties[] = {
    {0, "title", 0, nullptr}, {1, "width", 0, nullptr}, {2, "height", 0, nullptr}};
// Named at start from the scheme's name tables.
ScriptPropertyEntry schemeProperties[] = {{0, nullptr, 0, nullptr}, {24, nullptr, 0, nullptr}};
const ScriptMethodEntry schemeMethods[] = {{0, "getColor", 1, 0, nullptr}};
const ScriptMethodEntry skinMethods[] = {{0, "getBitmap", 1, 0, nullptr}, {1, "addBitmap", 2, 0, nullptr}};
const ScriptPropertyEntry bitmapProperties[] = {{0, "width", 0, nullptr}, {1, "height", 0, nullptr}};
const ScriptMethodEntry bitmapMethods[] = {{0, "getSection", 1, 0, nullptr}};
const ScriptPropertyEntry rectProperties[] = {{0, "left", 0, nullptr},  {1, "top", 0, nullptr},
                                             {2, "right", 0, nullptr}, {3, "bottom", 0, nullptr},
                                             {4, "width", 0, nullptr}, {5, "height", 0, nullptr}};
const ScriptMethodEntry rectMethods[] = {{0, "set", 4, 0, nullptr}};
const ScriptPropertyEntry timerProperties[] = {{0, "period", 0, nullptr}, {1, "onTimer", 0, nullptr}};
const ScriptMethodEntry timerMethods[] = {{0, "start", 0, 0, nullptr}, {1, "kill", 0, 0, nullptr}};
const ScriptMethodEntry alertMethods[] = {{0, "warn", 1, 0, nullptr}};
const ScriptMethodEntry consoleMethods[] = {{0, "print", 1, 0, nullptr}};
const ScriptPropertyEntry applicationProperties[] = {{0, "name", 0, nullptr}, {1, "version", 0, nullptr}};
// The listed count is 3, yet invokeMethod also accepts two arguments, because the third just
// chooses between asking and executing.
const ScriptMethodEntry applicationMethods[] = {{0, "command", 3, 0, nullptr}};

// For classes that take nothing from the script's constructor arguments. The nothrow form makes a
// failed allocation a null result instead of an exception.
template <class T>
IScriptObject* createPlain (const ScriptArguments*)
{
	return new (std::nothrow) T ();
}

// For classes whose constructor reads the script's arguments. The pointer is passed on unchecked,
// so such a constructor must cope with null; those here do so through argumentCount.
template <class T>
IScriptObject* createFromArguments (const ScriptArguments* arguments)
{
	return new (std::nothrow) T (arguments);
}

// The console needs the FScriptContext behind the calling engine context. Without one it is still
// created, but its print method then writes nothing.
IScriptObject* createConsole (const ScriptArguments* arguments)
{
	FScriptContext* host = arguments && arguments->context ? arguments->context->getHost () : nullptr;
	return new (std::nothrow) USConsole (host);
}

// The entry with id 24 gets the name of colour 0. USScheme::getProperty subtracts kNumMetrics from
// an id to get the colour index, so this id has to stay equal to kNumMetrics.
bool fillSchemeNames ()
{
	schemeProperties[0].name = UScheme::getMetricName (0);
	schemeProperties[1].name = UScheme::getColorName (0);
	return true;
}

// Exists for the side effect of its initializer, which fills the names during static
// initialization. The name functions of UScheme must therefore work that early.
const bool schemeNamesFilled = fillSchemeNames ();

// Does no range check: callers compare argumentCount with the index first, which also rules out
// null arguments and null values.
const TaggedValue& argumentAt (const ScriptArguments* arguments, int32 index)
{
	return arguments->values[index];
}

// Counts 0 when the arguments or their value array are null, so one test such as count >= 1 is
// enough before argumentAt.
int32 argumentCount (const ScriptArguments* arguments)
{
	return arguments && arguments->values ? arguments->count : 0;
}

// A non-empty narrow text, else null.
const char8* narrowText (const TaggedValue& value)
{
	const char8* text = value.asText8 ();
	return text && *text ? text : nullptr;
}

UPoint pointOf (const TaggedValue& x, const TaggedValue& y)
{
	return UPoint (ScriptValue::wholeNumber (x), ScriptValue::wholeNumber (y));
}

// 0x00BBGGRR, each channel the high byte of the 16-bit component.
int64 colorNumber (const UColor& color)
{
	// Swaps red and blue and drops alpha. For example 0xFF112233 gives 0x11 from the red byte,
	// 0x2200 from green and 0x330000 from blue, together 0x00332211. USDrawDevice's setPen reads
	// numbers in this same order.
	uint32 argb = color.getARGB ();
	return static_cast<int64> (((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

// Asked again on each call instead of being stored, so a script sees the scheme that is current at
// that moment.
UScheme* defaultScheme ()
{
	return UScheme::currentOrDefault ();
}

} // namespace scriptobjects_impl

using namespace scriptobjects_impl;

namespace ScriptClasses {

// Takes the entry counts from sizeof, so both tables must be arrays visible here; a pointer would
// compile and give a wrong count.
#define SCRIPT_RECORD(name, create, properties, methods)                                                    \
	{name, create, static_cast<int32> (sizeof (properties) / sizeof (properties[0])), properties,             \
	 static_cast<int32> (sizeof (methods) / sizeof (methods[0])), methods}

const ScriptClassRecord port = SCRIPT_RECORD ("Port", &createPlain<USDrawDevice>, noProperties, portMethods);
const ScriptClassRecord view = SCRIPT_RECORD ("View", &createPlain<USView>, viewProperties, noMethods);
// Stores the address of schemeProperties, not its names, so the record is valid whether the names
// are filled in before or after it is initialized.
ScriptClassRecord scheme = SCRIPT_RECORD ("Scheme", &createPlain<USScheme>, schemeProperties, schemeMethods);
const ScriptClassRecord skin = SCRIPT_RECORD ("Skin", &createPlain<USSkin>, noProperties, skinMethods);
const ScriptClassRecord bitmap =
    SCRIPT_RECORD ("Bitmap", &createFromArguments<USBitmap>, bitmapProperties, bitmapMethods);
const ScriptClassRecord rect = SCRIPT_RECORD ("Rect", &createFromArguments<USRect>, rectProperties, rectMethods);
const ScriptClassRecord timer =
    SCRIPT_RECORD ("Timer", &createFromArguments<USTimer>, timerProperties, timerMethods);
const ScriptClassRecord alert = SCRIPT_RECORD ("Alert", &createPlain<USAlert>, noProperties, alertMethods);
const ScriptClassRecord console = SCRIPT_RECORD ("Console", &createConsole, noProperties, consoleMethods);
const ScriptClassRecord application =
    SCRIPT_RECORD ("Application", &createPlain<USApplication>, applicationProperties, applicationMethods);

#undef SCRIPT_RECORD

int32 debugPrint (const ScriptArguments*, TaggedValue*)
{
	return 0;
}

} // namespace ScriptClasses

//------------------------------------------------------------------------------
// USDrawDevice
//------------------------------------------------------------------------------
USDrawDevice::USDrawDevice () : drawPort (nullptr)
{
}

// Gives back the reference taken over by the last setDrawPort.
USDrawDevice::~USDrawDevice ()
{
	setDrawPort (nullptr);
}

void USDrawDevice::setDrawPort (UDrawPort* port)
{
	// Released without comparing old and new. Handing in the port already held still balances,
	// since that call brings a reference of its own.
	if (drawPort)
		drawPort->release ();
	drawPort = port;
}

int32 USDrawDevice::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue*)
{
	// No view is bound, so the call is refused. Past this point the method returns 0 even if
	// arguments are missing or the id is unknown; such calls draw nothing.
	if (!drawPort)
		return 1;
	const int32 count = argumentCount (arguments);
	switch (id)
	{
		case 0:
		case 1:
			if (count >= 2)
			{
				UPoint point = pointOf (argumentAt (arguments, 0), argumentAt (arguments, 1));
				if (id == 0)
					drawPort->lineTo (point);
				else
					drawPort->moveTo (point);
			}
			break;
		case 2:
			if (count >= 1)
			{
				// Only integers are colours; anything else is black.
				const TaggedValue& value = argumentAt (arguments, 0);
				int64 number = value.typeFlags () == TaggedValue::kInteger ? value.asInteger () : 0;
				// Lifts an 8-bit channel to 16 bits by making it the high byte. For 0x00332211,
				// shift 0 gives 0x11 * 256 = 0x1100 for red, shift 8 gives 0x2200 and shift 16
				// gives 0x3300. The largest value, 0xFF00, still fits in uint16. Alpha is fixed at
				// 0xFFFF.
				auto channel = [number] (int32 shift) { return static_cast<uint16> (((number >> shift) & 0xFF) * 256); };
				UColor color (channel (0), channel (8), channel (16), 0xFFFF);
				drawPort->setPen (UPen (color));
			}
			break;
		case 3:
			if (count >= 3)
			{
				String text;
				ScriptValue::text (argumentAt (arguments, 0), text);
				drawPort->drawString (text.text16 (), pointOf (argumentAt (arguments, 1), argumentAt (arguments, 2)));
			}
			break;
		case 4:
			if (count >= 3)
			{
				// The downcast is valid because objectOfClass is asked for the bitmap record; a
				// null answer skips the drawing.
				auto* source = static_cast<USBitmap*> (
				    ScriptValue::objectOfClass (argumentAt (arguments, 0), ScriptClasses::bitmap));
				if (source && source->getBitmap ())
					drawPort->drawBitmap (source->getBitmap (),
					                      pointOf (argumentAt (arguments, 1), argumentAt (arguments, 2)), 0);
			}
			break;
		default:
			break;
	}
	return 0;
}

//------------------------------------------------------------------------------
// USView
//------------------------------------------------------------------------------
int32 USView::setProperty (int8 id, const TaggedValue* value, int32)
{
	if (!view)
		return 1;
	// The title is the one property a script can change. Setting width or height is ignored and
	// still returns 0.
	if (id == 0 && value)
	{
		String title (*value);
		view->setName16 (title.text16 ());
	}
	return 0;
}

int32 USView::getProperty (int8 id, TaggedValue* result, int32)
{
	if (!view)
		return 1;
	if (!result)
		return 0;
	switch (id)
	{
		case 0:
			result->assign (view->getName ().text8 ());
			break;
		case 1:
			result->assign (static_cast<int64> (view->getWidth ()));
			break;
		case 2:
			result->assign (static_cast<int64> (view->getHeight ()));
			break;
		default:
			break;
	}
	return 0;
}

// The view's method table holds just the placeholder, so there is nothing to dispatch.
int32 USView::invokeMethod (int8, const ScriptArguments*, TaggedValue*)
{
	return 1;
}

//------------------------------------------------------------------------------
// USScheme
//------------------------------------------------------------------------------
int32 USScheme::setProperty (int8, const TaggedValue*, int32)
{
	return 1;
}

int32 USScheme::getProperty (int8 id, TaggedValue* result, int32)
{
	UScheme* scheme = defaultScheme ();
	// Metrics and colours share one id range: ids below kNumMetrics are metrics, and the next
	// kNumColors ids are colours. The range is checked before the result, so a bad id is refused
	// even when no result is wanted.
	if (!scheme || id < 0 || id >= UScheme::kNumMetrics + UScheme::kNumColors)
		return 1;
	if (!result)
		return 0;
	// The id kNumMetrics itself yields colour 0, and kNumMetrics + 1 yields colour 1.
	if (id < UScheme::kNumMetrics)
		result->assign (static_cast<int64> (scheme->getMetric (id)));
	else
		result->assign (colorNumber (scheme->getStandardColor (id - UScheme::kNumMetrics)));
	return 0;
}

int32 USScheme::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result)
{
	UScheme* scheme = defaultScheme ();
	// The count is tested before the argument is read. A missing, empty or non-narrow name leaves
	// name null and the call is refused.
	const char8* name = id == 0 && argumentCount (arguments) >= 1 ? narrowText (argumentAt (arguments, 0)) : nullptr;
	if (!scheme || !name)
		return 1;
	UColor color;
	// Skin colours come first, so a skin can override a standard colour by using its name. Next
	// come the scheme's standard names, and last a general lookup by name. The outcome of that
	// last lookup is not tested: whatever color then holds is the answer.
	if (!scheme->findSkinColor (name, color))
	{
		int32 index = UScheme::getColorNameIndex (name);
		if (index >= 0)
			color = scheme->getStandardColor (index);
		else
			scheme->getColor (name, 0, color);
	}
	ScriptValue::setInteger (result, colorNumber (color));
	return 0;
}

//------------------------------------------------------------------------------
// USSkin
//------------------------------------------------------------------------------
int32 USSkin::setProperty (int8, const TaggedValue*, int32)
{
	return 1;
}

int32 USSkin::getProperty (int8, TaggedValue*, int32)
{
	return 1;
}

int32 USSkin::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result)
{
	if (id == 0)
		return getBitmap (arguments, result);
	if (id == 1)
		return addBitmap (arguments);
	return 1;
}

// The cached wrappers belong to the old description. Emptying the table drops its references, and
// the next getBitmap for a name asks the description again.
void USSkin::descriptionChanged ()
{
	bitmaps.removeAll ();
}

// Looks in the cache first and asks the skin description on a miss, then wraps the image and
// caches the wrapper. Repeated calls with one name thus give the script the same object until
// descriptionChanged.
int32 USSkin::getBitmap (const ScriptArguments* arguments, TaggedValue* result)
{
	const char8* name = argumentCount (arguments) >= 1 ? narrowText (argumentAt (arguments, 0)) : nullptr;
	if (!name)
		return 1;
	// Filters by class name, which is what makes the static_cast to USBitmap further down valid.
	CmObject* cached = bitmaps.getObjectOfClass (name, "USBitmap");
	if (!cached)
	{
		UIWizard* wizard = UIWizard::getInstance ();
		UBitmap* image = wizard ? wizard->getDescription ()->getBitmap (name, true) : nullptr;
		if (!image)
			return 1;
		auto* made = new (std::nothrow) USBitmap (image);
		if (!made)
			return 1;
		// With kAdopt the table takes over the reference from new, so there is no release on
		// success. If storing fails, the reference is still held here and must be released.
		if (!bitmaps.setObject (name, made, FSortedAttributeTable::kAdopt))
		{
			made->release ();
			return 1;
		}
		cached = made;
	}
	// The cast goes through IScriptObject so that the script receives the FUnknown belonging to
	// that interface. The cache keeps its own reference; nothing is handed over as in
	// USBitmap::invokeMethod.
	if (result)
		result->assign (static_cast<FUnknown*> (static_cast<IScriptObject*> (static_cast<USBitmap*> (cached))));
	return 0;
}

// Puts the script's bitmap into the description's resources as a named element, not into the cache
// of this object.
int32 USSkin::addBitmap (const ScriptArguments* arguments)
{
	if (argumentCount (arguments) < 2)
		return 1;
	const char8* name = narrowText (argumentAt (arguments, 0));
	auto* source =
	    static_cast<USBitmap*> (ScriptValue::objectOfClass (argumentAt (arguments, 1), ScriptClasses::bitmap));
	UIWizard* wizard = UIWizard::getInstance ();
	// Everything is checked before the element is created, so a refused call leaves the
	// description unchanged. A USBitmap without a bitmap inside is refused too.
	if (!name || !source || !source->getBitmap () || !wizard)
		return 1;
	UIDescription* description = wizard->getDescription ();
	auto* element = new (std::nothrow) UIBitmapElement ();
	if (!element)
		return 1;
	element->setName (name);
	element->setImage (source->getBitmap ());
	element->hasImage = true;
	// The section receives the element here; it is not released or used afterwards.
	UIDescription::addToSection (description->getResourcesSection (), element);
	return 0;
}

//------------------------------------------------------------------------------
// USAlert and USConsole
//------------------------------------------------------------------------------
int32 USAlert::setProperty (int8, const TaggedValue*, int32)
{
	return 1;
}

int32 USAlert::getProperty (int8, TaggedValue*, int32)
{
	return 1;
}

int32 USAlert::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue*)
{
	if (id == 0 && argumentCount (arguments) >= 1)
	{
		String text;
		ScriptValue::text (argumentAt (arguments, 0), text);
		// An empty text opens no alert box, and the call still returns 0.
		if (!text.isEmpty ())
			UAlertController::showAlert (text.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
	}
	return 0;
}

int32 USConsole::setProperty (int8, const TaggedValue*, int32)
{
	return 1;
}

int32 USConsole::getProperty (int8, TaggedValue*, int32)
{
	return 1;
}

int32 USConsole::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue*)
{
	// Fetched on each call, since the console belongs to the context. Without a context or console
	// the text is dropped and the call returns 0.
	FConsole* console = context ? context->getConsole () : nullptr;
	if (id == 0 && console && argumentCount (arguments) >= 1)
	{
		String text;
		ScriptValue::text (argumentAt (arguments, 0), text);
		if (!text.isEmpty ())
			console->write (text.text16 ());
	}
	return 0;
}

//------------------------------------------------------------------------------
// USApplication
//------------------------------------------------------------------------------
int32 USApplication::setProperty (int8, const TaggedValue*, int32)
{
	return 1;
}

int32 USApplication::getProperty (int8 id, TaggedValue* result, int32)
{
	// The name and version come from static functions, yet they are given out just while an
	// application object exists.
	if (!gApplication)
		return 1;
	if (!result)
		return 0;
	if (id == 0)
		result->assign (UApplication::getApplicationName ().text16 ());
	else if (id == 1)
		result->assign (UApplication::getVersion ().text16 ());
	return 0;
}

int32 USApplication::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result)
{
	// Category and name are required. The manager and both texts are checked below, before any
	// command is asked for or run.
	if (!gApplication || id != 0 || argumentCount (arguments) < 2)
		return 1;
	const char8* category = narrowText (argumentAt (arguments, 0));
	const char8* name = narrowText (argumentAt (arguments, 1));
	GCommandManager* manager = GCommandManager::instance ();
	ICommandManager* commands = manager ? manager->asCommandManager () : nullptr;
	if (!category || !name || !commands)
		return 1;
	// Asks instead of executing when the third argument is exactly the integer 0. With a category
	// and a name, a third argument of 0 calls canExecuteCommand; 1, a value of another type or no
	// third argument calls executeCommand.
	bool onlyAsk = argumentCount (arguments) >= 3 && argumentAt (arguments, 2).typeFlags () == TaggedValue::kInteger &&
	               argumentAt (arguments, 2).asInteger () == 0;
	tresult answer = onlyAsk ? commands->canExecuteCommand (category, name) : commands->executeCommand (category, name);
	// A command that is refused or fails shows up as 0 in the script's result, not in the return
	// value, which stays 0 because the call itself was carried out.
	ScriptValue::setInteger (result, answer == kResultOk ? 1 : 0);
	return 0;
}

//------------------------------------------------------------------------------
// USTimer
//------------------------------------------------------------------------------
USTimer::USTimer (const ScriptArguments* arguments)
: host (nullptr)
, period (100)
, onTimer (nullptr)
, timer (nullptr)
{
	if (arguments && arguments->context)
		host = arguments->context->getHost ();
	const int32 count = argumentCount (arguments);
	if (count >= 1)
	{
		int32 first = ScriptValue::wholeNumber (argumentAt (arguments, 0));
		// A period of 0, which is also what an unsuitable argument may convert to, leaves the
		// default of 100 in place.
		if (first != 0)
			period = first;
	}
	if (count == 2)
		onTimer = ScriptValue::object (argumentAt (arguments, 1));
}

// The UTimer was created with a pointer to this object as its receiver, so it must be stopped
// before the object goes away.
USTimer::~USTimer ()
{
	stop ();
}

void USTimer::stop ()
{
	// The member is cleared before the timer is stopped, so isRunning and a nested call already
	// see the stopped state. Calling this while stopped does nothing, which lets the destructor,
	// kill and handleMessage call it freely.
	if (UTimer* running = timer)
	{
		timer = nullptr;
		running->stop ();
	}
}

int32 USTimer::setProperty (int8 id, const TaggedValue* value, int32)
{
	if (!value)
		return 0;
	if (id == 0)
	{
		// Zero is ignored, as in the constructor. A running UTimer is not told about the new
		// period; the next start reads it.
		int32 number = ScriptValue::wholeNumber (*value);
		if (number != 0)
			period = number;
	}
	else if (id == 1)
		onTimer = ScriptValue::object (*value);
	return 0;
}

int32 USTimer::getProperty (int8 id, TaggedValue* result, int32)
{
	if (!result)
		return 0;
	if (id == 0)
		result->assign (static_cast<int64> (period));
	else if (id == 1)
		result->assignFunction (onTimer);
	return 0;
}

int32 USTimer::invokeMethod (int8 id, const ScriptArguments*, TaggedValue* result)
{
	// The answer is preset to 1. Starting a timer that already runs matches neither branch, so it
	// keeps its UTimer and still answers 1; kill on a stopped timer also answers 1.
	ScriptValue::setInteger (result, 1);
	if (id == 0 && !timer)
	{
		if (onTimer)
			timer = new (std::nothrow) UTimer (this, 0, period);
		else
		{
			// Starting without a function reports a script error if the host has an engine
			// context, and answers 0 in either case.
			if (host && host->getEngineContext ())
				host->getEngineContext ()->raiseError ("Timer::onTimer not assigned!", 0);
			ScriptValue::setInteger (result, 0);
		}
	}
	else if (id == 1)
		stop ();
	return 0;
}

// Runs the script function once per tick and uses its answer to decide whether the timer goes on.
int32 USTimer::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Timer"))
		return 0;
	// Without an engine context or a function the tick counts as handled, and the timer is left
	// running.
	IScriptEngineContext* engineContext = host ? host->getEngineContext () : nullptr;
	if (!engineContext || !onTimer)
		return 1;
	TaggedValue answer;
	ScriptArguments none = {0, nullptr, engineContext};
	// The timer goes on just when the call succeeds and returns a non-zero integer. A function
	// that returns 1 is called again; one that returns 0, returns a value of another type or fails
	// is stopped after this tick.
	bool keep = engineContext->callFunction (nullptr, onTimer, &none, &answer) == kResultOk &&
	            answer.typeFlags () == TaggedValue::kInteger && answer.asInteger () != 0;
	// The function may have called kill itself; stop then finds no timer and does nothing.
	if (!keep)
		stop ();
	return 1;
}

//------------------------------------------------------------------------------
// USBitmap
//------------------------------------------------------------------------------
USBitmap::USBitmap (UBitmap* bitmap) : bitmap (bitmap)
{
	if (bitmap)
		bitmap->addRef ();
}

USBitmap::USBitmap (const ScriptArguments* arguments) : bitmap (nullptr)
{
	const int32 count = argumentCount (arguments);
	// Stands in for a missing size, so one argument of 20 makes a bitmap 20 wide and 1 high.
	TaggedValue one;
	one.assign (1.0);
	int32 width = ScriptValue::wholeNumber (count >= 1 ? argumentAt (arguments, 0) : one);
	int32 height = ScriptValue::wholeNumber (count >= 2 ? argumentAt (arguments, 1) : one);
	auto* made = new (std::nothrow) UBitmap (UPoint (width, height));
	// A size the graphics factory refuses leaves the object without a bitmap.
	if (made && !made->isValid ())
	{
		made->release ();
		made = nullptr;
	}
	// Keeps the reference from new without another addRef, unlike the constructor above; the
	// destructor releases one reference in both cases.
	bitmap = made;
}

USBitmap::~USBitmap ()
{
	if (bitmap)
		bitmap->release ();
}

int32 USBitmap::setProperty (int8, const TaggedValue*, int32)
{
	return 1;
}

int32 USBitmap::getProperty (int8 id, TaggedValue* result, int32)
{
	if (!result)
		return 0;
	// An object without a bitmap reports 0 for both sizes instead of refusing the call.
	if (id == 0)
		result->assign (static_cast<int64> (bitmap ? bitmap->getWidth () : 0));
	else if (id == 1)
		result->assign (static_cast<int64> (bitmap ? bitmap->getHeight () : 0));
	return 0;
}

int32 USBitmap::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result)
{
	if (id != 0 || argumentCount (arguments) < 1 || !bitmap)
		return 1;
	auto* area = static_cast<USRect*> (ScriptValue::objectOfClass (argumentAt (arguments, 0), ScriptClasses::rect));
	// An argument that is no Rect and an empty rectangle are both refused before any bitmap is
	// made.
	if (!area || area->getRect ().rect.isEmpty ())
		return 1;
	UBitmap* copy = bitmap->createSection (area->getRect ());
	if (!copy)
		return 1;
	auto* section = new (std::nothrow) USBitmap (copy);
	// The new USBitmap has added its own reference, so the one from createSection is given back.
	// If the allocation failed, this release is what frees the section.
	copy->release ();
	if (!section)
		return 1;
	// Hands the reference from new over to the result, so it is not released here.
	ScriptValue::setOwnedObject (result, section);
	return 0;
}

//------------------------------------------------------------------------------
// USRect
//------------------------------------------------------------------------------
USRect::USRect (const ScriptArguments* arguments)
{
	const int32 count = argumentCount (arguments);
	auto whole = [arguments] (int32 index) { return ScriptValue::wholeNumber (argumentAt (arguments, index)); };
	// Two arguments are a size at the origin: (30, 20) gives left 0, top 0, right 30, bottom 20.
	// Other counts than 2 and 4 keep the default rectangle.
	if (count == 2)
		rect = URect (0, 0, whole (0), whole (1));
	else if (count == 4)
		rect = URect (whole (0), whole (1), whole (2), whole (3));
}

int32 USRect::setProperty (int8 id, const TaggedValue* value, int32)
{
	if (!value)
		return 0;
	Rect& r = rect.rect;
	const double number = ScriptValue::number (*value);
	TaggedValue sum;
	switch (id)
	{
		case 0:
			// Moves one edge and leaves the opposite one, so the width changes: with left 10 and
			// right 40, setting left to 15 makes the width 25.
			r.left = ScriptValue::wholeNumber (*value);
			break;
		case 1:
			r.top = ScriptValue::wholeNumber (*value);
			break;
		case 2:
			r.right = ScriptValue::wholeNumber (*value);
			break;
		case 3:
			r.bottom = ScriptValue::wholeNumber (*value);
			break;
		case 4:
			// Width is not stored; setting it moves the right edge. The sum is formed in double
			// and converted once, so it cannot overflow an integer and a fraction is not lost
			// early: left 10 and width 30 give right 40.
			sum.assign (r.left + number);
			r.right = ScriptValue::wholeNumber (sum);
			break;
		case 5:
			sum.assign (r.top + number);
			r.bottom = ScriptValue::wholeNumber (sum);
			break;
		default:
			break;
	}
	return 0;
}

int32 USRect::getProperty (int8 id, TaggedValue* result, int32)
{
	if (!result)
		return 0;
	const Rect& r = rect.rect;
	switch (id)
	{
		case 0:
			result->assign (static_cast<int64> (r.left));
			break;
		case 1:
			result->assign (static_cast<int64> (r.top));
			break;
		case 2:
			result->assign (static_cast<int64> (r.right));
			break;
		case 3:
			result->assign (static_cast<int64> (r.bottom));
			break;
		case 4:
			// Widened before subtracting, since the distance may not fit in 32 bits: right
			// 2147483647 and left -1 give 2147483648.
			result->assign (static_cast<int64> (r.right) - r.left);
			break;
		case 5:
			result->assign (static_cast<int64> (r.bottom) - r.top);
			break;
		default:
			break;
	}
	return 0;
}

int32 USRect::invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue*)
{
	// Fewer than four values leave the rectangle as it was, and the call still returns 0. Extra
	// arguments are ignored.
	if (id == 0 && argumentCount (arguments) >= 4)
	{
		auto whole = [arguments] (int32 index) { return ScriptValue::wholeNumber (argumentAt (arguments, index)); };
		rect = URect (whole (0), whole (1), whole (2), whole (3));
	}
	return 0;
}
