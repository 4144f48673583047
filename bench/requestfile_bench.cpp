// The upload tool's request file reader (the document model, then every track
// checked and turned into an upload request) against expat alone with empty
// handlers on the same bytes, a floor (expat builds nothing): request files of
// 100 and 1000 tracks. Then a request read as the program reads one, from the
// bytes its claim read: the pass for the language, then the tracks, against
// expat reading the bytes twice, at 1000 and 10,000 tracks; scripts/bench
// gives its growth from the one size to the other (linear: 10). Last, the
// memory a request of 10 MB and of 16 MB (just under the bound on a request's
// size) takes to read, from its file to its tracks: the program's reading
// against the whole document model as the request was read before.

#include "benchpair.h"

#include "ptrackloftapplication.h"
#include "requestclaim.h"
#include "uploadrequest.h"

#include "base/fmemorystream.h"
#include "base/xmldocument.h"
#include "collect/cmarray.h"
#include "storage/fnpath.h"

#include <expat.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

std::string windows (const std::string& path)
{
	std::string text = "Z:" + path;
	for (char& c : text)
		if (c == '/')
			c = '\\';
	return text;
}

// A folder with one audio file and a request naming it for every track.
struct RequestFile
{
	std::string folder;
	std::string path;
	std::string bytes;

	int64_t tracks = 0;

	// tracks tracks; or, with bytes given, as many as make that many bytes at most.
	explicit RequestFile (int64_t wanted, int64_t sizeInBytes = 0)
	{
		char pattern[] = "/tmp/trackloft-request-bench-XXXXXX";
		folder = mkdtemp (pattern) ? pattern : "/tmp";
		std::ofstream (folder + "/song.wav") << "RIFF";
		std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">\n"
		                   "  <Application><ProductFamily>Orvanta</ProductFamily></Application>\n"
		                   "  <Configuration><Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>\n";
		const std::string end = "</AudioExportDescription>\n";
		for (;; tracks++)
		{
			if (!sizeInBytes && tracks == wanted)
				break;
			std::ostringstream track;
			track << "  <Track>\n    <Path>" << windows (folder + "/song.wav") << "</Path>\n"
			      << "    <MediaTrackTitle>Track " << tracks << " of the night</MediaTrackTitle>\n"
			      << "    <MusicalTempo>120</MusicalTempo>\n"
			      << "    <MediaKeywords><Keyword>field</Keyword><Keyword>tape</Keyword></MediaKeywords>\n"
			      << "  </Track>\n";
			if (sizeInBytes && int64_t (text.size () + track.str ().size () + end.size ()) > sizeInBytes)
				break;
			text += track.str ();
		}
		text += end;
		bytes = text;
		path = folder + "/request.xml";
		std::ofstream (path, std::ios::binary) << bytes;
	}
	~RequestFile () { std::system (("rm -rf '" + folder + "'").c_str ()); }
};

void XMLCALL startElement (void*, const XML_Char*, const XML_Char**) {}
void XMLCALL endElement (void*, const XML_Char*) {}
void XMLCALL characterData (void*, const XML_Char*, int) {}

void reader (benchmark::State& state, int64_t tracks)
{
	RequestFile file (tracks);
	std::u16string path;
	for (char c : windows (file.path))
		path += static_cast<char16_t> (static_cast<unsigned char> (c));
	PTrackloftApplication* app = new PTrackloftApplication;
	for (auto _ : bench::timed (state))
	{
		FNPath request (path.c_str (), FPath::kFile);
		CmArray requests;
		requests.ownership = 2;
		UploadRequest* defaults = nullptr;
		if (app->readRequestFile (&request, nullptr, requests, &defaults) != PTrackloftApplication::kRequestFileRead ||
		    requests.getCount () != tracks)
			state.SkipWithError ("the request file was not read");
		if (defaults)
			defaults->release ();
		requests.removeAll ();
	}
	app->release ();
}

void expatAlone (benchmark::State& state, int64_t tracks)
{
	RequestFile file (tracks);
	for (auto _ : bench::timed (state))
	{
		// Read from the file as the reader does.
		std::ifstream in (file.path, std::ios::binary);
		std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		XML_Parser parser = XML_ParserCreate (nullptr);
		XML_SetElementHandler (parser, startElement, endElement);
		XML_SetCharacterDataHandler (parser, characterData);
		if (XML_Parse (parser, text.data (), static_cast<int> (text.size ()), 1) != XML_STATUS_OK)
			state.SkipWithError ("expat refused the request");
		XML_ParserFree (parser);
	}
}

std::u16string windowsPath16 (const std::string& path)
{
	std::u16string wide;
	for (char c : windows (path))
		wide += static_cast<char16_t> (static_cast<unsigned char> (c));
	return wide;
}

// The handle's bytes as the claim read them: the file opened by its name,
// read whole, closed.
bool readThroughHandle (const std::u16string& path, RequestBytes& bytes)
{
	HANDLE handle = CreateFileW (reinterpret_cast<LPCWSTR> (path.c_str ()), GENERIC_READ, FILE_SHARE_READ, nullptr,
	                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	bool read = handle != INVALID_HANDLE_VALUE && bytes.readFrom (handle);
	if (handle != INVALID_HANDLE_VALUE)
		CloseHandle (handle);
	return read;
}

// Both passes of the program over the bytes it read: the language (done once
// a process, so it is asked for again each run), then the tracks.
void readAsTheProgram (benchmark::State& state, int64_t tracks)
{
	RequestFile file (tracks);
	std::u16string path = windowsPath16 (file.path);
	RequestBytes bytes;
	if (!readThroughHandle (path, bytes))
	{
		state.SkipWithError ("the request file was not read");
		return;
	}
	PTrackloftApplication* app = new PTrackloftApplication;
	for (auto _ : bench::timed (state))
	{
		app->translationLoaded = false;
		app->readLanguage (&bytes);
		FNPath request (path.c_str (), FPath::kFile);
		CmArray requests;
		requests.ownership = 2;
		UploadRequest* defaults = nullptr;
		if (app->readRequestFile (&request, nullptr, requests, &defaults, &bytes) !=
		        PTrackloftApplication::kRequestFileRead ||
		    requests.getCount () != tracks)
			state.SkipWithError ("the request was not read");
		if (defaults)
			defaults->release ();
		requests.removeAll ();
	}
	app->release ();
}

void expatTwice (benchmark::State& state, int64_t tracks)
{
	RequestFile file (tracks);
	std::ifstream in (file.path, std::ios::binary);
	std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	for (auto _ : bench::timed (state))
	{
		for (int pass = 0; pass < 2; pass++)
		{
			XML_Parser parser = XML_ParserCreate (nullptr);
			XML_SetElementHandler (parser, startElement, endElement);
			XML_SetCharacterDataHandler (parser, characterData);
			if (XML_Parse (parser, text.data (), static_cast<int> (text.size ()), 1) != XML_STATUS_OK)
				state.SkipWithError ("expat refused the request");
			XML_ParserFree (parser);
		}
	}
}

// A request read as the program reads one, from its file to its tracks: the
// bytes through the handle, the language, the defaults and every track; all
// of it in the memory counted, the tracks read included.
void readFromItsFile (benchmark::State& state, int64_t size)
{
	RequestFile file (0, size);
	std::u16string path = windowsPath16 (file.path);
	PTrackloftApplication* app = new PTrackloftApplication;
	int64_t kept = -1;
	for (auto _ : bench::timed (state))
	{
		CmArray requests;
		requests.ownership = 2;
		UploadRequest* defaults = nullptr;
		{
			RequestBytes bytes;
			if (!readThroughHandle (path, bytes))
			{
				state.SkipWithError ("the request file was not read");
				break;
			}
			app->translationLoaded = false;
			app->readLanguage (&bytes);
			FNPath request (path.c_str (), FPath::kFile);
			if (app->readRequestFile (&request, nullptr, requests, &defaults, &bytes) !=
			        PTrackloftApplication::kRequestFileRead ||
			    requests.getCount () != file.tracks)
				state.SkipWithError ("the request was not read");
		}
		if (kept < 0)
			kept = bench::memory::heldNow ();
		if (defaults)
			defaults->release ();
		requests.removeAll ();
	}
	if (kept >= 0)
		state.counters["kept_bytes"] = static_cast<double> (kept);
	state.counters["tracks"] = static_cast<double> (file.tracks);
	app->release ();
}

// The same request read as it was before: the bytes in a block doubled as
// they came, the whole document built for the language and let go, then
// built again and kept while every track is read from it (the sent note's
// look at each track left out).
void readWholeDocument (benchmark::State& state, int64_t size)
{
	RequestFile file (0, size);
	std::u16string path = windowsPath16 (file.path);
	PTrackloftApplication* app = new PTrackloftApplication;
	const String digest (u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
	int64_t kept = -1;
	for (auto _ : bench::timed (state))
	{
		HANDLE handle = CreateFileW (reinterpret_cast<LPCWSTR> (path.c_str ()), GENERIC_READ, FILE_SHARE_READ,
		                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
		char* data = nullptr;
		int64_t held = 0;
		int64_t capacity = 0;
		for (;;)
		{
			if (held == capacity)
			{
				int64_t grown = capacity ? capacity * 2 : 16384;
				char* larger = new char[static_cast<size_t> (grown)];
				if (held)
					memcpy (larger, data, static_cast<size_t> (held));
				delete[] data;
				data = larger;
				capacity = grown;
			}
			DWORD got = 0;
			if (!ReadFile (handle, data + held, static_cast<DWORD> (std::min<int64_t> (capacity - held, 1 << 20)), &got,
			               nullptr) ||
			    got == 0)
				break;
			held += got;
		}
		CloseHandle (handle);
		// The language's pass.
		{
			FMemoryStream stream (data, static_cast<int32> (held));
			Document* document = new Document;
			if (!document->load (&stream))
				state.SkipWithError ("the language's pass read no document");
			document->release ();
		}
		FMemoryStream stream (data, static_cast<int32> (held));
		Document* document = new Document;
		document->load (&stream);
		Element* root = document->getRoot ();
		UploadRequest* defaults = root ? app->readApplication (root) : nullptr;
		CmArray requests (0, -1);
		requests.ownership = 2;
		if (defaults)
		{
			TIterator<Node*>* children = root->getChildren ().newIterator ();
			while (!children->done ())
			{
				auto* track = dynamic_cast<Element*> (children->next ());
				if (!track || track->name != ConstString (u"Track"))
					continue;
				if (UploadRequest* request = app->readTrack (track, defaults))
				{
					request->requestDigest.assign (digest);
					requests.add (request);
					request->release ();
				}
			}
			delete children;
			defaults->release ();
		}
		document->release ();
		delete[] data;
		if (requests.getCount () != file.tracks)
			state.SkipWithError ("the request was not read");
		if (kept < 0)
			kept = bench::memory::heldNow ();
		requests.removeAll ();
	}
	if (kept >= 0)
		state.counters["kept_bytes"] = static_cast<double> (kept);
	app->release ();
}

void registerAll ()
{
	using namespace std::placeholders;
	for (int64_t tracks : {int64_t (100), int64_t (1000)})
		bench::registerPair ("request file reader vs expat alone, a floor (tracks)", tracks, std::bind (reader, _1, tracks),
		                     std::bind (expatAlone, _1, tracks));
	for (int64_t tracks : {int64_t (1000), int64_t (10000)})
		bench::registerPair ("a request read as the program does, both passes, vs expat twice, a floor (tracks)", tracks,
		                     std::bind (readAsTheProgram, _1, tracks), std::bind (expatTwice, _1, tracks));
	// One run a repetition: the memory is the figure, and the document of
	// 16 MB takes seconds.
	for (int64_t size : {int64_t (10000000), int64_t (16000000)})
		bench::registerPair ("memory of a request read from its file vs the whole document as before, a figure (bytes)",
		                     size, std::bind (readFromItsFile, _1, size), std::bind (readWholeDocument, _1, size), 1);
}

bench::Registrar registrar (registerAll);

} // namespace
