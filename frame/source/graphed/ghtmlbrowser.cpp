#include "graphed/ghtmlbrowser.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"

MetaClass GHTMLBrowser::metaClass ("GHTMLBrowser", nullptr, nullptr, &CmObject::metaClass);

GHTMLBrowser* GHTMLBrowser::instance = nullptr;

bool GHTMLBrowser::destroyInstance ()
{
	if (instance)
	{
		// Owned through the pointer alone, whatever its count says.
		delete instance;
		instance = nullptr;
	}
	return true;
}

namespace {

OneTimeProcedure browserRelease (false, &GHTMLBrowser::destroyInstance, "GHTMLBrowser", 50);

} // namespace
