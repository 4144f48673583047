#pragma once
// GManipulator: one mouse gesture in a viewer, from the press to the
// release: its own tracking loop, feedback and the steps it reports (1 begin,
// 2 move, 3 end). GNullManipulator ends at once, GDirectManipulator reports
// every position to the viewer, GSelectManipulator drags a selection
// rectangle, GSizeManipulator drags the edges of object rectangles and
// GLineManipulator draws a line; the last two send their result as actions.

#include "collect/cmarray.h"
#include "gui/draw/ugeometry.h"

#include <vector>

class GManipulationHook;
class GManipulator;
class GViewer;
class UDrawPort;
class UOverlayDrawing;
class URubberBand;
class UView;

// Decides the result of a finish step in place of the manipulator.
class GManipulatorCallback
{
public:
	virtual ~GManipulatorCallback () = default;
	virtual bool call (GManipulator* manipulator) = 0;
};

// Identity object for one gesture, reference counted; made by a tool or a
// viewer and released by the viewer. Owns its hooks; the viewer and the
// finish callback are not owned. GUI thread only.
class GManipulator: public CmObject
{
public:
	DECLARE_CMCLASS (GManipulator, CmObject)

	enum Flags : uint16
	{
		kNotifyController = 0x1
	};

	GManipulator ();
	GManipulator (GViewer* viewer, const UPoint& startPoint, int32 userValue);
	// Holds clones of the hooks and an overlay of its own.
	GManipulator (const GManipulator& other);
	~GManipulator () override;

	CmObject* clone () override;

	// Runs the gesture; false skips the finish step.
	virtual bool track ();
	virtual bool finish ();
	virtual GViewer* getViewer () const;
	virtual void setViewer (GViewer* newViewer);
	virtual bool accepts (CmObject* object);
	virtual int32 getState () const;
	virtual bool isSnapping ();

	// Stores the state, tells the viewer when asked, then every hook in order.
	void step (const UPoint& where, int32 newState, bool tellViewer);
	// The manipulator owns the hook.
	void addHook (GManipulationHook* hook);
	bool hasHook (int32 kind) const;
	int32 countHooks () const { return hooks.getCount (); }
	GManipulationHook* getHook (int32 index) const;
	// A new port the caller deletes; the viewer's when view is null.
	UDrawPort* getOverlayPort (UView* view);
	void updateOverlay (const URect& rect, UView* view);
	UOverlayDrawing* getOverlay () const { return overlay; }
	void setNotifyController (bool state);
	bool notifiesController () const { return (manipFlags & kNotifyController) != 0; }
	// Only the draw-feedback hooks: state 2 (draw) or 3 (erase) for the moment.
	void notifyFeedbackHooks (bool draw, const UPoint& where);

	GManipulatorCallback* getFinishCallback () const { return finishCallback; }
	void setFinishCallback (GManipulatorCallback* callback) { finishCallback = callback; }
	const UPoint& getStartPoint () const { return startPoint; }
	int32 getUserValue () const { return userValue; }

	GManipulator& operator= (const GManipulator&) = delete;

protected:
	// The frame of the tracking loops: the viewer's window is active meanwhile.
	struct ActiveWindowScope;
	// Whether the loop goes on: button held and events processed.
	bool keepTracking () const;
	static bool escapeHeld ();
	static uint32 heldModifiers ();

	GViewer* viewer = nullptr;
	GManipulatorCallback* finishCallback = nullptr;
	int32 userValue = 0;
	UPoint startPoint;
	CmArray hooks;  // owning
	int32 state = 0;
	uint16 manipFlags = 0;
	UOverlayDrawing* overlay;  // owned
};

class GNullManipulator: public GManipulator
{
public:
	DECLARE_CMCLASS (GNullManipulator, GManipulator)

	explicit GNullManipulator (bool handled);
	GNullManipulator (const GNullManipulator& other);

	CmObject* clone () override;
	bool accepts (CmObject* object) override;

private:
	struct Answer: GManipulatorCallback
	{
		bool call (GManipulator* manipulator) override { return manipulator->getState () > 0; }
	};
	Answer answer;
};

class GDirectManipulator: public GManipulator
{
public:
	DECLARE_CMCLASS (GDirectManipulator, GManipulator)

	enum DirectFlags : uint32
	{
		kAutoScroll = 0x1,
		kFreeY = 0x2,
		kFreeX = 0x4,
		kSnap = 0x8,
		kConstrainWithCtrl = 0x10,
		kTellViewer = 0x20,
		kNoCancel = 0x40
	};

	GDirectManipulator (GViewer* viewer, const UPoint& startPoint, uint32 directFlags, CmObject* target);

	CmObject* clone () override;
	// True also when cancelled (see isCancelled).
	bool track () override;
	// Calls viewer->directManipulation (this, where).
	virtual void update (const UPoint& where, const UPoint& previous);

	bool isCancelled () const { return cancelled != 0; }
	CmObject* getTarget () const { return target; }
	void setOffset (const UPoint& p) { offset = p; }

private:
	CmObject* target;
	uint32 directFlags;
	uint8 cancelled = 0;
	UPoint offset;
};

class GSelectManipulator: public GManipulator
{
public:
	DECLARE_CMCLASS (GSelectManipulator, GManipulator)

	GSelectManipulator (GViewer* viewer, const UPoint& startPoint, int32 userValue);
	GSelectManipulator (const GSelectManipulator& other);
	~GSelectManipulator () override;

	CmObject* clone () override;
	bool track () override;
	bool finish () override;
	bool accepts (CmObject* object) override;
	virtual void getRect (URect& rect);

	GSelectManipulator& operator= (const GSelectManipulator&) = delete;

private:
	URubberBand* band = nullptr;  // counted
};

class GSizeManipulator: public GManipulator
{
public:
	DECLARE_CMCLASS (GSizeManipulator, GManipulator)

	enum SizeFlags : uint32
	{
		kLeft = 0x1,
		kTop = 0x2,
		kRight = 0x4,
		kBottom = 0x8,
		kSizeSelection = 0x10,
		kAlternative = 0x20,
		kNeverSnap = 0x40,
		kResultAfterClamp = 0x80,
		kEscapeCancels = 0x100
	};

	GSizeManipulator (GViewer* viewer, const UPoint& anchor, uint32 sizeFlags, const URect& objectRect,
	                  const URect& limitRect, CmObject* leadObject);
	GSizeManipulator (const GSizeManipulator& other);

	CmObject* clone () override;
	bool track () override;
	bool finish () override;
	bool isSnapping () override;
	virtual void getResultRect (URect& rect);
	virtual void getObjectRect (URect& rect);

	// Not owned.
	void addObject (CmObject* object);
	void setLimitRect (const URect& rect);
	int32 getSizeDelta () const;
	void setOffset (const UPoint& p) { offset = p; }

private:
	bool sizesLeft () const { return (sizeFlags & kLeft) != 0; }
	bool sizesRight () const { return !(sizeFlags & kLeft) && (sizeFlags & kRight); }
	bool sizesTop () const { return (sizeFlags & kTop) != 0; }
	bool sizesBottom () const { return !(sizeFlags & kTop) && (sizeFlags & kBottom); }
	void writeEdges (const UPoint& p);
	const URect& limitInUse (bool commonPosition) const { return commonPosition ? commonLimitRect : limitRect; }

	uint32 sizeFlags;
	UPoint offset;
	UPoint anchor;
	URect objectRect;
	URect resultRect;
	URect limitRect;
	URect commonLimitRect;
	CmObject* leadObject;
	CmArray objects;  // plain pointers
};

class GLineManipulator: public GManipulator
{
public:
	DECLARE_CMCLASS (GLineManipulator, GManipulator)

	GLineManipulator (GViewer* viewer, const UPoint& startPoint);

	CmObject* clone () override;
	bool track () override;
	bool finish () override;
	virtual bool isVerticalOnly () const { return false; }

	// Of the start and end point, the one with the smaller x (ties: the start).
	const UPoint& getLeftPoint () const;
	const UPoint& getRightPoint () const;
	const UPoint& getEndPoint () const { return endPoint; }
	void setLineLimit (const URect& limit) { lineLimit = limit; }
	void setOffset (const UPoint& p) { offset = p; }

private:
	UPoint endPoint;
	UPoint offset;
	URect lineLimit;
};
