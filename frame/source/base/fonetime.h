#pragma once
// OneTimeProcedure: work that a module wants done once at start-up or once at
// exit, later than static initialisation and in the order of its priority.

#include "base/ftypes.h"

// A static record, declared at namespace scope by the module that owns the
// procedure; its construction during static initialisation registers it. The
// process-wide lists keep pointers to the records and never free them, so a
// record must outlive its registration (static storage, or until discardAll).
// The application runs the start-up stages with the limits 0, 99 and 100 and
// the exit list when it shuts down; the records use the priorities 0, 25 and
// 50. No lock: records register during static initialisation and the runners
// are called on the GUI thread.
//
//     static OneTimeProcedure startWinsock (true, &startWinsockProc, "NStream", 50);
class OneTimeProcedure
{
public:
	// A start-up procedure answers false to stop the start-up run; what an exit
	// procedure answers is ignored.
	using Function = bool (*) ();

	// Enters the record into the start-up list (atStartup true) or the exit
	// list, after the records of lower or equal priority. When the list cannot
	// be made or grown, the record stays unregistered.
	OneTimeProcedure (bool atStartup, Function function, const char8* name, uint32 priority);

	// Runs, in priority order, the start-up procedures whose priority is at most
	// limit and removes them; the rest wait for a later call with a higher
	// limit. The first procedure that answers false ends the run: the answer is
	// false and the start-up procedures that have not run are dropped for good.
	// True when nothing failed, also with no list. Marks that start-up has begun.
	static bool runStartup (uint32 limit);
	// Once start-up has begun, runs every exit procedure in priority order; then
	// drops the exit list whether or not it ran. Answers true.
	static bool runExit ();
	// Drops both lists without running anything.
	static void discardAll ();

	const char8* getName () const { return name; }
	uint32 getPriority () const { return priority; }

	OneTimeProcedure (const OneTimeProcedure&) = delete;
	OneTimeProcedure& operator= (const OneTimeProcedure&) = delete;

private:
	const char8* name;  // the registering module, for identification only
	uint32 priority;    // lower runs first
	Function function;
};

// The order of the one-time procedure lists: by priority as an unsigned number.
struct UOneTimeProcedureSorter
{
	static int32 compare (const OneTimeProcedure* a, const OneTimeProcedure* b)
	{
		uint32 x = a->getPriority ();
		uint32 y = b->getPriority ();
		return x < y ? -1 : (x > y ? 1 : 0);
	}
};
