#pragma once
// UFileSelector: one file or folder question to the user, answered by the
// platform's native dialog; remembers per file extension the folder the user
// last opened a file from and passes what the user does in the dialog on to
// a message receiver as "FileSelector" messages.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmArray;
class CmContainer;
class FFileType;
class FNPath;
class UView;
class UWindow;

// Hears what the user does in the native file dialog, called in this order
// of slots. Paths and types are lent for the call.
class IFileSelectorCallback
{
public:
	virtual void pathSelected (FNPath* path) = 0;
	virtual void folderSelected (FNPath* path) = 0;
	virtual void fileTypeSelected (FFileType* type) = 0;
	virtual void closed (bool ok) = 0;

protected:
	~IFileSelectorCallback () = default;
};

// Made for one question, run once, read and destroyed.
class UFileSelector: public CmObject, public IFileSelectorCallback
{
public:
	DECLARE_CMCLASS (UFileSelector, CmObject)

	enum Mode : int32
	{
		kOpenFile = 0,
		kOpenFiles = 1,
		kSaveFile = 2,    // no existing file required
		kChooseFolder = 3
	};

	// Bits of the flags.
	enum Flags : int32
	{
		kResolveShortcuts = 4,  // shortcut files give their targets
		kHideNetwork = 8,       // the folder browser leaves the network out
		kNoNewFolder = 16       // the folder browser offers no new folder
	};

	// The types stay the caller's (the list takes no references); fileTypes
	// may be null. The selected paths are owned.
	UFileSelector (int32 mode, const char16* title, CmContainer* fileTypes, int32 fileTypeIndex, FNPath* initialFolder);
	// Without types.
	UFileSelector (int32 mode, const char16* title, FNPath* initialFolder);
	// The one type is copied and owned.
	UFileSelector (int32 mode, const char16* title, const FFileType& type, FNPath* initialFolder);
	// Copies every field; the lists as copies of their own.
	UFileSelector (const UFileSelector& other);
	~UFileSelector () override;
	UFileSelector& operator= (const UFileSelector&) = delete;

	CmObject* clone () override;

	// The number of selected paths, 0 when the user cancelled. Open dialogs of
	// a typed question without initial folder start in the folder remembered
	// for the type's extension and remember the folder of the first path.
	// Mouse tracking is off while the dialog is open; afterwards the owner
	// window, else the front document window, is activated.
	int32 run ();

	// Null when there is none at the index or it is not an FNPath.
	FNPath* getPath (int32 index) const;
	int32 getPathCount () const;
	// Takes over the caller's reference.
	void addPath (FNPath* path);

	FFileType* getFileType (int32 index) const;
	int32 getFileTypeCount () const;
	int32 getFileTypeIndex () const { return fileTypeIndex; }
	// Refused (false) when the index is not below the number of types.
	bool setFileTypeIndex (int32 index);

	int32 getMode () const { return mode; }
	const String& getTitle () const { return title; }
	FNPath* getInitialFolder () const { return initialFolder; }
	UWindow* getOwnerWindow () const { return ownerWindow; }
	void setOwnerWindow (UWindow* window) { ownerWindow = window; }
	int32 getFlags () const { return flags; }
	void setFlags (int32 newFlags) { flags = newFlags; }
	void setResolveShortcuts (bool state);

	// Shown inside the file dialog below its controls; not retained, it must
	// outlive the run.
	UView* getAccessoryView () const { return accessoryView; }
	void setAccessoryView (UView* view) { accessoryView = view; }
	// The selector itself unless another is set (null gives it back); not
	// retained.
	IFileSelectorCallback* getListener () { return listener ? listener : this; }
	void setListener (IFileSelectorCallback* newListener) { listener = newListener; }
	// Receives the "FileSelector" messages synchronously; not retained, it
	// must outlive the run. Null drops the reports.
	CmObject* getMessageReceiver () const { return messageReceiver; }
	void setMessageReceiver (CmObject* receiver) { messageReceiver = receiver; }

	// IFileSelectorCallback: each sends "FileSelector" with its "Type"
	// ("NewSelectedPath", "NewSelectedFolder", "NewFileType", "OkClicked",
	// "kCancelClicked") to the message receiver.
	void pathSelected (FNPath* path) override;
	void folderSelected (FNPath* path) override;
	void fileTypeSelected (FFileType* type) override;
	void closed (bool ok) override;

	// The beginning of the overwrite question, translated.
	static const char16* getReplaceQuestion ();

private:
	int32 mode;
	String title;
	CmArray* fileTypes;
	int32 fileTypeIndex;
	FNPath* initialFolder;  // not owned
	UWindow* ownerWindow = nullptr;
	int32 flags = kResolveShortcuts;
	CmArray* selectedPaths;  // owning
	UView* accessoryView = nullptr;
	IFileSelectorCallback* listener = nullptr;
	CmObject* messageReceiver = nullptr;
};
