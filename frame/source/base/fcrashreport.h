#pragma once
// The crash handler: when the program faults it appends a plain-text report
// (exception, registers, code bytes, call stack) to one log file per program,
// and it can stand guard over the message loop's dispatch, warning the user.

#include "base/funknown.h"

struct _EXCEPTION_POINTERS;
struct FTranslatedString;

// What a component registers to receive a crash in place of the report. The
// registry keeps a plain pointer: the callback must live to the end of the run.
class ICrashCallback: public FUnknown
{
public:
	virtual void onCrash (_EXCEPTION_POINTERS* pointers) = 0;
};

// Reached through the class registry under its interface ID; the object
// behind it is static and counts no references.
class ICrashCallbackRegistry: public FUnknown
{
public:
	// True when the callback is now the one registered; false, keeping the
	// first, when one was registered before (or the callback is null).
	virtual bool registerCallback (ICrashCallback* callback) = 0;

	static const FUID iid;
};

// The installed handler, created by installCrashHandler and deleted by
// removeCrashHandler. Its state is process-wide; the filters run on the
// faulting thread and take no lock.
class FCrashHandler
{
public:
	// Puts the previous filter back and clears the instance pointer.
	~FCrashHandler ();

	// The process's unhandled-exception filter: writes the report (or calls
	// the registered callback instead) and answers the previous filter's
	// answer, else 1 (the process ends without the system's error dialog).
	static int32 unhandledExceptionFilter (_EXCEPTION_POINTERS* pointers);
	// The filter of the message loop's guard: reports and warns the user with a
	// message box unless the exception is a breakpoint or single step or the
	// user declined further warnings. Always 1: the guard's handler runs and
	// the loop goes on.
	static int32 guardedExceptionFilter (_EXCEPTION_POINTERS* pointers);

	// The program's path with its extension (of at least 3 characters)
	// replaced by "LOG"; empty before installation.
	static const char8* getReportName ();
	// The name of an exception code; a code the table does not name gets the
	// system's message text for it (empty when there is none), in a buffer
	// that the next unnamed code overwrites.
	static const char8* exceptionName (uint32 code);

	// The warning's two texts, translated on first use.
	static FTranslatedString seriousProblemText;
	static FTranslatedString furtherWarningsText;

	FCrashHandler (const FCrashHandler&) = delete;
	FCrashHandler& operator= (const FCrashHandler&) = delete;

private:
	friend void installCrashHandler ();
	FCrashHandler () = default;
};

// Installs the handler as the process's unhandled-exception filter; once:
// a second call while installed does nothing.
void installCrashHandler ();
// Removes and deletes the installed handler; nothing when none is installed.
void removeCrashHandler ();
