/*
 * Matches an object by its own class name; null is never accepted.
 */
#include "gui/views/uclassnamefilter.h"

#include "collect/cmobject.h"

UClassNameFilter::UClassNameFilter (const char8* className)
: className (className)
{}

bool UClassNameFilter::accept (CmObject* object)
{
	return object && object->isA (className.text8 ());
}
