#pragma once
// UPlugView: a host view that shows a plug-in's own view in the native child
// window "Plugin View" placed over the view's area, passing it size changes,
// focus, keys and the wheel. The plug-in asks for a new size through the
// view's INativePlugFrame.

#include "gui/app/uview.h"
#include "gui/uplugininterfaces.h"

class FComponentDescription;
class IPlatformPlugView;

// Every call into the plug-in is guarded: an exception the plug-in raises is
// caught, named in an alert when a description is set, and the operation
// ends as it would have without the plug-in's answer.
//
// Reference counted, GUI thread only. Owns one reference to the plug view
// (taken over from the creator) and, while in a window, to the native holder.
class UPlugView: public UView
{
public:
	DECLARE_CMCLASS (UPlugView, UView)

	// Takes over the caller's reference to plugView (may be null).
	UPlugView (const URect& frame, const char8* name, INativePlugView* plugView);
	// Shares the plug view, holder and description, with references of its own.
	UPlugView (const UPlugView& other);
	~UPlugView () override;
	UPlugView& operator= (const UPlugView&) = delete;

	// FUnknown: INativePlugFrame gives the frame part, else what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	// "Wheel" with "Distance" (0.0 without): 1 when the plug view handled it.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	bool moved () override;
	bool sizeChanged (const URect& oldSize) override;
	// While the user drags a window edge: true when the size stays as asked.
	bool constrainSize (URect& rect) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;

	// Asks the controllers of the enclosing base views and windows, nearest
	// first, for IPlugViewRequestHandler; true when one handled the request.
	bool forwardRequest (int32 request, int32 argument, void* data, void* result);

	// Names the plug-in in the exception alert; not counted.
	void setDescription (FComponentDescription* newDescription) { description = newDescription; }
	INativePlugView* getPlugView () const { return plugView; }
	IPlatformPlugView* getNativeHolder () const { return nativeHolder; }
	INativePlugFrame* asPlugFrame () { return &plugFrame; }
	// The plug-in's answer to the resize query; false without a plug-in.
	bool canResize ();

	// The host view that shows plugView, or null: the host's own view when
	// plugView is a UHostPlugView of this process (taken out of it, and it
	// is released), else a new UPlugView when the plug view supports "HWND".
	// Takes over the caller's reference to plugView when a view is answered.
	static UView* createViewForPlugView (INativePlugView* plugView);
	// True when a plug-in view inside view (or view itself) can be resized.
	static bool containsResizable (UView* view);
	// The view's frame in the coordinates of its window.
	static URect frameInWindow (const UView* view);

private:
	class PlugFrame final: public INativePlugFrame
	{
	public:
		explicit PlugFrame (UPlugView& owner) : owner (owner) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return owner.queryInterface (iid, obj); }
		uint32 addRef () override { return owner.addRef (); }
		uint32 release () override { return owner.release (); }
		tresult requestResize (INativePlugView* view, int32* rect) override;

	private:
		UPlugView& owner;
	};

	// Runs the call into the plug-in; false when it raised an exception.
	template <class Call>
	bool guarded (Call call);
	void placeHolder ();

	PlugFrame plugFrame {*this};
	INativePlugView* plugView;
	IPlatformPlugView* nativeHolder = nullptr;
	FComponentDescription* description = nullptr;
};
