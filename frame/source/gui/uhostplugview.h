#pragma once
// UHostPlugView and UHostPlugViewObsolete: views built from the host's own
// view descriptions, offered to a plug-in as plug views of either generation,
// so that the plug-in can place host-made controls into its native window.

#include "collect/cmobject.h"
#include "gui/uplugininterfaces.h"

class UChildWindow;
class UView;

// What host-made plug views of both generations hold: the host view and,
// while attached, the child window inside the plug-in's parent window that
// shows it. Copies add references of their own.
class UHostPlugViewPart
{
public:
	// Takes over the caller's reference to view.
	explicit UHostPlugViewPart (UView* view) : hostView (view) {}
	UHostPlugViewPart (const UHostPlugViewPart& other);
	~UHostPlugViewPart ();
	UHostPlugViewPart& operator= (const UHostPlugViewPart&) = delete;

	// 0x80004005 when attached already, or without a view.
	tresult attach (void* parent);
	// 0x80004005 when not attached.
	tresult detach ();
	// The window's frame, or the view's when not attached, at the origin.
	tresult getExtent (int32* rect) const;
	tresult setExtent (const int32* rect);
	UView* takeView ();

	UChildWindow* childWindow = nullptr;
	UView* hostView;
};

// Starts with one reference, which is handed to the plug-in; the plug-in's
// last release destroys it, releasing the host view and the host frame.
// GUI thread only.
class UHostPlugView: public CmObject, public INativePlugView
{
public:
	DECLARE_CMCLASS (UHostPlugView, CmObject)

	// Takes over the caller's reference to view.
	explicit UHostPlugView (UView* view);
	// Shares the view, window and frame, with references of its own.
	UHostPlugView (const UHostPlugView& other);
	~UHostPlugView () override;
	UHostPlugView& operator= (const UHostPlugView&) = delete;

	// FUnknown: INativePlugView, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	CmObject* clone () override;
	// 1 without a host frame; else the frame's answer for this plug view.
	virtual tresult requestResize (int32* rect);

	// INativePlugView: 0x80004005 when not attached (or without a view),
	// 0x80070057 for a null rect.
	tresult supportsWindowType (const char8* type) override;
	tresult attachToParent (void* parent, const char8* type) override;
	tresult detach () override;
	tresult wheel (float distance) override;
	tresult keyDown (char16 character, int32 keyCode, int32 modifiers) override;
	tresult keyUp (char16 character, int32 keyCode, int32 modifiers) override;
	tresult getExtent (int32* rect) override;
	tresult setExtent (int32* rect) override;
	tresult setFocused (bool state) override;
	tresult setHostFrame (INativePlugFrame* frame) override;
	tresult isResizable () override;
	tresult constrainExtent (int32* rect) override;

	UView* getView () const { return part.hostView; }
	UChildWindow* getChildWindow () const { return part.childWindow; }
	// Set for views built from a template with a size limit.
	void setResizable (bool state) { resizable = state; }
	// Hands the view with this object's reference to the caller; it holds
	// none afterwards.
	UView* takeView () { return part.takeView (); }

	// The object when the plug view is a UHostPlugView of this process, else
	// null; no reference added.
	static UHostPlugView* fromPlugView (FUnknown* plugView);

private:
	tresult key (char16 character, int32 keyCode, int32 modifiers, bool down);

	UHostPlugViewPart part;
	INativePlugFrame* hostFrame = nullptr;
	bool resizable = false;
};

// The same for plug-ins of the earlier generation: answers both old view
// identifiers with its INativePlugViewOld2 part.
class UHostPlugViewObsolete: public CmObject, public INativePlugViewOld2
{
public:
	DECLARE_CMCLASS (UHostPlugViewObsolete, CmObject)

	// Takes over the caller's reference to view.
	explicit UHostPlugViewObsolete (UView* view);
	UHostPlugViewObsolete (const UHostPlugViewObsolete& other);
	~UHostPlugViewObsolete () override;
	UHostPlugViewObsolete& operator= (const UHostPlugViewObsolete&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	CmObject* clone () override;

	tresult attachToParent (void* parent) override;
	tresult detach () override;
	tresult idle () override { return kResultOk; }
	tresult wheel (float) override { return kResultOk; }
	tresult keyDown (int32 character, int32 keyCode, int32 modifiers) override;
	tresult setExtent (int32* rect) override;
	tresult setFocused (bool state) override;
	tresult getExtent (int32* rect) override;
	tresult setHostFrame (INativePlugFrameOld* frame) override;
	tresult keyUp (int32 character, int32 keyCode, int32 modifiers) override;

	UView* getView () const { return part.hostView; }
	UChildWindow* getChildWindow () const { return part.childWindow; }
	UView* takeView () { return part.takeView (); }

	static UHostPlugViewObsolete* fromPlugView (FUnknown* plugView);

private:
	tresult key (int32 character, int32 keyCode, int32 modifiers, bool down);

	UHostPlugViewPart part;
	INativePlugFrameOld* hostFrame = nullptr;
};
