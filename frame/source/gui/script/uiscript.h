#pragma once
// What view descriptions use of scripting: the process-wide script engine,
// which may be absent, and UIScript, the compiled script that a description
// keeps for each of its "script" elements.

#include "base/fstring.h"
#include "collect/cmobject.h"

// Where a compiled text comes from.
struct ScriptSourceInfo
{
	static constexpr int32 kViewDescription = 12;  // a script of a view description

	int32 kind = kViewDescription;
	String sourceName;  // for the engine's messages: "<file>@<script>"
};

// A script engine. GUI thread only.
class IScriptEngine
{
public:
	virtual ~IScriptEngine () = default;

	// The compiled text (length -1: up to its end) with one reference for the
	// caller, or null when it does not compile. The source info may be null.
	virtual CmObject* compile (const char8* text, int32 length, const ScriptSourceInfo* info) = 0;
	// Runs a compiled script; the argument may be null. False when it fails.
	virtual bool run (CmObject* compiled, FUnknown* argument) = 0;

	// The process-wide engine, null while there is none. Not owned: whoever
	// installs an engine removes it (null) before destroying it.
	static IScriptEngine* instance ();
	static void setInstance (IScriptEngine* engine);
};

// A compiled script of the process-wide engine. Reference counted.
class UIScript: public CmObject
{
public:
	DECLARE_CMCLASS (UIScript, CmObject)

	// Keeps a reference to the compiled script (null allowed).
	explicit UIScript (CmObject* compiled = nullptr);
	UIScript (const UIScript&) = delete;
	UIScript& operator= (const UIScript&) = delete;
	~UIScript () override;

	// Runs the script on the process-wide engine; false without an engine or
	// a compiled script, or when the run fails.
	bool run (FUnknown* argument);

	// Borrowed.
	CmObject* getCompiled () const { return compiled; }

private:
	CmObject* compiled;
};
