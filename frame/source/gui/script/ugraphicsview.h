#pragma once
// UGraphicsView: a view whose drawing a script of the view description
// performs.

#include "gui/app/uview.h"

class UIScript;

// Reference counted like every view; GUI thread only. Holds one reference on
// its script.
class UGraphicsView: public UView
{
public:
	DECLARE_CMCLASS (UGraphicsView, UView)

	// The script may be null: the view then draws only its subviews.
	UGraphicsView (const URect& frame, const char8* name, UIScript* script);
	~UGraphicsView () override;

	UGraphicsView (const UGraphicsView&) = delete;
	UGraphicsView& operator= (const UGraphicsView&) = delete;

	// Nothing clones it: a copy would share the script.
	CmObject* clone () override { return nullptr; }
	// Runs the script, then draws as a view.
	bool passRectToSubviews (const URect& rect) override;

	// Borrowed.
	UIScript* getScript () const { return script; }

private:
	UIScript* script;
};
