/*
 * Lets plug-ins add their own window factories to the host's window manager. A plug-in gets the
 * manager object by interface id and passes its factory to registerFactory, which wraps it in a
 * UPlugWindowFactory; the wrapper forwards the window manager's questions to the plug-in. The
 * manager object keeps no record of its factories, so unregisterFactory finds the wrapper again
 * through UWindowManager by the factory's id, which must therefore stay the same while registered.
 */
#include "gui/dialogs/uplugwindowmanager.h"

#include "base/fclassregistry.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uwindowmanager.h"

#include <cstring>
#include <new>

MetaClass UPlugWindowFactory::metaClass ("UPlugWindowFactory", nullptr, nullptr, &CmObject::metaClass);
MetaClass UPlugWindowManager::metaClass ("UPlugWindowManager", nullptr, nullptr, &CmObject::metaClass);

namespace plugwindows {

// Returns the interface, not the object; the creation reference passes to the caller. Null when
// memory runs out.
FUnknown* createPlugWindowManager ()
{
	auto* manager = new (std::nothrow) UPlugWindowManager;
	return manager ? manager->getInterface () : nullptr;
}

// Known by the interface's id only.
MetaClass plugWindowManagerByClassID (nullptr, &createPlugWindowManager, IPlugWindowManager::iid);

} // namespace plugwindows

UPlugWindowFactory::UPlugWindowFactory (IPlugWindowFactory* plugFactory)
: plugFactory (plugFactory)
{
	if (plugFactory)
		plugFactory->addRef ();
}

UPlugWindowFactory::~UPlugWindowFactory ()
{
	if (plugFactory)
		plugFactory->release ();
}

CmObject* UPlugWindowFactory::clone ()
{
	// The copy registers itself as every factory does.
	return new (std::nothrow) UPlugWindowFactory (plugFactory);
}

const char8* UPlugWindowFactory::getFactoryID ()
{
	return plugFactory ? plugFactory->getFactoryId () : nullptr;
}

// Without a plug factory, or when it has no id, no window is owned.
bool UPlugWindowFactory::ownsWindow (UWindow* window)
{
	const char8* id = getFactoryID ();
	if (!window || !id)
		return false;
	const char8* name = window->getName ().text8 ();
	return name && std::strcmp (name, id) == 0;
}

bool UPlugWindowFactory::isManaged (UWindow* window, CmObject* context)
{
	if (!plugFactory)
		return false;
	// Asking runs the plug-in's prepareWindow each time, also from captureState. A null window is
	// passed on as null.
	return plugFactory->prepareWindow (window ? window->getIWindow () : nullptr, context) == kResultOk;
}

UWindow* UPlugWindowFactory::createWindow (CmObject* context)
{
	if (!plugFactory)
		return nullptr;
	// The plug-in may return an object of another class, so the class is checked before the cast.
	CmObject* object = castToCmObject (plugFactory->createWindow (context));
	return object && object->isKindOf (UWindow::classID ()) ? static_cast<UWindow*> (object) : nullptr;
}

bool UPlugWindowFactory::captureState (UWindow* window, FAttributes* state, CmObject* context)
{
	if (!isManaged (window, context))
		return false;
	return window->storeAttributes (state);
}

//------------------------------------------------------------------------------
UPlugWindowManager::UPlugWindowManager ()
: managerInterface (*this)
{
}

tresult UPlugWindowManager::queryInterface (const uint8* iid, void** obj)
{
	if (isPlugId (iid, IPlugWindowManager::iid))
	{
		// The interface is a member that forwards its counting to this object, so a reference to
		// either keeps both alive.
		addRef ();
		*obj = &managerInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

tresult UPlugWindowManager::registerFactory (IPlugWindowFactory* factory)
{
	// The window manager's list and this creation reference keep it until
	// unregisterFactory.
	new (std::nothrow) UPlugWindowFactory (factory);
	return kResultOk;
}

tresult UPlugWindowManager::unregisterFactory (IPlugWindowFactory* factory)
{
	if (!factory)
		return kResultFalse;
	UWindowManager* manager = UWindowManager::instance ();
	UWindowFactory* found = manager ? manager->findFactory (factory->getFactoryId ()) : nullptr;
	// Removal comes first; the creation reference from registerFactory keeps the wrapper valid
	// until the release below. An unknown id or a refused removal releases nothing.
	if (!found || !manager->removeFactory (found))
		return kResultFalse;
	found->release ();
	return kResultOk;
}
