// The program's exit status, as the README lists it, and what a run that
// nobody sees says on its standard error: the program as a real process
// against the local HTTPS stand-in of the service, without a display.

#include "programworld.h"

namespace exitstatus_test {

namespace {

namespace fs = std::filesystem;

} // namespace

class ExitStatus: public ProgramWorld
{
protected:
	void SetUp () override
	{
		ProgramWorld::SetUp ();
		// Nobody answers its windows: every alert goes to the standard error.
		unattended = true;
		errorLog = root + "/stderr.log";
	}
};

// A script (or a person at a terminal over SSH) learns from the status
// whether everything it asked for went up; the standard error says why not.
TEST_F (ExitStatus, TellsWhetherEverythingAskedWentUp)
{
	struct Case
	{
		const char* name;
		std::vector<std::string> script;
		bool isRequest;  // else the file handed over is no request
		int status;
		const char* told;  // on the standard error, when not empty
	};
	const Case cases[] = {
	    {"all sent", {}, true, 0, ""},
	    {"a track refused", {"tracks errors"}, true, 1, "Asset data is invalid"},
	    {"the service cannot be reached", {"me 503"}, true, 1, "SoundCloud cannot be reached now."},
	    {"a file that is no request", {}, false, 2, "Error Code: 7"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		fs::remove (errorLog);
		fs::remove (server.log);
		storeToken ();
		if (c.isRequest)
			writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		else
			std::ofstream (request) << "<Other/>";
		server.script (c.script);

		EXPECT_EQ (run (windows (request)), c.status) << uploadtest::readWhole (errorLog);
		EXPECT_NE (uploadtest::readWhole (errorLog).find (c.told), std::string::npos) << uploadtest::readWhole (errorLog);
		// Only a request whose every track went up is done with.
		EXPECT_EQ (fs::exists (request), c.status != 0);
		fs::remove (request);
		// The edit page's browser is done before the next case.
		openedPages ();
	}
}

// Without a display and without a token, the user learns where to log in
// and how to hand the answer back, and the status says that the request
// waits for it: also when no browser command can be started at all.
TEST_F (ExitStatus, WithoutADisplayTheLoginAddressIsToldOnStandardError)
{
	// Without the browser command first: the scripted browser logs in and the upload goes.
	for (bool browser : {false, true})
	{
		SCOPED_TRACE (browser ? "a browser command" : "no browser command");
		fs::remove (errorLog);
		fs::remove (browserLog);
		fs::create_directories (root + "/nothing");
		writeRequest ("", track (makeAudio ("one.wav", 100)));
		// No $BROWSER and no opener on the path.
		std::vector<std::string> none = {"BROWSER=", "PATH=" + root + "/nothing"};
		EXPECT_EQ (run (windows (request), "", browser ? std::vector<std::string> {} : none), 3);
		std::string told = uploadtest::readWhole (errorLog);
		const std::string heading = "To log in to SoundCloud, open this address in a web browser:\n";
		size_t at = told.find (heading);
		ASSERT_NE (at, std::string::npos) << told;
		std::string address =
		    told.substr (at + heading.size (), told.find ('\n', at + heading.size ()) - at - heading.size ());
		const std::string connect = "https://" + server.hostAndPort () +
		                            "/connect?response_type=code_and_token&client_id=c3f17a0e5b9d2846f0e4a1c7d95b3e28"
		                            "&redirect_uri=zlmr://meridel/successfullLogin&state=";
		EXPECT_EQ (address.substr (0, connect.size ()), connect) << told;
		EXPECT_EQ (address.size (), connect.size () + 32) << told;
		EXPECT_NE (told.find ("Then start the Zelmorith Trackloft again with the address the login leads to (it begins "
		                      "with \"zlmr://\") as its argument: the upload waits for it.",
		                      at),
		           std::string::npos)
		    << told;
		EXPECT_EQ (told.find ("Could not open default web browser"), std::string::npos) << told;
		EXPECT_TRUE (fs::exists (request)) << "the request waits for the login";
		// The address is the one the browser command was given.
		std::vector<std::string> pages = openedPages ();
		if (browser)
		{
			ASSERT_FALSE (pages.empty ());
			EXPECT_EQ (pages[0], address);
		}
		else
			EXPECT_TRUE (pages.empty ());
	}
}

} // namespace exitstatus_test
