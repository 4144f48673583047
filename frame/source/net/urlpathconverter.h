#pragma once
// Object converters: the base ObjectConverter and UrlPathConverter, which
// turns native paths into "file" URLs and back.

#include "gui/app/converter.h"

// A converter object: answers IConverter in queryInterface, FObject's
// interfaces otherwise.
class ObjectConverter: public CmObject, public IConverter
{
public:
	DECLARE_CMCLASS (ObjectConverter, CmObject)

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
};

// Between FNPath and FUrl of the protocol "file". The file part is the
// path's text with slashes, not percent-encoded; the way back decodes it.
class UrlPathConverter: public ObjectConverter
{
public:
	DECLARE_CMCLASS (UrlPathConverter, ObjectConverter)

	CmObject* clone () override;

	// 0 for a native path asked as "FUrl", "FPath" or "CmObject", and for a
	// "file" URL asked as "FNPath", "FPath" or "CmObject"; 1 otherwise.
	tresult canConvert (FUnknown* source, const char8* className) override;
	// Whatever the class name: a native path gives a "file" URL, a "file" URL
	// gives a native path (plain file); anything else null.
	FUnknown* convert (FUnknown* source, const char8* className) override;
};

// Adds one UrlPathConverter to the converter registry, once per process.
void installUrlPathConverter ();
