#pragma once
// FRegistry: the process-wide accessor of the Windows registry; FRegistryEntry,
// a value that is to hold a given text; FRegistryBackup, which writes such
// values and keeps their previous content beside them for a later restore.

#include "base/fstring.h"
#include "collect/cmobject.h"

class FPath;

// Addresses a value by a root index and a path: for a folder (or volume) path
// the key is the full text and the value the key's default one; otherwise the
// key is the folder text without its trailing separator and the value is
// named by the leaf name. An empty key text, a root index other than the three
// below and any failure of the registry answer 0 or false; nothing is
// reported further. Holds no data and no lock: every operation opens and
// closes its own key, so any thread may use it.
class FRegistry
{
public:
	enum Root : uint32
	{
		kLocalMachine = 0,
		kCurrentUser = 1,
		kClassesRoot = 2
	};

	// As expectedType of read: the value may have any type.
	static constexpr uint32 kAnyType = 0xffffffff;

	virtual ~FRegistry ();

	// Reads the value into the buffer; the number of bytes read. 0 when the
	// value cannot be read, needs more than size bytes or, unless expectedType
	// is kAnyType, is stored with another type.
	int64 read (uint32 root, FPath* path, void* buffer, uint32 size, uint32 expectedType);
	// Sets the value, creating its key when it cannot be opened; size, or 0.
	int64 write (uint32 root, FPath* path, const void* data, uint32 size, uint32 type);
	// The largest data size among the values of the path's key; 0 when the
	// key cannot be opened.
	uint32 getMaxValueSize (uint32 root, FPath* path);

	// A REG_SZ value. A failed read leaves the text unchanged; a null text
	// writes the empty text (its terminator only).
	bool getString (uint32 root, FPath* path, String& text);
	bool setString (uint32 root, FPath* path, const char16* text);
	// A REG_DWORD value of exactly 4 bytes.
	bool getDWord (uint32 root, FPath* path, uint32& value);
	bool setDWord (uint32 root, FPath* path, uint32 value);
	// read and write of a REG_BINARY value.
	int64 getBinary (uint32 root, FPath* path, void* buffer, uint32 size);
	int64 setBinary (uint32 root, FPath* path, const void* data, uint32 size);
	// Numbers kept as REG_SZ texts ("%d" and "%f"). A float reads the text's
	// leading decimal number, 0.0 when it begins with none.
	bool getInt (uint32 root, FPath* path, int32& value);
	bool setInt (uint32 root, FPath* path, int32 value);
	bool getFloat (uint32 root, FPath* path, double& value);
	bool setFloat (uint32 root, FPath* path, double value);

	// The number of values (values true) or sub-keys of the key named by the
	// path's full text.
	uint32 countEntries (uint32 root, FPath* keyPath, bool values);
	// The index-th value (values true) or sub-key of the key named by the
	// path's full text: out becomes a copy of the key path with that name added
	// as its leaf (a plain file). False past the end; out is then unchanged.
	bool enumerate (FPath& out, uint32 root, FPath* keyPath, uint32 index, bool values);
	// True when the key cannot be opened, or has no sub-keys and at most one value.
	bool isEmptyKey (uint32 root, FPath* keyPath);
	bool deleteValue (uint32 root, FPath* path);
	// A plain file path deletes the value; any other path the key named by its
	// full text together with everything below it.
	bool deleteKey (uint32 root, FPath* path);
};

// The process-wide registry accessor.
extern FRegistry* gRegistry;

class FRegistryBackup;

// A registry value that is to hold a text.
class FRegistryEntry: public CmObject
{
public:
	DECLARE_CMCLASS (FRegistryEntry, CmObject)

	// Root 0, no path, empty text.
	FRegistryEntry ();
	// Takes over the caller's reference to the path.
	FRegistryEntry (uint32 root, FPath* path, const char16* text);
	// Shares the path, with a reference of its own.
	FRegistryEntry (const FRegistryEntry& other);
	~FRegistryEntry () override;

	FRegistryEntry& operator= (const FRegistryEntry&) = delete;

	CmObject* clone () override;

	// Writes the text, through the backup when one is given.
	virtual bool write (FRegistryBackup* backup);
	// Puts the backed-up text back; false without a backup.
	virtual bool restore (FRegistryBackup* backup);
	// The registry holds exactly this text (case-sensitive).
	virtual bool isCurrent ();

	uint32 getRoot () const { return root; }
	FPath* getPath () const { return path; }
	const String& getText () const { return text; }

protected:
	uint32 root;
	FPath* path;
	String text;
};

// Writes values while keeping what they held before in the registry beside
// them: value V of key K is backed up in K under "<name>.V", the default value
// of K under "<name>". "~~~" marks a value that did not exist. A restore goes
// back one step only.
class FRegistryBackup: public CmObject
{
public:
	DECLARE_CMCLASS (FRegistryBackup, CmObject)

	static constexpr const char16* kMissingMarker = u"~~~";

	// An empty or null name becomes the application's name + ".bak".
	explicit FRegistryBackup (const char16* name = nullptr);

	CmObject* clone () override;

	const String& getName () const { return name; }

	// A new path (the caller releases it) to the backup of the path's value;
	// null for a null path.
	FPath* backupPathFor (FPath* path);
	// Writes the text unless the value holds it already, first keeping the
	// value's current text (or the marker) as the backup.
	bool writeEntry (uint32 root, FPath* path, const char16* text);
	// Puts the backed-up text back (deletes the value for the marker) and
	// removes the backup. False without a backup, or when the text cannot be
	// written back: the backup then stays for a retry.
	bool restoreEntry (uint32 root, FPath* path);

protected:
	String name;
};
