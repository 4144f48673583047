#pragma once
// ZlmrApplication: one host application the tool uploads for, with the
// SoundCloud client id it logs in with and its stored access token.

#include "base/fstring.h"
#include "collect/cmobject.h"

class ZlmrApplication: public CmObject
{
public:
	DECLARE_FCLASS (ZlmrApplication, CmObject)

	// The token starts empty.
	ZlmrApplication (const char16* displayName, const char16* clientId, const char16* key);
	ZlmrApplication (const ZlmrApplication& other);
	~ZlmrApplication () override;

	// A new entry by the copy constructor; the caller owns it.
	CmObject* clone () override;

	ZlmrApplication& operator= (const ZlmrApplication&) = delete;

	FString displayName;  // the request's "ProductFamily"; the token file's name
	FString clientId;     // 32 lower-case hex digits
	FString key;          // the host part of the login redirect address
	FString accessToken;  // Base64 form; empty when the host has none
};
