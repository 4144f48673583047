/*
 * Shows a tool as a toolbar switch and its options as a popup menu or a floating palette. A press
 * on a button that is already on opens the menu; the answer either selects an option on the tool
 * or opens the palette, whose switches select options the same way. The tool stays the one place
 * where the current option is kept: it notifies the button, which changes its icon, and sets the
 * choice in the palette. Option indexes double as menu tags and, shifted by kFirstTag, as value
 * tags, so these numberings must stay in step.
 */
#include "graphed/gtoolbutton.h"

#include "base/fclassregistry.h"
#include "graphed/gtool.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uradiogroup.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/uschemecolor.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"

MetaClass GToolButton::metaClass ("GToolButton", nullptr, nullptr, &UIconSwitch::metaClass);
MetaClass GToolPanel::metaClass ("GToolPanel", nullptr, nullptr, &UPanel::metaClass);

//------------------------------------------------------------------------------
// GToolButton
//------------------------------------------------------------------------------
GToolButton::GToolButton (const URect& frameRect, UBitmap* switchBitmap, GTool* newTool, int32 newStyle,
                          UValue* newValue)
: UIconSwitch (frameRect, switchBitmap, newTool ? newTool->getIcon () : nullptr, nullptr, newStyle | 0x102, newValue),
  tool (newTool)
{
	// No reference is added here although the destructor releases one, so the button takes over
	// the caller's reference to the tool.
	if (tool)
	{
		if (const char16* title = tool->getTitle ())
			setName16 (title);
		tool->addDependent (this);
		updateIcon ();
	}
	value->setImmediateNotification (true);
	if (hasOptionStrip ())
	{
		URect grown (frame);
		// Makes room below the icon for the option strip; sizeToFit takes the same height off
		// again for the button's own area.
		grown.rect.bottom += kStripHeight;
		setFrame (grown, true);
	}
}

GToolButton::GToolButton () = default;

GToolButton::GToolButton (const GToolButton& other) : UIconSwitch (other), tool (other.tool)
{
	// A copy holds the tool for itself: each button releases its own reference.
	if (tool)
	{
		tool->addRef ();
		tool->addDependent (this);
	}
}

GToolButton::~GToolButton ()
{
	if (tool)
	{
		// Unsubscribed before the release, which may destroy the tool.
		tool->removeDependent (this);
		tool->release ();
	}
	tool = nullptr;
}

CmObject* GToolButton::clone () { return new GToolButton (*this); }

// The bitmap holds four images on top of each other, so one button is a quarter of its height: 20
// by 80 gives 20 by 20. Without a bitmap the button is 30 by 30.
void GToolButton::toolButtonRect (UBitmap* switchBitmap, URect& out)
{
	if (!switchBitmap)
		out = URect (0, 0, 30, 30);
	else
		out = URect (0, 0, switchBitmap->getWidth (), switchBitmap->getHeight () / 4);
}

// The current wizard goes before the shared instance. Each step may be missing, and then the
// answer is null.
UBitmap* GToolButton::skinBitmap (const char8* name)
{
	UIWizard* wizard = UIWizard::current ? UIWizard::current : UIWizard::instance;
	UIDescription* description = wizard ? wizard->getDescription () : nullptr;
	return description ? description->getBitmap (name, true) : nullptr;
}

bool GToolButton::isOn () const { return value && value->getIntValue () == value->getMaxValue (); }

// Prefers the current option's icon and falls back on the tool's. Without a current option the
// index is -1, for which getOption gives null. Needs a tool; both callers check.
void GToolButton::updateIcon ()
{
	UBitmap* shown = nullptr;
	if (GToolOption* option = tool->getOption (tool->getOptionIndex ()))
		shown = option->getIcon ();
	if (!shown)
		shown = tool->getIcon ();
	if (shown != icon)
		setIcon (shown);
}

// Messages from the tool only refresh the icon and stop here. A change of the button's value is
// passed to the tool, so that an open palette follows, and still goes on to the base class.
void GToolButton::objectChanged (CmObject* changedObject, int32 message)
{
	if (tool && changedObject == tool)
	{
		updateIcon ();
		return;
	}
	if (tool && changedObject == static_cast<CmObject*> (value))
		tool->setSelected (value->getIntValue () != 0);
	UIconSwitch::objectChanged (changedObject, message);
}

// Draws the option mark after the subviews, so that it lies on top of them, and only while the
// button is on and has options to offer.
bool GToolButton::passRectToSubviews (const URect& rect)
{
	UIconSwitch::passRectToSubviews (rect);
	if (!tool || !isOn () || tool->countOptions () == 0 || !hasOptionStrip ())
		return true;
	UScheme* scheme = getScheme ();
	if (!scheme)
		return true;
	// One pen for the process, in the scheme's data-field colour.
	static UPen* markPen = nullptr;
	if (!markPen)
	{
		UColor color;
		markPen = USchemeColor::lookup (scheme, "datafieldfore", color) ? new UPen (color) : new UPen (0);
	}
	// The band reaches into the strip below the icon area, which the
	// button's own port would clip: it is drawn through the parent's.
	const Rect& s = size.rect;
	// For an area 30 high the band runs from 25 to 35, half of it in the strip.
	UPoint topLeft (s.left, s.bottom - 5);
	UPoint bottomRight (s.right, s.bottom + 5);
	UView* host = parent ? parent : this;
	if (parent)
	{
		localToParent (topLeft);
		localToParent (bottomRight);
	}
	UDrawPort port (host);
	port.setPen (*markPen);
	scheme->drawElement (&port, URect (topLeft.point.x, topLeft.point.y, bottomRight.point.x, bottomRight.point.y), 18,
	                     nullptr);
	return true;
}

// Ignores the rectangle and invalidates through the parent, since the option mark is painted there
// too.
bool GToolButton::invalidRect (const URect&) { return invalidInParent (); }

void GToolButton::getTooltip (FString& text, const UPoint&)
{
	if (tool)
		text.assign (tool->getDisplayTitle ());
}

void GToolButton::sizeToFit ()
{
	int32 strip = hasOptionStrip () ? kStripHeight : 0;
	size.rect = Rect (0, 0, frame.rect.getWidth (), frame.rect.getHeight () - strip);
}

// Each item's tag is its option index, and the palette item gets the next number: with three
// options, 0 to 2 choose an option and 3 opens the palette. mouseDown relies on this split. The
// caller releases the menu.
UMenu* GToolButton::createOptionMenu ()
{
	auto* menu = new UMenu (u"", 0, nullptr);
	int32 count = tool->countOptions ();
	int32 current = tool->getOptionIndex ();
	if (current >= count)
		current = 0;
	// The items have no handler: the press acts on the answer itself.
	const uint32 enabled = UMenuItem::kFixedState | UMenuItem::kEnabled;
	for (int32 i = 0; i < count; i++)
	{
		GToolOption* option = tool->getOption (i);
		menu->appendCommandItem (option->getName ().text16 (), i, nullptr, option->getIcon (),
		                         i == current ? enabled | UMenuItem::kChecked : enabled);
	}
	if (tool->offersPalette ())
	{
		menu->appendCommandItem (u"~-~", 0, nullptr);
		menu->appendCommandItem (FTranslationTable::lookup (u"Open as Palette"), count, nullptr, nullptr, enabled);
	}
	return menu;
}

// A button that is off, or has no options, behaves as an ordinary switch; only a further press on
// one that is on opens the menu.
bool GToolButton::mouseDown (const UPoint& where)
{
	if (!tool || !isOn () || tool->countOptions () == 0)
		return UIconSwitch::mouseDown (where);
	// Holds the button while the menu is up, because handling in the meantime could drop the last
	// other reference to it.
	TRefHolder<GToolButton> keep (this);
	UPoint position (0, 0);
	localToScreen (position);
	position.point.y += frame.rect.getHeight ();

	UMenu* menu = createOptionMenu ();
	int32 count = tool->countOptions ();
	int32 current = tool->getOptionIndex ();
	if (current >= count)
		current = 0;
	int32 chosen = menu->popup (position);

	// The one to inform is the owner of the button's value or, failing that, the owner of the
	// value of the surrounding control.
	CmObject* owner = castToCmObject (value->getOwner ());
	if (!owner && parent && parent->isKindOf ("UControl"))
		owner = castToCmObject (static_cast<UControl*> (parent)->getValue ()->getOwner ());
	// The current option is not selected again, and a negative answer matches neither branch, so
	// it changes nothing.
	if (chosen >= 0 && chosen < count && chosen != current)
	{
		tool->selectOption (chosen);
		if (owner)
			owner->objectChanged (tool, 1);
	}
	else if (chosen >= count)
		tool->openOptionPanel (owner);
	menu->release ();
	return true;
}

//------------------------------------------------------------------------------
// GToolPanel
//------------------------------------------------------------------------------
GToolPanel::GToolPanel (GTool* panelTool, CmObject* panelOwner)
: UPanel (URect (100, 100, 20, 20), 0x40020d0, nullptr), tool (panelTool), owner (panelOwner)
{
	if (tool && tool->getTitle ())
		setName16 (tool->getTitle ());
	if (gDesktop)
		if (UWindow* document = gDesktop->findWindowByType (kDocument))
			document->addOwnedWindow (this);
	// Comes last, as it reads the tool and fills the value list.
	buildButtons ();
}

GToolPanel::GToolPanel (const GToolPanel& other)
: UPanel (other), values (other.values), tool (other.tool), owner (other.owner), choices (other.choices)
{
}

GToolPanel::~GToolPanel ()
{
	// The option values name the panel as their owner.
	for (int32 tag = kFirstTag; UValue* value = values.findValue (tag); tag++)
		if (value->getOwner () == static_cast<FUnknown*> (static_cast<CmObject*> (this)))
			value->setOwner (nullptr, tag, false);
}

CmObject* GToolPanel::clone () { return new GToolPanel (*this); }

// Up to six options fit in one row. Seven give (7 + 5) / 6 = 2 rows and (7 + 1) / 2 = 4 per row,
// so the rows hold 4 and 3. At least 1 is returned, because buildButtons divides by the result.
int32 GToolPanel::buttonsPerRow (int32 optionCount)
{
	int32 groups = optionCount <= 6 ? 1 : (optionCount + 5) / 6;
	return optionCount > 0 ? (optionCount + groups - 1) / groups : 1;
}

void GToolPanel::buildButtons ()
{
	if (choices)
	{
		removeView (choices);
		choices->release ();
	}
	choices = new URadioGroup (URect (), nullptr, nullptr, 0, -1);
	int32 count = tool ? tool->countOptions () : 0;
	int32 perRow = buttonsPerRow (count);
	UBitmap* bitmap = GToolButton::skinBitmap ("bmToolbarSwitchM");
	URect button;
	GToolButton::toolButtonRect (bitmap, button);
	int32 width = button.rect.getWidth ();
	int32 height = button.rect.getHeight ();
	int32 current = tool ? tool->getOptionIndex () : -1;
	for (int32 i = 0, c = 0, r = 0; i < count; i++)
	{
		// The panel owns the value, so a click arrives in objectChanged, which gets the option
		// index back by subtracting kFirstTag.
		UValue* value = values.addPlainValue (static_cast<CmObject*> (this), kFirstTag + i, nullptr);
		if (i == current)
			value->setIntValue (1);
		URect at (button);
		at.rect.left += c * width;
		at.rect.right += c * width;
		at.rect.top += r * height;
		at.rect.bottom += r * height;
		choices->addView (new UIconSwitch (at, bitmap, tool->getOption (i)->getIcon (), nullptr, 0x102, value));
		// With four per row, option 5 lands in column 1 of row 1.
		c = (c + 1) % perRow;
		if (c == 0)
			r++;
	}
	choices->sizeToSubviews (0, 0);
	addView (choices);
	sizeToSubviews (0, 0);
	// An off-screen member that is on while no option shows as chosen.
	UValue* none = values.addPlainValue (nullptr, kFirstTag + count, nullptr);
	// Added after both sizing calls, since a member at 10000 would stretch the group and the
	// panel.
	choices->addView (new USwitchBase (URect (10000, 10000, 10001, 10001), none, nullptr, USwitchBase::kOn));
}

void GToolPanel::toolDestroyed ()
{
	tool = nullptr;
	// Posted: the panel may be in the middle of its own handling.
	close ();
}

// The old values go first, because buildButtons uses the same tags again.
void GToolPanel::rebuild ()
{
	values.removeAll ();
	buildButtons ();
}

void GToolPanel::setChoice (int32 index)
{
	if (!choices)
		return;
	UValue* value = choices->getValue ();
	if (value && value->isKindOf ("UIntValue"))
		value->setIntValue (index);
}

// When the tool is switched off, the group's highest value selects its last member, the off-screen
// one, so no option looks chosen.
void GToolPanel::showToolState (bool selected)
{
	if (!choices || !tool)
		return;
	UValue* value = choices->getValue ();
	if (value && value->isKindOf ("UIntValue"))
		value->setIntValue (selected ? tool->getOptionIndex () : value->getMaxValue ());
}

void GToolPanel::objectChanged (CmObject* changedObject, int32 message)
{
	if (tool && changedObject && changedObject->isKindOf ("UValue"))
	{
		auto* value = static_cast<UValue*> (changedObject);
		// Only the switch that went on counts; the one going off reports 0 and is ignored.
		if (value->getIntValue () != 0)
		{
			int32 index = value->getTag () - kFirstTag;
			// Keeps out the tag behind the last option, which belongs to the off-screen member.
			if (index >= 0 && index < tool->countOptions ())
			{
				tool->selectOption (index);
				if (owner)
					owner->objectChanged (tool, 1);
			}
		}
		return;
	}
	UPanel::objectChanged (changedObject, message);
}
