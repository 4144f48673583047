/*
 * Stands in for a real script engine so that tests can drive the script host and inspect what it
 * did. start registers the component, whose Engine hands out a Context; the host registers classes
 * and objects there, then compiles and runs texts. Compiling only stores the text: each run splits
 * it into statements, tokenizes them and evaluates them directly against the registered objects.
 * The global settings steer failures and collect counts across engines, while each Context keeps
 * its own variables, answers and run counts. startGuiScripts and stopGuiScripts wrap this for the
 * process-wide GUI context and belong in pairs.
 */
#pragma once
// A script engine for tests: a compiled-in component of the category
// "ScriptEngine" that keeps the engine contract and runs a tiny fixed command
// form, one statement per line or between semicolons:
//
//   return EXPR               the script's result
//   NAME = EXPR               a variable
//   NAME.property = EXPR      sets a property of an object
//   EXPR                      evaluated for its effect
//   error (code, "token", "source", line, "message")   reported (null allowed)
//
// EXPR: 12, -3, 2.5, "narrow", w"wide", null, fn (N) (a function that answers
// the integer N), new Class (args), NAME, NAME.property, NAME.method (args);
// a property may be named by its id (NAME.23).
// The answer of every property and method call is noted in order. A text
// holding "@fail" does not compile; an unknown name fails the run.

#include "base/fcomponentregistry.h"
#include "base/fobject.h"
#include "base/ftaggedvalue.h"
#include "gui/script/fscript.h"
#include "gui/script/uiscript.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testscriptengine {

// Reference counting shared by the engine's objects.
template <class Interface>
class Counted: public Interface
{
public:
	// Virtual because release deletes through this base, and the derived destructor must run, as
	// Context's does to let go of its functions.
	virtual ~Counted () = default;
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Every counted object answers FUnknown; further ids are up to the derived class's
		// matches. A refused query sets the out pointer to null.
		if (FUID (iid) == FUnknown::iid || matches (iid))
		{
			*obj = static_cast<Interface*> (this);
			// The pointer handed out carries its own reference, which the caller gives back with
			// release.
			addRef ();
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override
	{
		// The new count is kept in a local, since the member no longer exists once the object has
		// deleted itself.
		uint32 left = --count;
		if (left == 0)
			delete this;
		return left;
	}

protected:
	// By default an object answers to FUnknown alone; Engine overrides this to offer its
	// interface.
	virtual bool matches (const uint8*) { return false; }
	// Starts at one: whoever creates the object with new already holds the first reference and
	// must release it.
	std::atomic<uint32> count {1};
};

// A function reference of the engine: calling it answers the integer.
class Function: public Counted<FUnknown>
{
public:
	explicit Function (int64 answer) : answer (answer) {}
	int64 answer;
	// Raised by Context::callFunction, so a test can tell how often the host called the function.
	int32 calls = 0;
};

// How the engine behaves, and what it saw; reset by start ().
struct Settings
{
	bool offerEngine = true;     // the component answers IScriptEngine
	// Returned by Engine::initialize as it stands; the call is counted even when this is a
	// failure.
	tresult initializeResult = 0;
	// Anything but kResultOk makes createContext return this value without making or counting a
	// context.
	tresult createContextResult = 0;
	// Only tested against kResultOk: a failing compile answers 1, whatever value is set here.
	tresult compileResult = 0;   // non-zero: nothing compiles
	int32 initializeCalls = 0;
	int32 contextsMade = 0;
	int32 compileCalls = 0;
	// Stays -1 until the first compile, so a compiled empty text, length 0, can be told apart from
	// none.
	int32 lastCompileLength = -1;
	// Empty when the latest compile came without source info or without a name in it.
	std::string lastSourceName;
	// Every text passed to compile, in order, including those that were refused.
	std::vector<std::string> compiled;
};

// Inline, so all test sources that include this header share one instance.
inline Settings settings;

// Holds what the host registers and interprets the stored scripts. Host, reporter, class records
// and objects are kept as plain pointers without taking a reference, so they must outlive the runs
// that use them; only the entries of functions are owned here.
class Context: public Counted<IScriptEngineContext>
{
public:
	~Context () override
	{
		// Gives back the creation reference of each function made by fn; a function the host still
		// holds a reference to lives on.
		for (auto& entry : functions)
			entry->release ();
	}

	tresult setHost (FScriptContext* newHost) override
	{
		host = newHost;
		return kResultOk;
	}
	FScriptContext* getHost () override { return host; }
	tresult setErrorReporter (IScriptErrorReporter* newReporter) override
	{
		reporter = newReporter;
		return kResultOk;
	}
	tresult raiseError (const char8* text, int32) override
	{
		// A null text is noted as an empty one, so the number of entries still equals the number
		// of calls.
		raised.push_back (text ? text : "");
		return kResultOk;
	}
	tresult registerClass (const ScriptClassRecord* record) override
	{
		// The record itself is kept, not a copy. Registering the same name again replaces the
		// earlier record.
		classes[record->name] = record;
		return kResultOk;
	}
	tresult addObject (const char8* name, IScriptObject* object) override
	{
		objects[name] = object;
		return kResultOk;
	}
	tresult addFunction (const char8* name, ScriptFunction function, int32 argumentCount, int32) override
	{
		globalFunctions[name] = {function, argumentCount};
		return kResultOk;
	}
	tresult reserved10 () override { return kNotImplemented; }
	tresult reserved11 () override { return kNotImplemented; }
	tresult compile (ScriptHandle* handle, const char8* text, int32 length, int32,
	                 const ScriptSourceInfo* info) override
	{
		// Noted before the failure check, so refused compiles show up in the settings as well.
		settings.compileCalls++;
		settings.lastCompileLength = length;
		// The info and the name in it may each be null.
		settings.lastSourceName = info && info->sourceName ? info->sourceName : "";
		std::string source (text, static_cast<size_t> (length));
		settings.compiled.push_back (source);
		if (settings.compileResult != kResultOk || source.find ("@fail") != std::string::npos)
			return 1;
		// Handles count up from 1 and are not reused after a release, so 0 never names a script
		// here. The caller's handle is written only on success.
		scripts[++lastHandle] = source;
		*handle = lastHandle;
		return kResultOk;
	}
	tresult run (ScriptHandle handle, TaggedValue* result) override
	{
		// An unknown or released handle fails without being counted; a known one is counted even
		// if its statements then fail.
		auto found = scripts.find (handle);
		if (found == scripts.end ())
			return 1;
		runs++;
		return execute (found->second, result) ? kResultOk : 1;
	}
	tresult releaseScript (ScriptHandle handle) override
	{
		scripts.erase (handle);
		// Counts calls, whether or not the handle was still known.
		released++;
		return kResultOk;
	}
	tresult callFunction (FUnknown* object, FUnknown* function, const ScriptArguments*, TaggedValue* result) override
	{
		// Only functions made by fn in this context are callable, matched by pointer and only
		// without an object. The arguments are ignored: after fn (7), every call answers 7.
		for (Function* known : functions)
			if (known == function && !object)
			{
				known->calls++;
				if (result)
					result->assign (known->answer);
				return kResultOk;
			}
		return 1;
	}

	FScriptContext* host = nullptr;
	IScriptErrorReporter* reporter = nullptr;
	std::map<std::string, const ScriptClassRecord*> classes;
	std::map<std::string, IScriptObject*> objects;
	std::map<std::string, std::pair<ScriptFunction, int32>> globalFunctions;
	std::map<ScriptHandle, std::string> scripts;
	std::vector<std::string> raised;
	// Holds the returned status codes, not the values. A failing code is noted here but does not
	// fail the run.
	std::vector<int32> answers;  // of every property and method call, in order
	std::vector<Function*> functions;
	std::map<std::string, TaggedValue> variables;
	ScriptHandle lastHandle = 0;
	int32 runs = 0;
	int32 released = 0;

private:
	struct Token
	{
		enum Kind { kName, kNumber, kText, kWideText, kPunct, kEnd } kind;
		std::string text;
	};

	// Separators inside quotes do not split, so "a;b" stays one text. The remainder is always
	// added, even when empty: x = 1; yields two pieces, and statement accepts the blank one.
	static std::vector<std::string> statements (const std::string& source)
	{
		std::vector<std::string> list;
		std::string current;
		bool quoted = false;
		for (char c : source)
		{
			if (c == '"')
				quoted = !quoted;
			if (!quoted && (c == ';' || c == '\n'))
			{
				list.push_back (current);
				current.clear ();
			}
			else
				current += c;
		}
		list.push_back (current);
		return list;
	}

	// Splits x.23 = -3 into x, ., 23, = and -3: a name stops at the dot, and a minus directly
	// before a digit belongs to the number.
	static std::vector<Token> tokenize (const std::string& text)
	{
		std::vector<Token> tokens;
		size_t i = 0;
		while (i < text.size ())
		{
			char c = text[i];
			if (std::isspace (static_cast<unsigned char> (c)))
			{
				i++;
				continue;
			}
			// Checked ahead of names, or the w of a wide text would be taken for a name of its
			// own.
			bool wide = c == 'w' && i + 1 < text.size () && text[i + 1] == '"';
			if (c == '"' || wide)
			{
				size_t start = i + (wide ? 2 : 1);
				size_t end = text.find ('"', start);
				// An unclosed text runs to the end of the statement; i then lands beyond the end
				// and the loop stops.
				if (end == std::string::npos)
					end = text.size ();
				tokens.push_back ({wide ? Token::kWideText : Token::kText, text.substr (start, end - start)});
				i = end + 1;
			}
			else if (std::isdigit (static_cast<unsigned char> (c)) ||
			         (c == '-' && i + 1 < text.size () && std::isdigit (static_cast<unsigned char> (text[i + 1]))))
			{
				size_t start = i++;
				while (i < text.size () && (std::isdigit (static_cast<unsigned char> (text[i])) || text[i] == '.'))
					i++;
				tokens.push_back ({Token::kNumber, text.substr (start, i - start)});
			}
			else if (std::isalpha (static_cast<unsigned char> (c)) || c == '_')
			{
				size_t start = i;
				while (i < text.size () && (std::isalnum (static_cast<unsigned char> (text[i])) || text[i] == '_'))
					i++;
				tokens.push_back ({Token::kName, text.substr (start, i - start)});
			}
			else
			{
				tokens.push_back ({Token::kPunct, std::string (1, c)});
				i++;
			}
		}
		// The closing end token keeps the list from being empty, which Parser::peek relies on for
		// its size () - 1.
		tokens.push_back ({Token::kEnd, ""});
		return tokens;
	}

	struct Parser
	{
		std::vector<Token> tokens;
		size_t at = 0;
		// Clamped to the end token, so looking ahead or advancing past the last token yields kEnd
		// instead of reading out of range.
		const Token& peek (size_t ahead = 0) const { return tokens[std::min (at + ahead, tokens.size () - 1)]; }
		bool punct (const char* p, size_t ahead = 0) const
		{
			return peek (ahead).kind == Token::kPunct && peek (ahead).text == p;
		}
	};

	// The object a value holds, as the IScriptObject part it was handed out as.
	static IScriptObject* scriptObject (const TaggedValue& value)
	{
		// The downcast holds only because lookup and new store the IScriptObject pointer itself,
		// converted to FUnknown.
		return static_cast<IScriptObject*> (value.asObject ());
	}

	// A number names the property id itself.
	static int32 findProperty (IScriptObject* object, const std::string& name)
	{
		// A numeric name skips the class record, so x.23 reaches the object even if no property
		// with id 23 is listed.
		if (!name.empty () && std::isdigit (static_cast<unsigned char> (name[0])))
			return std::stoi (name);
		const ScriptClassRecord* record = object->getClassRecord ();
		for (int32 i = 0; record && i < record->propertyCount; i++)
			if (record->properties[i].name && name == record->properties[i].name)
				return record->properties[i].id;
		// Callers take a negative id as not found and fail the statement.
		return -1;
	}

	static int32 findMethod (IScriptObject* object, const std::string& name)
	{
		const ScriptClassRecord* record = object->getClassRecord ();
		for (int32 i = 0; record && i < record->methodCount; i++)
			if (record->methods[i].name && name == record->methods[i].name)
				return record->methods[i].id;
		return -1;
	}

	// Objects go as they are held, owned or borrowed; texts as owned copies.
	static void handOver (const TaggedValue& from, TaggedValue& to)
	{
		if (from.typeFlags () == TaggedValue::kObject && !from.holdsOwnCopy ())
			to.assign (from.asObject ());
		else
			to = from;
	}

	bool lookup (const std::string& name, TaggedValue& out)
	{
		// Variables come first, so one with the same name hides a registered object without
		// changing the registration.
		auto variable = variables.find (name);
		if (variable != variables.end ())
		{
			handOver (variable->second, out);
			return true;
		}
		auto object = objects.find (name);
		if (object == objects.end ())
			return false;
		out.assign (static_cast<FUnknown*> (object->second));
		return true;
	}

	// Expects the parser at the opening bracket and leaves it just behind the closing one. "()"
	// gives no values. In "(1, 2" the end token after 2 is neither comma nor bracket, so the call
	// fails rather than looping.
	bool arguments (Parser& p, std::vector<TaggedValue>& values)
	{
		if (!p.punct ("("))
			return false;
		p.at++;
		while (!p.punct (")"))
		{
			TaggedValue value;
			if (!expression (p, value))
				return false;
			values.push_back (value);
			if (p.punct (","))
				p.at++;
			else if (!p.punct (")"))
				return false;
		}
		p.at++;
		return true;
	}

	// Consumes one expression and puts its value in out. False means a malformed text or an
	// unknown name; the parser's position is then of no use, and the statement is given up.
	bool expression (Parser& p, TaggedValue& out)
	{
		Token token = p.peek ();
		p.at++;
		switch (token.kind)
		{
			case Token::kNumber:
				// The dot decides the type: 12 becomes an int64, 2.5 a double.
				if (token.text.find ('.') != std::string::npos)
					out.assign (std::stod (token.text));
				else
					out.assign (static_cast<int64> (std::stoll (token.text)));
				return true;
			case Token::kText:
				out = TaggedValue (token.text.c_str ());  // an owned copy
				return true;
			case Token::kWideText:
			{
				// Each char becomes one UTF-16 unit, which is exact for ASCII text.
				std::u16string wide (token.text.begin (), token.text.end ());
				out = TaggedValue (wide.c_str ());
				return true;
			}
			case Token::kName:
				break;
			default:
				return false;
		}
		// null, fn and new are recognised before any lookup, so a variable with such a name could
		// not be read back.
		if (token.text == "null")
		{
			out.empty ();
			return true;
		}
		if (token.text == "fn")
		{
			std::vector<TaggedValue> values;
			if (!arguments (p, values) || values.size () != 1)
				return false;
			auto* function = new Function (values[0].asInteger ());
			// The list takes over the creation reference, and callFunction later recognises the
			// function through it. The value below gets the plain pointer.
			functions.push_back (function);
			out.assign (static_cast<FUnknown*> (function));
			return true;
		}
		if (token.text == "new")
		{
			Token className = p.peek ();
			p.at++;
			std::vector<TaggedValue> values;
			// The class is checked first, so the arguments of an unknown class are not evaluated.
			auto record = classes.find (className.text);
			if (record == classes.end () || !arguments (p, values))
				return false;
			ScriptArguments passed = {static_cast<int32> (values.size ()), values.data (), this};
			IScriptObject* made = record->second->create (&passed);
			if (!made)
				return false;
			out.assign (static_cast<FUnknown*> (made));
			// Marks the new object as owned by the value, unlike registered objects, which lookup
			// hands out as borrowed.
			out.setHoldsOwnCopy (true);
			return true;
		}
		TaggedValue base;
		if (!lookup (token.text, base))
			return false;
		if (!p.punct ("."))
		{
			handOver (base, out);
			return true;
		}
		p.at++;
		std::string member = p.peek ().text;
		p.at++;
		IScriptObject* object = scriptObject (base);
		if (!object)
			return false;
		TaggedValue result;
		if (p.punct ("("))
		{
			std::vector<TaggedValue> values;
			if (!arguments (p, values))
				return false;
			int32 id = findMethod (object, member);
			if (id < 0)
				return false;
			ScriptArguments passed = {static_cast<int32> (values.size ()), values.data (), this};
			// Only the status is noted; the expression succeeds even if the method reports a
			// failure. The id travels as an int8, so ids up to 127 arrive unchanged.
			answers.push_back (object->invokeMethod (static_cast<int8> (id), &passed, &result));
		}
		else
		{
			int32 id = findProperty (object, member);
			if (id < 0)
				return false;
			answers.push_back (object->getProperty (static_cast<int8> (id), &result, 0));
		}
		// A function reference is handed back as the engine stored it.
		if (result.typeFlags () == TaggedValue::kFunction)
			out.assign (result.asFunction ());
		else
			out = result;
		return true;
	}

	// The forms are told apart by looking ahead, with a plain expression as the last resort.
	// result is written only by a return statement and may be null.
	bool statement (const std::string& text, TaggedValue* result)
	{
		Parser p {tokenize (text)};
		if (p.peek ().kind == Token::kEnd)
			return true;
		if (p.peek ().kind == Token::kName && p.peek ().text == "return")
		{
			p.at++;
			TaggedValue value;
			if (!expression (p, value))
				return false;
			// The run goes on after a return, so with "return 1; return 2" the result ends up as
			// 2.
			if (result)
				handOver (value, *result);
			return true;
		}
		if (p.peek ().kind == Token::kName && p.peek ().text == "error")
		{
			p.at++;
			std::vector<TaggedValue> values;
			// Exactly five arguments and a reporter set by the host are needed; otherwise the run
			// fails.
			if (!arguments (p, values) || values.size () != 5 || !reporter)
				return false;
			// The texts come from values, which stays alive until the reporter has returned.
			ScriptErrorRecord record = {0, 0, static_cast<int32> (values[0].asInteger ()), values[1].asText8 (),
			                            values[2].asText8 (), static_cast<int32> (values[3].asInteger ()), 0,
			                            values[4].asText8 ()};
			reporter->reportError (nullptr, &record);
			return true;
		}
		// In x = 3 the = is token 1, so the value starts two tokens on.
		if (p.peek ().kind == Token::kName && p.punct ("=", 1))
		{
			std::string name = p.peek ().text;
			p.at += 2;
			TaggedValue value;
			if (!expression (p, value))
				return false;
			variables[name] = value;
			return true;
		}
		// In a.b = 5 the dot is token 1, the = token 3 and the value token 4. A call such as a.b
		// (5) has a bracket at 3 and goes on to the plain expression.
		if (p.peek ().kind == Token::kName && p.punct (".", 1) && p.punct ("=", 3))
		{
			TaggedValue base;
			if (!lookup (p.peek ().text, base) || !scriptObject (base))
				return false;
			std::string member = p.peek (2).text;
			p.at += 4;
			TaggedValue value;
			if (!expression (p, value))
				return false;
			IScriptObject* object = scriptObject (base);
			int32 id = findProperty (object, member);
			if (id < 0)
				return false;
			answers.push_back (object->setProperty (static_cast<int8> (id), &value, 0));
			return true;
		}
		TaggedValue ignored;
		return expression (p, ignored);
	}

	// Stops at the first statement that fails; what earlier ones assigned, called or returned
	// stays in effect.
	bool execute (const std::string& source, TaggedValue* result)
	{
		for (const std::string& text : statements (source))
			if (!statement (text, result))
				return false;
		return true;
	}
};

class Engine: public Counted<IScriptEngine>
{
public:
	tresult initialize (FUnknown* hostContext) override
	{
		settings.initializeCalls++;
		host = hostContext;
		return settings.initializeResult;
	}
	tresult terminate () override { return kResultOk; }
	tresult createContext (IScriptEngineContext** context, int32) override
	{
		if (settings.createContextResult != kResultOk)
			return settings.createContextResult;
		// Only contexts really made are counted. The new one starts with a single reference, which
		// passes to the caller.
		settings.contextsMade++;
		*context = new Context;
		return kResultOk;
	}

	FUnknown* host = nullptr;

protected:
	// With offerEngine off the component can still be created, but a query for IScriptEngine is
	// refused.
	bool matches (const uint8* iid) override { return settings.offerEngine && FUID (iid) == IScriptEngine::iid; }
};

inline FUnknown* createEngine (void*)
{
	// The creation reference goes to the caller.
	return new Engine;
}

// Registers the engine component (again after the registry was emptied) and
// resets the settings.
inline void start ()
{
	const FUID id (0x5C6E2A11, 0x4B7D9E02, 0x8A3F1C55, 0x7E0D42B9);
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	// Looked up first so that repeated starts register the component only once.
	if (!registry->findDescription (id))
		registry->registerCompiledInComponent (1, "Test Script Engine", "ScriptEngine", id, &createEngine, nullptr);
	// Drops all switches and counts of the previous test, so a test sets its own switches after
	// this call.
	settings = Settings ();
}

// The reference that start took on the process-wide GUI script context.
inline UIScriptContext* ownedContext = nullptr;

// The GUI script context on the test engine; its engine context.
inline Context* startGuiScripts ()
{
	// Resets the settings before the context is initialized, so switches set earlier do not affect
	// it.
	start ();
	bool existed = UIScriptContext::instance () != nullptr;
	if (!UIScriptContext::initialize ())
		return nullptr;
	// Only a context that came into being here is remembered; one that was already there is left
	// alone by stopGuiScripts.
	if (!existed)
		ownedContext = UIScriptContext::instance ();
	// The cast relies on the GUI context having been made on this test engine.
	return static_cast<Context*> (UIScriptContext::instance ()->getEngineContext ());
}

// Lets go of the process-wide GUI script context that start made, so that
// the next test finds none; scripts still held keep it alive until they go.
inline void stopGuiScripts ()
{
	if (UIScriptContext* context = ownedContext)
	{
		// Cleared before the release, so a second stop does nothing and no stale pointer remains.
		ownedContext = nullptr;
		context->release ();
	}
}

} // namespace testscriptengine
