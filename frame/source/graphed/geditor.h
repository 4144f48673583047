#pragma once
// The edit controllers of an editor window as far as its viewers talk to
// them: GEditController, GEditUnitController and the frame view GEditFrame.

#include "collect/cmobject.h"
#include "gui/app/uview.h"

class GEditUnitController;
class GManipulator;
class GViewer;
class UPoint;

// Least version: GEditController, the window's edit controller; only what viewers tell it.
class GEditController: public CmObject
{
public:
	DECLARE_CMCLASS (GEditController, CmObject)

	// A viewer's gesture or drag began (true) or ended (false).
	virtual void trackingChanged (bool tracking);
};

// Least version: GEditUnitController, which connects the viewers and tools of one edit unit; only what viewers tell it.
// Identity object; the viewers it holds are not counted.
class GEditUnitController: public CmObject
{
public:
	DECLARE_CMCLASS (GEditUnitController, CmObject)

	// Borrowed; null without one.
	virtual GEditController* getEditController () const { return editController; }
	void setEditController (GEditController* controller) { editController = controller; }
	virtual void activate () {}
	virtual void setActiveViewer (GViewer* viewer) { activeViewer = viewer; }
	virtual GViewer* getActiveViewer () const { return activeViewer; }
	// Calls setUnitController (this) back.
	virtual void addViewer (GViewer* viewer);
	// Detaches the viewer.
	virtual void removeViewer (GViewer* viewer);
	virtual void manipulatorStarted (GManipulator*) {}
	// The cross hair of one viewer was shown, moved or hidden; the others follow.
	virtual void crossHairShown (const UPoint&, CmObject*, GViewer*) {}
	virtual void crossHairMoved (const UPoint&, CmObject*, GViewer*) {}
	virtual void hideCrossHairs (GViewer*) {}

protected:
	GEditController* editController = nullptr;
	GViewer* activeViewer = nullptr;
};

// Least version: GEditFrame, the frame view of an edit unit; only the unit controller its viewers find.
class GEditFrame: public UView
{
public:
	DECLARE_CMCLASS (GEditFrame, UView)

	GEditFrame (const URect& frame, const char8* name) : UView (frame, name) {}

	GEditUnitController* getUnitController () const { return unitController; }
	void setUnitController (GEditUnitController* controller) { unitController = controller; }

private:
	GEditUnitController* unitController = nullptr;  // not counted
};
