/*
 * Sets up a string over a caller's narrow text without copying it, and detaches the buffer before
 * the base destructor runs; a clone is a real CmString.
 */
#include "collect/cmtmpstring.h"

#include "base/fclassregistry.h"

#include <cstring>
#include <new>

MetaClass CmTmpString::metaClass ("CmTmpString", nullptr, nullptr, &CmString::metaClass);

CmTmpString::CmTmpString (const char8* text)
{
	if (!text)
		return;
	buffer = const_cast<char8*> (text);
	len = static_cast<uint32> (std::strlen (text));
	isWide = 0;
}

CmTmpString::~CmTmpString ()
{
	// The text stays the caller's.
	buffer = nullptr;
	len = 0;
}

CmObject* CmTmpString::clone ()
{
	return new (std::nothrow) CmString (static_cast<const char8*> (rawBuffer ()), static_cast<int32> (len));
}
