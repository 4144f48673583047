/*
 * Draws a single colour field and a two-row palette of such fields, and turns clicks on them into
 * messages or value edits. A cell keeps its colour in its value, so draw reads it afresh and a
 * click only informs the value's owner, which decides what happens next. The palette builds its
 * slots once in its constructor, while its mouseDown finds the index by arithmetic on the same
 * slot width. The last part builds cells from view descriptions and is registered by a static
 * object at start-up.
 */
#include "gui/controls/ucolorcell.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "gui/app/icontroller.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/uctrler.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uviewclass.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/uframe.h"

#include <new>

MetaClass UColorCell::metaClass ("UColorCell", &createFObject<UColorCell>, nullptr, &UControl::metaClass);
MetaClass UColorCellArray::metaClass ("UColorCellArray", &createFObject<UColorCellArray>, nullptr,
                                      &UControl::metaClass);

namespace colorcell_impl {

constexpr int32 kCellBlack = 0;
constexpr int32 kCellWhite = 1;
constexpr int32 kCellGap = 6;  // 0xFFB4B4B4
constexpr int32 kBevelOuterDark = 9;
constexpr int32 kBevelInnerDark = 11;
constexpr int32 kBevelInnerLight = 5;
constexpr int32 kPaletteRowLength = 16;

// One ring of the sunken bevel: dark top-left, light bottom-right.
void drawBevelRing (UDrawPort& port, const Rect& r, int32 dark, int32 light)
{
	// The two lines share no corner. For a rectangle from 0,0 to 10,10 the dark one runs from
	// (0,9) over (0,0) to (8,0), the light one from (9,0) over (9,9) to (1,9), so the top right
	// pixel is light and the bottom left one dark.
	UPolygon upperLeft (6);
	upperLeft.setStartPoint (r.left, r.bottom - 1);
	upperLeft.addPoint (r.left, r.top);
	upperLeft.addPoint (r.right - 2, r.top);
	port.setPenColor (dark);
	port.drawPolyline (upperLeft);
	UPolygon lowerRight (6);
	lowerRight.setStartPoint (r.right - 1, r.top);
	lowerRight.addPoint (r.right - 1, r.bottom - 1);
	lowerRight.addPoint (r.left + 1, r.bottom - 1);
	port.setPenColor (light);
	port.drawPolyline (lowerRight);
}

} // namespace colorcell_impl

using namespace colorcell_impl;

//------------------------------------------------------------------------------
// UColorCell
//------------------------------------------------------------------------------
UColor& UColorCell::selectionBackground ()
{
	// A local static is built on the first call, so it exists whatever the order of static
	// initialisation. The reference is writable: registerColorCell stores the colour through it.
	static UColor background;
	return background;
}

UColorCell::UColorCell (const URect& frame, const UColor& colour, int32 style, int32 radius)
: UControl (frame, "", nullptr, style), radius (radius)
{
	// The cell takes its own reference in setValue, so the one from new is given up straight
	// after. The pointer stays usable for setColor because the cell still holds the value.
	auto* colourValue = new (std::nothrow) UColorValue;
	if (colourValue)
	{
		setValue (colourValue);
		colourValue->release ();
		colourValue->setColor (colour, false);
	}
	initCell (style);
}

UColorCell::UColorCell (const URect& frame, UValue* value, int32 style, int32 radius)
: UControl (frame, "", value, style), radius (radius)
{
	initCell (style);
}

UColorCell::UColorCell () = default;

UColorCell::UColorCell (const UColorCell& other) : UControl (other), selected (other.selected), radius (other.radius)
{
}

void UColorCell::initCell (int32 cellStyle)
{
	// A cell that lets clicks through must not take the focus either.
	setFocusable (!(cellStyle & kClickThrough));
}

CmObject* UColorCell::clone ()
{
	return new (std::nothrow) UColorCell (*this);
}

int32 UColorCell::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Wheel"))
		return 1;
	return UControl::handleMessage (message);
}

void UColorCell::setColor (const UColor& colour)
{
	// The cast is valid only after the class check, since the other constructor accepts any
	// UValue. With another kind of value the call does nothing.
	if (value && value->isKindOf ("UColorValue"))
		static_cast<UColorValue*> (value)->setColor (colour, false);
}

void UColorCell::setSelected (bool state)
{
	// Setting the same state again costs no redraw.
	if (selected == state)
		return;
	selected = state;
	redraw ();
}

bool UColorCell::draw (const URect& rect)
{
	// Nothing of the cell is painted here, not even the selection background.
	if ((style & kHideInactive) && !isValueEnabled ())
		return UControl::draw (rect);
	UDrawPort port (this);
	// Each decoration paints into r and then shrinks it, so the order of the blocks is the order
	// from outside to inside. In a 20 x 20 cell with kSelection and kBorder, r goes from 0..20 to
	// 1..19, then 2..18 and 3..17, leaving 14 x 14 for the colour. With kSelection alone and
	// radius 0, the gap colour fills 1..19 and the last inset leaves 2..18.
	Rect r (0, 0, getWidth (), getHeight ());
	if (style & kSelection)
	{
		port.setBrush (UBrush (selectionBackground ()));
		port.fillRect (URect (r));
		if (selected)
		{
			port.setPenColor (kCellBlack);
			port.frameRect (URect (r));
		}
		r.inset (1);
	}
	if (style & kBorder)
	{
		drawBevelRing (port, r, kBevelOuterDark, kCellWhite);
		r.inset (1);
		drawBevelRing (port, r, kBevelInnerDark, kBevelInnerLight);
		r.inset (1);
	}
	else if (radius == 0)
	{
		port.setBrushColor (kCellGap);
		port.fillRect (URect (r));
	}
	if (style & kOutline)
	{
		port.setPenColor (kCellBlack);
		port.frameRect (URect (r));
		r.inset (1);
	}
	if ((style & kSelection) && !(style & kBorder))
		r.inset (1);
	UColor colour;
	if (value && value->isKindOf ("UColorValue"))
		static_cast<UColorValue*> (value)->getColor (colour);
	port.setBrush (UBrush (colour));
	if (radius == 0)
		port.fillRect (URect (r));
	else
		port.fillRoundRect (URect (r), radius);
	return UControl::draw (rect);
}

bool UColorCell::mouseDown (const UPoint& where)
{
	// Goes to UView directly, so neither the message below nor UControl's own mouse handling comes
	// into play.
	if (style & kClickThrough)
		return UView::mouseDown (where);
	// Without a value, or with an owner that is no CmObject, the click is used up without effect.
	CmObject* owner = value ? castToCmObject (value->getOwner ()) : nullptr;
	if (!owner)
		return true;
	FMessage* message = new (std::nothrow) FMessage ("ColorCell Selected");
	if (!message)
		return true;
	message->setObject ("ColorCell", this, false);
	// The receiver gets the cell's bottom left corner in screen coordinates, not the place of the
	// click.
	UPoint corner (0, getHeight ());
	localToScreen (corner);
	message->setObject ("where", new (std::nothrow) UPoint (corner), true);
	// The entry is present only with kDoubleClick; it is 0 for a single click and also when there
	// is no controller.
	if (style & kDoubleClick)
		message->setInt64 ("Dbl Click", gController && gController->isDoubleClick () ? 1 : 0);
	owner->handleMessage (message);
	message->release ();
	return true;
}

//------------------------------------------------------------------------------
// UColorCellArray
//------------------------------------------------------------------------------
UColorCellArray::UColorCellArray (const URect& frame, UValue* value) : UControl (frame, "", value, 0)
{
	// A width of 330 gives slots of 660 / 33 = 20 pixels. mouseDown divides by this same number,
	// so the layout below and the hit test must change together.
	cellWidth = 2 * getWidth () / 33;
	int32 slotHeight = frame.rect.getHeight () / 2;
	Rect slot (0, 0, cellWidth, slotHeight);
	for (int32 index = 0; index < UColor::kNumPredefined; index++)
	{
		auto* holder = new (std::nothrow) UFrame (URect (slot), UFrame::kGroupFrame, "");
		if (!holder)
			break;
		addView (holder);
		auto* cell = new (std::nothrow) UColorCell (URect (0, 0, cellWidth - 5, slotHeight - 5), UColor (index), 0, 0);
		if (cell)
			holder->addView (cell);
		slot.left += cellWidth;
		slot.right += cellWidth;
		// After index 15 the slot returns to the left edge, one slot height lower; index 16 starts
		// the second row.
		if (index == kPaletteRowLength - 1)
			slot = Rect (0, slot.top + slotHeight, cellWidth, slot.bottom + slotHeight);
	}
}

UColorCellArray::UColorCellArray () = default;

UColorCellArray::UColorCellArray (const UColorCellArray& other) : UControl (other), cellWidth (other.cellWidth)
{
}

CmObject* UColorCellArray::clone ()
{
	return new (std::nothrow) UColorCellArray (*this);
}

bool UColorCellArray::mouseDown (const UPoint& where)
{
	// A palette narrower than 17 pixels has no slots to hit.
	if (cellWidth <= 0)
		return true;
	// With slots of 20 pixels, x = 45 in the lower half gives 45 / 20 = 2, plus 16, so index 18.
	int32 index = where.point.x / cellWidth;
	if (where.point.y > getHeight () / 2)
		index += kPaletteRowLength;
	value->setIntAndEdit (index);
	return true;
}

// ---- Creation from a view description ----

namespace colorcell_impl {

// The null entry ends the table, as getStyle is given no length.
const UIStyleWord cellWords[] = {uiStyleWord ("border", UColorCell::kBorder),
                                 uiStyleWord ("outline", UColorCell::kOutline),
                                 uiStyleWord ("selection", UColorCell::kSelection),
                                 uiStyleWord ("dblclick", UColorCell::kDoubleClick),
                                 uiStyleWord ("clickthrough", UColorCell::kClickThrough),
                                 uiStyleWord ("hide-inactive", UColorCell::kHideInactive),
                                 {nullptr, 0, 0}};

// A "control" of class "colorcell": a scheme colour with "schemelookup",
// else the colour value the builder finds under the element's name.
UView* createColorCell (UIViewElement* element, IController* controller)
{
	if (!element || !element->isKindOf (UIControlElement::kElementCode))
		return nullptr;
	auto* control = static_cast<UIControlElement*> (element);
	int32 cellStyle = 0;
	control->getStyle (cellWords, cellStyle);
	const char8* name = element->getName ().text8 ();
	UValue* value = nullptr;
	String styleText;
	// Both branches leave value holding one reference that belongs to this function. A name the
	// scheme does not know yields no cell at all.
	if (control->getAttribute ("style", styleText) && styleText.findNext (0, ConstString ("schemelookup")) >= 0)
	{
		UScheme* scheme = UScheme::getMainScheme ();
		UColor colour;
		if (!scheme || !scheme->findSkinColor (name, colour))
			return nullptr;
		value = new (std::nothrow) UColorValue (colour);
	}
	else if (UIWizard* wizard = UIWizard::current ? UIWizard::current : UIWizard::instance)
	{
		// The found object comes with a reference: it is either kept as value or, when it is no
		// colour value, released at once.
		CmObject* found = wizard->findValue (name, controller);
		if (found && found->isKindOf ("UColorValue"))
			value = static_cast<UValue*> (found);
		else if (found)
			found->release ();
	}
	if (!value)
		return nullptr;
	int32 radius = element->getPropertyInt ("radius", 0);
	URect frame;
	element->getSizeRect (frame);
	auto* cell = new (std::nothrow) UColorCell (frame, value, cellStyle, radius);
	// The cell has its own reference by now, so the one held here is dropped, also when creating
	// the cell failed.
	value->release ();
	return cell;
}

bool registerColorCell ()
{
	UIWizard* wizard = UIWizard::instance;
	if (!wizard)
		return true;
	UControlClass::registerClass ("colorcell", &createColorCell);
	// Changes the one background shared by all cells with kSelection. Without a description it
	// keeps its default.
	if (UIDescription* description = wizard->getDescription ())
		description->getColor ("dialogback", UColorCell::selectionBackground ());
	return true;
}

} // namespace colorcell_impl

// Nothing else here calls registerColorCell; without this object "colorcell" elements would have
// no creator.
OneTimeProcedure colorCellStartup (true, &colorcell_impl::registerColorCell, "UColorCell", 50);
