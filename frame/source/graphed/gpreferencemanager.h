#pragma once
// GPreferenceManager: the tree of all preferences of an editor program. It
// loads and saves them with the settings, offers check boxes and option menus
// as commands of the category "Preferences", stores them as presets and opens
// the preference editor.

#include "collect/cmobject.h"

#include <vector>

class CmContainer;
class GPreference;
class GTree;
class GTreeEntry;

// One per process, installed by the application in gPreferenceManager. A
// folder path is a null-terminated array of translated folder names. GUI
// thread only.
class GPreferenceManager: public CmObject
{
public:
	DECLARE_CMCLASS (GPreferenceManager, CmObject)

	// An empty tree "Preferences"; while a manager exists it answers the
	// "pref:" names of view descriptions.
	GPreferenceManager ();
	// Shares the tree.
	GPreferenceManager (const GPreferenceManager& other);
	~GPreferenceManager () override;

	CmObject* clone () override;
	// Presets: every preference under its location path, or with markMode the
	// marked pages only. Password preferences are never part of a preset.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// "Interpret" and "CanInterpret" of actions of the category "Preferences";
	// 0 for everything else.
	int32 handleMessage (FMessage* message) override;

	// Runs the editor modally; the focus path names a page ("General-Display").
	virtual void openEditor (const char16* focusPath);

	// Null path: the root. Null when a folder is missing (create false) or
	// cannot be added.
	GTreeEntry* findFolder (const char16* const* path, bool create);
	// Takes over the caller's reference, also on failure (then released).
	bool addPreference (GPreference* preference, const char16* const* path, const char8* title, bool noCommand);
	bool getPreferences (const char16* const* path, CmContainer* container);
	// The preference the whole path names; null for a folder.
	GPreference* findPreference (const char16* const* path);
	void storeAll ();
	void restoreAll ();
	void setCommandsEnabled (bool state);
	void setPresetsEnabled (bool state) { presetsEnabled = state; }
	void setMarkMode (bool state) { markMode = state; }

	GTree* getTree () const { return tree; }
	bool arePresetsEnabled () const { return presetsEnabled; }
	bool isMarkMode () const { return markMode; }
	bool areCommandsEnabled () const { return commandsEnabled; }

	// The editor's pages: entries other than the root with sub entries or
	// the folder flag, depth first.
	static void collectPages (GTree* tree, std::vector<GTreeEntry*>& pages);
	// Every entry below the root (depth first) that holds a preference.
	static void collectPreferenceEntries (GTree* tree, std::vector<GTreeEntry*>& entries);
	// The preference an entry holds, or null.
	static GPreference* getPreference (GTreeEntry* entry);
	// The text of an entry: its name, or the name of the preference it holds.
	static const char16* getEntryText (GTreeEntry* entry);

	GPreferenceManager& operator= (const GPreferenceManager&) = delete;

protected:
	GTree* tree;
	bool presetsEnabled;
	bool markMode;
	bool commandsEnabled;
};

// The installed manager, or null; holds one reference.
extern GPreferenceManager* gPreferenceManager;
