#pragma once
// GViewer: the view base of every editor viewer. It holds the current tool,
// which turns mouse presses into manipulators, the selection, the edit unit
// controller it belongs to, the editor's drag and drop (actions "Edit"/"Move"
// and "Edit"/"Duplicate") and the cross-hair cursor the tool asks for.

#include "gui/app/uview.h"

class CmLinkedList;
class GEditController;
class GEditUnitController;
class GManipulator;
class GSelection;
class GTool;
class UCrossHairCursor;
class UDragPack;

// Identity object, reference counted like every view. Holds a reference to
// its tool and its cross hair and owns its selection; the edit unit
// controller is not counted. Viewers nest: a viewer inside another borrows
// the enclosing viewer's tool, unit controller and cross hair. GUI thread only.
class GViewer: public UView
{
public:
	DECLARE_CMCLASS (GViewer, UView)

	enum Flags : uint32
	{
		kTakesTools = 0x1,
		kVerticalPlacement = 0x2,
		kFullRowSelection = 0x8,
		kSendsEntrySelected = 0x10
	};

	GViewer ();
	GViewer (const URect& frame, const char8* name);
	// Shares the tool with a reference of its own; keeps no selection and no
	// cross hair (those belong to the original).
	GViewer (const GViewer& other);
	~GViewer () override;

	// --- The view's operations
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// Runs one whole manipulation; see the source.
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	void focusGained () override;
	bool onDragEnter (const UPoint& where, UDragPack* pack) override;
	bool onDragLeave (const UPoint& where, UDragPack* pack) override;
	bool onDragInside (const UPoint& where, UDragPack* pack) override;
	// 0 nothing, 1 moved, 2 duplicated; only the viewer's own packs drop.
	int32 onDrop (const UPoint& where, UDragPack* pack) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;

	// --- The viewer's operations
	virtual GEditUnitController* getUnitController () const;
	// Passed down to the nested viewers.
	virtual void setUnitController (GEditUnitController* controller);
	virtual GEditController* getEditController () const;
	// Takes ownership; the previous selection is released.
	virtual void setSelection (GSelection* newSelection);
	// Made on first use; borrowed.
	virtual GSelection* getSelection ();
	// A new selection for this viewer.
	virtual GSelection* createSelection ();
	// A new data object for a drag of the selection to another viewer, or null.
	virtual CmObject* createDragData (GSelection* selection);
	virtual bool selectionWillChange (GSelection* selection);
	virtual bool selectionChanged (GSelection* selection);
	// A new manipulator (the caller deletes it), or null; the base hands the
	// press to the outermost nested viewer under the point.
	virtual GManipulator* createManipulator (GTool* tool, const UPoint& where);
	virtual bool finishManipulation (GManipulator* manipulator);
	virtual bool manipulationStep (GManipulator* manipulator, const UPoint& where);
	virtual bool directManipulation (GManipulator* manipulator, const UPoint& where);
	// Snaps the point in place; context: the drag pack, the manipulator, or null.
	virtual bool snapPoint (UPoint& where, CmObject* context);
	virtual CmObject* getObjectAt (const UPoint& where);
	virtual bool collectObjectsInRect (const URect& rect, CmLinkedList& list);
	virtual bool getObjectRect (CmObject* object, URect& rect);
	virtual bool getSelectionRect (GSelection* selection, URect& rect);
	virtual void scrollObjectIntoView (CmObject* object, bool horizontally, bool vertically);
	virtual bool focusObject (CmObject* object, int32 how);
	virtual bool acceptDropObject (const UPoint& where, CmObject* object);
	virtual bool acceptDrag (const UPoint& where, UDragPack* pack);
	virtual bool getDropText (const UPoint& landingPoint, UDragPack* pack, String& text);
	virtual bool getDropOrigin (const UPoint& selectionOrigin, UDragPack* pack, UPoint& offset);
	// The own tool, else the nearest enclosing viewer's; borrowed.
	virtual GTool* getTool () const;
	virtual void setTool (GTool* newTool);
	virtual void redrawCrossHair (const URect& dirty);
	virtual void updateCrossHair (const UPoint& where);
	virtual bool getCrossHairPoint (UPoint& where, CmObject* context);
	virtual bool isCrossHairEnabled ();
	virtual bool crossHairWhileDragging ();

	GViewer* findEnclosingViewer () const;
	void hideCrossHair (bool silent);
	void showCrossHair (const UPoint& where, CmObject* context, bool noHorizontalLine, bool silent,
	                    bool noVerticalLine);
	void moveCrossHair (const UPoint& where, CmObject* context, bool silent);
	bool isActiveInUnit () const;
	UCrossHairCursor* getCrossHair () const { return crossHair; }
	GTool* getOwnTool () const { return tool; }

	uint32 getViewerFlags () const { return viewerFlags; }
	void setViewerFlags (uint32 flags) { viewerFlags = flags; }
	void setTakesTools (bool state) { viewerFlags = state ? (viewerFlags | kTakesTools) : (viewerFlags & ~kTakesTools); }
	bool hasVerticalPlacement () const { return (viewerFlags & kVerticalPlacement) != 0; }

	// Whether the mouse button is still held, asked of the platform.
	bool isMouseDown () const;

	GViewer& operator= (const GViewer&) = delete;

private:
	// The modifier bit of a modifier-only key (Shift, Ctrl, Alt), else 0.
	static uint32 modifierBitOf (const UKeyCode& key);
	void modifierKeyChanged (uint32 bit, bool down);
	bool offerObjects (const UPoint& where, CmContainer& objects);

	GTool* tool = nullptr;                      // counted
	GSelection* selection = nullptr;            // owned
	GEditUnitController* unitController = nullptr;  // not counted
	uint32 viewerFlags = 0;
	UCrossHairCursor* crossHair = nullptr;      // counted
};
