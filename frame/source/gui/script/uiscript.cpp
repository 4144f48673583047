/*
 * Connects view scripts to the program through one process-wide context, which publishes named
 * objects, classes and a function to the engine. UIScriptContext::initialize belongs before the
 * first UIScript, because a script takes the current context at construction. runOnView points the
 * published port and view objects at a view, runs the script and detaches them again.
 */
#include "gui/script/uiscript.h"

#include "base/fclassregistry.h"
#include "gui/app/uview.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/script/uscriptobjects.h"

#include <new>

MetaClass UIScriptContext::metaClass ("UIScriptContext", nullptr, nullptr, &FScriptContext::metaClass);
MetaClass UIScript::metaClass ("UIScript", nullptr, nullptr, &FScript::metaClass);

namespace {

UIScriptContext* theScriptContext = nullptr;

} // namespace

//------------------------------------------------------------------------------
// UIScriptContext
//------------------------------------------------------------------------------
UIScriptContext::UIScriptContext (IScriptEngineContext* engineContext)
: FScriptContext (engineContext)
, port (nullptr)
, view (nullptr)
{
	// The first context becomes the instance; a later one does not replace it.
	if (!theScriptContext)
		theScriptContext = this;
}

UIScriptContext::~UIScriptContext ()
{
	if (theScriptContext == this)
		theScriptContext = nullptr;
	for (FScriptObject*& object : published)
		if (object)
		{
			object->release ();
			object = nullptr;
		}
	// Both point at objects also held in published and carry no reference of their own, so they
	// are cleared once those are released.
	port = nullptr;
	view = nullptr;
}

UIScriptContext* UIScriptContext::instance ()
{
	return theScriptContext;
}

bool UIScriptContext::initialize ()
{
	if (theScriptContext)
		return true;
	// The first list constructed registers itself, so the new pointer is not kept and instance ()
	// is asked again below.
	if (!FScriptEngineList::instance ())
		new (std::nothrow) FScriptEngineList ();
	FScriptEngineList* engines = FScriptEngineList::instance ();
	if (IScriptEngineContext* engineContext = engines ? engines->createContext (0) : nullptr)
	{
		// Kept for the life of the process.
		if (auto* context = new (std::nothrow) UIScriptContext (engineContext))
			context->publish ();
		else
			engineContext->release ();
	}
	return theScriptContext != nullptr;
}

bool UIScriptContext::publish ()
{
	IScriptEngineContext* engine = getEngineContext ();
	if (!engine)
		return true;
	// This context keeps the reference each object was made with.
	int32 slot = 0;
	// Slots fill in call order, from port in 0 to theApp in 6, so published needs room for seven.
	// An object that could not be allocated still uses its slot but is not announced to the
	// engine.
	auto publishObject = [this, engine, &slot] (const char8* name, FScriptObject* object) {
		FScriptObject*& kept = published[slot++];
		if (kept)
			kept->release ();
		kept = object;
		if (object)
			engine->addObject (name, object);
	};
	port = new (std::nothrow) USDrawDevice ();
	publishObject ("port", port);
	publishObject ("scheme", new (std::nothrow) USScheme ());
	publishObject ("skin", new (std::nothrow) USSkin ());
	publishObject ("alert", new (std::nothrow) USAlert ());
	publishObject ("console", new (std::nothrow) USConsole (this));
	view = new (std::nothrow) USView ();
	publishObject ("view", view);
	publishObject ("theApp", new (std::nothrow) USApplication ());
	engine->registerClass (&ScriptClasses::bitmap);
	engine->registerClass (&ScriptClasses::rect);
	engine->registerClass (&ScriptClasses::timer);
	engine->addFunction ("DebugPrint", &ScriptClasses::debugPrint, 1, 0);
	return true;
}

void UIScriptContext::setView (UView* newView)
{
	if (!newView)
	{
		if (port)
			port->setDrawPort (nullptr);
		if (view)
			view->setView (nullptr);
		return;
	}
	if (!newView->isKindOf ("UView"))
		return;
	if (port)
	{
		// If this allocation fails, the null passed on below leaves the script's port without a
		// draw port.
		auto* drawPort = new (std::nothrow) UDrawPort (newView);
		if (drawPort)
		{
			UScheme* scheme = newView->getScheme ();
			if (scheme)
				drawPort->setFont (scheme->getFont (1));
		}
		port->setDrawPort (drawPort);
	}
	if (view)
		view->setView (newView);
}

//------------------------------------------------------------------------------
// UIScript
//------------------------------------------------------------------------------
UIScript::UIScript (ScriptHandle handle) : FScript (handle, UIScriptContext::instance ())
{
}

void UIScript::runOnView (UView* view)
{
	UIScriptContext* context = UIScriptContext::instance ();
	if (view && context)
		context->setView (view);
	// The script runs even without a view or context. Its result is dropped, and the objects are
	// detached afterwards whether it succeeded or not, so they do not keep pointing at the view.
	run (nullptr);
	if (view && context)
		context->setView (nullptr);
}
