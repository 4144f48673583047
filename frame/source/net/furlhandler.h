#pragma once
// Protocol handlers, which read a URL's content: the base FUrlHandler, the
// process-wide protocol registry of UrlMetaHandler entries, the "file" handler
// and FUrlStream, the socket stream of the network handlers.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "net/nstream.h"

class FStream;
class FUrl;

// Serves one URL, which owns it (no reference to the URL). Closed (no stream)
// or open (one stream, one reference held). One thread at a time.
class FUrlHandler: public CmObject
{
public:
	DECLARE_CMCLASS (FUrlHandler, CmObject)

	explicit FUrlHandler (FUrl* url);
	// Copies the URL and stream pointers.
	FUrlHandler (const FUrlHandler& other);

	virtual bool open () = 0;
	virtual bool close () = 0;
	// Interrupts a transfer; nothing here.
	virtual void abort ();
	// Null when not open.
	virtual FStream* getStream ();
	// 0 here.
	virtual int64 getContentLength ();

	FUrl* getUrl () const { return url; }

protected:
	FUrl* url;
	FStream* stream;
	int64 contentLength;
};

// Makes a new handler for the URL, or null.
using UrlHandlerFactory = FUrlHandler* (*) (FUrl* url);

// One entry of the protocol registry.
class UrlMetaHandler: public CmObject
{
public:
	DECLARE_CMCLASS (UrlMetaHandler, CmObject)

	UrlMetaHandler (const char16* protocol, uint16 defaultPort, UrlHandlerFactory factory);
	UrlMetaHandler (const UrlMetaHandler& other);

	UrlMetaHandler* clone () override;

	const String& getProtocol () const { return protocol; }
	uint16 getDefaultPort () const { return defaultPort; }
	UrlHandlerFactory getFactory () const { return factory; }

protected:
	String protocol;
	uint16 defaultPort;
	UrlHandlerFactory factory;
};

// Appends an entry to the registry; true. There is no removal; of two entries
// for one protocol the earlier wins. Filled at start-up before other threads
// run, read-only afterwards.
bool registerProtocol (const char16* protocol, uint16 defaultPort, UrlHandlerFactory factory);

// Reads "file" URLs through the native file system; each open opens a new
// stream and keeps only the newest.
class FUrlFileHandler: public FUrlHandler
{
public:
	DECLARE_CMCLASS (FUrlFileHandler, FUrlHandler)

	explicit FUrlFileHandler (FUrl* url);
	FUrlFileHandler (const FUrlFileHandler& other);
	~FUrlFileHandler () override;

	FUrlFileHandler* clone () override;

	// The decoded file part as a native path, read-only with other readers allowed.
	bool open () override;
	// False when not open or the file system could not close the stream.
	bool close () override;
	int64 getContentLength () override;
};

// The socket stream through which the network handlers read a URL.
class FUrlStream: public NStream
{
public:
	DECLARE_CMCLASS (FUrlStream, NStream)

	explicit FUrlStream (bool resolveOnOpen = true);
	FUrlStream (const FUrlStream& other);

	FUrlStream* clone () override;

	// Set by the handler; no reference held.
	void setUrl (FUrl* newUrl) { url = newUrl; }
	FUrl* getUrl () const { return url; }

	// The object when it is an FUrlStream, else null.
	static FUrlStream* cast (CmObject* object);

protected:
	FUrl* url;
};
