/*
 * Puts one recording viewer into a shown window for each test and feeds it pointer input.
 * Positions are given in viewer coordinates, turned into screen coordinates for the input, and
 * come back as calls that the viewer writes into its public lists and counters. A test sets the
 * answer fields before a gesture and reads the records after it. Recorded actions are held by
 * reference until forgetInterpreted() or the viewer's end, so they can be examined once their
 * message is gone. Teardown lets go of keys and buttons still down, which would otherwise reach
 * into the next test.
 */
#pragma once
// Viewers in a real window of the stand-in for the viewer, manipulator and
// drag tests: a viewer that records what it is told and answers from tables,
// a tool that makes what the test asks for, and gestures scripted in the
// viewer's coordinates.

#include "base/fmessage.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gaction.h"
#include "graphed/gmanipulationhook.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselection.h"
#include "graphed/gtool.h"
#include "graphed/gviewer.h"

#include "gui/nativewindowtesting.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Together with the stream operators below, this lets the test macros compare rectangles and print
// them when they differ.
inline bool operator== (const URect& a, const URect& b)
{
	return a.rect == b.rect;
}

inline std::ostream& operator<< (std::ostream& out, const URect& r)
{
	return out << r.rect;
}

inline std::ostream& operator<< (std::ostream& out, const UPoint& p)
{
	return out << "(" << p.point.x << ", " << p.point.y << ")";
}

namespace viewer_testing {

// What one "Interpret" carried while it was delivered.
struct Interpreted
{
	std::string name;
	// True for a key that holds an object or a non-zero integer; an integer stored as 0 reads as
	// absent.
	std::map<std::string, bool> present;
	int64 lightCopy = 0;
	UPoint origin;
	UPoint destination;
	URect newSize;
	URect maxSize;
	GAction* action = nullptr;  // one reference, released by the viewer
};

class RecordingViewer: public GViewer
{
public:
	RecordingViewer (const URect& frame, const char8* name) : GViewer (frame, name) {}
	~RecordingViewer () override { forgetInterpreted (); }

	void forgetInterpreted ()
	{
		for (Interpreted& i : interpreted)
			i.action->release ();
		// Emptying the list keeps a second call, such as the destructor's, from releasing the same
		// actions again.
		interpreted.clear ();
	}

	int32 handleMessage (FMessage* message) override
	{
		// Noted before the kind is looked at, so messages answered with 0 are listed too.
		messages.push_back (message->getMessageID ());
		if (message->isMessage ("Interpret"))
		{
			// An "Interpret" sent here has to carry an action: the pointer is used without a
			// check.
			auto* action = static_cast<GAction*> (message->getObject ("Action"));
			Interpreted i;
			i.name = action->getName ().text8 ();
			for (const char8* key : {"Origin", "Destination", "Pack Size", "RefObject", "NewSize", "OldSize", "MaxSize",
			                         "Object", "Additional Objects", "SizeSelection", "LightCopy", "Start", "End"})
				i.present[key] = action->getObject (key) != nullptr || action->getInt (key) != 0;
			i.lightCopy = action->getInt ("LightCopy");
			// Points and rectangles are copied as they are during the delivery; a missing one
			// leaves the default value in place.
			if (auto* p = static_cast<UPoint*> (action->getObject ("Origin")))
				i.origin = *p;
			if (auto* p = static_cast<UPoint*> (action->getObject ("Destination")))
				i.destination = *p;
			if (auto* r = static_cast<URect*> (action->getObject ("NewSize")))
				i.newSize = *r;
			if (auto* r = static_cast<URect*> (action->getObject ("MaxSize")))
				i.maxSize = *r;
			// This reference keeps the action alive after the sender lets go of it;
			// forgetInterpreted() gives it back.
			action->addRef ();
			i.action = action;
			interpreted.push_back (i);
			return interpretAnswer;
		}
		return 0;
	}
	GManipulator* createManipulator (GTool* tool, const UPoint& where) override
	{
		// Every request is listed in asked, even if nothing comes of it; created lists only those
		// answered with the null manipulator below.
		asked.push_back ({this, where});
		GManipulator* m = GViewer::createManipulator (tool, where);
		// The base class goes first, so a manipulator it returns wins over the substitute, which
		// is made only when the test has set createsManipulators.
		if (!m && createsManipulators)
		{
			created.push_back ({this, where});
			m = new GNullManipulator (true);
		}
		return m;
	}
	bool finishManipulation (GManipulator*) override
	{
		finishCalls++;
		return false;
	}
	bool manipulationStep (GManipulator* m, const UPoint& where) override
	{
		// The state is read now because the same manipulator goes through several states during a
		// gesture.
		steps.push_back ({m->getState (), where});
		return false;
	}
	bool directManipulation (GManipulator*, const UPoint& where) override
	{
		direct.push_back (where);
		// Looked up during the call, as the cross hair may be gone by the time the test can look.
		crossHairDuringGesture = getCrossHair () != nullptr;
		return true;
	}
	bool snapPoint (UPoint& where, CmObject*) override
	{
		// Rounds y down to a multiple of snapY. With snapY 10, 27 becomes 20; for -3 the remainder
		// is -3, then 7 after adding 10, giving -10. Without the added snapY a negative y would
		// move up to 0 instead. A snapY of 0 leaves the point alone.
		if (snapY > 0)
			where.point.y -= ((where.point.y % snapY) + snapY) % snapY;
		return true;
	}
	bool collectObjectsInRect (const URect& rect, CmLinkedList& list) override
	{
		collectCalls++;
		// The same objects are given whatever the rectangle is; it is only kept so the test can
		// check what was asked.
		for (CmObject* object : inRect)
			list.add (object);
		lastCollectRect = rect;
		return !inRect.empty ();
	}
	bool getSelectionRect (GSelection*, URect& rect) override
	{
		rect = selectionRect;
		// An empty rectangle, the default, means that the selection has none.
		return !selectionRect.rect.isEmpty ();
	}
	bool getObjectRect (CmObject* object, URect& rect) override
	{
		auto found = objectRects.find (object);
		if (found == objectRects.end ())
			return false;
		rect = found->second;
		return true;
	}
	bool acceptDropObject (const UPoint&, CmObject* object) override
	{
		offered.push_back (object);
		return false;
	}
	bool getDropText (const UPoint&, UDragPack*, String& text) override
	{
		text = dropText.c_str ();
		return !dropText.empty ();
	}
	bool selectionChanged (GSelection*) override
	{
		selectionChanges++;
		return false;
	}
	bool selectionWillChange (GSelection* s) override
	{
		selectionWillChanges++;
		return GViewer::selectionWillChange (s);
	}
	// With hitsObjects, the first object whose rectangle holds the point.
	CmObject* getObjectAt (const UPoint& where) override
	{
		// The map is ordered by object address, so with overlapping rectangles the hit does not
		// follow the order of insertion. A point outside all of them is left to the base class.
		if (hitsObjects)
			for (auto& [object, rect] : objectRects)
				if (rect.rect.pointInside (where.point))
					return object;
		return GViewer::getObjectAt (where);
	}
	void objectChanged (CmObject* object, int32 message) override
	{
		if (object && object->isKindOf ("GSelection"))
			selectionMessages.push_back (message);
		GViewer::objectChanged (object, message);
	}
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		// Lets the viewer pass as a tree viewer wherever the class is asked by name, while its
		// real classes are still answered below.
		if (treeViewerBase && FObject::isEqualClassName (cid, "GTreeViewerBase"))
			return true;
		return GViewer::isKindOf (cid, askBaseClass);
	}

	struct Call
	{
		// Tells the viewers apart when a test joins the lists of several.
		GViewer* viewer;
		UPoint where;
	};
	std::vector<std::string> messages;
	std::vector<Interpreted> interpreted;
	std::vector<Call> asked;
	std::vector<Call> created;
	std::vector<std::pair<int32, UPoint>> steps;
	std::vector<UPoint> direct;
	std::vector<CmObject*> inRect;
	std::vector<CmObject*> offered;
	std::vector<int32> selectionMessages;
	// The keys are bare pointers: the test keeps the objects alive while they are listed.
	std::map<CmObject*, URect> objectRects;
	URect selectionRect;
	URect lastCollectRect;
	std::string dropText;
	int32 interpretAnswer = 1;
	int32 snapY = 0;
	int32 finishCalls = 0;
	int32 collectCalls = 0;
	int32 selectionChanges = 0;
	int32 selectionWillChanges = 0;
	bool hitsObjects = false;
	bool createsManipulators = false;
	bool crossHairDuringGesture = false;
	bool treeViewerBase = false;
};

// Makes what the test's function makes.
class ScriptedTool: public GTool
{
public:
	// Without a function the tool makes nothing, which is what pressAt() needs.
	explicit ScriptedTool (std::function<GManipulator* (GViewer*, const UPoint&)> make = {}) : make (std::move (make)) {}

	GManipulator* createManipulator (GViewer* viewer, const UPoint& where) override
	{
		return make ? make (viewer, where) : nullptr;
	}
	const char16* getTitle () override { return u"Scripted"; }
	const char8* getCommandName () override { return "Scripted Tool"; }

	std::function<GManipulator* (GViewer*, const UPoint&)> make;
};

// The states a gesture reported to its hooks.
class StateHook: public GManipulationHook
{
public:
	// The list is held by reference and has to outlive the hook and its clones.
	explicit StateHook (std::vector<int32>& states, int32* destroyed = nullptr) : states (states), destroyed (destroyed) {}
	// A copy writes to the same list and counter, so a hook and one clone of it raise the counter
	// by 2 when both are gone.
	StateHook (const StateHook& other) : GManipulationHook (other), states (other.states), destroyed (other.destroyed) {}
	~StateHook () override
	{
		if (destroyed)
			(*destroyed)++;
	}
	CmObject* clone () override { return new StateHook (*this); }
	void update (GManipulator* m, const UPoint&) override { states.push_back (m->getState ()); }
	int32 getKind () const override { return 7; }

	std::vector<int32>& states;
	int32* destroyed;
};

// A viewer in a shown window; gestures are scripted in its coordinates.
class ViewerWindowTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		window = new UWindow (URect (100, 100, 500, 400), 0, "viewers");
		viewer = new RecordingViewer (URect (0, 0, 300, 200), "viewer");
		window->addView (viewer);
		ASSERT_TRUE (window->show ());
	}
	void TearDown () override
	{
		// The script goes first, so that no step left in it can press something again after the
		// releases below.
		winposix::testing::clearInputScript ();
		for (UINT key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_ESCAPE})
			if (GetAsyncKeyState (key) & 0x8000)
				winposix::testing::releaseKey (key);
		if (GetAsyncKeyState (VK_LBUTTON) & 0x8000)
			winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
		window->closeWindow ();
		NativeWindowTest::TearDown ();
	}
	// Screen coordinates of a point of the viewer.
	UPoint screenOf (int32 x, int32 y)
	{
		UPoint p (x, y);
		// Converts the point in place.
		viewer->localToScreen (p);
		return p;
	}
	// The pointer there, button down, as a press begins; the window takes
	// the press (the viewer's tool must make nothing for it).
	void pressAt (int32 x, int32 y)
	{
		UPoint s = screenOf (x, y);
		// A finished gesture's last release must not end this press.
		winposix::testing::clearInputScript ();
		winposix::testing::moveMouseTo (s.point.x, s.point.y);
		winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
		// Handles the press now, so the window has it before the test starts a gesture.
		application.flushAllEvents ();
	}
	// The position is converted at this call: a step made before the window moves still aims at
	// the old place.
	winposix::testing::ScriptedInput to (int32 x, int32 y)
	{
		UPoint s = screenOf (x, y);
		return winposix::testing::ScriptedInput::moveTo (s.point.x, s.point.y);
	}

	UWindow* window = nullptr;
	RecordingViewer* viewer = nullptr;
};

} // namespace viewer_testing
