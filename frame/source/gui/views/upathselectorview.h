#pragma once
// The ways to enter or pick a file-system path: UPathSelectorView, a label, a
// text field and a browse button in one view; UPathController, the same as
// values ("pathString", "browse") for a description to bind; and
// UPathListController, a list of folders with "addPath", "removePath" and
// "pathList".

#include "collect/cmlinkedlist.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uview.h"

class CmContainer;
class FFileType;
class FNPath;
class UControl;
class UStringValue;
class UValue;

// Reference counted like every view; GUI thread only. The text field and the
// button are subviews; the view depends on the text value and owns the
// button's value under tag 101.
class UPathSelectorView: public UView
{
public:
	DECLARE_CMCLASS (UPathSelectorView, UView)

	enum Style : int32
	{
		kLabelAbove = 0x1,
		kHideInactiveField = 0x2,
		kMustExist = 0x4,
		kSelectorOption = 0x8,
		kFileKind = 0x10,    // as a kind: a file path; as a bit: the button asks for a file
		kKindMask = 0xF0
	};
	static constexpr int32 kBrowseTag = 101;

	// A given value supplies the path (its text) and the path argument is not
	// used; without one the view makes its own text value. An empty label
	// makes no label, a null button title no button.
	UPathSelectorView (const URect& frame, int32 style, FNPath* path, const char16* label,
	                   const char16* buttonTitle, UValue* value);
	// Shares the value, the path and the subviews; copies the type list.
	UPathSelectorView (const UPathSelectorView& other);
	~UPathSelectorView () override;

	CmObject* clone () override;
	// The text value changed: take the text. The button's value is on: browse.
	void objectChanged (CmObject* object, int32 message) override;
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	// Enables or disables the text value and the button's value.
	bool setEnabled (bool enabled) override;
	// The text value's enabled state.
	virtual bool isEnabled () const;

	int32 getKind () const { return style & kKindMask; }
	bool isFolderKind () const { return getKind () != kFileKind; }
	int32 getStyle () const { return style; }

	// Borrowed.
	FNPath* getPath () const { return path; }
	// Null changes nothing.
	void setPath (FNPath* newPath);
	bool hasPath () const;
	// Shared with the caller.
	void addFileType (FFileType* type);

	// The path's text into the text value.
	void showPath ();
	// True unless the path must exist and the candidate does not.
	bool checkExists (FNPath* candidate) const;
	// The text value's text becomes the path, or is replaced by the path's
	// text when it names nothing that must exist.
	void commitText ();

	// Borrowed; the button is null without a button title.
	UValue* getTextValue () const { return value; }
	UControl* getBrowseButton () const { return browseButton; }

protected:
	void browse ();

	int32 style;
	FNPath* path;
	UValue* value;
	UControl* browseButton;
	CmLinkedList fileTypes;  // sharing

private:
	UPathSelectorView* copiedFrom = nullptr;  // held: the shared button reports to it
};

// A path as the value "pathString" (tag 100) and a browse command as the
// value "browse" (tag 101). Reference counted; GUI thread only.
class UPathController: public UValueContainer
{
public:
	DECLARE_CMCLASS (UPathController, UValueContainer)

	enum Tags : int32
	{
		kPathStringTag = 100,
		kBrowseTag = 101
	};

	// A folder controller; without a path it starts with an empty folder path.
	explicit UPathController (FNPath* path);
	// An empty path of the kind.
	explicit UPathController (bool folder);
	// Holds its own reference to the same path.
	UPathController (const UPathController& other);
	~UPathController () override;

	CmObject* clone () override;
	void objectChanged (CmObject* object, int32 message) override;

	// A different path replaces the current one and is shown; null releases
	// the current one and keeps the field.
	void setPath (FNPath* newPath);
	// Borrowed; may be null.
	FNPath* getPath () const { return path; }
	bool isFolder () const { return folder; }
	// Bit 0: typed and chosen paths must exist.
	void setMustExist (uint32 bits) { mustExist = bits; }
	uint32 getMustExist () const { return mustExist; }

	void showPath ();
	void commitText ();
	bool checkExists (FNPath* candidate) const;

protected:
	void createValues ();
	void browse ();

	FNPath* path = nullptr;
	bool folder;
	uint32 mustExist = 0;
	UStringValue* pathString = nullptr;  // borrowed from the container
};

// Folders in a list for a list view. The list is any container of paths and
// other objects that shares or owns its elements; only its FPath elements
// show as entries. Reference counted; GUI thread only.
class UPathListController: public FController
{
public:
	DECLARE_CMCLASS (UPathListController, FController)

	enum Tags : int32
	{
		kAddPathTag = 0,
		kRemovePathTag = 1,
		kPathListTag = 2
	};

	UPathListController ();
	// Shares the list; the values are copied.
	UPathListController (const UPathListController& other);
	~UPathListController () override;

	CmObject* clone () override;
	// "addPath" or "removePath" turned on.
	void objectChanged (CmObject* object, int32 message) override;
	// The container's values.
	UValue* getValue (const char8* name) override;

	// A different list (referenced) is shown anew.
	void setList (CmContainer* newList);
	CmContainer* getList () const { return list; }
	// An FPath element of the list equals the path.
	bool containsPath (FNPath* candidate) const;
	// Borrowed.
	UValueContainer* getValues () const { return values; }

protected:
	void fillPathList ();
	void addPath ();
	void removePath ();

	UValueContainer* values;
	CmContainer* list = nullptr;
};
