#pragma once
// UPluginController: the controller that the view builder is given while it
// builds views for a module, wrapping the module's own controller object.

#include "gui/app/fcontroller.h"

// Least version: the plug-in controller of plug-in values, commands, plug-in
// views, sub-controllers and state; only a module controller that offers the
// framework's IController is asked, and everything else goes to FController.
//
// Reference counted, GUI thread only. Holds one reference to the module's
// controller object.
class UPluginController: public FController
{
public:
	DECLARE_CMCLASS (UPluginController, FController)

	// The module's controller object may be null; context is not counted.
	UPluginController (FUnknown* plugController, void* context);
	~UPluginController () override;
	UPluginController (const UPluginController&) = delete;
	UPluginController& operator= (const UPluginController&) = delete;
	CmObject* clone () override { return nullptr; }

	IController* asController () { return static_cast<IController*> (this); }
	FUnknown* getPlugController () const { return plugController; }

	// IController: the module's answer when it has a controller interface.
	int32 notify (FMessage* message) override;
	UValue* getValue (const char8* name) override;
	CmObject* getObject (const char8* name) override;
	bool checkCondition (const char8* name) override;
	IController* getController (const char8* name) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	UView* processView (UView* view, UIViewElement* element) override;
	void viewCreated (UView* view, UIViewElement* element) override;

private:
	FUnknown* plugController;
	IController* moduleController = nullptr;  // of plugController, one reference
	void* context;
};
