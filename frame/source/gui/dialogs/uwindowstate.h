#pragma once
// UWindowState, what a window layout keeps of one window, and UWindowFactory,
// the creator of one kind of window that layouts capture and restore.

#include "base/fstring.h"
#include "collect/cmobject.h"

class FAttributes;
class FMemoryStream;
class String;
class UWindow;
class UWindowFactory;
class URect;

// The id of the factory that can make the window again and the window's own
// state as an attribute tree. Value object owned by its layout's states list;
// GUI thread only.
class UWindowState: public CmObject
{
public:
	DECLARE_CMCLASS (UWindowState, CmObject)

	// A null id gives an empty one.
	explicit UWindowState (const char8* factoryID = nullptr);
	// The id and a clone of the state tree; the raw data is not copied.
	UWindowState (const UWindowState& other);
	~UWindowState () override;

	// The old binary form: the id, an int32 length up to 0xFFFFF and that many
	// bytes. False when the length is missing or too large, or the bytes end
	// before it.
	bool readFromStream (CmObjectArchive& archive) override;
	// "Factory ID" and, when there is one, a clone of the state tree as "State".
	bool storeAttributes (FAttributes* attributes) override;
	// Shares the nested "State" tree; a missing one leaves no state.
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	// Empties (or makes) the state tree and lets the factory store the window.
	bool capture (UWindowFactory* factory, UWindow* window, CmObject* context);
	// False without a registered factory of the id or without a state tree.
	bool apply (UWindow* window);
	// The factory's window with the state applied; null as apply fails.
	UWindow* createWindow (CmObject* context);
	// The stored frame: false without a state, for a minimized window or
	// without "Position"; a missing "Size" gives 10 by 10.
	bool getWindowRect (URect& rect, String& factoryID);

	const FString& getFactoryID () const { return factoryID; }
	// Borrowed; null when the state has none.
	FAttributes* getState () const { return state; }
	// The bytes of the old binary form; empty otherwise.
	FMemoryStream& getRawData () const { return *rawData; }

	UWindowState& operator= (const UWindowState&) = delete;

private:
	FString factoryID;
	FMemoryStream* rawData;
	FAttributes* state = nullptr;
};

// The creator of one kind of window. Construction registers the factory with
// the window manager, whose list holds a reference; whoever made it takes it
// out with UWindowManager::removeFactory. The context is the manager's opaque
// object, handed on unchanged (may be null).
class UWindowFactory: public CmObject
{
public:
	DECLARE_FCLASS (UWindowFactory, CmObject)

	UWindowFactory ();
	~UWindowFactory () override;

	// Compared byte for byte; null takes the factory out of captures.
	virtual const char8* getFactoryID () = 0;
	virtual bool ownsWindow (UWindow* window) = 0;
	// Whether a layout of the context that lacks the window closes it.
	virtual bool isManaged (UWindow* window, CmObject* context) = 0;
	// A new window, or the existing one of a kind that exists once; null by
	// default. The window is not counted for the caller: once shown, the
	// desktop keeps it.
	virtual UWindow* createWindow (CmObject* context);
	// createWindow, then applyState on it; null when there is no window.
	virtual UWindow* restoreWindow (FAttributes* state, CmObject* context);
	// Restores the window's placement from the state in one step and shows it.
	virtual bool applyState (UWindow* window, FAttributes* state);
	// The window's own attribute form.
	virtual bool captureState (UWindow* window, FAttributes* state, CmObject* context);
};
