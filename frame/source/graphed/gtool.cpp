#include "graphed/gtool.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/geditmodifiers.h"
#include "graphed/gmanipulator.h"
#include "graphed/gviewer.h"
#include "gui/app/ucursor.h"
#include "gui/draw/ubitmap.h"

MetaClass GToolOption::metaClass ("GToolOption", nullptr, nullptr, &CmObject::metaClass);
MetaClass GTool::metaClass ("GTool", nullptr, nullptr, &CmObject::metaClass);
MetaClass GSelectTool::metaClass ("GSelectTool", nullptr, nullptr, &GTool::metaClass);

//------------------------------------------------------------------------------
// GToolOption
//------------------------------------------------------------------------------
GToolOption::GToolOption (const char16* name, int32 tag, UBitmap* icon, UCursor* cursor)
: name (name ? name : u""), tag (tag), icon (icon), cursor (cursor)
{
	if (icon)
		icon->addRef ();
	if (cursor)
		cursor->addRef ();
}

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
	options.ownership = 2;
	options.addElementsOf (other.options);
}

GTool::~GTool () = default;

void GTool::objectChanged (CmObject* changedObject, int32 message)
{
	if (changedObject && changedObject == optionPanel && message == 2)
	{
		optionPanel->removeDependent (this);
		optionPanel = nullptr;
	}
}

GManipulator* GTool::createManipulator (GViewer*, const UPoint&) { return nullptr; }

bool GTool::finishManipulation (GManipulator* manipulator)
{
	return manipulator ? manipulator->finish () : false;
}

void GTool::setViewer (GViewer* newViewer)
{
	viewer = newViewer;
	if (viewer && optionTag != -1)
		sendConfiguration ();
}

void GTool::sendConfiguration ()
{
	FMessage message ("ToolConfigure");
	message.setInt64 ("OptionTag", static_cast<int64> (optionTag));
	message.setObject ("Tool", this, false);
	viewer->handleMessage (&message);
}

GViewer* GTool::getViewer () const { return viewer; }

void GTool::mouseMoved (const UPoint&, bool) {}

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

bool GTool::usesCrossHair () const { return usesCrossHairFlag || crossHairActive; }
void GTool::setUsesCrossHair (bool state) { usesCrossHairFlag = state; }
bool GTool::showsVerticalLine () const { return verticalLine; }
void GTool::setShowsVerticalLine (bool state) { verticalLine = state; }
bool GTool::showsHorizontalLine () const { return horizontalLine; }
void GTool::setShowsHorizontalLine (bool state) { horizontalLine = state; }
bool GTool::isCrossHairActive () const { return crossHairActive; }
void GTool::setCrossHairActive (bool state) { crossHairActive = state; }

void GTool::setOptionTag (int32 tag)
{
	optionTag = tag;
	notifyChange (1);
	if (viewer)
		sendConfiguration ();
}

void GTool::openOptionPanel (CmObject*) {}

void GTool::setSelected (bool) {}

void GTool::addOption (const char16* name, int32 tag, UBitmap* icon, UCursor* cursor)
{
	if (options.getCount () == 0)
		optionTag = tag;
	GToolOption* option = new GToolOption (name, tag, icon, cursor);
	options.append (option);
	option->release ();
}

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

int32 GTool::getOptionIndex () const
{
	for (int32 i = 0; i < options.getCount (); i++)
		if (static_cast<GToolOption*> (options.at (i))->getTag () == optionTag)
			return i;
	return -1;
}

void GTool::selectOption (int32 index)
{
	if (auto* option = static_cast<GToolOption*> (options.at (index)))
		setOptionTag (option->getTag ());
}

bool GTool::setCursorShape (int32 shape)
{
	if (shape == cursorShape)
		return false;
	cursorShape = shape;
	return true;
}

GToolOption* GTool::findCurrentOption () const
{
	if (optionTag < 0)
		return nullptr;
	int32 index = getOptionIndex ();
	return index >= 0 ? static_cast<GToolOption*> (options.at (index)) : nullptr;
}

//------------------------------------------------------------------------------
// GSelectTool: the drag-and-drop modifiers
//------------------------------------------------------------------------------
namespace {

uint32 dragModifier (const char8* action, uint32 fallback)
{
	GEditModifierPool* pool = GEditModifierPool::instance ();
	GEditModifiers* set = pool ? pool->findModifiers ("Drag & Drop") : nullptr;
	if (!set)
		return fallback;
	int32 keys = set->getModifiers (action);
	return keys > 0 ? static_cast<uint32> (keys) : 0;
}

} // namespace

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

uint32 GSelectTool::getCopyModifiers () { return dragModifier ("Copy", 0x2); }
uint32 GSelectTool::getSharedCopyModifiers () { return dragModifier ("Shared Copy", 0x3); }
uint32 GSelectTool::getConstraintModifiers () { return dragModifier ("Constraint Direction", 0x4); }
