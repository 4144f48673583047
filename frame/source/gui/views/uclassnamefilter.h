#pragma once
// UClassNameFilter: lets through only objects of exactly one class, for the
// proposals of the text controls' autocomplete.

#include "base/fstring.h"
#include "collect/cmcontainer.h"

class UClassNameFilter: public CmObjectFilter
{
public:
	explicit UClassNameFilter (const char8* className);

	// The object's own class is the filter's; subclasses do not pass.
	bool accept (CmObject* object) override;

private:
	String className;
};
