/*
 * Decides which frame of a filmstrip bitmap a switch shows and carries a click or key press
 * through to its value. The style word steers nearly everything: parseStyle builds it from text,
 * and the frame, mouse and key code branch on its mode and option bits. A press runs inside
 * mouseDown in a nested event loop, which calls back through the virtual live-input methods until
 * the button is up or event processing ends. The pressed and hover flags set on the way are what
 * getSubFrameIndex reads at drawing time. The faded bitmap belongs to the current bitmap, so it
 * has to be returned before that bitmap is replaced or released.
 */
#include "gui/controls/uswitchbase.h"

#include "gui/app/uievents.h"
#include "base/fattributetable.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucachedbitmapfilter.h"
#include "gui/draw/udrawport.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

MetaClass USwitchBase::metaClass ("USwitchBase", &createFObject<USwitchBase>, nullptr, &UControl::metaClass);

namespace {

// The view's declared reaction runs before the value moves.
void fireSwitchEvent (UView* view, int32 kind)
{
	// With no event collection in place the switch simply goes on to change its value.
	if (UIEventCollection::instance)
		UIEventCollection::instance->handleEvent (view, kind);
}

} // namespace

namespace {

constexpr uint8 kKeyReturn = 4;
constexpr uint8 kKeyEnter = 19;

struct StyleWord
{
	const char8* word;
	int32 bits;
};

// Mode words in the order they are tried.
constexpr StyleWord kModeWords[] = {
    {"push", USwitchBase::kPush},       {"onoff", USwitchBase::kOnOff},
    {"on", USwitchBase::kOn},           {"off", USwitchBase::kOff},
    {"multiple", USwitchBase::kMultiple}, {"menu", USwitchBase::kMenu},
    {"commandmenu", USwitchBase::kCommandMenu}, {"repeat", USwitchBase::kRepeat},
    {"button", USwitchBase::kButton},   {"increment", USwitchBase::kIncrement},
    {"notify", USwitchBase::kNotify},   {"postmessage", USwitchBase::kPostMessage},
};

// Every option is tried and its bit or-ed in, so their order is free. "clickthrough" and "edit"
// set the same bit.
constexpr StyleWord kOptionWords[] = {
    {"immediate", USwitchBase::kImmediate},
    {"hide-inactive", USwitchBase::kHideInactive},
    {"rollover", USwitchBase::kRollover},
    {"nodraw", USwitchBase::kNoDraw},
    {"modifiedclick", USwitchBase::kModifiedClick},
    {"clickthrough", USwitchBase::kClickThrough},
    {"edit", USwitchBase::kClickThrough},
    {"dragtransparent", USwitchBase::kDragTransparent},
    {"shaped", USwitchBase::kShaped},
    {"scheme", USwitchBase::kScheme},
    {"firecommand", USwitchBase::kFireCommand},
    {"respectwidth", USwitchBase::kRespectWidth},
    {"respectheight", USwitchBase::kRespectHeight},
    {"invert", USwitchBase::kInvert},
    {"off-on-remove", USwitchBase::kOffOnRemove},
    {"blend", USwitchBase::kBlend},
    {"autowidth", USwitchBase::kAutoWidth},
    {"autotextcolor", USwitchBase::kAutoTextColor},
    {"allcaps", USwitchBase::kAllCaps},
};

// The hyphen belongs to a word, so "off" is not found in "off-on-remove", nor "on" in a hyphenated
// word.
bool isWordChar (char8 c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Only the first occurrence is looked at, and it counts only standing whole.
bool wordCounts (const char8* text, const char8* word)
{
	const char8* at = std::strstr (text, word);
	if (!at)
		return false;
	// The test for the start of the text comes first, so at[-1] never reads in front of it.
	if (at > text && isWordChar (at[-1]))
		return false;
	// The closing zero is no word character, so a word at the very end counts. For "onoff" the
	// search for "on" stops at the following 'o' and fails.
	return !isWordChar (at[std::strlen (word)]);
}

// Either way the caller owns one reference and must release it. The result is null when the
// allocation fails.
UValue* makePlainValue (UValue* given)
{
	if (given)
	{
		given->addRef ();
		return given;
	}
	return new (std::nothrow) UValue ();
}

// Keeps the switch alive while a handler runs nested loops.
class SelfHold
{
public:
	explicit SelfHold (CmObject* object) : object (object) { object->addRef (); }
	~SelfHold () { object->release (); }
	// A copy would release the object a second time without having added a reference.
	SelfHold (const SelfHold&) = delete;
	SelfHold& operator= (const SelfHold&) = delete;

private:
	CmObject* object;
};

} // namespace

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

USwitchBase::USwitchBase (const URect& frameRect, UBitmap* newBitmap, int32 newStyle)
: USwitchBase (frameRect, nullptr, newBitmap, newStyle)
{
}

USwitchBase::USwitchBase (const URect& frameRect, UValue* newValue, UBitmap* newBitmap, int32 newStyle)
: UControl (frameRect, "", nullptr, newStyle)
{
	// The control binds a value of its own; a switch wants the given one or a
	// plain boolean value.
	UValue* bound = makePlainValue (newValue);
	setValue (bound);
	// Gives up the reference that makePlainValue returned, now that the value has been passed to
	// the control.
	if (bound)
		bound->release ();
	bitmap = newBitmap;
	if (bitmap)
		bitmap->addRef ();
}

USwitchBase::USwitchBase () = default;

USwitchBase::USwitchBase (const USwitchBase& other)
: UControl (other), bitmap (other.bitmap), inactiveBitmap (other.inactiveBitmap)
{
	if (bitmap)
		bitmap->addRef ();
	// A faded bitmap is counted twice: by a reference on the bitmap itself and by a use in the
	// shared cache, filed under the source bitmap. returnInactiveBitmap gives back both, so the
	// copy must take both.
	if (inactiveBitmap)
	{
		inactiveBitmap->addRef ();
		// The copy is a user of the faded bitmap of its own.
		if (bitmap)
			UDesaturatedBitmapCache::getInstance ().acquire (bitmap);
	}
}

USwitchBase::~USwitchBase ()
{
	// Must run while bitmap is still held, because the cache use is returned under that bitmap.
	returnInactiveBitmap ();
	if (bitmap)
		bitmap->release ();
	bitmap = nullptr;
}

CmObject* USwitchBase::clone ()
{
	return new (std::nothrow) USwitchBase (*this);
}

// For example "rollover onoff" gives 0x400 | 1 = 0x401. Null text and text without a known word
// give 0, which is the kPush mode without options.
int32 USwitchBase::parseStyle (const char8* text)
{
	if (!text)
		return 0;
	int32 result = 0;
	for (const StyleWord& mode : kModeWords)
		if (wordCounts (text, mode.word))
		{
			// Modes are numbers, not flags: or-ing kOnOff (1) and kOn (2) would give kOff (3). So
			// the search ends at the first hit, and the table's order decides, not the order in
			// the text.
			result = mode.bits;
			break;
		}
	for (const StyleWord& option : kOptionWords)
		if (wordCounts (text, option.word))
			result |= option.bits;
	return result;
}

//------------------------------------------------------------------------
// Bitmap and frames
//------------------------------------------------------------------------

void USwitchBase::returnInactiveBitmap ()
{
	// Makes a second call harmless, so setBitmap can follow a caller that has already returned the
	// faded bitmap.
	if (!inactiveBitmap)
		return;
	if (bitmap)
		UDesaturatedBitmapCache::getInstance ().release (bitmap);
	inactiveBitmap->release ();
	inactiveBitmap = nullptr;
}

void USwitchBase::setBitmap (UBitmap* newBitmap)
{
	if (newBitmap == bitmap)
		return;
	// The faded bitmap was made from the old bitmap and is filed under it, so it goes back before
	// the pointer changes. getInactiveBitmap fetches a new one on demand.
	returnInactiveBitmap ();
	if (newBitmap)
		newBitmap->addRef ();
	if (bitmap)
		bitmap->release ();
	bitmap = newBitmap;
	invalid ();
}

void USwitchBase::setBitmapAlpha (uint8 alpha)
{
	if (!bitmap)
		return;
	// The opacity is set on a copy because the present bitmap may be shared with other switches,
	// such as clones.
	UBitmap* copy = new (std::nothrow) UBitmap (*bitmap);
	if (!copy)
		return;
	copy->setOpacity (alpha / 255.0);
	setBitmap (copy);
	// Drops the creation reference; the one taken by setBitmap remains.
	copy->release ();
}

UBitmap* USwitchBase::getInactiveBitmap ()
{
	if (!bitmap)
		return nullptr;
	// Fetched on first use and kept until the bitmap changes. If the cache returns null, the next
	// call asks again. Callers get a borrowed pointer.
	if (!inactiveBitmap)
	{
		inactiveBitmap = UDesaturatedBitmapCache::getInstance ().acquire (bitmap);
		if (inactiveBitmap)
			inactiveBitmap->addRef ();
	}
	return inactiveBitmap;
}

// Counts the groups of frames in the filmstrip. The modes in the default branch have a single
// group and show their press through the sub-frame alone.
int32 USwitchBase::getStateCount ()
{
	switch (getMode ())
	{
	case kOnOff:
	case kOn:
	case kMenu:
	case kCommandMenu:
		return 2;
	case kMultiple:
		return value ? value->getMaxValue () : 1;
	default:
		return 1;
	}
}

int32 USwitchBase::getState ()
{
	// A missing or disabled value shows state 0, and kInvert does not alter that because the
	// return comes first.
	if (!value || !value->isEnabled ())
		return 0;
	int32 state = 0;
	switch (getMode ())
	{
	case kOnOff:
	case kOn:
		state = value->getIntValue () != value->getMinValue () ? 1 : 0;
		break;
	case kMultiple:
		state = value->getIntValue ();
		break;
	default:
		break;
	}
	// With two states, off becomes 2 - 0 - 1 = 1 and on becomes 2 - 1 - 1 = 0.
	if (style & kInvert)
		state = getStateCount () - state - 1;
	return state;
}

// Within a state, frame 0 is the idle look, 1 the pressed and 2 the hover look. Pressed wins over
// hover, and 2 needs kRollover, just as getFramesPerState gives a third frame only then.
int32 USwitchBase::getSubFrameIndex ()
{
	if (isPressed ())
		return 1;
	if ((style & kRollover) && (viewFlags & kMouseOver))
		return 2;
	// These modes have no on state in getState, so a value above its minimum is shown with the
	// pressed frame instead.
	int32 mode = getMode ();
	if ((mode == kPush || mode == kOff || mode == kMenu) && value && value->getIntValue () > value->getMinValue ())
		return 1;
	return 0;
}

// A kOnOff switch with kRollover, switched on and under the mouse, gives 1 * 3 + 2 = 5, the last
// of its six frames.
int32 USwitchBase::getFrameIndex ()
{
	return getState () * getFramesPerState () + getSubFrameIndex ();
}

int32 USwitchBase::getFrameHeight ()
{
	// That switch with a bitmap 120 high has frames of 20. A kMultiple value with maximum 0 would
	// give no frames, so the view's height is used instead of dividing by zero.
	int32 frames = getStateCount () * getFramesPerState ();
	if (!bitmap || frames <= 0)
		return getHeight ();
	return bitmap->getHeight () / frames;
}

bool USwitchBase::isMultiStep ()
{
	if (!value)
		return false;
	// Widened to 64 bits because the span of two int32 limits may not fit in 32.
	int64 range = int64 (value->getMaxValue ()) - value->getMinValue ();
	int32 mode = getMode ();
	// A range of 0 to 2 steps in every mode but kRepeat; a range of 0 to 1 steps only in
	// kIncrement.
	return (mode != kRepeat && range >= 2) || (mode == kIncrement && range >= 1);
}

void USwitchBase::fitBitmapToView ()
{
	if (!bitmap || !(style & (kRespectWidth | kRespectHeight)))
		return;
	if (bitmap->getWidth () == getWidth () && bitmap->getHeight () == getHeight ())
		return;
	returnInactiveBitmap ();
	// The unstretched bitmap is kept as an attribute, and later fits start from it. Stretching an
	// already stretched one again would add up the distortion.
	FSortedAttributeTable& table = useAttributes ();
	UBitmap* original = static_cast<UBitmap*> (table.getObjectOfClass ("Bitmap", "UBitmap"));
	if (!original)
	{
		table.setObject ("Bitmap", bitmap, 2);
		original = bitmap;
	}
	// From here on current owns exactly one reference: each stretched bitmap that takes over
	// releases the one before, and the last is released after setBitmap.
	original->addRef ();
	UBitmap* current = original;
	if (style & kRespectHeight)
	{
		int32 frames = (style & kRollover) ? 3 : 1;
		if (getMode () & 0x3)
			frames *= 2;
		int32 sourceFrame = original->getHeight () / frames;
		// The fixed edge is at most 16 and never more than a third of the frame: a frame of 30
		// gives 10, a frame of 60 gives 16.
		int32 edge = std::min (16, sourceFrame / 3);
		UBitmap* stretched = new (std::nothrow) UBitmap (UPoint (original->getWidth (), frames * getHeight ()));
		if (stretched && sourceFrame > 0)
		{
			int32 w = original->getWidth ();
			int32 h = getHeight ();
			// Each frame is stretched on its own, so its edges stay inside it. With source frames
			// of 30, edge 10 and a view height of 40, frame 1 starts at 30 in the source and 40 in
			// the target, and its middle 40..50 is spread over 50..70.
			for (int32 i = 0; i < frames; i++)
			{
				int32 sy = i * sourceFrame;
				int32 dy = i * h;
				// Fixed top and bottom edges, the middle stretched.
				stretched->drawBitmapInto (original, URect (0, sy, w, sy + edge), URect (0, dy, w, dy + edge), 0);
				stretched->drawBitmapInto (original, URect (0, sy + edge, w, sy + sourceFrame - edge),
				                           URect (0, dy + edge, w, dy + h - edge), 0);
				stretched->drawBitmapInto (original, URect (0, sy + sourceFrame - edge, w, sy + sourceFrame),
				                           URect (0, dy + h - edge, w, dy + h), 0);
			}
		}
		if (stretched)
		{
			current->release ();
			current = stretched;
		}
	}
	// Works on the result of the height pass, so both options combine. One pass over the whole
	// strip is enough because all frames share the same columns.
	if (style & kRespectWidth)
	{
		int32 w = current->getWidth ();
		int32 h = current->getHeight ();
		int32 edge = std::min (16, w / 3);
		UBitmap* stretched = new (std::nothrow) UBitmap (UPoint (getWidth (), h));
		if (stretched)
		{
			int32 v = getWidth ();
			stretched->drawBitmapInto (current, URect (0, 0, edge, h), URect (0, 0, edge, h), 0);
			stretched->drawBitmapInto (current, URect (edge, 0, w - edge, h), URect (edge, 0, v - edge, h), 0);
			stretched->drawBitmapInto (current, URect (w - edge, 0, w, h), URect (v - edge, 0, v, h), 0);
			current->release ();
			current = stretched;
		}
	}
	setBitmap (current);
	current->release ();
}

//------------------------------------------------------------------------
// Live input (the platform through the controller)
//------------------------------------------------------------------------

uint16 USwitchBase::liveMouseButtons ()
{
	// Without a controller no button counts as held, which ends the mouse loops.
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool USwitchBase::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool USwitchBase::trackMouse ()
{
	if (!gController)
		return false;
	// Modifiers are refreshed in each round because the nested loop can outlast a change of the
	// keys.
	gController->refreshModifiers ();
	return gController->processEvents ();
}

uint32 USwitchBase::currentTicks ()
{
	return GetTickCount ();
}

void USwitchBase::pause (uint32 milliseconds)
{
	Sleep (milliseconds);
}

//------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------

void USwitchBase::setPressed (bool state)
{
	setFlag (kHighlighted, state);
}

void USwitchBase::redrawWhole ()
{
	invalidRect (URect (0, 0, getWidth (), getHeight ()));
}

// Needs a value. A stepping value wraps round: at 3 in a range of 0 to 3, the next press sets 0.
// Otherwise the press sets the maximum, and releaseValue takes it back.
void USwitchBase::pressValue ()
{
	if (isMultiStep ())
	{
		if (value->getIntValue () >= value->getMaxValue ())
			value->setIntAndEdit (value->getMinValue ());
		else
			value->increment ();
	}
	else
		value->setIntAndEdit (value->getMaxValue ());
}

void USwitchBase::releaseValue ()
{
	// A stepping value keeps the step it reached. With kFireCommand the reset is left to
	// objectChanged, which sets 0 once the command has been looked up.
	if (isMultiStep () || (style & kFireCommand))
		return;
	if (getMode () == kButton)
		value->setIntValue (value->getMinValue ());
	else
		value->setIntAndEdit (value->getMinValue ());
}

void USwitchBase::waitForRelease ()
{
	// Events are still processed while waiting, and the wait also ends when trackMouse returns
	// false.
	while (liveMouseButtons () != 0 && trackMouse ())
		;
}

// Needs a value. The checks run from refusal to action: disabled, missing modifier, drag gesture,
// popup template, then the mode. False means the click was not taken.
bool USwitchBase::mouseDown (const UPoint& where)
{
	SelfHold hold (this);
	// A disabled switch still swallows the click.
	if (!value->isEnabled ())
		return true;
	if ((style & kModifiedClick) && (!gController || gController->getModifiers () == 0))
		return false;
	if ((style & kDragTransparent) && gController && gController->isDragGesture ())
		return false;
	// A popup template takes the place of the mode's own action, so the value is not touched here.
	if (getPopupTemplateName ())
	{
		setPressed (true);
		bool result = openPopupTemplate ();
		setPressed (false);
		return result;
	}

	int32 mode = getMode ();
	// Read once, so that beginEdit and endEdit stay paired even if the value's setting changes
	// during the loop.
	bool bracket = value->isEditBracketed ();
	// A tracked press changes the value only after a release inside the view. The others act at
	// once: a bracketed value, for one, keeps its edit open for as long as the button is held.
	bool tracked = !(style & (kImmediate | kClickThrough)) && !bracket && mode != kOff && mode != kMenu &&
	               mode != kCommandMenu && mode != kRepeat && mode != kNotify && mode != kPostMessage;
	if (tracked)
	{
		setPressed (true);
		redrawWhole ();
		while (liveMouseButtons () != 0)
		{
			UPoint p;
			if (readMousePosition (p))
			{
				// The point is relative to the view. The right and bottom limits are excluded, so
				// in a width of 20 x runs from 0 to 19.
				bool inside = p.point.x >= 0 && p.point.y >= 0 && p.point.x < getWidth () && p.point.y < getHeight ();
				if (inside != isPressed ())
				{
					setPressed (inside);
					redrawWhole ();
				}
			}
			if (!trackMouse ())
				break;
		}
		bool releasedInside = isPressed ();
		setPressed (false);
		// Letting go outside cancels the press: the value stays as it was, but the click counts as
		// handled.
		if (!releasedInside)
		{
			redrawWhole ();
			return true;
		}
	}

	switch (mode)
	{
	case kOnOff:
		if (bracket)
			value->beginEdit ();
		// Anything other than the minimum counts as on, so a value between the limits is switched
		// off.
		if (value->getIntValue () == value->getMinValue ())
		{
			fireSwitchEvent (this, kUIEventSwitchOn);
			value->setIntAndEdit (value->getMaxValue ());
		}
		else
		{
			fireSwitchEvent (this, kUIEventSwitchOff);
			value->setIntAndEdit (value->getMinValue ());
		}
		if (bracket)
		{
			redrawWhole ();
			waitForRelease ();
			value->endEdit (true);
		}
		break;
	case kOn:
		fireSwitchEvent (this, kUIEventSwitchOn);
		value->setIntAndEdit (value->getMaxValue ());
		redrawWhole ();
		break;
	case kOff:
		fireSwitchEvent (this, kUIEventSwitchOff);
		value->setIntAndEdit (value->getMinValue ());
		redrawWhole ();
		break;
	case kMenu:
	case kCommandMenu:
		// The value's menu needs the menu service of the window; what stays
		// is the pressed look and the reset of a command menu.
		setPressed (true);
		redrawWhole ();
		if (mode == kCommandMenu)
			value->setIntValue (0);
		setPressed (false);
		redrawWhole ();
		break;
	case kNotify:
	case kPostMessage:
		setPressed (true);
		redrawWhole ();
		// The owner is told before the wait, while the button may still be down; the pressed look
		// lasts until the release.
		sendMouseDownMessage ();
		waitForRelease ();
		setPressed (false);
		redrawWhole ();
		break;
	default:
	{
		setPressed (true);
		redrawWhole ();
		if (bracket)
			value->beginEdit ();
		// After tracking, press and release follow each other directly. Untracked, the pressed
		// value stands until the loop below ends.
		pressValue ();
		if (!tracked)
		{
			uint32 last = currentTicks ();
			uint32 delay = kFirstRepeatDelay;
			while (liveMouseButtons () != 0 && trackMouse ())
			{
				// Other modes only wait here for the release.
				if (mode != kRepeat)
					continue;
				uint32 now = currentTicks ();
				// The first repeat comes after more than 650 ms, later ones after more than 50 ms
				// each. The unsigned difference stays right when the tick counter wraps to 0.
				if (now - last > delay)
				{
					value->setIntAndEdit (value->getMaxValue ());
					last = now;
					delay = kRepeatDelay;
				}
			}
		}
		releaseValue ();
		if (bracket)
			value->endEdit (true);
		setPressed (false);
		redrawWhole ();
		break;
	}
	}
	// With kClickThrough the action has run, yet the click is reported as not taken, unless
	// kModifiedClick is set as well.
	return !((style & kClickThrough) && !(style & kModifiedClick));
}

bool USwitchBase::sendMouseDownMessage ()
{
	CmObject* owner = castToCmObject (value->getOwner ());
	if (!owner)
		return false;
	FMessage* message = new (std::nothrow) FMessage ("Switch Mouse Down");
	if (!message)
		return false;
	message->setInt64 ("Tag", value->getTag ());
	message->setObject ("Value", value, false);
	message->setObject ("Control", this, false);
	if (getMode () == kPostMessage)
	{
		// Posting hands the message reference to the messenger, so it is released here only when
		// there is none. The true returned for kPostMessage does not tell whether the owner
		// handled it.
		if (gMessenger)
			gMessenger->post (owner, message);
		else
			message->release ();
		return true;
	}
	bool handled = owner->handleMessage (message) != 0;
	message->release ();
	return handled;
}

bool USwitchBase::onMouseMove (const UPoint& /*where*/)
{
	return true;
}

bool USwitchBase::onMouseEnter (const UPoint& /*where*/)
{
	if (!(style & kRollover))
		return false;
	// getSubFrameIndex reads this flag to choose the hover frame.
	setFlag (kMouseOver, true);
	redrawWhole ();
	return true;
}

bool USwitchBase::onMouseLeave (const UPoint& /*where*/)
{
	if (style & kRollover)
	{
		setFlag (kMouseOver, false);
		redrawWhole ();
	}
	return true;
}

//------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------

bool USwitchBase::onKeyDown (const UKeyCode& key)
{
	// The switch gets the key first; the base class sees only what it did not consume.
	if (handleScrollKey (key))
		return true;
	return UControl::onKeyDown (key);
}

bool USwitchBase::handleScrollKey (const UKeyCode& key)
{
	if (key.virtualKey != kKeyReturn && key.virtualKey != kKeyEnter)
		return false;
	if (!value)
		return false;
	SelfHold hold (this);
	// A disabled switch consumes the key without acting, as it does with a click.
	if (!value->isEnabled ())
		return true;
	if (getPopupTemplateName ())
	{
		setPressed (true);
		openPopupTemplate ();
		setPressed (false);
		return true;
	}
	bool bracket = value->isEditBracketed ();
	switch (getMode ())
	{
	case kOnOff:
		if (bracket)
			value->beginEdit ();
		value->setIntAndEdit (value->getIntValue () == value->getMinValue () ? value->getMaxValue ()
		                                                                    : value->getMinValue ());
		// A key has no release to wait for here, so the edit is held open for the fixed press
		// time.
		if (bracket)
		{
			redrawWhole ();
			pause (kKeyPressTime);
			value->endEdit (true);
		}
		return true;
	case kPush:
	case kOn:
	case kButton:
	case kRepeat:
		setPressed (true);
		redrawWhole ();
		if (bracket)
			value->beginEdit ();
		pressValue ();
		pause (kKeyPressTime);
		releaseValue ();
		if (bracket)
			value->endEdit (true);
		setPressed (false);
		redrawWhole ();
		return true;
	case kNotify:
	case kPostMessage:
	{
		uint32 start = currentTicks ();
		setPressed (true);
		redrawWhole ();
		sendMouseDownMessage ();
		uint32 spent = currentTicks () - start;
		// The owner's handling time counts towards the 130 ms: after 50 the pause is 80, after 200
		// there is none. The test also keeps the unsigned subtraction from wrapping.
		if (spent < kKeyPressTime)
			pause (kKeyPressTime - spent);
		setPressed (false);
		redrawWhole ();
		return true;
	}
	// The remaining modes consume the key and leave the value alone.
	default:
		return true;
	}
}

//------------------------------------------------------------------------
// Value, focus, window
//------------------------------------------------------------------------

void USwitchBase::objectChanged (CmObject* object, int32 message)
{
	// Any value but 0 fires the command. The change back to 0 below fails this test, so the reset
	// does not fire it again.
	if ((style & kFireCommand) && value && object == static_cast<CmObject*> (value) &&
	    message == UValue::kChanged && value->getIntValue () != 0)
	{
		SelfHold hold (this);
		FString category, commandName;
		if (getCommand (category, commandName))
			if (GCommandManager* manager = GCommandManager::instance ())
				if (GCommand* command = manager->findCommand (category.text8 (), commandName.text8 ()))
					command->execute (0);
		// Runs even when no command was found, so the switch is ready for the next press.
		value->setIntValue (0);
	}
	UControl::objectChanged (object, message);
}

void USwitchBase::showFocus (bool focused)
{
	if (!value->isEnabled ())
		return;
	// Losing the focus draws nothing itself; the redraw wipes out the old frame.
	if (!focused)
	{
		redrawWhole ();
		return;
	}
	UDrawPort port (this);
	// The focus frame moves by one pixel with a pressed or set switch: for a width of 40 it spans
	// 3 to 36 at rest and 4 to 37 shifted.
	int32 shift = (isPressed () || value->getIntValue () != 0) ? 1 : 0;
	port.setPenColor (0);
	port.frameRect (URect (3 + shift, 3 + shift, getWidth () - 4 + shift, getHeight () - 4 + shift));
}

bool USwitchBase::removedFromWindow (UView* parentView)
{
	// A view taken out of its window may get no leave call, and the hover look would come back
	// with it.
	if (style & kRollover)
		setFlag (kMouseOver, false);
	if (style & kOffOnRemove)
		value->setIntValue (value->getMinValue ());
	return UControl::removedFromWindow (parentView);
}

bool USwitchBase::canJoinGroup ()
{
	return !(style & kDragTransparent);
}
