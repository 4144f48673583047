#include "ptrackloftapplication.h"
#include "tracklofttexts.h"
#include "zlmrapplication.h"

#include "base/fattributes.h"
#include "base/fsecret.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "net/base64.h"
#include "net/furl.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"

#include <new>

namespace {

struct HostRow
{
	const char16* displayName;
	const char16* key;
	const char16* clientId;
};

const HostRow hostRows[] = {
    {u"Meridel", u"meridel", u"c3f17a0e5b9d2846f0e4a1c7d95b3e28"},
    {u"Orvanta", u"orvanta", u"7e2b9c40d5a1f8e36c0b4d9a27f1e5c3"},
    {u"Tessaly", u"tessaly", u"a05f3d8c1e7b42d9f6c0e3b8a1d4f726"},
    {u"Pellino", u"pellino", u"5d8e1f0a3c6b9e27d4a0f5c1b8e3d962"},
};

const char16* tokenFileName = u"scat";
const char8* tokenFileRoot = "scat";

ZlmrApplication* hostAt (const CmArray& hosts, int32 index)
{
	CmObject* object = hosts.at (index);
	return object && object->isKindOf ("ZlmrApplication") ? static_cast<ZlmrApplication*> (object) : nullptr;
}

} // namespace

// Called by the constructor: the four hosts, then the tokens of the file.
void PTrackloftApplication::buildHostTable ()
{
	for (const HostRow& row : hostRows)
	{
		auto* host = new (std::nothrow) ZlmrApplication (row.displayName, row.clientId, row.key);
		if (host && !hosts.add (host))
			host->release ();
	}

	FAttributes* cache = new (std::nothrow) FAttributes;
	if (!cache)
		return;
	// A missing or unreadable file leaves every token empty.
	loadAttributesFromXmlFile (tokenFileName, tokenFileRoot, cache);
	for (int32 i = 0; i < hosts.getCount (); i++)
	{
		ZlmrApplication* host = hostAt (hosts, i);
		if (!host)
			continue;
		String token;
		token.markSecret ();
		if (cache->getString (host->displayName.text8 (), token))
			host->accessToken.assign (token);
		wipeText (token);
	}
	cache->release ();
}

ZlmrApplication* PTrackloftApplication::findHostByDisplayName (const ConstString& displayName) const
{
	for (int32 i = 0; i < hosts.getCount (); i++)
		if (ZlmrApplication* host = hostAt (hosts, i))
			if (host->displayName.compare (displayName) == 0)
				return host;
	return nullptr;
}

ZlmrApplication* PTrackloftApplication::findHostByKey (const ConstString& key) const
{
	if (key.isEmpty ())
		return nullptr;
	for (int32 i = 0; i < hosts.getCount (); i++)
		if (ZlmrApplication* host = hostAt (hosts, i))
			if (host->key.compare (key) == 0)
				return host;
	return nullptr;
}

bool PTrackloftApplication::getAddressHost (const ConstString& address, String& host)
{
	host.assign (u"");
	int32 scheme = address.findNext (0, ConstString ("://"));
	if (scheme < 0)
		return false;
	int32 start = scheme + 3;
	int32 end = start;
	int32 length = address.length ();
	while (end < length && !address.matchesChar (end, '/') && !address.matchesChar (end, '?') &&
	       !address.matchesChar (end, '#'))
		end++;
	if (end == start)
		return false;
	String whole (address);
	host.assign (String (whole.text16 () + start, end - start));
	// The address of a login redirect holds the token.
	wipeText (whole);
	return true;
}

ZlmrApplication* PTrackloftApplication::findHostForAddress (const ConstString& address) const
{
	// Only the host part counts: a key in the query or in the token itself
	// must not pick a host.
	String host;
	if (!getAddressHost (address, host))
		return nullptr;
	return findHostByKey (host);
}

bool PTrackloftApplication::storeAccessToken (FUrl* url, CmDictionary* parameters)
{
	if (!url || !parameters)
		return false;
	String address;
	address.markSecret ();
	if (!url->getFullPath (address) || address.isEmpty ())
		return false;

	CmString name ("access_token");
	CmObject* value = parameters->getValue (&name);
	ZlmrApplication* host = findHostForAddress (address);
	// The address holds the token too.
	wipeText (address);
	if (!value || !value->isKindOf ("CmString") || !host)
		return false;

	FAttributes* cache = new (std::nothrow) FAttributes;
	if (!cache)
		return false;
	loadAttributesFromXmlFile (tokenFileName, tokenFileRoot, cache);

	String token (static_cast<CmString*> (value)->getString ());
	base64Encode (token);
	cache->setString (host->displayName.text8 (), token);
	// The upload thread copies the token under the queue lock as it takes a
	// track: the new one is swapped in whole, and the old one wiped.
	{
		FGuard guard (queueLock);
		host->accessToken.swapWith (token);
	}
	wipeText (token);
	// A login's token is checked before it is used.
	session.forgetProven ();
	// The token serves this process still: the upload goes on, and the note
	// tells why the next start will ask for the login again.
	if (!saveAttributesToXmlFile (tokenFileName, tokenFileRoot, cache, false))
	{
		FNPath file;
		String text;
		if (getAttributeFilePath (tokenFileName, file))
		{
			formatFileText (TrackloftTexts::fileNotWritten, file, text);
			text.append (u"\n");
		}
		text.append (TrackloftTexts::loginNotSaved.get ());
		addNote (text.text16 ());
	}
	cache->release ();
	return true;
}

void PTrackloftApplication::forgetToken (ZlmrApplication* host)
{
	if (FAttributes* cache = new (std::nothrow) FAttributes)
	{
		if (loadAttributesFromXmlFile (tokenFileName, tokenFileRoot, cache))
		{
			cache->setString8 (host->displayName.text8 (), "");
			saveAttributesToXmlFile (tokenFileName, tokenFileRoot, cache, false);
		}
		cache->release ();
	}
	String gone;
	{
		FGuard guard (queueLock);
		host->accessToken.swapWith (gone);
	}
	wipeText (gone);
}

void PTrackloftApplication::logout (const ConstString& address)
{
	// A new session: a token check asked before answers for nothing now,
	// and what is taken from now on goes through a login.
	session.loggedOut ();
	// Only a host the address names exactly loses its stored token.
	if (ZlmrApplication* host = findHostForAddress (address))
	{
		// Nothing more goes with the token the user logged out of: the run
		// in hand ends after the track on its way, and the tracks not sent
		// stay in their request files.
		forgetToken (host);
		bool held = false;
		{
			FGuard guard (queueLock);
			held = queue.getCount () > 0;
		}
		if (held)
		{
			addNote (TrackloftTexts::loggedOutTracksKept.get ());
			waitQueuedForLogin (queue);
		}
	}
	// The run's own end closes the program down.
	if (!uploadThread && !hasUnsentTracks ())
		finishPending = true;
}
