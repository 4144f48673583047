#pragma once
// UApplication: the base of a process's one application object: its start-up
// mode and the operations the platform shell calls, and the process-wide
// identity texts, which outlive any application object and which the crash
// report reads at the moment it writes.

#include "base/fstring.h"

class FNPath;

class UApplication
{
public:
	// Becomes the process's application object. The start-up mode: 0 full
	// desktop application, 1 background application, 3 embedded in another
	// program's process.
	explicit UApplication (int32 startupMode);
	virtual ~UApplication ();

	int32 getStartupMode () const { return startupMode; }
	// The frame window's caption.
	virtual String getTitle () const { return applicationName; }
	// Opens a document the platform hands over (the launch argument); the
	// caller keeps its reference to the path.
	virtual bool openDocument (FNPath* path, int32 flags);
	// Called once the shell has shown and brought forward the frame.
	virtual void shellActivated () {}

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

	UApplication (const UApplication&) = delete;
	UApplication& operator= (const UApplication&) = delete;

private:
	int32 startupMode;
};

// The process's application object; null while there is none.
extern UApplication* gApplication;
