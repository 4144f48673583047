#pragma once
// UIWizardComponent: the view builder offered to modules through COM-style
// interfaces. Each object owns a private builder, so that a module's
// templates never mix with the program's description.

#include "base/fobject.h"
#include "gui/app/uwindow.h"

class CmLinkedList;
class IColorGroupHandler;
class INativePlugView;
class UIWizard;
class UPluginController;

// The window's close listener, which the component registers with the
// windows it opens.
using IWindowClosedListener = IWindowListener;

// The builder. Results: 0 success, 1 failure, 0x80070057 a bad argument.
// "controller" is the module's own controller object (may be null), wrapped
// for the builder for the length of the call.
class IUIWizardService: public FUnknown
{
public:
	// A native path (FNPath), else 0x80070057.
	virtual tresult loadSkin (FUnknown* path) = 0;
	virtual tresult loadDescriptionResource (void* module, const char8* name) = 0;
	virtual tresult loadSkinPackage (void* module, const char8* name) = 0;
	// Always 0.
	virtual tresult addDescriptionText (const char8* text) = 0;
	virtual tresult runDialog (const char8* templateName, FUnknown* controller) = 0;
	// The window's interface goes to window (when given); untouched on failure.
	virtual tresult openFloatingWindow (const char8* templateName, FUnknown* controller, IWindow** window) = 0;
	virtual tresult openModalWindow (const char8* templateName, FUnknown* controller, IWindow** window) = 0;
	// The view (one reference for the caller), or null also on failure.
	virtual tresult createView (const char8* templateName, FUnknown* controller, FUnknown** view) = 0;
	// The image with a reference for the caller; untouched when there is none.
	virtual tresult getBitmap (const char8* name, FUnknown** image) = 0;
	virtual tresult createPlugViewObsolete (const char8* templateName, FUnknown* controller, FUnknown** view) = 0;
	virtual tresult createPlugView (const char8* templateName, FUnknown* controller, INativePlugView** view) = 0;
	virtual tresult openPopup (const char8* templateName, FUnknown* controller, bool running, IWindow** window) = 0;
	virtual tresult openPopupWithTimeout (const char8* templateName, FUnknown* controller, int32 milliseconds,
	                                      IWindow** window) = 0;

	// The first of the component's class IDs.
	static const FUID iid;
};

class IUIColorTransformService: public FUnknown
{
public:
	// Recolours the description by the transforms; 0.
	virtual tresult applyColorTransforms (IColorGroupHandler* transforms) = 0;
	// Not supported: 1, the out argument cleared.
	virtual tresult reserved1 (FUnknown** out) = 0;
	// Not supported: 1.
	virtual tresult reserved2 (void* argument) = 0;

	static const FUID iid;
};

class IUIColorService: public FUnknown
{
public:
	// The first "color" element of the name: its colour as 0xAARRGGBB and its
	// group word; 1 when there is none.
	virtual tresult getColorAndGroup (const char8* name, uint32& argb, uint32& group) = 0;
	// The description's colour of the name as 0xAARRGGBB; 1 when there is none.
	virtual tresult getColor (const char8* name, uint32& argb) = 0;

	// The COM IUnknown identifier, as the modules ask for it.
	static const FUID iid;
};

// Reference counted, GUI thread only. Answers the class-name operations of
// FObject. Windows it opened stay in its list until they close; destroying
// the object closes those still open.
class UIWizardComponent: public FObject,
                         public IUIWizardService,
                         public IWindowClosedListener,
                         public IUIColorTransformService,
                         public IUIColorService
{
public:
	// The class factory's four class IDs, in memory order.
	static const FUID classIDs[4];

	UIWizardComponent ();
	~UIWizardComponent () override;
	UIWizardComponent (const UIWizardComponent&) = delete;
	UIWizardComponent& operator= (const UIWizardComponent&) = delete;

	// The all-zero ID: the private wizard; a class ID: IUIWizardService; then
	// the colour services; then FObject's answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IUIWizardService
	tresult loadSkin (FUnknown* path) override;
	tresult loadDescriptionResource (void* module, const char8* name) override;
	tresult loadSkinPackage (void* module, const char8* name) override;
	tresult addDescriptionText (const char8* text) override;
	tresult runDialog (const char8* templateName, FUnknown* controller) override;
	tresult openFloatingWindow (const char8* templateName, FUnknown* controller, IWindow** window) override;
	tresult openModalWindow (const char8* templateName, FUnknown* controller, IWindow** window) override;
	tresult createView (const char8* templateName, FUnknown* controller, FUnknown** view) override;
	tresult getBitmap (const char8* name, FUnknown** image) override;
	tresult createPlugViewObsolete (const char8* templateName, FUnknown* controller, FUnknown** view) override;
	tresult createPlugView (const char8* templateName, FUnknown* controller, INativePlugView** view) override;
	tresult openPopup (const char8* templateName, FUnknown* controller, bool running, IWindow** window) override;
	tresult openPopupWithTimeout (const char8* templateName, FUnknown* controller, int32 milliseconds,
	                              IWindow** window) override;

	// IWindowClosedListener: the window leaves the list.
	void windowClosed (IWindow* window) override;

	// IUIColorTransformService
	tresult applyColorTransforms (IColorGroupHandler* transforms) override;
	tresult reserved1 (FUnknown** out) override;
	tresult reserved2 (void* argument) override;

	// IUIColorService
	tresult getColorAndGroup (const char8* name, uint32& argb, uint32& group) override;
	tresult getColor (const char8* name, uint32& argb) override;

	// Builds the template and opens it in a new window of the kind; 1 without
	// a view.
	tresult openTemplateWindow (const char8* templateName, FUnknown* controller, int32 windowKind,
	                            IWindow** window, UWindow** opened = nullptr);

	UIWizard* getWizard () const { return wizard; }
	int32 countWindows () const;

private:
	// A load with the reset-scheme bit cleared, which is set again afterwards;
	// the validation alert when it fails.
	tresult finishLoad (bool loaded);

	UIWizard* wizard;
	CmLinkedList* windows;  // plain pointers
};
