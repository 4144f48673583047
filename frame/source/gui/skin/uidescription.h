#pragma once
// UIDescription: one view description held in memory, its element tree under
// a "skin" root with six sections, the look-ups by name, merging and writing;
// and the process-wide options word and the translation of description texts.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmArray;
class FFileSystem;
class FPath;
class FStream;
class UAnimation;
class UBitmap;
class UBitmapCollection;
class UBitmapFont;
class UColor;
class UIDescriptionElement;
class UISkinElement;
class UPropertyCollection;
class UCustomViewSettings;
class UTagList;
class UWindowComposerDescription;
class UIScript;
class UCursor;
class UScheme;

class UIDescription: public CmObject
{
public:
	DECLARE_CMCLASS (UIDescription, CmObject)

	// Bits of the options word.
	enum Options : uint32
	{
		kResetScheme = 0x01,     // reset the default scheme before a top-level file is read
		kKeepComments = 0x02,    // the reader turns comments into comment elements
		kFollowIncludes = 0x04,  // the builder also loads the includes a description names
		kSortedSections = 0x08,  // templates and resources stay in name order for bisection
		kTranslate = 0x10        // translate passes texts through the translation table
	};

	static constexpr uint32 kDefaultOptions = 0x1D;

	// Process-wide, GUI thread only.
	static uint32 options;

	// Reference count 1 and an empty root.
	UIDescription ();
	UIDescription (const UIDescription&) = delete;
	UIDescription& operator= (const UIDescription&) = delete;
	~UIDescription () override;

	// Refused: two descriptions must not own one tree.
	CmObject* clone () override { return nullptr; }

	UIDescriptionElement* getRoot ();

	// Keeps a reference to the file system (null for none); the base path
	// is copied, empty for null.
	void setFileSystem (FFileSystem* fileSystem, const FPath* basePath);
	FFileSystem* getFileSystem () const { return fileSystem; }
	const FPath& getBasePath () const { return *basePath; }
	// Merges every translation file the header names into the translation
	// table; nothing without a file system.
	void loadTranslations ();

	// --- Sections: the root's first child of the kind, made and appended
	// when missing, then cached.
	UIDescriptionElement* getHeaderSection ();
	UIDescriptionElement* getResourcesSection ();
	UIDescriptionElement* getSchemeSection ();
	UIDescriptionElement* getTemplatesSection ();
	UIDescriptionElement* getScriptsSection ();
	UIDescriptionElement* getDefinitionsSection ();
	// True when the scheme section exists and has children; makes nothing.
	bool hasSchemeContent ();

	// The element becomes the section's child: in name order with the
	// sorted-sections bit, else at the end.
	static void addToSection (UIDescriptionElement* section, UIDescriptionElement* element);
	// The index is clamped to 0 .. count.
	static void insertChildAt (UIDescriptionElement* element, UIDescriptionElement* child, int32 index);

	// --- Look-ups by name (exact). Null or false when absent.
	// The first element of the name in the templates section, when that one
	// is a "template".
	UIDescriptionElement* findTemplate (const char8* name);
	UIDescriptionElement* getDefine (const char8* name);
	UIDescriptionElement* findScript (const char8* name);
	UIDescriptionElement* findInfo (const char8* name);
	// The info's value, else the path of a header bitmap of the name; false
	// when neither exists or the header was never made.
	bool getInfo (const char8* name, String& value);
	// Replaces the info's value; with create, a missing info is appended.
	bool setInfo (const char8* name, const char8* value, bool create);
	bool getColor (const char8* name, UColor& color);
	// Creates the "color" element when there is none.
	void setColor (const char8* name, const UColor& color);

	// Appends a new FPath for every unconditional include, and every include
	// whose condition the process-wide builder accepts (all of them without
	// one). The new paths belong to the list (make it owning). Answers the
	// list's count; 0 without a header.
	int32 collectIncludes (CmArray& paths);
	// The same for translation files, without conditions.
	int32 collectTranslations (CmArray& paths);

	// What the builder runs on a description it takes over, in this order:
	// loadPresets, runOnLoad, registerCursors (declared with the resource
	// objects below).

	// "resolve" of every template, in order.
	void resolveTemplates ();
	// Moves header, templates, resources, scheme and definitions of the other
	// description here (the other's scripts are dropped) and releases it.
	void merge (UIDescription* other);
	// The sections in root order, the templates one by one at top level; no
	// enclosing "skin". True.
	bool write (FStream* stream);

	// Null for null. Otherwise the text widened into one process-wide buffer
	// and, with kTranslate set, looked up in the translation table (which
	// answers the text itself when it has no translation). Valid until the
	// next call; not for two threads at once.
	static const char16* translate (const char8* text);

	// ---- Bitmap resources and property collections ----
	// Look-ups in the resources section (bisected with the sorted-sections
	// bit). They hand out what the elements cache, without a reference: a
	// caller that keeps it adds one. A failed load caches nothing, so the next
	// request tries again.
	// The first "bitmap", "filmstrip", "dbitmap" or "section" of the name.
	UIDescriptionElement* findBitmapElement (const char8* name);
	// Null for a null or empty name or no element. The flag changes nothing.
	UBitmap* getBitmap (const char8* name, bool load);
	// The element's image by its kind, loaded on first demand.
	UBitmap* loadBitmapImage (UIDescriptionElement* element, bool load = true);
	// From the element's own file when the file system has it, else from the
	// bitmap its path names.
	UBitmap* loadSection (UIDescriptionElement* element);
	UBitmap* loadFilmStrip (UIDescriptionElement* element);
	UBitmap* loadDynamicBitmap (UIDescriptionElement* element);
	// Made of the loadable bitmap children, in order, under their names.
	UBitmapCollection* getBitmapCollection (const char8* name);
	// Searched linearly in every mode.
	UBitmapFont* getBitmapFont (const char8* name);
	// New (the caller owns it): a film-strip animation when the element's
	// bitmap is a film strip, else the named bitmap animations over the
	// bitmap object.
	UAnimation* getAnimation (const char8* name, CmObject* target, CmObject* bitmapObject);
	// The header's "Preview-Bitmap"; null while the header was never made.
	UBitmap* getPreviewBitmap ();
	// The first resource bitmap holding exactly this image forgets it without
	// releasing it: the caller takes that reference over.
	bool detachBitmap (UBitmap* image);
	// Loads every bitmap, collection and bitmap font of the resources, then
	// drops the images of the bitmaps marked "temporary".
	void preloadResources ();
	// Built once from the properties whose condition holds; null when none did.
	UPropertyCollection* getPropertyCollection (const char8* name);
	// ---- End of bitmap resources and property collections ----
	// ---- Resource objects, scripts, presets, cursors and scheme storing ----
	// The searches are linear, except the cursor's (see getCursor); what is
	// "built anew" belongs to the caller.
	// The first "customsettings" of the name among the resources, built anew.
	UCustomViewSettings* getCustomSettings (const char8* name);
	// The first "taglist" of the name among the resources, built anew.
	UTagList* getTagList (const char8* name);
	// One tag per "tagitem" child in order; null without tag items.
	static UTagList* createTagList (UIDescriptionElement* tagListElement);
	// The first "windowcomposer" of the name among the resources, built anew.
	UWindowComposerDescription* getWindowComposer (const char8* name);
	// The script of the name, compiled on the GUI script context on first use
	// and kept by its element; null without such a script, without the context
	// or when it does not compile (tried again at the next call). Borrowed.
	UIScript* getScript (const char8* name);
	// Runs "onLoad" on no view when the GUI script context exists.
	void runOnLoad ();
	// The resource cursor of the name (by bisection with the sorted-sections
	// option), loaded once through the file system (borrowed, may be null);
	// without such a resource, the system cursor of the name.
	UCursor* getCursor (const char8* name);
	// Loads the cursors of the scheme section, then those of the resources,
	// and registers each one made under its name; nothing without a file system.
	void registerCursors ();
	// Adds the object of every "preset" file to the pool's list named by the
	// element's data; nothing without a file system.
	void loadPresets ();
	// Replaces the scheme section's colours, sizes and fonts by the scheme's
	// (null: the main scheme).
	void storeScheme (UScheme* scheme);
	// ---- End of resource objects, scripts, presets, cursors and scheme storing ----

protected:
	UIDescriptionElement* getSection (UIDescriptionElement*& cache, int32 code);
	UIDescriptionElement* findLinear (UIDescriptionElement* section, const char8* name, int32 kind);

	UISkinElement* root;
	FFileSystem* fileSystem = nullptr;
	FPath* basePath;
};
