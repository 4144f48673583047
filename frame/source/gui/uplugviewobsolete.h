#pragma once
// UPlugViewObsolete: a host view that shows a plug-in view of the earlier
// generation in a native child window of its own class
// ("UPlugViewWindowClassOld"), driven by the host's idle pass. Calls into
// these plug-ins are not guarded.

#include "gui/app/uview.h"
#include "gui/uplugininterfaces.h"

#include <windows.h>

// Reference counted, GUI thread only. Owns one reference to the old plug view
// (taken over from the creator).
class UPlugViewObsolete: public UView
{
public:
	DECLARE_CMCLASS (UPlugViewObsolete, UView)

	// Takes over the caller's reference to plugView (may be null).
	UPlugViewObsolete (const URect& frame, const char8* name, INativePlugViewOld* plugView);
	// Shares the plug view (with a reference of its own); no native window
	// until it is attached.
	UPlugViewObsolete (const UPlugViewObsolete& other);
	~UPlugViewObsolete () override;
	UPlugViewObsolete& operator= (const UPlugViewObsolete&) = delete;

	// FUnknown: INativePlugFrameOld gives the frame part.
	tresult queryInterface (const uint8* iid, void** obj) override;
	// "Idle" and "Wheel" (with "Distance").
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	// Nothing while the view grows its window on the plug-in's request.
	bool setFrame (const URect& rect, bool redraw = true) override;
	bool sizeChanged (const URect& oldSize) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;

	INativePlugViewOld* getPlugView () const { return plugView; }
	HWND getNativeWindow () const { return nativeWindow; }
	INativePlugFrameOld* asPlugFrame () { return &plugFrame; }

	// The host view for an old plug view: the host's own view when it is a
	// UHostPlugViewObsolete of this process (which is released), else a new
	// UPlugViewObsolete. Takes over the caller's reference.
	static UView* createViewForOldPlugView (INativePlugViewOld* plugView);

	// The window procedure of "UPlugViewWindowClassOld".
	static LRESULT CALLBACK windowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
	class PlugFrame final: public INativePlugFrameOld
	{
	public:
		explicit PlugFrame (UPlugViewObsolete& owner) : owner (owner) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
		uint32 addRef () override { return owner.addRef (); }
		uint32 release () override { return owner.release (); }
		tresult requestResize (INativePlugViewOld* view, int32* rect) override;

	private:
		UPlugViewObsolete& owner;
	};

	// The extension interface when the plug view offers it; no reference kept.
	INativePlugViewOld2* extension ();

	PlugFrame plugFrame {*this};
	INativePlugViewOld* plugView;
	HWND nativeWindow = nullptr;
	bool resizing = false;
};
