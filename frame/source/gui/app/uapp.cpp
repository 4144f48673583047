// The application object's process-wide texts.

#include "gui/app/uapp.h"

String UApplication::applicationName (u"Uninitialized");
String UApplication::applicationVersion (u"Uninitialized");
String UApplication::applicationBuild;

void UApplication::setVersion (const char16* version, const char16* build)
{
	applicationVersion.assign (version ? version : u"");
	applicationBuild.assign (build ? build : u"");
}

void UApplication::setApplicationName (const char16* name)
{
	applicationName.assign (name ? name : u"");
}

UApplication* gApplication = nullptr;

UApplication::UApplication (int32 mode)
: startupMode (mode)
{
	gApplication = this;
}

UApplication::~UApplication ()
{
	if (gApplication == this)
		gApplication = nullptr;
}

bool UApplication::openDocument (FNPath* /*path*/, int32 /*flags*/)
{
	return false;
}
