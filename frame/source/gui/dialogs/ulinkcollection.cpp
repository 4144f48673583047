/*
 * Reads a collection of web links from XML and offers it as menu items that open the chosen link.
 * ULinkCollection::load picks the blocks of one language plus the "all" blocks and makes an entry
 * of each. The controller keeps one loaded collection, buildMenu gives every link a tag made from
 * its index, and handleMessage turns that tag back into the entry. The collection must therefore
 * be loaded before the menu is built and keep its order while the menu is in use.
 */
#include "gui/dialogs/ulinkcollection.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstream.h"
#include "base/tcontainer.h"
#include "base/xmldocument.h"
#include "gui/app/languagetable.h"
#include "gui/dialogs/umenu.h"
#include "gui/os/win/languagesettings.h"
#include "graphed/ghtmlbrowser.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <memory>
#include <new>
#include <vector>

MetaClass ULinkCollectionEntry::metaClass ("ULinkCollectionEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass ULinkCollection::metaClass ("ULinkCollection", nullptr, nullptr, &CmObject::metaClass);
MetaClass LinkCollectionMenuController::metaClass ("LinkCollectionMenuController", nullptr, nullptr,
                                                   &CmObject::metaClass);

namespace linkcollection_detail {

// The child elements of an element, in document order.
std::vector<Element*> childElements (Element* element)
{
	// The elements still belong to the document, so the list is valid only as long as the document
	// lives.
	std::vector<Element*> found;
	std::unique_ptr<TIterator<Node*>> it (element->getChildren ().newIterator ());
	while (it && !it->done ())
		if (Node* node = it->next (); node && node->isA ("Element"))
			found.push_back (static_cast<Element*> (node));
	return found;
}

bool isNamed (const Element* element, const char16* name)
{
	return element->name == ConstString (name);
}

// The text of the last child element of that name; empty without one.
String childText (Element* element, const char16* name)
{
	String text;
	for (Element* child : childElements (element))
		if (isNamed (child, name))
		{
			// Clearing first lets a repeated element replace the earlier text instead of adding to
			// it.
			text = String ();
			child->getText (text);
		}
	return text;
}

bool startsWithNoCase (const String& text, const char16* prefix)
{
	ConstString start (prefix);
	return text.length () >= start.length () && text.compare (start, start.length (), kCaseInsensitive) == 0;
}

} // namespace linkcollection_detail

using namespace linkcollection_detail;

//------------------------------------------------------------------------------
// ULinkCollectionEntry
//------------------------------------------------------------------------------
ULinkCollectionEntry::ULinkCollectionEntry () = default;

ULinkCollectionEntry::ULinkCollectionEntry (const ULinkCollectionEntry& other)
: CmObject (), id (other.id), title (other.title), url (other.url), category (other.category)
{
}

ULinkCollectionEntry::~ULinkCollectionEntry () = default;

CmObject* ULinkCollectionEntry::clone ()
{
	return new (std::nothrow) ULinkCollectionEntry (*this);
}

bool ULinkCollectionEntry::hasOpenableUrl () const
{
	return startsWithNoCase (url, u"http://") || startsWithNoCase (url, u"https://") ||
	       startsWithNoCase (url, u"mailto:");
}

//------------------------------------------------------------------------------
// ULinkCollection
//------------------------------------------------------------------------------
ULinkCollection::ULinkCollection () : entries (10)
{
	// With this set the array takes over the entries' creation references, which is why load
	// releases only an entry that could not be added.
	entries.ownership = 1;
}

ULinkCollection::ULinkCollection (const ULinkCollection& other) : CmObject (), entries (other.entries) {}

ULinkCollection::~ULinkCollection () = default;

CmObject* ULinkCollection::clone ()
{
	return new (std::nothrow) ULinkCollection (*this);
}

ULinkCollectionEntry* ULinkCollection::getEntry (int32 index) const
{
	if (index < 0 || index >= entries.getCount ())
		return nullptr;
	return dynamic_cast<ULinkCollectionEntry*> (entries.at (index));
}

ULinkCollectionEntry* ULinkCollection::findEntry (const char16* id) const
{
	if (!id)
		return nullptr;
	// One id can occur more than once, as load makes an entry of every matching block; the
	// earliest in reading order is returned.
	for (int32 i = 0; i < entries.getCount (); i++)
		if (ULinkCollectionEntry* entry = getEntry (i); entry && entry->id == ConstString (id))
			return entry;
	return nullptr;
}

bool ULinkCollection::load (IByteStream* stream)
{
	// The old entries go before anything is checked, so a failed load leaves an empty collection.
	entries.removeAll ();
	Document document;
	if (!stream || !document.load (stream))
		return false;
	Element* root = document.getRoot ();
	if (!root || !isNamed (root, u"LinkCollection"))
		return false;
	std::vector<Element*> children = childElements (root);

	// The user's language when the file offers it (the last "languages"
	// counts), else American English.
	String wanted (getLanguageCode (LanguageSettings::instance ()->getUILanguageIndex ()));
	wanted.makeWide (0);
	Element* languages = nullptr;
	for (Element* child : children)
		if (isNamed (child, u"languages"))
			languages = child;
	// With "us" and "de" listed, a German interface reads "de"; a French one finds no match and
	// reads "us". The choice holds for the whole file: an entry without a block of that language
	// does not fall back by itself.
	bool offered = false;
	if (languages && wanted.length () > 0)
		for (Element* language : childElements (languages))
			offered = offered || isNamed (language, wanted.text16 ());
	String reading (offered ? wanted.text16 () : u"us");

	for (Element* child : children)
	{
		if (!isNamed (child, u"entry"))
			continue;
		Attribute* id = child->findAttribute (u"id");
		if (!id)
			continue;
		// An entry with both a "de" block and an "all" block gives two links under the same id, in
		// block order.
		for (Element* block : childElements (child))
		{
			if (!isNamed (block, reading.text16 ()) && !isNamed (block, u"all"))
				continue;
			ULinkCollectionEntry* entry = new (std::nothrow) ULinkCollectionEntry;
			if (!entry)
				continue;
			entry->id = id->value;
			entry->title = childText (block, u"title");
			entry->url = childText (block, u"url");
			entry->category = childText (block, u"category");
			// The array did not take the entry, so its creation reference is given back here.
			if (!entries.add (entry))
				entry->release ();
		}
	}
	return true;
}

//------------------------------------------------------------------------------
// LinkCollectionMenuController
//------------------------------------------------------------------------------
LinkCollectionMenuController::LinkCollectionMenuController (int32 firstItemId) : firstItemId (firstItemId) {}

LinkCollectionMenuController::LinkCollectionMenuController (const LinkCollectionMenuController& other)
: CmObject (), firstItemId (other.firstItemId), collection (other.collection)
{
	if (collection)
		collection->addRef ();
}

LinkCollectionMenuController::~LinkCollectionMenuController ()
{
	if (collection)
		collection->release ();
}

CmObject* LinkCollectionMenuController::clone ()
{
	return new (std::nothrow) LinkCollectionMenuController (*this);
}

void LinkCollectionMenuController::loadCollection (FNPath* path)
{
	if (!path || collection || !nativeFileSystem)
		return;
	FStream* stream = nativeFileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return;
	collection = new (std::nothrow) ULinkCollection;
	// The result is not needed: after a failed load the empty collection stays, and the test at
	// the top then prevents another read.
	if (collection)
		collection->load (stream);
	nativeFileSystem->closeStream (stream);
}

void LinkCollectionMenuController::buildMenu (UMenu* menu)
{
	if (!menu || !collection)
		return;
	// Tags follow the collection index, separators included. With a first id of 1000, a link, a
	// separator and a link get 1000, nothing and 1002, and handleMessage finds entry 2 from 1002.
	for (int32 i = 0; i < collection->countEntries (); i++)
	{
		ULinkCollectionEntry* entry = collection->getEntry (i);
		if (!entry)
			continue;
		UMenu* target = menu;
		if (entry->category.length () > 0)
		{
			// One submenu per category, where its first link stands.
			UMenu* found = nullptr;
			for (int32 k = 0; k < menu->countItems () && !found; k++)
			{
				UMenu* sub = menu->getItem (k)->getSubMenu ();
				if (sub && sub != menu && sub->getTitle () == entry->category)
					found = sub;
			}
			if (!found)
			{
				found = new (std::nothrow) UMenu (entry->category.text16 (), 0, nullptr);
				if (!found)
					continue;
				// The menu takes over the new submenu's creation reference.
				menu->appendItem (found);
			}
			target = found;
		}
		if (entry->id == ConstString (ULinkCollectionEntry::kSeparatorId))
		{
			// The separator goes into the submenu of its own category, or into the menu itself
			// when it has none.
			target->appendCommandItem (u"~-~", 0, nullptr);
			continue;
		}
		UMenuItem* item = target->appendCommandItem (entry->title.text16 (), firstItemId + i, this, nullptr, 0);
		if (!item)
			continue;
		// Its state is its own: the menu does not ask for it.
		item->setFlag (UMenuItem::kFixedState, true);
		// The order matters: the item is created enabled because the fixed state was not among its
		// creation flags. With that flag set, updateState returns this state without asking
		// handleMessage, whose answer 0 to "MenuCanSelect" would disable every link.
		if (!entry->hasOpenableUrl ())
			item->setEnabled (false);
	}
}

int32 LinkCollectionMenuController::handleMessage (FMessage* message)
{
	if (!collection || !message || !message->isMessage ("MenuSelect"))
		return 0;
	// Subtracting in 64 bits keeps a foreign tag from wrapping round into the valid range.
	int64 index = message->getInt64 ("Tag") - firstItemId;
	ULinkCollectionEntry* entry =
	    index >= 0 && index < collection->countEntries () ? collection->getEntry (static_cast<int32> (index)) : nullptr;
	// Anything but a web or mail address would reach the shell as a program
	// or file to start.
	if (!entry || !entry->hasOpenableUrl ())
		return 0;
	// The browser object is made at the first opened link and shared through its static pointer
	// from then on.
	if (!GHTMLBrowser::instance)
		GHTMLBrowser::instance = new (std::nothrow) GHTMLBrowser (GHTMLBrowser::kFileAssociation);
	if (GHTMLBrowser::instance)
		GHTMLBrowser::instance->openURL (entry->url.text16 ());
	return 1;
}
