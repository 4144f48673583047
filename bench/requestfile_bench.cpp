// The upload tool's request file reader (the document model, then every track
// checked and turned into an upload request) against expat alone with empty
// handlers on the same bytes, a floor (expat builds nothing): request files of
// 100 and 1000 tracks. Then a request read as the program reads one, from the
// bytes its claim read: the pass for the language, then the tracks, against
// expat reading the bytes twice, at 1000 and 10,000 tracks; scripts/bench
// gives its growth from the one size to the other (linear: 10).

#include "benchpair.h"

#include "ptrackloftapplication.h"
#include "requestclaim.h"
#include "uploadrequest.h"

#include "collect/cmarray.h"
#include "storage/fnpath.h"

#include <expat.h>
#include <windows.h>

#include <cstdlib>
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

	explicit RequestFile (int64_t tracks)
	{
		char pattern[] = "/tmp/trackloft-request-bench-XXXXXX";
		folder = mkdtemp (pattern) ? pattern : "/tmp";
		std::ofstream (folder + "/song.wav") << "RIFF";
		std::ostringstream text;
		text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">\n"
		        "  <Application><ProductFamily>Orvanta</ProductFamily></Application>\n"
		        "  <Configuration><Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>\n";
		for (int64_t i = 0; i < tracks; i++)
			text << "  <Track>\n    <Path>" << windows (folder + "/song.wav") << "</Path>\n"
			     << "    <MediaTrackTitle>Track " << i << " of the night</MediaTrackTitle>\n"
			     << "    <MusicalTempo>120</MusicalTempo>\n"
			     << "    <MediaKeywords><Keyword>field</Keyword><Keyword>tape</Keyword></MediaKeywords>\n"
			     << "  </Track>\n";
		text << "</AudioExportDescription>\n";
		bytes = text.str ();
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

// Both passes of the program over the bytes it read: the language (done once
// a process, so it is asked for again each run), then the tracks.
void readAsTheProgram (benchmark::State& state, int64_t tracks)
{
	RequestFile file (tracks);
	std::u16string path = windowsPath16 (file.path);
	RequestBytes bytes;
	HANDLE handle = CreateFileW (reinterpret_cast<LPCWSTR> (path.c_str ()), GENERIC_READ, FILE_SHARE_READ, nullptr,
	                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	bool read = handle != INVALID_HANDLE_VALUE && bytes.readFrom (handle);
	if (handle != INVALID_HANDLE_VALUE)
		CloseHandle (handle);
	if (!read)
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

void registerAll ()
{
	using namespace std::placeholders;
	for (int64_t tracks : {int64_t (100), int64_t (1000)})
		bench::registerPair ("request file reader vs expat alone, a floor (tracks)", tracks, std::bind (reader, _1, tracks),
		                     std::bind (expatAlone, _1, tracks));
	for (int64_t tracks : {int64_t (1000), int64_t (10000)})
		bench::registerPair ("a request read as the program does, both passes, vs expat twice, a floor (tracks)", tracks,
		                     std::bind (readAsTheProgram, _1, tracks), std::bind (expatTwice, _1, tracks));
}

bench::Registrar registrar (registerAll);

} // namespace
