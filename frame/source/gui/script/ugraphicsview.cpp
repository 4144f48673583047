/*
 * Runs the view's script whenever a rectangle is passed to the subviews.
 */
#include "gui/script/ugraphicsview.h"

#include "base/fclassregistry.h"
#include "gui/script/uiscript.h"

MetaClass UGraphicsView::metaClass ("UGraphicsView", nullptr, nullptr, &UView::metaClass);

UGraphicsView::UGraphicsView (const URect& frame, const char8* name, UIScript* script)
: UView (frame, name)
, script (script)
{
	if (script)
		script->addRef ();
}

UGraphicsView::~UGraphicsView ()
{
	if (script)
		script->release ();
}

bool UGraphicsView::passRectToSubviews (const URect& rect)
{
	// The script goes first, so subviews draw over its output.
	if (script)
		script->runOnView (this);
	return UView::passRectToSubviews (rect);
}
