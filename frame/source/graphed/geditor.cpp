/*
 * Runs an editing window. A controller holds units, each unit holds the viewers and tools of one
 * editing area, and a frame view ties a unit to the screen. Messages enter at the controller,
 * which settles window, tool and context menu matters and passes others to its units, which ask
 * their viewers. The chosen tool is an index in toolValue; objectChanged turns a change of it into
 * a tool for the units, and these give their viewers clones. A unit needs its tools before it is
 * added, and the controller needs its unit before the window is made, as title, views and size
 * limits come from the active unit.
 */
#include "graphed/geditor.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "graphed/gselection.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gtool.h"
#include "graphed/gtoolbutton.h"
#include "graphed/gtoolpopup.h"
#include "graphed/gviewer.h"
#include "gui/app/ubaseview.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uapp.h"
#include "gui/app/udocwindow.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uradiogroup.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/uwindowmenu.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/upropertycollection.h"
#include "gui/utranslator.h"
#include "storage/fdefaultpool.h"

#include <cstdio>

MetaClass GEditController::metaClass ("GEditController", nullptr, nullptr, &FController::metaClass);
MetaClass GEditUnitController::metaClass ("GEditUnitController", nullptr, nullptr, &FController::metaClass);
MetaClass GEditFrame::metaClass ("GEditFrame", nullptr, nullptr, &UView::metaClass);

const FUID IWindowStateOwner::iid (0x5E0C2B71, 0x93A44D1F, 0xA61B7C20, 0x4F8D3E95);
const FUID IActionProcessorOwner::iid (0x2C7D9A43, 0x1B6E4F08, 0x8E35D4A1, 0x70C2B9E6);

// One setting for all controllers, tied to a preference by registerPreferences. True opens the
// toolbox on a plain right click, false on a right click with a modifier key held.
bool GEditController::popupToolboxOnRightClick = true;
// Set only while handleRightClick tries the context menu. Being static, it makes every controller
// refuse a ContextMenu message that arrives in that time, not just the one that was clicked.
bool GEditController::rightClickPending = false;

namespace geditor_impl {

template <class T>
T* editorListAt (const CmLinkedList& list, int32 index)
{
	// The cast is unchecked, so T has to be the class the list was filled with.
	return static_cast<T*> (list.at (index));
}

// The viewer when it takes tools.
bool viewerTakesTools (GViewer* viewer)
{
	return viewer && (viewer->getViewerFlags () & GViewer::kTakesTools) != 0;
}

// Asks the active part first, then the others in order: 1 or -1 ends the
// walk; once the answer is 2 the rest still receive the message and their
// answers are ignored. The parts are held, as one may leave meanwhile.
template <class Part>
int32 foldAnswers (const CmLinkedList& parts, Part* active, FMessage* message)
{
	// Example: the active part answers 0, the next one 2 and the last one 1. The last still gets
	// the message, but its 1 is dropped and the result is 2. Without a 1, -1 or 2 the result is
	// the answer of the part asked last.
	int32 answer = 0;
	if (active)
	{
		answer = active->handleMessage (message);
		if (answer == 1 || answer == -1)
			return answer;
	}
	// Copied after the active part has answered, so parts it added or removed while handling the
	// message are already taken into account.
	CmLinkedList held;
	held.ownership = 2;
	held.addAll (parts);
	for (int32 i = 0; i < held.getCount (); i++)
	{
		auto* part = editorListAt<Part> (held, i);
		// The active part has had the message above and must not get it twice.
		if (part == active)
			continue;
		int32 result = part->handleMessage (message);
		if (answer == 2)
			continue;
		answer = result;
		if (answer == 1 || answer == -1)
			return answer;
	}
	return answer;
}

} // namespace geditor_impl

using namespace geditor_impl;

//------------------------------------------------------------------------------
// GEditUnitController
//------------------------------------------------------------------------------
GEditUnitController::GEditUnitController ()
{
	// With ownership 2 the list keeps a reference to each viewer, so a viewer stays valid here
	// until it is removed from the list.
	viewers.ownership = 2;
	tools.ownership = 1;
}

// The current tool is shared with the source, not cloned, so the copy takes its own reference for
// its destructor to release. The edit controller and the view are plain pointers that are not
// counted.
GEditUnitController::GEditUnitController (const GEditUnitController& other)
: FController (other), editController (other.editController), view (other.view), viewers (other.viewers),
  tools (other.tools), currentTool (other.currentTool)
{
	if (currentTool)
		currentTool->addRef ();
}

// The viewers may outlive the unit, so each one is told to forget it before the lists are emptied;
// afterwards there would be no way to reach them and they would keep a dangling pointer.
GEditUnitController::~GEditUnitController ()
{
	if (currentTool)
		currentTool->release ();
	currentTool = nullptr;
	for (int32 i = 0; i < viewers.getCount (); i++)
		editorListAt<GViewer> (viewers, i)->setUnitController (nullptr);
	tools.removeAll ();
	viewers.removeAll ();
}

GEditUnitController* GEditUnitController::cast (CmObject* object)
{
	return object && object->isKindOf ("GEditUnitController") ? static_cast<GEditUnitController*> (object)
	                                                          : nullptr;
}

CmObject* GEditUnitController::clone () { return new GEditUnitController (*this); }

// These base answers stand for a unit that has nothing to offer. The controller reads null or
// false as no answer and goes on without: no tool bar, the frame's name as the title, its own
// figures for the size limits.
UView* GEditUnitController::createView (const URect&) { return nullptr; }
bool GEditUnitController::getMinimumSize (int32&, int32&) { return false; }
UView* GEditUnitController::createToolBar () { return nullptr; }
bool GEditUnitController::getTitle (String&) { return false; }
bool GEditUnitController::getHelpTopic (String&) { return false; }

// By default the settings are filed under the class name, so each unit class with a name of its
// own gets a separate entry.
bool GEditUnitController::getDefaultsName (String& name, int32& version)
{
	name = className ();
	version = 0;
	return true;
}

// The flag is ignored, so the title is written on both calls. setActiveUnit calls the old unit
// first and the new one second, which leaves the new unit's title in the window if it has one.
void GEditUnitController::activated (bool)
{
	if (!editController)
		return;
	String title;
	if (!getTitle (title))
		return;
	if (UWindow* window = editController->findWindow ())
		window->setName16 (title.text16 ());
}

// False also when the unit is active already, because setActiveUnit reports a change and not the
// state.
bool GEditUnitController::activate ()
{
	return editController ? editController->setActiveUnit (this) : false;
}

bool GEditUnitController::isActive ()
{
	return editController && editController->getActiveUnit () == this;
}

void GEditUnitController::windowActivated (bool) {}

// Being active is a matter of list order: the viewer is moved to the front, where getActiveViewer
// starts looking. With A, B, C, activating C gives C, A, B. A viewer the unit does not know is
// ignored.
void GEditUnitController::setActiveViewer (GViewer* viewer)
{
	if (!viewer || viewers.at (0) == viewer || !viewers.containsIdentical (viewer))
		return;
	// Held while it moves, so that the list's release does not end it.
	TRefHolder<GViewer> keep (viewer);
	viewers.removeIdentical (viewer);
	viewers.prepend (viewer);
}

bool GEditUnitController::canClose () { return true; }

// Without a current tool the viewer's tool is cleared. Otherwise the viewer gets a clone of its
// own, so options set later on the unit's tool do not reach it by themselves;
// GEditController::objectChanged carries them over.
void GEditUnitController::giveToolTo (GViewer* viewer)
{
	if (!viewerTakesTools (viewer))
		return;
	if (!currentTool)
	{
		viewer->setTool (nullptr);
		return;
	}
	auto* copy = static_cast<GTool*> (currentTool->clone ());
	viewer->setTool (copy);
	// Gives up the reference that came with the clone; from here on the viewer's own keeps it
	// alive.
	if (copy)
		copy->release ();
}

bool GEditUnitController::setCurrentTool (GTool* tool)
{
	// The new tool is referenced before the old one is released. In the other order, setting the
	// same tool again could destroy it in between.
	if (tool)
		tool->addRef ();
	if (currentTool)
		currentTool->release ();
	currentTool = tool;
	for (int32 i = 0; i < viewers.getCount (); i++)
		giveToolTo (editorListAt<GViewer> (viewers, i));
	return true;
}

// A viewer that joins late gets the current tool at once. With no current tool it keeps whatever
// tool it has, unlike in setCurrentTool, where null clears the tool of each viewer that takes one.
void GEditUnitController::addViewer (GViewer* viewer)
{
	if (!viewer || viewers.containsIdentical (viewer))
		return;
	viewers.append (viewer);
	viewer->setUnitController (this);
	if (currentTool)
		giveToolTo (viewer);
}

void GEditUnitController::removeViewer (GViewer* viewer)
{
	if (!viewer)
		return;
	// The list's reference may be the last one, and the viewer is still needed after its removal
	// to clear its link to this unit.
	TRefHolder<GViewer> keep (viewer);
	if (viewers.removeIdentical (viewer))
		viewer->setUnitController (nullptr);
}

GViewer* GEditUnitController::getViewer (int32 index)
{
	return index >= 0 && index < viewers.getCount () ? editorListAt<GViewer> (viewers, index) : nullptr;
}

// The first enabled viewer in list order. A disabled viewer at the front is passed over, so the
// result can differ from the one last given to setActiveViewer; null when none is enabled.
GViewer* GEditUnitController::getActiveViewer ()
{
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		GViewer* viewer = editorListAt<GViewer> (viewers, i);
		if (viewer->isEnabled ())
			return viewer;
	}
	return nullptr;
}

bool GEditUnitController::invalidateViewers ()
{
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		GViewer* viewer = editorListAt<GViewer> (viewers, i);
		URect all;
		viewer->invalidRect (viewer->getSize (all));
	}
	return true;
}

UView* GEditUnitController::getView () { return view; }
GEditController* GEditUnitController::getEditController () { return editController; }
void GEditUnitController::setEditController (GEditController* controller) { editController = controller; }
void GEditUnitController::setView (UView* frameView) { view = frameView; }

namespace geditor_impl {

// Each viewer but the source gets the point in its own coordinates.
template <class Follow>
void followCrossHair (CmLinkedList& viewers, const UPoint& where, GViewer* source, Follow follow)
{
	if (!source)
		return;
	// Window coordinates are the common ground between viewers, so the point goes from the source
	// to the window and from there into each viewer. In unscrolled viewers at (100, 0) and (100,
	// 200), the point (10, 20) of the first becomes (110, 20) in the window and (10, -180) in the
	// second. This needs all viewers to be in one window.
	UPoint inWindow (where);
	source->localToWindow (inWindow);
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		GViewer* viewer = editorListAt<GViewer> (viewers, i);
		if (viewer == source)
			continue;
		// Each viewer converts a fresh copy, since windowToLocal changes the point in place.
		UPoint local (inWindow);
		viewer->windowToLocal (local);
		follow (viewer, local);
	}
}

} // namespace geditor_impl

void GEditUnitController::crossHairShown (const UPoint& where, CmObject* context, GViewer* source)
{
	followCrossHair (viewers, where, source, [context] (GViewer* viewer, const UPoint& local) {
		viewer->showCrossHair (local, context, true, true, false);
	});
}

void GEditUnitController::crossHairMoved (const UPoint& where, CmObject* context, GViewer* source)
{
	followCrossHair (viewers, where, source, [context] (GViewer* viewer, const UPoint& local) {
		viewer->moveCrossHair (local, context, true);
	});
}

void GEditUnitController::hideCrossHairs (GViewer* except)
{
	// Without a viewer to spare nothing is hidden; null does not mean all of them.
	if (!except)
		return;
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		GViewer* viewer = editorListAt<GViewer> (viewers, i);
		if (viewer != except)
			viewer->hideCrossHair (true);
	}
}

// The unit's own view is asked first. A unit whose view is not set or not in a window can still be
// found through its active viewer.
UWindow* GEditUnitController::getWindow ()
{
	if (view)
		if (UWindow* window = view->getWindow ())
			return window;
	GViewer* active = getActiveViewer ();
	return active ? active->getWindow () : nullptr;
}

void GEditUnitController::objectChanged (CmObject* changedObject, int32 message)
{
	for (int32 i = 0; i < viewers.getCount (); i++)
		editorListAt<GViewer> (viewers, i)->objectChanged (changedObject, message);
}

bool GEditUnitController::storeAttributes (FAttributes*) { return true; }
bool GEditUnitController::restoreAttributes (FAttributes*) { return true; }

int32 GEditUnitController::handleMessage (FMessage* message)
{
	// The viewers do not get these two through the unit. The 0 leaves them open, so whoever sent
	// them can go on.
	if (!message || message->isMessage ("ContextMenu") || message->isMessage ("Wheel"))
		return 0;
	// Counts as handled without the viewers being asked.
	if (message->isMessage ("Idle"))
		return 1;
	return foldAnswers (viewers, getActiveViewer (), message);
}

FDefaults* GEditUnitController::getDefaults ()
{
	String name;
	int32 version = 0;
	if (!getDefaultsName (name, version))
		return nullptr;
	return FDefaultPool::instance ()->getDefaults (name.text8 (), version, true);
}

// The order of adding decides the index a tool gets in the controller's list. addUnit works out
// the range of toolValue from the tools present at that time, so they belong in the unit before it
// is added.
void GEditUnitController::addTool (GTool* tool)
{
	if (tool)
		tools.append (tool);
}

bool GEditUnitController::parseDirection (const char8* name, int32& virtualKey, bool& extend)
{
	struct Direction
	{
		const char8* name;
		int32 key;
		bool extend;
	};
	static const Direction directions[] = {{"Left", 11, false},     {"Add Left", 11, true}, {"Right", 13, false},
	                                       {"Add Right", 13, true}, {"Up", 12, false},      {"Add Up", 12, true},
	                                       {"Down", 14, false},     {"Add Down", 14, true}, {"Top", 10, false},
	                                       {"Bottom", 9, false}};
	// Reset on failure too, while virtualKey is written only on a match. "Add Left" gives the key
	// of "Left", 11, with extend true; "Top" and "Bottom" have no such second form.
	extend = false;
	if (!name)
		return false;
	for (const Direction& d : directions)
		if (FObject::isEqualClassName (name, d.name))
		{
			virtualKey = d.key;
			extend = d.extend;
			return true;
		}
	return false;
}

//------------------------------------------------------------------------------
// GEditController: construction and interfaces
//------------------------------------------------------------------------------
GEditController::GEditController ()
{
	units.ownership = 1;
	toolValue = new UIntValue (0, 0);
	// Makes this controller the one that is told of changes of the value; objectChanged recognises
	// them by the pointer and turns them into setTool.
	toolValue->setOwner (static_cast<CmObject*> (this), kToolValueTag, false);
	windowController.setOwnerController (asController ());
}

GEditController::GEditController (const GEditController& other)
: FController (other), actionProcessor (other.actionProcessor), toolValue (other.toolValue),
  windowController (other.windowController), editFlags (other.editFlags), units (other.units)
{
	if (actionProcessor)
		actionProcessor->addRef ();
	// The tool value is shared with the source and stays owned by it; the copy only holds a
	// reference. The destructor relies on this difference.
	if (toolValue)
		toolValue->addRef ();
	// The copied window controller still refers to the source, so it is pointed at the copy.
	windowController.setOwnerController (asController ());
	// The copy's active unit is its own clone of the source's active unit.
	for (int32 i = 0; i < other.units.getCount (); i++)
		if (other.units.at (i) == other.activeUnit)
			activeUnit = getUnit (i);
	for (int32 i = 0; i < units.getCount (); i++)
		getUnit (i)->setEditController (this);
}

GEditController::~GEditController ()
{
	if (actionProcessor)
		actionProcessor->release ();
	if (toolValue)
	{
		// A copy holds the source's value without owning it. Clearing the owner regardless would
		// cut the source off from changes of its own tool value.
		if (toolValue->getOwner () == static_cast<FUnknown*> (static_cast<CmObject*> (this)))
			toolValue->setOwner (nullptr, kToolValueTag, false);
		toolValue->release ();
	}
	activeUnit = nullptr;
	// A unit that has meanwhile been given to another controller keeps that link; only links to
	// this controller are cleared.
	for (int32 i = 0; i < units.getCount (); i++)
		if (getUnit (i)->getEditControllerField () == this)
			getUnit (i)->setEditController (nullptr);
	units.removeAll ();
}

CmObject* GEditController::clone () { return new GEditController (*this); }

// The result is borrowed: the reference that queryInterface adds is released again, so the caller
// must not release it and must keep the controller alive while using it.
GEditController* GEditController::castFromController (FUnknown* controller)
{
	if (!controller)
		return nullptr;
	FObject* object = nullptr;
	if (controller->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk || !object)
		return nullptr;
	GEditController* result = nullptr;
	if (object->isKindOf ("GEditController"))
		result = static_cast<GEditController*> (static_cast<CmObject*> (object));
	// The controller keeps the object alive.
	object->release ();
	return result;
}

// The two interfaces answered here are separate bases, so each needs its own cast to yield the
// right pointer. The reference is added for the caller, who has to release it.
tresult GEditController::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IWindowStateOwner::iid == iid)
	{
		addRef ();
		*obj = static_cast<IWindowStateOwner*> (this);
		return kResultOk;
	}
	if (iid && IActionProcessorOwner::iid == iid)
	{
		addRef ();
		*obj = static_cast<IActionProcessorOwner*> (this);
		return kResultOk;
	}
	return FController::queryInterface (iid, obj);
}

bool GEditController::storeState (UWindow*, FAttributes* attributes) { return storeAttributes (attributes); }
bool GEditController::restoreState (UWindow*, FAttributes* attributes) { return restoreAttributes (attributes); }

// The flag wins even over a processor that was set; without the flag the controller's own
// processor comes before the main one. Callers have to expect null.
GActionProcessorBase* GEditController::getActionProcessor ()
{
	if (editFlags & kNoActionProcessor)
		return nullptr;
	return actionProcessor ? actionProcessor : GActionProcessorBase::getMain ();
}

//------------------------------------------------------------------------------
// The window
//------------------------------------------------------------------------------
UWindow* GEditController::createWindow (const URect& rect, int32 styleFlags)
{
	// The main scheme is in force only while the views are built. The earlier override is put back
	// at the end, also when no frame view was made, so other windows are not affected.
	UScheme* previousScheme = UScheme::getCurrentOverride ();
	if (UScheme* scheme = UScheme::getMainScheme ())
		UScheme::setCurrentOverride (scheme);

	URect frameRect (0, 0, rect.rect.getWidth (), rect.rect.getHeight ());
	UView* frameView = createFrameView (frameRect);
	UWindow* window = nullptr;
	if (frameView)
	{
		URect windowRect (frameView->getFrame ());
		// The position comes from the caller and the size from the frame view, which may differ
		// from what was asked for. With a rect of (100, 50, 500, 350) and a frame that turns out
		// 420 by 310, the window gets (100, 50, 520, 360).
		windowRect.rect = Rect (rect.rect.left, rect.rect.top, rect.rect.left + windowRect.rect.getWidth (),
		                        rect.rect.top + windowRect.rect.getHeight ());
		uint32 style = static_cast<uint32> (styleFlags);
		if (frameView->isKindOf ("UBaseView"))
			style |= static_cast<UBaseView*> (frameView)->getWindowStyle ();
		window = new UDocWindow (windowRect, static_cast<int32> (style), nullptr);
		window->setController (asController ());
		String title;
		// A window is not left without a title for want of an active unit: the name of the frame
		// view takes its place.
		if (!getTitle (title))
			title = frameView->getName ();
		window->setName16 (title.text16 ());
		String topic;
		if (getHelpTopic (topic) && !topic.isEmpty ())
			window->setHelpId (topic.text8 ());
		frameView->setAttachment (UView::kAttachAll);
		window->addView (frameView);
		// From here windowRect holds limits instead of a position, so it must not be used as the
		// window's rect after this call.
		getSizeLimits (windowRect);
		window->setSizeLimits (windowRect);
		String name;
		int32 version = 0;
		if (getDefaultsName (name, version) && !name.isEmpty ())
			window->setSettingsName (name.text8 (), version);
	}
	UScheme::setCurrentOverride (previousScheme);
	return window;
}

UView* GEditController::createFrameView (const URect& rect)
{
	String title;
	getTitle (title);
	auto* frameView = new UBaseView (rect, 0x31FD, title.text8 ());
	frameView->setController (asController ());
	// The unit view gets the space below the tool bar. With a bar that ends at 30, a frame of 400
	// by 300 leaves the client rect (0, 30, 400, 300).
	URect client (0, 0, rect.rect.getWidth (), rect.rect.getHeight ());
	if (UView* toolBar = createToolBar ())
	{
		installToolBar (toolBar, frameView);
		client.rect.top = toolBar->getFrame ().rect.bottom;
	}
	if (UView* unitView = createUnitView (client))
	{
		unitView->setAttachment (UView::kAttachAll);
		frameView->addView (unitView);
	}
	return frameView;
}

// Only a controller with exactly one unit, which is also the active one, takes its bar from it.
// With several units there is no single bar to choose, so a subclass has to supply one.
UView* GEditController::createToolBar ()
{
	if (units.getCount () == 1 && activeUnit && getUnit (0) == activeUnit)
		return activeUnit->createToolBar ();
	return nullptr;
}

UView* GEditController::createUnitView (const URect& rect)
{
	// The same rule as for the tool bar: several units need a subclass that arranges their views.
	if (units.getCount () != 1 || !activeUnit || getUnit (0) != activeUnit)
		return nullptr;
	UView* view = activeUnit->createView (rect);
	if (view)
	{
		view->setAttachment (UView::kAttachAll);
		activeUnit->setView (view);
	}
	return view;
}

// Turns a window rect into limits in place: top and left become the least height and width, right
// and bottom the greatest. If the unit names no minimum, a window of 900 by 600 gets top 450 and
// left 300, and on a desktop of 1920 by 1080 right 2880 and bottom 1620.
bool GEditController::getSizeLimits (URect& rect)
{
	int32 height = 0;
	int32 width = 0;
	// The height comes first in this call and the width second.
	if (activeUnit && activeUnit->getMinimumSize (height, width))
	{
		rect.rect.top = height;
		rect.rect.left = width;
	}
	else
	{
		// The height less 150, wherever the window stands on the screen.
		rect.rect.top = rect.rect.getHeight () - 150;
		rect.rect.left = 300;
	}
	int32 desktopWidth = gDesktop ? gDesktop->getWidth () : 0;
	int32 desktopHeight = gDesktop ? gDesktop->getHeight () : 0;
	rect.rect.right = static_cast<int32> (desktopWidth * 1.5);
	rect.rect.bottom = static_cast<int32> (desktopHeight * 1.5);
	return true;
}

void GEditController::windowResized (const URect&, const URect&) {}

bool GEditController::getTitle (String& title) { return activeUnit ? activeUnit->getTitle (title) : false; }

bool GEditController::getDefaultsName (String& name, int32& version)
{
	return activeUnit ? activeUnit->getDefaultsName (name, version) : false;
}

void GEditController::updateTitle ()
{
	String title;
	if (!getTitle (title))
		return;
	UWindow* window = findWindow ();
	// The units may sit in a window that another controller runs; its title is not this
	// controller's to change.
	if (!window || window->getController () != asController ())
		return;
	// Setting the name only when it differs spares the window an update on each call.
	if (window->getName ().compare (title, kCaseSensitive) != 0)
		window->setName16 (title.text16 ());
}

bool GEditController::getHelpTopic (String& topic) { return activeUnit ? activeUnit->getHelpTopic (topic) : false; }

// The units are asked first, as their views know their window; the desktop's search by controller
// helps when no unit has a view in a window.
UWindow* GEditController::findWindow ()
{
	for (int32 i = 0; i < units.getCount (); i++)
		if (UWindow* window = getUnit (i)->getWindow ())
			return window;
	return gDesktop ? gDesktop->findWindowByController (asController ()) : nullptr;
}

bool GEditController::installToolBar (UView* toolBar, UView* frameView)
{
	if (!frameView)
		return true;
	// The old bar is found by the reserved name that is given to each bar below. A null toolBar
	// therefore just removes the present one.
	if (UView* old = findToolBar (frameView))
	{
		frameView->removeViewAtEdge (old, 0, 3);
		old->release ();
	}
	if (toolBar)
	{
		int32 height = toolBar->getFrame ().rect.getHeight ();
		// A bar without a height of its own gets 30, since the frame gives this strip its size
		// from the bar's frame.
		if (height == 0)
			height = 30;
		toolBar->setFrame (URect (0, 0, frameView->getWidth (), height), true);
		toolBar->setAttachment (UView::kAttachLeft | UView::kAttachRight);
		toolBar->setName ("__Toolbar__");
		frameView->addViewAtEdge (toolBar, 0, 3);
	}
	return true;
}

UView* GEditController::findToolBar (UView* frameView)
{
	if (!frameView)
		return nullptr;
	// Looks at the direct subviews only, and the name has to match exactly.
	for (UView* view : frameView->getSubviews ())
		if (view->getName ().compare (ConstString ("__Toolbar__"), kCaseSensitive) == 0)
			return view;
	return nullptr;
}

UView* GEditController::findFrameView ()
{
	GEditUnitController* first = getUnit (0);
	GViewer* viewer = first ? first->getViewer (0) : nullptr;
	if (!viewer)
		return nullptr;
	// The walk starts at the first viewer of the first unit and goes up through all parents
	// without stopping at a match, so the outermost view run by this controller wins, be it a base
	// view or the window itself.
	UView* found = nullptr;
	for (UView* view = viewer; view; view = view->getParent ())
	{
		IController* controller = nullptr;
		if (view->isKindOf ("UWindow"))
			controller = static_cast<UWindow*> (view)->getController ();
		else if (view->isKindOf ("UBaseView"))
			controller = static_cast<UBaseView*> (view)->getController ();
		if (controller == asController ())
			found = view;
	}
	return found;
}

bool GEditController::storeViewState (FAttributes* attributes)
{
	UView* view = findFrameView ();
	return view ? view->storeAttributes (attributes) : false;
}

bool GEditController::restoreViewState (FAttributes* attributes)
{
	UView* view = findFrameView ();
	return view ? view->restoreAttributes (attributes) : false;
}

//------------------------------------------------------------------------------
// Units
//------------------------------------------------------------------------------
GEditUnitController* GEditController::getUnit (int32 index) const
{
	// Null outside the range, which lets callers ask for unit 0 of an empty controller.
	return index >= 0 && index < units.getCount () ? editorListAt<GEditUnitController> (units, index) : nullptr;
}

bool GEditController::addUnit (GEditUnitController* unit)
{
	if (!unit || units.containsIdentical (unit))
		return false;
	units.append (unit);
	unit->setEditController (this);
	// The first unit becomes active by itself; later ones have to be activated.
	if (units.getCount () == 1)
		setActiveUnit (unit);
	// Runs after the unit is in the list, as its tools count for the new range.
	updateToolRange ();
	return true;
}

bool GEditController::removeUnit (GEditUnitController* unit)
{
	if (!unit)
		return false;
	unit->setEditController (nullptr);
	// The list may hold the last reference, and the pointer is still compared below.
	TRefHolder<GEditUnitController> keep (unit);
	bool wasThere = units.removeIdentical (unit);
	if (wasThere && unit == activeUnit)
	{
		// Cleared first, so that the leaving unit is not told activated (false) and so that
		// nothing points at it when no unit remains: setActiveUnit with null would leave
		// activeUnit as it is.
		activeUnit = nullptr;
		setActiveUnit (getUnit (0));
	}
	return wasThere;
}

bool GEditController::setActiveUnit (GEditUnitController* unit)
{
	if (unit == activeUnit)
		return false;
	// The old unit is told before the new one, so that what the new one sets on the window, such
	// as its title, comes last.
	if (activeUnit)
		activeUnit->activated (false);
	if (unit)
	{
		activeUnit = unit;
		unit->activated (true);
	}
	return true;
}

// Takes over the caller's reference: none is added here, yet the destructor releases the
// processor. A caller that wants to keep using it needs a reference of its own.
void GEditController::setActionProcessor (GActionProcessorBase* processor)
{
	if (actionProcessor)
		actionProcessor->release ();
	actionProcessor = processor;
}

void GEditController::trackingChanged (bool) {}

bool GEditController::windowActivated (bool state)
{
	for (int32 i = 0; i < units.getCount (); i++)
		getUnit (i)->windowActivated (state);
	return true;
}

//------------------------------------------------------------------------------
// Tools
//------------------------------------------------------------------------------
bool GEditController::collectTools (CmLinkedList& list, bool withHidden)
{
	// Merges the tools of all units into one list with one entry per class, the first found
	// winning. Units with Select, Draw and Select, Erase give Select 0, Draw 1, Erase 2. These
	// positions are what toolValue holds, so code that works with indexes must pass true for
	// withHidden; leaving hidden tools out would shift the numbers.
	for (int32 u = 0; u < units.getCount (); u++)
	{
		CmLinkedList& tools = getUnit (u)->getTools ();
		for (int32 t = 0; t < tools.getCount (); t++)
		{
			GTool* tool = editorListAt<GTool> (tools, t);
			if (!withHidden && tool->isHidden ())
				continue;
			bool taken = false;
			for (int32 k = 0; k < list.getCount () && !taken; k++)
				taken = list.at (k)->isA (tool->className ());
			if (!taken)
				list.append (tool);
		}
	}
	return list.getCount () > 0;
}

// Counts within single units. Two units with one tool each do not qualify, though the merged list
// may have two entries.
bool GEditController::hasUnitWithSeveralTools ()
{
	for (int32 i = 0; i < units.getCount (); i++)
		if (getUnit (i)->getTools ().getCount () > 1)
			return true;
	return false;
}

void GEditController::selectToolIndex (int32 index)
{
	// An unchanged index is not edited again, which avoids giving all viewers new clones for
	// nothing.
	if (toolValue && toolValue->getIntValue () != index)
		toolValue->setIntAndEdit (index);
}

void GEditController::selectToolOfClass (const char8* className)
{
	CmLinkedList list;
	collectTools (list, true);
	// Stays 0 when no tool is of the class, so an unknown class selects the first tool.
	int32 index = 0;
	for (int32 i = 0; i < list.getCount (); i++)
		if (list.at (i)->isA (className))
		{
			index = i;
			break;
		}
	selectToolIndex (index);
}

GTool* GEditController::getCurrentTool ()
{
	CmLinkedList list;
	if (!collectTools (list, true) || !toolValue)
		return nullptr;
	return static_cast<GTool*> (list.at (toolValue->getIntValue ()));
}

int32 GEditController::getToolOptionIndex ()
{
	GTool* tool = getCurrentTool ();
	return tool ? tool->getOptionIndex () : 0;
}

void GEditController::setToolOptionIndex (int32 index)
{
	GTool* tool = getCurrentTool ();
	if (!tool || tool->getOptionIndex () == index)
		return;
	tool->selectOption (index);
	// The option was set on the unit's tool, while the viewers work with clones; this call brings
	// the clones into line and refreshes the cursor.
	objectChanged (tool, 1);
}

void GEditController::updateToolRange ()
{
	CmLinkedList list;
	if (!collectTools (list, true) || !toolValue)
		return;
	// The maximum has to be raised before an index is chosen. With five tools the range ends at 4;
	// adding a unit also puts the selection back to the first tool.
	toolValue->setMaxValue (list.getCount () - 1);
	toolValue->setIntAndEdit (0);
}

void GEditController::setTool (GTool* tool)
{
	// All units get the same tool object and each takes its own reference, including units whose
	// own tool list does not contain it.
	for (int32 i = 0; i < units.getCount (); i++)
		getUnit (i)->setCurrentTool (tool);
	refreshToolUnderMouse ();
}

void GEditController::refreshToolUnderMouse ()
{
	// A new tool would otherwise show only at the next mouse movement. The viewer under the
	// pointer is looked for in units whose view is a GEditFrame; units with other views are passed
	// over.
	GViewer* viewer = nullptr;
	for (int32 i = 0; i < units.getCount () && !viewer; i++)
	{
		UView* view = getUnit (i)->getView ();
		if (view && view->isKindOf ("GEditFrame"))
			viewer = static_cast<GEditFrame*> (view)->findViewerUnderMouse ();
	}
	if (!viewer)
		return;
	UPoint where;
	viewer->getMousePosition (where);
	if (GTool* tool = viewer->getTool ())
	{
		if (gDesktop)
			gDesktop->setCursor (tool->getCursor (where), viewer);
		if (tool->isKindOf ("GSelectTool"))
			tool->setCursorShape (0);
	}
	// Replays the present position as a movement, so the new tool can react to what lies under the
	// pointer.
	viewer->onMouseMove (where);
}

bool GEditController::performToolAction (GAction* action, bool checkOnly)
{
	CmLinkedList list;
	if (!action || !collectTools (list, true))
		return false;
	// The starting point is the tool the units really hold, not toolValue. It is matched by class,
	// because the merged list may carry another object of the same class.
	GTool* current = nullptr;
	for (int32 i = 0; i < units.getCount () && !current; i++)
		current = getUnit (i)->getCurrentTool ();
	if (!current)
		return false;
	int32 count = list.getCount ();
	int32 cur = -1;
	for (int32 i = 0; i < count && cur < 0; i++)
		if (list.at (i)->isA (current->className ()))
			cur = i;
	if (cur < 0)
		return false;

	String name (action->getName ());
	int32 n = -1;
	// Both directions wrap around. With four tools, the next after index 3 is 0 and the one before
	// 0 is 3.
	if (name.compare (ConstString ("Next Tool"), kCaseSensitive) == 0)
		n = cur + 1 < count ? cur + 1 : 0;
	else if (name.compare (ConstString ("Previous Tool"), kCaseSensitive) == 0)
		n = cur > 0 ? cur - 1 : count - 1;
	else
	{
		// "Tool 1" to "Tool 10" stand for the indexes 0 to 9. These and the two names above are
		// tried before the tools' own command names, so a tool with such a name could not be
		// reached by it.
		for (int32 k = 1; k <= 10 && n < 0; k++)
		{
			char8 toolName[16];
			snprintf (toolName, sizeof (toolName), "Tool %d", static_cast<int> (k));
			if (name.compare (ConstString (toolName), kCaseSensitive) == 0)
				n = k - 1;
		}
		for (int32 i = 0; i < count && n < 0; i++)
			if (name.compare (ConstString (static_cast<GTool*> (list.at (i))->getCommandName ()), kCaseSensitive) == 0)
				n = i;
	}
	if (n < 0)
		return false;
	// For a "CanInterpret" question the answer is known here; nothing may change before this
	// point.
	if (checkOnly)
		return true;
	// Choosing the tool that is already current steps through its options instead. With three
	// options the index goes 0, 1, 2 and back to 0.
	if (n == cur)
	{
		auto* tool = static_cast<GTool*> (list.at (cur));
		int32 next = tool->getOptionIndex () + 1;
		if (next == tool->countOptions ())
			next = 0;
		tool->selectOption (next);
		objectChanged (tool, 1);
	}
	else if (toolValue)
		toolValue->setIntAndEdit (n);
	return true;
}

void GEditController::appendToolCommands (UMenu* menu)
{
	CmLinkedList list;
	if (!menu || !collectTools (list, true) || list.getCount () < 2)
		return;
	for (int32 i = 0; i < list.getCount (); i++)
	{
		auto* tool = static_cast<GTool*> (list.at (i));
		// Hidden tools stay out of the menu, though they keep their index. The commands go by
		// name, so they need no index and come back through performToolAction.
		if (tool->isHidden ())
			continue;
		menu->addCommand ("Tool", tool->getCommandName (), tool->getTitle (), -1, 0,
		                  tool->getIcon ());
	}
}

bool GEditController::storeToolState (FAttributes* attributes)
{
	CmLinkedList list;
	if (!attributes || !collectTools (list, true))
		return false;
	for (int32 i = 0; i < list.getCount (); i++)
	{
		auto* tool = static_cast<GTool*> (list.at (i));
		// Options are stored under the command name, so they survive a change in the order of the
		// tools; the selection below is stored as an index and does not.
		attributes->setInt64 (tool->getCommandName (), tool->getOptionIndex ());
	}
	attributes->setInt64 ("SelectedToolIndex", toolValue ? toolValue->getIntValue () : 0);
	return true;
}

bool GEditController::restoreToolState (FAttributes* attributes)
{
	CmLinkedList list;
	int64 selected = 0;
	// A tree without a selected index is taken as holding no tool state, and then the options are
	// not read either.
	if (!attributes || !collectTools (list, true) || !attributes->getInt64 ("SelectedToolIndex", selected) ||
	    !toolValue)
		return false;
	// The index may come from a time with more tools. A stored 5 with a maximum of 3 falls back to
	// the first tool.
	if (selected > toolValue->getMaxValue ())
		selected = 0;
	if (selected != toolValue->getIntValue ())
		toolValue->setIntAndEdit (static_cast<int32> (selected));
	for (int32 i = 0; i < list.getCount (); i++)
	{
		auto* tool = static_cast<GTool*> (list.at (i));
		int64 option = 0;
		// A tool without an entry keeps its option, and an unchanged option causes no update of
		// the viewers.
		if (attributes->getInt64 (tool->getCommandName (), option) && option != tool->getOptionIndex ())
		{
			tool->selectOption (static_cast<int32> (option));
			objectChanged (tool, 1);
		}
	}
	return true;
}

void GEditController::objectChanged (CmObject* changedObject, int32 message)
{
	if (!changedObject)
		return;
	// A new index: the tool at that place goes to the units. setTool refreshes the cursor itself,
	// so nothing below is needed.
	if (changedObject == toolValue && message == 1)
	{
		CmLinkedList list;
		collectTools (list, true);
		if (auto* tool = static_cast<GTool*> (list.at (toolValue->getIntValue ())))
			setTool (tool);
		return;
	}
	if (!changedObject->isKindOf ("GTool"))
		return;
	auto* changed = static_cast<GTool*> (changedObject);
	for (int32 u = 0; u < units.getCount (); u++)
	{
		CmLinkedList& viewers = getUnit (u)->getViewers ();
		for (int32 v = 0; v < viewers.getCount (); v++)
		{
			// Reached when a tool's option has changed. Each viewer holds a clone, so those of the
			// same class take over the option tag; clones of other tools and those that agree
			// already are left alone.
			GTool* tool = editorListAt<GViewer> (viewers, v)->getOwnTool ();
			if (tool && tool != changed && tool->isA (changed->className ()) &&
			    tool->getOptionTag () != changed->getOptionTag ())
				tool->setOptionTag (changed->getOptionTag ());
		}
	}
	refreshToolUnderMouse ();
}

//------------------------------------------------------------------------------
// Stored state
//------------------------------------------------------------------------------
bool GEditController::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// The units are stored under one shared name, so only their order tells them apart. Restoring
	// needs the same units added in the same order.
	for (int32 i = 0; i < units.getCount (); i++)
		attributes->storeObjectToSubList ("Controller", getUnit (i), false);
	return true;
}

bool GEditController::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	for (int32 i = 0; i < units.getCount (); i++)
		attributes->restoreNextObjectFromSubList ("Controller", getUnit (i));
	// Reading has moved the list forward by one entry per unit; rewinding lets the same tree be
	// restored from the start again.
	attributes->rewindList ("Controller");
	return true;
}

FDefaults* GEditController::getDefaults ()
{
	String name;
	int32 version = 0;
	// An empty name counts as no name here, and then the active unit decides about its own
	// settings.
	if (getDefaultsName (name, version) && !name.isEmpty ())
		return FDefaultPool::instance ()->getDefaults (name.text8 (), version, true);
	return activeUnit ? activeUnit->getDefaults () : nullptr;
}

//------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------
void GEditController::sendToAllUnits (FMessage* message)
{
	// A unit may be removed while it handles the message. The separate list keeps the units alive
	// and the walk complete, and unlike in foldAnswers no answer cuts it short.
	CmLinkedList held;
	held.ownership = 2;
	held.addAll (units);
	for (int32 i = 0; i < held.getCount (); i++)
		editorListAt<GEditUnitController> (held, i)->handleMessage (message);
}

int32 GEditController::passToUnits (FMessage* message)
{
	int32 answer = foldAnswers (units, activeUnit, message);
	// An answer of 2 to "Interpret" means that the action was not carried out but may be by the
	// action processor, which happens here if the action's state is 0. For "CanInterpret" the 2 is
	// returned as it is and counts as a yes in controllerCanInterpret.
	if (answer == 2 && message->isMessage ("Interpret"))
	{
		if (auto* action = static_cast<GAction*> (message->getObject ("Action")))
			if (action->isKindOf ("GAction") && action->getState () == 0)
				if (GActionProcessorBase* processor = getActionProcessor ())
					processor->performAction (action, nullptr);
		return 1;
	}
	return answer;
}

int32 GEditController::handleRightClick (FMessage* message)
{
	bool noModifier = !gController || gController->getModifiers () == 0;
	// The toolbox opens when the setting and the absence of modifiers agree: setting on and no
	// key, or setting off and some key. Otherwise, or with no real choice of tools, 0 lets the
	// click go on to the units.
	if (!hasUnitWithSeveralTools () || popupToolboxOnRightClick != noModifier)
		return 0;
	// While this is set, ContextMenu messages to controllers of this class are answered -1, so the
	// usual editing menu is not added to the one asked for here. If no menu comes up, the tool
	// popup opens.
	rightClickPending = true;
	CmObject* object = message->getObject ("MouseView");
	UView* view = object && object->isKindOf ("UView") ? static_cast<UView*> (object) : nullptr;
	bool shown = view && showContextMenu (view, true);
	if (!shown)
		openToolPopup (true);
	rightClickPending = false;
	return 1;
}

int32 GEditController::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	// The window controller sees each message first, and what it handles goes no further.
	if (windowController.notify (message) != 0)
		return 1;
	if (message->isMessage ("MsgWindowSizeStart") || message->isMessage ("MsgWindowSizeEnd"))
		return 1;
	if (message->isMessage ("ContextMenu"))
	{
		if (rightClickPending)
			return -1;
		return contributeToContextMenu (message);
	}
	// Both messages take the same path, so that the answer to the question matches what the action
	// would do. Only "Interpret" may have an effect.
	bool interpret = message->isMessage ("Interpret");
	if (interpret || message->isMessage ("CanInterpret"))
	{
		CmObject* object = message->getObject ("Action");
		auto* action = object && object->isKindOf ("GAction") ? static_cast<GAction*> (object) : nullptr;
		if (action && action->getCategory ().compare (ConstString ("Tool"), kCaseSensitive) == 0)
		{
			if (action->getName ().compare (ConstString ("Popup Tools"), kCaseSensitive) == 0)
			{
				if (interpret)
					openToolPopup (false);
				return 1;
			}
			// A "Tool" action this method does not know is not lost: it goes on to the units like
			// any other.
			if (performToolAction (action, !interpret))
				return 1;
		}
		return passToUnits (message);
	}
	if (message->isMessage ("Select Tool"))
	{
		selectToolIndex (static_cast<int32> (message->getInt64 ("Index")));
		return 1;
	}
	bool begin = message->isMessage ("Begin Manipulation");
	if (begin || message->isMessage ("End Manipulation"))
	{
		trackingChanged (begin);
		// All units hear of the start and the end whatever they answer, so that none misses one
		// half of the pair.
		sendToAllUnits (message);
		return 1;
	}
	if (message->isMessage ("RightMouseClick"))
	{
		// Zero means that the toolbox was not wanted, and the click is then an ordinary message
		// for the units.
		if (int32 answer = handleRightClick (message))
			return answer;
		return passToUnits (message);
	}
	if (message->isMessage ("MsgWindowOnActivate"))
	{
		windowActivated (message->getInt64 ("State") != 0);
		return 1;
	}
	if (message->isMessage ("MsgCloseRequest"))
	{
		// One unit that objects is enough to keep the window open, and the units after it are not
		// asked.
		for (int32 i = 0; i < units.getCount (); i++)
			if (!getUnit (i)->canClose ())
				return -1;
		return 1;
	}
	if (message->isMessage ("Before Open"))
	{
		sendToAllUnits (message);
		return 1;
	}
	if (message->isMessage ("MsgWindowized"))
	{
		CmObject* object = message->getObject ("Window");
		if (object && object->isKindOf ("UWindow"))
		{
			auto* window = static_cast<UWindow*> (object);
			String text;
			// Only an empty title is filled in, so a name given to the window earlier stays. The
			// settings name, in contrast, is set each time.
			if (window->getName ().isEmpty () && getTitle (text))
				window->setName16 (text.text16 ());
			int32 version = 0;
			String name;
			if (getDefaultsName (name, version) && !name.isEmpty ())
				window->setSettingsName (name.text8 (), version);
		}
		return 1;
	}
	return passToUnits (message);
}

//------------------------------------------------------------------------------
// IController
//------------------------------------------------------------------------------
int32 GEditController::notify (FMessage* message)
{
	// Answered here and not in handleMessage, so that the subclass hook gets the old and the new
	// size before the window controller is told. Other messages reach the window controller
	// through handleMessage, so each one reaches it once.
	if (message && message->isMessage ("MsgWindowSized"))
	{
		CmObject* window = message->getObject ("Window");
		CmObject* oldSize = message->getObject ("OldSize");
		if (window && oldSize && window->isKindOf ("UView") && oldSize->isKindOf ("URect"))
		{
			URect now;
			static_cast<UView*> (window)->getSize (now);
			windowResized (*static_cast<URect*> (oldSize), now);
		}
		windowController.notify (message);
		return 1;
	}
	return handleMessage (message);
}

UValue* GEditController::getValue (const char8* name)
{
	// The order sets the precedence: the window controller, then the units, then the controller's
	// own "tool" value. A unit can therefore replace "tool" with a value of its own.
	if (UValue* value = windowController.getValue (name))
		return value;
	for (int32 i = 0; i < units.getCount (); i++)
		if (UValue* value = getUnit (i)->getValue (name))
			return value;
	if (name && FObject::isEqualClassName (name, "tool"))
		return toolValue;
	return nullptr;
}

bool GEditController::testCondition (const char8* name)
{
	for (int32 i = 0; i < units.getCount (); i++)
		if (getUnit (i)->testCondition (name))
			return true;
	return false;
}

IController* GEditController::getController (const char8* name)
{
	for (int32 i = 0; i < units.getCount (); i++)
		if (IController* controller = getUnit (i)->getController (name))
			return controller;
	return nullptr;
}

UView* GEditController::createView (UIViewElement* element, UIDescription* description)
{
	// "toolGroup" is reserved for the controller; the units are not asked for it even when no
	// group can be made.
	if (element && element->getName ().compare (ConstString ("toolGroup"), kCaseSensitive) == 0)
	{
		URect sizeRect;
		element->getSizeRect (sizeRect);
		return createToolGroup (sizeRect);
	}
	for (int32 i = 0; i < units.getCount (); i++)
		if (UView* view = getUnit (i)->createView (element, description))
			return view;
	return nullptr;
}

UView* GEditController::verifyView (UView* view, UIViewElement* element)
{
	for (int32 i = 0; i < units.getCount (); i++)
	{
		UView* replaced = getUnit (i)->verifyView (view, element);
		// The first unit that returns another view decides, and later units do not see the
		// replacement.
		if (replaced != view)
			return replaced;
	}
	return view;
}

void GEditController::templateViewCreated (UView* view, UIViewElement* element)
{
	for (int32 i = 0; i < units.getCount (); i++)
		getUnit (i)->templateViewCreated (view, element);
}

//------------------------------------------------------------------------------
// Preferences
//------------------------------------------------------------------------------
void GEditController::registerPreferences ()
{
	if (!gPreferenceManager)
		return;
	// The preference gets the address of the static flag, so handleRightClick needs no lookup and
	// all controllers follow one setting.
	auto* preference =
	    new GPrefBoolValue (FTranslationTable::lookup (u"Popup Toolbox on right Click"), &popupToolboxOnRightClick);
	preference->setLocation ("GEditor", "Popup Toolbox");
	const char16* path[] = {FTranslationTable::lookup (u"Editing"), FTranslationTable::lookup (u"Tools"), nullptr};
	gPreferenceManager->addPreference (preference, path, nullptr, false);
}

//------------------------------------------------------------------------------
// GEditFrame
//------------------------------------------------------------------------------
GEditFrame::GEditFrame () = default;

GEditFrame::GEditFrame (const URect& frameRect, GEditUnitController* frameUnit) : UView (frameRect, nullptr), unit (frameUnit)
{
	// Links both ways: the unit learns its frame here, which refreshToolUnderMouse and getWindow
	// rely on.
	if (unit)
		unit->setView (this);
}

// The copy points to the same unit but does not call setView, so the unit still names the original
// frame.
GEditFrame::GEditFrame (const GEditFrame& other) : UView (other), unit (other.unit) {}

GEditFrame::~GEditFrame ()
{
	// A copy never registered: the unit keeps the frame that shows it.
	if (unit && unit->getView () == this)
		unit->setView (nullptr);
	unit = nullptr;
}

CmObject* GEditFrame::clone () { return new GEditFrame (*this); }

int32 GEditFrame::handleMessage (FMessage* message)
{
	// The unit has to be active before the menu is put together, since contributeToContextMenu
	// asks the active unit for its part.
	if (message && message->isMessage ("ContextMenu") && unit)
		unit->activate ();
	return UView::handleMessage (message);
}

bool GEditFrame::mouseDown (const UPoint& where)
{
	// Activated before the click is passed down, so whatever the click triggers already finds this
	// unit active.
	if (unit)
		unit->activate ();
	return UView::mouseDown (where);
}

GEditController* GEditFrame::getEditController () const { return unit ? unit->getEditController () : nullptr; }

GViewer* GEditFrame::findViewerUnderMouse ()
{
	// Without a window there is no mouse position to compare with.
	if (!unit || !unit->getWindow ())
		return nullptr;
	CmLinkedList& viewers = unit->getViewers ();
	for (int32 i = 0; i < viewers.getCount (); i++)
	{
		GViewer* viewer = editorListAt<GViewer> (viewers, i);
		UPoint where;
		URect visible;
		// Tested against the visible part and not the full size, so a point in a scrolled-off
		// region does not count. The first match in list order wins.
		if (viewer->getMousePosition (where) && viewer->getVisibleRect (visible) &&
		    visible.rect.pointInside (where.point))
			return viewer;
	}
	return nullptr;
}

//------------------------------------------------------------------------------
// The tool group and the tool popup
//------------------------------------------------------------------------------
namespace geditor_impl {

UIDescription* builderDescription ()
{
	// The wizard in use comes first, then the shared instance; null when there is neither, and
	// then no tool group is made.
	UIWizard* wizard = UIWizard::current ? UIWizard::current : UIWizard::instance;
	return wizard ? wizard->getDescription () : nullptr;
}

// The end pieces go by the visible buttons: the first is "left", the last
// "right" when there are several, the others "middle".
const char8* toolGroupPosition (int32 visibleIndex, int32 visibleCount)
{
	// With three visible buttons the pieces are left, middle, right. The first test comes first,
	// so a single button is "left" and not "right".
	if (visibleIndex == 0)
		return "left";
	return visibleIndex == visibleCount - 1 ? "right" : "middle";
}

} // namespace geditor_impl

UView* GEditController::createToolGroup (const URect& sizeRect)
{
	CmLinkedList list;
	if (!collectTools (list, true))
		return nullptr;
	UIDescription* description = builderDescription ();
	UPropertyCollection* switches = description ? description->getPropertyCollection ("ToolBarSwitches") : nullptr;
	if (!switches)
		return nullptr;
	// Needed before the buttons are made, as the last visible one gets a different end piece.
	int32 visibleCount = 0;
	for (int32 i = 0; i < list.getCount (); i++)
		if (!static_cast<GTool*> (list.at (i))->isHidden ())
			visibleCount++;

	// The group works on toolValue by position, so it needs one button per entry of the merged
	// list, in the same order. Pressing the third button then selects index 2.
	auto* group = new URadioGroup (sizeRect, nullptr, toolValue, 1, -1);
	int32 visible = 0;
	for (int32 i = 0; i < list.getCount (); i++)
	{
		auto* tool = static_cast<GTool*> (list.at (i));
		const char8* bitmapName = switches->getPropertyValue (toolGroupPosition (visible, visibleCount));
		UBitmap* bitmap = bitmapName ? description->getBitmap (bitmapName, true) : nullptr;
		URect buttonRect;
		GToolButton::toolButtonRect (bitmap, buttonRect);
		// The tool belongs to its unit, so a further reference is added for the button.
		tool->addRef ();
		auto* button = new GToolButton (buttonRect, bitmap, tool, 0, nullptr);
		if (tool->isHidden ())
		{
			// Keeps its place among the choices without being seen.
			button->setFrame (URect (0, 0, 0, 0), true);
			button->sizeToFit ();
		}
		else
			visible++;
		group->addView (button);
	}
	group->sizeToSubviews (0, 0);
	return group;
}

void GEditController::openToolPopup (bool pressHeld)
{
	// Shown at once; it releases itself when it closes.
	new GToolPopup (this, pressHeld);
}

//------------------------------------------------------------------------------
// The context menu
//------------------------------------------------------------------------------
namespace geditor_impl {

// Whether the controller can carry out a scratch action of the command now;
// "CanInterpret" only asks.
bool controllerCanInterpret (GEditController* controller, const char8* category, const char8* name, UWindow* window)
{
	auto* action = new GAction (category, name);
	auto* message = new FMessage ("CanInterpret");
	message->setObject ("Action", action, false);
	// Both 1 and 2 count as yes; 0 and -1 as no.
	bool can = controller->handleMessage (message) > 0;
	// A command the controller does not know may still belong to a handler registered with the
	// command manager. Those are asked with the window attached, so without a window they are left
	// out.
	if (!can && window)
		if (GCommandManager* manager = GCommandManager::instance ())
		{
			message->setObject ("Window", window, false);
			can = manager->dispatchToHandlers (message) > 0;
		}
	message->release ();
	action->release ();
	return can;
}

// Accepts the visible command items, not of "File", that the controller can
// carry out now.
class ControllerOfferFilter: public CmObjectFilter
{
public:
	ControllerOfferFilter (GEditController* controller, UWindow* window) : controller (controller), window (window) {}

	bool accept (CmObject* object) override
	{
		if (!controller || !object || !object->isKindOf ("UMenuItem"))
			return false;
		auto* item = static_cast<UMenuItem*> (object);
		GCommand* command = castToCommand (item->getHandler ());
		// The cheap tests come first, as the question at the end sends a message through the
		// controller, its units and their viewers.
		if (!command || item->isHidden ())
			return false;
		if (command->getCategory ().compare (ConstString ("File"), kCaseSensitive) == 0)
			return false;
		return controllerCanInterpret (controller, command->getCategory ().text8 (), command->getName ().text8 (),
		                               window);
	}

private:
	GEditController* controller;
	UWindow* window;
};

void appendSeparatorOnce (UMenu* contextMenu, bool& needSeparator)
{
	// The flag is passed along by reference through the whole build, so one line at most parts the
	// new entries from those that were there before, and none is drawn until something is really
	// added.
	if (!needSeparator)
		return;
	contextMenu->appendCommandItem (u"~-~", 0, nullptr);
	needSeparator = false;
}

// A command item like the source, with its check mark, under the title.
void appendItemCopy (UMenu* target, UMenuItem* source, const String& title)
{
	UMenuItem* copy = target->appendCommandItem (title.text16 (), source->getTag (), source->getHandler (),
	                                             source->getIcon (), source->isChecked () ? uint32 (UMenuItem::kChecked) : 0u);
	if (copy)
		copy->setName (source->getName ().text8 ());
}

void copyMenuLevel (UMenu* contextMenu, UMenu* menu, ControllerOfferFilter& filter, bool& needSeparator,
                    UMenu* parentSubMenu, int32 depth)
{
	// A menu with this attribute keeps its structure: it is copied as a whole, filtered by the
	// same rule, instead of being taken apart below.
	if (menu->useAttributes ().contains ("one2oneContext"))
	{
		if (UMenu* copy = UMenu::createFilteredCopy (menu, 0x400, UMenu::kDropEmpty, &filter))
			contextMenu->appendItem (copy);
		return;
	}
	// The level is sorted first and built afterwards, because the form it takes depends on how
	// many items are offered.
	std::vector<UMenuItem*> offered;
	std::vector<UMenu*> subMenus;
	for (int32 i = 0; i < menu->countItems (); i++)
	{
		UMenuItem* item = menu->getItem (i);
		if (UMenu* sub = item->getSubMenu ())
			subMenus.push_back (sub);
		else if (filter.accept (item))
			offered.push_back (item);
	}
	if (!offered.empty ())
		appendSeparatorOnce (contextMenu, needSeparator);
	UMenu* target = parentSubMenu ? parentSubMenu : contextMenu;
	UMenu* made = nullptr;
	// A single item does not get a submenu of its own but a line with the menu's title in front:
	// "Edit" offering only "Copy" becomes "Edit - Copy".
	if (offered.size () == 1)
	{
		String title (menu->getTitle ());
		title.append (ConstString (" - "));
		title.append (offered[0]->getTitle ());
		appendItemCopy (target, offered[0], title);
	}
	else if (!offered.empty () || depth >= 1)
	{
		made = new UMenu (menu->getTitle ().text16 (), 0x400, nullptr);
		for (UMenuItem* item : offered)
			appendItemCopy (made, item, item->getTitle ());
		target->appendItem (made);
	}
	// Submenus of a top-level menu are placed beside it and deeper ones inside their parent.
	// "Edit" with two offered items and a submenu "Align" with two more gives "Edit" and "Align"
	// side by side, while a submenu of "Align" goes into "Align".
	UMenu* nextParent = depth == 0 ? parentSubMenu : (made ? made : parentSubMenu);
	for (UMenu* sub : subMenus)
		copyMenuLevel (contextMenu, sub, filter, needSeparator, nextParent, depth + 1);
}

} // namespace geditor_impl

void GEditController::copyMenuForController (UMenu* contextMenu, UMenu* menu, GEditController* controller,
                                             bool& needSeparator, UMenu* parentSubMenu)
{
	if (!contextMenu || !menu)
		return;
	// The depth is counted from the menu's real parents, so a call that starts at a submenu treats
	// it as one.
	int32 depth = 0;
	for (UMenu* above = menu->getParentMenu (); above; above = above->getParentMenu ())
		depth++;
	ControllerOfferFilter filter (controller, controller ? controller->findWindow () : nullptr);
	copyMenuLevel (contextMenu, menu, filter, needSeparator, parentSubMenu, depth);
}

int32 GEditController::contributeToContextMenu (FMessage* message)
{
	CmObject* menuObject = message->getObject ("Menu");
	UMenu* contextMenu = castToMenu (menuObject);
	// The flag holds back only the controller's own entries; the active unit is still asked at the
	// end.
	if (!(editFlags & kNoContextMenu) && contextMenu)
	{
		// Separation is needed only if the menu has entries already.
		bool needSeparator = contextMenu->countItems () > 0;
		UMenuBar* menuBar = nullptr;
		// In startup mode 1 the menu bar belongs to the window named in the message; otherwise
		// there is one bar for the application.
		if (gApplication && gApplication->getStartupMode () == 1)
		{
			if (UWindow* window = UWindow::castFrom (message->getObject ("Window")))
				menuBar = window->getMenuBar ();
		}
		else if (gController)
			menuBar = gController->getMenuBar ();
		if (menuBar)
		{
			for (int32 i = 0; i < menuBar->countMenus (); i++)
				copyMenuForController (contextMenu, menuBar->getMenu (i), this, needSeparator, nullptr);
		}
		else if (GCommandManager* manager = GCommandManager::instance ())
		{
			// Without a menu bar the entries come from the registered commands, by category. The
			// rules are those of the menus: "File" is left out, one command becomes a single line,
			// several become a submenu.
			UWindow* window = findWindow ();
			for (int32 c = 0; c < manager->getCategories ().getCount (); c++)
			{
				GCommandCategory* category = manager->getCategory (c);
				if (category->getName ().compare (ConstString ("File"), kCaseSensitive) == 0)
					continue;
				std::vector<GCommand*> commands;
				for (int32 k = 0; k < category->countCommands (); k++)
				{
					GCommand* command = category->getCommand (k);
					if (controllerCanInterpret (this, category->getName ().text8 (), command->getName ().text8 (),
					                            window))
						commands.push_back (command);
				}
				// An empty category adds neither a submenu nor the separator.
				if (commands.empty ())
					continue;
				appendSeparatorOnce (contextMenu, needSeparator);
				const char8* categoryName = category->getName ().text8 ();
				if (commands.size () == 1)
				{
					String title (category->getTitle ());
					title.append (ConstString (" - "));
					title.append (commands[0]->getTitle ());
					contextMenu->addCommand (categoryName, commands[0]->getName ().text8 (), title.text16 (), -1);
					continue;
				}
				auto* sub = new UMenu (category->getTitle ().text16 (), 0, nullptr);
				for (GCommand* command : commands)
					sub->addCommand (categoryName, command->getName ().text8 (), nullptr, -1);
				contextMenu->appendItem (sub);
			}
		}
	}
	// Asked last, so the unit's entries follow the general ones. Only its -1 is passed on; any
	// other answer still gives 1.
	if (activeUnit && activeUnit->handleMessage (message) == -1)
		return -1;
	return 1;
}
