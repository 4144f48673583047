/*
 * Keeps request file paths alive through references: the newest in its own member, others in a
 * list, and the destructor releases whatever is still held. Separately it remembers path and
 * digest pairs as plain text, which hold no reference.
 */
#include "runrequestfiles.h"

#include "outbox.h"

#include "storage/fnpath.h"

RunRequestFiles::~RunRequestFiles ()
{
	for (Held& held : takeAll ())
		held.path->release ();
}

RunRequestFiles::Held RunRequestFiles::takeNewest (FNPath* path, const RequestIdentity& fileRead)
{
	Held previous {requestFileUrl, requestFileRead};
	// The new reference is taken here, while the old one leaves with the returned value, so
	// passing the path already held stays balanced.
	if (path)
		path->addRef ();
	requestFileUrl = path;
	requestFileRead = fileRead;
	return previous;
}

void RunRequestFiles::keepBeside (FPath* path, const RequestIdentity& fileRead)
{
	if (!path)
		return;
	path->addRef ();
	kept.push_back ({path, fileRead});
}

bool RunRequestFiles::findHeld (const String& path, const String& digest, RequestIdentity& found) const
{
	auto matches = [&] (FPath* file, const RequestIdentity& fileRead) {
		String text;
		// A null path never matches, nor does one whose full path cannot be had.
		return file && fileRead.digest == digest && file->getFullPath (text) && text == path;
	};
	for (const Held& held : kept)
		if (matches (held.path, held.read))
		{
			found = held.read;
			return true;
		}
	if (!matches (requestFileUrl, requestFileRead))
		return false;
	found = requestFileRead;
	return true;
}

std::vector<RunRequestFiles::Held> RunRequestFiles::takeAll ()
{
	std::vector<Held> all;
	all.swap (kept);
	if (requestFileUrl)
		all.push_back ({requestFileUrl, requestFileRead});
	// The references moved into the list, so the members are cleared without a release; a second
	// call returns nothing.
	requestFileUrl = nullptr;
	requestFileRead = {};
	return all;
}

void RunRequestFiles::noteRead (FPath* file, const ConstString& digest)
{
	String path;
	if (!file || digest.isEmpty () || !file->getFullPath (path) || path.isEmpty ())
		return;
	for (const Read& known : read)
		if (known.path == path && known.digest == digest)
			return;
	// The outbox keeps no more requests than these.
	if (read.size () >= static_cast<size_t> (Outbox::kMaxExports))
		read.erase (read.begin ());
	// At the bound the oldest pair has just made room.
	read.push_back ({path, String (digest)});
}

void RunRequestFiles::findDigest (const String& path, String& digest) const
{
	digest.assign (u"");
	for (const Read& known : read)
		if (known.path == path)
			digest.assign (known.digest);
}
