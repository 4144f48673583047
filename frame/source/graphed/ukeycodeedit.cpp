/*
 * Turns key presses into a stored key and its shortcut text. onKeyDown either returns false for
 * the few keys that keep their role, or replaces the stored key, rebuilds the text from it and
 * reports change 1. Gaining and losing the focus both run the same colour exchange.
 */
#include "graphed/ukeycodeedit.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/draw/ubrush.h"

MetaClass UKeyCodeEdit::metaClass ("UKeyCodeEdit", &createFObject<UKeyCodeEdit>, nullptr, &UTextDisplay::metaClass);

namespace ukeycodeedit_detail {

// Keys that keep their role in the dialog, by virtual key and exact modifiers.
struct PassedKey
{
	uint8 virtualKey;
	uint8 modifiers;
};

constexpr PassedKey kPassedKeys[] = {
	{2, 0},                  // Tab
	{2, UKeyCode::kShift},  // Shift+Tab
	{15, 0},                 // PgUp
	{16, 0},                 // PgDown
	{40, 0},                 // F1
	{54, 0},                 // Shift
	{55, 0},                 // Ctrl
	{56, 0},                 // Alt
	{0, 0}};

bool isPassed (const UKeyCode& key)
{
	// Virtual key 0 ends the table. Modifiers must be equal, not just contained: Tab with Shift is
	// found, Tab with Shift and another modifier is not and gets captured.
	for (const PassedKey* entry = kPassedKeys; entry->virtualKey != 0; entry++)
		if (entry->virtualKey == key.virtualKey && entry->modifiers == key.modifiers)
			return true;
	return false;
}

} // namespace ukeycodeedit_detail

using namespace ukeycodeedit_detail;

UKeyCodeEdit::UKeyCodeEdit (const URect& rect, int32 style) : UTextDisplay (rect, style, nullptr, nullptr, 0)
{
	setFocusable (true);
}

UKeyCodeEdit::UKeyCodeEdit () : UKeyCodeEdit (URect (), 0)
{}

UKeyCodeEdit::UKeyCodeEdit (const UKeyCodeEdit& other) : UTextDisplay (other), key (other.key)
{}

UKeyCodeEdit::~UKeyCodeEdit ()
{}

CmObject* UKeyCodeEdit::clone ()
{
	return new (std::nothrow) UKeyCodeEdit (*this);
}

bool UKeyCodeEdit::onKeyDown (const UKeyCode& pressed)
{
	// Shift, Ctrl or Alt pressed alone, with whatever other modifiers.
	if (pressed.character == 0 && pressed.virtualKey >= 54 && pressed.virtualKey <= 56)
		return false;
	if (pressed.virtualKey != 0 && isPassed (pressed))
		return false;
	// The key is stored before the notification, so that a dependent calling getKey sees the new
	// one.
	key = pressed;
	key.character = ConstString::toUpper (key.character);
	String text;
	key.toString (text, true);
	text.makeWide ();
	setText (text.text16 ());
	notifyChange (1);
	return true;
}

void UKeyCodeEdit::focusGained ()
{
	exchangeColors ();
}

void UKeyCodeEdit::focusLost ()
{
	exchangeColors ();
}

// The exchange is its own inverse, so gain and loss of focus must alternate. Both colours are read
// before either is set.
void UKeyCodeEdit::exchangeColors ()
{
	UColor background = getBackgroundColor ();
	UFont font (getDrawFont ());
	UColor text = font.getColor ();
	font.setColor (background);
	setFont (font);
	setBackgroundBrush (UBrush (text));
	redraw ();
}
