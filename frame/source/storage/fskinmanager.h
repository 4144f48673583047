#pragma once
// Skin packages: FSkinPack, one installed replacement user-interface
// description with its descriptive texts, and FSkinManager, which finds the
// installed skins, offers them as a list and asks the application to load the
// one the user picks. Loading and applying a skin is the application's and the
// view builder's work; this ends where the application's loading is called.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmArray;
class FFileSystem;
class FNPath;
class FPath;
class UIDescription;
class UStringListValue;
class UMenu;
class UMenuItem;

// What the skin packages ask of the view builder and of the application. The
// builder and the application fill these in when they exist; a null entry
// answers failure or none.
struct SkinServices
{
	// Opens a skin: the file system holding its description (a reference for
	// the caller) and the path of the description inside it (a new path the
	// caller releases). Reports a missing or unreadable skin in its own words.
	// The default serves unpacked skins through the native file system.
	bool (*openSkin) (FNPath* skin, FFileSystem*& fileSystem, FPath*& description);
	// The description's bitmap object of the name, with a reference for the
	// caller; null when it has none.
	CmObject* (*getBitmap) (UIDescription* description, const char8* name);
	// The application's skin loading: loads the skin at the path as the
	// application's user-interface description.
	bool (*loadSkin) (FNPath* skin, bool showMessages);
};

extern SkinServices gSkinServices;

class FSkinPack: public CmObject
{
public:
	DECLARE_CMCLASS (FSkinPack, CmObject)

	// A pack for a copy of the skin's path; null gives a pack without path.
	explicit FSkinPack (const FPath* path);
	FSkinPack (const FSkinPack& other);
	~FSkinPack () override;

	FSkinPack& operator= (const FSkinPack&) = delete;

	// Another pack is equal when the two paths are equal; anything else only
	// when it is this very object.
	bool isEqual (CmObject* other) override;
	CmObject* clone () override;

	// "Skin-Name", "Author", "Contact" and "Comment" where the description
	// has them; the preview is always replaced (none without "Preview-Bitmap").
	void readInfo (UIDescription* description);
	// Keeps the object, with a reference of its own.
	void setPreview (CmObject* object);
	// Whether the description parses and, when it has an "Application" entry,
	// that entry holds the application's name (case ignored). With showErrors
	// the user is told why a skin is refused.
	bool validate (bool showErrors);

	// skin name + " - " + the leaf name of the path.
	void getDisplayName (String& text) const;

	FPath* getPath () const { return path; }
	const String& getSkinName () const { return skinName; }
	const String& getAuthor () const { return author; }
	const String& getContact () const { return contact; }
	const String& getComment () const { return comment; }
	CmObject* getPreview () const { return preview; }

	// The object when it is a skin pack, else null.
	static FSkinPack* cast (CmObject* object);

protected:
	FPath* path;
	String skinName;
	String author;
	String contact;
	String comment;
	CmObject* preview;
};

class FSkinManager: public CmObject
{
public:
	DECLARE_CMCLASS (FSkinManager, CmObject)

	FSkinManager ();
	FSkinManager (const FSkinManager& other);
	~FSkinManager () override;

	FSkinManager& operator= (const FSkinManager&) = delete;

	// "MenuSelect" posts "loadSkin" to the manager; "loadSkin" asks the
	// application to load the skin.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// An XML file, a resource file, or a folder holding "skin.xml".
	static bool isSkinLocation (FPath* path);

	// Adds a pack for every valid skin in the folder "Skins" of the program
	// folder, or failing that in a folder "skins" of one of the three folders
	// above it. The entry named like the current skin (without extension,
	// case counts) becomes the current skin path. The number of packs; 0 when
	// no skins folder was found.
	int32 scanSkins (const char16* currentSkinName);
	// True when an equal pack is held already or the new one is valid and
	// appended; false for an invalid skin.
	bool addSkinPack (FPath* path);
	bool isValidSkin (FPath* path, bool showErrors);
	bool hasSkin (FPath* path);
	int32 countSkinPacks () const;
	FSkinPack* getSkinPack (int32 index) const;
	// After the application loaded a skin: its pack, found among the held ones
	// or appended, becomes current, with its texts read from the description.
	void setCurrentSkin (FPath* path, UIDescription* description);
	FSkinPack* getCurrentPack () const { return currentPack; }
	const FNPath& getCurrentSkinPath () const { return *currentSkinPath; }

	// A new list value (the caller releases it) of the packs' display texts,
	// set to the current pack's index when there is one.
	UStringListValue* makeSkinListValue ();
	// Appends a sub-menu titled "Skins" (translated) with one entry per pack,
	// the current one checked, to the menu and answers it (borrowed: the menu
	// holds it); choosing an entry sends "MenuSelect" with its index under
	// "Tag" to the manager. Null for a null menu.
	UMenuItem* makeSkinMenu (UMenu* menu);

	// The process-wide manager, owned by the application; null when skins are
	// not used.
	static FSkinManager* instance;

protected:
	CmArray* packs;          // owning, in the order found
	FSkinPack* currentPack;  // one of the packs, or null
	FNPath* currentSkinPath;
};
