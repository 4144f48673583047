/*
 * Writes XML request files into a folder of the test's own, has the application read them, and
 * checks the UploadRequest objects, notes, result codes and error codes that come out. The write
 * helpers put the request and the files it names in place, read passes the request file to
 * readRequestFile, and the tests then look at requests, defaults, notes and errorCode. Files a
 * track names have to exist before read is called, since a missing one drops the track or its
 * artwork and leaves a note. Notes and the first error code stay with the application object.
 * Tests that read several requests therefore clear the lists between cases, or end the application
 * and start a new one where each case needs its own error code.
 */
#include "ptrackloftapplication.h"
#include "uploadrequest.h"
#include "zlmrapplication.h"

#include "base/xmldocument.h"
#include "collect/cmstring.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/app/appfixture.h"

namespace {

// Encodes text as UTF-8 so that it can be compared with plain literals and printed by a failing
// expectation. It goes unit by unit and writes one to three bytes for each: "É" is 0xC9, which
// gives 0xC0 | 3 = 0xC3 and 0x80 | 0x09 = 0x89. Expected texts should keep to characters that fit
// in one 16-bit unit.
std::string utf8 (const ConstString& text)
{
	std::string out;
	for (int32 i = 0; i < text.length (); i++)
	{
		// An 8-bit character is taken as the code point of the same number. The cast to uint8
		// matters where char is signed: without it 0xE9 would widen to 0xFFFFFFE9 and take the
		// three-byte branch below.
		char32_t c = text.isWideString () ? text.charAt16 (i) : static_cast<uint8> (text.charAt8 (i));
		if (c < 0x80)
			out += static_cast<char> (c);
		else if (c < 0x800)
		{
			out += static_cast<char> (0xC0 | (c >> 6));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
		else
		{
			out += static_cast<char> (0xE0 | (c >> 12));
			out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
			out += static_cast<char> (0x80 | (c & 0x3F));
		}
	}
	return out;
}

// Works on its own copy of text and goes on searching behind the inserted part, so a replacement
// that contains the searched text is not replaced again. The searched text must not be empty: it
// would be found at every position and the loop would not end.
std::string withReplaced (std::string text, const std::string& what, const std::string& with)
{
	for (size_t at = text.find (what); at != std::string::npos; at = text.find (what, at + with.size ()))
		text.replace (at, what.size (), with);
	return text;
}

} // namespace

// A fresh application (so that the first error code of each test is its
// own) and a private folder for the request files and their audio files.
class RequestReaderTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		// The tests reach the application through app, while application is set to the same
		// object. A test that starts a second run has to set both again, or app would still point
		// to the ended one.
		app = new PTrackloftApplication;
		application = app;
		requests.ownership = 2;
	}
	void TearDown () override
	{
		// The reader hands defaults out through its last argument and the fixture releases it. It
		// is null when no read has produced any, as for a file that is not a request.
		if (defaults)
			defaults->release ();
		requests.removeAll ();
		PrivateWorldTest::TearDown ();
	}

	// The Windows text of a file in the folder (Z:\tmp\...\name).
	std::string win (const std::string& name = "") const
	{
		// A base of /tmp/x gives Z:\tmp\x, and with the name song.wav Z:\tmp\x\song.wav. Slashes
		// are turned only in the base, so a caller that expects a nested path in a message has to
		// pass the name with backslashes.
		std::string text = "Z:" + withReplaced (base, "/", "\\");
		return name.empty () ? text : text + "\\" + name;
	}
	// Replaces a file of the same name, which lets a loop rewrite request.xml for each case. A
	// subfolder in the name has to exist already, because the stream creates none. The default
	// content is a mere four bytes: the tests need the audio file to be there, not to be playable.
	void writeFile (const std::string& name, const std::string& bytes = "RIFF")
	{
		std::ofstream (base + "/" + name, std::ios::binary) << bytes;
	}
	// Copies a request fixture into the folder with @FOLDER@ made the folder.
	std::string copyFixture (const std::string& name)
	{
		// The environment variable goes before the folder compiled in, so the tests can run where
		// the source tree lies elsewhere.
		const char* fixtures = std::getenv ("TRACKLOFT_FIXTURES");
		std::ifstream in (std::string (fixtures ? fixtures : TRACKLOFT_FIXTURES_DIR) + "/requests/" + name);
		std::stringstream text;
		text << in.rdbuf ();
		// A fixture that cannot be opened gives an empty text. Checking it here names the fixture,
		// where otherwise just a puzzling result of the read would show.
		EXPECT_FALSE (text.str ().empty ()) << name;
		writeFile (name, withReplaced (text.str (), "@FOLDER@", win ()));
		return name;
	}
	// A request of the host Orvanta with the given configuration and tracks.
	std::string writeRequest (const std::string& configuration, const std::string& tracks,
	                          const std::string& root = "<AudioExportDescription version=\"1.0\">")
	{
		// The end tag is fixed, so root may vary the attributes of the start tag but not its name.
		// The folder is filled in after the parts are joined, which lets callers write @FOLDER@ in
		// the configuration as well as in the tracks.
		std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root +
		                   "<Application><ProductFamily>Orvanta</ProductFamily></Application>"
		                   "<Configuration>" + configuration + "</Configuration>" + tracks +
		                   "</AudioExportDescription>";
		writeFile ("request.xml", withReplaced (text, "@FOLDER@", win ()));
		return "request.xml";
	}
	// A request with one track of an existing audio file, published on soundcloud.
	std::string writeTrack (const std::string& elements)
	{
		// The path stands before the given elements. That order shows in the notes: a value
		// rejected after the path is reported for song.wav, one rejected before it for "any file".
		writeFile ("song.wav");
		return writeRequest ("<Publishers><Publisher name=\"soundcloud\"/></Publishers>",
		                     "<Track><Path>@FOLDER@\\song.wav</Path>" + elements + "</Track>");
	}

	// Reads a file of the folder by its Windows path and returns the reader's result code. With a
	// runningHost, a request made for a different host is answered with kRequestFileOtherHost; the
	// default null sets no such limit.
	int32 read (const std::string& name, ZlmrApplication* runningHost = nullptr)
	{
		std::u16string path;
		// Each byte becomes one UTF-16 unit, which is right for ASCII names only. The cast to
		// unsigned char keeps higher bytes from being sign-extended.
		for (char c : win (name))
			path += static_cast<char16_t> (static_cast<unsigned char> (c));
		FNPath file (path.c_str (), FPath::kFile);
		// The pointer is released but not cleared, so this relies on readRequestFile setting
		// defaults anew in every call, also when it fails. Otherwise the next read or TearDown
		// would release the same object again.
		if (defaults)
			defaults->release ();  // of an earlier case
		return app->readRequestFile (&file, runningHost, requests, &defaults);
	}
	// The cast is unchecked and the index is not tested, so tests assert the count before they use
	// an entry.
	UploadRequest* request (int32 index) { return static_cast<UploadRequest*> (requests.at (index)); }
	// The one track of a request written with writeTrack.
	UploadRequest* readOneTrack (const std::string& elements)
	{
		// The ASSERT macros return without a value and cannot stand in a function that returns
		// one. So the checks here let the test go on, and callers assert that the returned pointer
		// is not null.
		EXPECT_EQ (read (writeTrack (elements)), PTrackloftApplication::kRequestFileRead);
		EXPECT_EQ (requests.getCount (), 1);
		return request (0);
	}

	std::vector<std::string> notes ()
	{
		// The application's note list is read under its message lock. The texts are copied out, so
		// the comparison in the test happens after the lock has been given back.
		FGuard guard (app->messageLock);
		std::vector<std::string> texts;
		for (int32 i = 0; i < app->noteMessages.getCount (); i++)
			texts.push_back (utf8 (static_cast<CmString*> (app->noteMessages.at (i))->getString ()));
		return texts;
	}
	// The code of the first internal error of the run; 0 when none was raised.
	int32 errorCode ()
	{
		// The code is read from the text the application shows at its end. The 12 is the length of
		// "Error Code: ", and atoi stops at the first character that is no digit, so "Error Code:
		// 21" followed by a new line gives 21.
		std::string text = utf8 (app->endText);
		size_t at = text.find ("Error Code: ");
		return at == std::string::npos ? 0 : std::atoi (text.c_str () + at + 12);
	}
	static std::vector<std::string> strings (CmArray& list)
	{
		std::vector<std::string> texts;
		for (int32 i = 0; i < list.getCount (); i++)
			texts.push_back (utf8 (static_cast<CmString*> (list.at (i))->getString ()));
		return texts;
	}
	// Finds a host by its exact display name, case included, and gives null when there is none.
	// Tests compare the returned pointer with the host of a request, so the request must refer to
	// the entry of the application's own list, not to an equal copy.
	ZlmrApplication* host (const char* displayName)
	{
		for (int32 i = 0; i < app->hosts.getCount (); i++)
		{
			auto* entry = static_cast<ZlmrApplication*> (app->hosts.at (i));
			if (utf8 (entry->displayName) == displayName)
				return entry;
		}
		return nullptr;
	}

	// The closing line of the notes about a rejected value, whether or not a line about a
	// replacement value comes before it.
	std::string hint = "Be sure to check the edit page on soundcloud.com.";
	PTrackloftApplication* app = nullptr;
	// Filled by the reader. Tests that read more than once empty it before each read, so that the
	// count and the indices belong to that read alone.
	CmArray requests;
	UploadRequest* defaults = nullptr;
};

TEST_F (RequestReaderTest, ReadsEveryElementOfAFullRequest)
{
	writeFile ("Night Drive.wav");
	writeFile ("second take.mp3");
	writeFile ("Cover.JPEG", "\xFF\xD8");
	ASSERT_EQ (read (copyFixture ("full.xml")), PTrackloftApplication::kRequestFileRead);
	EXPECT_EQ (errorCode (), 0);
	EXPECT_EQ (notes (), std::vector<std::string> ());
	EXPECT_TRUE (app->session.requireLogin);
	EXPECT_TRUE (app->guiMode);
	ASSERT_NE (defaults, nullptr);
	// The defaults are an UploadRequest of their own: what the configuration sets is kept there,
	// and each track starts from it.
	EXPECT_EQ (defaults->host, host ("Orvanta"));
	ASSERT_EQ (requests.getCount (), 2);

	UploadRequest* first = request (0);
	FString text;
	first->getFilePath (text);
	EXPECT_EQ (utf8 (text), win ("Night Drive.wav"));
	EXPECT_EQ (first->host, host ("Orvanta"));
	EXPECT_EQ (utf8 (first->title), "Night Drive (Edit)");
	EXPECT_EQ (utf8 (first->isrc), "DE-A12-12-00042");
	EXPECT_EQ (utf8 (first->labelCode), "LC 01234");
	EXPECT_EQ (utf8 (first->description), "Recorded live");
	first->artworkFile.getFullPath (text);
	EXPECT_EQ (utf8 (text), win ("Cover.JPEG"));
	EXPECT_EQ (first->tempo, 120.5);
	EXPECT_EQ (utf8 (first->rootKey), "F#m");
	EXPECT_EQ (utf8 (first->musicalSignature), "7/8");
	EXPECT_EQ (utf8 (first->genre), "Électronique");
	EXPECT_EQ (utf8 (first->trackType), "in progress");
	EXPECT_EQ (strings (first->keywords), (std::vector<std::string> {"night", "drive"}));
	EXPECT_EQ (utf8 (first->labelName), "Tideline Records");
	// toJulian takes day, month and year in this order, so this is 14 March 2012.
	EXPECT_EQ (first->releaseDate.getJulianDay (), CmDate::toJulian (14, 3, 2012));
	EXPECT_EQ (utf8 (first->license), "all-rights-reserved");
	first->purchaseUrl.getFullPath (text);
	EXPECT_EQ (utf8 (text), "https://shop.example.org/night-drive");
	first->videoUrl.getFullPath (text);
	EXPECT_EQ (utf8 (text), "https://video.example.org/watch?v=42");
	// The track's own sharing block comes after its other elements and adds to
	// the configured publishers; the empty and missing names add nothing.
	EXPECT_EQ (utf8 (first->sharing), "private");
	EXPECT_EQ (strings (first->publishers), (std::vector<std::string> {"soundcloud", "mixcloud"}));
	EXPECT_FALSE (first->commentable);
	EXPECT_FALSE (first->streamable);
	EXPECT_TRUE (first->downloadable);

	// The second track has the configured defaults and its file's name as title.
	UploadRequest* second = request (1);
	EXPECT_EQ (utf8 (second->title), "second take");
	EXPECT_EQ (utf8 (second->sharing), "public");
	EXPECT_EQ (strings (second->publishers), (std::vector<std::string> {"soundcloud"}));
	// This compares pointers, not texts: the track's list holds the very string objects of the
	// defaults. A publisher's text must therefore not be changed through one request, as the
	// change would show in the others.
	EXPECT_EQ (second->publishers.at (0), defaults->publishers.at (0));
	// From here on the values of a track that names none of these elements: -1.0 stands for no
	// tempo, day number 0 for no release date, and an unset address prints as its bare separator.
	EXPECT_EQ (second->tempo, -1.0);
	EXPECT_TRUE (second->artworkFile.getName ().isEmpty ());
	EXPECT_EQ (second->releaseDate.getJulianDay (), 0u);
	EXPECT_TRUE (second->keywords.isEmpty ());
	second->purchaseUrl.getFullPath (text);
	EXPECT_EQ (utf8 (text), "://");
}

TEST_F (RequestReaderTest, AcceptsVersionsFromOneOnAndOnlyItsOwnRoot)
{
	// A missing version and one without a number in it are accepted, just as anything from 1 on. A
	// comma counts as decimal point, so "0,99" is below one and refused, and the number may follow
	// other text, as in "r2".
	struct Case
	{
		const char* root;
		int32 result;
	} cases[] = {
	    {"<AudioExportDescription>", PTrackloftApplication::kRequestFileRead},
	    {"<AudioExportDescription version=\"1,0\">", PTrackloftApplication::kRequestFileRead},
	    {"<AudioExportDescription version=\"2\">", PTrackloftApplication::kRequestFileRead},
	    {"<AudioExportDescription version=\"r2\">", PTrackloftApplication::kRequestFileRead},
	    {"<AudioExportDescription version=\"none\">", PTrackloftApplication::kRequestFileRead},
	    {"<AudioExportDescription version=\"0.9\">", PTrackloftApplication::kRequestFileMalformed},
	    {"<AudioExportDescription version=\"0,99\">", PTrackloftApplication::kRequestFileMalformed},
	    {"<AudioExportDescription version=\"-3\">", PTrackloftApplication::kRequestFileMalformed},
	};
	writeFile ("song.wav");
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.root);
		requests.removeAll ();
		writeRequest ("<Publishers><Publisher name=\"soundcloud\"/></Publishers>",
		              "<Track><Path>@FOLDER@\\song.wav</Path></Track>", c.root);
		EXPECT_EQ (read ("request.xml"), c.result);
		EXPECT_EQ (requests.getCount (), c.result == PTrackloftApplication::kRequestFileRead ? 1 : 0);
	}
	// All cases share one application and the first code stays, so this also shows that the
	// accepted cases, which come before the first refused one, raised no other error.
	EXPECT_EQ (errorCode (), 7);
}

TEST_F (RequestReaderTest, RefusesFilesThatAreNoRequests)
{
	// Error 8 belongs to a file that cannot be opened, error 7 to one that opens but is no
	// request. An empty file is of the second kind, and the root's name has to match in case. A
	// null text means that the file is not written at all.
	struct Case
	{
		const char* file;
		const char* text;
		int32 result;
		int32 error;
	} cases[] = {
	    {"absent.xml", nullptr, PTrackloftApplication::kRequestFileNotOpened, 8},
	    {"other.xml", "<ExportDescription version=\"2\"/>", PTrackloftApplication::kRequestFileMalformed, 7},
	    {"case.xml", "<audioexportdescription/>", PTrackloftApplication::kRequestFileMalformed, 7},
	    {"broken.xml", "<AudioExportDescription><Track>", PTrackloftApplication::kRequestFileMalformed, 7},
	    {"empty.xml", "", PTrackloftApplication::kRequestFileMalformed, 7},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.file);
		endApplication ();  // each case's error code is the first of its run
		application = app = new PTrackloftApplication;
		if (c.text)
			writeFile (c.file, c.text);
		EXPECT_EQ (read (c.file), c.result);
		EXPECT_EQ (defaults, nullptr);
		EXPECT_EQ (errorCode (), c.error);
	}
}

// Files that exist deeper than the system's paths reach (260 units and more)
// are named as too long, not as missing: the request file and an audio file.
TEST_F (RequestReaderTest, FilesDeeperThanThePathLimitAreSaidToBeTooLong)
{
	// Two names of 120 characters and the slash between them make 241. With "Z:", the separator
	// and "\song.wav" that is 253 plus the length of the base, so the limit of 260 is reached once
	// the base has 7 characters. The length is split over two folders because file systems
	// commonly allow no more than 255 bytes in one name.
	std::string deep = std::string (120, 'd') + "/" + std::string (120, 'e');
	std::filesystem::create_directories (base + "/" + deep);
	std::string deepWin = withReplaced (deep, "/", "\\");
	writeFile (deep + "/song.wav");
	writeRequest ("<Publishers><Publisher name=\"soundcloud\"/></Publishers>",
	              "<Track><Path>@FOLDER@\\" + deepWin + "\\song.wav</Path></Track>"
	              "<Track><Path>@FOLDER@\\absent.wav</Path></Track>");
	// The request file itself still lies within reach here, so the read succeeds while both of its
	// tracks are dropped, each with its own note.
	EXPECT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileRead);
	EXPECT_EQ (requests.getCount (), 0);
	EXPECT_EQ (notes (), (std::vector<std::string> {"The path \"" + win (deepWin + "\\song.wav") + "\" is too long.",
	                                                 "The file \"" + win ("absent.wav") + "\" could not be found."}));

	std::filesystem::rename (base + "/request.xml", base + "/" + deep + "/request.xml");
	// A new application starts without the notes and the end text of the first part, so the error
	// and the message below can only come from the moved request file.
	endApplication ();
	application = app = new PTrackloftApplication;
	EXPECT_EQ (read (deep + "/request.xml"), PTrackloftApplication::kRequestFileNotOpened);
	EXPECT_EQ (errorCode (), 8);
	EXPECT_NE (utf8 (app->endText).find ("\nThe path \"" + win (deepWin + "\\request.xml") + "\" is too long."),
	           std::string::npos)
	    << utf8 (app->endText);
	// The folder is brought within reach again, so that it can be removed.
	std::filesystem::rename (base + "/" + std::string (120, 'd'), base + "/d");
}

TEST_F (RequestReaderTest, ANameNoHostHasLeavesNoDefaults)
{
	writeFile ("song.wav");
	// There is a host shown as "Meridel", so the lower-case name checks that case counts. The
	// second name checks that a further miss changes nothing: with no host found there are no
	// defaults, and the track is not read although its audio file exists.
	writeFile ("request.xml", "<AudioExportDescription><Application><ProductFamily>meridel</ProductFamily>"
	                          "<ProductFamily>Unknown</ProductFamily></Application>"
	                          "<Track><Path>" + win ("song.wav") + "</Path></Track></AudioExportDescription>");
	EXPECT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileNoDefaults);
	EXPECT_EQ (errorCode (), 16);  // error 3 follows and is not shown
	EXPECT_EQ (requests.getCount (), 0);

	// Here no product name is given at all, which ends in the same result as an unknown one.
	writeFile ("request.xml", "<AudioExportDescription><Configuration><RequireLogin>true</RequireLogin>"
	                          "</Configuration></AudioExportDescription>");
	EXPECT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileNoDefaults);
}

TEST_F (RequestReaderTest, ARequestOfAnotherHostReadsNoTrack)
{
	// Without this check a host that is not found would be passed on as null, which sets no limit,
	// and the test would no longer test the case it is meant for.
	ASSERT_NE (host ("Meridel"), nullptr);
	// The audio file is left out on purpose. Had the track been read, there would be a note about
	// it, so the empty notes below show that the reader stopped before the tracks.
	writeRequest ("", "<Track><Path>@FOLDER@\\absent.wav</Path></Track>");
	EXPECT_EQ (read ("request.xml", host ("Meridel")), PTrackloftApplication::kRequestFileOtherHost);
	// The defaults are handed out even so, and from them the caller can tell which host the
	// request is for.
	ASSERT_NE (defaults, nullptr);
	EXPECT_EQ (defaults->host, host ("Orvanta"));
	EXPECT_EQ (requests.getCount (), 0);
	EXPECT_TRUE (notes ().empty ());
	EXPECT_EQ (errorCode (), 0);
}

TEST_F (RequestReaderTest, DropsTracksWithoutAudioFileOrSoundcloudPublisher)
{
	writeFile ("present.wav");
	ASSERT_EQ (read (copyFixture ("dropped.xml")), PTrackloftApplication::kRequestFileRead);
	ASSERT_EQ (requests.getCount (), 1);
	FString path;
	request (0)->getFilePath (path);
	EXPECT_EQ (utf8 (path), win ("present.wav"));
	EXPECT_EQ (notes (), std::vector<std::string> {"The file \"" + win ("missing.wav") + "\" could not be found."});
	// A track whose audio is missing is no error of the request: its note
	// names it and the request file waits for it. The track without the
	// publisher is one.
	EXPECT_EQ (errorCode (), 21);
	EXPECT_EQ (app->requestFiles.lastRead.unusable, 1);
}

TEST_F (RequestReaderTest, APublisherListWithoutExactSoundcloudGivesError21)
{
	writeFile ("song.wav");
	// Three near misses: a different case, the name as text instead of as attribute, and a blank
	// at the end. The configuration names no publisher, so none can be inherited that would keep
	// the track.
	writeRequest ("", "<Track><Path>@FOLDER@\\song.wav</Path><Publishers><Publisher name=\"SoundCloud\"/>"
	                  "<Publisher>soundcloud</Publisher><Publisher name=\"soundcloud \"/></Publishers></Track>");
	EXPECT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileRead);
	EXPECT_EQ (requests.getCount (), 0);
	EXPECT_EQ (errorCode (), 21);
	EXPECT_TRUE (notes ().empty ());
}

TEST_F (RequestReaderTest, SharingOfTheConfigurationIsEveryTracksDefault)
{
	writeFile ("a.wav");
	writeFile ("b.wav");
	ASSERT_EQ (read (copyFixture ("sharing.xml")), PTrackloftApplication::kRequestFileRead);
	ASSERT_EQ (requests.getCount (), 2);
	EXPECT_EQ (utf8 (request (0)->sharing), "private");
	EXPECT_EQ (strings (request (0)->publishers), (std::vector<std::string> {"soundcloud", "bandcamp"}));
	// The first track's additions must stay its own. The second still has the single configured
	// publisher, and the defaults remain public although the first track was set to private.
	EXPECT_EQ (utf8 (request (1)->sharing), "public");
	EXPECT_EQ (strings (request (1)->publishers), (std::vector<std::string> {"soundcloud"}));
	EXPECT_EQ (utf8 (defaults->sharing), "public");
	EXPECT_FALSE (app->session.requireLogin);
}

TEST_F (RequestReaderTest, FlagsTakeOnlyTheExactWords)
{
	struct Case
	{
		const char* element;
		const char* text;
		bool expected;
		std::vector<std::string> notes;
	} cases[] = {
	    {"Commentable", "TRUE", false, {}},
	    {"Commentable", "true", true, {}},
	    {"Commentable", "false", false, {}},
	    {"Streamable", "TRUE", true,
	     {"The parameter \"Streamable\" could not be set to the requested value for any file.",
	      "The parameter will be set to \"true\".", "Be sure to check the edit page on soundcloud.com."}},
	    {"Streamable", "false", false, {}},
	    {"Downloadable", "true", true, {}},
	    {"Downloadable", "yes", false,
	     {"The parameter \"Downloadable\" could not be set to the requested value for any file.",
	      "The parameter will be set to \"false\".", "Be sure to check the edit page on soundcloud.com."}},
	};
	writeFile ("song.wav");
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.element) + " " + c.text);
		requests.removeAll ();
		// Notes pile up in the application from read to read, so without this a case would also
		// find those of the cases before it.
		app->noteMessages.removeAll ();
		std::string element = std::string ("<") + c.element + ">" + c.text + "</" + c.element + ">";
		writeRequest ("<Publishers><Publisher name=\"soundcloud\"/></Publishers>" + element,
		              "<Track><Path>@FOLDER@\\song.wav</Path></Track>");
		ASSERT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileRead);
		ASSERT_EQ (requests.getCount (), 1);
		UploadRequest* track = request (0);
		bool& flag = std::string (c.element) == "Commentable" ? track->commentable
		           : std::string (c.element) == "Streamable"  ? track->streamable
		                                                       : track->downloadable;
		EXPECT_EQ (flag, c.expected);
		EXPECT_EQ (notes (), c.notes);
	}
}

TEST_F (RequestReaderTest, OptionsAreTrueOnlyForTrue)
{
	writeFile ("song.wav");
	writeRequest ("<RequireLogin>TRUE</RequireLogin><GuiMode>true</GuiMode>"
	              "<Publishers><Publisher name=\"soundcloud\"/></Publishers>",
	              "<Track><Path>@FOLDER@\\song.wav</Path></Track>");
	// Set beforehand so that the false below has to come from reading "TRUE", and not from a value
	// that was never touched.
	app->session.requireLogin = true;
	ASSERT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileRead);
	EXPECT_FALSE (app->session.requireLogin);
	EXPECT_TRUE (app->guiMode);
	EXPECT_TRUE (notes ().empty ());
}

TEST_F (RequestReaderTest, TakesArtworkOfTheFourImageTypesOnly)
{
	// The last extension decides, in any case of letters, so "cover.png.txt" is refused. A name
	// that consists of nothing but the extension is refused as well.
	struct Case
	{
		const char* name;
		bool accepted;
	} cases[] = {
	    {"Cover.JPEG", true}, {"cover.jpg", true}, {"a.gif", true}, {"x.PnG", true},
	    {".png", false},      {"cover.png.txt", false}, {"cover.jpeg.bmp", false}, {"coverpng", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		requests.removeAll ();
		app->noteMessages.removeAll ();
		writeFile (c.name, "image");
		// readOneTrack expects one request in every case: artwork of a wrong type costs the track
		// its picture, not its upload.
		UploadRequest* track = readOneTrack (std::string ("<UrlArtwork>@FOLDER@\\") + c.name + "</UrlArtwork>");
		ASSERT_NE (track, nullptr);
		FString path;
		track->artworkFile.getFullPath (path);
		if (c.accepted)
		{
			EXPECT_EQ (utf8 (path), win (c.name));
			EXPECT_TRUE (notes ().empty ());
		}
		else
		{
			EXPECT_TRUE (path.isEmpty ());
			EXPECT_EQ (notes (), (std::vector<std::string> {
			                         "The artwork image for \"" + win (c.name) + "\" could not be uploaded.",
			                         "The artwork file has to be of type \"jpeg\", \"png\" or \"gif\"."}));
		}
	}
}

TEST_F (RequestReaderTest, AMissingArtworkFileIsNamedAsWrittenAndLeftOut)
{
	// The blanks around the path do not belong to the name: the note below shows the path without
	// them.
	UploadRequest* track = readOneTrack ("<UrlArtwork> " + win () + "\\gone.png </UrlArtwork>");
	ASSERT_NE (track, nullptr);
	EXPECT_TRUE (track->artworkFile.getName ().isEmpty ());
	EXPECT_EQ (notes (), std::vector<std::string> {"The file \"" + win () + "\\gone.png\" could not be found."});
}

TEST_F (RequestReaderTest, TempoIsTakenWhenAboveZero)
{
	// The comma is read as a decimal point, so "1,000.5" ends at its second point and gives 1.
	// Text before the number is skipped. "0x10" stops after the zero and is refused like "0", and
	// so are a negative number and one too large for a double, such as 1e999.
	struct Case
	{
		const char* text;
		double tempo;
	} cases[] = {
	    {"120,5", 120.5}, {"98.25", 98.25}, {"bpm 140", 140.0}, {"1,5e2", 150.0}, {"1,000.5", 1.0},
	    {"0", -1.0},      {"fast", -1.0},   {"-90", -1.0},      {"inf", -1.0},    {"0x10", -1.0},
	    {"1e999", -1.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.text);
		requests.removeAll ();
		app->noteMessages.removeAll ();
		UploadRequest* track = readOneTrack (std::string ("<MusicalTempo>") + c.text + "</MusicalTempo>");
		ASSERT_NE (track, nullptr);
		EXPECT_EQ (track->tempo, c.tempo);
		// In the table -1.0 marks a rejected text, since that is the tempo a request has before
		// one is set. The rejection leaves two notes instead of three, because no replacement
		// value is announced.
		if (c.tempo > 0)
			EXPECT_TRUE (notes ().empty ());
		else
			EXPECT_EQ (notes (), (std::vector<std::string> {"The parameter \"MusicalTempo\" could not be set to the "
			                                                "requested value for file \"" + win ("song.wav") + "\".",
			                                                hint}));
	}
}

TEST_F (RequestReaderTest, ReleaseDateNeedsAllThreePartsAndKeepsWhatTheSettersRefuse)
{
	// A refused part keeps what the date held before: month 13 leaves month 2, and day 29 in 2011,
	// no leap year, leaves the 28th. A two-digit year counts from 1900, so 12 becomes 1912. Digits
	// are picked out of text such as "31st". A part that is missing, zero or without digits leaves
	// the date unset, which is day number 0.
	struct Case
	{
		const char* year;
		const char* month;
		const char* day;
		uint32 expected;  // day number
	} cases[] = {
	    {"2012", "3", "14", CmDate::toJulian (14, 3, 2012)},
	    // The setters refuse 30 February and leave the 28th, without a note.
	    {"2012", "2", "30", CmDate::toJulian (28, 2, 2012)},
	    {"2011", "2", "29", CmDate::toJulian (28, 2, 2011)},
	    {"2012", "13", "5", CmDate::toJulian (5, 2, 2012)},
	    {"12", "6", "1", CmDate::toJulian (1, 6, 1912)},
	    {"year 1999", "12", "31st", CmDate::toJulian (31, 12, 1999)},
	    {"2012", "3", nullptr, 0},
	    {"2012", "0", "1", 0},
	    {"none", "3", "1", 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.year) + "-" + c.month + "-" + (c.day ? c.day : "missing"));
		requests.removeAll ();
		std::string elements = std::string ("<ReleaseYear>") + c.year + "</ReleaseYear><ReleaseMonth>" + c.month +
		                       "</ReleaseMonth>";
		if (c.day)
			elements += std::string ("<ReleaseDay>") + c.day + "</ReleaseDay>";
		UploadRequest* track = readOneTrack (elements);
		ASSERT_NE (track, nullptr);
		EXPECT_EQ (track->releaseDate.getJulianDay (), c.expected);
	}
	// The notes were not cleared between the cases, so this one check covers them all.
	EXPECT_TRUE (notes ().empty ());
}

TEST_F (RequestReaderTest, TrackTypeMustBeOneOfTheKnownTexts)
{
	const char* known[] = {"other",     "sample", "sound effect", "loop",  "stem",  "in progress", "demo",
	                       "podcast",   "spoken", "recording",    "live",  "remix", "original"};
	for (const char* type : known)
	{
		SCOPED_TRACE (type);
		requests.removeAll ();
		UploadRequest* track = readOneTrack (std::string ("<UploadTrackType>") + type + "</UploadTrackType>");
		ASSERT_NE (track, nullptr);
		EXPECT_EQ (utf8 (track->trackType), type);
	}
	EXPECT_TRUE (notes ().empty ());

	requests.removeAll ();
	// Differs from a known text only in its first letter. The track type has no value to fall back
	// to, so it stays empty and the notes are just the rejection and the hint.
	UploadRequest* track = readOneTrack ("<UploadTrackType>Remix</UploadTrackType>");
	ASSERT_NE (track, nullptr);
	EXPECT_TRUE (track->trackType.isEmpty ());
	EXPECT_EQ (notes ().size (), 2u);
	EXPECT_EQ (notes ().back (), hint);
}

TEST_F (RequestReaderTest, ARejectedValueNamesTheAudioFileReadSoFar)
{
	writeFile ("song.wav");
	// One rejected value for each place: in the configuration, in the track before its path, and
	// after it. Elements are handled in the order of the file, so only the last can name song.wav.
	// "all rights reserved" is rejected for lacking the hyphens.
	writeRequest ("<Sharing>friends</Sharing><Publishers><Publisher name=\"soundcloud\"/></Publishers>",
	              "<Track><MediaLicense>cc-by</MediaLicense><Path>@FOLDER@\\song.wav</Path>"
	              "<MediaLicense>all rights reserved</MediaLicense></Track>");
	ASSERT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileRead);
	ASSERT_EQ (requests.getCount (), 1);
	EXPECT_EQ (utf8 (request (0)->license), "all-rights-reserved");
	EXPECT_EQ (utf8 (request (0)->sharing), "private");
	std::vector<std::string> expected = {
	    "The parameter \"Sharing\" could not be set to the requested value for any file.",
	    "The parameter will be set to \"private\".",
	    hint,
	    "The parameter \"MediaLicense\" could not be set to the requested value for any file.",
	    "The parameter will be set to \"all-rights-reserved\".",
	    hint,
	    "The parameter \"MediaLicense\" could not be set to the requested value for file \"" + win ("song.wav") + "\".",
	    "The parameter will be set to \"all-rights-reserved\".",
	    hint,
	};
	EXPECT_EQ (notes (), expected);
}

TEST_F (RequestReaderTest, LaterTextsWinAndListsAccumulate)
{
	// The empty genre element counts as a later text and clears "Jazz". The second keyword list
	// adds to the first, while a blank keyword and an element of another name add nothing.
	UploadRequest* track = readOneTrack ("<MediaTrackTitle>first</MediaTrackTitle><MediaTrackTitle>second"
	                                     "</MediaTrackTitle><MediaGenre>Jazz</MediaGenre><MediaGenre/>"
	                                     "<MediaKeywords><Keyword>a</Keyword><Keyword> </Keyword></MediaKeywords>"
	                                     "<MediaKeywords><Keyword>b</Keyword><Other>c</Other></MediaKeywords>");
	ASSERT_NE (track, nullptr);
	EXPECT_EQ (utf8 (track->title), "second");
	EXPECT_TRUE (track->genre.isEmpty ());
	EXPECT_EQ (strings (track->keywords), (std::vector<std::string> {"a", "b"}));
}

// Every track of a long request, in its order, whatever stands around the
// tracks: the defaults may come after them, a "Track" deeper down is none,
// and a title may come in pieces.
TEST_F (RequestReaderTest, ReadsEveryTrackOfALongRequestInItsOrder)
{
	writeFile ("song.wav");
	// This inner track names an existing file, so if it were taken for a track the count would be
	// 2001 and every index would be off by one.
	std::string tracks = "<!-- made by hand --><Notes><Track><Path>@FOLDER@\\song.wav</Path></Track></Notes>";
	const int count = 2000;
	// The title of track 7 is broken up by a comment, an entity and a CDATA section. Its pieces
	// are joined, and the blanks on both sides of the comment come out as one: "Take 7 & more".
	for (int i = 0; i < count; i++)
		tracks += "\n  <Track>\n    <Path>@FOLDER@\\song.wav</Path>\n    <MediaTrackTitle>Take " + std::to_string (i) +
		          (i == 7 ? " <!-- cut --> &amp;<![CDATA[ more]]>" : "") + "</MediaTrackTitle>\n  </Track>";
	std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">";
	// This local text hides the fixture's pointer of the same name, which read goes on using.
	std::string defaults = "<Configuration><Sharing>public</Sharing><Publishers><Publisher name=\"soundcloud\"/>"
	                       "</Publishers></Configuration><Application><ProductFamily>Orvanta</ProductFamily></Application>";
	std::string whole = head + tracks + defaults + "</AudioExportDescription>\n<!-- after -->";
	writeFile ("request.xml", withReplaced (whole, "@FOLDER@", win ()));
	ASSERT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileRead);
	EXPECT_EQ (errorCode (), 0);
	EXPECT_TRUE (notes ().empty ());
	ASSERT_EQ (requests.getCount (), count);
	for (int i = 0; i < count; i++)
	{
		SCOPED_TRACE (i);
		EXPECT_EQ (utf8 (request (i)->title), i == 7 ? "Take 7 & more" : "Take " + std::to_string (i));
		EXPECT_EQ (utf8 (request (i)->sharing), "public");
		// The index counts the tracks that belong to the request, from zero and in file order.
		EXPECT_EQ (request (i)->trackIndex, i);
	}

	// A request that turns out not to be one after its tracks reads none of
	// them: no track's note, only error 7.
	std::string deep;
	// Wraps the text once per round, giving 300 elements inside each other. The XML is well formed
	// and gets its end tag, so the depth alone is the reason for its refusal.
	for (int i = 0; i < 300; i++)
		deep = "<a>" + deep + "</a>";
	struct Case
	{
		const char* what;
		std::string tail;
	} cases[] = {
	    {"cut off", ""},
	    {"nested too deep", deep + "</AudioExportDescription>"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		endApplication ();
		application = app = new PTrackloftApplication;
		requests.removeAll ();
		// The defaults come first this time and the first track names a missing file. A reader
		// that handled tracks before it had seen the whole file would leave a note about that file
		// and add requests.
		writeFile ("request.xml", withReplaced (head + defaults + "<Track><Path>@FOLDER@\\absent.wav</Path></Track>" +
		                                            tracks + c.tail, "@FOLDER@", win ()));
		EXPECT_EQ (read ("request.xml"), PTrackloftApplication::kRequestFileMalformed);
		EXPECT_EQ (requests.getCount (), 0);
		EXPECT_TRUE (notes ().empty ());
		EXPECT_EQ (errorCode (), 7);
	}
}

TEST_F (RequestReaderTest, ReadersAnswerNullArgumentsWithoutEffect)
{
	UploadRequest* request = new UploadRequest;
	Element* track = new Element (u"Track", nullptr);
	EXPECT_EQ (app->readApplication (nullptr), nullptr);
	EXPECT_EQ (app->readTrack (nullptr, request), nullptr);
	EXPECT_EQ (app->readTrack (track, nullptr), nullptr);
	EXPECT_FALSE (app->readSharing (nullptr, request));
	EXPECT_FALSE (app->readSharing (track, nullptr));
	// An element without any sharing entries is no failure: the answer is false only when one of
	// the arguments is null.
	EXPECT_TRUE (app->readSharing (track, request));
	app->reportRejectedValue (nullptr, u"Sharing", u"private");
	app->reportRejectedValue (request, u"", u"private");
	app->addNote (nullptr);
	EXPECT_TRUE (notes ().empty ());
	EXPECT_EQ (errorCode (), 0);
	// The test created both objects and holds on to them throughout, as none of the calls above
	// takes them over.
	track->release ();
	request->release ();
}
