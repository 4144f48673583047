#include "ptrackloftapplication.h"
#include "requestclaim.h"
#include "tracklofttexts.h"
#include "transfercontext.h"
#include "uploadrequest.h"
#include "uploadthread.h"
#include "zlmrapplication.h"

#include "base/ffilestream.h"
#include "base/fsecret.h"
#include "base/fstream.h"
#include "base/fwidechar.h"
#include "collect/cmstring.h"
#include "gui/utranslator.h"
#include "net/base64.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <windows.h>

#include <algorithm>
#include <string>

// The form goes through libcurl's older form interface (curl_formadd), which
// it still offers but marks deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// A web form is read as UTF-8 by the service, whatever the code page of the
// machine that sends it.
constexpr uint32 kUtf8 = 65001;

void addTextPart (TransferContext& context, curl_httppost** first, curl_httppost** last, const char8* name,
                  const String& value)
{
	String narrow (value);
	narrow.makeNarrow (kUtf8);
	addFormField (first, last, name, CURLFORM_COPYCONTENTS, narrow.text8 (), &context);
}

void addTextPartUnlessEmpty (TransferContext& context, curl_httppost** first, curl_httppost** last,
                             const char8* name, const String& value)
{
	if (!value.isEmpty ())
		addTextPart (context, first, last, name, value);
}

void addNumberPart (TransferContext& context, curl_httppost** first, curl_httppost** last, const char8* name,
                    double value)
{
	String text;
	formatFormNumber (value, text);
	addTextPart (context, first, last, name, text);
}

void addUrlPart (TransferContext& context, curl_httppost** first, curl_httppost** last, const char8* name,
                 const FUrl& url)
{
	String text;
	url.getFullPath (text);
	if (!(text == "://"))
		addTextPart (context, first, last, name, text);
}

void addFlagPart (TransferContext& context, curl_httppost** first, curl_httppost** last, const char8* name,
                  bool value)
{
	addFormField (first, last, name, CURLFORM_COPYCONTENTS, value ? "true" : "false", &context);
}

void reportRefusedPart (const char8* name, const char8* value, CURLFORMcode result, TransferContext* context)
{
	if (!context || !context->application)
		return;
	String wideName (name);
	wideName.makeWide (0);
	// The token is a secret: its value shows in no warning.
	String wideValue (String (name) == "oauth_token" ? "..." : (value ? value : ""));
	wideValue.makeWide (kUtf8);
	FString file;
	if (context->request)
		context->request->getFilePath (file);
	String text;
	text.printf (TrackloftTexts::parameterNotSet.get (), wideName.text16 (), wideValue.text16 (), file.text16 ());
	context->application->addWarning (text.text16 ());
	text.printf (TrackloftTexts::soundCloudErrorCode.get (), static_cast<int32> (result));
	context->application->addWarning (text.text16 ());
}

// The content type libcurl gives a file part of this name: by its extension,
// else application/octet-stream. A part read through the callback would get
// none for an unknown extension, so libcurl is asked with a throwaway part.
std::string defaultFileType (const char8* fileName)
{
	curl_httppost* probeFirst = nullptr;
	curl_httppost* probeLast = nullptr;
	std::string type;
	if (curl_formadd (&probeFirst, &probeLast, CURLFORM_COPYNAME, "probe", CURLFORM_BUFFER, fileName,
	                  CURLFORM_BUFFERPTR, "", CURLFORM_BUFFERLENGTH, 0L, CURLFORM_END) == CURL_FORMADD_OK &&
	    probeLast && probeLast->contenttype)
		type = probeLast->contenttype;
	curl_formfree (probeFirst);
	return type;
}

// A file part whose data libcurl reads from the open stream while it sends
// (onFilePartData); the part carries the file's name in UTF-8.
void addFilePart (TransferContext& context, curl_httppost** first, curl_httppost** last, const char8* name,
                  FPath& path, FilePartData& data)
{
	String fileName (path.getName ());
	fileName.makeNarrow (kUtf8);
	std::string type = defaultFileType (fileName.text8 ());
	CURLFORMcode result = curl_formadd (first, last, CURLFORM_COPYNAME, name, CURLFORM_STREAM, &data,
	                                    CURLFORM_CONTENTLEN, static_cast<curl_off_t> (data.size), CURLFORM_FILENAME,
	                                    fileName.text8 (), CURLFORM_CONTENTTYPE,
	                                    type.empty () ? "application/octet-stream" : type.c_str (), CURLFORM_END);
	if (result != CURL_FORMADD_OK)
		reportRefusedPart (name, fileName.text8 (), result, &context);
}

} // namespace

namespace {

// A call on a part's file that may not return (a share that stalled, a
// writer elsewhere that holds the file), watched by the GUI thread: while it
// lasts nothing but the stop limit reaches the run.
class WatchedCall
{
public:
	explicit WatchedCall (UploadThread* thread) : thread (thread)
	{
		if (thread)
			thread->setReadingSince (steadyMilliseconds ());
	}
	~WatchedCall ()
	{
		if (thread)
			thread->setReadingSince (0);
	}
	WatchedCall (const WatchedCall&) = delete;
	WatchedCall& operator= (const WatchedCall&) = delete;

private:
	UploadThread* thread;
};

HANDLE handleOf (FStream* stream)
{
	auto* file = dynamic_cast<FFileStream*> (stream);
	return file ? static_cast<HANDLE> (file->getHandle ()) : nullptr;
}

uint64 ticksOf (const FILETIME& time)
{
	return (static_cast<uint64> (time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

uint64 sizeOf (const BY_HANDLE_FILE_INFORMATION& info)
{
	return (static_cast<uint64> (info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

uint64 indexOf (const BY_HANDLE_FILE_INFORMATION& info)
{
	return (static_cast<uint64> (info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// After the last read: the file open is the one the name leads to, with the
// last write and the size it had when it was opened. A writer that rewrote
// it in place, even to the same size, has mixed two versions into the
// bytes read; one that put another file under its name has made the part
// an old version.
bool isFileAsOpened (const FilePartData& part)
{
	WatchedCall watched (part.thread);
	BY_HANDLE_FILE_INFORMATION now {};
	HANDLE handle = handleOf (part.stream);
	if (!handle || !GetFileInformationByHandle (handle, &now) || ticksOf (now.ftLastWriteTime) != part.lastWrite ||
	    static_cast<int64> (sizeOf (now)) != part.size)
		return false;
	// Opened for its attributes only: no share mode stands against it.
	HANDLE named = openFileForReading (part.nativePath.c_str (), ReadAccess::attributes);
	if (named == INVALID_HANDLE_VALUE)
		return false;
	BY_HANDLE_FILE_INFORMATION atName {};
	bool same = GetFileInformationByHandle (named, &atName) && atName.dwVolumeSerialNumber == part.volume &&
	            indexOf (atName) == part.index;
	CloseHandle (named);
	return same;
}

} // namespace

int32 FilePartData::open (FNPath& path)
{
	close ();
	WatchedCall watched (thread);
	// Its kind first, without reading it: opening a FIFO for reading waits
	// for a writer.
	if (RequestClaims::look (&path) == RequestClaims::kNotRegular)
		return kNotRegular;
	if (!nativeFileSystem || !nativeFileSystem->exists (&path))
		return kNotOpened;
	stream = nativeFileSystem->openStream (&path, kOpenRead | kOpenShareRead | kOpenSequential, nullptr);
	HANDLE handle = handleOf (stream);
	if (!handle)
	{
		close ();
		return kNotOpened;
	}
	// Changed in between: the same test on what is open now.
	if (GetFileType (handle) != FILE_TYPE_DISK)
	{
		close ();
		return kNotRegular;
	}
	BY_HANDLE_FILE_INFORMATION info {};
	size = stream->seek (0, FStreamer::kSeekEnd);
	if (size < 0 || stream->seek (0, FStreamer::kSeekSet) != 0 || !GetFileInformationByHandle (handle, &info))
	{
		close ();
		return kNotOpened;
	}
	volume = info.dwVolumeSerialNumber;
	index = indexOf (info);
	lastWrite = ticksOf (info.ftLastWriteTime);
	FILE_BASIC_INFO basic {};
	changed = GetFileInformationByHandleEx (handle, FileBasicInfo, &basic, sizeof basic) ? basic.ChangeTime.QuadPart : 0;
	char16 text[FNPath::kMaxPath] = {};
	path.getNativePath (text);
	nativePath.assign (text);
	return kOpened;
}

void FilePartData::close ()
{
	if (stream && nativeFileSystem)
		nativeFileSystem->closeStream (stream);
	stream = nullptr;
	size = 0;
	sent = 0;
	fault = kWhole;
	volume = 0;
	index = 0;
	lastWrite = 0;
	changed = 0;
	nativePath.clear ();
}

namespace {

size_t abortPart (FilePartData& part, int32 fault)
{
	part.fault = fault;
	return CURL_READFUNC_ABORT;
}

int64 readPart (FilePartData& part, void* buffer, int64 count)
{
	WatchedCall watched (part.thread);
	return part.stream->readRaw (buffer, count);
}

bool isStopping (const FilePartData& part)
{
	return part.thread && part.thread->isStopping ();
}

} // namespace

size_t onFilePartData (char* buffer, size_t size, size_t count, void* data)
{
	auto* part = static_cast<FilePartData*> (data);
	if (!part || !part->stream || isStopping (*part))
		return CURL_READFUNC_ABORT;
	// The part's length went out in the request's Content-Length: a byte more
	// would push the form's end past the body the service reads, and a byte
	// less leaves it waiting for the rest. A file that changed since it was
	// opened is no track to send either way.
	int64 wanted = std::min (static_cast<int64> (size * count), part->size - part->sent);
	if (wanted > 0)
	{
		int64 got = readPart (*part, buffer, wanted);
		if (isStopping (*part))
			return CURL_READFUNC_ABORT;
		if (got < 0)
			return abortPart (*part, FilePartData::kNotReadable);
		if (got == 0)
			return abortPart (*part, FilePartData::kChanged);
		part->sent += got;
		if (part->sent < part->size)
			return static_cast<size_t> (got);
		wanted = got;
	}
	// The declared end is reached: the file must end there too.
	char8 beyond = 0;
	int64 more = readPart (*part, &beyond, 1);
	if (isStopping (*part))
		return CURL_READFUNC_ABORT;
	if (more < 0)
		return abortPart (*part, FilePartData::kNotReadable);
	if (more > 0)
		return abortPart (*part, FilePartData::kChanged);
	bool asOpened = isFileAsOpened (*part);
	if (isStopping (*part))
		return CURL_READFUNC_ABORT;
	if (!asOpened)
		return abortPart (*part, FilePartData::kChanged);
	return static_cast<size_t> (std::max<int64> (wanted, 0));
}

bool failBrokenFilePart (TransferContext& context, FormFiles& files)
{
	bool audio = files.audio.fault != FilePartData::kWhole;
	const FilePartData& part = audio ? files.audio : files.artwork;
	if (part.fault == FilePartData::kWhole)
		return false;
	context.reply.clear ();
	context.status.assign ("error");
	if (!context.request || !context.application)
		return true;
	FString file;
	context.request->getFilePath (file);
	String text;
	text.printf (TrackloftTexts::fileNotUploaded.get (), file.text16 ());
	context.application->addWarning (text.text16 ());
	if (!audio)
		context.request->getArtworkPath (file);
	text.printf (part.fault == FilePartData::kChanged ? TrackloftTexts::fileChanged.get ()
	                                                    : TrackloftTexts::fileNotRead.get (),
	             file.text16 ());
	context.application->addWarning (text.text16 ());
	return true;
}

void UploadRequest::getArtworkPath (FString& path) const
{
	path.assign (u"");
	artworkFile.getFullPath (path);
}

void formatFormNumber (double value, String& text)
{
	text.assign ("");
	text.fromFloat (value);
}

void formatTagList (const CmContainer& keywords, String& text)
{
	text.assign (u"");
	for (int32 i = 0; i < keywords.getCount (); i++)
	{
		CmObject* element = keywords.at (i);
		if (!element || !element->isKindOf ("CmString"))
			continue;
		const CmString* keyword = static_cast<const CmString*> (element);
		bool quoted = keyword->findNext (0, u'"') < 0;
		if (quoted)
			text.append (u'"');
		text.append (*keyword);
		if (quoted)
			text.append (u'"');
		text.append (u' ');
	}
}

void addFormField (curl_httppost** first, curl_httppost** last, const char8* name, int32 valueOption,
                   const char8* value, TransferContext* context)
{
	CURLFORMcode result = curl_formadd (first, last, CURLFORM_COPYNAME, name, static_cast<CURLformoption> (valueOption),
	                                    value, CURLFORM_END);
	if (result != CURL_FORMADD_OK)
		reportRefusedPart (name, value, result, context);
}

void buildUploadForm (TransferContext& context, FormFiles& files, curl_httppost** first, curl_httppost** last)
{
	UploadRequest* request = context.request;
	PTrackloftApplication* application = context.application;

	addFilePart (context, first, last, "track[asset_data]", request->audioFile, files.audio);

	// The track's own copy of the token, taken when the track was, decoded
	// here. The part points to it rather than have libcurl copy it into a
	// block of its own that would go back to the heap unwiped; files.close
	// wipes it once the form is freed.
	String& token = files.token;
	token.assign (context.accessToken);
	base64Decode (token);
	token.makeNarrow (0);
	addFormField (first, last, "oauth_token", CURLFORM_PTRCONTENTS, token.text8 (), &context);

	FString artworkPath;
	request->getArtworkPath (artworkPath);
	if (!request->artworkFile.getName ().isEmpty ())
	{
		if (!artworkPath.isEmpty () && files.artwork.open (request->artworkFile) == FilePartData::kOpened)
			addFilePart (context, first, last, "track[artwork_data]", request->artworkFile, files.artwork);
		else
		{
			String text;
			text.printf (TrackloftTexts::artworkNotUploaded.get (), artworkPath.text16 ());
			application->addNote (text.text16 ());
		}
	}

	addTextPart (context, first, last, "track[title]", request->title.isEmpty () ? String ("title") : String (request->title));
	addTextPartUnlessEmpty (context, first, last, "track[description]", request->description);
	if (request->tempo > 0)
		addNumberPart (context, first, last, "track[bpm]", request->tempo);
	addTextPartUnlessEmpty (context, first, last, "track[key_signature]", request->rootKey);
	addTextPartUnlessEmpty (context, first, last, "track[genre]", request->genre);
	addTextPartUnlessEmpty (context, first, last, "track[track_type]", request->trackType);
	addTextPartUnlessEmpty (context, first, last, "track[isrc]", request->isrc);
	addTextPartUnlessEmpty (context, first, last, "track[label_name]", request->labelName);
	addTextPartUnlessEmpty (context, first, last, "track[release]", request->labelCode);
	if (request->releaseDate.getJulianDay () > 0)
	{
		addNumberPart (context, first, last, "track[release_year]", request->releaseDate.getYear ());
		addNumberPart (context, first, last, "track[release_month]", request->releaseDate.getMonth ());
		addNumberPart (context, first, last, "track[release_day]", request->releaseDate.getDay ());
	}
	addTextPartUnlessEmpty (context, first, last, "track[license]", request->license);
	addUrlPart (context, first, last, "track[purchase_url]", request->purchaseUrl);
	addUrlPart (context, first, last, "track[video_url]", request->videoUrl);
	addTextPartUnlessEmpty (context, first, last, "track[sharing]", request->sharing);
	addFlagPart (context, first, last, "track[commentable]", request->commentable);
	addFlagPart (context, first, last, "track[streamable]", request->streamable);
	addFlagPart (context, first, last, "track[downloadable]", request->downloadable);
	String tags;
	formatTagList (request->keywords, tags);
	addTextPartUnlessEmpty (context, first, last, "track[tag_list]", tags);
}

#pragma GCC diagnostic pop
