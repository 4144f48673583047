// Internal errors become one end message per process; warnings go to the
// tool's own error list.

#include "transfercontext.h"
#include "tracklofttexts.h"
#include "trackloftworld.h"

#include "gui/utranslator.h"
#include "gui/utranslatorsaved.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "collect/cmstring.h"

namespace errorcodes_test {

namespace {

class ErrorCodes: public TrackloftWorld
{
};

std::string text8 (const String& text)
{
	return text.text8 ();
}

} // namespace

// Each situation, brought about for real, ends the run with its own code in
// the one internal error text.
TEST_F (ErrorCodes, EachFailureEndsTheRunWithItsOwnCode)
{
	std::string folder = base + "/requests";
	std::filesystem::create_directories (folder);
	auto write = [&] (const std::string& name, const std::string& text) {
		std::ofstream (folder + "/" + name) << text;
		return folder + "/" + name;
	};
	auto request = [] (const std::string& host, const std::string& track, bool soundcloud = true) {
		return "<AudioExportDescription version=\"1.0\"><Application><ProductFamily>" + host +
		       "</ProductFamily></Application><Configuration>" +
		       (soundcloud ? "<Publishers><Publisher name=\"soundcloud\"/></Publishers>" : std::string ()) +
		       "</Configuration>" + track + "</AudioExportDescription>";
	};
	std::string audio = write ("take.wav", "RIFF");
	// The program keeps a reference to the request file's path: it must outlive the call.
	auto open = [&] (PTrackloftApplication* app, const std::string& path, FPath::PathType type) {
		auto* argument = new FNPath (String (("Z:" + path).c_str ()).text16 (), type);
		app->openFile (argument, 0);
		argument->release ();
	};
	struct Case
	{
		const char* situation;
		std::function<void (PTrackloftApplication*)> bringAbout;
		int32 code;
	};
	const Case cases[] = {
	    {"no argument", [] (PTrackloftApplication* app) { app->openFile (nullptr, 0); }, 2},
	    {"another root",
	     [&] (PTrackloftApplication* app) { open (app, write ("root.xml", "<Other/>"), FPath::kFile); }, 7},
	    {"no such file", [&] (PTrackloftApplication* app) { open (app, folder + "/gone.xml", FPath::kFile); }, 8},
	    {"unknown host",
	     [&] (PTrackloftApplication* app) { open (app, write ("host.xml", request ("Nobody", "")), FPath::kFile); },
	     16},
	    {"a track for another publisher",
	     [&] (PTrackloftApplication* app) {
		     open (app,
		           write ("publisher.xml",
		                  request ("Meridel",
		                           "<Track><Path>Z:" + audio +
		                               "</Path><Publishers><Publisher name=\"elsewhere\"/></Publishers></Track>",
		                           false)),
		           FPath::kFile);
	     },
	     21},
	    {"a folder", [&] (PTrackloftApplication* app) { open (app, folder, FPath::kFolder); }, 11},
	    {"a redirect without token or error",
	     [&] (PTrackloftApplication* app) {
		     FNPath redirect (u"zlmr://meridel/successfullLogin", FPath::kFile);
		     app->openFile (&redirect, 0);
	     },
	     9},
	    {"a redirect piece without a value",
	     [&] (PTrackloftApplication* app) {
		     FNPath redirect (u"zlmr://meridel/successfullLogin?code", FPath::kFile);
		     app->openFile (&redirect, 0);
	     },
	     22},
	    {"a retry without an upload thread", [] (PTrackloftApplication* app) { app->startUpload (nullptr); }, 19},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.situation);
		PTrackloftApplication* app = makeApplication ();
		c.bringAbout (app);
		// The code, and a line after it that says what happened and what to do.
		std::string text = text8 (app->endText);
		std::string head = "Internal program error.\nError Code: " + std::to_string (c.code) + "\n";
		EXPECT_EQ (text.substr (0, head.size ()), head);
		EXPECT_GT (text.size (), head.size () + 20) << text;
		app->deleteRequestFile (false);
		endApplication ();
	}
}

// libcurl's results: the cancel and success are no error; any other result
// n is the code 1000 + n, and the network failures a user meets most say in
// words what happened on the line after it.
TEST_F (ErrorCodes, LibcurlResultsBecomeCodesAboveAThousand)
{
	struct Case
	{
		int32 result;
		const char* detail;  // null: no error
	};
	const Case cases[] = {
	    {0, nullptr},
	    {42, nullptr},
	    {52, "The transfer to the SoundCloud server failed. Please check your internet connection and try again."},
	    {5, "The proxy server could not be found. Please check the proxy settings."},
	    {6, "The SoundCloud server could not be found. Please check your internet connection."},
	    {7, "The connection to the SoundCloud server was refused. Please check your internet connection and "
	        "firewall."},
	    {28, "The SoundCloud server did not answer in time. Please try again later."},
	    {35, "A secure connection to the SoundCloud server could not be established."},
	    {60, "The certificate of the SoundCloud server was refused: the connection is not secure."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.result);
		PTrackloftApplication* app = makeApplication ();
		TransferContext context;
		context.application = app;
		EXPECT_EQ (checkCurlResult (c.result, &context), c.detail ? -1 : 0);
		std::string expected;
		if (c.detail)
		{
			expected = "Internal program error.\nError Code: " + std::to_string (1000 + c.result) + "\n" + c.detail;
		}
		EXPECT_EQ (text8 (app->endText), expected);
		endApplication ();
	}
}

// Each of those reasons, those of a refused login answer, that of a
// service too slow to upload to, those of a proxy and that of a network that
// cannot start, reads in every language of the table.
TEST_F (ErrorCodes, TheReasonsAfterACodeAreTranslatedIntoEveryLanguage)
{
	const FTranslatedString* reasons[] = {&TrackloftTexts::hostNotFound,       &TrackloftTexts::connectionRefused,
	                                      &TrackloftTexts::noAnswerInTime,     &TrackloftTexts::noSecureConnection,
	                                      &TrackloftTexts::certificateRefused, &TrackloftTexts::staleRedirect,
	                                      &TrackloftTexts::repeatedRedirect,   &TrackloftTexts::connectionTooSlow,
	                                      &TrackloftTexts::proxyNotFound,      &TrackloftTexts::proxyConnectionRefused,
	                                      &TrackloftTexts::proxyRefusedTunnel, &TrackloftTexts::proxyLoginAsked,
	                                      &TrackloftTexts::proxyLogonRefused,  &TrackloftTexts::proxyKerberosRefused,
	                                      &TrackloftTexts::proxyLogonAsked,    &TrackloftTexts::proxyPasswordAsked,
	                                      &TrackloftTexts::proxyPasswordRefused, &TrackloftTexts::networkNotStarted};
	TranslationTableSaved saved;
	for (const char* language : {"de", "fr", "it", "es", "jp", "zh"})
	{
		SCOPED_TRACE (language);
		FTranslationTable::instance ()->loadLanguage (language);
		for (const FTranslatedString* reason : reasons)
		{
			std::u16string key (reason->key);
			const char16* text = FTranslationTable::lookup (reason->key);
			ASSERT_NE (text, nullptr) << String (reason->key).text8 ();
			EXPECT_NE (std::u16string (text), key) << String (reason->key).text8 ();
		}
	}
}

// Every code the program raises, raised without a detail of its own,
// carries its own words under it, in English and in every language of the
// table; a detail given takes their place. Held for an argument handed to a
// running upload, what the user can mend (a file or an address that cannot
// be used) is its words alone: no fault of the program.
TEST_F (ErrorCodes, EveryCodeSaysWhatHappenedInEveryLanguage)
{
	std::vector<int32> codes;
	for (int32 code = PTrackloftApplication::kErrorNoProgressDialog;
	     code <= PTrackloftApplication::kErrorBadRedirectParameters; code++)
		if (code != 10)  // never raised
			codes.push_back (code);
	for (int32 curl : {7, 28, 52, 56})
		codes.push_back (PTrackloftApplication::kErrorCurlBase + curl);
	EXPECT_EQ (TrackloftTexts::describeErrorCode (10), nullptr);

	for (int32 code : codes)
	{
		SCOPED_TRACE (code);
		const FTranslatedString* reason = TrackloftTexts::describeErrorCode (code);
		ASSERT_NE (reason, nullptr);
		std::string words = String (reason->key).text8 ();
		std::string head = "Internal program error.\nError Code: " + std::to_string (code);
		PTrackloftApplication* app = makeApplication ();
		app->reportError (code);
		EXPECT_EQ (text8 (app->endText), head + "\n" + words);
		endApplication ();

		using App = PTrackloftApplication;
		const std::vector<int32> arguments = {App::kErrorNoArgument,       App::kErrorNoDefaults,
		                                      App::kErrorTrackDropped,     App::kErrorQueueEmpty,
		                                      App::kErrorBadDocument,      App::kErrorRequestNotOpened,
		                                      App::kErrorBadRedirect,      App::kErrorBadArgument,
		                                      App::kErrorUnknownProductFamily, App::kErrorNoSoundCloudPublisher,
		                                      App::kErrorBadRedirectParameters};
		std::string heldHead =
		    std::find (arguments.begin (), arguments.end (), code) == arguments.end () ? head + "\n" : "";
		String held;
		PTrackloftApplication::describeHeldError ({code, String ()}, held);
		EXPECT_EQ (text8 (held), heldHead + words);
		held.assign (u"");
		PTrackloftApplication::describeHeldError ({code, String (u"The file \"a.xml\" could not be found.")}, held);
		EXPECT_EQ (text8 (held), heldHead + "The file \"a.xml\" could not be found.");
	}

	TranslationTableSaved saved;
	for (const char* language : {"de", "fr", "it", "es", "jp", "zh"})
	{
		SCOPED_TRACE (language);
		FTranslationTable::instance ()->loadLanguage (language);
		for (int32 code : codes)
		{
			const FTranslatedString* reason = TrackloftTexts::describeErrorCode (code);
			const char16* text = FTranslationTable::lookup (reason->key);
			ASSERT_NE (text, nullptr) << code;
			EXPECT_NE (std::u16string (text), std::u16string (reason->key)) << code << ": "
			                                                                   << String (reason->key).text8 ();
		}
	}
}

TEST_F (ErrorCodes, TheFirstEndMessageOfTheProcessWins)
{
	PTrackloftApplication* app = makeApplication ();
	app->setEndText (nullptr);
	EXPECT_TRUE (app->endText.isEmpty ());

	app->reportError (PTrackloftApplication::kErrorUnknownProductFamily);
	app->reportError (PTrackloftApplication::kErrorNoDefaults);
	app->setEndText (u"Out of memory.");
	std::string text = text8 (app->endText);
	EXPECT_EQ (text.substr (0, text.find ('\n', 24)), "Internal program error.\nError Code: 16");
}

TEST_F (ErrorCodes, WarningsGoToTheErrorListInOrderAndNotToTheBaseLog)
{
	PTrackloftApplication* app = makeApplication ();
	app->setCollectWarnings (true);
	app->addWarning (u"The file \"a.wav\" could not be found.");
	app->addWarning (nullptr);
	app->addWarning (u"The file \"b.wav\" could not be uploaded to SoundCloud.");
	ASSERT_EQ (app->errorMessages.getCount (), 2);
	EXPECT_EQ (text8 (*static_cast<CmString*> (app->errorMessages.at (0))), "The file \"a.wav\" could not be found.");
	EXPECT_EQ (text8 (*static_cast<CmString*> (app->errorMessages.at (1))),
	           "The file \"b.wav\" could not be uploaded to SoundCloud.");
	EXPECT_EQ (app->getWarnings ().getCount (), 0);
}

} // namespace errorcodes_test
