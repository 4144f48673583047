#pragma once
// UKeySelector: type-ahead for lists, tables and trees. Typed characters
// collect into a prefix; the first item from the current one on whose text
// starts with it is selected. A pause of more than a second forgets it.

#include "base/fstring.h"
#include "collect/cmobject.h"

#include <vector>

struct UKeyCode;

// Implemented by the view that owns a selector.
class UKeySelectorClient
{
public:
	virtual ~UKeySelectorClient () = default;
	// The current item where a search starts; false when there is nothing.
	virtual bool getStartItem (int32& index, int32& context, String& text) = 0;
	// The following item, wrapping to the first; false when there is none.
	virtual bool getNextItem (int32& index, int32 context, String& text) = 0;
	// -1: no other item is to be selected.
	virtual void selectItem (int32 index, int32 context) = 0;
};

// The client is not retained and outlives the selector. While a prefix is
// being typed the selector is an idle listener of the application
// controller. GUI thread only.
class UKeySelector: public CmObject
{
public:
	DECLARE_CMCLASS (UKeySelector, CmObject)

	explicit UKeySelector (UKeySelectorClient* client = nullptr);
	// Client, prefix and typing state; the copy registers itself when typing.
	UKeySelector (const UKeySelector& other);
	~UKeySelector () override;

	CmObject* clone () override;
	// "Idle" ends typing a second after the last character; 1 for it.
	int32 handleMessage (FMessage* message) override;

	// True when the key was used.
	bool onKey (const UKeyCode& key);

	bool isTyping () const { return lastKeyTicks != -1; }
	// The narrow prefix typed so far.
	const std::vector<uint8>& getPrefix () const { return prefix; }

protected:
	// The tick count in milliseconds.
	virtual int32 currentTicks ();

private:
	void endTyping ();
	bool matches (const String& text, uint8 c) const;

	UKeySelectorClient* client;
	std::vector<uint8> prefix;
	int32 lastKeyTicks = -1;
};
