/*
 * Opens the library when constructed, looks up its exported functions by name and closes it when
 * destroyed. A failure to load shows only in isLoaded, which has to be asked first, because the
 * other methods call through their pointers unchecked. A test makes an object, sets its options,
 * lets the host work with it and then reads the log. The objects' code lies in the library, so
 * they must be released before the TestPlugIn goes.
 */
#pragma once
// The test plug-in (gui/plugins/testplugin.cpp), loaded as the shared library
// it is, and what its exported functions offer the tests.

#include "gui/uplugininterfaces.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>

class TestPlugIn
{
public:
	TestPlugIn ()
	{
#ifdef _WIN32
		library = LoadLibraryA (TEST_PLUGIN_FILE);
#else
		// RTLD_NOW resolves the functions at once, so a missing one fails here and not in the
		// middle of a test. RTLD_LOCAL keeps the plug-in's symbols from serving other libraries.
		library = dlopen (TEST_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
		if (!library)
			return;
		bind (makeObject, "makePlugObject");
		bind (setOptionFunction, "setPlugOption");
		bind (setObjectFunction, "setPlugObject");
		bind (takeLogFunction, "takePlugLog");
		bind (requestResizeFunction, "requestPlugResize");
		bind (attachedFunction, "plugAttachedWindow");
		bind (reportChangeFunction, "reportPlugChange");
		bind (findValueFunction, "findPlugValue");
	}
	~TestPlugIn ()
	{
#ifdef _WIN32
		if (library)
			FreeLibrary (library);
#else
		if (library)
			dlclose (library);
#endif
	}
	// A copy would close the same handle a second time.
	TestPlugIn (const TestPlugIn&) = delete;
	TestPlugIn& operator= (const TestPlugIn&) = delete;

	bool isLoaded () const { return library && makeObject && takeLogFunction; }

	// A new object of the kind with one reference for the caller.
	template <class Interface = FUnknown>
	Interface* make (const char8* kind)
	{
		// Converts without a query, so Interface must be the object's primary one, such as
		// INativePlugView for "view".
		return reinterpret_cast<Interface*> (makeObject (kind));
	}
	void set (void* object, const char8* name, int32 value) { setOptionFunction (unknown (object), name, value); }
	void setObject (void* object, const char8* name, FUnknown* value) { setObjectFunction (unknown (object), name, value); }
	// What the plug-in was asked since the last call.
	std::string takeLog () { return takeLogFunction (); }
	tresult requestResize (void* view, int32 l, int32 t, int32 r, int32 b, bool fromAnother = false)
	{
		// The rectangle lives for this call only, and changes made to it are not passed back.
		int32 rect[4] = {l, t, r, b};
		return requestResizeFunction (unknown (view), rect, fromAnother);
	}
	tresult requestResizeNull (void* view) { return requestResizeFunction (unknown (view), nullptr, false); }
	void* attachedWindow (void* view) { return attachedFunction (unknown (view)); }
	bool reportChange (FUnknown* value, int32 current) { return reportChangeFunction (value, current); }
	tresult findValue (FUnknown* value, const char8* name, FUnknown** out) { return findValueFunction (value, name, out); }

private:
	// The pointer's type comes from the member, and a name that is not found leaves it null.
	template <class Function>
	void bind (Function& function, const char* name)
	{
#ifdef _WIN32
		function = reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (library, name)));
#else
		function = reinterpret_cast<Function> (dlsym (library, name));
#endif
	}
	// Objects are made and registered as their first interface.
	static FUnknown* unknown (void* object) { return static_cast<FUnknown*> (object); }

#ifdef _WIN32
	HMODULE library = nullptr;
#else
	void* library = nullptr;
#endif
	// The signatures must match the exported functions by hand, since a lookup by name checks no
	// types.
	FUnknown* (*makeObject) (const char8*) = nullptr;
	void (*setOptionFunction) (FUnknown*, const char8*, int32) = nullptr;
	void (*setObjectFunction) (FUnknown*, const char8*, FUnknown*) = nullptr;
	const char8* (*takeLogFunction) () = nullptr;
	tresult (*requestResizeFunction) (FUnknown*, int32*, bool) = nullptr;
	void* (*attachedFunction) (FUnknown*) = nullptr;
	bool (*reportChangeFunction) (FUnknown*, int32) = nullptr;
	tresult (*findValueFunction) (FUnknown*, const char8*, FUnknown**) = nullptr;
};
