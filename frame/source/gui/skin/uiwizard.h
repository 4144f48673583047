#pragma once
// UIWizard: the view builder. It owns a view description, loads, merges and
// reloads it, tells its clients about changes, evaluates the conditions,
// defined words and variables that templates use, and finds the schemes,
// values and colours that built views take.

#include "base/fstring.h"
#include "base/tarray.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmvariant.h"

class CmObject;
class FFileSystem;
class FMessage;
class FPath;
class IController;
class PlatformResource;
class UBitmap;
class UColor;
class UIDescription;
class UIDescriptionElement;
class UScheme;
class UView;
class UAnimatedBitmap;
class UBaseView;
class UIViewElement;
class UWindow;

// A variable in force while a template is built. The name is borrowed: the
// text of the element or string that pushed it, which outlives the variable.
class UIWizardVariable: public CmObject
{
public:
	DECLARE_CMCLASS (UIWizardVariable, CmObject)

	UIWizardVariable (const char8* name, const CmVariant& value);
	// The name pointer and the value.
	UIWizardVariable (const UIWizardVariable& other);
	~UIWizardVariable () override;

	CmObject* clone () override;

	// The value's text form: integers in decimal, texts as they are.
	void getText (String& text) const;

	const char8* name;
	CmVariant value;
};

// Told when the process-wide builder's description changes. A client enters
// the instance's list for its lifetime; the list holds no reference.
class UIWizardClient
{
public:
	UIWizardClient ();
	virtual ~UIWizardClient ();

	virtual void descriptionChanged () = 0;
	virtual void descriptionNotice () {}

	UIWizardClient (const UIWizardClient&) = delete;
	UIWizardClient& operator= (const UIWizardClient&) = delete;
};

// Reference counted; everything runs on the GUI thread. The description is
// held with one reference. The word list, the variable stack and the
// substitution buffer are shared state of one build.
class UIWizard: public CmObject
{
public:
	DECLARE_CMCLASS (UIWizard, CmObject)

	// The process-wide builder. Null until getInstance makes it; kept until
	// the process ends.
	static UIWizard* instance;
	// The first builder ever constructed while it lives, or whichever one a
	// caller installs for the length of a call; the builder of code that names
	// none.
	static UIWizard* current;
	static UIWizard* getInstance ();

	UIWizard ();
	// Copies every field, sharing the description and the client list's
	// entries.
	UIWizard (const UIWizard& other);
	~UIWizard () override;

	UIWizard& operator= (const UIWizard&) = delete;

	// CmObject
	// Nothing: the builder depends on nothing.
	void update (FUnknown* changedObject, int32 message) override;
	// "ReloadDescription" reloads and answers 1; 0 for anything else.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// --- The description

	// Made empty on the first request.
	UIDescription* getDescription ();
	// Retains the new one (null for none), then loads its presets, runs its
	// "onLoad" script and registers its cursors.
	void setDescription (UIDescription* description);
	// Parses the text and merges it into the description; a text that does not
	// parse changes nothing and reports nothing.
	void addDescriptionText (const char8* text);
	// As addDescriptionText; answers the first template of the text, or null
	// (and adds nothing) when it has none.
	UIDescriptionElement* addTemplateText (const char8* text);
	// Replaces the description by the one of a skin file (.xml) or skin
	// package. False, the old description kept and the error texts set as far
	// as known, when it fails.
	bool loadSkin (FPath* skinPath);
	// Replaces the description by "skin.xml" of a resource archive held in
	// the module resource.
	bool loadSkinPackage (PlatformResource* resource);
	// Parses a description held in a module resource; replaces the description
	// or merges into it.
	bool loadDescriptionResource (PlatformResource* resource, bool merge);
	// Loads again from the file system and path the description came from;
	// false, the old one kept, without a recorded source or when it fails.
	bool reloadDescription ();

	// A file system (a new reference) for the skin, with the path of its
	// description in it; null when the skin cannot be opened. The error text,
	// when given, is set for a missing skin and for one that cannot be mounted.
	FFileSystem* openSkin (FPath* skinPath, FPath& descriptionPath, String* errorText);
	// The description of the file (a new reference) with its includes merged
	// in, or null. Includes deeper than two levels below the top file fail,
	// and a failing include fails the whole load.
	UIDescription* loadDescriptionFile (FFileSystem* fileSystem, FPath* path, int32 depth);

	// The message of the last failed load or parse; empty after a clean parse.
	const String& getLastError () const { return lastError; }
	// "Line %d" of where the last parse stopped.
	const String& getLastErrorContext () const { return lastErrorContext; }
	// "Skin validation failed: " with both texts, in an alert.
	void showValidationError ();

	void notifyClients ();
	void sendNotice ();
	void addClient (UIWizardClient* client);
	void removeClient (UIWizardClient* client);
	// Takes the element out of the templates section; the caller owns it.
	void detachTemplate (UIDescriptionElement* element);
	// Null without a description.
	UBitmap* getBitmap (const char8* name, bool load);

	// --- Conditions, words and variables

	// Words separated by white space, read left to right without precedence:
	// "NOT" negates the next operand, "AND", "OR" and "XOR" combine it with
	// the result so far; an operand holds when the controller's condition or
	// the word list says so. Empty or blank: false.
	virtual bool evaluateCondition (const char8* condition, IController* controller);
	// In the word list, or "WINDOWS".
	bool isWordDefined (const char8* word);
	// A word already defined is not stored again.
	void defineWord (const char8* word);
	// Removes the first entry of the word.
	void undefineWord (const char8* word);
	void clearWords ();
	// The text itself when no variable is in force, otherwise the substitution
	// buffer (valid until the next substitution): every variable's name
	// replaced by its value, innermost variables first. A substitution that
	// would never end stops with the text as it stands.
	const char8* substituteVariables (const char8* text, bool translate);
	// A word with "/" names sub-controllers before its last part.
	bool checkControllerCondition (const char8* word, IController* controller);

	// Owns the variables (innermost on top); the builder pushes and pops.
	CmStack& getVariables () { return variables; }

	// Pushes a text variable for its lifetime.
	class VariableScope
	{
	public:
		// Both texts must outlive the scope.
		VariableScope (UIWizard& wizard, const char8* name, const char8* value);
		~VariableScope ();

		VariableScope (const VariableScope&) = delete;
		VariableScope& operator= (const VariableScope&) = delete;

	private:
		UIWizard& wizard;
	};

	// --- Schemes

	// Null for an empty name; a registered scheme first, then "main" (the
	// default scheme) and "dialog".
	UScheme* findScheme (const char8* name);
	UScheme* getCurrentScheme ();
	// The scheme's colour of that name with its hue replaced, written back
	// into the scheme and the description; unchanged without a scheme or a
	// colour of that name. The answer lives until the next call.
	const UColor& getSchemeColor (const char8* name, int32 hue, UScheme* scheme);

	// --- Values and colours of built views

	// The object the name designates, with one reference for the caller, or
	// null. Asked in order: the "/" path through sub-controllers, the values
	// defined by the description, the controller, the preferences ("pref:").
	CmObject* findValue (const char8* name, IController* controller);
	// "a/b/name": the object name of the sub-controller b of the sub-controller
	// a of the controller; borrowed. Null for a name without "/".
	CmObject* findControllerObject (const char8* path, IController* controller);
	// A literal colour, a standard or a named colour of the default scheme.
	bool resolveColor (const char8* text, UColor& color);

	// The element's name substituted for the scope's lifetime.
	class NameSubstitution
	{
	public:
		NameSubstitution (UIWizard& wizard, UIDescriptionElement* element);
		~NameSubstitution ();

		NameSubstitution (const NameSubstitution&) = delete;
		NameSubstitution& operator= (const NameSubstitution&) = delete;

	private:
		UIDescriptionElement* element;
		String savedName;
	};

	// ---- Views from templates ----
	// The view of the named template, bound to the controller's values; a new
	// reference for the caller. Null without a description or such a template.
	// The flags are not used: this builds without a target.
	virtual UView* createViewFromTemplate (const char8* name, IController* controller, int32 flags);
	// The same, filling the target (cleared first) when one is given; the
	// caller's target gets no extra reference.
	UView* createViewFromTemplate (const char8* name, IController* controller, UBaseView* target);
	// The template's view: the target, or a new UBaseView (one reference).
	UView* buildTemplate (UIDescriptionElement* templateElement, IController* controller, UView* target);
	// Builds the element's children into the parent.
	void buildChildren (UView* parent, UIDescriptionElement* element, IController* controller);
	// The view of one view element, processed by the controller and added to
	// the parent (which then holds it); with no parent the caller owns it.
	// Null when the kind makes nothing. The element's children are not built.
	UView* createViewFromElement (UView* parent, UIViewElement* element, IController* controller);
	// Appends the children (depth first; a "variant" only when its condition
	// holds) to the list; true when the list is not empty.
	bool collectElements (UIDescriptionElement* element, IController* controller,
	                      TArray<UIDescriptionElement*>* list);
	// A new document window holding the named template's view, opened; null
	// without such a template.
	UWindow* createWindowFromTemplate (const char8* name, IController* controller, int32 windowType,
	                                   int32 windowStyle, int32 margin);
	// A negative margin is the window scheme's margin metric.
	static void placeInWindow (UView* view, UWindow* window, int32 margin);

	// The UBaseView option of templates with view-style "strippable".
	static constexpr uint32 kStrippableView = 0x80;

	void buildRowColumn (UView* parent, UIDescriptionElement* element, IController* controller);
	void buildLoop (UView* parent, UIDescriptionElement* element, IController* controller);
	void buildMutable (UView* parent, UIDescriptionElement* element, IController* controller);
	void buildSeparated (UView* parent, UIDescriptionElement* element, IController* controller);
	void buildScrollView (UView* parent, UIDescriptionElement* element, IController* controller);
	// The UI events the element declares, stored as executors for the view.
	void applyUIEvents (UView* view, UIViewElement* element);
	// One executor per non-empty text of the six, in UI event kind order,
	// replacing the view's handler of that kind; animations play on the
	// animated bitmap (none without one).
	void setUIEventExecutors (UView* view, const String* texts, UAnimatedBitmap* animated);
	// ---- End of views from templates ----

protected:
	// Merges the parsed description (consumed), or adopts it when there is
	// none yet.
	void mergeDescription (UIDescription* parsed);
	void setError (const char8* message, int32 line);

	UIDescription* description;
	String lastError;
	String lastErrorContext;
	CmArray definedWords;  // owning, of CmString
	CmStack variables;     // owning, of UIWizardVariable
	String substitution;
	TArray<UIWizardClient*> clients;
};
