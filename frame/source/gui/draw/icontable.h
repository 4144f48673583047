#pragma once
// IconTable: the small pictures of files, folders and drives, kept by file
// type or by name, each in two variants; the system icon factory is asked
// for a file type the first time one is shown.

#include "collect/cmilinkedlist.h"

class FFileType;
class UBitmap;

// One key with its two bitmaps. Owns the key and the bitmaps; a copy takes
// its own references to them.
class UIconEntry: public CmILink
{
public:
	DECLARE_CMCLASS (UIconEntry, CmILink)

	UIconEntry () = default;
	// Takes over the key's and the bitmap's references; the bitmap goes to
	// the variant (0 or 1), the other variant stays null.
	UIconEntry (CmObject* key, UBitmap* bitmap, int16 variant);
	UIconEntry (const UIconEntry& other);
	~UIconEntry () override;
	UIconEntry& operator= (const UIconEntry&) = delete;

	CmObject* clone () override;

	CmObject* getKey () const { return key; }
	// No reference added; null for an empty or unknown variant.
	UBitmap* getIcon (int16 variant) const;
	// Takes over the bitmap's reference; the old one is released unless it is
	// the same bitmap. Nothing for an unknown variant.
	void setIcon (int16 variant, UBitmap* bitmap);

private:
	CmObject* key = nullptr;  // an FFileType or a CmString
	UBitmap* icons[2] = {nullptr, nullptr};
};

// GUI thread only. Lookups answer no new reference.
class IconTable: public CmObject
{
public:
	DECLARE_CMCLASS (IconTable, CmObject)

	IconTable ();
	// Takes over the three bitmaps' references; each may be null.
	IconTable (UBitmap* folderIcon, UBitmap* documentIcon, UBitmap* alternateFolderIcon);
	// Unregisters itself when it is the process-wide table.
	~IconTable () override;
	IconTable (const IconTable&) = delete;
	IconTable& operator= (const IconTable&) = delete;

	// The process-wide table, or null; not retained.
	static IconTable* getInstance ();
	static void setInstance (IconTable* table);

	// The first entry whose key says it equals key.
	UIconEntry* findEntry (const CmObject& key);

	// Without adopt the table takes a reference of its own. The bitmap of the
	// variant in the key's entry is replaced, or a new entry appended.
	void setIcon (const FFileType& type, UBitmap* bitmap, bool adopt, int16 variant);
	void setIcon (const char8* name, UBitmap* bitmap, bool adopt, int16 variant);
	// A skin bitmap of that name, which follows the skin.
	void setSkinIcon (const FFileType& type, const char16* skinBitmapName, int16 variant);

	UBitmap* getIcon (const FFileType& type, int16 variant);
	UBitmap* getIcon (const char8* name, int16 variant);
	// "Floppy" for kind 4, "CD-ROM" for 8, "Network Drive" for 32, else
	// "Harddisk".
	UBitmap* getDriveIcon (int32 volumeKind, int16 variant);
	// An URL by its protocol, a folder by the folder icons, anything else by
	// its file type; a native path of a type not seen yet asks the system
	// icon factory and keeps its answer.
	UBitmap* getFileIcon (CmObject* object, bool alternate, int16 variant);
	// The desktop, computer and recycle-bin icons and those of the volumes.
	void fillStandardIcons ();

	// A new reference: the process-wide table's icon of the object, else the
	// system icon factory's; null when neither has one.
	static UBitmap* getIconBitmap (CmObject* object, int16 variant);

	UBitmap* getFolderIcon () const { return folderIcon; }
	UBitmap* getDocumentIcon () const { return documentIcon; }
	UBitmap* getAlternateFolderIcon () const { return alternateFolderIcon; }

private:
	// Takes over the key; the key is released when an entry of it exists.
	void store (CmObject* key, UBitmap* bitmap, bool adopt, int16 variant);
	UBitmap* iconOf (const CmObject& key, int16 variant);

	UBitmap* folderIcon = nullptr;
	UBitmap* documentIcon = nullptr;
	UBitmap* alternateFolderIcon = nullptr;
	CmILinkedList entries;  // owning
};
