#include "gui/draw/udrawdevice.h"

#include "gui/os/win/graphicsfactory.h"
#include "gui/os/win/igraphics.h"

namespace {

// Used from the GUI thread only.
IGraphicsFactory* graphicsFactory = nullptr;

} // namespace

IGraphicsFactory* getGraphicsFactory (bool create)
{
	if (!graphicsFactory && create)
		graphicsFactory = createGraphicsFactory ("default");
	return graphicsFactory;
}

void setGraphicsFactory (IGraphicsFactory* factory)
{
	if (factory)
		factory->addRef ();
	IGraphicsFactory* old = graphicsFactory;
	graphicsFactory = factory;
	if (old)
		old->release ();
}

IGraphicsFactory* acquireGraphicsFactory ()
{
	IGraphicsFactory* factory = getGraphicsFactory (true);
	if (factory)
		factory->addRef ();
	return factory;
}
