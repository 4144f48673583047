#pragma once
// UOnlineHelp: the process-wide entry point to the program's manuals. Help
// locators are resolved through the help map "help map.txt" and shown with
// HTML Help; the same object keeps the documentation list and opens PDF
// manuals with the programs the user has for them.

#include "collect/cmarray.h"
#include "storage/fnpath.h"

class CmHashDictionary;
class FMessage;
class FStream;
class UMenu;

// Supplied by the caller of the documentation list: decides the "condition"
// of a "doc".
class IDocumentCondition: public FUnknown
{
public:
	// 0 means that the condition holds.
	virtual int32 evaluate (const char8* condition) = 0;
};

// One document of the documentation list: a menu title and the document's
// path. Value object, reference counted; the path is owned.
class UDocumentationEntry: public CmObject
{
public:
	DECLARE_CMCLASS (UDocumentationEntry, CmObject)

	// Takes over the caller's reference to the path.
	UDocumentationEntry (const char16* title, FNPath* path);
	// The same title and path (one more reference to it).
	UDocumentationEntry (const UDocumentationEntry& other);
	~UDocumentationEntry () override;
	UDocumentationEntry& operator= (const UDocumentationEntry&) = delete;
	CmObject* clone () override;

	const FString& getTitle () const { return title; }
	void setTitle (const char16* text) { title.assign (text ? text : u""); }
	// Borrowed; the entry keeps it.
	FNPath* getPath () const { return path; }
	// Takes over the caller's reference; the old path is released.
	void setPath (FNPath* newPath);

private:
	FString title;
	FNPath* path;
};

// Null until initialize made it; destroyed by the exit procedure "UOnlineHelp".
// Every caller first asks for the instance and does nothing without it. GUI
// thread only.
class UOnlineHelp: public CmObject
{
public:
	DECLARE_CMCLASS (UOnlineHelp, CmObject)

	UOnlineHelp ();
	// Folder, sections, documentation entries and cookie; shares the help map.
	UOnlineHelp (const UOnlineHelp& other);
	// Closes every HTML Help window and ends HTML Help.
	~UOnlineHelp () override;
	UOnlineHelp& operator= (const UOnlineHelp&) = delete;

	// "MenuSelect" of a documentation item opens its document; answers 1 for
	// "MenuSelect", also when its "Tag" names no entry, 0 for the rest.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// Makes the instance when there is none and reads "help map.txt" from the
	// folder "Help" of the program folder. False when the file cannot be
	// opened (the instance stays, with an empty map) or reading stopped at a
	// second ":" in a topic (what was read stays in use).
	static bool initialize ();
	// The exit procedure: releases the instance; true.
	static bool terminate ();
	// Borrowed; null before initialize.
	static UOnlineHelp* getInstance () { return instance; }

	// Shows the help of a locator; true when a help window was asked for or
	// the locator was shown in an alert. With Shift, Alt and Control held
	// only the locator is shown, for help authors.
	bool showHelp (const char8* locator);

	// Reads the documentation list once: false when entries are kept
	// already, the file cannot be read or is no well-formed XML (then no
	// entry stays).
	bool loadDocumentationList (FNPath* path, IDocumentCondition* condition);
	// A "Documentation" menu with one item per entry (loaded now or before),
	// for the caller to release; null without entries.
	UMenu* createDocumentationMenu (FNPath* path, IDocumentCondition* condition);
	// The PDF manual of the name, in the language's form (name_code) when
	// there is one, else the plain one, from the folder (null: "documentation"
	// in the program folder), opened by the shell unless checkOnly. True when
	// found (and, unless checkOnly, opened); checkOnly never shows a message.
	static bool openManual (const char16* name, FNPath* folder, bool checkOnly);
	static void showManualNotFound (FPath* path);

	// HTML Help is looked for once; this forgets what was found, so that the
	// next call looks again (tests that take the module away).
	static void forgetHtmlHelp ();

	const FNPath& getHelpFolder () const { return helpFolder; }
	// Borrowed; null before the first map was read. Keys and values are
	// narrow CmStrings.
	CmHashDictionary* getHelpMap () const { return helpMap; }
	// The manuals' base names (CmStrings), a section's index its position.
	const CmArray& getSections () const { return sections; }
	const CmArray& getDocumentationEntries () const { return documentationEntries; }

private:
	// False when a second ":" in a topic stopped the reading.
	bool readHelpMap (FStream* stream);
	// Sections with a manual in the current language take its name.
	void localizeSections ();

	static UOnlineHelp* instance;

	FNPath helpFolder;
	CmHashDictionary* helpMap = nullptr;
	CmArray sections;
	CmArray documentationEntries;
	uint32 cookie = 0;
};
