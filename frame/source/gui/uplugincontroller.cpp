#include "gui/uplugincontroller.h"

#include "base/fclassregistry.h"

MetaClass UPluginController::metaClass ("UPluginController", nullptr, nullptr, &FController::metaClass);

UPluginController::UPluginController (FUnknown* plugController, void* context)
: plugController (plugController), context (context)
{
	if (!plugController)
		return;
	plugController->addRef ();
	void* found = nullptr;
	if (plugController->queryInterface (IController::iid, &found) == kResultOk)
		moduleController = static_cast<IController*> (found);
}

UPluginController::~UPluginController ()
{
	if (moduleController)
		moduleController->release ();
	if (plugController)
		plugController->release ();
}

int32 UPluginController::notify (FMessage* message)
{
	return moduleController ? moduleController->notify (message) : FController::notify (message);
}

UValue* UPluginController::getValue (const char8* name)
{
	return moduleController ? moduleController->getValue (name) : FController::getValue (name);
}

CmObject* UPluginController::getObject (const char8* name)
{
	return moduleController ? moduleController->getObject (name) : FController::getObject (name);
}

bool UPluginController::checkCondition (const char8* name)
{
	return moduleController ? moduleController->checkCondition (name) : FController::checkCondition (name);
}

IController* UPluginController::getController (const char8* name)
{
	return moduleController ? moduleController->getController (name) : FController::getController (name);
}

UView* UPluginController::createView (UIViewElement* element, UIDescription* description)
{
	return moduleController ? moduleController->createView (element, description)
	                        : FController::createView (element, description);
}

UView* UPluginController::processView (UView* view, UIViewElement* element)
{
	return moduleController ? moduleController->processView (view, element) : FController::processView (view, element);
}

void UPluginController::viewCreated (UView* view, UIViewElement* element)
{
	if (moduleController)
		moduleController->viewCreated (view, element);
	else
		FController::viewCreated (view, element);
}
