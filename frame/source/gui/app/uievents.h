#pragma once
// UI events declared in view descriptions: when the mouse enters, leaves,
// presses or releases on a view, or a switch turns on or off, a small executor
// (an animation on the view's bitmap or a GUI script) runs. The one process-wide
// UIEventCollection keeps a table of executors per view; windows report mouse
// events to it and switches report their toggles. GUI thread only.

#include "collect/cmdictionary.h"
#include "collect/cmobject.h"

class UAnimatedBitmap;
class UAnimation;
class UIEventTable;
class UIScript;
class UPoint;
class UView;
class UWindow;

// The kinds of UI events; the index into a table's executors.
enum UIEventKind : int32
{
	kUIEventNone = -1,
	kUIEventMouseOver = 0,
	kUIEventMouseOut = 1,
	kUIEventMouseDown = 2,
	kUIEventMouseUp = 3,
	kUIEventSwitchOn = 4,
	kUIEventSwitchOff = 5,
	kUIEventKindCount = 6
};

// The base of executors: does nothing.
class UIEventHandler: public CmObject
{
public:
	DECLARE_FCLASS (UIEventHandler, CmObject)

	UIEventHandler () = default;
	UIEventHandler (const UIEventHandler& other) : CmObject (), owner (other.owner) {}
	UIEventHandler& operator= (const UIEventHandler&) = delete;

	CmObject* clone () override { return new UIEventHandler (*this); }

	virtual void execute () {}
	// immediately: stop now; otherwise end by the executor's own rules.
	virtual void finish (bool /*immediately*/) {}
	// Tells the owner table that nothing of it runs any more.
	virtual void done ();

	UIEventTable* getOwner () const { return owner; }
	void setOwner (UIEventTable* table) { owner = table; }

protected:
	UIEventTable* owner = nullptr;  // not owned
};

// Plays an animation on a view's animated bitmap.
class UAnimationExecutor: public UIEventHandler
{
public:
	DECLARE_FCLASS (UAnimationExecutor, UIEventHandler)

	// Takes over the caller's reference to the animation; the bitmap is
	// borrowed.
	UAnimationExecutor (UAnimation* animation, UAnimatedBitmap* bitmap);
	UAnimationExecutor (const UAnimationExecutor& other);
	UAnimationExecutor& operator= (const UAnimationExecutor&) = delete;
	~UAnimationExecutor () override;

	CmObject* clone () override { return new UAnimationExecutor (*this); }
	// A change of the animation means it ended.
	void objectChanged (CmObject* changedObject, int32 message) override;

	void execute () override;
	void finish (bool immediately) override;

	UAnimation* getAnimation () const { return animation; }
	UAnimatedBitmap* getBitmap () const { return bitmap; }

protected:
	UAnimation* animation;
	UAnimatedBitmap* bitmap;
};

// Runs a GUI script on the view. It never reports done: it
// stays current until another executor of its table takes over.
class UIScriptExecutor: public UIEventHandler
{
public:
	DECLARE_FCLASS (UIScriptExecutor, UIEventHandler)

	// Keeps a reference to the script (null allowed); the view is borrowed.
	UIScriptExecutor (UIScript* script, UView* view);
	UIScriptExecutor (const UIScriptExecutor& other);
	UIScriptExecutor& operator= (const UIScriptExecutor&) = delete;
	~UIScriptExecutor () override;

	CmObject* clone () override { return new UIScriptExecutor (*this); }
	void execute () override;

	UIScript* getScript () const { return script; }
	UView* getView () const { return view; }

protected:
	UIScript* script;
	UView* view;
};

// One view's executors, with the one that runs.
class UIEventTable: public CmObject
{
public:
	UIEventTable () = default;
	UIEventTable (const UIEventTable&) = delete;
	UIEventTable& operator= (const UIEventTable&) = delete;
	~UIEventTable () override;

	// Runs the executor of the kind, finishing another running one at once;
	// without one (or for -1) asks the running one to end by its own rules.
	// Always true.
	bool handleEvent (int32 kind);
	// Takes over the caller's reference and becomes the executor's owner; the
	// old executor of the kind is released. Out-of-range kinds are refused
	// (the executor is released).
	void setExecutor (int32 kind, UIEventHandler* executor);
	UIEventHandler* getExecutor (int32 kind) const;
	UIEventHandler* getCurrent () const { return current; }
	void clearCurrent () { current = nullptr; }

protected:
	UIEventHandler* executors[kUIEventKindCount] = {};
	UIEventHandler* current = nullptr;  // one of executors, no own reference
};

class UIEventCollection: public CmObject
{
public:
	DECLARE_FCLASS (UIEventCollection, CmObject)

	UIEventCollection ();
	// Copies the tables (the same table objects, each with a reference of
	// the copy), the hover state and the used flag.
	UIEventCollection (const UIEventCollection& other);
	UIEventCollection& operator= (const UIEventCollection&) = delete;
	~UIEventCollection () override;

	CmObject* clone () override { return new UIEventCollection (*this); }

	// The process-wide collection, alive from load time to exit.
	static UIEventCollection* instance;

	// Sets used; stores the executor under the view and kind, taking over
	// the caller's reference.
	void setExecutor (UView* view, int32 kind, UIEventHandler* executor);
	// A view goes away: its table is dropped and the hover forgets it.
	void removeView (UView* view);
	// False when the view has no table; otherwise the table handles the kind.
	bool handleEvent (UView* view, int32 kind);
	bool hasHandler (UView* view) const { return findTable (view) != nullptr; }
	UIEventHandler* getExecutor (UView* view, int32 kind) const;

	// Windows call these only while used is set; none consumes the event.
	void onMouseMove (UWindow* window, const UPoint& point);
	void onMouseDown (UWindow* window, const UPoint& point);
	void onMouseUp (UWindow* window, const UPoint& point);

	bool isUsed () const { return used; }
	UView* getHoveredView () const { return hoveredView; }
	UIEventTable* getHoveredTable () const { return hoveredTable; }

	// Drops every table and the hover state; used stays as it is.
	void removeAll ();

protected:
	CmDictionary tables;                  // view -> UIEventTable, one reference per table
	UView* hoveredView = nullptr;         // not owned
	UIEventTable* hoveredTable = nullptr; // not owned
	bool used = false;

	UIEventTable* findTable (UView* view) const;
	// Events of windows other than an open modal dialog are ignored.
	static bool isBlockedByModal (UWindow* window);
	// The table of the deepest shown view under the point (in container
	// coordinates) that has one; the container itself never answers.
	UIEventTable* findTableAt (UView* container, const UPoint& point) const;
};
