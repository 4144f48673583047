#include "base/fsingleton.h"

#include "base/tarray.h"

#include <cstdlib>

namespace {

// Not locked: registration happens on first use of each service, the release
// once at exit on the thread that ends the process.
TArray<FObject**>* gSingletons = nullptr;
bool gShuttingDown = false;

// Exit-time actions run in the reverse order of their registration, so the
// singletons go after any action registered later (caches made on first use).
// The release is registered again with each singleton, so that it runs before
// the static objects made before it (the interface IDs among them) are
// destroyed, even for a singleton made during start-up; later calls find
// nothing left.
const bool gReleaseAtExit = std::atexit (&FObject::releaseSingletons) == 0;

} // namespace

bool FObject::isShuttingDown ()
{
	return gShuttingDown;
}

void FObject::addSingleton (FObject** variable)
{
	if (gShuttingDown)
		return;
	std::atexit (&FObject::releaseSingletons);
	if (!gSingletons)
		gSingletons = new (std::nothrow) TArray<FObject**> (0, 10);
	if (gSingletons)
		gSingletons->add (variable);
}

void FObject::releaseSingletons ()
{
	gShuttingDown = true;
	if (!gSingletons)
		return;
	TIterator<FObject**>* it = gSingletons->newIterator ();
	while (it && !it->done ())
	{
		FObject** variable = it->next ();
		// The same variable may be registered twice; the second entry finds null.
		if (FObject* object = *variable)
		{
			object->release ();
			*variable = nullptr;
		}
	}
	delete it;
	delete gSingletons;
	gSingletons = nullptr;
}
