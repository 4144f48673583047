/*
 * Keeps bitmaps in one linear list of entries, keyed by a file type or by a string, and asks the
 * system icon factory when a file's icon is not there yet. The setters and the factory path end in
 * store, which owns the key it is given and replaces the bitmap of an existing entry or appends a
 * new one. Lookups go through findEntry and lend their result without a reference; only
 * getIconBitmap gives one to its caller. The process-wide table is a plain pointer that the
 * table's destructor clears.
 */
#include "gui/draw/icontable.h"

#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uskinbitmap.h"
#include "gui/os/win/iconfactory.h"
#include "gui/os/win/igraphics.h"
#include "net/furl.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <memory>

MetaClass UIconEntry::metaClass ("UIconEntry", &createFObject<UIconEntry>, nullptr, &CmILink::metaClass);
MetaClass IconTable::metaClass ("IconTable", &createFObject<IconTable>, nullptr, &CmObject::metaClass);

namespace {

IconTable* processTable = nullptr;

bool knownVariant (int16 variant)
{
	return variant == 0 || variant == 1;
}

// A new bitmap over the factory's platform bitmap, which it takes over.
UBitmap* wrapIcon (IPlatformBitmap* platformBitmap)
{
	if (!platformBitmap)
		return nullptr;
	auto* bitmap = new UBitmap (platformBitmap);
	platformBitmap->release ();
	return bitmap;
}

// The bitmap comes with a reference that the caller must keep or hand on; null without a factory,
// a path or an icon.
UBitmap* factoryIconOf (FNPath* path, bool alternate)
{
	IIconFactory* factory = IconFactory::instance ();
	return factory && path ? wrapIcon (factory->getIconForPath (path, alternate)) : nullptr;
}

// A volume, or a drive or share root, which is a folder path of a volume.
bool isVolumePath (FPath* path)
{
	if (path->isVolume ())
		return true;
	String full;
	return nativeFileSystem && FNPath::cast (path) && path->getFullPath (full) &&
	       nativeFileSystem->isRootText (full.text16 ());
}

const char8* driveIconName (int32 volumeKind)
{
	switch (volumeKind)
	{
	case kDriveRemovable: return "Floppy";
	case kDriveCompactDisc: return "CD-ROM";
	case kDriveNetwork: return "Network Drive";
	default: return "Harddisk";
	}
}

} // namespace

//------------------------------------------------------------------------
// UIconEntry
//------------------------------------------------------------------------

UIconEntry::UIconEntry (CmObject* key, UBitmap* bitmap, int16 variant) : key (key)
{
	// The caller has given its reference away, so a bitmap for an unknown variant is released here
	// or nobody would.
	if (knownVariant (variant))
		icons[variant] = bitmap;
	else if (bitmap)
		bitmap->release ();
}

// A copy shares the key and bitmap objects, so each gets one more reference to balance the
// releases in the destructor.
UIconEntry::UIconEntry (const UIconEntry& other) : CmILink (other), key (other.key)
{
	if (key)
		key->addRef ();
	for (int32 i = 0; i < 2; i++)
		if ((icons[i] = other.icons[i]))
			icons[i]->addRef ();
}

UIconEntry::~UIconEntry ()
{
	for (UBitmap* icon : icons)
		if (icon)
			icon->release ();
	if (key)
		key->release ();
}

CmObject* UIconEntry::clone ()
{
	return new UIconEntry (*this);
}

UBitmap* UIconEntry::getIcon (int16 variant) const
{
	return knownVariant (variant) ? icons[variant] : nullptr;
}

void UIconEntry::setIcon (int16 variant, UBitmap* bitmap)
{
	if (!knownVariant (variant))
	{
		if (bitmap)
			bitmap->release ();
		return;
	}
	UBitmap* old = icons[variant];
	icons[variant] = bitmap;
	if (old && old != bitmap)
		old->release ();
}

//------------------------------------------------------------------------
// IconTable
//------------------------------------------------------------------------

IconTable::IconTable ()
{
	entries.ownership = 1;
}

IconTable::IconTable (UBitmap* folderIcon, UBitmap* documentIcon, UBitmap* alternateFolderIcon)
: folderIcon (folderIcon), documentIcon (documentIcon), alternateFolderIcon (alternateFolderIcon)
{
	entries.ownership = 1;
}

IconTable::~IconTable ()
{
	// Without this, getInstance would go on handing out a destroyed table.
	if (processTable == this)
		processTable = nullptr;
	entries.removeAll ();
	for (UBitmap* icon : {folderIcon, documentIcon, alternateFolderIcon})
		if (icon)
			icon->release ();
}

IconTable* IconTable::getInstance ()
{
	return processTable;
}

void IconTable::setInstance (IconTable* table)
{
	processTable = table;
}

// Compares entry by entry, asking the stored key whether it equals the wanted one. Types and
// strings share the list, and the cast is there because isEqual takes a non-const pointer.
UIconEntry* IconTable::findEntry (const CmObject& key)
{
	for (CmILink* link = entries.getFirst (); link; link = link->getNext ())
	{
		auto* entry = static_cast<UIconEntry*> (link);
		if (entry->getKey () && entry->getKey ()->isEqual (const_cast<CmObject*> (&key)))
			return entry;
	}
	return nullptr;
}

void IconTable::store (CmObject* key, UBitmap* bitmap, bool adopt, int16 variant)
{
	// Evens out the two cases: from here on one reference to the bitmap belongs to the table,
	// whichever way it came.
	if (bitmap && !adopt)
		bitmap->addRef ();
	if (UIconEntry* entry = findEntry (*key))
	{
		entry->setIcon (variant, bitmap);
		// The entry keeps the key it has, so the new one is surplus.
		key->release ();
		return;
	}
	auto* entry = new UIconEntry (key, bitmap, variant);
	entries.append (entry);
}

void IconTable::setIcon (const FFileType& type, UBitmap* bitmap, bool adopt, int16 variant)
{
	// The key is a copy because store takes ownership and the caller's type is only borrowed.
	store (new FFileType (type), bitmap, adopt, variant);
}

void IconTable::setIcon (const char8* name, UBitmap* bitmap, bool adopt, int16 variant)
{
	store (new CmString (name ? name : ""), bitmap, adopt, variant);
}

void IconTable::setSkinIcon (const FFileType& type, const char16* skinBitmapName, int16 variant)
{
	// Adopted, since the new bitmap's only reference is the one made here.
	setIcon (type, new USkinBitmap (skinBitmapName), true, variant);
}

UBitmap* IconTable::iconOf (const CmObject& key, int16 variant)
{
	UIconEntry* entry = findEntry (key);
	return entry ? entry->getIcon (variant) : nullptr;
}

UBitmap* IconTable::getIcon (const FFileType& type, int16 variant)
{
	return iconOf (type, variant);
}

UBitmap* IconTable::getIcon (const char8* name, int16 variant)
{
	CmString key (name ? name : "");
	return iconOf (key, variant);
}

// Drives are filed by kind, not by volume, so all drives of a kind show the same picture.
UBitmap* IconTable::getDriveIcon (int32 volumeKind, int16 variant)
{
	return getIcon (driveIconName (volumeKind), variant);
}

UBitmap* IconTable::getFileIcon (CmObject* object, bool alternate, int16 variant)
{
	if (!object)
		return nullptr;
	// An URL is an FPath as well, so it has to be tried before the path branch, which would take
	// it for an ordinary file.
	if (FUrl* url = FUrl::cast (object))
	{
		CmString protocol (url->getProtocol ().text16 ());
		if (UBitmap* icon = iconOf (protocol, variant))
			return icon;
		if (url->getFileType ().isDefined ())
		{
			// With no icon for the protocol, the path part of the URL is looked up again as a
			// native path, so that its file type decides. The temporary path lives only for that
			// call.
			String text;
			url->FPath::getFullPath (text);
			FNPath native (text.text16 (), static_cast<FPath::PathType> (url->getType ()));
			if (UBitmap* icon = getFileIcon (&native, alternate, variant))
				return icon;
		}
		return documentIcon;
	}
	FPath* path = FPath::cast (object);
	if (!path)
		return nullptr;
	// Folder paths that are volume roots pass on to the lookup below, so a drive does not get the
	// plain folder picture.
	if (path->getType () == FPath::kFolder && !isVolumePath (path))
		return alternate ? alternateFolderIcon : folderIcon;
	FFileType& type = path->getFileType ();
	// A type without extension or MIME type equals nothing, not even itself:
	// its icon is kept under the path's text, else every lookup would ask the
	// system again and add one more entry.
	bool typeMatches = type.isEqual (&type);
	String full;
	if (!typeMatches)
		path->getFullPath (full);
	CmString pathKey (full.text16 ());
	const CmObject& key = typeMatches ? static_cast<const CmObject&> (type) : pathKey;
	// A stored bitmap that is no longer valid counts as a miss; the factory's answer then takes
	// its place in the same entry.
	if (UBitmap* icon = iconOf (key, variant); icon && icon->isValid ())
		return icon;
	FNPath* native = FNPath::cast (object);
	if (!native)
		return nullptr;
	// The table adopts the factory's reference in both branches, so the pointer returned is
	// borrowed like that of a hit.
	UBitmap* icon = factoryIconOf (native, alternate);
	if (icon && typeMatches)
		setIcon (type, icon, true, variant);
	else if (icon)
		store (new CmString (full.text16 ()), icon, true, variant);
	return icon;
}

void IconTable::fillStandardIcons ()
{
	IIconFactory* factory = IconFactory::instance ();
	if (!factory)
		return;
	// The first name is what the factory is asked for, the second the key under which the table
	// files the answer.
	const char8* const standard[][2] = {
	    {"kIconDesktop", "Desktop"}, {"kIconMyComputer", "My Computer"}, {"kIconTrash", "Recycle Bin"}};
	for (const auto& pair : standard)
		if (UBitmap* icon = wrapIcon (factory->getIcon (pair[0])))
			setIcon (pair[1], icon, true, 0);

	if (!nativeFileSystem)
		return;
	CmLinkedList volumes;
	// The list owns the volume objects, so the paths cast from it are good only while it lives.
	volumes.ownership = 1;
	nativeFileSystem->listVolumes (&volumes, kDriveAllKinds);
	std::unique_ptr<CmIterator> each (volumes.newIterator ());
	while (!each->done ())
	{
		FNPath* volume = FNPath::cast (each->next ());
		if (!volume)
			continue;
		int32 kind = nativeFileSystem->getDriveKind (volume);
		// Other kinds must be skipped, as driveIconName would call them "Harddisk" and overwrite
		// that icon. Among volumes of one kind the last with an icon wins.
		if (kind != kDriveHarddisk && kind != kDriveRemovable && kind != kDriveCompactDisc && kind != kDriveNetwork)
			continue;
		if (UBitmap* icon = factoryIconOf (volume, false))
			setIcon (driveIconName (kind), icon, true, 0);
	}
}

UBitmap* IconTable::getIconBitmap (CmObject* object, int16 variant)
{
	// The table only lends its icon, hence the added reference; the factory's comes with one, so
	// the caller releases either in the same way. The fallback is not stored and ignores variant.
	if (processTable && object)
		if (UBitmap* icon = processTable->getFileIcon (object, false, variant))
		{
			icon->addRef ();
			return icon;
		}
	return object ? factoryIconOf (FNPath::cast (object), false) : nullptr;
}
