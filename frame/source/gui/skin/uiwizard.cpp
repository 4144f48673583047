/*
 * Holds the current UI description and keeps it in step with the skin it came from. A load opens a
 * skin folder, archive or resource, parses the XML, merges its includes and resolves templates;
 * setDescription then installs the result, and reloadDescription repeats the load and tells the
 * registered clients. While views are built, condition, value and colour lookups first pass their
 * text through substituteVariables, which replaces the names of the variables currently pushed.
 * That function answers from one buffer shared by the whole wizard, so a caller copies the result
 * before anything else substitutes. Descriptions, schemes and file systems are reference counted,
 * and the load paths differ in who keeps the last reference.
 */
#include "gui/skin/uiwizard.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmemorystream.h"
#include "base/fstream.h"
#include "collect/cmstring.h"
#include "gui/app/icontroller.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/platformresource.h"
#include "gui/skin/gpreferencevalueaccessor.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionelement.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uviewclass.h"
#include "gui/utranslator.h"
#include "gui/views/uvaluedefinetable.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"
#include "storage/fvfilesystem.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

MetaClass UIWizardVariable::metaClass ("UIWizardVariable", nullptr, nullptr, &CmObject::metaClass);
MetaClass UIWizard::metaClass ("UIWizard", &createFObject<UIWizard>, nullptr, &CmObject::metaClass);

// instance is the wizard that getInstance creates on demand. current is the first wizard
// constructed while no other was current; it stays so until destroyed, and the next one
// constructed then takes its place.
UIWizard* UIWizard::instance = nullptr;
UIWizard* UIWizard::current = nullptr;

namespace {

// openSkin compares a skin path against this type to tell a loose XML file from a packed skin.
FFileType xmlFileType (u"XML File", nullptr, u"xml", u"xml", u"text/xml", nullptr);

// The root file has depth 0, so includes may nest two levels: root, a.xml (1), b.xml (2). An
// include inside b.xml would be depth 3, gets null from loadDescriptionFile, and makes the whole
// load fail.
constexpr int32 kMaxIncludeDepth = 2;
constexpr int32 kColorCode = 22;

// A substitution whose replacements never run out (a value that brings its
// own name back) stops once the text passes this length or this many
// replacements were made; the text then stays as it stands.
constexpr int32 kMaxSubstitutedLength = 64 * 1024;
constexpr int32 kMaxReplacements = 10000;

// Does nothing unless the kResetScheme option is set. Loads that replace the description call it
// before parsing; merges do not.
void resetDefaultScheme ()
{
	UScheme* scheme = UScheme::getMainScheme ();
	if (scheme && (UIDescription::options & UIDescription::kResetScheme))
		scheme->reset ();
}

// "a/b/c" into "a", "b", "c"; empty parts are kept.
std::vector<String> splitAtSlashes (const char8* text)
{
	// The result has at least one part, even for an empty text, so callers may use back() without
	// a check. "a/" gives "a" and "", which is how a missing last name is noticed.
	std::vector<String> parts;
	const char8* start = text;
	for (const char8* p = text;; p++)
	{
		if (*p == '/' || *p == 0)
		{
			parts.emplace_back (start, static_cast<int32> (p - start));
			if (*p == 0)
				break;
			start = p + 1;
		}
	}
	return parts;
}

// The controller that the parts before the last one lead to, or null.
IController* followControllers (const std::vector<String>& parts, IController* controller)
{
	// The last part is left for the caller, since it names a condition or an object and not a
	// controller. With a single part the loop does not run and the given controller comes back
	// unchanged.
	for (size_t i = 0; controller && i + 1 < parts.size (); i++)
		controller = controller->getController (parts[i].text8 ());
	return controller;
}

} // namespace

//------------------------------------------------------------------------------
// UIWizardVariable

UIWizardVariable::UIWizardVariable (const char8* name, const CmVariant& value) : name (name), value (value)
{
}

UIWizardVariable::UIWizardVariable (const UIWizardVariable& other) : CmObject (), name (other.name), value (other.value)
{
}

UIWizardVariable::~UIWizardVariable () = default;

CmObject* UIWizardVariable::clone ()
{
	return new (std::nothrow) UIWizardVariable (*this);
}

void UIWizardVariable::getText (String& text) const
{
	// A value with no text form counts as empty, so substitution removes the variable's name from
	// the text.
	if (!value.toString (text))
		text.assign ("");
}

//------------------------------------------------------------------------------
// UIWizardClient

UIWizardClient::UIWizardClient ()
{
	UIWizard::getInstance ()->addClient (this);
}

UIWizardClient::~UIWizardClient ()
{
	// Looks at the static pointer and not getInstance, which would create a new wizard just to
	// remove a client from it when the wizard has gone first.
	if (UIWizard::instance)
		UIWizard::instance->removeClient (this);
}

//------------------------------------------------------------------------------
// UIWizard: state

UIWizard* UIWizard::getInstance ()
{
	if (!instance)
		instance = new UIWizard;
	return instance;
}

UIWizard::UIWizard () : description (nullptr), definedWords (0, 10), clients (0, 10)
{
	definedWords.ownership = 1;
	variables.ownership = 1;
	if (!current)
		current = this;
}

// The copy shares the description with the original by taking a reference, so a later merge
// through either wizard shows in both. Defined words, variables and clients go into lists of its
// own.
UIWizard::UIWizard (const UIWizard& other)
: CmObject (), description (other.description), lastError (other.lastError),
  lastErrorContext (other.lastErrorContext), definedWords (0, 10), substitution (other.substitution),
  clients (0, 10)
{
	if (description)
		description->addRef ();
	definedWords.ownership = 1;
	definedWords.addAll (other.definedWords);
	variables.ownership = 1;
	variables.addAll (other.variables);
	for (int32 i = 0; i < const_cast<UIWizard&> (other).clients.getCount (); i++)
		clients.add (const_cast<UIWizard&> (other).clients.at (i));
	if (!current)
		current = this;
}

UIWizard::~UIWizard ()
{
	if (description)
		description->release ();
	definedWords.removeAll ();
	variables.removeAll ();
	clients.removeAll ();
	if (current == this)
		current = nullptr;
	// Cleared so that clients destroyed later see null and skip their removal, and so that a later
	// getInstance builds a new wizard.
	if (instance == this)
		instance = nullptr;
}

void UIWizard::update (FUnknown*, int32)
{
}

int32 UIWizard::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("ReloadDescription"))
	{
		// The message counts as handled even when the reload fails; the old description then stays
		// in place.
		reloadDescription ();
		return 1;
	}
	return 0;
}

CmObject* UIWizard::clone ()
{
	return new (std::nothrow) UIWizard (*this);
}

//------------------------------------------------------------------------------
// The description

UIDescription* UIWizard::getDescription ()
{
	// An empty description is created on first use, so callers such as getSchemeColor can store
	// into the result without a null check.
	if (!description)
		description = new UIDescription;
	return description;
}

// Takes its own reference, so the caller still has to release the one it holds. Null is allowed
// and leaves the wizard without a description.
void UIWizard::setDescription (UIDescription* newDescription)
{
	// The new description is referenced before the old one is released; setting the same object
	// again could otherwise destroy it in between.
	if (newDescription)
		newDescription->addRef ();
	if (description)
		description->release ();
	description = newDescription;
	// These steps run after the member is set, so a lookup made through this wizard meanwhile
	// finds the new description and not the old one.
	if (description)
	{
		description->loadPresets ();
		description->runOnLoad ();
		description->registerCursors ();
	}
}

namespace {

// The text as a new description (templates resolved), or null when it does
// not parse.
UIDescription* parseText (UIWizard* wizard, const char8* text)
{
	if (!text)
		return nullptr;
	UIDescriptionXmlHandler handler (text, static_cast<int32> (std::strlen (text)));
	if (!handler.parse (wizard))
		return nullptr;
	return handler.takeDescription (true);
}

} // namespace

// Callers hand over their reference and do not release parsed afterwards. When there was no
// description yet, that reference becomes the wizard's own, which is why no addRef appears here.
void UIWizard::mergeDescription (UIDescription* parsed)
{
	if (description)
		description->merge (parsed);
	else
	{
		description = parsed;
		description->runOnLoad ();
	}
}

void UIWizard::addDescriptionText (const char8* text)
{
	if (UIDescription* parsed = parseText (this, text))
		mergeDescription (parsed);
}

// Merges everything in the text but returns only its first template: a text with templates A and B
// adds both and answers A. No reference is added for the caller. Null means that the text did not
// parse or held no template, and then nothing was merged.
UIDescriptionElement* UIWizard::addTemplateText (const char8* text)
{
	UIDescription* parsed = parseText (this, text);
	if (!parsed)
		return nullptr;
	// Looked up before the merge, because parsed is handed over there and may not be used
	// afterwards.
	UIDescriptionElement* first = parsed->getTemplatesSection ()->getChild (0);
	if (!first)
	{
		parsed->release ();
		return nullptr;
	}
	mergeDescription (parsed);
	return first;
}

// Mounts the place a skin lives in and sets descriptionPath relative to that root. The caller owns
// the returned file system and must release it. A path that is neither XML nor a resource file
// gives null without an error text.
FFileSystem* UIWizard::openSkin (FPath* skinPath, FPath& descriptionPath, String* errorText)
{
	if (!skinPath)
		return nullptr;
	if (!nativeFileSystem->exists (skinPath))
	{
		if (errorText)
		{
			String display;
			skinPath->getFullPath (display);
			display.makeWide ();
			errorText->assign (u"Skin file \n\n'");
			errorText->append (display);
			errorText->append (u"'\n\nnot found");
		}
		return nullptr;
	}

	FVFileSystem* fileSystem = nullptr;
	FFileType& type = skinPath->getFileType ();
	if (type == xmlFileType)
	{
		// The folder of the XML file becomes the root, so "C:\skins\a.xml" mounts "C:\skins" and
		// is then opened as plain "a.xml". Includes are looked up within the same root.
		descriptionPath.setFolder (u"");
		descriptionPath.setName (skinPath->getName ().text16 ());
		FNPath folder (skinPath->getFolder ().text16 (), FPath::kFolder);
		fileSystem = new FVFileSystem (&folder, true);
	}
	else if (type == resourceFileType)
	{
		// A packed skin is mounted itself as the root, and its description has to be called
		// skin.xml.
		descriptionPath.setFolder (u"");
		descriptionPath.setName (u"skin.xml");
		fileSystem = new FVFileSystem (skinPath, true);
	}
	else
		return nullptr;

	if (!fileSystem->isMounted ())
	{
		fileSystem->release ();
		if (errorText)
			errorText->assign (u"Invalid Skin File!");
		return nullptr;
	}
	return fileSystem;
}

// The wizard's description is replaced only once the whole load has succeeded, so a failure keeps
// the old one. openSkin writes its error text straight into lastError.
bool UIWizard::loadSkin (FPath* skinPath)
{
	FPath descriptionPath;
	FFileSystem* fileSystem = openSkin (skinPath, descriptionPath, &lastError);
	if (!fileSystem)
		return false;
	UIDescription* loaded = loadDescriptionFile (fileSystem, &descriptionPath, 0);
	// The description holds its own reference to the file system.
	fileSystem->release ();
	if (!loaded)
		return false;
	setDescription (loaded);
	loaded->release ();
	return true;
}

// Parses one file, then calls itself for each include and merges the results. The caller owns the
// returned description. Null means that this file or something it includes failed; a partly merged
// result is never returned.
UIDescription* UIWizard::loadDescriptionFile (FFileSystem* fileSystem, FPath* path, int32 depth)
{
	if (depth > kMaxIncludeDepth || !fileSystem || !path)
		return nullptr;
	FStream* stream = fileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return nullptr;
	// Done once per load, for the root file only, so that an include does not reset the scheme
	// again halfway through.
	if (depth == 0)
		resetDefaultScheme ();

	UIDescription* loaded = nullptr;
	bool failed = false;
	bool includeFailed = false;
	String message;
	// Message and line are copied out because the handler is gone by the time they are reported,
	// after the includes have been followed.
	int32 line = 0;
	{
		UIDescriptionXmlHandler handler (stream, fileSystem);
		failed = !handler.parse (this);
		message.assign (handler.getErrorMessage ());
		line = handler.getLineNumber ();
		if (!failed)
		{
			// Templates stay unresolved here. They are resolved once at depth 0, after all
			// includes are merged, so a template can build on one that comes from another file.
			loaded = handler.takeDescription (false);
			loaded->setFileSystem (fileSystem, path);
		}
	}

	if (loaded && (UIDescription::options & UIDescription::kFollowIncludes))
	{
		CmArray includes (0, 10);
		includes.ownership = 1;
		loaded->collectIncludes (includes);
		for (int32 i = 0; i < includes.getCount () && !failed; i++)
		{
			auto* include = static_cast<FPath*> (includes.at (i));
			// "sub\b.xml" lies beside the including file; a bare "b.xml" or an
			// absolute path is taken as it is (a bare name from the root).
			FPath* target = nullptr;
			if (!include->getFolder ().isEmpty () && !include->isAbsolute ())
			{
				// The two folders are joined with nothing between them, so the outer one has to
				// end in its own separator: "skins\" and "sub\" give "skins\sub\".
				String folder (path->getFolder ());
				folder.makeWide ();
				folder.append (include->getFolder ());
				target = new FPath (include->getName ().text16 (), folder.text16 (), FPath::kFile);
			}
			else
				target = new FPath (*include);
			UIDescription* included = loadDescriptionFile (fileSystem, target, depth + 1);
			target->release ();
			if (included)
				loaded->merge (included);
			else
				failed = includeFailed = true;
		}
	}

	fileSystem->closeStream (stream);

	// An include that failed has left its own error texts.
	if (!includeFailed)
		setError (message.text8 (), line);

	if (failed)
	{
		// A description exists here when this file parsed but one of its includes failed.
		if (loaded)
			loaded->release ();
		return nullptr;
	}
	if (depth == 0)
		loaded->resolveTemplates ();
	return loaded;
}

// Loads skin.xml from the root of an archive held in a resource. The archive itself serves as the
// file system, so includes are read from it too.
bool UIWizard::loadSkinPackage (PlatformResource* resource)
{
	if (!resource)
		return false;
	FMemoryStream* stream = resource->openStream ();
	if (!stream)
		return false;
	bool result = false;
	auto* archive = new FResourceArchive (stream);
	if (archive->open ())
	{
		FPath path (u"skin.xml", u"", FPath::kFile);
		if (UIDescription* loaded = loadDescriptionFile (archive, &path, 0))
		{
			setDescription (loaded);
			loaded->release ();
			result = true;
		}
	}
	// The archive goes first, as it was opened on the stream. These calls drop only the local
	// references; a loaded description keeps its own to the archive.
	archive->release ();
	stream->release ();
	return result;
}

// Without merge the resource replaces the description and may reset the scheme; with merge it is
// added to what is there. No file system is attached and includes are not followed, and
// reloadDescription refuses a description that has no file system.
bool UIWizard::loadDescriptionResource (PlatformResource* resource, bool merge)
{
	if (!resource)
		return false;
	FMemoryStream* stream = resource->openStream ();
	if (!stream)
		return false;
	if (!merge)
		resetDefaultScheme ();

	UIDescriptionXmlHandler handler (stream, nullptr);
	bool parsed = handler.parse (this);
	if (parsed)
	{
		UIDescription* loaded = handler.takeDescription (true);
		// setDescription adds a reference, so the local one is released. The other two branches
		// hand the local reference on and must not release it.
		if (!merge)
		{
			setDescription (loaded);
			loaded->release ();
		}
		else if (description)
			description->merge (loaded);
		else
			description = loaded;
	}
	setError (handler.getErrorMessage (), handler.getLineNumber ());
	stream->release ();
	return parsed;
}

// Loads the file again from the same file system and path. On failure the old description stays
// and the clients are not told.
bool UIWizard::reloadDescription ()
{
	if (!description || !description->getFileSystem ())
		return false;
	FFileSystem* fileSystem = description->getFileSystem ();
	// Held for the length of the load, and the path is copied below, so that neither depends on
	// the old description staying alive.
	fileSystem->addRef ();
	FPath path (description->getBasePath ());
	UIDescription* loaded = loadDescriptionFile (fileSystem, &path, 0);
	fileSystem->release ();
	if (!loaded)
		return false;
	setDescription (loaded);
	loaded->release ();
	UScheme* scheme = UScheme::getMainScheme ();
	if (scheme && description->hasSchemeContent ())
		scheme->loadFromElement (description->getSchemeSection ());
	// Comes last, so that clients rebuilding their views find both the new description and the
	// reloaded scheme colours.
	notifyClients ();
	return true;
}

void UIWizard::setError (const char8* message, int32 line)
{
	lastError.assign (message ? message : "");
	lastErrorContext.printf ("Line %d", line);
}

void UIWizard::showValidationError ()
{
	String message (u"Skin validation failed: ");
	String error (lastError);
	error.makeWide ();
	String context (lastErrorContext);
	context.makeWide ();
	message.append (error);
	message.append (u"\n");
	message.append (context);
	UAlertController::showAlert (message.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
}

void UIWizard::notifyClients ()
{
	// A client may leave the list while it is told.
	std::vector<UIWizardClient*> list;
	for (int32 i = 0; i < clients.getCount (); i++)
		list.push_back (clients.at (i));
	for (UIWizardClient* client : list)
		client->descriptionChanged ();
}

void UIWizard::sendNotice ()
{
	// Works on a copy of the list for the same reason as notifyClients; a client added during the
	// round is first told in the next one.
	std::vector<UIWizardClient*> list;
	for (int32 i = 0; i < clients.getCount (); i++)
		list.push_back (clients.at (i));
	for (UIWizardClient* client : list)
		client->descriptionNotice ();
}

void UIWizard::addClient (UIWizardClient* client)
{
	if (client)
		clients.add (client);
}

void UIWizard::removeClient (UIWizardClient* client)
{
	clients.remove (client);
}

void UIWizard::detachTemplate (UIDescriptionElement* element)
{
	if (description && element)
		description->getTemplatesSection ()->removeChild (element);
}

UBitmap* UIWizard::getBitmap (const char8* name, bool load)
{
	return description ? description->getBitmap (name, load) : nullptr;
}

//------------------------------------------------------------------------------
// Conditions, words and variables

bool UIWizard::evaluateCondition (const char8* condition, IController* controller)
{
	enum Operator
	{
		kNone,
		kAnd,
		kOr,
		kXor
	};
	// Words are taken strictly from left to right, with no precedence and no brackets. "a OR b AND
	// c" means (a OR b) AND c: with only a defined it gives false, although a alone would satisfy
	// the OR. Operators must be upper case and set off by white space. An empty or null condition
	// is false.
	bool result = false;
	bool negate = false;
	Operator pending = kNone;
	if (!condition)
		return false;

	const char8* p = condition;
	while (*p)
	{
		while (*p && std::isspace (static_cast<unsigned char> (*p)))
			p++;
		const char8* start = p;
		while (*p && !std::isspace (static_cast<unsigned char> (*p)))
			p++;
		String word (start, static_cast<int32> (p - start));
		// White space at the end of the text leaves an empty word; the loop then ends at the
		// terminator.
		if (word.isEmpty ())
			continue;
		if (word == "NOT")
			negate = !negate;
		else if (word == "AND")
			pending = kAnd;
		else if (word == "OR")
			pending = kOr;
		else if (word == "XOR")
			pending = kXor;
		else
		{
			bool value = false;
			if (controller)
			{
				String substituted (substituteVariables (word.text8 (), false));
				value = checkControllerCondition (substituted.text8 (), controller);
			}
			// The controller is asked first, but its "no" is not final: a word defined in the
			// wizard still counts as true.
			if (!value)
			{
				String substituted (substituteVariables (word.text8 (), false));
				value = isWordDefined (substituted.text8 ());
			}
			if (negate)
				value = !value;
			// Two words with no operator between them do not combine; the later one replaces the
			// result, so "a b" equals "b".
			switch (pending)
			{
			case kNone: result = value; break;
			case kAnd: result = result && value; break;
			case kOr: result = result || value; break;
			case kXor: result = result != value; break;
			}
			// NOT and the operator apply to one word only: "NOT a AND b" means (NOT a) AND b. Two
			// NOTs in a row cancel out.
			negate = false;
			pending = kNone;
		}
	}
	return result;
}

bool UIWizard::isWordDefined (const char8* word)
{
	if (!word)
		return false;
	for (int32 i = 0; i < definedWords.getCount (); i++)
		if (*static_cast<CmString*> (definedWords.at (i)) == ConstString (word))
			return true;
	// The platform word.
	return std::strcmp (word, "WINDOWS") == 0;
}

void UIWizard::defineWord (const char8* word)
{
	// Keeping the list free of duplicates lets undefineWord stop at the first match. WINDOWS
	// already counts as defined, so it is never stored and can be neither undefined nor cleared.
	if (!word || isWordDefined (word))
		return;
	definedWords.add (new CmString (word));
}

void UIWizard::undefineWord (const char8* word)
{
	if (!word)
		return;
	for (int32 i = 0; i < definedWords.getCount (); i++)
		if (*static_cast<CmString*> (definedWords.at (i)) == ConstString (word))
		{
			definedWords.removeAt (i);
			return;
		}
}

void UIWizard::clearWords ()
{
	definedWords.removeAll ();
}

// Replaces each variable's name wherever it occurs as plain text: with "$n" set to "3",
// "img$n.png" becomes "img3.png". Variables are taken in list order, so a value may bring in the
// name of a later variable and have it replaced too. The result points into a member that the next
// call overwrites.
const char8* UIWizard::substituteVariables (const char8* text, bool translate)
{
	// With no variables the caller's own pointer comes back. NameSubstitution compares pointers to
	// notice this.
	if (!text || variables.getCount () == 0)
		return text;

	// Copied first: the text may be the buffer itself.
	String buffer (text);
	int32 replacements = 0;
	bool endless = false;
	CmIterator* it = variables.newIterator ();
	while (!it->done () && !endless)
	{
		auto* variable = static_cast<UIWizardVariable*> (it->next ());
		if (!variable || !variable->name || !*variable->name)
			continue;
		ConstString name (variable->name);
		String value;
		variable->getText (value);
		if (translate)
		{
			value.makeWide (65001);
			String translated (FTranslationTable::lookup (value.text16 ()));
			translated.makeNarrow (65001);
			value.assign (translated);
		}
		value.makeNarrow (65001);
		// A value that holds its own name would bring it back for ever.
		bool selfReferring = value.findNext (0, name) >= 0;
		// The search restarts at the beginning after every replacement, so names that only arise
		// from inserted text are found as well.
		for (int32 at = buffer.findNext (0, name); at >= 0; at = buffer.findNext (0, name))
		{
			// A self-referring value is not inserted even once. The replacement count runs across
			// all variables, and the length is checked as it would be afterwards: 10 characters, a
			// name of 2 and a value of 5 give 13. Reaching a limit also ends the work on the
			// remaining variables.
			if (selfReferring || ++replacements > kMaxReplacements
			    || buffer.length () - name.length () + value.length () > kMaxSubstitutedLength)
			{
				endless = true;
				break;
			}
			buffer.replace (static_cast<uint32> (at), name.length (), value);
		}
	}
	delete it;
	substitution.assign (buffer);
	return substitution.text8 ();
}

// "a/b/ready" asks the controller for "a", that one for "b", and checks "ready" there. A word
// without a slash goes to the controller itself. A missing controller on the way, or nothing after
// the last slash, gives false.
bool UIWizard::checkControllerCondition (const char8* word, IController* controller)
{
	if (!word || !controller)
		return false;
	if (!std::strchr (word, '/'))
		return controller->checkCondition (word);
	std::vector<String> parts = splitAtSlashes (word);
	if (parts.back ().isEmpty ())
		return false;
	IController* target = followControllers (parts, controller);
	return target && target->checkCondition (parts.back ().text8 ());
}

// Makes a variable visible to substitution for as long as the scope lives. The destructor pops
// whatever is last in the list, so scopes have to end in the reverse order of their creation.
UIWizard::VariableScope::VariableScope (UIWizard& wizard, const char8* name, const char8* value) : wizard (wizard)
{
	CmVariant text;
	text.setText8 (value, true);
	wizard.variables.push (new UIWizardVariable (name, text));
}

UIWizard::VariableScope::~VariableScope ()
{
	if (CmObject* variable = wizard.variables.pop ())
		variable->release ();
}

//------------------------------------------------------------------------------
// Schemes

UScheme* UIWizard::findScheme (const char8* name)
{
	if (!name || !*name)
		return nullptr;
	// Registered schemes come first, so one registered as "main" or "dialog" hides the built-in
	// scheme of that name.
	if (UScheme* registered = USchemeClass::find (name))
		return registered;
	if (std::strcmp (name, "main") == 0)
		return UScheme::getMainScheme ();
	if (std::strcmp (name, "dialog") == 0)
		return UScheme::getDialogScheme ();
	return nullptr;
}

UScheme* UIWizard::getCurrentScheme ()
{
	return UScheme::currentOrDefault ();
}

// This changes the scheme as well as reading it: the named colour gets the new hue and is written
// back. A null scheme means the main one.
const UColor& UIWizard::getSchemeColor (const char8* name, int32 hue, UScheme* scheme)
{
	// Static because a reference is returned. The next successful call overwrites it, so a caller
	// that needs the colour for longer must copy it.
	static UColor answer;
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	if (!scheme || !name)
		return answer;
	int32 index = UScheme::getColorNameIndex (name);
	UColor color;
	if (index >= 0)
		color = scheme->getStandardColor (index);
	else if (!scheme->findSkinColor (name, color))
		return answer;

	color.setHue (hue);
	// Written back the way it was found, by index for a standard colour and by name for a skin
	// colour, and then stored in the description under the same name.
	if (index >= 0)
		scheme->setColor (index, color, 0);
	else
		scheme->setSkinColor (name, color, 0);
	getDescription ()->setColor (name, color);
	answer = color;
	return answer;
}

//------------------------------------------------------------------------------
// Values and colours of built views

CmObject* UIWizard::findValue (const char8* name, IController* controller)
{
	if (!name || !*name)
		return nullptr;
	// Copied out of the shared buffer, since the lookups below may run further substitutions.
	String substituted (substituteVariables (name, false));
	const char8* key = substituted.text8 ();

	// The first source with an answer wins: a controller path, the define table, the controller by
	// the whole key, then the preferences. For a plain name without a slash the define table
	// therefore goes before the controller.
	CmObject* found = findControllerObject (key, controller);
	if (!found)
	{
		if (UValueDefineTable* table = UValueDefineTable::instance (true))
			found = static_cast<CmObject*> (table->findValue (key, controller));
	}
	if (!found && controller)
		found = controller->getObject (key);
	if (!found)
	{
		if (GPreferenceValueAccessor* accessor = GPreferenceValueAccessor::instance (true))
			found = static_cast<CmObject*> (accessor->getValue (key));
	}
	// The sources return objects without a reference for the caller; one is added here, so the
	// caller must release the result whichever source it came from.
	if (found)
		found->addRef ();
	return found;
}

CmObject* UIWizard::findControllerObject (const char8* path, IController* controller)
{
	if (!path || !controller || !std::strchr (path, '/'))
		return nullptr;
	std::vector<String> parts = splitAtSlashes (path);
	IController* target = followControllers (parts, controller);
	return target ? target->getObject (parts.back ().text8 ()) : nullptr;
}

bool UIWizard::resolveColor (const char8* text, UColor& color)
{
	if (!text)
		return false;
	String substituted (substituteVariables (text, false));
	const char8* key = substituted.text8 ();
	// A text that parses as a colour wins over names; after that a standard colour name goes
	// before a skin colour of the same name.
	if (color.parseString (key))
		return true;
	// Always the default scheme, whatever scheme a template installed.
	UScheme* scheme = UScheme::getMainScheme ();
	if (!scheme)
		return false;
	int32 index = UScheme::getColorNameIndex (key);
	if (index >= 0)
	{
		color = scheme->getStandardColor (index);
		return true;
	}
	return scheme->findSkinColor (key, color);
}

// Gives the element its substituted name for the length of a scope and puts the original back at
// the end, so the stored description keeps its variable names for the next build. The element must
// outlive the scope; a null element makes both ends do nothing.
UIWizard::NameSubstitution::NameSubstitution (UIWizard& wizard, UIDescriptionElement* element)
: element (element), savedName (element ? element->getName () : String ())
{
	if (!element)
		return;
	const char8* substituted = wizard.substituteVariables (savedName.text8 (), false);
	if (substituted != savedName.text8 ())
		element->setName (substituted);
}

UIWizard::NameSubstitution::~NameSubstitution ()
{
	if (element)
		element->setName (savedName.text8 ());
}
