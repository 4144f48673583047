#pragma once
// FNPath: the path of the local Windows file system, and the default folders
// in which paths can be built by name.

#include "storage/fpath.h"

// A native path: Windows path texts in and out, drive letters in upper case,
// slashes taken as backslashes, texts compared without regard to case, roots
// and absolute paths as the native file system judges them. Reference counted
// like every FPath; one on the stack is destroyed with its scope.
class FNPath: public FPath
{
public:
	DECLARE_CMCLASS (FNPath, FPath)

	// The folders that a path can be built in by name (see the getters below).
	enum DefaultFolder
	{
		kApplicationDataFolder = 1,  // the program's folder under the user's application data
		kTemporaryFolder = 2,
		kApplicationFolder = 3,      // where the program file lies
		kSystemFolder = 4
	};

	static constexpr int32 kMaxPath = 260;

	// Empty, of the given type.
	explicit FNPath (PathType type = kFile);
	// The native text split into folder and name (setNativePath).
	FNPath (const char16* path, PathType type);
	// The name inside the parent, whatever the parent's type.
	FNPath (const char16* name, const FNPath& parent, PathType type);
	// The name inside a default folder (setDefaultFolder); when that fails the
	// path is left with the folder it could build, or none.
	FNPath (const char16* name, DefaultFolder kind, PathType type, const char16* subfolder, bool create);
	// Name, type, flags, tag, file type and folder.
	FNPath (const FNPath& other);
	// Type, full text and file type asked of the interface.
	explicit FNPath (const IPath* other);
	~FNPath () override;

	// Name, type, file type and folder; not the flags, not the tag.
	FNPath& operator= (const FNPath& other);
	bool operator== (const FNPath& other) const;
	bool operator!= (const FNPath& other) const { return !(*this == other); }

	// CmObject
	// False for null and for anything but a native path.
	bool isEqual (CmObject* other) override;
	// The folders without regard to case, then the names; -1 for null and for
	// anything but a native path.
	int32 compare (CmObject* other) override;
	// Name, file type, version 1, type and folder. Reading also takes the older
	// versions 0 (no folder) and 2 (slashes); it answers true, leaving the
	// folder empty when the name or the file type cannot be read.
	bool readFromStream (CmObjectArchive& archive) override;
	// False when the archive reports an error.
	bool writeToStream (CmObjectArchive& archive) override;
	// "Name", "Path", "Type" and "FileType", each only when it says something.
	bool storeAttributes (FAttributes* attributes) override;
	// "PathType" other than 1 means the folder uses slashes.
	bool restoreAttributes (FAttributes* attributes) override;
	FNPath* clone () override;

	// FPath
	// Gives a name that nothing on disk has yet: "Untitled" for an empty name,
	// then name-01.ext, name-02.ext and so on (name-07 goes on with name-08).
	// True.
	bool makeUnique () override;
	// Appends a dot and the file type's DOS type unless the name already ends
	// with the type's extension; with replace another extension is replaced.
	// The name is cut so that it stays below 260 characters.
	void appendExtension (bool replace) override;
	// The file type is cleared; a file then takes the registered type of its
	// extension, else (when asked to probe) the type its first bytes show,
	// else its extension, or "???" without one.
	void updateFileType (bool probeContent) override;
	// Both asked of the native file system.
	bool isAbsolute () override;
	bool isRootText (const char16* text) override;
	// The type, then setNativePath; true.
	bool setPath (const char16* text, uint16 newType) override;
	bool isCaseSensitive () const override;

	// The characters file names cannot hold become the replacement (0: the
	// underscore), in the name and in the folder; the name is trimmed and cut
	// to 260 characters. True.
	virtual bool makeLegal (char16 replacement);
	// The low 32 bits of the size that a folder listing gave the entry; 0 when
	// none was given.
	virtual int32 getTag () const { return tag == -1 ? 0 : tag; }
	// folder + name as one terminated text in a buffer of kMaxPath units; an
	// empty text when they would need kMaxPath units or more.
	virtual void getNativePath (char16* buffer) const;
	// Slashes become backslashes, the drive letter upper case, a leading ".\"
	// and a final backslash go; a root becomes a folder without name. Null
	// changes nothing.
	virtual void setNativePath (const char16* text);

	void setTag (int32 newTag) { tag = newTag; }

	// The folder becomes the default folder of the kind (another kind leaves it
	// as it is), with the subfolder below it when one is given; folders missing
	// on the way are created when create is true. False when a folder is
	// missing or cannot be created, or while the default folder is not set up.
	bool setDefaultFolder (DefaultFolder kind, const char16* subfolder, bool create);

	// Remembers the full text under the key in the settings group
	// "Default Paths"; nothing for a null or empty key.
	void storeAsDefault (const char8* key);
	// Takes name and folder (and an empty file type) from the text stored
	// under the key, keeping its own type and flags. False, path unchanged,
	// when nothing is stored there.
	bool loadFromDefault (const char8* key);

	// This path becomes the target relative to the base folder: ".." steps
	// and folder names, then the target's name, type and file type; the name
	// "." when both are the same; a copy of the target when they share no
	// folder. False, path unchanged, when base is no folder or target not
	// absolute.
	bool makeRelative (const FNPath& base, const FNPath& target);
	// A new path (the caller releases it): this relative path resolved against
	// the base folder. Null when this path is absolute already.
	FNPath* makeAbsolute (const FNPath& base);

	// The object behind the interface when it is a native path, else null; no
	// reference added.
	static FNPath* cast (FUnknown* unknown);

private:
	int32 tag = -1;
};

// The default folders: static paths, empty until the platform layer fills them
// in at start-up, before any path is built in them.
FNPath& getApplicationDataFolder ();
FNPath& getTemporaryFolder ();
FNPath& getApplicationFolder ();
FNPath& getSystemFolder ();
