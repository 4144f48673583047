#pragma once
// GApplication: the application of an editor program: documents, the standard
// File and Edit commands, undo and redo through the main action processor,
// recently used documents and the standard editor preferences.
// GDocument: the document base that an editor program derives from.

#include "gui/app/uapp.h"
#include "gui/app/uvalue.h"

class FFileType;
class FPath;
class GActionProcessor;
class GActionProcessorBase;
class GRecentDocumentPaths;
class UMenu;
class UMenuBar;
class UMenuItem;

// An editor's document, read and written through the pointer archive.
class GDocument: public CmObject
{
public:
	DECLARE_CMCLASS (GDocument, CmObject)

	GDocument ();
	GDocument (const GDocument& other);
	~GDocument () override;
	CmObject* clone () override;

	// The document keeps its own reference; null forgets the file.
	virtual void setPath (FPath* newPath);
	virtual FPath* getPath () const { return path; }
	virtual void getDefaultPath (FNPath& out);
	virtual bool isDirty () const { return false; }
	virtual bool canSave () { return true; }
	virtual void saved () {}
	virtual void close () {}
	virtual bool hasWindow () const { return false; }
	virtual void activate () {}
	virtual bool open () { return true; }
	virtual void show (int32 /*how*/) {}

	GDocument& operator= (const GDocument&) = delete;

protected:
	FPath* path;
};

class GApplication: public UApplication
{
public:
	DECLARE_FCLASS (GApplication, UApplication)

	// Unless the base is already quitting: the main action processor and the
	// recent list's application.
	GApplication (int32 kind, const char8* name);
	~GApplication () override;

	int32 handleMessage (FMessage* message) override;
	// Null: there is one application object.
	CmObject* clone () override;
	// Fills the recent-documents menus after the base's steps.
	void startupComplete () override;
	bool initFramework () override;
	// The base's bar with the standard items bound to their commands.
	UMenuBar* createMenuBar () override;
	void removeObject (CmObject* object) override;
	// Opens the file as a document when its type is one of the open types.
	bool openDocument (FNPath* path, int32 flags) override;
	bool canOpenDocument (FNPath* path) override;
	CmObject* nullQuery () override { return extraObject; }

	virtual bool extensionHook2 (CmObject* /*first*/, CmObject* /*second*/) { return false; }
	virtual void knobModeChanged (int32 /*mode*/) {}
	virtual GDocument* newDocument (CmObject* /*argument*/) { return nullptr; }
	// Null path: the open-file selector. A document that cannot be read, is
	// no GDocument or refuses open is destroyed: null.
	virtual GDocument* openDocument (FPath* path, bool revert);
	// Null path: the document's own, which then joins the recent list.
	virtual bool saveDocument (GDocument* document, FPath* path);
	virtual void extensionHook1 (CmObject* /*object*/) {}
	virtual GDocument* getActiveDocument () { return nullptr; }
	virtual bool extensionHook3 (CmObject* /*object*/) { return true; }
	virtual bool getFileTypes (bool forOpen, CmLinkedList& list);
	virtual FFileType* getDocumentFileType ();
	virtual UMenuItem* insertCommandItem (UMenu* menu, const char8* category, const char8* name, const char16* title,
	                                      int32 index, int32 tag, CmObject* icon, int32 reserved);
	virtual UMenuItem* bindMenuItem (UMenu* menu, int32 itemNumber, const char8* category, const char8* name);
	virtual void attachCommand (UMenuItem* item, const char8* category, const char8* name, const char16* title);
	// Ties the item to the command of the category and name: the item is
	// hidden while the command is not shown and shows the command's first
	// key. Nothing for a null item or a command that does not exist.
	virtual void bindKeyCommand (UMenuItem* item, const char8* category, const char8* name);
	virtual UMenu* addRecentDocumentsMenu (const char16* title);
	virtual bool addRecentDocument (FPath* path);
	virtual void updateRecentDocumentsMenus (UMenu* menu);

	static void addStandardCommands ();
	void addDocument (GDocument* document) { documents.append (document); }
	void removeDocument (GDocument* document) { documents.removeIdentical (document); }
	const CmLinkedList& getDocuments () const { return documents; }
	GActionProcessorBase* getActionProcessor () const { return actionProcessor; }
	GActionProcessorBase* getPreferredProcessor () const;
	void activateProcessor (GActionProcessorBase* processor);
	void setPreferredProcessor (GActionProcessorBase* processor);
	void setExtraObject (CmObject* object);
	bool canOpen (FPath* path);
	// Whether the file exists; asks whether to drop an entry that is gone.
	bool checkRecentDocument (FPath* path);
	// The Undo and Redo items of the menu bars.
	void updateEditMenus ();
	void updateEditMenus (UMenuBar* bar, GActionProcessorBase* processor);

	static GRecentDocumentPaths* getRecentDocumentPaths ();
	static CmLinkedList& getRecentDocumentList ();
	static int32 getRecentDocumentLimit ();
	// More than n characters: the first and last n / 2 around "...".
	static String shortenText (const String& text, int32 n);

	// Flag bits of addStandardPreferences.
	enum StandardPreferences : int32
	{
		kKnobMode = 1,
		kShowTips = 2,
		kMaxUndo = 4,
		kUndoBranches = 8,
		kDragDelay = 0x10,
		kSliderMode = 0x20
	};
	static void addStandardPreferences (int32 flags);
	// Direction 0: the program state into the value; otherwise the value
	// into the program state, chosen by the value's tag.
	static void applyStandardPreference (UValue* value, int32 direction);

	static GActionProcessorBase* castToActionProcessor (CmObject* object);
	static CmObject* castToEditController (CmObject* object);
	static CmObject* findEditController (FUnknown* controller);

	GApplication (const GApplication&) = delete;
	GApplication& operator= (const GApplication&) = delete;

protected:
	int32 interpret (FMessage* message, bool perform);
	int32 save (bool newVersion);
	int32 saveAs ();
	int32 revert ();
	int32 openHistory ();

	CmLinkedList documents;    // not owning
	CmLinkedList recentMenus;  // not owning
	GActionProcessorBase* actionProcessor;
	GActionProcessorBase* preferredProcessor;
	CmObject* extraObject;
};

// The undo limit as a value: its maximum means unlimited and shows as "oo".
class GMaxUndoValue: public UIntValue
{
public:
	DECLARE_CMCLASS (GMaxUndoValue, UIntValue)

	GMaxUndoValue (int32 minimum, int32 maximum);
	GMaxUndoValue (const GMaxUndoValue& other);
	CmObject* clone () override;
	void toString (String& text) override;
	// A text that does not begin with a digit selects the maximum.
	tresult setText (const char16* text) override;
	tresult fromString (const char16* text) { return setText (text); }
};
