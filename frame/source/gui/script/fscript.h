#pragma once
// The contract between the program and an outside script engine, a component
// of the category "ScriptEngine": the engine's interfaces, the records passed
// across, and the program's side: the engine list, script contexts, compiled
// scripts and the base of every object that scripts can see.

#include "base/fuid.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmobject.h"

class CmVariant;
class FConsole;
class FIntIDAttributeTable;
class FScriptContext;
class IScriptEngineContext;
class IScriptErrorReporter;
class IScriptObject;
class String;
class TaggedValue;

// The compiled script of an engine context; 0 is none.
using ScriptHandle = uintptr_t;

// The arguments of a constructor or method call.
struct ScriptArguments
{
	int32 count;
	TaggedValue* values;           // count consecutive values, first argument first
	IScriptEngineContext* context;  // the calling context; constructors read it
};

struct ScriptPropertyEntry
{
	int32 id;  // crosses as an 8-bit number
	const char8* name;
	int32 reserved;
	const char8* reservedText;
};

struct ScriptMethodEntry
{
	int32 id;
	const char8* name;
	int32 argumentCount;
	int32 reserved;
	const char8* reservedText;
};

// A class the program exports to scripts. A class without properties (or
// methods) holds a count of 1 and one placeholder entry of id 0x80.
struct ScriptClassRecord
{
	static constexpr int32 kPlaceholderId = 0x80;

	using CreateFunction = IScriptObject* (*) (const ScriptArguments* arguments);

	char8 name[100];  // also how the program recognises the class of an object
	CreateFunction create;  // one reference for the caller
	int32 propertyCount;
	const ScriptPropertyEntry* properties;
	int32 methodCount;
	const ScriptMethodEntry* methods;
};

// Optional information for compilation.
struct ScriptSourceInfo
{
	int32 size = 12;
	const char8* sourceName = nullptr;  // the name error reports show
	int32 reserved = 0;
};

// What an engine reports about an error; any text may be null.
struct ScriptErrorRecord
{
	int32 reserved1;
	int32 reserved2;
	int32 code;
	const char8* token;
	const char8* sourceName;
	int32 line;
	int32 reserved3;
	const char8* message;
};

// A global function the program publishes; how the engine passes arguments
// is the engine's choice.
using ScriptFunction = int32 (*) (const ScriptArguments* arguments, TaggedValue* result);

// Results of the script operations: 0 done, anything else not done.
class IScriptEngine: public FUnknown
{
public:
	virtual tresult initialize (FUnknown* hostContext) = 0;
	virtual tresult terminate () = 0;  // never called by the program
	// The new context comes with one reference for the caller.
	virtual tresult createContext (IScriptEngineContext** context, int32 reserved) = 0;

	static const FUID iid;
};

// Only ever obtained from IScriptEngine::createContext.
class IScriptEngineContext: public FUnknown
{
public:
	// Kept without a reference.
	virtual tresult setHost (FScriptContext* host) = 0;
	virtual FScriptContext* getHost () = 0;
	virtual tresult setErrorReporter (IScriptErrorReporter* reporter) = 0;
	virtual tresult raiseError (const char8* text, int32 reserved) = 0;
	// The record lives as long as the program.
	virtual tresult registerClass (const ScriptClassRecord* record) = 0;
	virtual tresult addObject (const char8* name, IScriptObject* object) = 0;
	virtual tresult addFunction (const char8* name, ScriptFunction function, int32 argumentCount,
	                             int32 reserved) = 0;
	virtual tresult reserved10 () = 0;  // never called by the program
	virtual tresult reserved11 () = 0;  // never called by the program
	virtual tresult compile (ScriptHandle* handle, const char8* text, int32 length, int32 reserved,
	                         const ScriptSourceInfo* info) = 0;
	// The result may be null.
	virtual tresult run (ScriptHandle handle, TaggedValue* result) = 0;
	virtual tresult releaseScript (ScriptHandle handle) = 0;
	// The program passes no object.
	virtual tresult callFunction (FUnknown* object, FUnknown* function, const ScriptArguments* arguments,
	                              TaggedValue* result) = 0;
};

class IScriptErrorReporter: public FUnknown
{
public:
	virtual tresult reportError (void* reserved, const ScriptErrorRecord* record) = 0;

	static const FUID iid;
};

// Property ids cross as 8-bit numbers; 0 done, 1 not done.
class IScriptObject: public FUnknown
{
public:
	virtual const ScriptClassRecord* getClassRecord () = 0;
	virtual int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) = 0;
	virtual int32 getProperty (int8 id, TaggedValue* result, int32 reserved) = 0;
	virtual int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) = 0;

	static const FUID iid;
};

// The script value conventions every binding shares: readers ignore the owner
// bit; whole numbers are truncated toward zero and kept within int32 (NaN is 0).
namespace ScriptValue {
double number (const TaggedValue& value);
int32 wholeNumber (const TaggedValue& value);
// Borrowed: the value's own text, or one of its number kept in scratch.
const char16* text (const TaggedValue& value, String& scratch);
FUnknown* object (const TaggedValue& value);
// The object when the value holds an object of the program's class of that
// record (checked by the record itself, so no engine object passes).
IScriptObject* objectOfClass (const TaggedValue& value, const ScriptClassRecord& record);
// Results: emptied, then set; objects made for a result are owned.
void setInteger (TaggedValue* result, int64 number);
void setOwnedObject (TaggedValue* result, IScriptObject* object);
} // namespace ScriptValue

// One engine with the component object that supplied it.
class FScriptEngineEntry: public CmObject
{
public:
	DECLARE_CMCLASS (FScriptEngineEntry, CmObject)

	// Takes over one reference to each.
	FScriptEngineEntry (IScriptEngine* engine, FUnknown* component);
	~FScriptEngineEntry () override;
	FScriptEngineEntry (const FScriptEngineEntry&) = delete;
	FScriptEngineEntry& operator= (const FScriptEngineEntry&) = delete;
	// Refused: each reference is released exactly once.
	CmObject* clone () override { return nullptr; }

	IScriptEngine* getEngine () const { return engine; }

private:
	IScriptEngine* engine;
	FUnknown* component;
};

// Finds, initialises and keeps the engine. The first list constructed is the
// process-wide one; the application object destroys it.
class FScriptEngineList: public CmLinkedList
{
public:
	DECLARE_CMCLASS (FScriptEngineList, CmLinkedList)

	FScriptEngineList ();
	~FScriptEngineList () override;
	FScriptEngineList (const FScriptEngineList&) = delete;
	FScriptEngineList& operator= (const FScriptEngineList&) = delete;
	CmObject* clone () override { return nullptr; }

	static FScriptEngineList* instance ();

	// A new engine context with one reference, or null. The engine is looked
	// up and initialised on the first call that finds the list empty.
	IScriptEngineContext* createContext (int32 reserved);
};

// One execution context of the engine with the program's error reporting.
class FScriptContext: public CmObject, public IScriptErrorReporter
{
public:
	DECLARE_CMCLASS (FScriptContext, CmObject)

	// Takes over the reference that came with the engine context.
	explicit FScriptContext (IScriptEngineContext* engineContext);
	~FScriptContext () override;
	FScriptContext (const FScriptContext&) = delete;
	FScriptContext& operator= (const FScriptContext&) = delete;
	// Refused: a copy would share the engine context.
	CmObject* clone () override { return nullptr; }

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	// One line on the console; nothing without a console.
	tresult reportError (void* reserved, const ScriptErrorRecord* record) override;

	void setConsole (FConsole* console);
	FConsole* getConsole () const { return console; }
	IScriptEngineContext* getEngineContext () const { return engineContext; }

	// A negative length takes the whole text; 0 when nothing was compiled.
	ScriptHandle compile (const char8* text, int32 length, const ScriptSourceInfo* info);

private:
	IScriptEngineContext* engineContext;
	FConsole* console;
};

// One compiled script of a context; runs any number of times.
class FScript: public CmObject
{
public:
	DECLARE_CMCLASS (FScript, CmObject)

	FScript (ScriptHandle handle, FScriptContext* context);
	~FScript () override;
	FScript (const FScript&) = delete;
	FScript& operator= (const FScript&) = delete;
	// Refused: a copy would release the engine's script twice.
	CmObject* clone () override { return nullptr; }

	// False when the script fails; the variant (may be null) then keeps what
	// it held.
	bool run (CmVariant* result);

	ScriptHandle getHandle () const { return handle; }
	FScriptContext* getContext () const { return context; }

private:
	ScriptHandle handle;
	FScriptContext* context;
};

// The base of every object scripts can see. Without a property table, which
// no class of the program makes, properties answer 1.
class FScriptObject: public CmObject, public IScriptObject
{
public:
	DECLARE_CMCLASS (FScriptObject, CmObject)

	FScriptObject ();
	~FScriptObject () override;
	FScriptObject (const FScriptObject&) = delete;
	FScriptObject& operator= (const FScriptObject&) = delete;
	// Refused: a copy would share what the object references.
	CmObject* clone () override { return nullptr; }

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

protected:
	FIntIDAttributeTable* propertyTable;  // owned, null
};
