#include "gui/skin/uiwizard.h"

#include "gui/app/uview.h"

UView* UIWizard::createViewFromTemplate (const char8* name, IController*, int32)
{
	// Views are not built from description elements yet: no template can
	// produce one, so every request answers as for a missing template.
	if (!name || !description)
		return nullptr;
	return nullptr;
}
