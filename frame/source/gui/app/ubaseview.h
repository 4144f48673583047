#pragma once
// UBaseView: the view that the view builder makes for a window's content and
// that opens itself in a window. Its behaviour comes with the base views; the
// windows already recognise it by class.

#include "gui/app/uview.h"

class UBaseView: public UView
{
public:
	DECLARE_CMCLASS (UBaseView, UView)

	UBaseView () = default;
	UBaseView (const URect& frame, const char8* name) : UView (frame, name) {}
	~UBaseView () override;
};
