#pragma once
// FNPath: the path of the local Windows file system, and the default folders
// in which paths can be built by name.

#include "storage/fpath.h"

// A native path: Windows path texts in and out, drive letters in upper case,
// slashes taken as backslashes, names compared by the file system without
// regard to case. Reference counted like every FPath; one on the stack is
// destroyed with its scope.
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
	// The name inside a default folder (setDefaultFolder); when that fails the
	// path is left with the folder it could build, or none.
	FNPath (const char16* name, DefaultFolder kind, PathType type, const char16* subfolder, bool create);
	// Name, type, flags, tag, file type and folder.
	FNPath (const FNPath& other);
	~FNPath () override;

	// Name, type, file type and folder; not the flags, not the tag.
	FNPath& operator= (const FNPath& other);

	FNPath* clone () override;

	// FPath
	// Appends a dot and the file type's DOS type unless the name already ends
	// with the type's extension; with replace another extension is replaced.
	// The name is cut so that it stays below 260 characters.
	void appendExtension (bool replace) override;
	// The file type is cleared, then for a file taken from the extension: its
	// DOS and Unix types become the extension, or "???" without one.
	void updateFileType (bool probeContent) override;
	// Both asked of the native file system.
	bool isAbsolute () override;
	bool isRootText (const char16* text) override;

	// The low 32 bits of the size that a folder listing gave the entry; 0 when
	// none was given.
	int32 getTag () const { return tag == -1 ? 0 : tag; }
	void setTag (int32 newTag) { tag = newTag; }

	// folder + name as one terminated text in a buffer of kMaxPath units; an
	// empty text when they would need kMaxPath units or more.
	void getNativePath (char16* buffer) const;
	void setNativePath (const char16* text);

	// The folder becomes the default folder of the kind (another kind leaves it
	// as it is), with the subfolder below it when one is given; folders missing
	// on the way are created when create is true. False when a folder is
	// missing or cannot be created, or while the default folder is not set up.
	bool setDefaultFolder (DefaultFolder kind, const char16* subfolder, bool create);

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
