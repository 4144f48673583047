#pragma once
// GHTMLBrowser: the process-wide browser link object, reached through one
// global pointer; an exit procedure destroys it.

#include "collect/cmobject.h"

class GHTMLBrowser: public CmObject
{
public:
	DECLARE_CMCLASS (GHTMLBrowser, CmObject)

	// The process-wide browser, owned through this pointer; null while there
	// is none.
	static GHTMLBrowser* instance;

	// Destroys the process-wide browser, if any, and clears the pointer;
	// answers true. Runs among the exit procedures.
	static bool destroyInstance ();
};
