#pragma once
// UApplication: the base of a process's one application object: the start-up
// sequence, the hand-over to the controller's message loop, the standard menu
// commands, the warnings log, named values, and the framework's shutdown. The
// process-wide identity texts live here too; they outlive any application
// object, and the crash report reads them at the moment it writes.

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

#include <atomic>

class FNPath;
class FThread;
class IController;
class TaggedValue;
class UIViewElement;
class UMenu;
class UMenuBar;
class UMenuItem;
class UView;
class UWindow;
struct UKeyCode;

// Reference counted (the program entry releases it when run returns); there is
// at most one, reached through gApplication from the end of its constructor to
// its destructor. GUI thread only, except the skin-load state.
class UApplication: public CmObject
{
public:
	DECLARE_FCLASS (UApplication, CmObject)

	// A name and a float for setNamedValues.
	struct NamedFloat
	{
		const char8* name;
		float value;
	};

	// Becomes the process's application object and makes the controller,
	// which starts the platform in the mode (1 for a background application);
	// a failed platform start-up makes run return at once. A null name gives
	// the translated "Application".
	UApplication (int32 mode, const char8* name);
	~UApplication () override;

	int32 handleMessage (FMessage* message) override;
	// A member-wise copy is never wanted: null.
	CmObject* clone () override;

	virtual void reservedHook () {}
	// The start-up stages, then the controller's message loop; returns when the
	// loop ended or start-up was cut short.
	virtual void run ();
	// The first step of run, for subclasses.
	virtual void initialize () {}
	// Runs the start-up procedures up to level 100, sets the current folder to
	// the program folder, waits out the skin loader and closes the start-up window.
	virtual void startupComplete ();
	// Runs the start-up procedures of level 0; run does not use the answer.
	virtual bool initFramework ();
	// The controller tells of a change of the application's activation.
	virtual bool activate (bool /*active*/) { return true; }
	// The menu bar run hands to the controller; null for none.
	virtual UMenuBar* createMenuBar ();
	// Commands 1 to 7 of the file menu, 8 to 15 of the edit menu, 16 of the
	// application menu; null for another command or a missing menu.
	virtual UMenuItem* getMenuItem (int32 command);
	virtual UMenu* getFileMenu () { return fileMenu; }
	virtual UMenu* getEditMenu () { return editMenu; }
	// An object goes away: whoever keeps references to it drops them.
	virtual void removeObject (CmObject* object);
	// Makes the process-wide schemes; true when run is to set them up.
	virtual bool createSchemes ();
	// The view builder's last resort for a "control" element that neither
	// the controller nor a registered control class made: a new view the
	// caller owns, or null (the base answers null).
	virtual UView* createControl (UIViewElement* /*element*/, IController* /*controller*/) { return nullptr; }
	// Whether a skin that loaded becomes the application's skin.
	virtual bool acceptsSkin () { return true; }
	// A named object that nothing else resolved for the view builder; null.
	virtual CmObject* resolveObject (const char8* /*name*/, CmObject* /*context*/) { return nullptr; }
	// Asked by the controller's quit; the window may be null.
	virtual bool canQuit (UWindow* /*window*/) { return true; }
	virtual void emptyHook () {}
	// Window and alert titles; the application name.
	virtual const String& getTitle () { return applicationName; }
	// Used as the version of the colour-group settings.
	virtual int32 getDefaultsVersion () { return 1; }
	virtual void setAppIntValue (int32 value);
	virtual int32 getAppIntValue ();
	// "????".
	virtual uint32 getCreatorCode () { return 0x3F3F3F3F; }
	// Not at start-up: an alert box with the application name.
	virtual void showAbout (bool atStartup);
	// Closes the start-up window, when there is one, and forgets it.
	virtual void closeStartupWindow ();
	// The information line of a splash about box.
	virtual void setStartupInfo (const char16* text);
	// "Initializing: " and the text in the start-up box of the application,
	// when there is one and its box is open; an empty or null text clears it.
	static void showStartupStatus (const char16* text);
	// Opens a document the platform hands over (the launch argument); the
	// caller keeps its reference to the path.
	virtual bool openDocument (FNPath* path, int32 flags);
	// openDocument (path, 0) for each path of the list in order; true when one
	// of them answered true.
	virtual bool openDocuments (const CmContainer& paths);
	// Whether a file dragged onto the application could be opened.
	virtual bool canOpenDocument (FNPath* /*path*/) { return false; }
	// The command manager's key commands, else the menu bar's shortcuts.
	virtual bool handleKeyCommand (const UKeyCode& key);
	virtual CmObject* nullQuery () { return nullptr; }
	virtual void componentHook (CmObject* /*description*/) {}
	// 0 when the named value is a number other than zero; 1 otherwise.
	virtual int32 isNamedValueSet (const char8* name);
	// 0 with the value copied out; 1 for a name that is not in the table.
	virtual int32 getNamedValue (const char8* name, TaggedValue& value);
	// Enters each name not yet in the table with its float; names already
	// there keep their values.
	virtual void setNamedValues (const NamedFloat* values, int32 count);

	// Called once the shell has shown and brought forward the frame.
	virtual void shellActivated () {}

	// --- Process-wide values (one copy per process, set on the GUI thread at
	// start-up; readers take no lock)

	static String applicationName;     // wide; "Uninitialized" until set
	static String applicationVersion;  // "Uninitialized" until set
	static String applicationBuild;    // empty until set
	static String settingsFolderName;  // empty: the application name is used
	// Set at program load; the upload application clears it until it has
	// chosen the language of its request, so run defers the translation.
	static bool translationSelected;

	// Null texts are stored as empty texts.
	static void setVersion (const char16* version, const char16* build);
	static const String& getVersion () { return applicationVersion; }
	static const String& getBuild () { return applicationBuild; }
	static void setApplicationName (const char16* name);
	static const String& getApplicationName () { return applicationName; }
	// settingsFolderName, or the application name when it is empty.
	static void getSettingsFolderName (String& name);
	// How long run waits at most for a start-up window (8000 ms).
	static void setStartupWaitLimit (int32 milliseconds);
	// The calendar time in seconds times 1000 plus the tick count modulo 1000,
	// but always more than the last value handed out.
	static uint32 uniqueTimeStamp ();

	// --- Non-virtual operations

	int32 getStartupMode () const { return mode; }
	bool isQuitRequested () const { return quitRequested; }
	void setAuxPath (const FNPath& path);
	const FNPath& getAuxPath () const { return *auxPath; }
	// The window shown during start-up, not counted; subclasses set it.
	void setStartupWindow (UWindow* window) { startupWindow = window; }
	UWindow* getStartupWindow () const { return startupWindow; }
	// -2 no loader, 1 loading, 0 loaded, -1 failed; the loader thread writes it.
	int32 getSkinLoadState () const { return skinLoadState.load (); }
	void setSkinLoadState (int32 state) { skinLoadState.store (state); }

	// --- The warnings log

	void setCollectWarnings (bool state) { collectWarnings = state; }
	bool isCollectingWarnings () const { return collectWarnings; }
	// Appends a copy of the text while collecting; null and empty texts are dropped.
	void addWarning (const char16* text);
	// addWarning, once per key until clearWarnings.
	void addWarningOnce (const char8* key, const char16* text);
	// The translated "data not supported" warning for the kind, once per key;
	// ignored chooses "ignored" over "being discarded".
	void addUnsupportedDataWarning (const char8* key, const char16* kindName, bool ignored);
	bool isWarningReported (const char8* key) const;
	// Empties the log and forgets the reported keys.
	void clearWarnings ();
	const CmLinkedList& getWarnings () const { return warnings; }
	// Shows the log in one alert box that offers to export it, then clears it;
	// false, showing nothing, when it is empty. The document (its path; may be
	// null) names the file proposed for the export. An export that failed
	// clears nothing: the box shows again.
	bool showWarnings (const FNPath* document);
	// Writes the log as UTF-16 text with byte-order mark and CR LF line ends;
	// false when the file cannot be made or written, and then systemError (may
	// be null) the safe save's reason and keptText (may be null) the file that
	// holds the log when a replace stopped half way (empty otherwise).
	bool writeWarnings (FNPath& file, const FNPath* document, int32* systemError = nullptr, String* keptText = nullptr);
	// Asks for the file (the native save selector, proposing the application's
	// and the document's names) and writes the log into it; a file that cannot
	// be written is told with the reason. False only then.
	bool exportWarnings (const FNPath* document);

	UApplication (const UApplication&) = delete;
	UApplication& operator= (const UApplication&) = delete;

	// ---- Skin loading ----
	// Loads the skin at the path into the process-wide view builder; a skin
	// the application accepts becomes the skin manager's current one and the
	// remembered "LastSkinfile". With showErrors failures show an alert box.
	bool loadSkin (FNPath* path, bool showErrors);
	// Needs the skin manager: the remembered skin, then the manager's default
	// skin, then its first pack; no path is tried twice.
	bool loadDefaultSkin (bool showErrors);
	// Loads the default skin on a thread of its own, without alerts;
	// startupComplete waits for it.
	void startSkinLoader ();
	// ---- End of skin loading ----

protected:
	int32 mode;
	bool quitRequested;
	bool collectWarnings;
	std::atomic<int32> skinLoadState;
	FNPath* auxPath;
	UMenu* fileMenu;
	UMenu* editMenu;
	UWindow* startupWindow;
	FThread* guiThread;
	CmLinkedList warnings;  // of CmString, owning
};

// The process's application object; null while there is none.
extern UApplication* gApplication;

// The maker's name, built when the program starts.
const String& getCompanyName ();
