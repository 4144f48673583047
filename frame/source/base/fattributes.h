#pragma once
// FAttributes: the tree of named values through which objects store their
// state (storeAttributes) and get it back (restoreAttributes).

#include "base/fattributetable.h"
#include "base/iattributes.h"
#include "collect/cmobject.h"

class String;
class FObjectList;

// An identity object, reference counted (count 1 for its creator), holding
// named entries in the order they were added. Names are 8-bit texts compared
// exactly; with two entries of one name the first one is found. An entry
// holds a number, a text, an object, a nested tree, a list or a byte block;
// trees, lists and blocks the tree makes itself are adopted by their entry.
// The collection of entries may be shared by several trees (copyTo), which
// then see each other's changes. Getters that find nothing answer false,
// null or 0 and change nothing. No lock: one thread at a time.
//
// Text pointers handed out (getString8Ptr, getStringPtr, getValue) point into
// the tree: they stay valid while the entry is unchanged and is not read in
// the other width, which converts an owned text in place.
class FAttributes: public CmObject, public IAttributeAccess
{
public:
	DECLARE_CMCLASS (FAttributes, CmObject)

	// Empty, with no collection yet.
	FAttributes ();
	// A tree of its own holding clones of the other's entries, except those
	// marked 0x80: adopted objects are cloned, shared ones shared.
	FAttributes (const FAttributes& other);
	~FAttributes () override;

	// FUnknown: IAttributeAccess, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// CmObject: storing into another tree shares this tree's collection with
	// it (copyTo); restoring shares the other's (copyFrom).
	bool storeAttributes (FAttributes* other) override;
	bool restoreAttributes (FAttributes* other) override;
	// A new tree by the copy constructor; the caller owns it.
	CmObject* clone () override;
	// The binary form of the tree at the archive's stream position. Reading
	// adds the entries to this tree; objects arrive as stored instances.
	bool writeToStream (CmObjectArchive& archive) override;
	bool readFromStream (CmObjectArchive& archive) override;

	// --- Whole tree
	// Makes other share this tree's collection (made first when missing). A
	// null other, or a collection that cannot be made, answers false.
	bool copyTo (FAttributes* other);
	// Makes this tree share other's collection (made first when missing).
	bool copyFrom (FAttributes* other);
	// Releases every entry; the collection stays.
	void removeAll ();
	bool contains (const char8* name) const;
	// Removes the first entry of the name; false when there is none.
	bool remove (const char8* name);
	// Sets the read position of every list, in nested trees and sub lists too,
	// to the first item.
	void rewindLists ();
	// Makes the tree self-contained, so that it can be kept or written later:
	// borrowed texts become owned, referred byte blocks are copied, live
	// objects become stored snapshots (FXmlInstance, or an FXmlReference to
	// the one snapshot of an object met twice). False when an object cannot
	// store itself; the walk stops there, and what was done stays done.
	bool detach ();

	// --- Numbers
	// Replace the first value of the name, or append one. False only when
	// memory runs out.
	bool setInt64 (const char8* name, int64 value);
	bool setFloat (const char8* name, double value);
	// An integer as it is, a double truncated toward zero (clamped to the
	// int64 range), a text by its first number ("x=12" gives 12, "12abc" 12).
	// False, out untouched, when the name is missing or holds no number.
	bool getInt64 (const char8* name, int64& out);
	// 0 when the name is missing or holds no number.
	int64 getInt64 (const char8* name);
	// The low bits of getInt64 in the output's width; out untouched when
	// getInt64 fails.
	bool getInt8 (const char8* name, int8& out);
	bool getUInt8 (const char8* name, uint8& out);
	bool getInt16 (const char8* name, int16& out);
	bool getUInt16 (const char8* name, uint16& out);
	bool getInt32 (const char8* name, int32& out);
	bool getUInt32 (const char8* name, uint32& out);
	// The forms for the platform's 32-bit long types.
	bool getLong (const char8* name, int32& out);
	bool getULong (const char8* name, uint32& out);
	// getInt64 above 0: a negative value reads as false.
	bool getBool (const char8* name, bool& out);
	// A double as it is, an integer converted, a text read with the first
	// comma as decimal point. False, out untouched, otherwise.
	bool getFloat (const char8* name, double& out);
	bool getFloat32 (const char8* name, float& out);
	// 0.0 when getFloat fails.
	double getDouble (const char8* name);

	// --- Texts
	// Replace the first value of the name, or append one. copy false keeps the
	// caller's pointer, which must then outlive the entry. A null text removes
	// the first entry of the name and answers false.
	bool setString8 (const char8* name, const char8* text, bool copy = true);
	bool setString16 (const char8* name, const char16* text, bool copy = true);
	bool setWideString (const char8* name, const char16* text, bool copy = true);
	// As setString8 or setString16 by the width the string has now.
	bool setString (const char8* name, const String& text, bool copy = true);
	// The text of a text entry in its stored width; false, out untouched,
	// unless the entry holds a text.
	bool getString (const char8* name, String& out);
	// The entry's text (also of a CmString object) in the asked width,
	// converted in place when stored in the other; null when missing or no text.
	const char16* getStringPtr (const char8* name);
	const char8* getString8Ptr (const char8* name);

	// --- Objects
	// adopt true hands the caller's reference to the tree; false only points
	// to the object, which the caller keeps alive. A null object removes the
	// first entry of the name (true).
	bool setObject (const char8* name, CmObject* object, bool adopt);
	// Nothing (true) for a null object, else setObject.
	bool setObjectIfNotNull (const char8* name, CmObject* object, bool adopt);
	// The entry's object (the CmObject behind an interface; the object a
	// stored snapshot makes on first request), when a kind of className if
	// given. The caller receives one reference and releases it. Null when
	// missing, of another kind, or when the object cannot be made.
	CmObject* getObject (const char8* name, const char8* className = nullptr);
	// The nested tree of the name, without a reference; null when none.
	FAttributes* getSubAttributes (const char8* name);
	// The stored state of an unresolved snapshot under the name, without a
	// reference; null otherwise.
	FAttributes* getXmlAttributes (const char8* name);
	// Stores the object's state as a nested tree under the name; false (and
	// nothing stored) when the object cannot store itself.
	bool storeObject (const char8* name, CmObject* object);
	// Hands the nested tree of the name to the object's restoreAttributes;
	// false when there is none or the object refuses it.
	bool restoreObject (const char8* name, CmObject* object);

	// --- Lists. A list is made and adopted by the entry of its name the first
	// time something is added and the name holds no list of that kind (an
	// entry of another kind is replaced). Reading takes the item at the list's
	// read position and advances it; past the last item the position returns
	// to the first and the reader gets false or null.
	bool addToIntList (const char8* name, int64 value);
	bool addToFloatList (const char8* name, double value);
	bool getNextFromIntList (const char8* name, int64& value);
	bool getNextFromIntList (const char8* name, int32& value);  // the low 32 bits
	bool getNextFromIntList (const char8* name, int16& value);  // the low 16 bits
	bool getNextFromFloatList (const char8* name, double& value);
	// The text widened from the system code page, into a list that owns its
	// texts; false for a null text or a list that does not own its texts.
	bool addToStringList (const char8* name, const char16* text, bool copy);
	bool addToStringList (const char8* name, const char8* text);
	bool getNextFromStringList (const char8* name, String& text);
	// An owning list takes over the caller's reference; a list that does not
	// own its objects only points to them. False for a null object or a list
	// of the other ownership (the reference stays the caller's).
	bool addToObjectList (const char8* name, CmObject* object, bool owning);
	// The next object, with one reference for the caller; a snapshot item
	// stands for the object it makes. With className an item of another kind
	// gives null, and the position has advanced all the same.
	CmObject* getNextFromObjectList (const char8* name, const char8* className = nullptr);
	// From the first item on, the stored state of the first unresolved
	// snapshot of the named object list whose class is className (any class
	// for null); the position is left behind it, or at the first item when
	// none is found (null).
	FAttributes* findStoredState (const char8* name, const char8* className = nullptr);
	// Appends the tree, taking over the caller's reference to it; false for
	// null (the reference stays the caller's).
	bool addToSubList (const char8* name, FAttributes* tree);
	// The next tree with one reference for the caller; null past the last.
	FAttributes* getNextFromSubList (const char8* name);
	// A new tree with the object's state (detached when asked) appended to the
	// named sub list; false when the object cannot store itself.
	bool storeObjectToSubList (const char8* name, CmObject* object, bool detach);
	// The next tree of the named sub list handed to the object's
	// restoreAttributes; false when there is none or the object refuses it.
	bool restoreNextObjectFromSubList (const char8* name, CmObject* object);

	// --- Byte blocks: a CmBuffer, an FAttrBuffer (the caller's bytes) or an
	// FMemoryStream under a name.
	// The first byte of the named block; null when there is none.
	const void* getBinaryData (const char8* name);

	// --- Path lookups: names separated by "|", descending into nested trees,
	// the stored state of unresolved snapshots, every tree of a sub list and
	// the snapshots of an object list; the first match is answered.
	// Null when nothing matches; no reference added.
	FAttributes* findSubAttributes (const char8* path);
	// The value at the path's last name, as getValue gives it; false when
	// nothing matches.
	bool findValue (const char8* path, TaggedValue* out);

	// --- IAttributeAccess
	int32 setValue (const char8* name, TaggedValue* value) override;
	int32 appendValue (const char8* name, TaggedValue* value) override;
	int32 setBinary (const char8* name, const void* data, uint32 size, bool copy) override;
	int32 getValue (const char8* name, TaggedValue* value) override;
	int32 takeNextValue (const char8* name, TaggedValue* value) override;
	int32 getListCount (const char8* name) override;
	int32 rewindList (const char8* name) override;
	int32 rewindAllLists () override;
	int32 getBinary (const char8* name, void* dest, uint32 size) override;
	uint32 getBinarySize (const char8* name) override;

	// The table of entries.
	FAttributeTable& getTable () { return table; }
	const FAttributeTable& getTable () const { return table; }

private:
	class DetachWalk;

	// The object of the first entry of the name when it is a kind of T.
	template <class T>
	T* entryObject (const char8* name) const;
	// The named list of kind T, made and stored when the name holds none; null
	// when it cannot be made.
	template <class T, class... Args>
	T* listToAddTo (const char8* name, Args... args);
	template <class T>
	bool getNarrow (const char8* name, T& out);
	// The trees that the lookups descend into from this one under the name.
	template <class Visit>
	bool forEachTreeUnder (const char8* name, Visit&& visit);
	FAttributes* findPath (const char8* path, const char8** lastName);

	FAttributeTable table;
};
