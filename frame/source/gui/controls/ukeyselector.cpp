/*
 * Selects list items by typing the start of their text. Each accepted key is tested together with
 * the prefix so far against the client's items, and only a match extends the prefix and restarts
 * the clock. Idle messages end the typing after a pause. A lastKeyTicks of -1 means that no typing
 * is under way and no idle listener is registered.
 */
#include "gui/controls/ukeyselector.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/ukeycode.h"

#include <windows.h>

#include <new>

MetaClass UKeySelector::metaClass ("UKeySelector", nullptr, nullptr, &CmObject::metaClass);

namespace keyselector_impl {

constexpr int32 kForgetAfter = 1000;
// The framework's key numbers of the blank and the numeric keypad.
constexpr uint8 kSelectorSpaceKey = 7;
constexpr uint8 kSelectorFirstPadKey = 24;
constexpr uint8 kSelectorLastPadKey = 39;

bool isPadKey (uint8 key)
{
	return key >= kSelectorFirstPadKey && key <= kSelectorLastPadKey;
}

bool isPrintableCharacter (char16 c)
{
	return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c != 0xFFFF;
}

} // namespace keyselector_impl

using namespace keyselector_impl;

UKeySelector::UKeySelector (UKeySelectorClient* newClient) : client (newClient) {}

UKeySelector::UKeySelector (const UKeySelector& other)
: CmObject ()
, client (other.client)
, prefix (other.prefix)
, lastKeyTicks (other.lastKeyTicks)
{
	// A copy made in mid-typing needs its own registration, or its prefix would never expire.
	if (lastKeyTicks != -1 && gController)
		gController->addIdleListener (this);
}

UKeySelector::~UKeySelector ()
{
	if (lastKeyTicks != -1 && gController)
		gController->removeIdleListener (this);
}

CmObject* UKeySelector::clone ()
{
	return new (std::nothrow) UKeySelector (*this);
}

int32 UKeySelector::currentTicks ()
{
	return int32 (GetTickCount ());
}

void UKeySelector::endTyping ()
{
	if (lastKeyTicks == -1)
		return;
	if (gController)
		gController->removeIdleListener (this);
	prefix.clear ();
	lastKeyTicks = -1;
}

int32 UKeySelector::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage ("Idle"))
		return 0;
	// A pause of exactly 1000 ms still keeps the prefix; 1001 ends it.
	if (lastKeyTicks != -1 && currentTicks () - lastKeyTicks < kForgetAfter + 1)
		return 1;
	endTyping ();
	lastKeyTicks = -1;
	prefix.clear ();
	return 1;
}

bool UKeySelector::matches (const String& text, uint8 c) const
{
	String narrow (text);
	narrow.makeWide ();
	narrow.toLower ();
	narrow.makeNarrow (0);
	const char8* bytes = narrow.text8 ();
	size_t n = prefix.size ();
	// With prefix "dr" and the key "u", "Drum" passes, while "Dr" is too short because 2 <= 2.
	if (!bytes || size_t (narrow.length ()) <= n || uint8 (bytes[n]) != c)
		return false;
	for (size_t i = 0; i < n; i++)
		if (uint8 (bytes[i]) != prefix[i])
			return false;
	return true;
}

bool UKeySelector::onKey (const UKeyCode& key)
{
	if (isPadKey (key.virtualKey))
		return false;
	char16 character = key.character;
	// For example, key 145 without a character gives 145 - 80 = 65, the letter "A".
	if (character == 0 && key.virtualKey >= 128)
		character = char16 (key.virtualKey - 80);
	if (character == 0 && key.virtualKey == kSelectorSpaceKey)
		character = u' ';
	// A blank can continue a prefix but not start one. Rejected keys also end the typing, unlike
	// the keypad keys above.
	if (key.modifiers != 0 || !client || !isPrintableCharacter (character) ||
	    (String::isSpace (character) && prefix.empty ()))
	{
		endTyping ();
		return false;
	}
	uint8 c = uint8 (ConstString::toLower (character) & 0xFF);

	int32 start = 0;
	int32 context = 0;
	String text;
	if (!client->getStartItem (start, context, text))
		return false;
	int32 i = start;
	bool found = false;
	bool searching = true;
	if (prefix.empty ())
	{
		// A new prefix looks past the current item first.
		if (!client->getNextItem (i, context, text) || i == start)
			searching = false;
	}
	// With a prefix under way the current item is tested first, as it may fit the longer prefix
	// too. The search ends when the client comes back round to the start.
	while (searching)
	{
		if (matches (text, c))
		{
			found = true;
			break;
		}
		if (!client->getNextItem (i, context, text) || i == start)
			break;
	}
	if (!found)
	{
		// The prefix and the clock stay as they were, so a mistyped key is dropped and the next
		// one can still continue the word.
		client->selectItem (-1, context);
		return true;
	}
	if (lastKeyTicks == -1 && gController)
		gController->addIdleListener (this);
	lastKeyTicks = currentTicks ();
	prefix.push_back (c);
	// A match on the start item is reported as -1, the same index as a miss.
	client->selectItem (i == start ? -1 : i, context);
	return true;
}
