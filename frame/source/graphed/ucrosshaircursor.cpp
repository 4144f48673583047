/*
 * Draws a cross hair over a view and supplies the preference page that sets its look. One
 * process-wide Settings object holds the look; the page edits separate value objects, which apply
 * copies into it, and each cursor takes its own copy in applySettings. Mouse events move, show or
 * hide the cursor, which then only invalidates its line rectangles; the painting comes back
 * through passRectToSubviews to redraw and draw. A cursor needs applySettings before it is first
 * shown, and again to pick up later changes.
 */
#include "graphed/ucrosshaircursor.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gpreferencemanager.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/controls/ucolorselector.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawport.h"

#include <cstdio>
#include <new>

namespace ucrosshaircursor_detail {

// The start values live in the initialisers here; resetToDefault repeats the 1, 2 and 0 for
// enabled, maskWidth and lineStyle, so change both together.
struct Settings
{
	Settings ()
	: defaultMaskColor (UColor (int32 (4)).getARGB ()),
	  defaultLineColor (UColor (int32 (0)).getARGB ()),
	  maskColor (defaultMaskColor),
	  lineColor (defaultLineColor)
	{
	}

	bool enabled = true;
	int32 maskWidth = 2;
	// The two defaults must stay declared before maskColor and lineColor: members are initialised
	// in declaration order, and the current colours are copied from the defaults.
	uint32 defaultMaskColor;
	uint32 defaultLineColor;
	uint32 maskColor;
	uint32 lineColor;
	int32 lineStyle = 0;
};

Settings& settings ()
{
	// Built on the first call, so code that runs during static initialisation can already use it;
	// startValues below forces that call at program start at the latest.
	static Settings theSettings;
	return theSettings;
}

// The same value made even: by dropping its remainder (down) or adding it
// (up); the remainder has the sign of the dividend, as a dotted pen counts.
int32 evenDown (int32 value)
{
	// 7 gives 6, but -3 gives -3 - (-1) = -2, so a negative value moves towards zero.
	return value - value % 2;
}

int32 evenUp (int32 value)
{
	// 7 gives 8, and -3 gives -3 + (-1) = -4, away from zero.
	return value + value % 2;
}

void drawLine (UDrawDevice& port, int32 x0, int32 y0, int32 x1, int32 y1)
{
	port.moveTo (UPoint (x0, y0));
	port.lineTo (UPoint (x1, y1));
}

// Makes the settings when the program starts.
struct StartValues
{
	StartValues () { settings (); }
} startValues;

// Shows the half-width m as the band width 2m - 1 and reads a width n back
// as (n - 1) / 2 + 1.
class MaskWidthValue: public UIntValue
{
public:
	MaskWidthValue () : UIntValue (1, 3) {}
	MaskWidthValue (const MaskWidthValue& other) : UIntValue (other) {}
	CmObject* clone () override { return new (std::nothrow) MaskWidthValue (*this); }
	void toString (String& text) override
	{
		// Half-widths 1, 2 and 3 read as "1", "3" and "5".
		char8 buffer[16];
		snprintf (buffer, sizeof (buffer), "%d", 2 * getIntValue () - 1);
		text = buffer;
	}
	tresult setText (const char16* text) override
	{
		String input (text);
		int64 number = 0;
		// Text that does not parse counts as 0, which the formula below turns into (0 - 1) / 2 + 1
		// = 1, the narrowest band.
		if (!ConstString::parseInt64Narrow (input.text8 (), number))
			number = 0;
		// "3" gives 2 / 2 + 1 = 2, and the even "4" gives 3 / 2 + 1 = 2 as well, so an even width
		// falls to the odd one below it.
		setIntValue (static_cast<int32> ((number - 1) / 2 + 1));
		return kResultOk;
	}
};

// Indexes both kValueNames and the preference's values array, so the order must match the names,
// and kValueCount must equal the array size of 5 in the header.
enum ValueIndex : int32
{
	kEnabled,
	kMaskWidth,
	kMaskColor,
	kLineColor,
	kLineStyle,
	kValueCount
};

const char8* const kValueNames[kValueCount] = {"enabled", "maskWidth", "maskColor", "lineColor", "lineStyle"};

const char8* const kCommandCategory = "Preferences";
const char8* const kCommandName = "Tools - Use Cross Hair Cursor";
const char8* const kSettingsGroup = "UCrossHairCursor";

uint32 opaque (uint32 argb)
{
	// Only an alpha of zero is replaced: 0x00FF0000 becomes 0xFFFF0000, while 0x80FF0000 stays as
	// it is.
	return (argb & 0xFF000000u) ? argb : (argb | 0xFF000000u);
}

} // namespace ucrosshaircursor_detail

using namespace ucrosshaircursor_detail;

//------------------------------------------------------------------------
// UCrossHairSettings
//------------------------------------------------------------------------

bool UCrossHairSettings::isEnabled () { return settings ().enabled; }
void UCrossHairSettings::setEnabled (bool state) { settings ().enabled = state; }
int32 UCrossHairSettings::getMaskWidth () { return settings ().maskWidth; }
void UCrossHairSettings::setMaskWidth (int32 width) { settings ().maskWidth = width; }
uint32 UCrossHairSettings::getMaskColor () { return settings ().maskColor; }
void UCrossHairSettings::setMaskColor (uint32 argb) { settings ().maskColor = argb; }
uint32 UCrossHairSettings::getLineColor () { return settings ().lineColor; }
void UCrossHairSettings::setLineColor (uint32 argb) { settings ().lineColor = argb; }
int32 UCrossHairSettings::getLineStyle () { return settings ().lineStyle; }
void UCrossHairSettings::setLineStyle (int32 style) { settings ().lineStyle = style; }
uint32 UCrossHairSettings::getDefaultMaskColor () { return settings ().defaultMaskColor; }
uint32 UCrossHairSettings::getDefaultLineColor () { return settings ().defaultLineColor; }

void UCrossHairSettings::restoreDefaults ()
{
	// Assigns a freshly built object, so the default colours are worked out again too. Cursors and
	// page values already made keep what they hold.
	settings () = Settings ();
}

//------------------------------------------------------------------------
// UCrossHairCursor
//------------------------------------------------------------------------

UCrossHairCursor::UCrossHairCursor (UView* view, uint32 style)
: view (view), state (0), keepLines (0), style (style), halfWidth (0)
{
}

UCrossHairCursor::~UCrossHairCursor () = default;

// Copies the settings into this cursor's pen, brush and half-width. Nothing is invalidated here,
// so a cross hair that is already shown needs a repaint to change its look.
void UCrossHairCursor::applySettings ()
{
	const Settings& s = settings ();
	pen.setColor (UColor (s.lineColor));
	pen.setStyle (s.lineStyle);
	uint32 mask = s.maskColor;
	// Widens an 8-bit channel to 16 bits by repeating the byte: 0x80 * 0x101 = 0x8080 and 0xFF
	// becomes 0xFFFF, so full intensity stays full.
	auto channel = [mask] (int32 shift) { return static_cast<uint16> (((mask >> shift) & 0xFF) * 0x101); };
	UColor band;
	// The band has a fixed alpha of 0xcccc, about 80 percent; the alpha byte of the mask colour
	// plays no part.
	band.set (channel (16), channel (8), channel (0), 0xcccc);
	brush.setColor (band);
	halfWidth = s.maskWidth;
}

void UCrossHairCursor::show ()
{
	if (isShown ())
		return;
	// The shown bit is set before invalidating because invalidate (0) updates the window at once,
	// and redraw paints nothing while the bit is clear.
	state |= 0x1;
	invalidate (0);
}

void UCrossHairCursor::hide ()
{
	if (!isShown ())
		return;
	// The bit is cleared first so that the coming repaint leaves the cross out. With kNoUpdate
	// that repaint is left to the window's next update.
	state &= ~0x1u;
	invalidate (kNoUpdate);
}

// Moves the cross hair in two passes, erasing at the old position and then drawing at the new one.
// A hidden cross hair only has its position changed.
void UCrossHairCursor::setPosition (const UPoint& p)
{
	if (p == position)
		return;
	// A line stays put when its own coordinate is unchanged: from (10, 20) to (30, 20) the
	// horizontal line is kept and only the vertical one is erased and redrawn. Both bits are never
	// set here, since equal points have already returned.
	uint32 keep = (p.point.y == position.point.y ? kSkipHorizontal : 0) | (p.point.x == position.point.x ? kSkipVertical : 0);
	bool wasShown = isShown ();
	if (wasShown)
	{
		// Erase the moved lines; the repaint puts the kept one back.
		state &= ~0x1u;
		// keepLines is set only for the length of this invalidate call, so just a repaint that
		// runs inside it draws the kept line's missing piece. With keep 0, redraw returns early
		// and the old cross simply disappears.
		keepLines = keep;
		invalidate (keep);
		keepLines = 0;
	}
	// Must follow the erasing pass, because getLineRects works from position and has to find the
	// old lines there.
	position = p;
	if (wasShown)
	{
		state |= 0x1;
		invalidate (keep);
	}
}

void UCrossHairCursor::redraw (const URect& dirty)
{
	// Hidden with keepLines set is the erasing pass of setPosition, which still has a piece of
	// line to put back.
	if (!view || (!isShown () && !keepLines))
		return;
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	if (!dirty.rect.intersects (horizontal.rect) && !dirty.rect.intersects (vertical.rect))
		return;
	UDrawPort port (view);
	if (!port.getDevice ())
		return;
	draw (port);
}

// Sets the pen and brush itself, then works in one of two ways: the whole cross when shown, or
// only the patches named by keepLines when hidden. Bands are filled before lines are drawn so that
// the lines lie on top.
void UCrossHairCursor::draw (UDrawDevice& port)
{
	port.setPen (pen);
	port.setBrush (brush);
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	const Rect& h = horizontal.rect;
	const Rect& v = vertical.rect;
	int32 m = halfWidth;
	int32 x = position.point.x;
	int32 y = position.point.y;
	bool drawHorizontal = !(style & kNoHorizontal);
	bool drawVertical = !(style & kNoVertical);
	if (isShown ())
	{
		// With x = 50 and m = 2 the band runs from 49 up to but not including 52, three units
		// centred on the line.
		if (drawVertical)
			port.fillRect (URect (x - m + 1, v.top, x + m, v.bottom));
		if (drawHorizontal)
			port.fillRect (URect (h.left + 1, y - m + 1, h.right, y + m));
		if (drawVertical)
			drawLine (port, x, v.top, x, v.bottom);
		if (drawHorizontal)
			drawLine (port, h.left, y, h.right, y);
		return;
	}
	if ((keepLines & kSkipHorizontal) && drawHorizontal)
	{
		// The horizontal line across the old vertical band.
		int32 a0 = evenDown (v.left - 1);
		int32 a1 = evenUp (v.right + 1);
		port.fillRect (URect (a0, y - m + 1, a1, y + m));
		drawLine (port, a0, y, a1, y);
	}
	if ((keepLines & kSkipVertical) && drawVertical)
	{
		// The same patch turned upright: the kept vertical line is restored where the old
		// horizontal band was erased.
		int32 b0 = evenDown (h.top - 1);
		int32 b1 = evenUp (h.bottom + 1);
		port.fillRect (URect (x - m + 1, b0, x + m, b1));
		drawLine (port, x, b0, x, b1);
	}
}

// Gives the areas to invalidate and to test against a dirty rectangle, clipped lengthwise to the
// visible part of the view. They are wider than the painted bands: for x = 50 and m = 2 the
// vertical one is 48 to 54 around a band of 49 to 52. With the initial half-width 0 they have no
// thickness, which is why applySettings has to come first.
void UCrossHairCursor::getLineRects (URect& horizontal, URect& vertical)
{
	URect visible;
	if (view)
		view->getVisibleRect (visible);
	const Rect& v = visible.rect;
	int32 m = halfWidth;
	int32 x = position.point.x;
	int32 y = position.point.y;
	vertical = URect (x - m, v.top, x + 2 * m, v.bottom);
	if (style & kNoHorizontal)
		horizontal = URect ();
	else
		horizontal = URect (v.left, y - m, v.right, y + 2 * m);
}

// The skip bits leave a line's area alone, and kNoUpdate leaves out the immediate window update. A
// view without a window is invalidated but not updated.
void UCrossHairCursor::invalidate (uint32 mask)
{
	if (!view)
		return;
	URect horizontal, vertical;
	getLineRects (horizontal, vertical);
	if (!(mask & kSkipHorizontal) && !horizontal.rect.isEmpty ())
		view->invalidRect (horizontal);
	if (!(mask & kSkipVertical) && !vertical.rect.isEmpty ())
		view->invalidRect (vertical);
	if (!(mask & kNoUpdate))
		if (UWindow* window = view->getWindow ())
			window->update ();
}

//------------------------------------------------------------------------
// UCrossHairView
//------------------------------------------------------------------------

UCrossHairView::UCrossHairView (const URect& frame, const char8* name)
: UView (frame, name), crossHair (new (std::nothrow) UCrossHairCursor (this, 0))
{
	// The settings are read once, here; a view that already exists follows later changes only if
	// applySettings is called again on its cross hair. The cursor may be null after a failed
	// allocation, hence the checks in the methods below.
	if (crossHair)
		crossHair->applySettings ();
}

UCrossHairView::~UCrossHairView ()
{
	// Gives up the view's reference; the cursor keeps only an uncounted pointer back to the view.
	if (crossHair)
		crossHair->release ();
}

bool UCrossHairView::onMouseMove (const UPoint& where)
{
	if (crossHair)
		crossHair->setPosition (where);
	return UView::onMouseMove (where);
}

bool UCrossHairView::onMouseEnter (const UPoint& where)
{
	if (crossHair)
	{
		// Position before show: the cross is still hidden, so the move paints nothing, and its
		// first appearance is under the mouse rather than where it last left.
		crossHair->setPosition (where);
		crossHair->show ();
	}
	return UView::onMouseEnter (where);
}

bool UCrossHairView::onMouseLeave (const UPoint& where)
{
	if (crossHair)
		crossHair->hide ();
	return UView::onMouseLeave (where);
}

bool UCrossHairView::passRectToSubviews (const URect& rect)
{
	// The subviews paint first, otherwise they would cover the cross hair. This is also the way by
	// which the repaints the cursor asks for reach its redraw.
	bool result = UView::passRectToSubviews (rect);
	if (crossHair)
		crossHair->redraw (rect);
	return result;
}

//------------------------------------------------------------------------
// UCrossHairPreference
//------------------------------------------------------------------------

MetaClass UCrossHairPreference::metaClass ("UCrossHairPreference", nullptr, nullptr, &GPreference::metaClass);

// Starts with no values, as getValue makes them on demand, and registers as a command handler so
// that the menu command reaches handleMessage.
UCrossHairPreference::UCrossHairPreference ()
: GPreference (FTranslationTable::lookup (u"Cross Hair Cursor")), values {}
{
	if (GCommandManager* commands = GCommandManager::instance ())
		commands->addHandler (this);
}

UCrossHairPreference::UCrossHairPreference (const UCrossHairPreference& other)
: GPreference (other), IController (), values {}
{
	// The copy shares the value objects rather than duplicating them, so an edit through one page
	// shows in the other. It registers as a handler in its own right.
	for (int32 i = 0; i < kValueCount; i++)
		if ((values[i] = other.values[i]))
			values[i]->addRef ();
	if (GCommandManager* commands = GCommandManager::instance ())
		commands->addHandler (this);
}

UCrossHairPreference::~UCrossHairPreference ()
{
	// Leaves the command manager first, so that no command arrives while the values are being
	// released.
	if (GCommandManager* commands = GCommandManager::instance ())
		commands->removeHandler (this);
	for (UValue* value : values)
		if (value)
			value->release ();
}

tresult UCrossHairPreference::queryInterface (const uint8* iid, void** obj)
{
	if (IController::iid == iid)
	{
		// The reference added here belongs to the caller. The cast matters because the class has
		// two bases, and the IController part need not start at the same address as the object.
		addRef ();
		*obj = static_cast<IController*> (this);
		return kResultOk;
	}
	return GPreference::queryInterface (iid, obj);
}

CmObject* UCrossHairPreference::clone ()
{
	return new (std::nothrow) UCrossHairPreference (*this);
}

// Returns a new object whose first reference passes to the values array, or null for an unknown
// index or a failed allocation.
UValue* UCrossHairPreference::makeValue (int32 index)
{
	switch (index)
	{
		case kEnabled: return new (std::nothrow) UValue;
		case kMaskWidth: return new (std::nothrow) MaskWidthValue;
		case kMaskColor:
		case kLineColor: return new (std::nothrow) UColorValue;
		case kLineStyle: return new (std::nothrow) UIntValue (0, 1);
		default: return nullptr;
	}
}

// Finds the index by name and makes the value on first use; null or unknown names give null. A new
// value does not yet carry the current setting, which updatePage fills in later. After a failed
// allocation the slot stays null and the next call tries again.
UValue* UCrossHairPreference::getValue (const char8* name)
{
	if (!name)
		return nullptr;
	for (int32 i = 0; i < kValueCount; i++)
	{
		if (ConstString (name) != kValueNames[i])
			continue;
		if (!values[i] && (values[i] = makeValue (i)))
			values[i]->setOwner (static_cast<GPreference*> (this), 0, false);
		return values[i];
	}
	return nullptr;
}

CmObject* UCrossHairPreference::getObject (const char8* name)
{
	return getValue (name);
}

int32 UCrossHairPreference::notify (FMessage* message)
{
	return handleMessage (message);
}

// Copies the settings into those values that exist. It also changes the settings themselves: a
// colour with zero alpha is written back as opaque.
void UCrossHairPreference::updatePage ()
{
	UCrossHairSettings::setMaskColor (opaque (UCrossHairSettings::getMaskColor ()));
	UCrossHairSettings::setLineColor (opaque (UCrossHairSettings::getLineColor ()));
	if (values[kEnabled])
		values[kEnabled]->setIntValue (UCrossHairSettings::isEnabled () ? 1 : 0);
	if (values[kMaskWidth])
		values[kMaskWidth]->setIntValue (UCrossHairSettings::getMaskWidth ());
	if (values[kMaskColor])
		static_cast<UColorValue*> (values[kMaskColor])->setPackedColor (UCrossHairSettings::getMaskColor (), false);
	if (values[kLineColor])
		static_cast<UColorValue*> (values[kLineColor])->setPackedColor (UCrossHairSettings::getLineColor (), false);
	if (values[kLineStyle])
		values[kLineStyle]->setIntValue (UCrossHairSettings::getLineStyle ());
}

bool UCrossHairPreference::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Prefers the page's value, which may hold an edit not yet applied, and falls back on the
	// setting when the value was never made. The other attributes follow the same rule.
	auto color = [this] (int32 index, uint32 setting) {
		return values[index] ? static_cast<UColorValue*> (values[index])->getPackedColor () : setting;
	};
	bool enabled = values[kEnabled] ? values[kEnabled]->getIntValue () != 0 : UCrossHairSettings::isEnabled ();
	attributes->setInt64 ("Enabled", enabled ? 1 : 0);
	attributes->setInt64 ("MaskWidth", values[kMaskWidth] ? values[kMaskWidth]->getIntValue () : UCrossHairSettings::getMaskWidth ());
	attributes->setInt64 ("LineStyle", values[kLineStyle] ? values[kLineStyle]->getIntValue () : UCrossHairSettings::getLineStyle ());
	// Widening from an unsigned value keeps the number positive: 0xFF000000 is stored as
	// 4278190080, and restoreAttributes narrows it back to the same bits.
	attributes->setInt64 ("UserMaskColor", static_cast<int64> (color (kMaskColor, UCrossHairSettings::getMaskColor ())));
	attributes->setInt64 ("UserLineColor", static_cast<int64> (color (kLineColor, UCrossHairSettings::getLineColor ())));
	return true;
}

// Writes straight into the settings without waiting for apply, then refreshes the page. An
// attribute that is absent leaves its setting unchanged.
bool UCrossHairPreference::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	int64 number = 0;
	if (attributes->getInt64 ("Enabled", number))
		UCrossHairSettings::setEnabled (number != 0);
	if (attributes->getInt64 ("MaskWidth", number))
		UCrossHairSettings::setMaskWidth (static_cast<int32> (number));
	if (attributes->getInt64 ("LineStyle", number))
		UCrossHairSettings::setLineStyle (static_cast<int32> (number));
	if (attributes->getInt64 ("UserMaskColor", number))
		UCrossHairSettings::setMaskColor (static_cast<uint32> (number));
	if (attributes->getInt64 ("UserLineColor", number))
		UCrossHairSettings::setLineColor (static_cast<uint32> (number));
	updatePage ();
	return true;
}

// Returns 1 for a message it handled and 0 otherwise. It serves the on/off command and clicks on
// the page's colour cells.
int32 UCrossHairPreference::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("Interpret") || message->isMessage ("CanInterpret"))
	{
		CmObject* object = message->getObject ("Action");
		if (!object || !object->isKindOf (GAction::classID ()))
			return 0;
		auto* action = static_cast<GAction*> (object);
		// Category and name must both match, so other commands are left to their own handlers.
		if (!(action->getCategory () == ConstString (kCommandCategory)) || !(action->getName () == ConstString (kCommandName)))
			return 0;
		// "CanInterpret" only asks whether the command is known here, so it gets the 1 without
		// switching anything.
		if (message->isMessage ("Interpret"))
		{
			// The command takes effect at once, without apply; the page's value is set as well so
			// that a later apply does not undo the switch.
			UCrossHairSettings::setEnabled (!UCrossHairSettings::isEnabled ());
			if (values[kEnabled])
				values[kEnabled]->setIntValue (UCrossHairSettings::isEnabled () ? 1 : 0);
		}
		return 1;
	}
	if (message->isMessage ("ColorCell Selected"))
	{
		CmObject* cell = message->getObject ("ColorCell");
		// The kind checks come before the casts, so a missing cell or one with another kind of
		// value opens no dialog, though the message still counts as handled.
		UValue* value = cell && cell->isKindOf (UControl::classID ()) ? static_cast<UControl*> (cell)->getValue () : nullptr;
		if (value && value->isKindOf (UColorValue::classID ()))
		{
			auto* colorValue = static_cast<UColorValue*> (value);
			UColor color;
			colorValue->getColor (color);
			UColorSelector selector (color, 0);
			// The chosen colour goes only into the page's value and reaches the settings with
			// apply; when run returns false the value stays as it was.
			if (selector.run ())
				colorValue->setColor (selector.getColor (), true);
		}
		return 1;
	}
	return 0;
}

// Resets only the page's values; the settings keep their state until apply.
void UCrossHairPreference::resetToDefault ()
{
	if (values[kEnabled])
		values[kEnabled]->setIntValue (1);
	if (values[kMaskWidth])
		values[kMaskWidth]->setIntValue (2);
	if (values[kMaskColor])
		static_cast<UColorValue*> (values[kMaskColor])->setPackedColor (UCrossHairSettings::getDefaultMaskColor (), false);
	if (values[kLineColor])
		static_cast<UColorValue*> (values[kLineColor])->setPackedColor (UCrossHairSettings::getDefaultLineColor (), false);
	if (values[kLineStyle])
		values[kLineStyle]->setIntValue (0);
}

// Copies the page into the settings. A value that was never made leaves its setting alone, and
// cursors keep their old look until their applySettings runs.
void UCrossHairPreference::apply ()
{
	if (values[kEnabled])
		UCrossHairSettings::setEnabled (values[kEnabled]->getIntValue () != 0);
	if (values[kMaskWidth])
		UCrossHairSettings::setMaskWidth (values[kMaskWidth]->getIntValue ());
	if (values[kMaskColor])
		UCrossHairSettings::setMaskColor (static_cast<UColorValue*> (values[kMaskColor])->getPackedColor ());
	if (values[kLineColor])
		UCrossHairSettings::setLineColor (static_cast<UColorValue*> (values[kLineColor])->getPackedColor ());
	if (values[kLineStyle])
		UCrossHairSettings::setLineStyle (values[kLineStyle]->getIntValue ());
}

UView* UCrossHairPreference::createView (const URect& area)
{
	UIWizard* wizard = UIWizard::getInstance ();
	UView* view = wizard ? wizard->createViewFromTemplate ("CrossHairCursorPreference", static_cast<IController*> (this), 0) : nullptr;
	if (!view)
		return nullptr;
	// Has to follow the template: building the view asks for the values by name, and updatePage
	// can fill only those already made.
	updatePage ();
	URect frame (view->getFrame ());
	int32 width = frame.rect.right - frame.rect.left;
	int32 height = frame.rect.bottom - frame.rect.top;
	// Keeps the template's size and takes only the corner from area: a 300 by 200 page in an area
	// starting at (10, 20) gets the frame (10, 20, 310, 220).
	view->setFrame (URect (area.rect.left, area.rect.top, area.rect.left + width, area.rect.top + height));
	return view;
}

bool UCrossHairPreference::getLocationPath (String& path) const
{
	path = "Cross Hair Cursor";
	return true;
}

// Saves the settings, not the page's values, so edits must have gone through apply to be included.
void UCrossHairPreference::storeToSettings ()
{
	FDefaultPool* pool = FDefaultPool::instance ();
	FDefaults* group = pool ? pool->getDefaults (kSettingsGroup, 0, true) : nullptr;
	if (!group)
		return;
	group->setInt ("Show Cursor", UCrossHairSettings::isEnabled () ? 1 : 0);
	group->setInt ("Mask Width", UCrossHairSettings::getMaskWidth ());
	// The cast keeps the bits: 0xFF000000 is stored as -16777216 and turns back into the same
	// colour when restoreFromSettings casts it to uint32.
	group->setInt ("Mask Color", static_cast<int32> (UCrossHairSettings::getMaskColor ()));
	group->setInt ("Line Color", static_cast<int32> (UCrossHairSettings::getLineColor ()));
	group->setInt ("Line Style", UCrossHairSettings::getLineStyle ());
}

void UCrossHairPreference::restoreFromSettings ()
{
	FDefaultPool* pool = FDefaultPool::instance ();
	FDefaults* group = pool ? pool->getDefaults (kSettingsGroup, 0, true) : nullptr;
	if (!group)
		return;
	// Each number is used only if its key was found, so a group with missing keys, as on a first
	// run, keeps the current settings.
	int32 number = 0;
	if (group->getInt ("Show Cursor", number))
		UCrossHairSettings::setEnabled (number != 0);
	if (group->getInt ("Mask Width", number))
		UCrossHairSettings::setMaskWidth (number);
	if (group->getInt ("Mask Color", number))
		UCrossHairSettings::setMaskColor (static_cast<uint32> (number));
	if (group->getInt ("Line Color", number))
		UCrossHairSettings::setLineColor (static_cast<uint32> (number));
	if (group->getInt ("Line Style", number))
		UCrossHairSettings::setLineStyle (number);
	// Also gives a stored colour with zero alpha full opacity: 0x000000FF becomes 0xFF0000FF.
	updatePage ();
}

void UCrossHairPreference::install (const char16* const* path, bool withCommand)
{
	if (withCommand)
		if (GCommandManager* commands = GCommandManager::instance ())
		{
			// Static, so the table outlives this call. The category and name are the same
			// constants that handleMessage compares with.
			static const GCommandDescription table[] = {{kCommandCategory, kCommandName, 0, 0, 0, nullptr, nullptr}};
			commands->addCommands (table, 1);
		}
	// Without a preference manager no page is made, but the command registered above stays.
	if (!gPreferenceManager)
		return;
	if (UCrossHairPreference* preference = new (std::nothrow) UCrossHairPreference)
		gPreferenceManager->addPreference (preference, path, nullptr, false);
}
