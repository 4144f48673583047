#pragma once
// FPath: a platform-neutral location of a file, folder or volume, split into
// a folder text and a leaf name; IPath, the plain table through which plug-in
// components see a path.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "storage/ffiletype.h"

// The path operations a component may call. Every operation answers 0 (done)
// or 1 (not done). Texts are terminated 16-bit texts; a buffer the table
// writes into must hold kTextBufferSize units, and a text that would not fit
// is written as an empty text with the answer 1.
class IPath: public FUnknown
{
public:
	static constexpr int32 kTextBufferSize = 1024;

	virtual tresult getPath (char16* buffer) = 0;
	// Types 1, 2 and 3 are taken as they are, any other value as 0 (file).
	virtual tresult setPath (const char16* text, int32 type) = 0;
	virtual tresult setName (const char16* text) = 0;
	virtual tresult getName (char16* buffer) = 0;
	virtual tresult getFolder (char16* buffer) = 0;
	virtual tresult getType (int32* type) = 0;
	virtual tresult descend (const char16* name, int32 type) = 0;
	virtual tresult ascend () = 0;
	virtual tresult getFileType (FileTypeRecord* record) = 0;
	virtual tresult setFileType (const FileTypeRecord* record) = 0;
	virtual tresult makeUnique () = 0;
	// A copy's table with one reference for the caller, or null.
	virtual tresult clone (IPath** path) = 0;
	virtual tresult appendExtension (int32 replace) = 0;
	// 1 when there is none or it has 32 characters or more.
	virtual tresult getExtension (char16* buffer) = 0;
	virtual tresult getNameWithoutExtension (char16* buffer) = 0;

	// Both identifiers answer the same table.
	static const FUID iid;
	static const FUID iid2;
};

// A value object, reference counted like every CmObject; it owns its texts and
// its file type and holds no open resource. The full text is folder + name;
// a non-empty folder ends with the separator (the backslash) except where a
// root is kept without it. Texts are compared case-sensitively here; native
// paths override that.
class FPath: public CmObject
{
public:
	DECLARE_CMCLASS (FPath, CmObject)

	// Bits of the flags.
	enum PathFlags : uint16
	{
		kHidden = 1 << 0
	};

	enum PathType : uint16
	{
		kFile = 0,       // plain file, also a new empty path
		kFolder = 1,
		kShellLink = 2,
		kVolume = 3
	};

	static constexpr char16 kSeparator = u'\\';

	FPath ();
	// The two texts as they are.
	FPath (const char16* name, const char16* folder, PathType type);
	// setPath of the text.
	FPath (const char16* path, PathType type);
	// The name inside the parent's folder, or inside the parent itself when the
	// parent is a folder.
	FPath (const char16* name, const FPath& parent, PathType type);
	FPath (const FPath& other);
	// Type, full text and file type asked of the interface; null gives an
	// empty path.
	explicit FPath (const IPath* other);
	~FPath () override;

	// Name, folder, type, file type and flags.
	FPath& operator= (const FPath& other);
	// compare answers 0.
	bool operator== (const FPath& other) const;

	// FUnknown: the IPath table for its two identifiers.
	tresult queryInterface (const uint8* iid, void** obj) override;

	// CmObject
	// A path of the FPath kind whose compare answers 0.
	bool isEqual (CmObject* other) override;
	// The full texts unit by unit, case-sensitive; a separator sorts before
	// every other character. -1 for null and for a non-path.
	int32 compare (CmObject* other) override;
	// Over the folder, then the name: h = h * 64 + c, below size.
	uint32 hash (uint32 size) override;
	// An abstract path has no binary form: both answer false.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	FPath* clone () override;

	// --- Path operations, in the order of their table
	virtual void setName (const char16* text);
	virtual String& getName ();
	// The name's extension, without its dot. False for a name without a dot
	// after its first character; with a defined file type the extension must be
	// its DOS or Unix type (either case), without one it holds no space.
	virtual bool getExtension (String& out);
	// The name cut before its extension (typed: with the file-type rule of
	// getExtension; untyped: without it); true.
	virtual bool getNameWithoutExtension (String& out, bool typed);
	// False, nothing changed (native paths find a free name).
	virtual bool makeUnique ();
	virtual void setFileType (const FFileType& type);
	// Nothing here (native paths append the type's extension).
	virtual void appendExtension (bool replace);
	// Both extensions of the file type become the name's extension, or "???".
	virtual void updateFileType (bool probeContent);
	virtual bool isFile () const;
	// Folders and volumes.
	virtual bool isFolder () const;
	virtual bool isShellLink () const;
	virtual bool isVolume () const;
	// The hidden flag is clear.
	virtual bool isVisible () const;
	// One level down: the name joins the folder (an empty folder becomes a
	// single separator), then the path takes the new name and type.
	virtual void descend (const char16* newName, uint16 newType);
	// One level up: the name becomes the last folder name and the type folder.
	// False when there is nothing above.
	virtual bool ascend ();
	// isRootText of the full text.
	virtual bool isRoot ();
	// An empty folder or one that starts with the separator.
	virtual bool isAbsolute ();
	// True when this path lies below the folder path: the folder's full text
	// starts this one's and ends at a separator of it.
	virtual bool isInside (const FPath& folder);
	virtual String& getFolder ();
	// Appends a separator to a non-empty text that lacks one.
	virtual void setFolder (const char16* text);
	// folder + name; true.
	virtual bool getFullPath (String& out) const;
	// Splits the text at its last separator into folder and name; a root text
	// becomes a folder whose name stays as it was. True.
	virtual bool setPath (const char16* text, uint16 newType);
	virtual bool isCaseSensitive () const;
	// True for a single separator; false for null.
	virtual bool isRootText (const char16* text);

	// The path's file type; an undefined one of a file is first derived from
	// the extension (and the content), a folder's gets the name "Directory".
	FFileType& getFileType ();
	uint16 getType () const { return type; }
	void setType (uint16 newType) { type = newType; }
	uint16 getFlags () const { return flags; }
	void setFlags (uint16 newFlags) { flags = newFlags; }

	// The table components see; no reference added.
	IPath* getInterface () { return &pathInterface; }

	// The object behind the interface when it is a path, else null; no reference added.
	static FPath* cast (FUnknown* unknown);

protected:
	// The IPath table, forwarding to its path; it shares the path's count.
	class Interface: public IPath
	{
	public:
		explicit Interface (FPath* owner) : owner (owner) {}

		tresult queryInterface (const uint8* iid, void** obj) override;
		uint32 addRef () override;
		uint32 release () override;

		tresult getPath (char16* buffer) override;
		tresult setPath (const char16* text, int32 type) override;
		tresult setName (const char16* text) override;
		tresult getName (char16* buffer) override;
		tresult getFolder (char16* buffer) override;
		tresult getType (int32* type) override;
		tresult descend (const char16* name, int32 type) override;
		tresult ascend () override;
		tresult getFileType (FileTypeRecord* record) override;
		tresult setFileType (const FileTypeRecord* record) override;
		tresult makeUnique () override;
		tresult clone (IPath** path) override;
		tresult appendExtension (int32 replace) override;
		tresult getExtension (char16* buffer) override;
		tresult getNameWithoutExtension (char16* buffer) override;

		Interface (const Interface&) = delete;
		Interface& operator= (const Interface&) = delete;

	private:
		FPath* owner;
	};

	// Takes type, full text and file type of the interface through this
	// path's own table.
	void assignFrom (const IPath* other);
	// The position of the extension's dot in the name; -1 when there is none.
	int32 extensionDot (bool typed);

	Interface pathInterface;
	String name;
	FFileType fileType;
	uint16 flags;
	uint16 type;
	String folder;
};
