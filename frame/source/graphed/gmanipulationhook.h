#pragma once
// Manipulation hooks follow every step of a gesture: GCrossHairCursorManipHook
// keeps the viewer's cross hair on the mouse, GDrawFeedbackManipHook draws
// feedback pictures at the mouse and erases them again.

#include "collect/cmarray.h"
#include "gui/draw/ugeometry.h"

class GManipulator;
class GViewer;
class UDrawPort;

// Owned by one manipulator's hook array. GUI thread only.
class GManipulationHook: public CmObject
{
public:
	DECLARE_CMCLASS (GManipulationHook, CmObject)

	GManipulationHook () = default;
	GManipulationHook (const GManipulationHook&) : CmObject () {}
	GManipulationHook& operator= (const GManipulationHook&) = delete;

	virtual void update (GManipulator* manipulator, const UPoint& where) = 0;
	virtual int32 getKind () const = 0;
};

class GCrossHairCursorManipHook: public GManipulationHook
{
public:
	DECLARE_CMCLASS (GCrossHairCursorManipHook, GManipulationHook)

	GCrossHairCursorManipHook (bool verticalLine, bool horizontalLine);

	CmObject* clone () override;
	// Shows the cross hair at state 1, moves it at 2, removes it at 3 when
	// this gesture made it.
	void update (GManipulator* manipulator, const UPoint& where) override;
	int32 getKind () const override { return 0; }

	bool ownsCrossHair () const { return owns != 0; }

private:
	uint8 owns = 1;
	uint8 horizontalLine;
	uint8 verticalLine;
};

// Draws one feedback picture for a mouse point and reports what it covered.
class GFeedbackDrawer
{
public:
	virtual ~GFeedbackDrawer () = default;
	virtual bool draw (GViewer* viewer, const UPoint& where, UDrawPort& port, URect& drawn) = 0;
};

// One drawer of a draw-feedback hook. A copy never owns the drawer.
class GDrawFeedbackEntry: public CmObject
{
public:
	DECLARE_CMCLASS (GDrawFeedbackEntry, CmObject)

	GDrawFeedbackEntry (GFeedbackDrawer* drawer, bool ownsDrawer);
	GDrawFeedbackEntry (const GDrawFeedbackEntry& other);
	~GDrawFeedbackEntry () override;

	CmObject* clone () override;

	GFeedbackDrawer* getDrawer () const { return drawer; }
	bool ownsTheDrawer () const { return ownsDrawer; }

	GDrawFeedbackEntry& operator= (const GDrawFeedbackEntry&) = delete;

private:
	GFeedbackDrawer* drawer;
	bool ownsDrawer;
};

class GDrawFeedbackManipHook: public GManipulationHook
{
public:
	DECLARE_CMCLASS (GDrawFeedbackManipHook, GManipulationHook)

	// A non-null drawer becomes the first entry.
	GDrawFeedbackManipHook (GFeedbackDrawer* drawer, bool ownsDrawer);
	// Holds clones of the entries (which do not own their drawers).
	GDrawFeedbackManipHook (const GDrawFeedbackManipHook& other);

	CmObject* clone () override;
	// Erases at states 2 and 3 what the previous step drew; draws at 1 and 2.
	void update (GManipulator* manipulator, const UPoint& where) override;
	int32 getKind () const override { return 0; }

	void addEntry (GFeedbackDrawer* drawer, bool ownsDrawer);
	const URect& getDrawnRect () const { return drawnRect; }

private:
	URect drawnRect;
	CmArray entries;  // owning
};
