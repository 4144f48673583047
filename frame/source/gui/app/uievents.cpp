/*
 * Runs small executors, an animation or a GUI script, in answer to mouse and switch events on
 * views. UIEventCollection finds a view's UIEventTable, and the table picks the executor for the
 * event kind and remembers it as current. An animation that ends reports through objectChanged and
 * done, which clears current again. The reference to an executor is handed down through
 * setExecutor, and each refusal on the way releases it. Views, bitmaps and the hover pointers are
 * borrowed, so removeView has to be called before a view dies.
 */
#include "gui/app/uievents.h"

#include "gui/app/udesktop.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ugeometry.h"
#include "gui/script/uiscript.h"

// ---- UIEventHandler -------------------------------------------------------------------------------------------

void UIEventHandler::done ()
{
	if (owner)
		owner->clearCurrent ();
}

// ---- UAnimationExecutor ---------------------------------------------------------------------------------------

UAnimationExecutor::UAnimationExecutor (UAnimation* animation, UAnimatedBitmap* bitmap)
: animation (animation)
, bitmap (bitmap)
{
	// Registers for the change messages that arrive in objectChanged; without them the executor
	// would stay current after its animation ended.
	if (animation)
		animation->addDependent (this);
}

UAnimationExecutor::UAnimationExecutor (const UAnimationExecutor& other)
: UIEventHandler (other)
, animation (other.animation)
, bitmap (other.bitmap)
{
	if (animation)
	{
		// The destructor releases one reference per executor, so a copy needs its own; the other
		// constructor gets its reference from the caller.
		animation->addRef ();
		animation->addDependent (this);
	}
}

UAnimationExecutor::~UAnimationExecutor ()
{
	if (animation)
	{
		// Unregisters while the reference still keeps the animation alive.
		animation->removeDependent (this);
		animation->release ();
	}
}

void UAnimationExecutor::execute ()
{
	// Without an animation nothing is played, yet the table still counts this executor as current.
	if (!animation)
		return;
	animation->start ();
	// The bitmap draws the animation's frames from now on.
	if (bitmap)
		bitmap->setDrawOverride (animation);
}

void UAnimationExecutor::finish (bool immediately)
{
	if (!animation)
		return;
	// stop ends the animation now; with stopAtEnd the executor stays current until the animation
	// reports its end.
	if (immediately)
		animation->stop ();
	else
		animation->stopAtEnd ();
}

void UAnimationExecutor::objectChanged (CmObject* changedObject, int32 /*message*/)
{
	if (!animation || changedObject != animation)
		return;
	// The override goes before the redraw, so that the view is drawn with the bitmap's own image
	// again. done comes last and makes the table forget this executor.
	if (bitmap)
		bitmap->setDrawOverride (nullptr);
	if (CmObject* target = animation->getTarget ())
		if (target->isKindOf ("UView"))
			static_cast<UView*> (target)->invalid ();
	done ();
}

// ---- UIScriptExecutor -----------------------------------------------------------------------------------------

UIScriptExecutor::UIScriptExecutor (UIScript* script, UView* view)
: script (script)
, view (view)
{
	if (script)
		script->addRef ();
}

UIScriptExecutor::UIScriptExecutor (const UIScriptExecutor& other)
: UIEventHandler (other)
, script (other.script)
, view (other.view)
{
	if (script)
		script->addRef ();
}

UIScriptExecutor::~UIScriptExecutor ()
{
	if (script)
		script->release ();
}

void UIScriptExecutor::execute ()
{
	if (script)
		script->runOnView (view);
}

// ---- UIEventTable ---------------------------------------------------------------------------------------------

UIEventTable::~UIEventTable ()
{
	current = nullptr;
	for (UIEventHandler*& executor : executors)
		if (executor)
		{
			// Another reference may keep the executor alive; without an owner, a late done cannot
			// reach the destroyed table.
			executor->setOwner (nullptr);
			executor->release ();
			executor = nullptr;
		}
}

bool UIEventTable::handleEvent (int32 kind)
{
	UIEventHandler* executor = getExecutor (kind);
	if (executor)
	{
		// The same executor firing again runs again without being finished.
		if (current && current != executor)
			current->finish (true);
		// Stored only after the old executor was finished: finishing an animation can lead to
		// done, which clears current and would wipe out the new entry.
		current = executor;
		executor->execute ();
	}
	else if (current)
		current->finish (false);
	return true;
}

void UIEventTable::setExecutor (int32 kind, UIEventHandler* executor)
{
	if (kind < 0 || kind >= kUIEventKindCount)
	{
		if (executor)
			executor->release ();
		return;
	}
	UIEventHandler* old = executors[kind];
	if (old == executor)
	{
		// The table holds its reference already; the caller's goes.
		if (executor)
			executor->release ();
		return;
	}
	// The table must not keep pointing at a released executor.
	if (old && current == old)
		current = nullptr;
	executors[kind] = executor;
	if (executor)
		executor->setOwner (this);
	if (old)
	{
		// An executor kept alive elsewhere must not clear the current of a table it has left.
		old->setOwner (nullptr);
		old->release ();
	}
}

UIEventHandler* UIEventTable::getExecutor (int32 kind) const
{
	if (kind < 0 || kind >= kUIEventKindCount)
		return nullptr;
	return executors[kind];
}

// ---- UIEventCollection ----------------------------------------------------------------------------------------

namespace {
UIEventCollection theCollection;
}

// A constant address, so the pointer is set before dynamic initialization starts; the collection
// itself is ready only once its constructor has run.
UIEventCollection* UIEventCollection::instance = &theCollection;

UIEventCollection::UIEventCollection ()
{
	// The views are keys by identity and not owned; the tables' references
	// are managed here.
	tables.ownership = 0;
}

UIEventCollection::UIEventCollection (const UIEventCollection& other)
: CmObject ()
, hoveredView (other.hoveredView)
, hoveredTable (other.hoveredTable)
, used (other.used)
{
	tables.ownership = 0;
	for (int32 i = 0; i < other.tables.getCount (); i++)
	{
		auto* pair = static_cast<CmAssociation*> (other.tables.at (i));
		if (!pair)
			continue;
		// Both collections release their tables in removeAll, so each copied pair needs one more
		// reference.
		if (CmObject* table = pair->getValue ())
			table->addRef ();
		tables.put (pair->getKey (), pair->getValue ());
	}
}

UIEventCollection::~UIEventCollection ()
{
	removeAll ();
	// Destroying a copy leaves the process-wide pointer alone.
	if (instance == this)
		instance = nullptr;
}

void UIEventCollection::removeAll ()
{
	hoveredView = nullptr;
	hoveredTable = nullptr;
	// With ownership 0 the dictionary drops its pairs without releasing the tables, so they are
	// released here first.
	for (int32 i = 0; i < tables.getCount (); i++)
		if (auto* pair = static_cast<CmAssociation*> (tables.at (i)))
			if (CmObject* table = pair->getValue ())
				table->release ();
	tables.removeAll ();
}

UIEventTable* UIEventCollection::findTable (UView* view) const
{
	if (!view)
		return nullptr;
	return static_cast<UIEventTable*> (tables.getValue (view));
}

void UIEventCollection::setExecutor (UView* view, int32 kind, UIEventHandler* executor)
{
	used = true;
	if (!view)
	{
		if (executor)
			executor->release ();
		return;
	}
	UIEventTable* table = findTable (view);
	if (!table)
	{
		table = new UIEventTable;
		// If the table cannot be stored, the executor is released with it, because the caller has
		// already given up its reference.
		if (!tables.put (view, table))
		{
			table->release ();
			if (executor)
				executor->release ();
			return;
		}
	}
	table->setExecutor (kind, executor);
}

void UIEventCollection::removeView (UView* view)
{
	if (!view)
		return;
	if (view == hoveredView)
	{
		hoveredView = nullptr;
		hoveredTable = nullptr;
	}
	UIEventTable* table = findTable (view);
	if (!table)
		return;
	if (table == hoveredTable)
		hoveredTable = nullptr;
	tables.remove (view);
	table->release ();
}

bool UIEventCollection::handleEvent (UView* view, int32 kind)
{
	UIEventTable* table = findTable (view);
	if (!table)
		return false;
	table->handleEvent (kind);
	return true;
}

UIEventHandler* UIEventCollection::getExecutor (UView* view, int32 kind) const
{
	UIEventTable* table = findTable (view);
	return table ? table->getExecutor (kind) : nullptr;
}

bool UIEventCollection::isBlockedByModal (UWindow* window)
{
	if (!gDesktop)
		return false;
	// The dialog that is found still gets its own events; without a modal window nothing is
	// blocked.
	UWindow* dialog = gDesktop->findWindowByType (UWindow::kModal);
	return dialog && dialog != window;
}

void UIEventCollection::onMouseMove (UWindow* window, const UPoint& point)
{
	if (!window || isBlockedByModal (window))
		return;
	UView* view = window->findViewAt (point, true);
	// Moving within one view sends nothing more. Only the table of this very view counts, not its
	// parents': when the view found changes from one with a table to a child without one, the
	// first gets a mouse-out.
	if (!view || !view->isVisible () || view == hoveredView)
		return;
	if (hoveredTable)
	{
		UIEventTable* left = hoveredTable;
		// Cleared before the call, so that code run by the mouse-out no longer finds the old table
		// hovered.
		hoveredTable = nullptr;
		left->handleEvent (kUIEventMouseOut);
	}
	if (UIEventTable* table = findTable (view))
	{
		hoveredTable = table;
		table->handleEvent (kUIEventMouseOver);
	}
	// Stored for views without a table too, so that coming back to the earlier view counts as
	// entering it again.
	hoveredView = view;
}

UIEventTable* UIEventCollection::findTableAt (UView* container, const UPoint& point) const
{
	// First to last: among overlapping siblings the earlier one is tried first.
	for (UView* subview : container->getSubviews ())
	{
		// A hidden view takes its whole subtree out of the search.
		if (!subview || !subview->isVisible ())
			continue;
		UPoint local (point);
		subview->parentToLocal (local);
		if (!subview->getSizeRect ().rect.pointInside (local.point))
			continue;
		// Children come before the view itself, so the innermost table wins. A view under the
		// point with no table in its subtree does not end the search; the next sibling is tried.
		if (UIEventTable* table = findTableAt (subview, local))
			return table;
		if (UIEventTable* table = findTable (subview))
			return table;
	}
	return nullptr;
}

void UIEventCollection::onMouseDown (UWindow* window, const UPoint& point)
{
	if (!window || isBlockedByModal (window))
		return;
	// Unlike hovering, a press on a view without a table goes to the nearest enclosing subview
	// that has one.
	if (UIEventTable* table = findTableAt (window, point))
		table->handleEvent (kUIEventMouseDown);
}

void UIEventCollection::onMouseUp (UWindow* window, const UPoint& point)
{
	if (!window || isBlockedByModal (window))
		return;
	if (UIEventTable* table = findTableAt (window, point))
		table->handleEvent (kUIEventMouseUp);
}
