// A start-up procedure that nothing refers to: only its record, registered
// during static initialisation, can make it run. It lives in a static library
// of its own, so the test that runs the start-up list fails if the linker
// drops the record. It reports its run through the environment, so the test
// names nothing of this file.

#include "base/fonetime.h"

#include <cstdlib>

namespace {

bool noteRun ()
{
#ifdef _WIN32
	_putenv_s ("TRACKLOFT_UNREFERENCED_PROCEDURE_RAN", "1");
#else
	setenv ("TRACKLOFT_UNREFERENCED_PROCEDURE_RAN", "1", 1);
#endif
	return true;
}

OneTimeProcedure unreferencedProcedure (true, &noteRun, "UnreferencedProcedure", 0);

} // namespace
