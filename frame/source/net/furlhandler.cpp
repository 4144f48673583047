/*
 * Keeps the list that gives each protocol its default port and handler factory, and reads "file"
 * URLs through the native file system. Start-up procedures fill the list through registerProtocol;
 * FUrl::setDefaultPort and FUrl::ensureHandler then walk it in the order of registration. A
 * handler keeps a plain pointer to its URL and one reference to its open stream: open replaces the
 * stream, close hands it back to the file system, and the destructor releases one that is left.
 */
#include "net/furlhandler.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "collect/cmlinkedlist.h"
#include "net/furl.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <new>

namespace {

// The protocol registry, owning its entries; filled by the start-up
// procedures, read-only afterwards.
CmLinkedList& protocolRegistry ()
{
	// Made on the first call, so the list exists no matter which source file registers first.
	static CmLinkedList registry;
	return registry;
}

// The visitor returns true to stop the walk and false to be shown the next entry for the same
// protocol.
template <class Visit>
void forEachEntryOf (const String& protocol, Visit visit)
{
	CmLinkedList& registry = protocolRegistry ();
	for (int32 i = 0; i < registry.getCount (); i++)
	{
		auto* entry = static_cast<UrlMetaHandler*> (registry.at (i));
		if (entry && entry->getProtocol () == protocol && visit (entry))
			return;
	}
}

FUrlHandler* makeFileHandler (FUrl* url)
{
	return new (std::nothrow) FUrlFileHandler (url);
}

bool registerFileHandler ()
{
	registerProtocol (u"file", 0, &makeFileHandler);
	return true;
}

OneTimeProcedure fileHandlerStartup (true, &registerFileHandler, "FUrlFileHandler", 50);

// The size of an open file stream, as the file system reports it.
int64 sizeOf (FStream* stream)
{
	void* sizeable = nullptr;
	// The query adds a reference, which is released before the result is judged. Any failure gives
	// 0, the same as an empty file.
	if (stream->queryInterface (ISizeableByteStream::iid, &sizeable) == kResultOk && sizeable)
	{
		int64 size = 0;
		auto* object = static_cast<ISizeableByteStream*> (sizeable);
		tresult result = object->getStreamSize (&size);
		object->release ();
		if (result == kResultOk)
			return size;
	}
	return 0;
}

} // namespace

bool registerProtocol (const char16* protocol, uint16 defaultPort, UrlHandlerFactory factory)
{
	CmLinkedList& registry = protocolRegistry ();
	registry.ownership = 1;
	auto* entry = new (std::nothrow) UrlMetaHandler (protocol, defaultPort, factory);
	if (entry)
		registry.add (entry);
	return true;
}

bool FUrl::setDefaultPort ()
{
	bool found = false;
	forEachEntryOf (protocol, [&] (UrlMetaHandler* entry) {
		// Without an entry the visitor is not called and the port keeps its value.
		port = entry->getDefaultPort ();
		found = true;
		return true;
	});
	return found;
}

bool FUrl::ensureHandler ()
{
	if (handler)
		return true;
	// An entry without a factory, or one whose factory returns null, does not end the search; a
	// later entry for the protocol gets its turn. The handler made here stays for the life of the
	// URL.
	forEachEntryOf (protocol, [&] (UrlMetaHandler* entry) {
		if (entry->getFactory ())
			handler = entry->getFactory () (this);
		return handler != nullptr;
	});
	return handler != nullptr;
}

//------------------------------------------------------------------------------
// FUrlHandler

MetaClass FUrlHandler::metaClass ("FUrlHandler", nullptr, nullptr, &CmObject::metaClass);

FUrlHandler::FUrlHandler (FUrl* url) : url (url), stream (nullptr), contentLength (0) {}

// Copies the stream pointer without a reference and sets the length to 0. The copy constructors of
// the derived handlers add the reference and take over the length, and a new derived class has to
// do the same.
FUrlHandler::FUrlHandler (const FUrlHandler& other)
: CmObject (), url (other.url), stream (other.stream), contentLength (0)
{}

void FUrlHandler::abort () {}

FStream* FUrlHandler::getStream ()
{
	return stream;
}

int64 FUrlHandler::getContentLength ()
{
	return 0;
}

//------------------------------------------------------------------------------
// UrlMetaHandler

MetaClass UrlMetaHandler::metaClass ("UrlMetaHandler", nullptr, nullptr, &CmObject::metaClass);

UrlMetaHandler::UrlMetaHandler (const char16* protocol, uint16 defaultPort, UrlHandlerFactory factory)
: protocol (protocol ? protocol : u""), defaultPort (defaultPort), factory (factory)
{}

UrlMetaHandler::UrlMetaHandler (const UrlMetaHandler& other)
: CmObject (), protocol (other.protocol), defaultPort (other.defaultPort), factory (other.factory)
{}

UrlMetaHandler* UrlMetaHandler::clone ()
{
	return new (std::nothrow) UrlMetaHandler (*this);
}

//------------------------------------------------------------------------------
// FUrlFileHandler

MetaClass FUrlFileHandler::metaClass ("FUrlFileHandler", nullptr, nullptr, &FUrlHandler::metaClass);

FUrlFileHandler::FUrlFileHandler (FUrl* url) : FUrlHandler (url) {}

// A copy shares the stream, so it holds a reference of its own.
FUrlFileHandler::FUrlFileHandler (const FUrlFileHandler& other) : FUrlHandler (other)
{
	contentLength = other.contentLength;
	if (stream)
		stream->addRef ();
}

FUrlFileHandler::~FUrlFileHandler ()
{
	// Gives up this handler's reference only, since a copy may still read from the shared stream.
	if (stream)
		stream->release ();
}

FUrlFileHandler* FUrlFileHandler::clone ()
{
	return new (std::nothrow) FUrlFileHandler (*this);
}

bool FUrlFileHandler::open ()
{
	if (!url || !nativeFileSystem)
		return false;
	// Works on a copy, so the URL keeps its encoded form. Decoding comes before the slashes are
	// turned: "C:/my%20docs/a.txt" becomes "C:\my docs\a.txt", and an encoded %2F ends up as a
	// backslash too.
	String text (url->getFile ());
	text.makeWide ();
	urlDecode (text);
	text.replaceChars (u"/", u'\\');

	auto* path = new (std::nothrow) FNPath (text.text16 (), FPath::kFile);
	if (!path)
		return false;
	FStream* opened = nativeFileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr);
	// The path is needed for the call only and is released whether or not the file could be
	// opened.
	path->release ();
	// An earlier stream is still untouched at this point, so a failed open leaves the handler as
	// it was.
	if (!opened)
		return false;

	// Only the newest stream is kept.
	if (stream)
		close ();
	contentLength = sizeOf (opened);
	stream = opened;
	return true;
}

bool FUrlFileHandler::close ()
{
	if (!stream || !nativeFileSystem)
		return false;
	// The file system releases the reference it handed out with the stream.
	FStream* closing = stream;
	// Cleared before the call, so the handler counts as closed even when the file system reports a
	// failure, and the destructor does not release the stream a second time.
	stream = nullptr;
	return nativeFileSystem->closeStream (closing);
}

int64 FUrlFileHandler::getContentLength ()
{
	return contentLength;
}

//------------------------------------------------------------------------------
// FUrlStream

MetaClass FUrlStream::metaClass ("FUrlStream", &createFObject<FUrlStream>, nullptr, &NStream::metaClass);

FUrlStream::FUrlStream (bool resolveOnOpen) : NStream (resolveOnOpen), url (nullptr) {}

FUrlStream::FUrlStream (const FUrlStream& other) : NStream (other), url (other.url) {}

FUrlStream* FUrlStream::clone ()
{
	return new (std::nothrow) FUrlStream (*this);
}

FUrlStream* FUrlStream::cast (CmObject* object)
{
	return object && object->isKindOf ("FUrlStream", true) ? static_cast<FUrlStream*> (object) : nullptr;
}

//------------------------------------------------------------------------------
// Test support

#include "net/furlhandlersaved.h"

ProtocolRegistrySaved::ProtocolRegistrySaved () : count (protocolRegistry ().getCount ()) {}

ProtocolRegistrySaved::~ProtocolRegistrySaved ()
{
	CmLinkedList& registry = protocolRegistry ();
	// Entries are only ever appended, so those beyond the saved count are the newer ones.
	while (registry.getCount () > count)
		registry.removeAt (registry.getCount () - 1);
}
