#include "graphed/gcommand.h"

#include <new>

GCommand::GCommand (const char8* category, const char8* name, const char8* title)
: category (category ? category : ""), name (name ? name : ""), title (title ? title : "")
{}

CmObject* GCommand::clone ()
{
	return new (std::nothrow) GCommand (category.text8 (), name.text8 (), title.text8 ());
}

bool GCommand::perform ()
{
	return false;
}
