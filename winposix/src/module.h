#pragma once
// The stand-in's in-process modules. Other parts of the stand-in add the entry
// points of the system modules they implement ("user32.dll", ...).

#include "winposix/winmodule.h"

#include <initializer_list>

namespace winposix {

struct ModuleExport
{
	const char* name;
	FARPROC entry;
};

// Adds a module (a name such as "user32.dll", compared without regard to case)
// or more entry points to one. A pinned module is loaded from the start and
// never unloaded; any other loads on LoadLibrary and unloads on the last FreeLibrary.
void addModule (const char* name, bool pinned, std::initializer_list<ModuleExport> exports);

} // namespace winposix
