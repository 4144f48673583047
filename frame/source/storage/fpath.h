#pragma once
// FPath: a platform-neutral location of a file, folder or volume, split into
// a folder text and a leaf name.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "storage/ffiletype.h"

// A value object, reference counted like every CmObject; it owns its texts and
// its file type and holds no open resource. The full text is folder + name;
// a non-empty folder ends with the separator (the backslash) except where a
// root is kept without it.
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
	FPath (const FPath& other);
	~FPath () override;

	// Name, folder, type, file type and flags.
	FPath& operator= (const FPath& other);

	// CmObject
	FPath* clone () override;

	// --- Path operations
	virtual void setName (const char16* text);
	virtual String& getName ();
	// The name's extension, without its dot. False for a name without a dot
	// after its first character; with a defined file type the extension must be
	// its DOS or Unix type (either case), without one it holds no space.
	virtual bool getExtension (String& out);
	virtual void setFileType (const FFileType& type);
	// Nothing for a plain FPath.
	virtual void appendExtension (bool replace);
	// Both extensions of the file type become the name's extension, or "???".
	virtual void updateFileType (bool probeContent);
	virtual bool isFile ();
	// Folders and volumes.
	virtual bool isFolder ();
	// The hidden flag is clear.
	virtual bool isVisible ();
	// One level down: the name joins the folder (an empty folder becomes a
	// single separator), then the path takes the new name and type.
	virtual void descend (const char16* newName, uint16 newType);
	// One level up: the name becomes the last folder name and the type folder.
	// False when there is nothing above.
	virtual bool ascend ();
	virtual bool isRoot ();
	virtual bool isAbsolute ();
	virtual String& getFolder ();
	// Appends a separator to a non-empty text that lacks one.
	virtual void setFolder (const char16* text);
	virtual bool getFullPath (String& out);
	// True for a single separator; false for null.
	virtual bool isRootText (const char16* text);

	// The path's file type; an undefined one of a file is first derived from
	// the extension, a folder's is named "Directory".
	FFileType& getFileType ();
	uint16 getType () const { return type; }
	void setType (uint16 newType) { type = newType; }
	uint16 getFlags () const { return flags; }
	void setFlags (uint16 newFlags) { flags = newFlags; }

	// The object behind the interface when it is a path, else null; no reference added.
	static FPath* cast (FUnknown* unknown);

protected:
	String name;
	FFileType fileType;
	uint16 flags;
	uint16 type;
	String folder;
};
