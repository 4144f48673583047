// The module table: LoadLibrary, GetModuleHandle, GetProcAddress, FreeLibrary
// over the stand-in's own modules, and over the host's shared libraries for
// every other name.

#include "module.h"
#include "controls.h"
#include "paths.h"

#include "windows.h"
#include "avrt.h"
#include "d2d1.h"
#include "dwrite.h"
#include "imagehlp.h"
#include "winposix/testing.h"

#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace winposix {

namespace {

struct Export
{
	std::string name;
	FARPROC entry;
	bool available = true;
	WORD ordinal = 0;  // 0: reached by name only
};

struct Module
{
	std::string name;
	bool pinned = false;
	bool available = true;
	int uses = 0;
	std::vector<Export> exports;

	bool loaded () const { return pinned || uses > 0; }
};

struct ModuleTable
{
	std::mutex lock;
	std::vector<std::unique_ptr<Module>> modules;
	std::unordered_map<std::string, int> attempts;
	std::unordered_map<std::string, DWORD> searchFlags;
	DWORD defaultDirectories = 0;
	Module program;  // GetModuleHandle (null): the program itself
	// Host libraries by dlopen handle, with the LoadLibrary calls not yet freed.
	std::unordered_map<void*, int> hostLibraries;

	ModuleTable ()
	{
		program.pinned = true;
		add ("kernel32.dll", true,
		     {{"SetProcessPriorityBoost", reinterpret_cast<FARPROC> (&SetProcessPriorityBoost)},
		      {"GetProcessPriorityBoost", reinterpret_cast<FARPROC> (&GetProcessPriorityBoost)},
		      {"OpenThread", reinterpret_cast<FARPROC> (&OpenThread)},
		      {"SetDefaultDllDirectories", reinterpret_cast<FARPROC> (&SetDefaultDllDirectories)}});
		add ("avrt.dll", false,
		     {{"AvSetMmThreadCharacteristicsA", reinterpret_cast<FARPROC> (&AvSetMmThreadCharacteristicsA)},
		      {"AvSetMmThreadCharacteristicsW", reinterpret_cast<FARPROC> (&AvSetMmThreadCharacteristicsW)},
		      {"AvSetMmThreadPriority", reinterpret_cast<FARPROC> (&AvSetMmThreadPriority)},
		      {"AvRevertMmThreadCharacteristics", reinterpret_cast<FARPROC> (&AvRevertMmThreadCharacteristics)}});
		// Loading it makes the class "RichEdit20W" available.
		add ("riched20.dll", false, {});
		add ("d2d1.dll", false, {{"D2D1CreateFactory", reinterpret_cast<FARPROC> (&D2D1CreateFactory)}});
		add ("dwrite.dll", false, {{"DWriteCreateFactory", reinterpret_cast<FARPROC> (&DWriteCreateFactory)}});
		// Here, not beside image help itself: a program that only loads it at
		// run time links nothing of it directly.
		for (const char* name : {"imagehlp.dll", "dbghelp.dll"})
			add (name, false,
			     {{"SymInitialize", reinterpret_cast<FARPROC> (&SymInitialize)},
			      {"SymCleanup", reinterpret_cast<FARPROC> (&SymCleanup)},
			      {"SymFunctionTableAccess", reinterpret_cast<FARPROC> (&SymFunctionTableAccess)},
			      {"SymGetModuleBase", reinterpret_cast<FARPROC> (&SymGetModuleBase)},
			      {"SymGetSymFromAddr", reinterpret_cast<FARPROC> (&SymGetSymFromAddr)},
			      {"StackWalk", reinterpret_cast<FARPROC> (&StackWalk)},
			      {"ImageNtHeader", reinterpret_cast<FARPROC> (&ImageNtHeader)},
			      {"ImageLoad", reinterpret_cast<FARPROC> (&ImageLoad)},
			      {"ImageUnload", reinterpret_cast<FARPROC> (&ImageUnload)}});
	}

	Module* find (const std::string& key)
	{
		for (auto& m : modules)
			if (m->name == key)
				return m.get ();
		return nullptr;
	}

	// A handle the table gave out, or null.
	Module* resolve (HMODULE handle)
	{
		auto* m = reinterpret_cast<Module*> (handle);
		if (m == &program)
			return m;
		for (auto& candidate : modules)
			if (candidate.get () == m)
				return m;
		return nullptr;
	}

	void add (const std::string& key, bool pinned, std::initializer_list<ModuleExport> exports)
	{
		Module* m = find (key);
		if (!m)
		{
			modules.push_back (std::make_unique<Module> ());
			m = modules.back ().get ();
			m->name = key;
		}
		m->pinned = m->pinned || pinned;
		for (const ModuleExport& e : exports)
			m->exports.push_back ({e.name, e.entry});
	}
};

ModuleTable& moduleTable ()
{
	static ModuleTable* t = new ModuleTable;
	return *t;
}

// "Kernel32" and "KERNEL32.DLL" both become "kernel32.dll"; a trailing dot
// means "no extension".
std::string moduleKey (const std::string& name)
{
	std::string key;
	for (char c : name)
		key += (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
	size_t base = key.find_last_of ("\\/");
	base = base == std::string::npos ? 0 : base + 1;
	if (!key.empty () && key.back () == '.')
		key.pop_back ();
	else if (key.find ('.', base) == std::string::npos)
		key += ".dll";
	return key;
}

std::string narrow (LPCWSTR name)
{
	std::string text;
	for (; *name; ++name)
		text += *name < 0x80 ? static_cast<char> (*name) : '?';
	return text;
}

HMODULE toHandle (Module* m) { return reinterpret_cast<HMODULE> (m); }

bool endsWithNoCase (const std::u16string& text, std::u16string_view tail)
{
	return text.size () >= tail.size () &&
	       equalNoCase (std::u16string_view (text).substr (text.size () - tail.size ()), tail);
}

// The host library for a Windows module name. A name with a folder that
// names an existing file loads that file as it is (a module built as
// "Reverb.dll"). Otherwise ".dll" becomes ".so", a name without extension
// gets ".so" as LoadLibrary would give it ".dll", and a trailing dot means the
// name as it stands. A name with a folder is mapped through drive Z:; a bare
// name goes to the host's library search.
std::string hostLibraryName (const std::u16string& name)
{
	std::u16string text = name;
	size_t base = text.find_last_of (u"\\/");
	base = base == std::u16string::npos ? 0 : base + 1;
	if (base != 0 && !text.empty () && text.back () != u'.')
	{
		HostPath asNamed = resolvePath (text.c_str ());
		if (asNamed.state == PathState::Exists)
			return asNamed.path;
	}
	if (!text.empty () && text.back () == u'.')
		text.pop_back ();
	else if (endsWithNoCase (text, u".dll"))
		text.replace (text.size () - 4, 4, u".so");
	else if (text.find (u'.', base) == std::u16string::npos)
		text += u".so";

	if (base == 0)
	{
		std::string bare;
		for (char16_t c : text)
			bare += c < 0x80 ? static_cast<char> (c) : '?';
		return bare;
	}
	HostPath host = resolvePath (text.c_str ());
	return host.state == PathState::Exists ? host.path : std::string ();
}

// Called without the table's lock: a library's constructors may call back
// into the module functions.
HMODULE loadHostLibrary (ModuleTable& t, const std::u16string& name)
{
	std::string host = hostLibraryName (name);
	void* handle = host.empty () ? nullptr : dlopen (host.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!handle)
	{
		SetLastError (ERROR_MOD_NOT_FOUND);
		return nullptr;
	}
	std::lock_guard<std::mutex> guard (t.lock);
	t.hostLibraries[handle]++;
	return reinterpret_cast<HMODULE> (handle);
}

HMODULE loadLibrary (const std::u16string& name, DWORD flags = 0)
{
	ModuleTable& t = moduleTable ();
	std::string key = moduleKey (narrow (name.c_str ()));
	std::unique_lock<std::mutex> guard (t.lock);
	t.attempts[key]++;
	if (!(flags & (LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)))
		flags |= t.defaultDirectories;
	t.searchFlags[key] = flags;
	Module* m = t.find (key);
	if (!m)
	{
		guard.unlock ();
		// The system folder holds only the stand-in's modules: a bare name
		// searched there never reaches a host library that shares it.
		bool bare = name.find_first_of (u"\\/") == std::u16string::npos;
		if (bare && (flags & LOAD_LIBRARY_SEARCH_SYSTEM32))
		{
			SetLastError (ERROR_MOD_NOT_FOUND);
			return nullptr;
		}
		return loadHostLibrary (t, name);
	}
	if (!m->available && !m->loaded ())
	{
		SetLastError (ERROR_MOD_NOT_FOUND);
		return nullptr;
	}
	if (!m->pinned)
		m->uses++;
	guard.unlock ();
	if (key == "riched20.dll")
		controls::registerRichEdit ();
	return toHandle (m);
}

HMODULE moduleHandle (const std::string* name)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	if (!name)
		return toHandle (&t.program);
	Module* m = t.find (moduleKey (*name));
	if (!m || !m->loaded ())
	{
		SetLastError (ERROR_MOD_NOT_FOUND);
		return nullptr;
	}
	return toHandle (m);
}

} // namespace

void addModule (const char* name, bool pinned, std::initializer_list<ModuleExport> exports)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	t.add (moduleKey (name), pinned, exports);
}

} // namespace winposix

using namespace winposix;

HMODULE LoadLibraryA (LPCSTR name) { return LoadLibraryExA (name, nullptr, 0); }

HMODULE LoadLibraryW (LPCWSTR name) { return LoadLibraryExW (name, nullptr, 0); }

BOOL SetDefaultDllDirectories (DWORD flags)
{
	if (flags == 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	t.defaultDirectories = flags;
	return TRUE;
}

BOOL SetDllDirectoryW (LPCWSTR) { return TRUE; }

HMODULE LoadLibraryExA (LPCSTR name, HANDLE, DWORD flags)
{
	if (!name)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	std::u16string text;
	for (; *name; ++name)
		text += static_cast<char16_t> (static_cast<unsigned char> (*name));
	return loadLibrary (text, flags);
}

HMODULE LoadLibraryExW (LPCWSTR name, HANDLE, DWORD flags)
{
	if (!name)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	return loadLibrary (name, flags);
}

HMODULE GetModuleHandleA (LPCSTR name)
{
	std::string text = name ? name : "";
	return moduleHandle (name ? &text : nullptr);
}

HMODULE GetModuleHandleW (LPCWSTR name)
{
	std::string text = name ? narrow (name) : "";
	return moduleHandle (name ? &text : nullptr);
}

FARPROC GetProcAddress (HMODULE module, LPCSTR name)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	Module* m = t.resolve (module);
	if (!m && t.hostLibraries.count (module))
	{
		// Ordinals have no meaning for host libraries either.
		FARPROC entry = nullptr;
		if (reinterpret_cast<uintptr_t> (name) > 0xFFFF)
			entry = reinterpret_cast<FARPROC> (dlsym (module, name));
		if (!entry)
			SetLastError (ERROR_PROC_NOT_FOUND);
		return entry;
	}
	if (!m || !m->loaded ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return nullptr;
	}
	// Small values are ordinals.
	uintptr_t ordinal = reinterpret_cast<uintptr_t> (name);
	for (const Export& e : m->exports)
		if (e.available && (ordinal > 0xFFFF ? e.name == name : (ordinal != 0 && e.ordinal == ordinal)))
			return e.entry;
	SetLastError (ERROR_PROC_NOT_FOUND);
	return nullptr;
}

BOOL FreeLibrary (HMODULE module)
{
	ModuleTable& t = moduleTable ();
	std::unique_lock<std::mutex> guard (t.lock);
	Module* m = t.resolve (module);
	auto host = m ? t.hostLibraries.end () : t.hostLibraries.find (module);
	if (host != t.hostLibraries.end ())
	{
		// Each LoadLibrary was one dlopen; the last dlclose unloads the library,
		// whose destructors may call back into the module functions.
		if (--host->second == 0)
			t.hostLibraries.erase (host);
		guard.unlock ();
		dlclose (module);
		return TRUE;
	}
	if (!m || !m->loaded ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	if (!m->pinned)
		m->uses--;
	return TRUE;
}

namespace winposix::testing {

void setModuleAvailable (const char* module, bool available)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	if (Module* m = t.find (moduleKey (module)))
		m->available = available;
}

void setExportAvailable (const char* module, const char* entryPoint, bool available)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	if (Module* m = t.find (moduleKey (module)))
		for (Export& e : m->exports)
			if (e.name == entryPoint)
				e.available = available;
}

void addModuleExport (const char* module, const char* entryPoint, WORD ordinal, FARPROC entry)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	std::string key = moduleKey (module);
	t.add (key, false, {});
	Module* m = t.find (key);
	for (Export& e : m->exports)
		if (e.name == entryPoint)
		{
			e.entry = entry;
			e.ordinal = ordinal;
			e.available = true;
			return;
		}
	m->exports.push_back ({entryPoint, entry, true, ordinal});
}

long moduleLoadSearchFlags (const char* module)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	auto it = t.searchFlags.find (moduleKey (module));
	return it == t.searchFlags.end () ? -1 : static_cast<long> (it->second);
}

DWORD defaultDllDirectories ()
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	return t.defaultDirectories;
}

void resetDefaultDllDirectories ()
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	t.defaultDirectories = 0;
}

int moduleLoadAttempts (const char* module)
{
	ModuleTable& t = moduleTable ();
	std::lock_guard<std::mutex> guard (t.lock);
	auto it = t.attempts.find (moduleKey (module));
	return it == t.attempts.end () ? 0 : it->second;
}

} // namespace winposix::testing
