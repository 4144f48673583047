#include "logincache.h"

#include "requestclaim.h"

#include "base/fattributes.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"

#include <cstdio>

namespace LoginCache {
namespace {

constexpr const char16* kFileName = u"Zelmorith Trackloft Cache";
constexpr const char8* kRootName = "ZelmorithTrackloftCache";
constexpr const char8* kRequestFileKey = "latest request file";
constexpr const char8* kStateKey = "login state";
constexpr const char8* kRequestIdentityKey = "latest request identity";
constexpr const char8* kRequestFileList = "request file %d";
constexpr const char8* kRequestIdentityList = "request identity %d";
constexpr const char8* kStateList = "login state %d";

void keyOf (const char8* format, int32 number, char8 (&key)[40])
{
	snprintf (key, sizeof key, format, static_cast<int> (number));
}

// The same request file: by the file its identity names, else by the path.
bool isSameFile (const Waiting& waiting, const ConstString& requestFile, const ConstString& requestIdentity)
{
	RequestIdentity one, other;
	if (one.fromText (waiting.requestIdentity) && other.fromText (requestIdentity))
		return one.isSameFile (other);
	return waiting.requestFile == requestFile;
}

bool save (Memo& memo)
{
	while (static_cast<int32> (memo.requests.size ()) > kMaxRequests)
		memo.requests.erase (memo.requests.begin ());
	while (static_cast<int32> (memo.states.size ()) > kMaxStates)
		memo.states.erase (memo.states.begin ());
	// Used up: the next redirect finds no login waiting.
	if (memo.requests.empty () && memo.states.empty ())
	{
		remove ();
		return !exists ();
	}
	FAttributes attributes;
	bool made = true;
	if (!memo.requests.empty ())
	{
		const Waiting& newest = memo.requests.back ();
		made = attributes.setString16 (kRequestFileKey, newest.requestFile.text16 ()) &&
		       (newest.requestIdentity.isEmpty () ||
		        attributes.setString16 (kRequestIdentityKey, newest.requestIdentity.text16 ()));
	}
	if (!memo.states.empty ())
		made = made && attributes.setString16 (kStateKey, memo.states.back ().text16 ());
	char8 key[40];
	for (size_t i = 0; made && i < memo.requests.size (); i++)
	{
		keyOf (kRequestFileList, static_cast<int32> (i + 1), key);
		made = attributes.setString16 (key, memo.requests[i].requestFile.text16 ());
		keyOf (kRequestIdentityList, static_cast<int32> (i + 1), key);
		made = made && (memo.requests[i].requestIdentity.isEmpty () ||
		                attributes.setString16 (key, memo.requests[i].requestIdentity.text16 ()));
	}
	for (size_t i = 0; made && i < memo.states.size (); i++)
	{
		keyOf (kStateList, static_cast<int32> (i + 1), key);
		made = attributes.setString16 (key, memo.states[i].text16 ());
	}
	return made && saveAttributesToXmlFile (kFileName, kRootName, &attributes, false);
}

} // namespace

bool read (Memo& memo)
{
	memo = {};
	FAttributes attributes;
	if (!loadAttributesFromXmlFile (kFileName, kRootName, &attributes))
		return false;
	attributes.getString (kRequestFileKey, memo.requestFile);
	attributes.getString (kStateKey, memo.state);
	attributes.getString (kRequestIdentityKey, memo.requestIdentity);
	char8 key[40];
	for (int32 i = 1; i <= kMaxRequests; i++)
	{
		Waiting waiting;
		keyOf (kRequestFileList, i, key);
		if (!attributes.getString (key, waiting.requestFile) || waiting.requestFile.isEmpty ())
			break;
		keyOf (kRequestIdentityList, i, key);
		attributes.getString (key, waiting.requestIdentity);
		memo.requests.push_back (waiting);
	}
	for (int32 i = 1; i <= kMaxStates; i++)
	{
		String state;
		keyOf (kStateList, i, key);
		if (!attributes.getString (key, state) || state.isEmpty ())
			break;
		memo.states.push_back (state);
	}
	// A memo with the newest entries only (written before the lists).
	if (memo.requests.empty () && !memo.requestFile.isEmpty ())
		memo.requests.push_back ({memo.requestFile, memo.requestIdentity});
	if (memo.states.empty () && !memo.state.isEmpty ())
		memo.states.push_back (memo.state);
	return true;
}

bool write (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity)
{
	Memo memo;
	memo.requests.push_back ({String (requestFile), String (requestIdentity)});
	if (!state.isEmpty ())
		memo.states.push_back (String (state));
	return save (memo);
}

bool add (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity)
{
	// One that cannot be read is replaced by one that can.
	Memo memo;
	read (memo);
	for (auto it = memo.requests.begin (); it != memo.requests.end (); ++it)
		if (isSameFile (*it, requestFile, requestIdentity))
		{
			memo.requests.erase (it);
			break;
		}
	memo.requests.push_back ({String (requestFile), String (requestIdentity)});
	if (!state.isEmpty ())
	{
		bool known = false;
		for (const String& one : memo.states)
			known = known || one == state;
		if (!known)
			memo.states.push_back (String (state));
	}
	return save (memo);
}

bool takeState (const ConstString& state, Memo& memo)
{
	if (state.isEmpty () || !read (memo))
		return false;
	for (auto it = memo.states.begin (); it != memo.states.end (); ++it)
		if (*it == state)
		{
			memo.states.erase (it);
			// Written without it even when nothing else waits: an answer is
			// taken once.
			Memo left = memo;
			save (left);
			return true;
		}
	return false;
}

void removeRequest (const ConstString& requestFile, const ConstString& requestIdentity)
{
	Memo memo;
	if (!read (memo))
		return;
	bool found = false;
	for (auto it = memo.requests.begin (); it != memo.requests.end (); ++it)
		if (isSameFile (*it, requestFile, requestIdentity))
		{
			memo.requests.erase (it);
			found = true;
			break;
		}
	if (found)
		save (memo);
}

void remove ()
{
	deleteAttributeFile (kFileName);
}

bool exists ()
{
	return attributeFileExists (kFileName);
}

void getPathText (String& text)
{
	text.assign (u"");
	FNPath path;
	if (getAttributeFilePath (kFileName, path))
		path.getFullPath (text);
}

} // namespace LoginCache
