#pragma once
// UWindowComposerController and UWindowComposerView: a window's content
// composed from named view templates, one centre part and parts docked at
// its sides, on a UWindowComposerDescription. The controller owns the on/off
// values of the optional parts, answers the check boxes of the built-in
// template "WindowComposer" and keeps the user's choice in the settings.

#include "base/ipersistentstate.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uview.h"

class FAttributes;
class UValue;
class UWindowComposerDescription;
class UWindowComposerItem;

// Reference counted; GUI thread only. Holds the description; the context
// controller is not counted (it usually holds this controller).
class UWindowComposerController: public FController, public IPersistentState
{
public:
	DECLARE_CMCLASS (UWindowComposerController, FController)

	// Makes the values, restores the stored choice and registers with the
	// context as "window-composer".
	UWindowComposerController (UWindowComposerDescription* description, IController* context);
	// Stores the choice, then drops the values and the description.
	~UWindowComposerController () override;

	// FUnknown: IPersistentState, then what FController answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FController::addRef (); }
	uint32 release () override { return FController::release (); }
	CmObject* clone () override;

	// IController: the values by name; a condition holds for a value's name.
	UValue* getValue (const char8* name) override;
	bool testCondition (const char8* name) override;
	int32 notify (FMessage* message) override;

	// IPersistentState
	tresult reserved () override { return kNotImplemented; }
	tresult storeState (FUnknown* attributes) override;
	tresult restoreState (FUnknown* attributes) override;

	// A show value switched on switches off the others of its exclusive group.
	void objectChanged (CmObject* object, int32 message) override;

	UWindowComposerDescription* getDescription () const { return description; }
	IController* getContext () const { return context; }
	// Borrowed; null when the item has no value.
	UValue* getShowValue (UWindowComposerItem* item);
	UValueContainer* getValues () const { return values; }

	// The style word handed to the extensible view of the item.
	static uint32 getExtensibleStyle (const UWindowComposerItem& item);

	UWindowComposerController (const UWindowComposerController&) = delete;
	UWindowComposerController& operator= (const UWindowComposerController&) = delete;

	static constexpr const char8* kTemplateName = "WindowComposer";

private:
	void createValues ();
	void storeInto (FAttributes& attributes);
	void restoreFrom (FAttributes& attributes);

	UWindowComposerDescription* description;  // counted
	IController* context;                     // not counted
	UValueContainer* values;                  // counted
};

// Builds the composition once, the first time it is attached to a window.
// Reference counted like every view; holds its controller.
class UWindowComposerView: public UView
{
public:
	DECLARE_CMCLASS (UWindowComposerView, UView)

	UWindowComposerView (UWindowComposerController* controller, const URect& size);
	// Shares the controller.
	UWindowComposerView (const UWindowComposerView& other);
	~UWindowComposerView () override;

	CmObject* clone () override;
	bool attachedToWindow (UView* parent) override;

	UWindowComposerController* getController () const { return controller; }

	UWindowComposerView& operator= (const UWindowComposerView&) = delete;

private:
	void build ();

	UWindowComposerController* controller;  // counted
	uint32 flags = 0;
};
