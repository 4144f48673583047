#pragma once
// Helpers around values: UValueLinker makes values follow a source value,
// UValueEnableGroup switches values on or off and later undoes exactly that,
// and two helpers read a number behind a known prefix of a name.

#include "base/fbitset.h"
#include "collect/cmlinkedlist.h"

class UValue;
class UValueContainer;

// Whenever the source changes, every target takes the source's normalized
// position as an edit. Holds no references: the source and the targets must
// outlive the linker or be taken out of it (a destroyed source takes itself
// out, a destroyed target is not noticed). No guard against cycles of
// linkers. GUI thread only.
class UValueLinker: public CmObject
{
public:
	DECLARE_CMCLASS (UValueLinker, CmObject)

	UValueLinker ();
	// Leaves the source.
	~UValueLinker () override;

	// Message 2 from the source forgets it; any other message from it
	// propagates. Changes of targets are not watched.
	void objectChanged (CmObject* changed, int32 message) override;
	// The same source and targets, registered with the source (and so
	// propagating at once).
	CmObject* clone () override;

	// Leaves the old source; a new one is watched and propagated at once.
	// Null only leaves: the targets keep their values.
	void setSource (UValue* source);
	UValue* getSource () const { return source; }
	// A value not yet linked is appended and everything propagated at once;
	// a linked one changes nothing.
	void addTarget (UValue* value);
	// No propagation.
	void removeTarget (UValue* value);
	int32 countTargets () const { return targets.getCount (); }
	// Every target gets the source's normalized position as an edit.
	void propagate ();

private:
	CmLinkedList targets;
	UValue* source;
};

// Sets a group of values enabled or disabled and restores those it changed.
// Holds no references on the values.
class UValueEnableGroup
{
public:
	UValueEnableGroup ();

	void addValue (UValue* value);
	// Every value of the container, in its order.
	void addValues (UValueContainer& container);
	// Changes only the values not already in that state and remembers them.
	void setEnabled (bool on);
	// Gives the values changed by the last setEnabled their state back.
	void restore ();

	int32 countValues () const { return values.getCount (); }

private:
	CmLinkedList values;
	BitSet changed;
	bool enabledState;
};

// True when text begins with prefix (case-sensitive) and a signed decimal can
// be read behind it: at the first character behind the prefix or, failing
// that, at the first following one where it can. out is the number (the low
// 32 bits of a 64-bit reading), or -1 on failure. "Value12" with "Value"
// gives 12; "Value" alone, or "Other2", fails.
bool parsePrefixedNumber (const char8* text, const char8* prefix, int32& out);
// The number, or -1.
int32 getPrefixedNumber (const char8* text, const char8* prefix);
