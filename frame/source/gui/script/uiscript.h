#pragma once
// The GUI script context, in which every script of the view descriptions runs,
// and UIScript, a compiled script of it.

#include "gui/script/fscript.h"

class UView;
class USDrawDevice;
class USView;

// The first one constructed is the process-wide context; it lives to the end
// of the process. GUI thread only.
class UIScriptContext: public FScriptContext
{
public:
	DECLARE_CMCLASS (UIScriptContext, FScriptContext)

	explicit UIScriptContext (IScriptEngineContext* engineContext);
	~UIScriptContext () override;

	// Sets up the process-wide context on the engine and publishes the GUI
	// objects; true when a context exists afterwards. Nothing in the program
	// calls it: an application that ships an engine does, once.
	static bool initialize ();
	static UIScriptContext* instance ();

	// "port", "scheme", "skin", "alert", "console", "view", "theApp", the
	// classes "Bitmap", "Rect" and "Timer" and the function "DebugPrint".
	bool publish ();
	// Binds "port" and "view" to a view, or unbinds them (null).
	void setView (UView* view);

	USDrawDevice* getPort () const { return port; }
	USView* getView () const { return view; }

private:
	static constexpr int32 kPublishedCount = 7;

	USDrawDevice* port;  // no reference of its own
	USView* view;        // no reference of its own
	// The objects publish made, with the references they were made with: the
	// engine keeps none, and the console points back at this context.
	FScriptObject* published[kPublishedCount] = {};
};

// A compiled script of the process-wide GUI script context.
class UIScript: public FScript
{
public:
	DECLARE_CMCLASS (UIScript, FScript)

	explicit UIScript (ScriptHandle handle);

	// Runs the script with "port" and "view" bound to the view (null: unbound).
	void runOnView (UView* view);
};
