#pragma once
// The window factories of plug-ins: a plug-in creates a UPlugWindowManager
// through the class registry and hands it its IPlugWindowFactory, which the
// host wraps in a UPlugWindowFactory so that window layouts include the
// plug-in's windows.

#include "gui/dialogs/uwindowstate.h"
#include "gui/uplugininterfaces.h"

// A window factory that asks a plug-in's factory. Lives in the window
// manager's list from registerFactory to unregisterFactory.
class UPlugWindowFactory: public UWindowFactory
{
public:
	DECLARE_CMCLASS (UPlugWindowFactory, UWindowFactory)

	// Adds a reference to the plug factory; registers with the window manager.
	explicit UPlugWindowFactory (IPlugWindowFactory* plugFactory);
	~UPlugWindowFactory () override;

	CmObject* clone () override;

	// The plug factory's id.
	const char8* getFactoryID () override;
	// Whether the window's name equals the factory id, case-sensitive.
	bool ownsWindow (UWindow* window) override;
	// Whether the plug factory's prepareWindow answers 0 for the window.
	bool isManaged (UWindow* window, CmObject* context) override;
	// The plug factory's window when it is a framework window; else null.
	UWindow* createWindow (CmObject* context) override;
	// Stores the window only when the plug factory prepared it.
	bool captureState (UWindow* window, FAttributes* state, CmObject* context) override;

	IPlugWindowFactory* getPlugFactory () const { return plugFactory; }

private:
	IPlugWindowFactory* plugFactory;
};

// The plug-in's side of the window manager; holds nothing.
class UPlugWindowManager: public CmObject
{
public:
	DECLARE_CMCLASS (UPlugWindowManager, CmObject)

	UPlugWindowManager ();

	tresult queryInterface (const uint8* iid, void** obj) override;

	IPlugWindowManager* getInterface () { return &managerInterface; }

	tresult registerFactory (IPlugWindowFactory* factory);
	tresult unregisterFactory (IPlugWindowFactory* factory);

private:
	class Interface: public IPlugWindowManager
	{
	public:
		explicit Interface (UPlugWindowManager& manager) : manager (manager) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return manager.queryInterface (iid, obj); }
		uint32 addRef () override { return manager.addRef (); }
		uint32 release () override { return manager.release (); }
		tresult registerFactory (IPlugWindowFactory* factory) override { return manager.registerFactory (factory); }
		tresult unregisterFactory (IPlugWindowFactory* factory) override
		{
			return manager.unregisterFactory (factory);
		}

	private:
		UPlugWindowManager& manager;
	};

	Interface managerInterface;
};
