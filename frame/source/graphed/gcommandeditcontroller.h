#pragma once
// GCommandEditController: the controller of the modal key-command dialog. It
// shows every command of the command manager by category with its keys,
// assigns, removes, finds and searches keys, resets them, imports key-commands
// files, stores, loads and deletes alternative key sets, offers presets of key
// commands and edits macros.

#include "gui/dialogs/udialogcontroller.h"
#include "storage/upresetlistvalue.h"

class FAttributes;
class GCommand;
class GCommandInformer;
class GCommandManager;
class GMacroCommandInformer;
class GTreeView;
class GTreeViewer;
class UKeyCodeEdit;
class UStringList;
class UValueContainer;

// Made by the command manager for one run of the dialog and released when it
// ends. The manager is not retained; the views are the window's (the macro
// controls are the controller's while hidden). GUI thread only.
class GCommandEditController: public UDialogController, public IPresetHandler
{
public:
	DECLARE_CMCLASS (GCommandEditController, UDialogController)

	enum Tags : int32
	{
		kOk = 1,
		kResetAll = 10000,
		kExpandAll = 10001,
		kCollapseAll = 10002,
		kAssignedCommand = 10003,
		kFindCommandFromKey = 10004,
		kRemoveKeyCommand = 10005,
		kAssignKeyCommand = 10006,
		kResetCurrent = 10007,
		kSearchText = 10008,
		kSearch = 10009,
		kStorageFilter = 10010,
		kImportKeyFile = 10011,
		kStoreAlternateSet = 10012,
		kDeleteAlternateSet = 10013,
		kLoadAlternateSet = 10014,
		kKeyListSelection = 10015,
		kShowMacros = 10016,
		kNewMacro = 10017,
		kDeleteMacro = 10018,
		kAddToMacro = 10019
	};

	// The template name is not copied: it must outlive the controller.
	GCommandEditController (GCommandManager* manager, const char8* templateName);
	// Shares the views, informers and preset controller without references.
	GCommandEditController (const GCommandEditController& other);
	~GCommandEditController () override;

	CmObject* clone () override;
	// Value changes run the actions; the command viewer, the key field and a
	// renamed macro tell their changes here.
	void objectChanged (CmObject* object, int32 message) override;

	// --- IController
	// "Before Open", "Before Close", "MsgWindowSized" and the "File"/"Key
	// Commands" action, which closes the dialog.
	int32 notify (FMessage* message) override;
	UValue* getValue (const char8* name) override;
	// "macroCommands": the manager's macros are on.
	bool testCondition (const char8* name) override;
	// "Preset": the preset controller of the "KeyCommands" file presets.
	IController* getController (const char8* name) override;
	using UDialogController::createView;
	// "commandTree", "keyList", "keyInput", "macroView" and "altKeySetList".
	UView* createView (UIViewElement* element, UIDescription* description) override;
	// Keeps "showMacros" and "macroControls".
	UView* verifyView (UView* view, UIViewElement* element) override;
	// Hides the macro controls once the template is built.
	void templateViewCreated (UView* view, UIViewElement* element) override;

	// --- IPresetHandler (the context is the manager)
	CmObject* provideObject (FUnknown* context) override;
	void applyPreset (FUnknown* context, CmObject* object) override;

	// Loads the next alternative key set into the process-wide manager; false
	// when there is none.
	static bool toggleAlternateKeyCommands ();
	// Where the next toggle starts (the process-wide index).
	static int32 getAlternateSetIndex ();
	static void setAlternateSetIndex (int32 index);

	// The focused command of the command tree, or null.
	GCommand* getCurrentCommand ();
	// Focuses and selects the command's entry.
	void selectCommand (const char8* category, const char8* name);
	// The key commands (all, or in storage mode those marked) into the tree;
	// false when nothing was stored.
	bool storeKeyCommands (FAttributes* attributes);

	UValueContainer* getValues () const { return values; }
	GTreeView* getCommandView () const { return commandView; }
	GTreeView* getMacroView () const { return macroView; }
	GCommandInformer* getCommandInformer () const { return commandInformer; }
	GMacroCommandInformer* getMacroInformer () const { return macroInformer; }
	UStringList* getKeyList () const { return keyList; }
	UStringList* getAlternateSetList () const { return altSetList; }
	UKeyCodeEdit* getKeyField () const { return keyField; }
	UView* getMacroControls () const { return macroControls; }
	bool isModified () const { return modified; }

	GCommandEditController& operator= (const GCommandEditController&) = delete;

private:
	GTreeViewer* commandViewer () const;
	GTreeViewer* macroViewer () const;
	void performAction (int32 tag, int32 value);

	void fillKeyList ();
	void fillAlternateSetList ();
	void keyFieldChanged ();
	void keyCommandsChanged (bool withMacros);
	void refresh ();
	void redrawCommandViewer ();

	void resetAll ();
	void resetCurrent ();
	void assignKey ();
	void removeKey ();
	void findCommandFromKey ();
	void search ();
	void setStorageMode (bool on);
	void storeAlternateSet ();
	void deleteAlternateSet ();
	void loadAlternateSet ();
	void showMacroControls (bool show);
	void newMacro ();
	void addToMacro ();
	void deleteMacro ();
	void windowSized (FMessage* message);

	UPresetController* presetController = nullptr;  // one reference
	UView* showMacrosView = nullptr;
	UView* macroControls = nullptr;        // one reference while hidden
	UView* macroControlsParent = nullptr;
	UStringList* keyList = nullptr;
	UStringList* altSetList = nullptr;
	UKeyCodeEdit* keyField = nullptr;
	UValueContainer* values = nullptr;     // owned
	GMacroCommandInformer* macroInformer = nullptr;
	GCommandManager* manager;
	GCommandInformer* commandInformer = nullptr;
	GTreeView* commandView = nullptr;
	GTreeView* macroView = nullptr;
	bool macroControlsHidden = false;
	bool modified = false;
	bool isCopy = false;
};
