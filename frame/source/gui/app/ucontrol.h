#pragma once
// UControl: the base of every interactive element, a view bound to a value
// that it shows and edits; UPlatformControl, a control shown by a native
// control of the platform instead of drawing itself.

#include "gui/app/uview.h"

class IValue;
class IPlatformControl;
struct UKeyCode;

// Offered by a value's owner that wants to hear of clicks on the value's
// controls (switches report theirs). Shares the owner's reference count.
class IValueClickHandler: public FUnknown
{
public:
	virtual void valueClicked (IValue* value, int32 modifiers) = 0;

	static const FUID iid;
};

// A control always has a value: the one bound (counted, the control is its
// dependent) or a private integer value from 0 to 100. Identity object,
// reference counted like every view; GUI thread only. The style word is the
// subclasses' to interpret.
class UControl: public UView
{
public:
	DECLARE_CMCLASS (UControl, UView)

	// A null value binds a new UIntValue (0, 100).
	UControl (const URect& frame, const char8* name, UValue* value, int32 style);
	// A private UIntValue (0, 100) that the control does not watch until
	// setValue binds a value.
	UControl ();
	// Bound to the same value.
	UControl (const UControl& other);
	~UControl () override;

	// Change messages of the value: 1 follows its enabled state and redraws;
	// 2 (the value goes) falls back to a private value.
	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" and "FocusHit"; 0 for the rest.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// The view's handling first; when no subview took the click, the pop-up
	// template.
	bool mouseDown (const UPoint& where) override;
	// Also true when the command attributes name a command with a key.
	bool hasTooltip () const override;
	// The handler's text ("GetToolTip"), else the command's with its keys
	// (" [!]" for a command without key), else the view's tooltip.
	void getTooltip (FString& text, const UPoint& where) override;
	// "commandCategory" and "commandName"; true when both are set.
	bool getCommand (FString& category, FString& commandName) override;
	// The value (or the one the window's controller maps it to) and a name
	// for it. The value is borrowed.
	bool getPlugValue (const UPoint& where, bool onlyWhenWanted, UValue*& result, FString& valueName) override;
	bool attachedToWindow (UView* parentView) override;
	// Reaches the value's enabled state.
	void setControlsEnabled (bool state) override;

	// Binds the value (a new reference) or, for null, a new private value.
	virtual void setValue (UValue* newValue);
	virtual void setDefaultLook (bool state);
	virtual bool hasDefaultLook () { return false; }
	virtual bool canBeDefaultControl () { return false; }
	virtual void setValueInt (int32 v);
	virtual int32 getValueInt ();
	virtual int32 getValueMin ();
	virtual void setValueMin (int32 v);
	virtual int32 getValueMax ();
	virtual void setValueMax (int32 v);
	virtual int32 constrainValue (int32 v);
	virtual void setStyle (int32 newStyle) { style = newStyle; }
	virtual int32 getStyle () { return style; }
	// The owner is not held.
	virtual void setValueOwner (FUnknown* owner, int32 tag);
	virtual void setValueTag (int32 tag);
	virtual int32 getValueTag ();
	virtual bool isInteractive () { return true; }
	virtual bool getShortcutKey (UKeyCode& /*key*/) { return false; }
	// Whether the value may join value groups (radio groups) and plug-value
	// mapping; display-only controls refuse.
	virtual bool canJoinGroup () { return true; }
	virtual bool setShortcutKey (const UKeyCode& /*key*/) { return false; }

	// Borrowed; never null.
	UValue* getValue () const { return value; }
	void setValueEnabled (bool state);
	bool isValueEnabled () const;
	// setStyle only when the word changes.
	void addStyle (int32 bits);
	void removeStyle (int32 bits);
	// "StdDefControl": set only for controls that can be the default control.
	void setDefaultControl (bool state);
	bool isDefaultControl () const;
	// An empty or null name removes the template and its controller. The
	// controller is not counted: it must outlive the control.
	void setPopupTemplate (const char8* templateName, FUnknown* controller);
	// Null when none is stored.
	const char8* getPopupTemplateName () const;
	// False when the value is disabled, no template is named, or the view
	// cannot be built.
	bool openPopupTemplate ();
	// Exactly the left button with exactly the keys of "Reset to Default
	// Value" in the "Controls" modifier set.
	bool isResetClick ();
	// The value's default as an edit on a reset click; false otherwise.
	bool resetToDefault ();
	// Tells an owner that offers IValueClickHandler.
	void reportValueClick ();
	// The nearest enclosing base view that takes the controller focus.
	bool takeAncestorControllerFocus ();

protected:
	// The wheel turned by distance: a step, or a move of the normalized
	// position by 1 % (0.2 % with Shift) per unit.
	bool wheel (double distance);
	// Stops depending on the value; releases it unless it is going away.
	void unbindValue (bool releaseIt);
	void bindPrivateValue ();

	UValue* value = nullptr;
	int32 style = 0;
};

// A control that a native control of the platform shows; the native control
// exists exactly while the control is attached to a window.
class UPlatformControl: public UControl
{
public:
	DECLARE_CMCLASS (UPlatformControl, UControl)

	UPlatformControl (const URect& frame, const char8* name, UValue* value, int32 style);
	UPlatformControl ();
	UPlatformControl (const UPlatformControl& other);
	~UPlatformControl () override;
	CmObject* clone () override;

	void objectChanged (CmObject* object, int32 message) override;
	// Drawn by the native control.
	bool draw (const URect& rect) override { return true; }
	bool invalidRect (const URect& rect) override;
	bool invalidAndRedraw (const URect& /*rect*/) override { return true; }
	bool setEnabled (bool enable) override;
	void focusGained () override;
	void focusLost () override;
	void setName (const char8* text) override;
	void setName16 (const char16* text) override;
	bool moved () override;
	bool sizeChanged (const URect& oldSize) override;
	void ancestorSizeChanged () override;
	bool removedFromWindow (UView* parentView) override;
	// False, and not attached, when no native control can be made.
	bool attachedToWindow (UView* parentView) override;

	// The native control follows the style word.
	void setStyle (int32 newStyle) override;

	// Borrowed; null while not attached.
	IPlatformControl* getNativeControl () const { return nativeControl; }

protected:
	// The platform's native control for this control at rect (window
	// coordinates); the caller receives the reference.
	virtual IPlatformControl* createNativeControl (const URect& rect);
	// The control's rect in window coordinates.
	URect getWindowRect ();
	void releaseNativeControl ();

	IPlatformControl* nativeControl = nullptr;
};
