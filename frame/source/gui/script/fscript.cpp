/*
 * Connects the framework to a script engine that is found as a registered component. The engine
 * list creates the engine when a context is first wanted and hands out engine contexts;
 * FScriptContext wraps one, serves it as host and error reporter, and compiles text into handles
 * that FScript runs and releases. The ScriptValue helpers turn the engine's tagged values into
 * plain numbers, texts and objects, and back. FScriptObject is the base for objects that scripts
 * see, with properties kept in a table under small ids.
 */
#include "gui/script/fscript.h"

#include "base/fattributetable.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "base/fconsole.h"
#include "base/fhostcontext.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmvariant.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

MetaClass FScriptEngineEntry::metaClass ("FScriptEngineEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass FScriptEngineList::metaClass ("FScriptEngineList", nullptr, nullptr, &CmLinkedList::metaClass);
MetaClass FScriptContext::metaClass ("FScriptContext", nullptr, nullptr, &CmObject::metaClass);
MetaClass FScript::metaClass ("FScript", nullptr, nullptr, &CmObject::metaClass);
MetaClass FScriptObject::metaClass ("FScriptObject", nullptr, nullptr, &CmObject::metaClass);

// 48B757FA-B174-D84B-9E19-D58E8F047380 and the others, in their stored byte order.
constinit const FUID IScriptEngine::iid (0xFA57B748, 0x74B14BD8, 0x9E19D58E, 0x8F047380);
constinit const FUID IScriptObject::iid (0x2E7C3C7C, 0x5DFA4340, 0xBD91244A, 0x51679FE7);
constinit const FUID IScriptErrorReporter::iid (0xC4029A97, 0x654E4E0D, 0xB6537D9A, 0x659E6253);

namespace {

// The first list constructed while none is registered. It isn't owned here: the list's destructor
// clears the pointer, and instance gives null from then on.
FScriptEngineList* theEngineList = nullptr;

} // namespace

//------------------------------------------------------------------------------
// Script values
//------------------------------------------------------------------------------
namespace ScriptValue {

double number (const TaggedValue& value)
{
	return value.asNumber ();
}

int32 wholeNumber (const TaggedValue& value)
{
	double n = value.asNumber ();
	if (std::isnan (n))
		return 0;
	if (n >= static_cast<double> (INT32_MAX))
		return INT32_MAX;
	if (n <= static_cast<double> (INT32_MIN))
		return INT32_MIN;
	return static_cast<int32> (n);
}

// The returned pointer belongs to scratch, so it is good for as long as the caller keeps that
// String alive and unchanged.
const char16* text (const TaggedValue& value, String& scratch)
{
	scratch = String (value);
	return scratch.text16 ();
}

FUnknown* object (const TaggedValue& value)
{
	return value.asObject ();
}

IScriptObject* objectOfClass (const TaggedValue& value, const ScriptClassRecord& record)
{
	FUnknown* unknown = value.asObject ();
	if (!unknown)
		return nullptr;
	// The engine hands back the IScriptObject part it was given.
	auto* candidate = static_cast<IScriptObject*> (unknown);
	// The cast above proves nothing by itself. The candidate is merely compared as an address
	// until queryInterface has confirmed that the object really has an IScriptObject part there.
	IScriptObject* checked = nullptr;
	if (unknown->queryInterface (IScriptObject::iid, reinterpret_cast<void**> (&checked)) != kResultOk || !checked)
		return nullptr;
	// The result is borrowed: the value still holds the object, so the reference from
	// queryInterface is given back at once.
	checked->release ();
	// Class records are compared by address, so an object with another record is refused even if
	// the contents are equal.
	if (checked != candidate || checked->getClassRecord () != &record)
		return nullptr;
	return checked;
}

void setInteger (TaggedValue* result, int64 number)
{
	if (result)
		result->assign (number);
}

// Takes over the caller's reference: the value keeps it as its own or, without a result, it is
// dropped here. The object must not be null in that second case.
void setOwnedObject (TaggedValue* result, IScriptObject* object)
{
	if (!result)
	{
		object->release ();
		return;
	}
	result->assign (static_cast<FUnknown*> (object));
	result->setHoldsOwnCopy (true);
}

} // namespace ScriptValue

//------------------------------------------------------------------------------
// FScriptEngineEntry and FScriptEngineList
//------------------------------------------------------------------------------
FScriptEngineEntry::FScriptEngineEntry (IScriptEngine* engine, FUnknown* component)
: engine (engine)
, component (component)
{
}

FScriptEngineEntry::~FScriptEngineEntry ()
{
	// The entry took over two references to the engine component: the one from queryInterface and
	// the one from its creation. Both have to be given back.
	if (engine)
		engine->release ();
	if (component)
		component->release ();
}

FScriptEngineList::FScriptEngineList ()
{
	ownership = 1;
	if (!theEngineList)
		theEngineList = this;
}

FScriptEngineList::~FScriptEngineList ()
{
	removeAll ();
	if (theEngineList == this)
		theEngineList = nullptr;
}

FScriptEngineList* FScriptEngineList::instance ()
{
	return theEngineList;
}

// Looks for an engine while the list is empty, so a failed attempt is repeated on the next call.
// The first entry serves all contexts, and the caller owns the context it gets.
IScriptEngineContext* FScriptEngineList::createContext (int32)
{
	if (isEmpty ())
	{
		FComponentRegistry* registry = FComponentRegistry::getInstance ();
		FUnknown* object = registry ? registry->createObjectAt (nullptr, "ScriptEngine", 0) : nullptr;
		if (object)
		{
			bool added = false;
			IScriptEngine* engine = nullptr;
			if (object->queryInterface (IScriptEngine::iid, reinterpret_cast<void**> (&engine)) == kResultOk && engine)
			{
				if (engine->initialize (FHostContext::instance ()) == kResultOk)
				{
					add (new FScriptEngineEntry (engine, object));
					added = true;
				}
				else
					engine->release ();
			}
			// No entry took over the component, so its creation reference ends here; the engine
			// interface, if there was one, has already been released.
			if (!added)
				object->release ();
		}
	}
	auto* entry = static_cast<FScriptEngineEntry*> (isEmpty () ? nullptr : at (0));
	if (!entry)
		return nullptr;
	IScriptEngineContext* context = nullptr;
	if (entry->getEngine ()->createContext (&context, 0) != kResultOk)
		return nullptr;
	return context;
}

//------------------------------------------------------------------------------
// FScriptContext
//------------------------------------------------------------------------------
FScriptContext::FScriptContext (IScriptEngineContext* engineContext)
: engineContext (engineContext)
, console (nullptr)
{
	// Takes over the caller's reference to the engine context, which the destructor releases. A
	// null one is allowed: compile then returns 0 and FScript::run returns false.
	if (engineContext)
	{
		engineContext->setErrorReporter (this);
		engineContext->setHost (this);
	}
}

FScriptContext::~FScriptContext ()
{
	if (console)
		console->release ();
	if (engineContext)
		engineContext->release ();
}

tresult FScriptContext::queryInterface (const uint8* iid, void** obj)
{
	if (obj && FUID (iid) == IScriptErrorReporter::iid)
	{
		*obj = static_cast<IScriptErrorReporter*> (this);
		addRef ();
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

tresult FScriptContext::reportError (void*, const ScriptErrorRecord* record)
{
	if (!console || !record)
		return kResultOk;
	char8 code[16] = "";
	if (record->code != 0)
		std::snprintf (code, sizeof (code), "%d", record->code);
	auto orEmpty = [] (const char8* text) { return text ? text : ""; };
	const char8* format = "%s(%d): Error %s: '%s' %s\n";
	// The first pass only measures, so a message of any length fits. Null texts are replaced in
	// both passes, as %s must not be given a null pointer.
	int32 length = std::snprintf (nullptr, 0, format, orEmpty (record->sourceName), record->line, code,
	                              orEmpty (record->token), orEmpty (record->message));
	if (length < 0)
		return kResultOk;
	String line;
	if (!line.resize (static_cast<uint32> (length), false))
		return kResultOk;
	std::snprintf (const_cast<char8*> (line.text8 ()), static_cast<size_t> (length) + 1, format,
	               orEmpty (record->sourceName), record->line, code, orEmpty (record->token),
	               orEmpty (record->message));
	// The characters were written straight into the String's buffer, so it has to work out its
	// length again before the text is used.
	line.updateLength ();
	console->write (line.text16 ());
	return kResultOk;
}

void FScriptContext::setConsole (FConsole* newConsole)
{
	// Adding before releasing keeps the console alive when the same one is set again. Null
	// detaches it, and errors are then dropped silently.
	if (newConsole)
		newConsole->addRef ();
	if (console)
		console->release ();
	console = newConsole;
}

ScriptHandle FScriptContext::compile (const char8* text, int32 length, const ScriptSourceInfo* info)
{
	if (!text || !*text || !engineContext)
		return 0;
	// A negative length means that the text is null-terminated and is measured here.
	if (length < 0)
		length = static_cast<int32> (std::strlen (text));
	ScriptHandle handle = 0;
	if (engineContext->compile (&handle, text, length, 0, info) != kResultOk)
		return 0;
	return handle;
}

//------------------------------------------------------------------------------
// FScript
//------------------------------------------------------------------------------
FScript::FScript (ScriptHandle handle, FScriptContext* context)
: handle (handle)
, context (context)
{
	// The script holds its context because the handle has meaning only to that engine context,
	// which must still exist when the destructor releases the handle. That is also why the
	// destructor lets go of the context last.
	if (context)
		context->addRef ();
}

FScript::~FScript ()
{
	if (handle && context && context->getEngineContext ())
		context->getEngineContext ()->releaseScript (handle);
	if (context)
		context->release ();
}

bool FScript::run (CmVariant* result)
{
	IScriptEngineContext* engineContext = context ? context->getEngineContext () : nullptr;
	if (!engineContext)
		return false;
	if (!result)
		return engineContext->run (handle, nullptr) == kResultOk;
	TaggedValue value;
	if (engineContext->run (handle, &value) != kResultOk)
		return false;
	// Objects go through the framework's cast; the variant holds a reference
	// of its own only when the value owned one.
	result->setFromTaggedValue (value);
	// Emptied only after the variant has taken the value over, since emptying may give up the
	// object the value owned.
	value.empty ();
	return true;
}

//------------------------------------------------------------------------------
// FScriptObject
//------------------------------------------------------------------------------
FScriptObject::FScriptObject () : propertyTable (nullptr)
{
}

FScriptObject::~FScriptObject ()
{
	// The table belongs to the object. The constructor leaves it null, and until one is set both
	// setProperty and getProperty answer 1.
	delete propertyTable;
}

tresult FScriptObject::queryInterface (const uint8* iid, void** obj)
{
	if (obj && FUID (iid) == IScriptObject::iid)
	{
		*obj = static_cast<IScriptObject*> (this);
		addRef ();
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

int32 FScriptObject::setProperty (int8 id, const TaggedValue* value, int32)
{
	if (!propertyTable)
		return 1;
	if (!value)
		return 0;
	// Going through uint8 keeps negative ids small: -1 becomes 255, not 4294967295. getProperty
	// makes the same conversion, so both find the same entry.
	uint32 key = static_cast<uint8> (id);
	switch (value->typeFlags ())
	{
		case TaggedValue::kInteger:
			propertyTable->setInt (key, value->asInteger ());
			break;
		case TaggedValue::kFloat:
			propertyTable->setFloat (key, value->asDouble ());
			break;
		case TaggedValue::kText8:
			propertyTable->setString8 (key, value->asText8 () ? value->asText8 () : "", false);
			break;
		case TaggedValue::kText16:
			propertyTable->setString16 (key, value->asText16 () ? value->asText16 () : u"", false);
			break;
		case TaggedValue::kObject:
			// The table adopts the new wrapper, so nothing is released here. A null object stores
			// nothing, and an earlier value under the id stays.
			if (FUnknown* object = value->asObject ())
				propertyTable->setObject (key, new CmDelegatingUnknown (object), FIntIDAttributeTable::kAdopt);
			break;
		default:
			break;
	}
	return 0;
}

int32 FScriptObject::getProperty (int8 id, TaggedValue* result, int32)
{
	if (!propertyTable)
		return 1;
	FAttributeValue* entry = propertyTable->find (static_cast<uint8> (id));
	if (!entry)
		return 1;
	// Without a result the call is a plain test for whether the property exists: 0 for yes, 1 for
	// no.
	if (!result)
		return 0;
	switch (entry->getType ())
	{
		case FAttributeValue::kInteger:
			result->assign (entry->getInt ());
			break;
		case FAttributeValue::kFloat:
			result->assign (entry->getFloat ());
			break;
		case FAttributeValue::kText:
			if (entry->isWide ())
				result->assign (entry->getString16 ());
			else
				result->assign (entry->getString8 ());
			break;
		case FAttributeValue::kObject:
			// Not marked as the value's own, unlike in setOwnedObject: the table goes on owning
			// the object.
			result->assign (static_cast<FUnknown*> (entry->getObject ()));
			break;
		default:
			result->empty ();
			break;
	}
	return 0;
}

int32 FScriptObject::invokeMethod (int8, const ScriptArguments*, TaggedValue*)
{
	// The base has no methods, so it gives the answer that getProperty gives for an unknown id and
	// leaves the result untouched.
	return 1;
}
