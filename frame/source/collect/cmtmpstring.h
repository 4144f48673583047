#pragma once
// CmTmpString: a CmString that borrows a narrow text for a look-up, so that a
// hash table of CmStrings can be searched without copying the text.

#include "collect/cmstring.h"

// Points at the caller's text, which must outlive it and is never freed or
// converted here. Compared and hashed as the CmString of the same text.
class CmTmpString: public CmString
{
public:
	DECLARE_CMCLASS (CmTmpString, CmString)

	// Null borrows nothing: the empty text.
	explicit CmTmpString (const char8* text);
	~CmTmpString () override;

	// A CmString owning a copy of the text.
	CmObject* clone () override;

	CmTmpString (const CmTmpString&) = delete;
	CmTmpString& operator= (const CmTmpString&) = delete;
};
