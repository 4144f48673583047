#pragma once
// UPluginController: the controller the view builder uses while it builds a
// plug-in's views. It finds values by name (asking the plug-in for those it
// does not know), passes commands, "Apply" and selection messages to the
// plug-in, has the plug-in create its own views, finds sub-controllers and
// the plug-in's preset controller, and stores and restores the plug-in's
// state. What it cannot resolve goes to a parent controller of the host.
// UPlugFileSys reads a plug-in's resources through its file access;
// UPlugElementAttributes shows a plug-in a view-description element;
// createPluginView builds a plug-in's whole view.

#include "collect/cmlinkedlist.h"
#include "gui/app/fcontroller.h"
#include "gui/uplugininterfaces.h"
#include "storage/ffilesystem.h"
#include "storage/upresetlistvalue.h"

class CmDictionary;
class UIDescriptionElement;
class UPresetController;
class UPluginValue;

// Reference counted, GUI thread only. Holds one reference to the plug-in's
// controller object and to the parent; owns its values, sub-controllers and
// preset controller, all made on first request.
class UPluginController: public FController
{
public:
	DECLARE_CMCLASS (UPluginController, FController)

	// plugController may be null; it gains a reference. context is not counted.
	UPluginController (FUnknown* plugController, void* context);
	// Shares the plug-in object, values, parent, presets and sub-controllers.
	UPluginController (const UPluginController& other);
	~UPluginController () override;
	UPluginController& operator= (const UPluginController&) = delete;

	// FUnknown: IPlugStateAccess, then what FController answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FController::addRef (); }
	uint32 release () override { return FController::release (); }
	// "Interpret", "CanInterpret", "Apply", "modal apply", "Selection
	// Changed"; else the parent's answer. 1 handled, -1 failed, 0 not handled.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// IController. Borrowed answers; values stay in the controller's list.
	UValue* getValue (const char8* name) override;
	IController* getController (const char8* name) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	// True when the plug-in's command (or view factory) executed the argument.
	bool execute (FUnknown* argument);

	// Keeps parent with a reference, releasing the previous one.
	void setParent (IController* parent);
	IController* getParent () const { return parent; }
	FUnknown* getPlugController () const { return plugController; }
	IPlugStateAccess* asStateAccess () { return &stateAccess; }
	int32 countValues () const { return values.getCount (); }

private:
	// Not counted: a preset value holds it as its context, and the controller
	// holds the preset value.
	class StateAccess final: public IPlugStateAccess
	{
	public:
		explicit StateAccess (UPluginController& owner) : owner (owner) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
		uint32 addRef () override { return 1; }
		uint32 release () override { return 1; }
		CmObject* getState () override;
		bool setState (CmObject* object) override;

	private:
		UPluginController& owner;
	};

	// The plug-in controller's interface with a reference, or null.
	template <class Interface>
	Interface* plugInterface () const;

	StateAccess stateAccess {*this};
	FUnknown* plugController;
	void* context;
	CmLinkedList values;  // UPluginValue, not counted
	bool ownsValues = true;  // false for a copy
	IController* parent = nullptr;
	UPresetController* presetController = nullptr;
	CmDictionary* subControllers = nullptr;
};

// A read-only file system over a plug-in's file access: every file is read
// whole into memory. Takes over the caller's reference to the file access.
class UPlugFileSys: public FFileSystem
{
public:
	DECLARE_CMCLASS (UPlugFileSys, FFileSystem)

	explicit UPlugFileSys (IPlugFileAccess* fileAccess);
	UPlugFileSys (const UPlugFileSys& other);
	~UPlugFileSys () override;
	UPlugFileSys& operator= (const UPlugFileSys&) = delete;

	CmObject* clone () override;
	// Modes of bits 1 and 4 only; null when the plug-in cannot read the file.
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	// Frees the block of a stream that openStream made.
	bool closeStream (FStream* stream) override;
	// True for every path.
	bool exists (FPath* path) override;
	int64 getSize (FStream* stream) override;
	int64 getFileSize (FPath* path) override;

private:
	IPlugFileAccess* fileAccess;
};

// A view-description element as a plug-in sees it. Starts with one
// reference and destroys itself at the last release; texts stay valid while
// it lives.
class UPlugElementAttributes final: public IPlugElementAttributes
{
public:
	explicit UPlugElementAttributes (UIDescriptionElement* element);
	~UPlugElementAttributes () override;
	UPlugElementAttributes (const UPlugElementAttributes&) = delete;
	UPlugElementAttributes& operator= (const UPlugElementAttributes&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	const char8* getName () override;
	const char8* getTitle () override;
	const char8* getTooltip () override;
	const char8* getAttribute (const char8* key) override;
	int32 getAttributeOr (const char8* key, int32 defaultValue) override;
	int32 countProperties () override;
	const char8* getPropertyName (int32 index) override;
	const char8* getPropertyValue (int32 index) override;
	const char8* findProperty (const char8* name) override;
	int32 findPropertyInt (const char8* name, int32 defaultValue) override;
	bool findPropertyBool (const char8* name, bool defaultValue) override;

private:
	CmArray* attributeList ();

	int32 refCount = 1;
	UIDescriptionElement* element;  // not counted
	CmArray* attributes = nullptr;  // written on first request
	String name;
	String title;
	String tooltip;
};

// The plug-in's view named name, built from the description text it
// supplies, with a new reference for the caller; null when it offers no view.
// parent becomes the parent of the plug-in's controller.
UView* createPluginView (FUnknown* plugIn, const char8* name, IController* parent);
