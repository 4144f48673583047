#pragma once
// UHostPlugView and UHostPlugViewObsolete: views built from the host's own
// view descriptions, offered to a module as plug-in views.

#include "gui/uplugview.h"

class UView;

// Least version: the host side of plug-in views, which places the view in the
// module's native window; only the view, its extent and its resizable flag
// are built, and attaching to a native parent answers kNotImplemented.
//
// Reference counted, GUI thread only. Holds one reference to the view.
class UHostPlugView: public FObject, public INativePlugView
{
public:
	DECLARE_FCLASS (UHostPlugView, FObject)

	explicit UHostPlugView (UView* view);
	~UHostPlugView () override;
	UHostPlugView (const UHostPlugView&) = delete;
	UHostPlugView& operator= (const UHostPlugView&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// INativePlugView
	tresult supportsWindowType (const char8* type) override;
	tresult attachToParent (void* parent, const char8* type) override;
	tresult detach () override;
	tresult wheel (float distance) override;
	tresult keyDown (char16 character, int16 keyCode, int16 modifiers) override;
	tresult keyUp (char16 character, int16 keyCode, int16 modifiers) override;
	tresult getExtent (int32* rect) override;
	tresult setExtent (int32* rect) override;
	tresult setFocused (bool state) override;
	tresult setHostFrame (INativePlugFrame* frame) override;
	tresult isResizable () override;
	tresult constrainExtent (int32* rect) override;

	UView* getView () const { return view; }
	void setResizable (bool state) { resizable = state; }

private:
	UView* view;
	bool resizable = false;
};

// Least version: the old host side of embedded plug-in views; only the view
// it holds is built.
class UHostPlugViewObsolete: public FObject
{
public:
	DECLARE_FCLASS (UHostPlugViewObsolete, FObject)

	explicit UHostPlugViewObsolete (UView* view);
	~UHostPlugViewObsolete () override;
	UHostPlugViewObsolete (const UHostPlugViewObsolete&) = delete;
	UHostPlugViewObsolete& operator= (const UHostPlugViewObsolete&) = delete;

	UView* getView () const { return view; }

private:
	UView* view;
};
