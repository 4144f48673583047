#pragma once
// UPlugView: a view that shows a plug-in's own view, reached through the
// plug-in's INativePlugView: whether the plug-in's view can be resized.
// Least version: the hosting of plug-in views, of which only what windows ask
// is built.

#include "base/funknown.h"
#include "gui/app/uview.h"

class INativePlugFrame;

// Rects are four int32 (left, top, right, bottom); answers are result codes,
// 0 meaning yes or done.
class INativePlugView: public FUnknown
{
public:
	virtual tresult supportsWindowType (const char8* type) = 0;
	virtual tresult attachToParent (void* parent, const char8* type) = 0;
	virtual tresult detach () = 0;
	virtual tresult wheel (float distance) = 0;
	virtual tresult keyDown (char16 character, int16 keyCode, int16 modifiers) = 0;
	virtual tresult keyUp (char16 character, int16 keyCode, int16 modifiers) = 0;
	virtual tresult getExtent (int32* rect) = 0;
	virtual tresult setExtent (int32* rect) = 0;
	virtual tresult setFocused (bool state) = 0;
	virtual tresult setHostFrame (INativePlugFrame* frame) = 0;
	// 0 when the view can be resized.
	virtual tresult isResizable () = 0;
	virtual tresult constrainExtent (int32* rect) = 0;

	static const FUID iid;
};

class UPlugView: public UView
{
public:
	DECLARE_FCLASS (UPlugView, UView)

	// Retains the plug-in's view (may be null).
	UPlugView (const URect& frame, INativePlugView* plugView);
	~UPlugView () override;
	UPlugView (const UPlugView&) = delete;
	UPlugView& operator= (const UPlugView&) = delete;

	INativePlugView* getPlugView () const { return plugView; }
	// The plug-in's answer to the resize query; false without a plug-in.
	bool canResize () const;

	// True when a plug-in view inside view (or view itself) can be resized.
	static bool containsResizable (UView* view);

private:
	INativePlugView* plugView;
};
