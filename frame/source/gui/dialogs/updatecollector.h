#pragma once
// UpdateCollector: a scope in which a view's window collects its updates, so
// that several changes are drawn once, when the outermost scope ends.

#include "base/ftypes.h"

class UView;
class UWindow;

// A plain object on the stack; the window must outlive it.
class UpdateCollector
{
public:
	// Nothing for null or a view in no window; invalidate marks the whole
	// view for the redraw.
	UpdateCollector (UView* view, bool invalidate);
	// Restores the window's collecting state; a window that was not
	// collecting applies the changes and redraws at once.
	~UpdateCollector ();

	UpdateCollector (const UpdateCollector&) = delete;
	UpdateCollector& operator= (const UpdateCollector&) = delete;

private:
	bool wasCollecting = false;
	UWindow* window = nullptr;
};
