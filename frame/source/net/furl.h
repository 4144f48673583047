#pragma once
// FUrl: a location given as a URL (protocol, host, port, file part, user and
// password), usable wherever a path is; IUrl, its interface for components;
// urlEncode and urlDecode.

#include "storage/fpath.h"

class FUrlHandler;
class IByteStream;

// The URL interface for plug-in components. Results are 0 when done.
class IUrl: public FUnknown
{
public:
	virtual tresult setUrl (const char16* text) = 0;
	// At most 1023 characters and a terminating NUL; the buffer holds 1024.
	virtual tresult getUrl (char16* buffer) = 0;
	virtual tresult set (const char16* protocol, const char16* host, int32 port, const char16* file) = 0;
	// The handler's content stream, still owned by the handler; 1 when none
	// can be opened, kInvalidArgument for a null out argument.
	virtual tresult getStream (IByteStream** stream) = 0;

	// F9B5EF29-2192-4B75-AC5C-3C6BB33C54A7.
	static const FUID iid;
};

// A value object like FPath. The file part is kept percent-encoded as it came;
// the path part (folder, name, type) is derived from the fields, with the
// slash as separator and a folder that never ends in one. The handler that
// reads the content is made on first need and lives as long as the URL.
class FUrl: public FPath, public IUrl
{
public:
	DECLARE_CMCLASS (FUrl, FPath)

	explicit FUrl (const char16* text = nullptr);
	FUrl (const char16* protocol, const char16* host, uint16 port, const char16* file, const char16* user,
	      const char16* password);
	// The protocol's default port.
	FUrl (const char16* protocol, const char16* host, const char16* file);
	// A source with a handler gives the copy a handler of its own.
	FUrl (const FUrl& other);
	~FUrl () override;

	FUrl& operator= (const FUrl& other);
	// Protocol, host, port, file, user and password, texts exactly.
	bool operator== (const FUrl& other) const;

	// FUnknown: IUrl, then what FPath answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// CmObject
	bool isEqual (CmObject* other) override;
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	FUrl* clone () override;

	// FPath
	// The name, percent-encoded, becomes the path's name; the file part stays.
	void setName (const char16* text) override;
	void descend (const char16* newName, uint16 newType) override;
	bool ascend () override;
	// The file part is empty.
	bool isRoot () override;
	// The URL text, without user and password.
	bool getFullPath (String& out) const override;

	// Never fails: missing parts stay empty; without "://" the protocol stays.
	void parse (const char16* text);
	// Derives the path part from the fields.
	void updatePath ();
	// The first registered entry of the protocol gives the port; false for none.
	bool setDefaultPort ();
	// True when the URL has, or could be given, a handler.
	bool ensureHandler ();
	FUrlHandler* getHandler ();

	const String& getProtocol () const { return protocol; }
	const String& getHost () const { return host; }
	uint16 getPort () const { return port; }
	const String& getFile () const { return file; }
	const String& getUser () const { return user; }
	const String& getPassword () const { return password; }

	// IUrl
	tresult setUrl (const char16* text) override;
	tresult getUrl (char16* buffer) override;
	tresult set (const char16* protocol, const char16* host, int32 port, const char16* file) override;
	tresult getStream (IByteStream** stream) override;

	// The object when it is an FUrl, else null; no reference added.
	static FUrl* cast (FUnknown* unknown);
	static FUrl* cast (CmObject* object);

protected:
	FUrlHandler* handler;
	String protocol;
	String host;
	uint16 port;
	String file;
	String user;
	String password;
};

// Percent-encodes the UTF-8 bytes of the text in place, keeping letters,
// digits and - . / & + = ? _ ~ ; hexadecimal digits are lower case.
void urlEncode (String& text);
// Decodes every "%" and the two characters after it in place; a character
// that is no hexadecimal digit counts as 0, and a "%" with fewer than two
// characters after it stays as it is.
void urlDecode (String& text);
