#pragma once
// UApplication: the base of a process's one application object. So far only
// its process-wide identity texts, which outlive any application object and
// which the crash report reads at the moment it writes.

#include "base/fstring.h"

class UApplication
{
public:
	// One copy per process. Set on the GUI thread at start-up; readers take no lock.
	static String applicationName;     // wide; "Uninitialized" until set
	static String applicationVersion;  // "Uninitialized" until set
	static String applicationBuild;    // empty until set

	// Null texts are stored as empty texts.
	static void setVersion (const char16* version, const char16* build);
	static const String& getVersion () { return applicationVersion; }
	static const String& getBuild () { return applicationBuild; }

	static void setApplicationName (const char16* name);
	static const String& getApplicationName () { return applicationName; }
};
