/*
 * Finds skins on disk, checks each one by parsing its description, keeps the accepted ones and
 * turns the user's choice into a load request. scanSkins passes candidates to addSkinPack, where a
 * new pack validates itself through gSkinServices.openSkin and the XML parser. The list value and
 * the menu are built from the same array, so an entry's tag is the index of its pack. A choice
 * comes back to handleMessage as "MenuSelect", is posted as "loadSkin" and ends in
 * gSkinServices.loadSkin. The current pack changes only when setCurrentSkin is called, which
 * belongs after the loading.
 */
#include "storage/fskinmanager.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/xmlparser.h"
#include "base/xmlparser2.h"
#include "collect/cmarray.h"
#include "gui/app/uapp.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/umenuvalue.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umenu.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"

#include <expat.h>

#include <new>

namespace {

// An unpacked skin's description is the file itself, on the native disk. A
// packed skin needs the view builder, which knows the archive's layout.
bool openNativeSkin (FNPath* skin, FFileSystem*& fileSystem, FPath*& description)
{
	if (!skin || !nativeFileSystem || !skin->isFile () || !nativeFileSystem->exists (skin))
		return false;
	if (skin->getFileType () == resourceFileType)
		return false;
	description = skin->clone ();
	if (!description)
		return false;
	// Both results carry a reference for the caller, the cloned path and this one on the shared
	// file system, so validate can release the two whichever opener is installed.
	fileSystem = nativeFileSystem;
	fileSystem->addRef ();
	return true;
}

const char16 kSkinFileName[] = u"skin.xml";

// The description of the skin, or null; error text and line of a failed parse.
UIDescription* readDescription (FFileSystem* fileSystem, FPath* path, String& errorText, int32& line)
{
	FStream* stream = fileSystem->openStream (path, kOpenRead, nullptr);
	if (!stream)
		return nullptr;
	UIDescriptionXmlHandler handler (stream, fileSystem);
	FXmlParser2 parser (&handler, nullptr);
	// Well-formed XML can still hold a tag the handler refuses, so the parser and the handler must
	// both be content.
	bool parsed = parser.parse (stream) && handler.getErrorCode () == 0;
	UIDescription* description = nullptr;
	if (parsed)
		description = handler.takeDescription (false);
	else
	{
		int32 code = parser.getErrorCode ();
		// The handler's complaint goes before the parser's code. A code of 0 means the parser has
		// no error of its own to name, so the same text serves; a code without a message leaves
		// the text empty.
		if (handler.getErrorCode () == UIDescriptionXmlHandler::kUnexpectedTag || code == 0)
			errorText.assign (u"Unexpected Tag!");
		else if (const XML_LChar* message = XML_ErrorString (static_cast<XML_Error> (code)))
			errorText.assign (message);
		line = parser.getLineNumber ();
	}
	fileSystem->closeStream (stream);
	return description;
}

// Whether the text contains the name, case ignored.
bool containsNoCase (const String& text, const String& name)
{
	int32 length = name.length ();
	int32 total = text.length ();
	// The bound keeps the whole name inside the text: with 10 characters and a name of 4 the
	// starts run from 0 to 6, and a name longer than the text gives no pass at all.
	for (int32 start = 0; start + length <= total; start++)
		if (text.compareAt (static_cast<uint32> (start), name, length, kCaseInsensitive) == 0)
			return true;
	return false;
}

} // namespace

// Only the opener has a default. Until the other two are filled in, packs get no preview and a
// "loadSkin" message has no effect.
SkinServices gSkinServices = {&openNativeSkin, nullptr, nullptr};

//------------------------------------------------------------------------------
// FSkinPack
//------------------------------------------------------------------------------

MetaClass FSkinPack::metaClass ("FSkinPack", nullptr, nullptr, &CmObject::metaClass);

FSkinPack::FSkinPack (const FPath* skinPath)
: path (skinPath ? const_cast<FPath*> (skinPath)->clone () : nullptr), preview (nullptr)
{}

// The path is copied, while the preview object is shared and gets one more reference for this
// pack.
FSkinPack::FSkinPack (const FSkinPack& other)
: path (other.path ? other.path->clone () : nullptr),
  skinName (other.skinName),
  author (other.author),
  contact (other.contact),
  comment (other.comment),
  preview (other.preview)
{
	if (preview)
		preview->addRef ();
}

FSkinPack::~FSkinPack ()
{
	if (path)
		path->release ();
	if (preview)
		preview->release ();
}

// Identity is tested first, so a pack without a path still equals itself, while two different
// packs without paths are never equal. Texts and preview play no part, which lets a pack freshly
// made from a path find the one already held.
bool FSkinPack::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	FSkinPack* pack = cast (other);
	return pack && path && pack->path && path->isEqual (pack->path);
}

CmObject* FSkinPack::clone ()
{
	return new (std::nothrow) FSkinPack (*this);
}

FSkinPack* FSkinPack::cast (CmObject* object)
{
	return object && object->isKindOf ("FSkinPack") ? static_cast<FSkinPack*> (object) : nullptr;
}

void FSkinPack::readInfo (UIDescription* description)
{
	if (!description)
		return;
	description->getInfo ("Skin-Name", skinName);
	description->getInfo ("Author", author);
	description->getInfo ("Contact", contact);
	description->getInfo ("Comment", comment);
	// The service hands out a reference and setPreview takes another, so the first is given back
	// below. Without the service the null clears an older preview.
	CmObject* bitmap = gSkinServices.getBitmap ? gSkinServices.getBitmap (description, "Preview-Bitmap") : nullptr;
	setPreview (bitmap);
	if (bitmap)
		bitmap->release ();
}

void FSkinPack::setPreview (CmObject* object)
{
	// The new object gets its reference before the old one loses its own; setting the same preview
	// again could otherwise destroy it in between.
	if (object)
		object->addRef ();
	if (preview)
		preview->release ();
	preview = object;
}

bool FSkinPack::validate (bool showErrors)
{
	// The kind is checked before the downcast because the opener takes native paths only. A pack
	// without such a path is refused with no message from here, even with showErrors.
	FNPath* skin = path && path->isKindOf ("FNPath") ? static_cast<FNPath*> (path) : nullptr;
	if (!skin || !gSkinServices.openSkin)
		return false;
	FFileSystem* fileSystem = nullptr;
	FPath* descriptionPath = nullptr;
	if (!gSkinServices.openSkin (skin, fileSystem, descriptionPath))
		return false;

	String errorText;
	int32 line = 0;
	UIDescription* description = readDescription (fileSystem, descriptionPath, errorText, line);
	// The opener's references go back before the outcome is looked at, so the returns below need
	// not care about them.
	descriptionPath->release ();
	fileSystem->release ();
	if (!description)
	{
		if (showErrors)
		{
			String message (u"Skin validation failed: ");
			message.append (errorText);
			message.append (u"\n");
			String lineText;
			lineText.printf ("Line %d", line);
			message.append (lineText);
			UAlertController::showAlert (message.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
		}
		return false;
	}

	// A description without an "Application" entry suits every application. With one, containing
	// the name is enough: "Alpha, Beta" accepts an application called "beta".
	bool valid = true;
	String applications;
	if (description->getInfo ("Application", applications))
		valid = containsNoCase (applications, UApplication::getApplicationName ());
	// The texts are read even when the application does not match, so they are filled in for a
	// refused pack too.
	readInfo (description);
	description->release ();

	if (showErrors && !valid)
	{
		String message (u"'");
		message.append (path->getName ());
		message.append (u"' is no valid skin file for this application!");
		UAlertController::showAlert (message.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
	}
	return valid;
}

// A skin named "Dark" at dark.xml gives "Dark - dark.xml"; without a skin name the text starts
// with the separator. For a folder skin found by scanSkins the last part is "skin.xml", as the
// path ends there.
void FSkinPack::getDisplayName (String& text) const
{
	text.assign (skinName);
	text.append (u" - ");
	if (path)
		text.append (path->getName ());
}

//------------------------------------------------------------------------------
// FSkinManager
//------------------------------------------------------------------------------

MetaClass FSkinManager::metaClass ("FSkinManager", nullptr, nullptr, &CmObject::metaClass);

FSkinManager* FSkinManager::instance = nullptr;

FSkinManager::FSkinManager () : packs (new CmArray), currentPack (nullptr), currentSkinPath (new FNPath)
{
	// The array owns what it holds, which is why addSkinPack and setCurrentSkin do not release a
	// pack after adding it.
	packs->ownership = 1;
}

FSkinManager::FSkinManager (const FSkinManager& other)
: packs (new CmArray), currentPack (nullptr), currentSkinPath (new FNPath (*other.currentSkinPath))
{
	packs->ownership = 1;
	for (int32 i = 0; i < other.packs->getCount (); i++)
	{
		CmObject* copy = other.packs->at (i)->clone ();
		if (!copy || !packs->add (copy))
			continue;
		// The current pack must be the copy in this array; the other manager's pointer would
		// dangle once that manager is gone.
		if (other.packs->at (i) == other.currentPack)
			currentPack = static_cast<FSkinPack*> (copy);
	}
}

FSkinManager::~FSkinManager ()
{
	packs->removeAll ();
	packs->release ();
	currentSkinPath->release ();
}

CmObject* FSkinManager::clone ()
{
	return new (std::nothrow) FSkinManager (*this);
}

bool FSkinManager::isSkinLocation (FPath* path)
{
	if (!path)
		return false;
	if (path->isFolder ())
	{
		if (!nativeFileSystem)
			return false;
		// The caller's path must stay as it is, so the descent to the description is made on a
		// copy.
		FPath* skinFile = path->clone ();
		if (!skinFile)
			return false;
		skinFile->descend (kSkinFileName, FPath::kFile);
		bool found = nativeFileSystem->exists (skinFile);
		skinFile->release ();
		return found;
	}
	if (!path->isFile ())
		return false;
	// For a file the type alone decides; whether it really describes a skin is found out by
	// validate.
	const FFileType& type = path->getFileType ();
	return type == getXmlFileType () || type == resourceFileType;
}

int32 FSkinManager::scanSkins (const char16* currentSkinName)
{
	String currentName (currentSkinName ? currentSkinName : u"");
	// Set before the first return, so the path carries the wanted name even when no folder or no
	// matching entry is found.
	currentSkinPath->setName (currentName.text16 ());
	if (!nativeFileSystem)
		return 0;

	FNPath folder (u"Skins", FNPath::kApplicationFolder, FPath::kFolder, nullptr, false);
	// Without a known application folder neither this place nor the ones above it are tried.
	bool found = !getApplicationFolder ().getFolder ().isEmpty () && nativeFileSystem->folderExists (&folder);
	if (!getApplicationFolder ().getFolder ().isEmpty ())
	{
		// Beside the program while it runs from its build tree.
		for (int32 tries = 0; !found && tries < 3; tries++)
		{
			// The first ascent leaves the skins folder just tried, the second the folder that held
			// it. For a program in a/b/c the places are a/b/c/Skins, then a/b/skins, then a/skins;
			// the search ends at the root, where no skins folder is looked for.
			if (!folder.ascend () || !folder.ascend () || folder.isRoot ())
				break;
			folder.descend (u"skins", FPath::kFolder);
			found = nativeFileSystem->folderExists (&folder);
		}
	}
	if (!found)
		return 0;

	FFileIterator* entries = nativeFileSystem->createIterator (&folder, 0);
	if (!entries)
		return packs->getCount ();
	entries->reset ();
	while (FPath* entry = entries->next ())
	{
		if (!isSkinLocation (entry))
			continue;
		String stem;
		// Taken before the descent below, so a folder skin is matched by its folder's name and not
		// by "skin".
		entry->getNameWithoutExtension (stem, true);
		bool isCurrent = stem.compare (currentName, kCaseSensitive) == 0;
		// The copy can be extended to "skin.xml" without changing the iterator's entry.
		FPath* skin = entry->clone ();
		if (!skin)
			continue;
		if (skin->isFolder ())
			skin->descend (kSkinFileName, FPath::kFile);
		// Copied by value before the pack is validated, so the current path is set even if the
		// skin is then refused.
		if (isCurrent && skin->isKindOf ("FNPath"))
			*currentSkinPath = *static_cast<FNPath*> (skin);
		// The result is not needed: a refused skin is left out and the scan goes on with the next
		// entry.
		addSkinPack (skin);
		skin->release ();
	}
	entries->release ();
	return packs->getCount ();
}

bool FSkinManager::addSkinPack (FPath* path)
{
	FSkinPack* pack = new (std::nothrow) FSkinPack (path);
	if (!pack)
		return false;
	// Looking for an equal pack first spares parsing the description again, so a repeated scan
	// adds no duplicates.
	if (packs->occurrencesOf (pack) > 0)
	{
		pack->release ();
		return true;
	}
	if (!pack->validate (false))
	{
		pack->release ();
		return false;
	}
	return packs->add (pack);
}

bool FSkinManager::isValidSkin (FPath* path, bool showErrors)
{
	FSkinPack pack (path);
	return pack.validate (showErrors);
}

bool FSkinManager::hasSkin (FPath* path)
{
	// A pack on the stack serves as the search key, since equality needs the path only. It must
	// never be added to the array, which would own it.
	FSkinPack pack (path);
	return packs->occurrencesOf (&pack) > 0;
}

int32 FSkinManager::countSkinPacks () const
{
	return packs->getCount ();
}

FSkinPack* FSkinManager::getSkinPack (int32 index) const
{
	if (index < 0 || index >= packs->getCount ())
		return nullptr;
	return static_cast<FSkinPack*> (packs->at (index));
}

void FSkinManager::setCurrentSkin (FPath* path, UIDescription* description)
{
	FSkinPack* pack = new (std::nothrow) FSkinPack (path);
	if (!pack)
		return;
	pack->readInfo (description);
	for (int32 i = 0; i < packs->getCount (); i++)
	{
		if (packs->at (i)->isEqual (pack))
		{
			// The pointer must be the array's own element, because the equal pack made above is
			// released on the next line.
			currentPack = static_cast<FSkinPack*> (packs->at (i));
			pack->release ();
			return;
		}
	}
	// Added without validate, as the skin counts as loaded by now; a skin from outside the skins
	// folder thus joins the list.
	if (packs->add (pack))
		currentPack = pack;
}

UStringListValue* FSkinManager::makeSkinListValue ()
{
	UStringListValue* value = new (std::nothrow) UStringListValue;
	if (!value)
		return nullptr;
	// Stays -1 when there is no current pack, and the value then keeps its initial setting. Each
	// pack adds exactly one string, so list index and pack index agree.
	int32 currentIndex = -1;
	for (int32 i = 0; i < packs->getCount (); i++)
	{
		auto* pack = static_cast<FSkinPack*> (packs->at (i));
		String text;
		pack->getDisplayName (text);
		value->addString (text.text16 ());
		if (pack == currentPack)
			currentIndex = i;
	}
	if (currentIndex >= 0)
		value->setIntValue (currentIndex);
	return value;
}

namespace {

FTranslatedString skinsMenuTitle ("Skins");

} // namespace

UMenuItem* FSkinManager::makeSkinMenu (UMenu* menu)
{
	if (!menu)
		return nullptr;
	UStringListValue* value = makeSkinListValue ();
	if (!value)
		return nullptr;
	// The manager is named as the receiver, so a choice arrives at its handleMessage with the list
	// index as tag.
	UMenu* skins = buildMenu (value, this, 0, false);
	value->release ();
	if (!skins)
		return nullptr;
	skins->setTitle (skinsMenuTitle.get ());
	// The menu takes over the reference buildMenu handed out.
	return menu->appendItem (skins);
}

int32 FSkinManager::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	// Every installed skin can be chosen.
	if (message->isMessage ("MenuCanSelect"))
		return 1;
	if (message->isMessage ("MenuSelect"))
	{
		int64 tag = message->getInt64 ("Tag");
		// The range is checked in 64 bits before narrowing; a tag of 4294967296 would otherwise be
		// cut to 0 and choose the first skin.
		FSkinPack* pack = tag >= 0 && tag < packs->getCount () ? getSkinPack (static_cast<int32> (tag)) : nullptr;
		if (!pack)
			return 1;
		FMessage* load = new (std::nothrow) FMessage ("loadSkin");
		if (!load)
			return 1;
		FPath* skin = pack->getPath ();
		// The message holds a reference, so the path outlives a pack that
		// goes before the message is handled.
		if (skin && skin->isKindOf ("FNPath"))
		{
			skin->addRef ();
			load->setObject ("path", skin, true);
		}
		// A posted message is the messenger's to release; without a messenger it is released here,
		// along with its hold on the path.
		if (gMessenger)
			gMessenger->post (this, load);
		else
			load->release ();
		return 1;
	}
	if (message->isMessage ("loadSkin"))
	{
		CmObject* object = message->getObject ("path");
		// A message without a native path, as sent for a pack that has none, ends here without
		// effect.
		if (object && object->isKindOf ("FNPath") && gSkinServices.loadSkin)
			gSkinServices.loadSkin (static_cast<FNPath*> (object), true);
		return 0;
	}
	return 0;
}
