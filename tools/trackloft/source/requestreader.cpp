// The request file reader: a host application's XML request becomes a
// defaults request and one cloned request per "Track". Bad values never stop
// the reading; they leave the field as it was and add notes for the user.

#include "outbox.h"
#include "ptrackloftapplication.h"
#include "requestreads.h"
#include "sentnote.h"
#include "tracklofttexts.h"
#include "uploadrequest.h"
#include "zlmrapplication.h"

#include "base/fmemorystream.h"
#include "base/fstream.h"
#include "base/xmldocument.h"
#include "base/xmlhandler.h"
#include "collect/cmstring.h"
#include "storage/fnfilesystem.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace TrackloftTexts;

namespace {

const char16* const kTrackTypes[] = {u"other",  u"sample",    u"sound effect", u"loop",  u"stem",
                                     u"in progress", u"demo", u"podcast",   u"spoken", u"recording",
                                     u"live",   u"remix",     u"original"};

// Visits the element children of a node in document order; other nodes
// (character data, comments) are skipped.
template <class Visit>
void forEachChildElement (Element* parent, Visit visit)
{
	if (!parent)
		return;
	TIterator<Node*>* iterator = parent->getChildren ().newIterator ();
	if (!iterator)
		return;
	while (!iterator->done ())
	{
		Node* node = iterator->next ();
		if (node && node->isA ("Element"))
			visit (static_cast<Element*> (node));
	}
	delete iterator;
}

// The element's text, a fresh one each time: getText appends to what it is given.
FString textOf (Element* element)
{
	FString text;
	element->getText (text);
	return text;
}

// The element's text, read when first asked for.
class LazyText
{
public:
	explicit LazyText (Element* element) : element (element) {}
	const FString& get ()
	{
		if (element)
		{
			element->getText (text);
			element = nullptr;
		}
		return text;
	}
	operator const FString& () { return get (); }
	const char16* text16 () { return get ().text16 (); }

private:
	Element* element;
	FString text;
};

bool isNamed (Element* element, const char16* name)
{
	return element->name.compare (ConstString (name), kCaseSensitive) == 0;
}

bool isExactly (const ConstString& text, const char8* value)
{
	return text.compare (ConstString (value), kCaseSensitive) == 0;
}

// A decimal number (optional sign, digits, optional point with fraction
// digits, optional exponent) from the first place in the text where one can
// be read, the first comma taken as the point: "r2" reads 2, "120,5" 120.5.
// Neither hexadecimal numbers nor "inf" or "nan" count.
bool readDecimal (const ConstString& text, double& value)
{
	std::string bytes;
	bool commaSeen = false;
	for (int32 i = 0; i < text.length (); i++)
	{
		char16 c = text.isWideString () ? text.charAt16 (i) : static_cast<char16> (static_cast<uint8> (text.charAt8 (i)));
		if (c == u',' && !commaSeen)
		{
			commaSeen = true;
			c = u'.';
		}
		bytes += c < 128 ? static_cast<char> (c) : '\x7f';
	}
	auto isDigit = [&] (size_t i) { return i < bytes.size () && bytes[i] >= '0' && bytes[i] <= '9'; };
	for (size_t start = 0; start < bytes.size (); start++)
	{
		size_t p = start;
		bool negative = false;
		if (bytes[p] == '+' || bytes[p] == '-')
			negative = bytes[p++] == '-';
		size_t mantissa = p;
		bool digits = false;
		while (isDigit (p))
			p++, digits = true;
		if (p < bytes.size () && bytes[p] == '.')
		{
			size_t afterPoint = p + 1;
			while (isDigit (afterPoint))
				afterPoint++, digits = true;
			if (digits)
				p = afterPoint;
		}
		if (!digits)
			continue;
		if (p < bytes.size () && (bytes[p] == 'e' || bytes[p] == 'E'))
		{
			size_t e = p + 1;
			if (e < bytes.size () && (bytes[e] == '+' || bytes[e] == '-'))
				e++;
			if (isDigit (e))
			{
				while (isDigit (e))
					e++;
				p = e;
			}
		}
		double read = 0.0;
		auto result = std::from_chars (bytes.data () + mantissa, bytes.data () + p, read);
		// A value beyond the range of double is no usable number; the digits
		// behind it are not tried on their own ("1e999" is not 999).
		if (result.ec != std::errc ())
			return false;
		value = negative ? -read : read;
		return true;
	}
	return false;
}

// A whole number from the first digits of the text, cut to 32 bits; 0 when
// the text holds none.
uint32 readWholeNumber (const ConstString& text)
{
	uint64 value = 0;
	if (!text.parseUInt64 (value, 0, true))
		return 0;
	return static_cast<uint32> (value);
}

// The last case-insensitive occurrence of the extension must start exactly at
// the name's last characters, and something must come before it.
bool hasArtworkExtension (const ConstString& name)
{
	static const char16* const extensions[] = {u".png", u".gif", u".jpg", u".jpeg"};
	for (const char16* extension : extensions)
	{
		ConstString ext (extension);
		int32 at = name.findPrev (-1, ext, -1, kCaseInsensitive);
		if (at >= 0 && name.length () > ext.length () && at == name.length () - ext.length ())
			return true;
	}
	return false;
}

bool fileExists (FPath& path)
{
	return RequestReads::exists (path);
}

// The bytes of a request: those its claim read, or the file's, read here
// whole, so that every pass over them reads the same request.
class RequestText
{
public:
	void borrow (const RequestBytes& bytes)
	{
		data = bytes.getData ();
		size = bytes.getSize ();
	}
	// False when a read or the memory failed.
	bool readFrom (FStream* stream)
	{
		int64 expected = stream->seek (0, FStreamer::kSeekEnd);
		if (stream->seek (0, FStreamer::kSeekSet) != 0)
			return false;
		if (expected > 0 && expected <= 0x7FFFFFFF)
			own.reserve (static_cast<size_t> (expected));
		char8 block[65536];
		for (;;)
		{
			int64 read = stream->readRaw (block, sizeof block);
			if (read < 0)
				return false;
			if (read == 0)
				break;
			own.insert (own.end (), block, block + read);
		}
		data = own.data ();
		size = static_cast<int64> (own.size ());
		return true;
	}

	const char8* data = nullptr;
	int64 size = 0;
	int32 tracks = 0;  // the root's "Track" elements, once the head is read

private:
	std::vector<char8> own;
};

// Parses the request's bytes as the framework's document does (the same
// parser, depth bound and text pieces) but builds only the parts asked for:
// the root with its "Application" and "Configuration" (the head), or one
// "Track" at a time. A request of many tracks so never stands whole in
// memory as nodes: those cost many times its bytes.
class RequestParse: public FObject, public IXmlHandler
{
public:
	enum Parts
	{
		kHead,
		kTracks
	};

	RequestParse (const RequestText& text, Parts parts)
	: parts (parts), stream (const_cast<char8*> (text.data), static_cast<int32> (text.size))
	{
		builder.parser.setHandler (this);
	}
	~RequestParse () override
	{
		builder.parser.setHandler (nullptr);
		if (builder.root)
			builder.root->release ();
		builder.root = nullptr;
	}
	RequestParse (const RequestParse&) = delete;
	RequestParse& operator= (const RequestParse&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (iid && IXmlHandler::iid == iid)
		{
			addRef ();
			*obj = static_cast<IXmlHandler*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// The head: a document of the root and its "Application" and
	// "Configuration" elements, for the caller to release; null when the
	// bytes hold no well-formed document or one nested too deep. The root's
	// tracks are counted.
	Document* readHead (int32& tracks)
	{
		if (!builder.parser.parse (&stream) || failed || !builder.root)
			return nullptr;
		Document* document = new (std::nothrow) Document (builder.root);
		builder.root->release ();
		builder.root = nullptr;
		tracks = trackCount;
		return document;
	}

	// The next "Track" of the root, in document order, whole (the caller
	// releases it); null after the last.
	Element* nextTrack ()
	{
		if (finished)
			return nullptr;
		// The parse stops after each track and goes on from there.
		bool going = started ? builder.parser.resume (&stream) : builder.parser.parse (&stream);
		started = true;
		Element* track = ready;
		ready = nullptr;
		if (!track || !going)
		{
			finished = true;
			if (!going && track)
			{
				track->release ();
				track = nullptr;
			}
		}
		return track;
	}

	void startElement (IXmlParser2* parser, const char8* name, const char8** attributes) override
	{
		if (depth >= Document::kMaxDepth)
		{
			// As the document refuses a tree this deep.
			failed = true;
			if (parser)
				parser->stop ();
			return;
		}
		depth++;
		if (depth == 1)
		{
			if (parts == kHead)
				builder.startElement (parser, name, attributes);
			return;
		}
		if (depth == 2 && !std::strcmp (name, "Track"))
			trackCount++;
		if (!partDepth && depth == 2 && isPart (name))
		{
			partDepth = depth;
			if (parts == kTracks)
			{
				// Each track is a tree of its own.
				builder.root = builder.current = nullptr;
				builder.done = false;
				builder.depth = 0;
			}
		}
		if (partDepth)
			builder.startElement (parser, name, attributes);
	}

	void endElement (IXmlParser2* parser, const char8* name) override
	{
		if (depth == 1 && parts == kHead)
			builder.endElement (parser, name);
		else if (partDepth)
		{
			builder.endElement (parser, name);
			if (depth == partDepth)
			{
				partDepth = 0;
				if (parts == kTracks)
				{
					ready = builder.root;
					builder.root = nullptr;
					if (parser)
						parser->suspend ();
				}
			}
		}
		depth--;
	}

	void characterData (IXmlParser2* parser, const char8* text, int32 length) override
	{
		// Blank pieces are no element's text.
		if (partDepth && !isBlankPiece (text, length))
			builder.characterData (parser, text, length);
	}

	void comment (IXmlParser2*, const char8*) override {}

private:
	bool isPart (const char8* name) const
	{
		if (parts == kTracks)
			return !std::strcmp (name, "Track");
		return !std::strcmp (name, "Application") || !std::strcmp (name, "Configuration");
	}
	static bool isBlankPiece (const char8* text, int32 length)
	{
		for (int32 i = 0; i < length; i++)
			if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
				return false;
		return true;
	}

	Parts parts;
	FMemoryStream stream;
	DocumentBuilder builder;
	int32 depth = 0;      // elements open
	int32 partDepth = 0;  // where the part being built began; 0 outside one
	int32 trackCount = 0;
	bool failed = false;
	bool started = false;
	bool finished = false;
	Element* ready = nullptr;
};

// The track's audio file as its "Path" child names it (the last one wins, as
// for the reader); false when it names none.
bool trackPath (Element* track, FString& path)
{
	bool named = false;
	forEachChildElement (track, [&] (Element* child) {
		if (!isNamed (child, u"Path"))
			return;
		FNPath file (textOf (child).text16 (), FPath::kFile);
		path.assign (u"");
		file.getFullPath (path);
		named = !path.isEmpty ();
	});
	return named;
}

// The track's audio file as the request names it and as it is now.
void lookAtTrackAudio (Element* track, FNPath& file, String& path, AudioStamp& now)
{
	FString named;
	if (!trackPath (track, named))
		return;
	path.assign (named);
	file = FNPath (named.text16 (), FPath::kFile);
	RequestReads::lookAt (file, now);
}

} // namespace

void PTrackloftApplication::addNote (const char16* text)
{
	if (!text)
		return;
	CmString* note = new (std::nothrow) CmString (text);
	if (!note)
		return;
	FGuard guard (messageLock);
	if (!noteMessages.add (note))
		note->release ();
}

void PTrackloftApplication::reportRejectedValue (UploadRequest* request, const char16* elementName,
                                                 const char16* keptValue)
{
	if (!request || !elementName || !elementName[0])
		return;
	FString path;
	request->getFilePath (path);
	String note;
	if (path.isEmpty ())
		note.printf (parameterNotTakenForAny.get (), elementName);
	else
		note.printf (parameterNotTakenForFile.get (), elementName, path.text16 ());
	addNote (note.text16 ());
	if (keptValue)
	{
		note.printf (parameterWillBe.get (), keptValue);
		addNote (note.text16 ());
	}
	addNote (checkEditPage.get ());
}

bool PTrackloftApplication::readTextList (Element* parent, const char16* childName, CmArray& list,
                                          const char16* attributeName)
{
	forEachChildElement (parent, [&] (Element* child) {
		if (!childName || !isNamed (child, childName))
			return;
		FString value;
		if (attributeName)
		{
			if (Attribute* attribute = child->findAttribute (attributeName))
				value.assign (attribute->value);
		}
		else
			value = textOf (child);
		if (value.isEmpty ())
			return;
		CmString* entry = new (std::nothrow) CmString (value);
		if (!entry)
			return;
		// An owning list takes this reference over; a sharing one adds its own.
		if (!list.add (entry) || list.ownership != 1)
			entry->release ();
	});
	return true;
}

bool PTrackloftApplication::readSharing (Element* parent, UploadRequest* request)
{
	if (!parent || !request)
		return false;
	forEachChildElement (parent, [&] (Element* child) {
		// Only the children read here need their text; a track has many others.
		LazyText text (child);
		if (isNamed (child, u"Commentable"))
			request->commentable = isExactly (text, "true");
		else if (isNamed (child, u"Sharing"))
		{
			if (isExactly (text, "private") || isExactly (text, "public"))
				request->sharing.assign (text);
			else
				reportRejectedValue (request, u"Sharing", request->sharing.text16 ());
		}
		else if (isNamed (child, u"Streamable") || isNamed (child, u"Downloadable"))
		{
			bool& flag = isNamed (child, u"Streamable") ? request->streamable : request->downloadable;
			if (isExactly (text, "true"))
				flag = true;
			else if (isExactly (text, "false"))
				flag = false;
			else
				reportRejectedValue (request, child->name.text16 (), flag ? u"true" : u"false");
		}
		else if (isNamed (child, u"Publishers"))
			readTextList (child, u"Publisher", request->publishers, u"name");
	});
	return true;
}

UploadRequest* PTrackloftApplication::readApplication (Element* root)
{
	if (!root)
		return nullptr;
	UploadRequest* request = new (std::nothrow) UploadRequest;
	if (!request)
	{
		reportError (15);
		return nullptr;
	}
	Element* configuration = nullptr;
	forEachChildElement (root, [&] (Element* child) {
		if (isNamed (child, u"Application"))
		{
			forEachChildElement (child, [&] (Element* entry) {
				if (!isNamed (entry, u"ProductFamily"))
					return;
				FString family = textOf (entry);
				for (int32 i = 0; i < hosts.getCount (); i++)
				{
					auto* host = static_cast<ZlmrApplication*> (hosts.at (i));
					if (host && family.compare (ConstString (host->displayName), kCaseSensitive) == 0)
						request->host = host;
				}
			});
		}
		else if (isNamed (child, u"Configuration"))
		{
			configuration = child;
			forEachChildElement (child, [&] (Element* option) {
				if (isNamed (option, u"RequireLogin"))
					session.requireLogin = isExactly (textOf (option), "true");
				else if (isNamed (option, u"GuiMode"))
				{
					// The upload thread reads it under the lock as it takes a track.
					bool mode = isExactly (textOf (option), "true");
					FGuard guard (queueLock);
					guiMode = mode;
				}
			});
		}
	});
	if (!request->host)
	{
		reportError (16);
		request->release ();
		return nullptr;
	}
	if (configuration)
		readSharing (configuration, request);
	return request;
}

UploadRequest* PTrackloftApplication::readTrack (Element* track, UploadRequest* defaults)
{
	if (!track || !defaults)
		return nullptr;
	auto* request = static_cast<UploadRequest*> (defaults->clone ());
	if (!request)
		return nullptr;

	uint32 year = 0;
	uint32 month = 0;
	uint32 day = 0;
	forEachChildElement (track, [&] (Element* child) {
		LazyText text (child);
		const String& name = child->name;
		auto is = [&] (const char16* candidate) { return name.compare (ConstString (candidate), kCaseSensitive) == 0; };

		if (is (u"Path"))
			request->audioFile = FNPath (text.text16 (), FPath::kFile);
		else if (is (u"MediaTrackTitle"))
			request->title.assign (text);
		else if (is (u"AudioISRC"))
			request->isrc.assign (text);
		else if (is (u"LabelCode"))
			request->labelCode.assign (text);
		else if (is (u"MediaComment"))
			request->description.assign (text);
		else if (is (u"MusicalRootKey"))
			request->rootKey.assign (text);
		else if (is (u"MusicalSignature"))
			request->musicalSignature.assign (text);
		else if (is (u"MediaGenre"))
			request->genre.assign (text);
		else if (is (u"LabelName"))
			request->labelName.assign (text);
		else if (is (u"UrlArtwork"))
		{
			FNPath artwork (text.text16 (), FPath::kFile);
			String note;
			if (!fileExists (artwork))
			{
				note.printf (fileNotFound.get (), text.text16 ());
				addNote (note.text16 ());
			}
			else if (hasArtworkExtension (artwork.getName ()))
				request->artworkFile = artwork;
			else
			{
				FString fullPath;
				artwork.getFullPath (fullPath);
				note.printf (artworkNotUploaded.get (), fullPath.text16 ());
				addNote (note.text16 ());
				addNote (artworkType.get ());
			}
		}
		else if (is (u"MusicalTempo"))
		{
			double tempo = 0.0;
			if (readDecimal (text, tempo) && tempo > 0.0)
				request->tempo = tempo;
			else
				reportRejectedValue (request, u"MusicalTempo", nullptr);
		}
		else if (is (u"UploadTrackType"))
		{
			bool known = false;
			for (const char16* type : kTrackTypes)
				known = known || text.get ().compare (ConstString (type), kCaseSensitive) == 0;
			if (known)
				request->trackType.assign (text);
			else
				reportRejectedValue (request, u"UploadTrackType", nullptr);
		}
		else if (is (u"MediaKeywords"))
			readTextList (child, u"Keyword", request->keywords, nullptr);
		else if (is (u"ReleaseYear"))
			year = readWholeNumber (text);
		else if (is (u"ReleaseMonth"))
			month = readWholeNumber (text);
		else if (is (u"ReleaseDay"))
			day = readWholeNumber (text);
		else if (is (u"MediaLicense"))
		{
			if (isExactly (text, "all-rights-reserved"))
				request->license.assign (text);
			else
				reportRejectedValue (request, u"MediaLicense", request->license.text16 ());
		}
		else if (is (u"UrlPurchase"))
			request->purchaseUrl = FUrl (text.text16 ());
		else if (is (u"UrlVideo"))
			request->videoUrl = FUrl (text.text16 ());
	});

	if (!fileExists (request->audioFile))
	{
		// The first ones by name; readRequestFile tells how many more.
		if (requestFiles.lastRead.unusable < kNamedInMessage)
		{
			String note;
			describeUnusableFile (request->audioFile, note);
			addNote (note.text16 ());
		}
		requestFiles.lastRead.audioUnusable = true;
		request->release ();
		return nullptr;
	}
	if (request->title.isEmpty ())
		request->audioFile.getNameWithoutExtension (request->title, false);

	// Each setter refuses a value that makes no date with the others and keeps
	// the date as it was: 2012-2-30 stays 28 February 2012, which the user is
	// not told about.
	if (year > 0 && month > 0 && day > 0)
	{
		request->releaseDate.setYear (year);
		request->releaseDate.setMonth (month);
		request->releaseDate.setDay (day);
	}

	readSharing (track, request);

	for (int32 i = 0; i < request->publishers.getCount (); i++)
	{
		auto* publisher = static_cast<CmString*> (request->publishers.at (i));
		if (publisher && isExactly (publisher->getString (), "soundcloud"))
			return request;
	}
	reportError (21);
	request->release ();
	return nullptr;
}

namespace {

// loadRequestDocument, with the bytes it read kept in text for the tracks.
Document* loadRequestHead (FPath* path, bool* opened, String* digest, const RequestBytes* bytes, RequestText& text)
{
	if (opened)
		*opened = false;
	if (digest)
		digest->assign (u"");
	if (bytes && (!bytes->isRead () || bytes->getSize () > 0x7FFFFFFF))
		return nullptr;
	if (!bytes && (!path || !nativeFileSystem))
		return nullptr;
	// The bytes its claim read, else the file opened by its name.
	bool read = true;
	if (bytes)
		text.borrow (*bytes);
	else
	{
		FStream* stream = nativeFileSystem->openStream (path, kOpenRead | kOpenShareRead, nullptr);
		if (!stream)
			return nullptr;
		read = text.readFrom (stream);
		nativeFileSystem->closeStream (stream);
	}
	if (opened)
		*opened = true;
	if (!read || text.size > 0x7FFFFFFF)
		return nullptr;

	Document* document = RequestParse (text, RequestParse::kHead).readHead (text.tracks);
	Element* root = document ? document->getRoot () : nullptr;
	double version = 1.0;
	if (root)
	{
		if (Attribute* attribute = root->findAttribute (u"version"))
			readDecimal (attribute->value, version);
	}
	if (!root || !isNamed (root, u"AudioExportDescription") || version < 1.0)
	{
		if (document)
			document->release ();
		return nullptr;
	}
	// The request is known by the bytes that were read, not by a second read
	// that could find another export.
	if (digest)
	{
		SentNote::Digest digesting;
		digesting.add (text.data, text.size);
		String made;
		if (digesting.finish (made))
			digest->assign (made);
	}
	return document;
}

// Visits every "Track" of the root in document order, each built whole while
// it is visited and let go after it.
template <class Visit>
void forEachTrack (const RequestText& text, Visit visit)
{
	RequestParse tracks (text, RequestParse::kTracks);
	while (Element* track = tracks.nextTrack ())
	{
		visit (track);
		track->release ();
	}
}

} // namespace

Document* PTrackloftApplication::loadRequestDocument (FPath* path, bool* opened, String* digest,
                                                     const RequestBytes* bytes)
{
	RequestText text;
	return loadRequestHead (path, opened, digest, bytes, text);
}

int32 PTrackloftApplication::readRequestFile (FPath* path, ZlmrApplication* runningHost, CmArray& requests,
                                              UploadRequest** defaults, const RequestBytes* bytes, bool atLogin)
{
	if (defaults)
		*defaults = nullptr;
	requestFiles.lastRead = {};
	bool opened = false;
	String digest;
	RequestText text;
	Document* document = loadRequestHead (path, &opened, &digest, bytes, text);
	if (!opened)
	{
		String detail;
		if (path)
			describeUnusableFile (*path, detail);
		reportError (kErrorRequestNotOpened, detail.isEmpty () ? nullptr : detail.text16 ());
		return kRequestFileNotOpened;
	}
	if (!document)
	{
		reportError (7);
		return kRequestFileMalformed;
	}
	Element* root = document->getRoot ();
	UploadRequest* defaultRequest = readApplication (root);
	if (!defaultRequest)
	{
		reportError (3);
		document->release ();
		return kRequestFileNoDefaults;
	}
	int32 result = kRequestFileOtherHost;
	if (!runningHost || defaultRequest->host == runningHost)
	{
		result = kRequestFileRead;
		if (!digest.isEmpty ())
			requestFiles.noteRead (path, digest);
		// Told once per track, looked up by its place: a request of many
		// tracks is read in time that grows with its tracks, not their square.
		std::unordered_set<int32> toldBefore;
		for (const RunRequestFiles::SentBefore& before : requestFiles.sentBefore)
			if (before.digest == digest)
				toldBefore.insert (before.index);
		// The sent note is read once for the request, not once a track.
		std::vector<SentNote::Track> noted;
		if (!digest.isEmpty () && !RequestReads::findNote (digest, noted))
		{
			// What went before is not known: said, not passed over.
			String store, note;
			Outbox::getPathText (store);
			formatFileText (TrackloftTexts::outboxNotRead, store, note);
			addNote (note.text16 ());
		}
		// A track whose answer a run did not live to see goes again, named
		// where its audio is as it was then.
		std::vector<Outbox::SentTrack> onItsWay;
		if (!digest.isEmpty ())
			Outbox::findOnItsWay (digest, onItsWay);
		// Read at its login, the export is what it was when it was handed
		// over: its tracks' audio as it was then.
		std::vector<Outbox::SentTrack> handed;
		String requestPath;
		if (atLogin && !digest.isEmpty () && path && path->getFullPath (requestPath))
			Outbox::findHanded (digest, requestPath, handed);
		std::unordered_map<int32, const Outbox::SentTrack*> handedAt;
		for (const Outbox::SentTrack& track : handed)
			handedAt[track.index] = &track;
		// Room for every track at once: a list that grows by a few places at a
		// time copies itself again and again for a request of many tracks.
		if (text.tracks > 0 && requests.getCount () + int64 (text.tracks) <= 0x7FFFFFFF &&
		    requests.getSize () < requests.getCount () + text.tracks)
			requests.setCapacity (requests.getCount () + text.tracks);
		int32 index = -1;
		forEachTrack (text, [&] (Element* child) {
			index++;
			FNPath file (FPath::kFile);
			String audioPath;
			AudioStamp audio;
			lookAtTrackAudio (child, file, audioPath, audio);
			// What is the same upload the record says: a track in hand
			// with this very audio is not read again.
			if (!digest.isEmpty () && uploadRecord.isInHand (digest, index, audio))
			{
				requestFiles.lastRead.inHand++;
				return;
			}
			if (!digest.isEmpty () && uploadRecord.wentBefore (digest, index, audioPath, audio, noted))
			{
				requestFiles.lastRead.sentBefore++;
				if (toldBefore.insert (index).second)
					requestFiles.sentBefore.push_back ({digest, index, String (file.getName ())});
				return;
			}
			requestFiles.lastRead.audioUnusable = false;
			UploadRequest* request = readTrack (child, defaultRequest);
			if (!request)
			{
				// Its audio cannot be used: the note names it, and the
				// request file waits for it.
				if (requestFiles.lastRead.audioUnusable && !digest.isEmpty ())
				{
					uploadRecord.addUnusable (digest, index, audioPath);
					requestFiles.lastRead.unusable++;
					return;
				}
				reportError (4);
				return;
			}
			request->requestDigest.assign (digest);
			request->trackIndex = index;
			if (path)
				path->getFullPath (request->requestFilePath);
			request->audioAsRead = audio;
			for (const Outbox::SentTrack& going : onItsWay)
				if (going.index == index &&
				    AudioStamp {going.volume, going.fileIndex, going.size, going.modified, going.changed}.isSameAs (audio))
				{
					String note;
					formatFileText (TrackloftTexts::mayHaveGoneUp, file, note);
					addNote (note.text16 ());
					break;
				}
			// Read, it keeps its request file until it went.
			if (!digest.isEmpty ())
			{
				auto at = handedAt.find (index);
				const Outbox::SentTrack* then = at == handedAt.end () ? nullptr : at->second;
				if (then && then->path.compare (audioPath, kCaseSensitive) != 0)
					then = nullptr;
				AudioStamp handedOver {then ? then->volume : 0, then ? then->fileIndex : 0, then ? then->size : -1,
				                       then ? then->modified : 0, then ? then->changed : 0};
				if (uploadRecord.addWaiting (digest, index, audioPath, audio, then ? &handedOver : nullptr))
				{
					// What it holds now goes; the request stays, for the
					// version handed over did not.
					String note;
					formatFileText (TrackloftTexts::audioChangedBeforeUpload, file, note);
					addNote (note.text16 ());
					noteExitFault (kExitNotAllSent);
				}
			}
			if (!requests.add (request) || requests.ownership != 1)
				request->release ();
		});
	}
	document->release ();
	if (requestFiles.lastRead.unusable > kNamedInMessage)
	{
		String note;
		note.printf (TrackloftTexts::andMoreFiles.get (), requestFiles.lastRead.unusable - kNamedInMessage);
		addNote (note.text16 ());
	}
	if (defaults)
		*defaults = defaultRequest;
	else
		defaultRequest->release ();
	return result;
}

void listRequestTrackFiles (const RequestBytes& bytes, std::vector<String>& paths)
{
	if (!bytes.isRead () || bytes.getSize () > 0x7FFFFFFF)
		return;
	RequestText text;
	text.borrow (bytes);
	forEachTrack (text, [&] (Element* track) {
		forEachChildElement (track, [&] (Element* child) {
			if (!isNamed (child, u"Path") && !isNamed (child, u"UrlArtwork"))
				return;
			FNPath file (textOf (child).text16 (), FPath::kFile);
			String path;
			file.getFullPath (path);
			if (!path.isEmpty ())
				paths.push_back (path);
		});
	});
}
