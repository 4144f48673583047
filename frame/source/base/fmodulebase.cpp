#include "base/fmodulebase.h"

FModuleBase::FModuleBase () : lock ("FLock"), useCount (0) {}

FModuleBase::~FModuleBase () {}

int32 FModuleBase::addUse ()
{
	FGuard guard (lock);
	return ++useCount;
}

int32 FModuleBase::releaseUse ()
{
	FGuard guard (lock);
	useCount--;
	return useCount > 0 ? useCount : 0;
}
