/*
 * Follows the mouse over the program's windows and shows a tip for the view beneath it: a plain
 * text through the platform window, or a popup with title, brief text and link taken from a table
 * loaded from "tipex.xml". Mouse and window events lead to updateTip, which picks the view and its
 * tip; showTipExPopup then builds the popup, at once or from onTimer after a delay. The handler
 * keeps one current view, text and table item; hideTip ends the tip and can forget them. A view is
 * tied to a table entry by its tooltip identifier, which assignTipExId derives when the view has
 * none.
 */
#include "gui/views/utooltip.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/fwidechar.h"
#include "base/xmlhandler.h"
#include "base/xmlparser2.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/iplatformwindow.h"
#include "gui/app/languagetable.h"
#include "gui/app/ubaseview.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uvalue.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/app/zlmrclipboard.h"
#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/languagesettings.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <new>
#include <string>

MetaClass UTipExItem::metaClass ("UTipExItem", &createFObject<UTipExItem>, nullptr, &CmObject::metaClass);
MetaClass UTipExController::metaClass ("UTipExController", nullptr, nullptr, &UValueContainer::metaClass);

// The first handler constructed stays the shared one until it is destroyed; a link clicked in a
// popup is opened through it.
UToolTipHandler* UToolTipHandler::instance = nullptr;

namespace tooltip {

// While this is false, assignTipExId refuses even a view that has an identifier, so the filter
// accepts views by their plain tooltip alone.
bool tipExEnabled = false;

// The attribute under which findTipExItem keeps a view's table entry.
constexpr const char8* kItemKey = "TipExItem";
constexpr const char8* kViewNameKey = "ViewName";
// The presence of this attribute counts, not its value.
constexpr const char8* kNoAutoAssignKey = "NoTipExAutoAssign";
constexpr int32 kPopupWindowKind = 3;
constexpr uint32 kPopupWindowFlag = 0x8000;

// Used when the view builder has no template "TipExView".
const char8 kTipExDescription[] =
    "<skin>"
    "<template name=\"TipExTitleAndExpansion\">"
    " <rowcol style=\"horizontal|equalsize\" spacing=\"4,0,4,0\">"
    "  <control class=\"ExpansionBox\" name=\"expand\" size=\"0,0,15,15\" boxStyle=\"transparent\" penCol=\"black\"/>"
    "  <textview name=\"title\" size=\"0,0,10,20\" maxwidth=\"400\" style=\"auto-size\" just=\"left\"/>"
    " </rowcol>"
    "</template>"
    "<template name=\"TipExExtendedView\">"
    " <rowcol style=\"vertical\" spacing=\"4,1,4,0\">"
    "  <variant condition=\"hasBrief\">"
    "   <textview name=\"brief\" size=\"0,0,200,20\" maxwidth=\"400\" style=\"auto-size\" just=\"left top\"/>"
    "  </variant>"
    "  <variant condition=\"hasLink\">"
    "   <button name=\"link\" title=\"More...\" size=\"0,0,100,scheme.buttonheight\" style=\"push\"/>"
    "  </variant>"
    " </rowcol>"
    "</template>"
    "<template name=\"TipExView\" attach=\"all\" background=\"tooltipback\" sizelimit=\"1,1,10000,10000\">"
    " <variant condition=\"hasTitle\">"
    "  <variant condition=\"hasBrief OR hasLink\">"
    "   <extensible name=\"expand\" attach=\"all\" style=\"bottom|resize|no-defsize\""
    "    base=\"TipExTitleAndExpansion\" extension=\"TipExExtendedView\"/>"
    "  </variant>"
    "  <variant condition=\"NOT hasBrief AND NOT hasLink\">"
    "   <rowcol style=\"horizontal\" spacing=\"3,2,3,2\" attach=\"all\">"
    "    <textview name=\"title\" size=\"0,0,0,0\" maxwidth=\"400\" style=\"auto-size\" just=\"center\"/>"
    "   </rowcol>"
    "  </variant>"
    " </variant>"
    " <variant condition=\"NOT hasTitle\">"
    "  <view name=\"TipExExtendedView\" attach=\"all\"/>"
    " </variant>"
    "</template>"
    "</skin>";

// The private builder of the inline description, made once.
UIWizard* privateBuilder = nullptr;

bool releasePrivateBuilder ()
{
	if (privateBuilder)
	{
		privateBuilder->release ();
		privateBuilder = nullptr;
	}
	return true;
}

OneTimeProcedure privateBuilderExit (false, &releasePrivateBuilder, "UToolTipHandler", 50);

// The callers go on to read or join the text as 16-bit characters, so a narrow one is converted
// first.
void widen (String& text)
{
	if (!text.isWideString ())
		text.makeWide ();
}

// "CLICK" with everything from "[Mouse]" on removed from its translation.
void clickWord (String& word)
{
	word.assign (FTranslationTable::lookup (u"Click[Mouse]"));
	widen (word);
	// A negative index means the mark is missing and the word stays whole. "Klick[Mouse]" gives 5,
	// which leaves "Klick".
	int32 mark = word.findNext (0, ConstString (u"[Mouse]"));
	if (mark >= 0)
		word.remove (uint32 (mark));
}

// The class name of a controller, or empty for one that is no framework object.
void classNameOf (IController* controller, String& name)
{
	name.assign ("");
	FObject* object = nullptr;
	if (controller && controller->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) == kResultOk &&
	    object)
	{
		name.assign (object->className ());
		// queryInterface handed out a reference, which is given back once the name has been taken.
		object->release ();
	}
}

// The nearest controller walking up from the view: a base view's, or a window's.
IController* controllerAbove (UView* view)
{
	// The view itself is tested first, and a base view or window without a controller does not end
	// the walk. No reference is added here; assignTipExId adds its own.
	for (UView* v = view; v; v = v->getParent ())
	{
		if (v->isKindOf ("UBaseView"))
			if (IController* c = static_cast<UBaseView*> (v)->getController ())
				return c;
		if (v->isKindOf ("UWindow"))
			if (IController* c = static_cast<UWindow*> (v)->getController ())
				return c;
	}
	return nullptr;
}

// Builds "category/name", such as "File/Open" for category "File" and name "Open". When either
// part is empty the result is false and id is left as it was.
bool commandIdentifier (UView* view, String& id)
{
	FString category, name;
	if (!view->getCommand (category, name) || category.isEmpty () || name.isEmpty ())
		return false;
	id.assign (category);
	id.append ("/");
	id.append (name);
	return true;
}

// Views that have, or can be given, an extended identifier, or a plain tooltip.
class TipViewFilter: public ViewFilter
{
public:
	// With plainToo a view that has nothing but a plain tooltip is accepted as well. updateTip
	// asks for that, the spy does not.
	explicit TipViewFilter (bool plainToo) : plainToo (plainToo) {}
	bool acceptView (UView* view) override
	{
		// The edit view that has the focus gets no tip, even when it has an identifier.
		if (gDesktop && view == gDesktop->getFocusedEditView ())
			return false;
		// This call can store an identifier or a "no assignment" mark in the view, so a mere
		// search with this filter may change the views it tests.
		if (UToolTipHandler::assignTipExId (view))
			return true;
		return plainToo && view->hasTooltip ();
	}

private:
	bool plainToo;
};

// Reads "tipex.xml" into the table.
class UTipExXmlHandler: public XmlHandler
{
public:
	// The table is filled in place through a reference, so it must outlive the handler.
	explicit UTipExXmlHandler (CmHashTable& table) : table (table) {}
	// An entry is still held here when parsing stopped before its end tag.
	~UTipExXmlHandler () override
	{
		if (entry)
			entry->release ();
	}

	// A "tip" opens an entry, and "title", "brief" and "link" inside it switch the collecting of
	// text on. A "link" outside a tip makes an entry of its own. Each start tag drops the text
	// gathered so far, so text in front of an inner element is lost.
	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override
	{
		text.clear ();
		collecting = false;
		const char8* id = attributeOf (attributes, "ID");
		if (std::strcmp (name, "tip") == 0)
		{
			if (entry)
			{
				// A tip inside a tip is not a table.
				parser->stop ();
				return;
			}
			// A tip without "ID" makes no entry, and its title and brief are then passed over.
			if (id)
				entry = new (std::nothrow) UTipExItem (id);
		}
		else if (std::strcmp (name, "title") == 0 || std::strcmp (name, "brief") == 0)
			collecting = entry != nullptr;
		else if (std::strcmp (name, "link") == 0)
		{
			// Such an entry ends with the link's own end tag instead of a tip's; kLinkOnly tells
			// endElement so.
			if (!entry && id)
			{
				entry = new (std::nothrow) UTipExItem (id);
				if (entry)
					entry->flags |= UTipExItem::kLinkOnly;
			}
			collecting = entry != nullptr;
		}
		else if (std::strcmp (name, "dynamic") == 0 && entry)
		{
			// The word may stand anywhere in the style. The flag makes setupValues add the key
			// text of the view's command to the title.
			const char8* style = attributeOf (attributes, "style");
			if (style && std::strstr (style, "keyCode"))
				entry->flags |= UTipExItem::kKeyCodeTitle;
		}
	}

	void endElement (IXmlParser2*, const char8* name) override
	{
		if (!entry)
			return;
		// The table is UTF-8 whatever the system code page.
		String value;
		value.assignUTF8 (text.c_str ());
		value.trim ();
		if (std::strcmp (name, "title") == 0)
			entry->title.assign (value);
		else if (std::strcmp (name, "brief") == 0)
			entry->brief.assign (value);
		else if (std::strcmp (name, "link") == 0)
		{
			entry->link.assign (value);
			if (entry->flags & UTipExItem::kLinkOnly)
			{
				// A lone link enters the table only when it has text; otherwise its entry is
				// released. A "tip" is added at its end tag whatever texts it has.
				if (!value.isEmpty ())
					table.add (entry);
				else
					entry->release ();
				entry = nullptr;
			}
		}
		else if (std::strcmp (name, "tip") == 0)
		{
			// Once added, the entry is no longer the handler's to release, so the pointer must be
			// cleared or the destructor would release it again.
			table.add (entry);
			entry = nullptr;
		}
		collecting = false;
		text.clear ();
	}

	void characterData (IXmlParser2*, const char8* data, int32 length) override
	{
		// One text can arrive in several pieces, each given by its length, so the pieces are
		// joined here and converted only at the end tag.
		if (collecting && data && length > 0)
			text.append (data, size_t (length));
	}

private:
	// The list alternates names and values and ends with a null name. A null list or an absent
	// attribute gives null.
	static const char8* attributeOf (const char8** attributes, const char8* name)
	{
		for (int32 i = 0; attributes && attributes[i]; i += 2)
			if (std::strcmp (attributes[i], name) == 0)
				return attributes[i + 1];
		return nullptr;
	}

	CmHashTable& table;
	// The entry being read, held by the handler until it is added or released; null between
	// entries.
	UTipExItem* entry = nullptr;
	std::string text;
	// True while the characters belong to a title, brief or link of the entry.
	bool collecting = false;
};

// Takes the parser's error text.
class ErrorText: public IStringResult
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		if (obj)
			*obj = nullptr;
		return kNoInterface;
	}
	// References are not counted because loadTipEx keeps the object on its stack while the parser
	// writes into it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	void setText (const char8* value) override { text = value ? value : ""; }
	std::string text;
};

bool folderExists (const FNPath& folder)
{
	// The path comes in as const, so exists is handed a copy. Without a file system no folder
	// exists.
	FNPath copy (folder);
	return nativeFileSystem && nativeFileSystem->exists (&copy);
}

} // namespace tooltip

//------------------------------------------------------------------------------
// UTipExItem
//------------------------------------------------------------------------------
UTipExItem::UTipExItem (const char8* newId)
{
	// A null identifier becomes an empty one. It is made wide because hash reads it as 16-bit
	// text.
	id.assign (newId ? newId : "");
	id.makeWide ();
}

UTipExItem::UTipExItem (const UTipExItem& other)
: CmObject (), id (other.id), title (other.title), brief (other.brief), link (other.link), flags (other.flags)
{
}

UTipExItem::~UTipExItem () = default;

CmObject* UTipExItem::clone ()
{
	return new (std::nothrow) UTipExItem (*this);
}

// The identifier alone decides here, in compare and in hash. The three must agree, because
// findTipExItem searches the table with an item that has nothing but its identifier.
bool UTipExItem::isEqual (CmObject* other)
{
	return other && other->isKindOf ("UTipExItem") && id == static_cast<UTipExItem*> (other)->id;
}

// An item counts as greater than null or an object of another class.
int32 UTipExItem::compare (CmObject* other)
{
	if (!other || !other->isKindOf ("UTipExItem"))
		return 1;
	return id.compare (static_cast<UTipExItem*> (other)->id);
}

uint32 UTipExItem::hash (uint32 size)
{
	return ConstString::hash (id.text16 (), size);
}

//------------------------------------------------------------------------------
// UTipExController
//------------------------------------------------------------------------------
UTipExController::UTipExController (UTipExItem* newItem) : item (newItem)
{
	// hideTip releases the handler's item while this controller may still exist, so the controller
	// keeps a reference of its own for openLink.
	if (item)
		item->addRef ();
}

UTipExController::~UTipExController ()
{
	// The controller withdraws from its values before it goes; a value that outlasts it would
	// otherwise notify a destroyed object.
	for (int32 i = 0; i < countValues (); i++)
		if (UValue* value = getValueAt (i))
			value->removeDependent (this);
	if (item)
		item->release ();
}

// Makes a value for each text the item has and sets the flags that testCondition answers from. It
// must therefore run before the template is built, or the variants would be chosen as if there
// were no texts. Only a missing item gives false.
bool UTipExController::setupValues (UView* view)
{
	if (!item)
		return false;
	if (!item->title.isEmpty ())
	{
		String title (item->title);
		tooltip::widen (title);
		FString category, name;
		// For a view with a command the title "Save" and the key text "Ctrl+S" give "Save Ctrl+S".
		// Without a view, command or key text the title stays as it is.
		if ((item->flags & UTipExItem::kKeyCodeTitle) && view && view->getCommand (category, name))
			if (GCommandManager* manager = GCommandManager::instance ())
			{
				String keys;
				if (manager->getKeyText (category.text8 (), name.text8 (), keys))
				{
					tooltip::widen (keys);
					title.append (u" ");
					title.append (keys);
				}
			}
		addStringValue (nullptr, 0, "title")->setText (title.text16 ());
		flags |= kHasTitle;
	}
	if (!item->brief.isEmpty ())
	{
		String brief (item->brief);
		tooltip::widen (brief);
		addStringValue (nullptr, 0, "brief")->setText (brief.text16 ());
		flags |= kHasBrief;
	}
	if (!item->link.isEmpty ())
	{
		// This value carries no text: it stands for the button, and the controller becomes its
		// dependent so that objectChanged hears of a click.
		UValue* link = addPlainValue (nullptr, kLinkTag, "link");
		link->addDependent (this);
		flags |= kHasLink;
	}
	// Expanding needs a title that stays visible and something to unfold beneath it. A title alone
	// gets no box, nor does a brief text without a title.
	if ((flags & kHasTitle) && (flags & (kHasBrief | kHasLink)))
	{
		addPlainValue (nullptr, kExpandTag, "expand");
		flags |= kHasExpansionBox;
	}
	return true;
}

// The values made by setupValues are found first, under names such as "title"; anything else goes
// to the container.
CmObject* UTipExController::getObject (const char8* name)
{
	if (UValue* value = getValue (name))
		return value;
	return UValueContainer::getObject (name);
}

// Decides the "condition" variants of the template from the flags. Null is false, and names not
// handled here go to the container.
bool UTipExController::testCondition (const char8* name)
{
	if (!name)
		return false;
	if (std::strcmp (name, "hasTitle") == 0)
		return (flags & kHasTitle) != 0;
	if (std::strcmp (name, "hasBrief") == 0)
		return (flags & kHasBrief) != 0;
	if (std::strcmp (name, "hasLink") == 0)
		return (flags & kHasLink) != 0;
	if (std::strcmp (name, "hasExansionBox") == 0)
		return (flags & kHasExpansionBox) != 0;
	return UValueContainer::testCondition (name);
}

// Only a change of the link value to something other than 0 opens the link, so its return to 0
// does not open it a second time.
void UTipExController::objectChanged (CmObject* object, int32 message)
{
	UValue* link = findValue (kLinkTag);
	if (link && object == static_cast<CmObject*> (link) && message == UValue::kChanged && link->getIntValue () != 0)
		if (UToolTipHandler::instance)
			UToolTipHandler::instance->openLink (item);
}

//------------------------------------------------------------------------------
// UToolTipHandler: set-up and the table
//------------------------------------------------------------------------------
UToolTipHandler::UToolTipHandler ()
{
	items.ownership = 1;
	UEventHandlerRegistry::addHandler (this);
	if (!instance)
		instance = this;
}

UToolTipHandler::~UToolTipHandler ()
{
	// setEnabled (false) has already taken the handler out of the registry, so this is left to do
	// only while it is enabled.
	if (enabled)
		UEventHandlerRegistry::removeHandler (this);
	// The timer was created with this handler as its target and must stop before the handler is
	// gone.
	releaseTimer ();
	items.removeAll ();
	if (currentItem)
		currentItem->release ();
	if (instance == this)
		instance = nullptr;
}

void UToolTipHandler::setEnabled (bool state)
{
	// An unchanged state ends here, which keeps the handler from being registered or removed
	// twice.
	if (state == enabled)
		return;
	enabled = state;
	if (!state)
	{
		// The tip is hidden first: once removed from the registry, the handler hears no event that
		// would take it down.
		hideTip (true);
		UEventHandlerRegistry::removeHandler (this);
	}
	else
		UEventHandlerRegistry::addHandler (this);
}

void UToolTipHandler::emptyTable ()
{
	items.removeAll ();
}

// Loads the table from the subfolder of the user interface language, or else from that of language
// 0. If neither exists, the former table stays in use. Once a folder is found the table is
// replaced, and it ends up empty when the file cannot be opened or parsed. A parse error is shown
// to the user, a file that does not open only gives false.
bool UToolTipHandler::loadTipEx (const FNPath& folder)
{
	if (!tooltip::folderExists (folder))
		return false;
	int32 language = 0;
	if (LanguageSettings* settings = LanguageSettings::instance ())
		language = settings->getUILanguageIndex ();
	// A language without a code uses the folder "us".
	String code (getLanguageCode (language) ? getLanguageCode (language) : "us");
	code.makeWide ();
	FNPath chosen (code.text16 (), folder, FPath::kFolder);
	if (!tooltip::folderExists (chosen))
	{
		// Language 0 is itself the fallback, so there is nothing left to try.
		if (language == 0)
			return false;
		String fallback (getLanguageCode (0));
		fallback.makeWide ();
		chosen = FNPath (fallback.text16 (), folder, FPath::kFolder);
		if (!tooltip::folderExists (chosen))
			return false;
	}

	emptyTable ();
	String full;
	chosen.getFullPath (full);
	tooltip::widen (full);
	// Addresses use forward slashes, and openLink appends the link directly, so the folder must
	// end in one: "C:\Help\en" becomes "C:/Help/en/" behind the file prefix.
	full.replaceAll (u"\\", u"/");
	baseUrl.assign (u"file:///");
	baseUrl.append (full);
	if (!baseUrl.isEmpty () && baseUrl.text16 ()[baseUrl.length () - 1] != u'/')
		baseUrl.append (u"/");

	FNPath file (u"tipex.xml", chosen, FPath::kFile);
	FStream* stream = nativeFileSystem ? nativeFileSystem->openStream (&file, 5, nullptr) : nullptr;
	bool ok = false;
	std::string error;
	if (stream)
	{
		auto* handler = new (std::nothrow) tooltip::UTipExXmlHandler (items);
		auto* parser = handler ? new (std::nothrow) FXmlParser2 (handler, "UTF-8") : nullptr;
		if (parser)
		{
			ok = parser->parse (stream);
			if (!ok)
			{
				// The error text has to be fetched while the parser still exists.
				tooltip::ErrorText text;
				parser->getErrorText (&text);
				error = text.text;
			}
			parser->release ();
		}
		// The handler goes after the parser that was given it, and its destructor drops an
		// unfinished entry.
		if (handler)
			handler->release ();
		stream->release ();
		if (!ok)
		{
			String message;
			file.getFullPath (message);
			tooltip::widen (message);
			message.append (u":\n");
			String reason (error.c_str ());
			reason.makeWide ();
			message.append (reason);
			showLoadError (message);
		}
	}
	// Entries read before an error are not kept. With the base address empty as well, openLink
	// does nothing.
	if (!ok)
	{
		emptyTable ();
		baseUrl.assign (u"");
	}
	return ok;
}

// Finds the table entry for the view's identifier and keeps a hit in the view's attributes, so
// that the next mouse move needs no search. A miss is not remembered. No reference is added for
// the caller; updateTip takes its own.
UTipExItem* UToolTipHandler::findTipExItem (UView* view)
{
	const char8* id = view ? view->getTooltipId () : nullptr;
	if (!id || !*id)
		return nullptr;
	if (FSortedAttributeTable* attributes = view->getAttributes ())
		if (CmObject* cached = attributes->getObjectOfClass (tooltip::kItemKey, "UTipExItem"))
			return static_cast<UTipExItem*> (cached);
	UTipExItem probe (id);
	CmObject* found = items.find (&probe);
	if (found)
		view->useAttributes ().setObject (tooltip::kItemKey, found, 2);
	return static_cast<UTipExItem*> (found);
}

//------------------------------------------------------------------------------
// Automatic identifiers and hint texts
//------------------------------------------------------------------------------
void UToolTipHandler::setTipExEnabled (bool state)
{
	tooltip::tipExEnabled = state;
}

bool UToolTipHandler::isTipExEnabled ()
{
	return tooltip::tipExEnabled;
}

// The name serves assignTipExId when the controller names no value. It is dropped while
// identifiers are disabled, so setTipExEnabled has to come before the views are named.
void UToolTipHandler::setTipExViewName (UView* view, const char8* name)
{
	if (view && tooltip::tipExEnabled && name && *name)
		view->useAttributes ().setString8 (tooltip::kViewNameKey, name, false);
}

// assignTipExId also marks a view this way when it finds nothing, so that later searches give up
// on it early.
void UToolTipHandler::setNoTipExAutoAssign (UView* view)
{
	if (view)
		view->useAttributes ().setInt (tooltip::kNoAutoAssignKey, 1);
}

// Gives the view an identifier if it has none and tells whether it has one. An interactive control
// or text display takes it from its controller as class and value, or from its command; other
// views have only the command. Failure is remembered in the view, so a command it gains later is
// not picked up.
bool UToolTipHandler::assignTipExId (UView* view)
{
	if (!tooltip::tipExEnabled || !view)
		return false;
	// An identifier set by hand comes before the mark that forbids automatic ones.
	if (const char8* id = view->getTooltipId (); id && *id)
		return true;
	if (FSortedAttributeTable* attributes = view->getAttributes ())
		if (attributes->find (tooltip::kNoAutoAssignKey))
			return false;

	String id;
	IController* controller = nullptr;
	UValue* value = nullptr;
	if (view->isKindOf ("UControl") &&
	    (static_cast<UControl*> (view)->isInteractive () || view->isKindOf ("UTextDisplay")))
	{
		UControl* control = static_cast<UControl*> (view);
		value = control->getValue ();
		FUnknown* owner = value ? value->getOwner () : nullptr;
		// The owner of the value is the preferred source. Only without an owner is the command
		// tried, and then a controller further up. An owner that is no controller leaves this
		// null, and the command is tried at the end.
		if (owner)
			owner->queryInterface (IController::iid, reinterpret_cast<void**> (&controller));
		else if (tooltip::commandIdentifier (view, id))
		{
			id.makeNarrow ();
			view->setTooltipId (id.text8 ());
			return true;
		}
		else if ((controller = tooltip::controllerAbove (view)) != nullptr)
			controller->addRef ();
	}

	bool assigned = false;
	if (controller)
	{
		String valuePart;
		// The controller answers in the message itself, under "String". Without an answer the name
		// given by setTipExViewName is used.
		FMessage valueQuery ("Get Value ID");
		valueQuery.setObject ("Value", value, false);
		controller->notify (&valueQuery);
		if (const char16* answer = valueQuery.getString ("String"))
			valuePart.assign (answer);
		if (valuePart.isEmpty ())
			if (FSortedAttributeTable* attributes = view->getAttributes ())
				if (const char8* name = attributes->getString8 (tooltip::kViewNameKey))
					valuePart.assign (name);
		tooltip::widen (valuePart);
		// A name shorter than two characters makes no identifier here; the view's command is tried
		// instead.
		if (valuePart.length () >= 2)
		{
			String classPart;
			FMessage classQuery ("Get Class ID");
			controller->notify (&classQuery);
			if (const char16* answer = classQuery.getString ("String"))
				classPart.assign (answer);
			tooltip::widen (classPart);
			if (classPart.isEmpty ())
			{
				tooltip::classNameOf (controller, classPart);
				tooltip::widen (classPart);
				// These words are removed wherever they occur: "UTrackListController" becomes
				// "UTrackList", from which the step below makes "TrackList".
				for (const char16* word : {u"Controller", u"Zelmorith:", u"ZlMedia:"})
					classPart.replaceAll (word, u"");
				classPart.trim ();
				// "UTrackList" loses its class prefix.
				auto isUpper = [] (char16 c) { return ConstString::toLower (c) != c; };
				// Both of the first two characters must be capitals, so "Track" keeps its "T". A
				// character counts as a capital when toLower changes it, which leaves out digits.
				if (classPart.length () >= 2 && isUpper (classPart.text16 ()[0]) && isUpper (classPart.text16 ()[1]))
					classPart.remove (0, 1);
			}
			// The name of the common base class would not tell one controller from another, so it
			// makes no identifier. An empty class part is accepted.
			if (!(classPart == String (u"CmObject")))
			{
				valuePart.toUpper (0);
				// "TrackList" and "VOLUME" give "TrackList/VOLUME"; without a class part "VOLUME"
				// stands alone.
				id.assign (classPart);
				if (!classPart.isEmpty ())
					id.append (u"/");
				id.append (valuePart);
				String narrow (id);
				narrow.makeNarrow ();
				view->setTooltipId (narrow.text8 ());
				assigned = true;
			}
		}
		// Both ways to the controller left a reference to give back: the one from queryInterface,
		// or the one added after controllerAbove.
		controller->release ();
	}
	if (assigned)
		return true;
	if (tooltip::commandIdentifier (view, id))
	{
		String narrow (id);
		narrow.makeNarrow ();
		view->setTooltipId (narrow.text8 ());
		return true;
	}
	setNoTipExAutoAssign (view);
	return false;
}

// Rewrites the first bracketed hint with the key names in use: "Cut [CTRL+X]" becomes "Cut
// <Strg+X>" where the modifier's text is "Strg". The result is false, with the text at most made
// wide, when there is no pair of brackets or no known word between them.
bool UToolTipHandler::formatShortcutText (String& text)
{
	tooltip::widen (text);
	int32 open = text.findNext (0, u'[');
	int32 close = open >= 0 ? text.findNext (open + 1, u']') : -1;
	if (open < 0 || close < 0)
		return false;
	String hint;
	hint.makeWide ();
	// In "Cut [CTRL+X]" the brackets are at 4 and 11, so 11 - 4 - 1 = 6 characters are taken,
	// starting at 5.
	hint.append (text.text16 () + open + 1, close - open - 1);
	// Stays false for brackets that hold no key, so "Gain [dB]" keeps them.
	bool replaced = false;
	auto replaceWord = [&] (const char16* word, const String& by) {
		if (hint.replaceAll (word, by.text16 (), false) > 0)
			replaced = true;
	};
	String alt (UController::getModifierText (2)), shift (UController::getModifierText (1)),
	    ctrl (UController::getModifierText (4)), click;
	alt.makeWide ();
	shift.makeWide ();
	ctrl.makeWide ();
	tooltip::clickWord (click);
	replaceWord (u"ALT", alt);
	replaceWord (u"SHIFT", shift);
	replaceWord (u"CTRL", ctrl);
	replaceWord (u"CLICK", click);
	if (!replaced)
		return false;
	String result;
	result.makeWide ();
	result.append (text.text16 (), open);
	result.append (u"<");
	result.append (hint);
	result.append (u">");
	result.append (text.text16 () + close + 1);
	text.assign (result);
	return true;
}

//------------------------------------------------------------------------------
// Following the mouse
//------------------------------------------------------------------------------
bool UToolTipHandler::getMouseInWindow (UWindow* window, UPoint& where)
{
	return window && window->getMousePosition (where);
}

bool UToolTipHandler::getMouseOnScreen (UPoint& where)
{
	POINT p {};
	if (!GetCursorPos (&p))
		return false;
	where = UPoint (p.x, p.y);
	return true;
}

Timer* UToolTipHandler::startTimer (int32 milliseconds)
{
	return Timer::create (this, uint32 (milliseconds));
}

void UToolTipHandler::showLoadError (const String& message)
{
	UAlertController::showAlert (message.text16 (), UAlertController::kWarning, nullptr, nullptr, nullptr, nullptr);
}

void UToolTipHandler::releaseTimer ()
{
	if (timer)
	{
		// The member is cleared before the timer is stopped, so a late call of onTimer finds no
		// match and is ignored.
		Timer* old = timer;
		timer = nullptr;
		old->stop ();
		old->release ();
	}
}

// True while the mouse is inside the open popup or within kPopupTolerance of it. updateTip and
// onMouseExit then leave the popup alone, so the user can cross the gap to its link or expansion
// box. A link-only tip has no such margin.
bool UToolTipHandler::nearPopup ()
{
	if (!popup)
		return false;
	if (currentItem && (currentItem->flags & UTipExItem::kLinkOnly))
		return false;
	UPoint mouse;
	if (!getMouseOnScreen (mouse))
		return false;
	Rect area = popup->getFrame ().rect;
	area = Rect (area.left - kPopupTolerance, area.top - kPopupTolerance, area.right + kPopupTolerance,
	             area.bottom + kPopupTolerance);
	return area.pointInside (mouse.point);
}

// Finds the view under the mouse and replaces the tip when the view, its table item or its text
// has changed. A table item comes before a plain tooltip.
void UToolTipHandler::updateTip (UWindow* window, const UPoint& where)
{
	if (!enabled || !window || window == static_cast<UWindow*> (popup))
		return;
	if (nearPopup ())
		return;
	tooltip::TipViewFilter filter (true);
	UView* view = window->findViewAt (where, true, &filter);
	UTipExItem* item = nullptr;
	String text;
	if (view)
	{
		item = findTipExItem (view);
		if (!item)
		{
			// The plain text is asked for at a position inside the view, so one view may answer
			// differently from place to place. An empty answer counts as no view at all.
			FString plain;
			UPoint local (where);
			view->windowToLocal (local);
			view->getTooltip (plain, local);
			text.assign (plain);
			tooltip::widen (text);
			if (text.isEmpty ())
				view = nullptr;
			else
				formatShortcutText (text);
		}
	}
	// This runs on mouse moves, so without the test the tip would be taken down and its delay
	// started again with each one.
	if (view == currentView && item == currentItem && text == currentText)
		return;
	// Noted before hideTip closes the popup: when one was open, the next view's popup appears
	// without a delay.
	const bool popupWasOpen = popup != nullptr;
	hideTip (true);
	if (!view)
		return;
	currentView = view;
	currentText.assign (text);
	currentItem = item;
	if (currentItem)
		currentItem->addRef ();
	if (!currentItem)
	{
		// A plain text is left to the platform window, which shows it; hideTip removes it by the
		// same view.
		if (IPlatformWindow* platform = window->getPlatformWindow ())
			platform->addTooltip (view, currentText.text16 ());
		return;
	}
	// With a delay below 1 the popup also opens at once.
	if (!popupWasOpen && showDelay >= 1)
	{
		releaseTimer ();
		timer = startTimer (showDelay);
	}
	else
	{
		UPoint screen (where);
		window->clientToScreen (screen);
		showTipExPopup (screen);
	}
}

// Ends the plain tooltip, the running delay and the popup. Without reset the view, text and item
// stay current, so updateTip sees no change and the tip does not return until the mouse finds
// another one.
void UToolTipHandler::hideTip (bool reset)
{
	if (currentView && !popup)
		if (UWindow* window = currentView->getWindow ())
			if (IPlatformWindow* platform = window->getPlatformWindow ())
				platform->removeTooltip (currentView);
	releaseTimer ();
	if (popup)
	{
		// The member is cleared first, so that a call arriving while the window closes does not
		// close it again.
		UPopupWindow* closing = popup;
		popup = nullptr;
		closing->close ();
	}
	if (reset)
	{
		currentView = nullptr;
		currentText.assign (u"");
		if (currentItem)
		{
			currentItem->release ();
			currentItem = nullptr;
		}
	}
}

// currentView is stored without adding a reference, yet hideTip and onTimer use it later, so a
// view that disappears has to be reported here.
void UToolTipHandler::viewHidden (UView* view)
{
	if (view && view == currentView)
		hideTip (true);
}

void UToolTipHandler::onTimer (Timer* fired)
{
	if (fired != timer)
		return;
	releaseTimer ();
	// The popup opens where the mouse is now, not where it was when the delay began.
	UPoint mouse;
	if (enabled && currentView && getMouseOnScreen (mouse))
		showTipExPopup (mouse);
}

// Builds the popup from the template and places it by the current view. An open popup is left as
// it is, and when a step fails no popup is recorded.
void UToolTipHandler::showTipExPopup (const UPoint& screenPoint)
{
	if (popup || !currentItem)
		return;
	TRefHolder<UTipExController> controller (new (std::nothrow) UTipExController (currentItem), false);
	if (!controller || !controller->setupValues (currentView))
		return;

	UIWizard* builder = UIWizard::instance;
	UIDescriptionElement* source = builder ? builder->getDescription ()->findTemplate ("TipExView") : nullptr;
	if (!source)
	{
		if (!tooltip::privateBuilder)
		{
			// The current builder is saved and put back, so that making the private one does not
			// change which builder the rest of the program uses.
			UIWizard* previous = UIWizard::current;
			tooltip::privateBuilder = new (std::nothrow) UIWizard;
			UIWizard::current = previous;
			if (tooltip::privateBuilder)
				tooltip::privateBuilder->addDescriptionText (tooltip::kTipExDescription);
		}
		builder = tooltip::privateBuilder;
		source = builder ? builder->getDescription ()->findTemplate ("TipExView") : nullptr;
	}
	UView* view = source ? builder->buildTemplate (source, controller->asController (), nullptr) : nullptr;
	if (!view)
		return;
	UWindow* window = nullptr;
	if (view->isKindOf ("UBaseView"))
	{
		view->setNavigationExcluded (true);
		window = static_cast<UBaseView*> (view)->openWindow (tooltip::kPopupWindowKind, false, false);
	}
	// The window holds the view now.
	view->release ();
	if (!window || !window->isKindOf ("UPopupWindow"))
		return;
	// Recorded before the window is shown: the event methods compare windows with this member, and
	// would otherwise take its opening for another window's and hide the tip.
	popup = static_cast<UPopupWindow*> (window);

	UPoint p (screenPoint.point.x + 10, screenPoint.point.y + 10);
	if (currentView)
	{
		URect r (0, 0, currentView->getWidth (), currentView->getHeight ());
		UPoint topLeft (0, 0);
		currentView->localToScreen (topLeft);
		r.rect.moveTo (topLeft.point);
		// Keeps the popup by the view. With the mouse at (245, 95) over a view from (50, 90) to
		// (250, 110), the start is (255, 105); x is limited to 250 - 10 = 240, and y stays 105.
		p.point.y = std::min (p.point.y, r.rect.bottom);
		p.point.x = std::min (p.point.x, r.rect.right - 10);
		// A control or low view would be covered by a popup near the mouse, so it goes to the
		// bottom edge; in the example above y becomes 110.
		if (currentView->isKindOf ("UControl") || currentView->getHeight () < 30)
			p.point.y = r.rect.bottom;
	}
	popup->setPosition (p);
	popup->setAutoClose (autoCloseTime);
	popup->setPopupFlag (tooltip::kPopupWindowFlag, true);
	popup->show ();
}

// The link is relative to the folder the table came from. Without a loaded table the base address
// is empty and nothing opens.
void UToolTipHandler::openLink (UTipExItem* item)
{
	if (!item || item->link.isEmpty () || baseUrl.isEmpty ())
		return;
	String address (baseUrl);
	String link (item->link);
	tooltip::widen (link);
	address.append (link);
	// One argument: the whole address.
	ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (address.text16 ()), nullptr, nullptr, SW_SHOW);
}

//------------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------------
bool UToolTipHandler::onMouseDown (UWindow* window, uint16)
{
	// A press in the popup must leave it open for its link and expansion box. Elsewhere the tip is
	// hidden but stays current, so it does not reappear while the mouse rests on the same view.
	if (window != static_cast<UWindow*> (popup))
		hideTip (false);
	return false;
}

bool UToolTipHandler::onMouseMove (UWindow* window)
{
	if (!window)
		return false;
	if (window == static_cast<UWindow*> (popup))
	{
		// A link-only popup goes as soon as the mouse enters it.
		if (currentItem && (currentItem->flags & UTipExItem::kLinkOnly))
			hideTip (true);
		return false;
	}
	if (!window->isEnabled ())
		return false;
	UPoint where;
	if (getMouseInWindow (window, where))
		updateTip (window, where);
	return false;
}

void UToolTipHandler::onMouseExit (UWindow* window)
{
	if (window == static_cast<UWindow*> (popup))
		return;
	if (nearPopup ())
		return;
	hideTip (true);
}

void UToolTipHandler::onWindowMoved (UWindow* window)
{
	// The popup's own move, such as the one made by setPosition, must not hide it.
	if (window != static_cast<UWindow*> (popup))
		hideTip (true);
}

// Another window that opens or closes ends the tip. When the popup itself closes, only its pointer
// and the timer are dropped; the view and item stay current, so the same tip is not shown again at
// once.
void UToolTipHandler::onWindowOpened (UWindow* window, bool opened)
{
	if (window != static_cast<UWindow*> (popup))
	{
		hideTip (true);
		return;
	}
	if (!opened)
	{
		releaseTimer ();
		popup = nullptr;
	}
}

void UToolTipHandler::onActivate (bool active)
{
	if (!active)
		hideTip (true);
}

namespace tooltip {

// Ctrl+Alt+F1 shows the extended identifier of the view under the mouse.
class TipExSpy: public IEventHandler
{
public:
	static constexpr uint8 kF1 = 40;
	// The 4 of the control key and the 2 of the alt key, as formatShortcutText passes them to
	// getModifierText. The test is for equality, so a further modifier does not match.
	static constexpr uint8 kCtrlAlt = 6;

	bool onKeyDown (const UKeyCode& key) override
	{
		if (key.virtualKey != kF1 || key.modifiers != kCtrlAlt)
			return false;
		UWindow* window = gDesktop ? gDesktop->getMouseWindow () : nullptr;
		UView* view = nullptr;
		UPoint where;
		if (window && window->getMousePosition (where))
		{
			// The search can assign an identifier on the spot, so the view need not have shown a
			// tip before. While identifiers are disabled it finds no view.
			TipViewFilter filter (false);
			view = window->findViewAt (where, true, &filter);
		}
		const char8* id = view ? view->getTooltipId () : nullptr;
		if (!id || !*id)
		{
			UAlertController::showAlert (u"No TipEx", UAlertController::kInformation, nullptr, nullptr, nullptr,
			                             nullptr);
			return true;
		}
		String text (u"TipExID: ");
		String wideId (id);
		wideId.makeWide ();
		text.append (wideId);
		// "Copy" puts the bare identifier on the clipboard, without the words in front of it.
		if (UAlertController::showAlert (text.text16 (), UAlertController::kInformation, u"Copy", u"OK", nullptr,
		                                 nullptr) == 1)
			ZlmrClipboard::setText (wideId.text16 ());
		return true;
	}
};

TipExSpy* spy = nullptr;

bool removeSpy ()
{
	if (spy)
	{
		// The spy leaves the registry before it is deleted, or the registry would keep a pointer
		// to a destroyed object.
		UEventHandlerRegistry::removeHandler (spy);
		delete spy;
		spy = nullptr;
	}
	return true;
}

OneTimeProcedure spyExit (false, &removeSpy, "TipExSpy", 50);

} // namespace tooltip

// At most one spy exists, and a further call does nothing. After a failed allocation the pointer
// is still null, so a later call tries again.
void UToolTipHandler::installTipExSpy ()
{
	if (tooltip::spy)
		return;
	tooltip::spy = new (std::nothrow) tooltip::TipExSpy;
	if (tooltip::spy)
		UEventHandlerRegistry::addHandler (tooltip::spy);
}
