/*
 * Both functions pass their arguments straight to the XML object storage and return its result;
 * nothing is kept between calls.
 */
#include "storage/fsettingsfile.h"

#include "storage/fattrfile.h"

bool loadSettingsFile (const char16* fileName, const char8* rootName, CmObject* object)
{
	return loadObjectFromXmlFile (fileName, rootName, object);
}

bool saveSettingsFile (const char16* fileName, const char8* rootName, CmObject* object, int32* systemError)
{
	return saveObjectToXmlFile (fileName, rootName, object, false, systemError);
}
