/*
 * Shows a value's current state as a text field with an arrow and lets the user pick another from
 * a popup menu, tree or list, by keys or by the wheel. Clicks and the space key meet in
 * openChoices, which picks the kind of popup from the style bits and from whether the value
 * carries a menu of its own. The choice is then written back as an edit of the value. The field's
 * size leaves out the arrow strip, which sizing and drawing add back. The simpler toggle moves its
 * value on at a click, without a popup.
 */
#include "gui/controls/uoptionmenu.h"

#include "base/fclassregistry.h"

#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/umenuvalue.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenutreepopup.h"
#include "gui/dialogs/utrackingpopup.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/uschemecolor.h"
#include "gui/views/ustringlist.h"

#include <cmath>
#include <new>

MetaClass UOptionMenu::metaClass ("UOptionMenu", &createFObject<UOptionMenu>, nullptr, &UTextDisplay::metaClass);
MetaClass UOptionToggle::metaClass ("UOptionToggle", &createFObject<UOptionToggle>, nullptr,
                                    &UTextDisplay::metaClass);

namespace optionmenu {

constexpr uint8 kKeySpace = 7;
constexpr uint8 kKeyEnd = 9;
constexpr uint8 kKeyHome = 10;
constexpr uint8 kKeyUp = 12;
constexpr uint8 kKeyDown = 14;
constexpr uint8 kKeyPageUp = 15;
constexpr uint8 kKeyPageDown = 16;
constexpr uint8 kKeyPadPlus = 35;
constexpr uint8 kKeyPadMinus = 37;

constexpr int32 kAxisHorizontal = 2;
constexpr int32 kKindReversed = 4;
constexpr uint32 kMenuFlags = 0x440;
constexpr uint32 kMenuBreakFlag = 4;
constexpr int32 kListStyle = 0x20000012;

// Scheme element kinds of the field and its arrow.
constexpr int32 kFieldEnabled = 7;
constexpr int32 kFieldDisabled = 8;
constexpr int32 kArrowUp = 9;
constexpr int32 kArrowPressed = 10;
constexpr int32 kArrowDown = 3;
constexpr int32 kInactiveLabelPen = 21;

UScheme* schemeOf (const UView* view)
{
	UScheme* scheme = view ? view->getScheme () : nullptr;
	return scheme ? scheme : UScheme::currentOrDefault ();
}

int32 metricOf (UScheme* scheme, const char8* name)
{
	return scheme ? scheme->getMetric (UScheme::getMetricIndex (name)) : 0;
}

UFont labelFont (UScheme* scheme)
{
	if (!scheme)
		return UFont ();
	int32 index = UScheme::getFontIndex ("label");
	return index >= 0 ? scheme->getFont (index) : UFont ();
}

UColor colorOf (UScheme* scheme, const char8* name)
{
	UColor color;
	USchemeColor::lookup (scheme, name, color);
	return color;
}

URect grown (const URect& r, int32 by)
{
	// A negative amount shrinks: by 2, (10, 10, 50, 30) becomes (8, 8, 52, 32); by -1 it becomes
	// (11, 11, 49, 29).
	return URect (r.rect.left - by, r.rect.top - by, r.rect.right + by, r.rect.bottom + by);
}

void wideText (String& text)
{
	if (!text.isWideString ())
		text.makeWide ();
}

// The text of the value's current state.
void stateText (UValue* value, String& text)
{
	value->toString (text);
	wideText (text);
}

} // namespace optionmenu


//------------------------------------------------------------------------------
// UOptionMenu
//------------------------------------------------------------------------------
UOptionMenu::UOptionMenu (const URect& frame, int32 style, UValue* value, const char8* name, int32 displayWidth)
: UTextDisplay (frame, style, value, name, displayWidth)
{
	finishConstruction ();
}

UOptionMenu::UOptionMenu (const URect& frame, int32 style, UMenu* menu, uint32 menuFlags, const char8* name,
                          int32 displayWidth)
: UTextDisplay (frame, style, nullptr, name, displayWidth)
{
	if (menu && (style & kMenuBreak))
		menu->setFlag (optionmenu::kMenuBreakFlag, true);
	UMenuValue* menuValue = new (std::nothrow) UMenuValue (menu, menuFlags);
	if (menuValue)
	{
		setValue (menuValue);
		// setValue keeps a reference of its own; this drops the one that came with new.
		menuValue->release ();
	}
	finishConstruction ();
}

// Does not run finishConstruction, unlike the two constructors above: alignment, focus and fitted
// size are not set here.
UOptionMenu::UOptionMenu () = default;

void UOptionMenu::finishConstruction ()
{
	setAlignment (kLeft);
	if (!name.isEmpty () && !(style & kNoTitle))
	{
		setFocusable (true);
		if (!(style & kSizeDisplay))
			sizeToSubviews (0, 0);
	}
	// Fits the field where sizeToSubviews did not: without a shown title, under kSizeDisplay, or
	// for a command menu, where it returns early.
	sizeToFit ();
}

UOptionMenu::UOptionMenu (const UOptionMenu& other) : UTextDisplay (other), popupRect (other.popupRect)
{
}

UOptionMenu::~UOptionMenu () = default;

CmObject* UOptionMenu::clone ()
{
	return new (std::nothrow) UOptionMenu (*this);
}

UMenu* UOptionMenu::getMenu ()
{
	UMenuValue* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value));
	return menuValue ? menuValue->getMenu () : nullptr;
}

void UOptionMenu::setMenu (UMenu* menu)
{
	UMenuValue* menuValue = new (std::nothrow) UMenuValue (menu, 0);
	if (!menuValue)
		return;
	// The new value takes over owner and tag while the old one is still in place, so the control
	// stays with the same owner under the same tag.
	menuValue->setOwner (value->getOwner (), value->getTag (), false);
	setValue (menuValue);
	menuValue->release ();
}

int32 UOptionMenu::arrowWidth () const
{
	// sizeToFit cuts this strip off the field's right side; painting and sizeToSubviews add it
	// again. The three must agree.
	return (style & kLed) ? 7 : 12;
}

//------------------------------------------------------------------------------
// Choosing
//------------------------------------------------------------------------------
bool UOptionMenu::mouseDown (const UPoint& /*where*/)
{
	openChoices ();
	return true;
}

bool UOptionMenu::handleClick (const UPoint& /*where*/)
{
	// Rollover menus report the click as not handled; a disabled menu of another style uses it up
	// without opening.
	if (style & kRollover)
		return false;
	if (value->isEnabled ())
	{
		if (isFocusable ())
			takeFocus ();
		openChoices ();
	}
	return true;
}

void UOptionMenu::openChoices ()
{
	if (!value || !value->isEnabled ())
		return;
	// Choosing sends notifications that may remove this control or close its window; both are held
	// until the code after the popup is done.
	TRefHolder<UOptionMenu> self (this);
	UWindow* window = getWindow ();
	TRefHolder<UWindow> heldWindow (window);

	UPoint where;
	if ((style & kUseMouseCoords) && gDesktop)
		gDesktop->getMousePosition (where);
	else
	{
		where = UPoint (0, getHeight ());
		localToScreen (where);
	}

	setFlag (kHighlighted, true);
	bool redrawAround = !(style & (int32 (kNoDropDown) | int32 (kTransparent))) || (style & kRollover);
	if (redrawAround)
		invalidInParent ();

	UMenuValue* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value));
	// For a value with a menu, tree and list give way to that menu when the style also has
	// kCommandMenu or kTestSelectable: kPopupSelect with kCommandMenu opens the menu. A value
	// without a menu is not affected by this; there the tree goes before the list, and the state
	// menu is the fallback.
	bool listWays = (style & (kPopupTree | kPopupSelect)) && !(style & (kCommandMenu | kTestSelectable));
	if (menuValue && menuValue->getMenu () && !listWays)
		openMenuValue (menuValue, where);
	else if (style & kPopupTree)
		openTree (where);
	else if (style & kPopupSelect)
		openList (where);
	else
		openStateMenu (where);

	setFlag (kHighlighted, false);
	if (redrawAround && (!(style & kRollover) || (viewFlags & kMouseOver)))
		invalidInParent ();
}

void UOptionMenu::openMenuValue (UMenuValue* menuValue, const UPoint& where)
{
	TRefHolder<UMenuValue> heldValue (menuValue);
	UMenuValueRef bracket (menuValue);
	UMenu* menu = menuValue->getMenu ();
	TRefHolder<UMenu> heldMenu (menu);
	// In tag mode the value holds the chosen item's tag, otherwise its flat position; lookup,
	// preselection and the write at the end all follow this.
	bool idMode = menuValue->isTagMode ();
	if (style & kTestSelectable)
		menu->updateState ();
	UMenuItem* current = nullptr;
	if (!(style & kCommandMenu))
	{
		menuValue->updateRange ();
		int32 v = menuValue->getIntValue ();
		current = idMode ? menu->findItem (v) : menu->getFlatItem (v);
		if (current && current->isChecked ())
			current = nullptr;  // checked already: left as it is
		if (current)
			current->setChecked (true);
	}
	UMenuItem* chosen = nullptr;
	int32 position = menu->popup (where, -1, nullptr, idMode ? menuValue->getIntValue () : UMenu::kNoPreselect,
	                              &chosen);
	if (current)
		current->setChecked (false);
	// A popup closed without a choice must not open an edit.
	if (position < 0 || !chosen)
		return;
	menuValue->beginEdit ();
	menuValue->setIntAndEdit (idMode ? chosen->getTag () : position);
	menuValue->endEdit (true);
}

void UOptionMenu::collectStateTexts (UValue* value, std::vector<String>& texts)
{
	// The text is asked for the current state, so the value is really moved through its range and
	// put back. From 0 to 2 this yields three texts; a maximum below the minimum yields none.
	texts.clear ();
	if (!value)
		return;
	// Notifications stay as they were: off when the caller had them off.
	const bool wasOff = value->hasOptionBits (UValue::kNotificationOff);
	value->enableNotification (false);
	int32 remembered = value->getIntValue ();
	// Counted in 64 bits: a maximum of the largest int32 must end the loop.
	for (int64 v = value->getMinValue (); v <= value->getMaxValue (); v++)
	{
		value->setIntValue (static_cast<int32> (v));
		String text;
		optionmenu::stateText (value, text);
		texts.push_back (text);
	}
	// Put back while notifications are still off, so that the trip through the states goes
	// unannounced; a caller who had them off finds them off.
	value->setIntValue (remembered);
	value->enableNotification (!wasOff);
}

void UOptionMenu::openStateMenu (const UPoint& where)
{
	uint32 flags = optionmenu::kMenuFlags | ((style & kMenuBreak) ? optionmenu::kMenuBreakFlag : 0);
	UMenu* menu = new (std::nothrow) UMenu (u"", flags, nullptr);
	if (!menu)
		return;
	FUnknown* owner = value->getOwner ();
	if (owner)
		owner->addRef ();
	bool commands = (style & kCommandMenu) != 0;
	int32 minimum = value->getMinValue ();
	int32 remembered = value->getIntValue ();
	std::vector<String> texts;
	collectStateTexts (value, texts);
	for (size_t i = 0; i < texts.size (); i++)
	{
		int32 v = minimum + static_cast<int32> (i);
		// Tags are the state plus one, matching the preselection below: state 2 has tag 3. Command
		// items take 0 and are neither checked nor preselected.
		UMenuItem* item = menu->appendCommandItem (texts[i].text16 (), commands ? 0 : v + 1, nullptr);
		if (item && !commands && v == remembered)
			item->setChecked (true);
	}
	UMenuItem* chosen = nullptr;
	int32 position = menu->popup (where, -1, nullptr, commands ? UMenu::kNoPreselect : remembered + 1, &chosen);
	if (position >= 0)
	{
		TRefHolder<UValue> edited (value);
		edited->beginEdit ();
		// Choosing the state that is already set writes nothing, unless kAlwaysNotify or
		// kCommandMenu wants it written again. The position counts from zero: minimum 5 and
		// position 2 make 7.
		if ((style & (kAlwaysNotify | kCommandMenu)) || minimum + position != remembered)
			edited->setIntAndEdit (minimum + position);
		edited->endEdit (true);
	}
	menu->release ();
	if (owner)
		owner->release ();
}

void UOptionMenu::openTree (const UPoint& where)
{
	selectFromMenuTree (value, where);
}

UStringList* UOptionMenu::createPopupList (std::vector<int32>& ids)
{
	UScheme* scheme = optionmenu::schemeOf (this);
	// The first width that is set wins: popupRect, fieldWidth, then the frame. The scroll bar
	// comes on top, so that 80 with a bar of 16 makes a list of 96.
	int32 w = popupRect.rect.getWidth () > 0 ? popupRect.rect.getWidth ()
	          : fieldWidth > 0                ? fieldWidth
	                                          : getFrame ().rect.getWidth ();
	int32 h = popupRect.rect.getHeight () > 0 ? popupRect.rect.getHeight () : 100;
	int32 s = optionmenu::metricOf (scheme, "scrollbarwidth");
	UStringList* list = new (std::nothrow) UStringList (URect (0, 0, w + s, h), optionmenu::kListStyle, 0, nullptr);
	if (!list)
		return nullptr;
	// Stays empty for lists without tags; openList takes that as the sign to count rows from the
	// minimum.
	ids.clear ();
	UMenuValue* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value));
	int32 current = -1;
	if (menuValue && menuValue->isTagMode () && menuValue->getMenu ())
	{
		UMenu* menu = menuValue->getMenu ();
		for (int32 i = 0; i < menu->countFlatItems (); i++)
		{
			UMenuItem* item = menu->getFlatItem (i);
			String title (item->getTitle ());
			optionmenu::wideText (title);
			list->appendString (title.text16 ());
			ids.push_back (item->getTag ());
			// With equal tags the last such row is selected; with no match current stays -1.
			if (item->getTag () == value->getIntValue ())
				current = i;
		}
	}
	else
	{
		std::vector<String> texts;
		collectStateTexts (value, texts);
		for (String& text : texts)
			list->appendString (text.text16 ());
		current = value->getIntValue () - value->getMinValue ();
	}
	list->selectRow (current);
	return list;
}

void UOptionMenu::openList (const UPoint& /*where*/)
{
	std::vector<int32> ids;
	UStringList* list = createPopupList (ids);
	if (!list)
		return;
	UPoint at (0, getHeight ());
	localToScreen (at);
	// Besides the list's size, popupRect gives its offset from the lower left corner of the
	// control.
	at.point.x += popupRect.rect.left;
	at.point.y += popupRect.rect.top;
	int32 row = list->getFirstSelectedRow ();
	int32 column = 0;
	UMatrixPopupTrackingClient client (list, this);
	if (UPopupWindow::popupView (&client, at, row, column, 0) && row >= 0)
	{
		TRefHolder<UValue> edited (value);
		edited->beginEdit ();
		if (!ids.empty ())
		{
			// A row without a tag writes nothing, but the edit is still closed below.
			if (row < static_cast<int32> (ids.size ()))
				edited->setIntAndEdit (ids[static_cast<size_t> (row)]);
		}
		else
			edited->setIntAndEdit (row + edited->getMinValue ());
		edited->endEdit (true);
	}
	list->release ();
}

int32 UOptionMenu::popupValueMenu (const UPoint& screenPoint, UValue* value, int32 menuArgument, bool noPreselect)
{
	UMenu* menu = buildMenu (value, nullptr, menuArgument, noPreselect);
	// -1 also answers a popup closed without a choice. After a choice the answer is the position
	// in tag mode and the value's new state otherwise.
	if (!menu)
		return -1;
	UMenuValue* menuValue = UMenuValue::castFrom (static_cast<IValue*> (value));
	bool idMode = menuValue && menuValue->isTagMode ();
	int32 preselect = (idMode && !noPreselect) ? value->getIntValue () : UMenu::kNoPreselect;
	UMenuItem* chosen = nullptr;
	int32 position = menu->popup (screenPoint, -1, nullptr, preselect, &chosen);
	int32 answer = -1;
	if (position >= 0 && chosen)
	{
		TRefHolder<UValue> edited (value);
		edited->beginEdit ();
		if (idMode)
		{
			edited->setIntAndEdit (chosen->getTag ());
			answer = position;
		}
		else
		{
			const bool wasOff = edited->hasOptionBits (UValue::kNotificationOff);
			edited->enableNotification (false);
			int32 minimum = edited->getMinValue ();
			edited->enableNotification (!wasOff);
			edited->setIntAndEdit (position + minimum);
			// Read back rather than computed, so it is the state the value really took.
			answer = edited->getIntValue ();
		}
		edited->endEdit (true);
	}
	menu->release ();
	return answer;
}

//------------------------------------------------------------------------------
// Keys and wheel
//------------------------------------------------------------------------------
bool UOptionMenu::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return UTextDisplay::onKeyDown (key);
}

bool UOptionMenu::handleScrollKey (const UKeyCode& key)
{
	if ((style & kCommandMenu) || !value->isEnabled () || key.modifiers != 0)
		return false;
	int32 minimum = value->getMinValue ();
	int32 maximum = value->getMaxValue ();
	int32 current = value->getIntValue ();
	int32 next = current;
	switch (key.virtualKey)
	{
	case optionmenu::kKeySpace:
		if (!isFocusable ())
			return false;
		openChoices ();
		return true;
	case optionmenu::kKeyHome: next = minimum; break;
	case optionmenu::kKeyEnd: next = maximum; break;
	case optionmenu::kKeyUp:
	case optionmenu::kKeyPageUp:
	case optionmenu::kKeyPadMinus: next = current > minimum ? current - 1 : minimum; break;
	case optionmenu::kKeyDown:
	case optionmenu::kKeyPageDown:
	case optionmenu::kKeyPadPlus: next = current < maximum ? current + 1 : maximum; break;
	default: return false;
	}
	// At either end the key still counts as used but makes no edit: Down at 4 in a range of 0 to 4
	// does nothing.
	if (next != current)
		value->setIntAndEdit (next);
	return true;
}

int32 UOptionMenu::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Wheel"))
		return UTextDisplay::handleMessage (message);
	// Used up without effect: answering 1 here keeps the message from reaching the base class.
	if (message->getInt64 ("Axis") == optionmenu::kAxisHorizontal || !value->isEnabled () || (style & (kNoWheel | kCommandMenu)))
		return 1;
	double distance = message->getFloat ("Distance");
	if (std::fabs (distance) <= 0.0001)
		return 1;
	// Turned round, so a positive distance decrements, in the direction of the Up key; the
	// reversed kind goes the other way. One message is one step, however large the distance.
	double direction = -distance;
	if (value->getKind () == optionmenu::kKindReversed)
		direction = -direction;
	stepBy (direction >= 0 ? 1 : -1);
	return 1;
}

void UOptionMenu::stepBy (int32 direction)
{
	// The edit may remove the control or replace its value, so the step works on held references.
	TRefHolder<UOptionMenu> self (this);
	TRefHolder<UWindow> window (getWindow ());
	TRefHolder<UValue> edited (value);
	auto step = [&] {
		if (direction >= 0)
			edited->increment ();
		else
			edited->decrement ();
	};
	edited->beginEdit ();
	step ();
	String text;
	optionmenu::stateText (edited, text);
	// A state whose text is ~-~ is passed over: with A, ~-~, B a step from A ends at B. The extra
	// step is made once only.
	if (text == String (u"~-~"))
		step ();
	edited->endEdit (false);
}

//------------------------------------------------------------------------------
// Hover and focus
//------------------------------------------------------------------------------
bool UOptionMenu::onMouseMove (const UPoint& /*where*/)
{
	return true;
}

bool UOptionMenu::onMouseEnter (const UPoint& /*where*/)
{
	if (!(style & kRollover))
		return false;
	setMouseOver (true);
	return true;
}

bool UOptionMenu::onMouseLeave (const UPoint& /*where*/)
{
	if (style & kRollover)
		setMouseOver (false);
	return true;
}

void UOptionMenu::focusLost ()
{
	// The same two conditions as in drawFocus: only then is there a mark to remove, and the redraw
	// removes it.
	if ((style & kBorder) && !name.isEmpty ())
		invalidInParent ();
}

void UOptionMenu::drawFocus (bool focused)
{
	if (!focused || !(style & kBorder) || name.isEmpty ())
		return;
	UDrawPort port (this);
	if (!port.getDevice ())
		return;
	// The mark frames the title right of the field. A field of 88 with an arrow of 12 puts its
	// left edge at 106.
	int32 left = size.rect.getWidth () + 6;
	if (!(style & kNoDropDown))
		left += arrowWidth ();
	Rect mark (left, size.rect.top - 1, getFrame ().rect.getWidth (), size.rect.bottom + 1);
	UPen pen (UColor (0));
	pen.setStyle (1);
	port.setPen (pen);
	port.frameRect (URect (mark));
}

//------------------------------------------------------------------------------
// Size
//------------------------------------------------------------------------------
void UOptionMenu::sizeToFit ()
{
	if (style & (kRollover | kInvisible))
	{
		size = URect (0, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ());
		fieldRect = size;
		return;
	}
	UTextDisplay::sizeToFit ();
	if (!(style & kNoDropDown))
	{
		// A field of 100 becomes 88, or 93 with the narrow arrow of kLed; the text rectangle must
		// not reach into the strip.
		size.rect.right -= arrowWidth ();
		fieldRect.rect.right = std::min (fieldRect.rect.right, size.rect.right);
	}
}

void UOptionMenu::sizeToSubviews (int32 /*marginX*/, int32 /*marginY*/)
{
	if (name.isEmpty () || (style & kCommandMenu))
		return;
	sizeToFit ();
	UScheme* scheme = optionmenu::schemeOf (this);
	String title;
	getTitle (title);
	// A title of 40, a field of 88 and an arrow of 12 make 146; a border metric of 2 adds 4. The
	// margins are ignored and the height stays.
	int32 width = optionmenu::labelFont (scheme).getStringWidth (title.text16 ()) + 6 + size.rect.getWidth () + arrowWidth ();
	if (style & kBorder)
		width += (style & kLed) ? 1 : 2 * optionmenu::metricOf (scheme, "datafieldborder");
	Rect r = getFrame ().rect;
	if (r.getWidth () == width)
		return;
	r.right = r.left + width;
	if (parent)
		parent->setSubviewFrame (this, URect (r), isVisible ());
	else
		setFrame (URect (r));
}

bool UOptionMenu::setFrame (const URect& rect, bool redraw)
{
	// Taken before the base call, which may change it. The test below is against the field, not
	// the old frame, so a control whose field is narrower than its frame is fitted again even when
	// it only moves.
	URect before = size;
	bool result = UTextDisplay::setFrame (rect, redraw);
	URect given (0, 0, rect.rect.getWidth (), rect.rect.getHeight ());
	if (given.rect != before.rect)
	{
		sizeToFit ();
		invalidInParent ();
	}
	return result;
}

bool UOptionMenu::invalidAndRedraw (const URect& rect)
{
	if (style & kInvisible)
		return true;
	return UTextDisplay::invalidAndRedraw (rect);
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
void UOptionMenu::getShownText (String& text)
{
	if (style & kCommandMenu)
	{
		UMenu* menu = getMenu ();
		if (menu && !menu->getTitle ().isEmpty ())
			text.assign (menu->getTitle ());
		else
			text.assign (name);
		optionmenu::wideText (text);
		return;
	}
	getDisplayText (text);
}

bool UOptionMenu::draw (const URect& rect)
{
	if (style & (int32 (kInvisible) | int32 (kNoDraw)))
		return true;
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	// The lowest state is shown as an empty area, without field, arrow or title.
	if ((style & kHideFirst) && value->getIntValue () == value->getMinValue ())
	{
		if (!(style & kTransparent))
		{
			port.setBrush (UBrush (getBackgroundColor ()));
			port.fillRect (URect (0, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ()));
		}
		return true;
	}
	if (!(style & kRollover))
	{
		drawOptionBackground (port);
		if (hasText ())
			drawTitle (port, URect (size.rect.left, size.rect.top, size.rect.right + arrowWidth (), size.rect.bottom));
		String text;
		getShownText (text);
		applyFont (port);
		port.drawStringInRect (text.text16 (), fieldRect, alignment, getTextInsetX ());
		return true;
	}
	if ((viewFlags & kMouseOver) && value->isEnabled ())
		drawOptionBackground (port);
	String text;
	getShownText (text);
	applyFont (port);
	Rect area (3, 0, getFrame ().rect.getWidth (), getFrame ().rect.getHeight ());
	port.drawStringInRect (text.text16 (), URect (area), alignment, 0);
	(void)rect;
	return true;
}

UFont& UOptionMenu::getDrawFont ()
{
	bool labelLike = (style & kTransparent) || ((style & kRollover) && !(viewFlags & kMouseOver));
	if (!labelLike)
		return UTextDisplay::getDrawFont ();
	// One font shared by all option menus and rewritten at each such call: use the reference
	// before asking again, and do not keep it.
	static UFont* shared = new UFont ();
	UFont& result = *shared;
	UScheme* scheme = optionmenu::schemeOf (this);
	bool enabled = value->isEnabled ();
	result = hasOwnFont () ? font : optionmenu::labelFont (scheme);
	// A disabled control takes the inactive colour even over a font of its own; when enabled, an
	// own font keeps its colour.
	if (!enabled)
		result.setColor (optionmenu::colorOf (scheme, "labelcolorinactive"));
	else if (!hasOwnFont ())
		result.setColor (optionmenu::colorOf (scheme, "labelcolor"));
	result.setOptions (0);
	return result;
}

void UOptionMenu::drawOptionBackground (UDrawPort& port)
{
	if (style & kInvisible)
		return;
	if ((style & kNoDropDown) && !(style & kBorder) && name.isEmpty ())
		return;
	UScheme* scheme = optionmenu::schemeOf (this);
	URect area = size;
	if (style & kRollover)
	{
		if (!(viewFlags & kMouseOver) || !value->isEnabled () || !scheme)
			return;
		scheme->drawElement (&port, area, (style & kTransparent) ? -3 : optionmenu::kFieldEnabled, nullptr);
		drawArrowArea (port);
		return;
	}
	if (!(style & kNoDropDown))
		area.rect.right += arrowWidth ();
	if (style & kBorder)
	{
		if (style & kLed)
		{
			port.setPen (UPen (getFont ().getColor ()));
			port.frameRect (area);
		}
		else if (scheme)
		{
			URect framed = optionmenu::grown (area, optionmenu::metricOf (scheme, "datafieldborder"));
			scheme->drawElement (&port, framed,
			                     (style & kTransparent) ? -3 : (value->isEnabled () ? optionmenu::kFieldEnabled : optionmenu::kFieldDisabled),
			                     nullptr);
		}
	}
	if (!(style & kNoDropDown) || ((style & kTransparent) && (style & kBorder)))
		drawArrowArea (port);
	if (!(style & kTransparent))
	{
		// Only the field is filled, after the border and arrow: this covers the middle of the
		// element and spares the frame and the arrow strip.
		port.setBrush (UBrush (getBackgroundColor ()));
		port.fillRect (size);
	}
}

void UOptionMenu::drawArrowArea (UDrawPort& port)
{
	UScheme* scheme = optionmenu::schemeOf (this);
	if (!scheme)
		return;
	URect area;
	if (style & kRollover)
	{
		int32 width = getFrame ().rect.getWidth ();
		// Lies inside the right edge: a width of 100 gives 87 to 99, or 92 to 99 under kLed, as
		// wide as arrowWidth.
		area = URect (width - ((style & kLed) ? 8 : 13), 2, width - 1, getFrame ().rect.getHeight () - 1);
	}
	else
	{
		area = size;
		area.rect.right += arrowWidth ();
		if ((style & kBorder) && !(style & kLed))
		{
			// The area first reaches into the border on all sides; its left edge is put back to
			// the field's right side at the end, so that only the arrow's part remains.
			area = optionmenu::grown (area, optionmenu::metricOf (scheme, "datafieldborder") - 1);
			if (scheme == UScheme::getMainScheme ())
				area = optionmenu::grown (area, -1);
			else
				area.rect.top += 1;
		}
		area.rect.left = size.rect.right;
	}
	if (!(style & kLed))
	{
		scheme->drawElement (&port, area, isPressed () ? optionmenu::kArrowPressed : optionmenu::kArrowUp, nullptr);
		area.rect.right -= 1;
		if (value->isEnabled ())
			port.setPen (UPen (getFont ().getColor ()));
		else
			port.setPen (scheme->getPen (optionmenu::kInactiveLabelPen));
	}
	else
	{
		if (!(style & (int32 (kRollover) | int32 (kTransparent))))
		{
			port.setBrush (UBrush (getBackgroundColor ()));
			port.fillRect (area);
		}
		port.setPen (UPen (getDrawFont ().getColor ()));
	}
	scheme->drawArrowGlyph (&port, area, optionmenu::kArrowDown);
}

//------------------------------------------------------------------------------
// UOptionToggle
//------------------------------------------------------------------------------
UOptionToggle::UOptionToggle (const URect& frame, int32 style, UValue* value, const char8* name, int32 displayWidth)
: UTextDisplay (frame, style, value, name, displayWidth)
{
	// This is the argument, not the member of the same name.
	if (!value)
	{
		// The control keeps the only reference.
		UValue* own = new (std::nothrow) UValue ();
		if (own)
		{
			setValue (own);
			own->release ();
		}
	}
	sizeToSubviews (0, 0);
	sizeToFit ();
}

UOptionToggle::UOptionToggle () = default;

UOptionToggle::UOptionToggle (const UOptionToggle& other) : UTextDisplay (other)
{
}

UOptionToggle::~UOptionToggle () = default;

CmObject* UOptionToggle::clone ()
{
	return new (std::nothrow) UOptionToggle (*this);
}

bool UOptionToggle::mouseDown (const UPoint& /*where*/)
{
	if (!value->isEnabled ())
		return true;
	TRefHolder<UValue> edited (value);
	// Read once, so that beginEdit and endEdit stay paired even if the answer changes during the
	// edit.
	bool bracket = edited->isEditBracketed ();
	if (bracket)
		edited->beginEdit ();
	int32 current = edited->getIntValue ();
	if (!(style & kDecrement))
	{
		// Wraps at the top. A value that answers to UValue jumps straight to the maximum and so
		// flips between the two ends; in a range of 0 to 3 others go 0, 1, 2, 3, 0.
		if (current >= edited->getMaxValue ())
			edited->setIntAndEdit (edited->getMinValue ());
		else if (edited->isA ("UValue"))
			edited->setIntAndEdit (edited->getMaxValue ());
		else
			edited->increment ();
	}
	else
	{
		if (current <= edited->getMinValue ())
			edited->setIntAndEdit (edited->getMaxValue ());
		else
			edited->decrement ();
	}
	if (bracket)
	{
		// The edit stays open until the buttons are up, with events still served; a false from
		// processEvents ends the wait. Those events may remove the control, hence the reference,
		// and the redraw shows the new state before the wait begins.
		TRefHolder<UOptionToggle> self (this);
		redraw ();
		while (gController && gController->getPhysicalMouseButtons () != 0)
			if (!gController->processEvents ())
				break;
		edited->endEdit (true);
	}
	return true;
}
