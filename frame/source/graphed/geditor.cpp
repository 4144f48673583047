#include "graphed/geditor.h"

#include "base/fclassregistry.h"
#include "graphed/gviewer.h"

MetaClass GEditController::metaClass ("GEditController", nullptr, nullptr, &CmObject::metaClass);
MetaClass GEditUnitController::metaClass ("GEditUnitController", nullptr, nullptr, &CmObject::metaClass);
MetaClass GEditFrame::metaClass ("GEditFrame", nullptr, nullptr, &UView::metaClass);

void GEditController::trackingChanged (bool) {}

void GEditUnitController::addViewer (GViewer* viewer)
{
	if (viewer)
		viewer->setUnitController (this);
}

void GEditUnitController::removeViewer (GViewer* viewer)
{
	if (viewer && viewer->getUnitController () == this)
		viewer->setUnitController (nullptr);
	if (activeViewer == viewer)
		activeViewer = nullptr;
}
