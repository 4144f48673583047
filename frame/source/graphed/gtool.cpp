/*
 * Turns a mouse press in an editor viewer into a manipulator, and supplies the cursor, icon and
 * options shown for the tool in use. A press enters createManipulator with the pressed viewer; the
 * concrete tool may change the selection, start a drag or run a command there before it answers
 * with a manipulator. Copies of a tool share the option objects, and optionTag picks the current
 * one; changing it informs dependents, then the viewer, then an open palette. Drag keys come from
 * a named set in the modifier pool, with fixed fallbacks while that set does not exist. Tool and
 * palette hold uncounted pointers to each other, so each has to hear when the other goes.
 */
#include "graphed/gtool.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/geditmodifiers.h"
#include "graphed/gmanipulationhook.h"
#include "graphed/gselection.h"
#include "graphed/gmanipulator.h"
#include "graphed/gtoolbutton.h"
#include "graphed/gviewer.h"
#include "gui/app/uctrler.h"
#include "gui/app/ucursor.h"
#include "gui/app/udragpack.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ubitmap.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"

// The last argument is the base class record: the four concrete tools hang below GTool, which
// hangs below CmObject. A new tool class needs an entry of its own with the right parent.
MetaClass GToolOption::metaClass ("GToolOption", nullptr, nullptr, &CmObject::metaClass);
MetaClass GTool::metaClass ("GTool", nullptr, nullptr, &CmObject::metaClass);
MetaClass GSelectTool::metaClass ("GSelectTool", nullptr, nullptr, &GTool::metaClass);
MetaClass GSizeTool::metaClass ("GSizeTool", nullptr, nullptr, &GTool::metaClass);
MetaClass GDrawTool::metaClass ("GDrawTool", nullptr, nullptr, &GTool::metaClass);
MetaClass GLineTool::metaClass ("GLineTool", nullptr, nullptr, &GTool::metaClass);

//------------------------------------------------------------------------------
// GToolOption
//------------------------------------------------------------------------------
GToolOption::GToolOption (const char16* name, int32 tag, UBitmap* icon, UCursor* cursor)
: name (name ? name : u""), tag (tag), icon (icon), cursor (cursor)
{
	// The parameters hide the members of the same name, but both hold the same pointer, so this is
	// the reference the destructor gives back.
	if (icon)
		icon->addRef ();
	if (cursor)
		cursor->addRef ();
}

// The base is default-constructed instead of copied, so no base state of the source comes along.
// The copy takes its own references to icon and cursor, because its destructor releases them
// independently of the source.
GToolOption::GToolOption (const GToolOption& other)
: CmObject (), name (other.name), tag (other.tag), icon (other.icon), cursor (other.cursor)
{
	if (icon)
		icon->addRef ();
	if (cursor)
		cursor->addRef ();
}

GToolOption::~GToolOption ()
{
	if (icon)
		icon->release ();
	if (cursor)
		cursor->release ();
}

CmObject* GToolOption::clone () { return new GToolOption (*this); }

//------------------------------------------------------------------------------
// GTool
//------------------------------------------------------------------------------
GTool::GTool (GViewer* viewer) : viewer (viewer) { options.ownership = 2; }

// Modifiers and palette pointer keep their in-class defaults, and the viewer starts as null: a
// copy has to be given one through setViewer before it can send its configuration.
GTool::GTool (const GTool& other)
: CmObject (),
  toolFlags (other.toolFlags),
  usesCrossHairFlag (other.usesCrossHairFlag),
  crossHairActive (other.crossHairActive),
  verticalLine (other.verticalLine),
  horizontalLine (other.horizontalLine),
  viewer (nullptr),
  optionTag (other.optionTag),
  cursorShape (other.cursorShape),
  selectionKinds (other.selectionKinds)
{
	// The ownership mode has to be set before the elements arrive, so that the list holds its own
	// reference to each option shared with the source.
	options.ownership = 2;
	options.addElementsOf (other.options);
}

GTool::~GTool ()
{
	if (optionPanel)
	{
		// Unsubscribing comes first, so that nothing the palette sends while closing reaches a
		// tool that is half destroyed.
		optionPanel->removeDependent (this);
		// The palette would otherwise act on a tool that is gone.
		optionPanel->toolDestroyed ();
	}
}

// Message 2 from the palette makes the tool forget it. The pointer is not counted, so it must not
// outlive the palette, and openOptionPanel refuses to make a new one until it is null again.
void GTool::objectChanged (CmObject* changedObject, int32 message)
{
	if (changedObject && changedObject == static_cast<CmObject*> (optionPanel) && message == 2)
	{
		optionPanel->removeDependent (this);
		optionPanel = nullptr;
	}
}

GManipulator* GTool::createManipulator (GViewer*, const UPoint&) { return nullptr; }

// A null manipulator counts as not finished; otherwise the manipulator's own answer is passed on.
bool GTool::finishManipulation (GManipulator* manipulator)
{
	return manipulator ? manipulator->finish () : false;
}

// The tag starts at 0 and not at -1, so even a tool without options sends its configuration when
// it gets a viewer. A null viewer just detaches the tool.
void GTool::setViewer (GViewer* newViewer)
{
	viewer = newViewer;
	if (viewer && optionTag != -1)
		sendConfiguration ();
}

// Needs a viewer; both callers check for one first. The message lives on the stack, so it is valid
// only during the handleMessage call.
void GTool::sendConfiguration ()
{
	FMessage message ("ToolConfigure");
	message.setInt64 ("OptionTag", static_cast<int64> (optionTag));
	message.setObject ("Tool", this, false);
	viewer->handleMessage (&message);
}

GViewer* GTool::getViewer () const { return viewer; }

void GTool::mouseMoved (const UPoint&, bool) {}

// A shape from 1 to 5 wins over the options: shape 3 gives "size-sw-ne". Shape 0, or a number
// outside the table, falls through to the cursor of the current option, and to null when there is
// no such option. The null in slot 0 only keeps the table aligned with the enum.
UCursor* GTool::getCursor (const UPoint&)
{
	static const char8* const shapes[] = {nullptr, "size-horizontal", "size-vertical", "size-sw-ne", "size-nw-se",
	                                      "pencil"};
	if (cursorShape >= kSizeHorizontal && cursorShape <= kPencil)
		return UCursor::getCursor (shapes[cursorShape]);
	GToolOption* option = findCurrentOption ();
	return option ? option->getCursor () : nullptr;
}

UBitmap* GTool::getIcon ()
{
	GToolOption* option = findCurrentOption ();
	return option ? option->getIcon () : nullptr;
}

const char16* GTool::getDisplayTitle () { return getTitle (); }
void GTool::setDisplayTitle (const char16*) {}

bool GTool::setSelectionKinds (uint32 mask)
{
	selectionKinds = mask;
	return true;
}

// Either flag is enough, so setUsesCrossHair (false) does not switch the cross hair off while
// crossHairActive is set.
bool GTool::usesCrossHair () const { return usesCrossHairFlag || crossHairActive; }
void GTool::setUsesCrossHair (bool state) { usesCrossHairFlag = state; }
bool GTool::showsVerticalLine () const { return verticalLine; }
void GTool::setShowsVerticalLine (bool state) { verticalLine = state; }
bool GTool::showsHorizontalLine () const { return horizontalLine; }
void GTool::setShowsHorizontalLine (bool state) { horizontalLine = state; }
bool GTool::isCrossHairActive () const { return crossHairActive; }
void GTool::setCrossHairActive (bool state) { crossHairActive = state; }

// The new tag is stored before anyone is told, because the listeners read it back: a GToolButton
// picks its icon from it and the palette receives the index worked out from it. An unchanged tag
// is not filtered out and is announced again.
void GTool::setOptionTag (int32 tag)
{
	optionTag = tag;
	notifyChange (1);
	if (viewer)
		sendConfiguration ();
	if (optionPanel)
		optionPanel->setChoice (getOptionIndex ());
}

void GTool::openOptionPanel (CmObject* owner)
{
	if (optionPanel || options.getCount () == 0)
		return;
	// The panel is the window system's once shown; it releases itself on closing.
	optionPanel = new GToolPanel (this, owner);
	// Subscribed before the palette is shown, so that objectChanged can clear the pointer whenever
	// the palette goes.
	optionPanel->addDependent (this);
	optionPanel->show ();
}

void GTool::setSelected (bool selected)
{
	if (optionPanel)
		optionPanel->showToolState (selected);
}

// The first option added becomes the current one. Its tag is written directly, without
// setOptionTag, so neither dependents nor the viewer hear of it.
void GTool::addOption (const char16* name, int32 tag, UBitmap* icon, UCursor* cursor)
{
	if (options.getCount () == 0)
		optionTag = tag;
	GToolOption* option = new GToolOption (name, tag, icon, cursor);
	options.append (option);
	// The list holds its own reference, so the one from new is given up here.
	option->release ();
}

// Name and tag must both match, and the name is compared with regard to case. A null name is
// looked up as an empty one.
bool GTool::hasOption (const char16* name, int32 tag) const
{
	ConstString wanted (name ? name : u"");
	for (int32 i = 0; i < options.getCount (); i++)
	{
		auto* option = static_cast<GToolOption*> (options.at (i));
		if (option->getTag () == tag && option->getName ().compare (wanted, kCaseSensitive) == 0)
			return true;
	}
	return false;
}

GToolOption* GTool::getOption (int32 index) const
{
	return static_cast<GToolOption*> (options.at (index));
}

// With tags 10, 20, 30 and a current tag of 20 the answer is 1. If two options carry the same tag,
// the first one wins.
int32 GTool::getOptionIndex () const
{
	for (int32 i = 0; i < options.getCount (); i++)
		if (static_cast<GToolOption*> (options.at (i))->getTag () == optionTag)
			return i;
	return -1;
}

// The choice is stored as a tag and not as an index, so picking the second of two options with
// equal tags makes the first one current. An index without an option changes nothing.
void GTool::selectOption (int32 index)
{
	if (auto* option = static_cast<GToolOption*> (options.at (index)))
		setOptionTag (option->getTag ());
}

// Only stores the shape; no message goes out, so a caller that wants the new cursor shown has to
// act on the answer.
bool GTool::setCursorShape (int32 shape)
{
	if (shape == cursorShape)
		return false;
	cursorShape = shape;
	return true;
}

// A negative tag means no current option here, even if an option carries that very tag;
// getOptionIndex makes no such exception.
GToolOption* GTool::findCurrentOption () const
{
	if (optionTag < 0)
		return nullptr;
	int32 index = getOptionIndex ();
	return index >= 0 ? static_cast<GToolOption*> (options.at (index)) : nullptr;
}

//------------------------------------------------------------------------------
// Shared by the four tools
//------------------------------------------------------------------------------
namespace gtool_impl {

// Without a controller no key counts as held, so presses are treated as plain ones.
uint32 toolModifiersHeld ()
{
	return gController ? gController->getModifiers () : 0;
}

// The bitmap of the current skin description; null without one.
UBitmap* skinBitmap (const char8* name) { return GToolButton::skinBitmap (name); }

GEditModifiers* findModifierSet (const char8* name)
{
	GEditModifierPool* pool = GEditModifierPool::instance ();
	return pool ? pool->findModifiers (name) : nullptr;
}

// The fallback applies only while the whole set is absent. Once the set exists, an entry of zero
// or below gives 0, which also keeps a negative answer from turning into a huge mask in the cast.
uint32 dragModifier (const char8* action, uint32 fallback)
{
	GEditModifiers* set = findModifierSet ("Drag & Drop");
	if (!set)
		return fallback;
	int32 keys = set->getModifiers (action);
	return keys > 0 ? static_cast<uint32> (keys) : 0;
}

// The keys of "Drag & Drop" as they were when the drag began.
class DragModifierInterpreter: public UDragModifierHandler
{
public:
	// Reads the set once and does not keep it, so later changes to the pool do not affect a
	// running drag. The set must not be null.
	explicit DragModifierInterpreter (GEditModifiers* set)
	: copy (static_cast<uint32> (set->getModifiers ("Copy"))),
	  sharedCopy (static_cast<uint32> (set->getModifiers ("Shared Copy"))),
	  constraint (static_cast<uint32> (set->getModifiers ("Constraint Direction")))
	{}
	// One common key is enough for a copy, whereas isConstrain wants its whole mask: with a shared
	// copy mask of 0x3, holding 0x1 already copies, but a constraint mask of 0x6 is not met by 0x4
	// alone. An empty mask matches nothing in either test.
	bool isCopy (uint32 held) override
	{
		return (copy != 0 && (copy & held) != 0) || (sharedCopy != 0 && (sharedCopy & held) != 0);
	}
	bool isConstrain (uint32 held) override { return constraint != 0 && (constraint & held) == constraint; }

private:
	uint32 copy;
	uint32 sharedCopy;
	uint32 constraint;
};

} // namespace gtool_impl

using namespace gtool_impl;

//------------------------------------------------------------------------------
// GSelectTool
//------------------------------------------------------------------------------
GSelectTool::GSelectTool (GViewer* viewer, bool flag) : GTool (viewer)
{
	selectionKinds = 1;
	setFlag200 (flag);
	// The mask 0x1c9 does not contain 0x200, so the choice made through the constructor's flag
	// survives this line.
	toolFlags |= 0x1c9;
}

// Tool flags and selection kinds arrive through the GTool copy, so they are not set up again here.
GSelectTool::GSelectTool (const GSelectTool& other) : GTool (other), displayTitle (other.displayTitle) {}

CmObject* GSelectTool::clone () { return new GSelectTool (*this); }

void GSelectTool::mouseMoved (const UPoint&, bool) {}

UBitmap* GSelectTool::getIcon () { return skinBitmap ("bmArrowIcon"); }

const char16* GSelectTool::getTitle ()
{
	static FTranslatedString title ("Object Selection");
	return title.get ();
}

// Answers with the tool's own string, not with getTitle as the base class does; callers see only
// what setDisplayTitle stored.
const char16* GSelectTool::getDisplayTitle () { return displayTitle.text16 (); }
void GSelectTool::setDisplayTitle (const char16* text) { displayTitle.assign (text ? text : u""); }
const char8* GSelectTool::getCommandName () { return "Select Tool"; }

// With A, B and C selected, asking for B non-exclusively keeps all three, which lets a drag carry
// the whole selection, while asking exclusively leaves B alone. An object that is not selected
// replaces the selection in both cases. The answer is false without a viewer or selection.
bool GSelectTool::selectObject (CmObject* object, bool exclusive)
{
	GSelection* s = viewer ? viewer->getSelection () : nullptr;
	if (!s)
		return false;
	bool contained = s->contains (object);
	if (contained && !exclusive)
		return true;
	// The object is already the only one selected, so nothing is announced.
	if (contained && s->getCount () < 2)
		return s->getCount () != 0;
	// Muted while the contents are swapped, so that listeners do not react to the empty state in
	// between; the viewer is told separately before and after.
	s->setNotify (false);
	if (contained)
		s->remove (object);
	viewer->selectionWillChange (s);
	s->removeAll ();
	s->add (object);
	s->setNotify (true);
	viewer->selectionChanged (s);
	return true;
}

// Leaves the other selected objects alone, so toggling the last one off ends in an empty
// selection. The viewer hears selectionChanged for both outcomes.
void GSelectTool::toggle (CmObject* object)
{
	GSelection* s = viewer ? viewer->getSelection () : nullptr;
	if (!s)
		return;
	if (s->contains (object))
	{
		s->setNotify (false);
		viewer->selectionWillChange (s);
		s->remove (object);
		s->setNotify (true);
	}
	else
		s->add (object);
	viewer->selectionChanged (s);
}

// Drags the whole selection and ignores the object passed in, so callers must have put that object
// into the selection first.
void GSelectTool::startDrag (CmObject*)
{
	GSelection* s = viewer ? viewer->getSelection () : nullptr;
	if (!s)
		return;
	GEditModifiers* set = findModifierSet ("Drag & Drop");
	uint16 flags = 0xb;
	uint32 held = toolModifiersHeld ();
	// Any one constraint key held at the start turns 0xb into 0xf, that is, adds bit 0x4. This is
	// looser than isConstrain, which asks for the full mask.
	if (set && held != 0 && (held & static_cast<uint32> (set->getModifiers ("Constraint Direction"))) != 0)
		flags = 0xf;
	auto* pack = new UDragPack (s, viewer, flags);
	if (set)
		pack->setModifierHandler (new DragModifierInterpreter (set));
	URect r;
	if (viewer->getSelectionRect (s, r))
		pack->setDragRect (r);
	pack->startDrag (nullptr, nullptr);
	pack->release ();
}

// The drag test comes first: a drag must not toggle the object out of the selection it is about to
// carry. The selection work is done by the time this returns, so the press gets a manipulator with
// nothing left to do.
GManipulator* GSelectTool::click (CmObject* object, bool toggles)
{
	if (gController && gController->isDragGesture ())
	{
		selectObject (object, false);
		startDrag (object);
	}
	else if (toggles)
		toggle (object);
	else
		selectObject (object, true);
	return new GNullManipulator (true);
}

// Sorts the press by what it hit and which keys are held. The selection is read from the pressed
// viewer, while toggle, selectObject and startDrag use the tool's own, so the tool must be set to
// the viewer it is pressed in.
GManipulator* GSelectTool::createManipulator (GViewer* pressed, const UPoint& where)
{
	GSelection* s = pressed ? pressed->getSelection () : nullptr;
	if (!s)
		return nullptr;
	uint32 held = toolModifiersHeld ();
	// The fallback drag masks use the same bits: 0x2 for a copy is alt, 0x3 for a shared copy is
	// shift with alt, and 0x4 for the constraint is ctrl.
	bool shift = (held & 0x1) != 0;
	bool alt = (held & 0x2) != 0;
	bool ctrl = (held & 0x4) != 0;
	CmObject* hit = pressed->getObjectAt (where);
	pressed->focusObject (hit, 1);
	if (!hit)
	{
		// On empty ground a press without shift or ctrl clears the selection before the rubber
		// band starts; with either key the selected objects stay.
		if (!shift && !ctrl)
		{
			pressed->selectionWillChange (s);
			s->removeAll ();
		}
		return new GSelectManipulator (pressed, where, 0);
	}
	if (shift && !alt && !ctrl)
	{
		// A shift drag that begins on an object draws a rubber band instead of moving the object.
		if (gController && gController->isDragGesture ())
			return new GSelectManipulator (pressed, where, 0);
		toggle (hit);
		if (gController && gController->isDoubleClick ())
		{
			// The toggle above may just have removed the object, for instance when the first click
			// of the pair had added it. Selecting it exclusively gives the command a known
			// selection of one.
			selectObject (hit, true);
			auto* command = new GCommand ("Edit", "Select Equal Vertical");
			command->execute (0);
			command->release ();
		}
		return new GNullManipulator (true);
	}
	if (ctrl && !shift && !alt)
		return click (hit, true);
	// Alt in any combination, or ctrl with shift, selects without toggling, so these keys remain
	// usable as copy keys for a drag.
	if (alt || (ctrl && shift))
		return click (hit, false);

	// From here on none of the three keys is held. The state is remembered before selectObject
	// changes it, because the last branch depends on it.
	bool wasSelected = s->containsIdentical (hit);
	if (!wasSelected)
		selectObject (hit, true);
	if (gController && gController->isDoubleClick ())
	{
		auto* action = new GAction ("Edit", "Open");
		// The argument's name tells the receiver whether the clicked object is the whole selection
		// or one of several.
		if (s->getCount () == 1)
			action->setObject ("Object", hit, false);
		else if (s->getCount () > 1)
			action->setObject ("ClickedObject", hit, false);
		FMessage message ("Interpret");
		message.setObject ("Action", action, false);
		UWindow* window = pressed->getWindow ();
		// The window gets the action first in line; the viewer is asked only when it has no
		// window. A positive answer means handled and is passed to the manipulator.
		int32 answer = window ? window->handleMessage (&message) : pressed->handleMessage (&message);
		action->release ();
		return new GNullManipulator (answer > 0);
	}
	// With A and B selected, dragging A moves both, while a plain click on A reduces the selection
	// to A. That is why an already selected object is not singled out before the drag test.
	if (gController && gController->isDragGesture ())
		startDrag (hit);
	else if (wasSelected)
		selectObject (hit, true);
	return new GNullManipulator (true);
}

// Builds a new set on every call, unlike setModifiers, which reuses an existing one. Without a
// pool nothing is registered and the fallback masks stay in force.
void GSelectTool::registerDragModifiers (uint32 copy, uint32 sharedCopy, uint32 constraint)
{
	GEditModifierPool* pool = GEditModifierPool::instance ();
	if (!pool)
		return;
	auto* set = new GEditModifiers ("Drag & Drop");
	set->setModifiers ("Copy", static_cast<int32> (copy));
	set->setModifiers ("Shared Copy", static_cast<int32> (sharedCopy));
	set->setModifiers ("Constraint Direction", static_cast<int32> (constraint));
	pool->addModifiers (set);
}

void GSelectTool::setModifiers (const char8* action, uint32 keys)
{
	GEditModifierPool* pool = GEditModifierPool::instance ();
	if (!pool)
		return;
	GEditModifiers* set = pool->findModifiers ("Select Tool");
	if (!set)
	{
		set = new GEditModifiers ("Select Tool");
		pool->addModifiers (set);
	}
	set->setModifiers (action, static_cast<int32> (keys));
}

// The match is exact: keys of 0x1 are not met by holding 0x5. An action with no keys is never
// held, even when no key is down.
bool GSelectTool::isModifierHeld (const char8* action)
{
	GEditModifiers* set = findModifierSet ("Select Tool");
	if (!set)
		return false;
	int32 keys = set->getModifiers (action);
	return keys != 0 && static_cast<uint32> (keys) == toolModifiersHeld ();
}

uint32 GSelectTool::getCopyModifiers () { return dragModifier ("Copy", 0x2); }
uint32 GSelectTool::getSharedCopyModifiers () { return dragModifier ("Shared Copy", 0x3); }
uint32 GSelectTool::getConstraintModifiers () { return dragModifier ("Constraint Direction", 0x4); }

//------------------------------------------------------------------------------
// GSizeTool
//------------------------------------------------------------------------------
GSizeTool::GSizeTool (GViewer* viewer, uint32 sizeFlags) : GTool (viewer), sizeFlags (sizeFlags)
{
	toolFlags |= 0x1;
}

GSizeTool::GSizeTool (const GSizeTool& other) : GTool (other), sizeFlags (other.sizeFlags) {}

CmObject* GSizeTool::clone () { return new GSizeTool (*this); }

UBitmap* GSizeTool::getIcon () { return skinBitmap ("bmTrimIcon"); }

const char16* GSizeTool::getTitle ()
{
	static FTranslatedString title ("Size Objects");
	return title.get ();
}

const char8* GSizeTool::getCommandName () { return "Size Tool"; }

// With several edges allowed, the half of the object under the mouse decides. For flags 0xf and an
// object 100 wide and high at the origin, x 70 and y 10 give 0x4 | 0x2 = 0x6, a corner and so
// "arrow"; with flags 0x5 the same point gives 0x4, a single edge. A mouse exactly on the middle
// counts as right or bottom.
UCursor* GSizeTool::getCursor (const UPoint& where)
{
	CmObject* object = viewer ? viewer->getObjectAt (where) : nullptr;
	URect r;
	if (!object || !viewer->getObjectRect (object, r))
		return UCursor::getCursor ("arrow");
	uint32 edge = sizeFlags;
	if (edge != 0x1 && edge != 0x2 && edge != 0x4 && edge != 0x8)
	{
		const Rect& b = r.rect;
		uint32 h = 0;
		if ((sizeFlags & 0x5) == 0x5)
			h = where.point.x >= b.left + (b.right - b.left) / 2 ? 0x4 : 0x1;
		else
			h = sizeFlags & 0x5;
		uint32 v = 0;
		if ((sizeFlags & 0xa) == 0xa)
			v = where.point.y >= b.top + (b.bottom - b.top) / 2 ? 0x8 : 0x2;
		else
			v = sizeFlags & 0xa;
		edge = h | v;
	}
	bool single = edge == 0x1 || edge == 0x2 || edge == 0x4 || edge == 0x8;
	return UCursor::getCursor (single ? "size-vertical" : "arrow");
}

// Without a selection or an object under the mouse the press does nothing. An object that is
// already selected keeps the others selected with it, but only the rectangle of the object hit
// goes to the manipulator.
GManipulator* GSizeTool::createManipulator (GViewer* pressed, const UPoint& where)
{
	GSelection* s = pressed ? pressed->getSelection () : nullptr;
	if (!s)
		return nullptr;
	CmObject* hit = pressed->getObjectAt (where);
	if (!hit)
		return nullptr;
	if (!s->containsIdentical (hit))
	{
		// Muted during the swap, as in selectObject, so that listeners see the finished selection
		// only.
		s->setNotify (false);
		pressed->selectionWillChange (s);
		s->removeAll ();
		s->add (hit);
		s->setNotify (true);
		pressed->selectionChanged (s);
	}
	URect objectRect;
	pressed->getObjectRect (hit, objectRect);
	URect limit;
	pressed->getSize (limit);
	return new GSizeManipulator (pressed, where, sizeFlags, objectRect, limit, hit);
}

//------------------------------------------------------------------------------
// GDrawTool
//------------------------------------------------------------------------------
GDrawTool::GDrawTool (GViewer* viewer) : GTool (viewer)
{
	selectionKinds = 1;
	// On from the start, yet createManipulator still lets the viewer refuse the cross hair.
	usesCrossHairFlag = true;
}

GDrawTool::GDrawTool (const GDrawTool& other) : GTool (other), displayTitle (other.displayTitle) {}

CmObject* GDrawTool::clone () { return new GDrawTool (*this); }

UCursor* GDrawTool::getCursor (const UPoint&) { return UCursor::getCursor ("pencil"); }
UBitmap* GDrawTool::getIcon () { return skinBitmap ("bmDrawIcon"); }

const char16* GDrawTool::getTitle ()
{
	static FTranslatedString title ("Draw");
	return title.get ();
}

const char16* GDrawTool::getDisplayTitle () { return displayTitle.text16 (); }
void GDrawTool::setDisplayTitle (const char16* text) { displayTitle.assign (text ? text : u""); }
const char8* GDrawTool::getCommandName () { return "Draw Tool"; }

GManipulator* GDrawTool::createManipulator (GViewer* pressed, const UPoint& where)
{
	auto* m = new GDirectManipulator (pressed, where, 0, nullptr);
	// Both sides must agree: the viewer has to allow cross hairs and the tool has to want one.
	if (pressed && pressed->isCrossHairEnabled () && usesCrossHair ())
		m->addHook (new GCrossHairCursorManipHook (true, true));
	return m;
}

//------------------------------------------------------------------------------
// GLineTool
//------------------------------------------------------------------------------
GLineTool::GLineTool (GViewer* viewer) : GTool (viewer) {}
GLineTool::GLineTool (const GLineTool& other) : GTool (other) {}

CmObject* GLineTool::clone () { return new GLineTool (*this); }

UCursor* GLineTool::getCursor (const UPoint&) { return UCursor::getCursor ("cross"); }
UBitmap* GLineTool::getIcon () { return skinBitmap ("bmLineIcon"); }

const char16* GLineTool::getTitle ()
{
	static FTranslatedString title ("Line");
	return title.get ();
}

const char8* GLineTool::getCommandName () { return "Curve Tool"; }

// Leaves the selection alone and adds no cross-hair hook.
GManipulator* GLineTool::createManipulator (GViewer* pressed, const UPoint& where)
{
	return new GLineManipulator (pressed, where);
}
