/*
 * Splits URL texts into protocol, host, port, file, user and password, joins them again, and does
 * the percent-encoding that goes with it. The fields are the source of truth: restoring,
 * descending and ascending change them first and then call updatePath, which derives the folder,
 * name and type that path code reads. Text work runs on UTF-16 and UTF-8 working strings that are
 * assigned back to the String members at the end. The handler that reads the content comes from
 * ensureHandler, on demand or because a copied URL had one, and the destructor releases it.
 */
#include "net/furl.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fsecret.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "net/furlhandler.h"

#include <new>
#include <string>

constinit const FUID IUrl::iid (0xF9B5EF29, 0x21924B75, 0xAC5C3C6B, 0xB33C54A7);

MetaClass FUrl::metaClass ("FUrl", &createFObject<FUrl>, nullptr, &FPath::metaClass, 1);

namespace {

// The step through IUrl picks the base whose FUnknown is handed out, which is the pointer that a
// caller asking for IUrl::iid expects.
FUnknown* createUrlInterface ()
{
	auto* url = new (std::nothrow) FUrl;
	return url ? static_cast<IUrl*> (url) : nullptr;
}

// Known by the interface's identifier only.
MetaClass urlByInterfaceID (nullptr, &createUrlInterface, IUrl::iid);

using Text = std::u16string;

// A null text becomes an empty one here, since a std::u16string must not be built from a null
// pointer.
Text textOf (const ConstString& s)
{
	const char16* t = s.text16 ();
	return t ? Text (t) : Text ();
}

Text textOf (const char16* s)
{
	return s ? Text (s) : Text ();
}

// For a text of spaces only, the first loop runs up to the end, the second does not start, and the
// result is empty.
Text trimmed (const Text& t)
{
	size_t start = 0;
	size_t end = t.size ();
	while (start < end && ConstString::isSpace (t[start]))
		start++;
	while (end > start && ConstString::isSpace (t[end - 1]))
		end--;
	return t.substr (start, end - start);
}

// Only the pointer is passed on, so a 0 unit inside the text, such as one decoded from %00, ends
// it here.
void assign (String& target, const Text& t)
{
	target.assign (t.c_str ());
}

// One UTF-16 unit needs at most three bytes, and a surrogate pair needs four for its two units, so
// three times the length always suffices. A surrogate without its partner goes out as three bytes
// like other units of its range; fromUtf8 would turn these into U+FFFD.
std::string toUtf8 (const Text& t)
{
	std::string out;
	// At its full size at once: a string that grows leaves copies of its
	// text in the blocks it gives back.
	out.reserve (t.size () * 3);
	for (size_t i = 0; i < t.size (); i++)
	{
		uint32 c = t[i];
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size () && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF)
		{
			// Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
			// second unit is used up as well, hence the extra step of i.
			c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
			i++;
		}
		if (c < 0x80)
			out += static_cast<char> (c);
		else if (c < 0x800)
		{
			// Two bytes with 5 and 6 bits: U+00E9 becomes C3 A9.
			out += static_cast<char> (0xC0 | (c >> 6));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
		else if (c < 0x10000)
		{
			// Three bytes with 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
			out += static_cast<char> (0xE0 | (c >> 12));
			out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
		else
		{
			out += static_cast<char> (0xF0 | (c >> 18));
			out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
			out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
	}
	return out;
}

// Bytes that are no valid UTF-8 become U+FFFD.
Text fromUtf8 (const std::string& s)
{
	Text out;
	// The result never has more units than the input has bytes (four bytes give at most two
	// units), so the string does not grow and leaves no partial copies behind for urlDecode to
	// miss.
	out.reserve (s.size ());
	size_t i = 0;
	while (i < s.size ())
	{
		auto b = static_cast<uint8> (s[i]);
		uint32 c = 0;
		size_t extra = 0;
		if (b < 0x80)
			c = b;
		else if ((b & 0xE0) == 0xC0)
			c = b & 0x1F, extra = 1;
		else if ((b & 0xF0) == 0xE0)
			c = b & 0x0F, extra = 2;
		else if ((b & 0xF8) == 0xF0)
			c = b & 0x07, extra = 3;
		else
		{
			// A continuation byte without a lead byte, or a byte from F8 on. One byte is replaced
			// and reading goes on with the next.
			out += u'\uFFFD';
			i++;
			continue;
		}
		bool good = true;
		for (size_t k = 1; good && k <= extra; k++)
		{
			// The bounds test comes first, so a sequence cut off by the end of the text is bad
			// instead of being read past the end.
			if (i + k >= s.size () || (static_cast<uint8> (s[i + k]) & 0xC0) != 0x80)
				good = false;
			else
				c = (c << 6) | (static_cast<uint8> (s[i + k]) & 0x3F);
		}
		// The smallest character that needs 0, 1, 2 or 3 extra bytes. It rejects overlong forms:
		// C0 AF would decode to 0x2F, which is below 0x80, so a slash cannot be hidden that way.
		static constexpr uint32 kSmallest[] = {0, 0x80, 0x800, 0x10000};
		if (!good || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		{
			// Only the lead byte is given up, so a good character right behind it survives: E2 41
			// gives U+FFFD and then "A".
			out += u'\uFFFD';
			i++;
			continue;
		}
		if (c >= 0x10000)
		{
			// The reverse of the pairing in toUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper
			// ten bits give D83D and lower ten bits DE00.
			c -= 0x10000;
			out += static_cast<char16> (0xD800 + (c >> 10));
			out += static_cast<char16> (0xDC00 + (c & 0x3FF));
		}
		else
			out += static_cast<char16> (c);
		i += extra + 1;
	}
	return out;
}

bool keptByEncoding (uint8 b)
{
	// This range holds "-", ".", "/" and the digits. The slash must stay, since it separates the
	// levels of the file part. "%" is not kept, so encoding a text twice turns %20 into %2520.
	if (b >= 0x2D && b <= 0x39)
		return true;
	if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
		return true;
	switch (b)
	{
		case '&':
		case '+':
		case '=':
		case '?':
		case '_':
		case '~':
			return true;
		default:
			return false;
	}
}

// The whole block of a working string, not only its text.
template <typename Units>
void wipeWorkingCopy (Units& text)
{
	// Growing to the capacity does not reallocate, and it brings the bytes behind the current end
	// within reach of the wipe.
	text.resize (text.capacity ());
	wipeMemory (text.data (), text.size () * sizeof (text[0]));
}

uint8 hexValue (char c)
{
	if (c >= '0' && c <= '9')
		return static_cast<uint8> (c - '0');
	if (c >= 'a' && c <= 'f')
		return static_cast<uint8> (c - 'a' + 10);
	if (c >= 'A' && c <= 'F')
		return static_cast<uint8> (c - 'A' + 10);
	return 0;
}

// The leading decimal digits, as a number; 0 when there are none.
uint16 portOf (const Text& t)
{
	// Stops at the first character that is no digit, so "8080x" gives 8080.
	uint32 value = 0;
	for (char16 c : t)
	{
		if (c < u'0' || c > u'9')
			break;
		value = value * 10 + (c - u'0');
	}
	return static_cast<uint16> (value);
}

Text decimal (uint16 value)
{
	std::string s = std::to_string (value);
	return Text (s.begin (), s.end ());
}

} // namespace

void urlEncode (String& text)
{
	// Encoding works on UTF-8 bytes, not on characters: U+00FC becomes %c3%bc and a space %20. The
	// result is plain ASCII, so fromUtf8 merely widens it.
	std::string bytes = toUtf8 (textOf (text));
	static const char kHex[] = "0123456789abcdef";
	std::string out;
	for (char c : bytes)
	{
		auto b = static_cast<uint8> (c);
		if (keptByEncoding (b))
			out += c;
		else
		{
			out += '%';
			out += kHex[b >> 4];
			out += kHex[b & 0x0F];
		}
	}
	assign (text, trimmed (fromUtf8 (out)));
}

void urlDecode (String& text)
{
	// A login redirect's address carries a token: the working copies are made
	// at their full size and wiped before they go back to the heap.
	Text wide = textOf (text);
	std::string bytes = toUtf8 (wide);
	std::string out;
	out.reserve (bytes.size ());
	for (size_t i = 0; i < bytes.size (); i++)
	{
		if (bytes[i] == '%' && i + 2 < bytes.size ())
		{
			// The first digit is the high half of the byte: %2F gives 2 * 16 + 15 = 0x2F, a slash.
			out += static_cast<char> ((hexValue (bytes[i + 1]) << 4) | hexValue (bytes[i + 2]));
			i += 2;
		}
		else
			out += bytes[i];
	}
	// UTF-8 is read only after all escapes are bytes again, because one character may be spread
	// over several of them, as in %c3%bc.
	Text decoded = fromUtf8 (out);
	assign (text, decoded);
	wipeWorkingCopy (wide);
	wipeWorkingCopy (bytes);
	wipeWorkingCopy (out);
	wipeWorkingCopy (decoded);
}

//------------------------------------------------------------------------------
// FUrl

FUrl::FUrl (const char16* text) : handler (nullptr), port (0)
{
	// Parsing does not set each field in each case (without "://" it leaves the protocol alone),
	// so all texts start out empty.
	protocol.assign (u"");
	host.assign (u"");
	file.assign (u"");
	user.assign (u"");
	password.assign (u"");
	parse (text ? text : u"");
}

FUrl::FUrl (const char16* newProtocol, const char16* newHost, uint16 newPort, const char16* newFile,
            const char16* newUser, const char16* newPassword)
: handler (nullptr), port (newPort)
{
	// Host and file lose surrounding spaces; protocol, user and password are taken exactly as
	// given. updatePath comes last because it reads protocol, host, port and file.
	assign (protocol, textOf (newProtocol));
	assign (host, trimmed (textOf (newHost)));
	assign (file, trimmed (textOf (newFile)));
	assign (user, textOf (newUser));
	assign (password, textOf (newPassword));
	updatePath ();
}

FUrl::FUrl (const char16* newProtocol, const char16* newHost, const char16* newFile) : handler (nullptr), port (0)
{
	assign (protocol, textOf (newProtocol));
	assign (host, trimmed (textOf (newHost)));
	assign (file, trimmed (textOf (newFile)));
	user.assign (u"");
	password.assign (u"");
	// Must precede updatePath, which writes the port into the folder text. A protocol without a
	// registry entry leaves the port at 0, and a port of 0 is not written.
	setDefaultPort ();
	updatePath ();
}

FUrl::FUrl (const FUrl& other)
: FPath (other),
  IUrl (),
  handler (nullptr),
  protocol (other.protocol),
  host (other.host),
  port (other.port),
  file (other.file),
  user (other.user),
  password (other.password)
{
	// The handler pointer itself is not copied: each URL releases its own handler, and a handler
	// points back to the one URL it serves. The lookup goes by protocol, so it has to wait until
	// the members are set.
	if (other.handler)
		ensureHandler ();
}

FUrl::~FUrl ()
{
	if (handler)
		handler->release ();
}

FUrl& FUrl::operator= (const FUrl& other)
{
	if (&other == this)
		return *this;
	FPath::operator= (other);
	protocol.assign (other.protocol);
	host.assign (other.host);
	port = other.port;
	file.assign (other.file);
	user.assign (other.user);
	password.assign (other.password);
	if (other.handler && !handler)
		ensureHandler ();
	return *this;
}

bool FUrl::operator== (const FUrl& other) const
{
	// The handler and the derived path part do not count. Unlike the redirect check in the HTTP
	// handler, this comparison respects case.
	return textOf (protocol) == textOf (other.protocol) && textOf (host) == textOf (other.host) && port == other.port &&
	       textOf (file) == textOf (other.file) && textOf (user) == textOf (other.user) &&
	       textOf (password) == textOf (other.password);
}

tresult FUrl::queryInterface (const uint8* queried, void** obj)
{
	if (obj && IUrl::iid == queried)
	{
		// The reference belongs to the caller, who has to release it.
		addRef ();
		*obj = static_cast<IUrl*> (this);
		return kResultOk;
	}
	return FPath::queryInterface (queried, obj);
}

// Both bases declare addRef and release. One override each, forwarding to FPath, gives the object
// a single count whichever interface is used.
uint32 FUrl::addRef ()
{
	return FPath::addRef ();
}

uint32 FUrl::release ()
{
	return FPath::release ();
}

bool FUrl::isEqual (CmObject* other)
{
	FUrl* url = cast (other);
	return url && *this == *url;
}

bool FUrl::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// readFromStream reads in this same order, so a change here needs the same change there.
	return CmString::writeStringToStreamer (protocol, archive) && CmString::writeStringToStreamer (host, archive) &&
	       stream->writeUInt16 (port) && CmString::writeStringToStreamer (file, archive) &&
	       CmString::writeStringToStreamer (user, archive) && CmString::writeStringToStreamer (password, archive);
}

bool FUrl::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	if (!CmString::readStringFromStreamer (protocol, archive) || !CmString::readStringFromStreamer (host, archive) ||
	    !stream->readUInt16 (port) || !CmString::readStringFromStreamer (file, archive))
		return false;
	// Data of class version 0 ends after the file part; reading on would take bytes of whatever
	// follows. User and password then keep their present values.
	if (archive.getClassVersion ("FUrl") >= 1)
	{
		if (!CmString::readStringFromStreamer (user, archive) || !CmString::readStringFromStreamer (password, archive))
			return false;
	}
	// Folder, name and type are not in the stream and have to be derived anew.
	updatePath ();
	return true;
}

bool FUrl::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setString16 ("Protocol", textOf (protocol).c_str ());
	attributes->setString16 ("Host", textOf (host).c_str ());
	attributes->setInt64 ("Port", port);
	// Empty file, user and password texts are left out. restoreAttributes clears each text before
	// it looks it up, so a missing one comes back empty.
	if (!file.isEmpty ())
		attributes->setString16 ("File", textOf (file).c_str ());
	if (!user.isEmpty ())
		attributes->setString16 ("User", textOf (user).c_str ());
	if (!password.isEmpty ())
		attributes->setString16 ("Password", textOf (password).c_str ());
	return true;
}

bool FUrl::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	auto read = [attributes] (const char8* name, String& target) {
		target.assign (u"");
		String value;
		if (attributes->getString (name, value))
			assign (target, textOf (value));
	};
	read ("Protocol", protocol);
	read ("Host", host);
	int64 value = 0;
	// Unlike the texts, a missing port leaves the present one as it is.
	if (attributes->getInt64 ("Port", value))
		port = static_cast<uint16> (value);
	read ("File", file);
	read ("User", user);
	read ("Password", password);
	updatePath ();
	return true;
}

FUrl* FUrl::clone ()
{
	return new (std::nothrow) FUrl (*this);
}

void FUrl::setName (const char16* text)
{
	String encoded (text ? text : u"");
	encoded.makeWide ();
	urlEncode (encoded);
	FPath::setName (textOf (encoded).c_str ());
}

void FUrl::descend (const char16* newName, uint16 newType)
{
	// With a file part "docs", the name "my file" gives "docs/my%20file", and a folder gets a
	// slash at the end. An empty file part gets no leading slash, because getFullPath puts one in
	// front. A slash in the name survives encoding, so "a/b" goes down two levels.
	Text part = textOf (file);
	if (!part.empty () && part.back () != u'/')
		part += u'/';
	String encoded (newName ? newName : u"");
	encoded.makeWide ();
	urlEncode (encoded);
	part += textOf (encoded);
	if (newType == kFolder)
		part += u'/';
	assign (file, part);
	updatePath ();
}

bool FUrl::ascend ()
{
	type = kFolder;
	Text part = textOf (file);
	if (part.empty ())
		return false;
	// The closing slash goes first, so that "a/b/" leads to "a/" and not back to itself. "a/b/c"
	// gives "a/b/", and a single "a" gives the empty file part of the root.
	if (part.back () == u'/')
		part.pop_back ();
	size_t last = part.rfind (u'/');
	part = last == Text::npos ? Text () : part.substr (0, last + 1);
	assign (file, part);
	updatePath ();
	return true;
}

bool FUrl::isRoot ()
{
	return file.isEmpty ();
}

bool FUrl::getFullPath (String& out) const
{
	Text t = textOf (protocol) + u"://";
	Text part = textOf (file);
	// For "file" the part follows the "://" directly, without host, port or an added slash. Other
	// protocols show any port but 0, the default one included.
	if (textOf (protocol) == u"file")
		t += part;
	else
	{
		t += textOf (host);
		if (port != 0)
			t += u":" + decimal (port);
		if (!part.empty ())
			t += u"/" + part;
		else if (!host.isEmpty ())
			t += u"/";
	}
	assign (out, t);
	return !t.empty ();
}

void FUrl::parse (const char16* text)
{
	Text t = trimmed (textOf (text));
	size_t mark = t.find (u"://");
	if (mark != Text::npos)
	{
		assign (protocol, t.substr (0, mark));
		t = t.substr (mark + 3);
	}
	if (textOf (protocol) == u"file")
	{
		assign (file, t);
		return;
	}

	host.assign (u"");
	file.assign (u"");
	user.assign (u"");
	password.assign (u"");
	port = 0;

	// The order of the cuts matters. The file part goes first, so an "@" or ":" in it is not taken
	// for credentials or a port; the credentials go next, so their colon is not taken for the
	// port's. "u:p@h:8080/a/b" gives file "a/b", user "u", password "p", port 8080 and host "h".
	size_t slash = t.find (u'/');
	if (slash != Text::npos)
	{
		assign (file, t.substr (slash + 1));
		t = t.substr (0, slash);
	}
	size_t at = t.find (u'@');
	if (at != Text::npos)
	{
		Text credentials = t.substr (0, at);
		t = t.substr (at + 1);
		size_t colon = credentials.find (u':');
		if (colon != Text::npos)
		{
			assign (user, credentials.substr (0, colon));
			assign (password, credentials.substr (colon + 1));
		}
	}
	size_t colon = t.find (u':');
	if (colon != Text::npos)
	{
		port = portOf (t.substr (colon + 1));
		t = t.substr (0, colon);
	}
	assign (host, t);
	// The registry is asked only when the text has no colon after the host, so a port that was
	// written out is not replaced.
	if (colon == Text::npos)
		setDefaultPort ();
	updatePath ();
}

void FUrl::updatePath ()
{
	Text folderText = textOf (protocol) + u"://";
	Text nameText;
	Text part = textOf (file);
	if (textOf (protocol) == u"file")
	{
		type = kFolder;
		nameText = part;
		if (!nameText.empty () && nameText.back () == u'/')
			nameText.pop_back ();
		else
			type = kFile;
		size_t last = nameText.rfind (u'/');
		if (last != Text::npos)
		{
			folderText += nameText.substr (0, last);
			nameText = nameText.substr (last + 1);
		}
	}
	else
	{
		folderText += textOf (host);
		if (port != 0)
			folderText += u":" + decimal (port);
		type = kFolder;
		if (!part.empty ())
		{
			nameText = part;
			if (nameText.back () == u'/')
				nameText.pop_back ();
			else
				type = kFile;
			size_t last = nameText.rfind (u'/');
			if (last != Text::npos)
			{
				folderText += u"/" + nameText.substr (0, last);
				nameText = nameText.substr (last + 1);
			}
		}
	}
	assign (folder, folderText);
	assign (name, nameText);
}

FUrlHandler* FUrl::getHandler ()
{
	ensureHandler ();
	return handler;
}

tresult FUrl::setUrl (const char16* text)
{
	parse (text);
	return kResultOk;
}

tresult FUrl::getUrl (char16* buffer)
{
	if (!buffer)
		return kInvalidArgument;
	String full;
	getFullPath (full);
	// 1023 units and the terminating 0 fill the 1024 that the caller provides; a longer URL is
	// cut.
	Text t = textOf (full).substr (0, 1023);
	t.copy (buffer, t.size ());
	buffer[t.size ()] = 0;
	return kResultOk;
}

tresult FUrl::set (const char16* newProtocol, const char16* newHost, int32 newPort, const char16* newFile)
{
	// The replacement has no user and password, so assigning it also clears those of this URL.
	FUrl replacement (newProtocol, newHost, static_cast<uint16> (newPort), newFile, u"", u"");
	*this = replacement;
	return kResultOk;
}

tresult FUrl::getStream (IByteStream** out)
{
	if (!out)
		return kInvalidArgument;
	// Each call opens the handler. The "file" handler then replaces its stream, which ends the one
	// from an earlier call, while the HTTP handler keeps a stream that is already open.
	if (!ensureHandler () || !handler || !handler->open ())
		return kResultFalse;
	FStream* stream = handler->getStream ();
	*out = stream ? static_cast<IByteStream*> (stream) : nullptr;
	return kResultOk;
}

FUrl* FUrl::cast (FUnknown* unknown)
{
	if (!unknown)
		return nullptr;
	void* found = nullptr;
	if (unknown->queryInterface (IUrl::iid, &found) != kResultOk || !found)
		return nullptr;
	// static_cast does not check anything, so this relies on each object that answers IUrl::iid
	// being an FUrl. The release gives back the reference from queryInterface; the caller's own
	// reference has to keep the object alive.
	auto* url = static_cast<FUrl*> (static_cast<IUrl*> (found));
	url->release ();
	return url;
}

FUrl* FUrl::cast (CmObject* object)
{
	return object && object->isKindOf ("FUrl", true) ? static_cast<FUrl*> (object) : nullptr;
}
