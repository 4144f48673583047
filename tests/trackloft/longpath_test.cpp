// The upload program as a real process with its request in a folder deeper
// than the system's paths reach (past 300 units): it says that the path is too
// long, in the language the user had last, keeps the file, sends nothing and
// ends by itself, whether an alert is seen or nobody sees one.

#include "programworld.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

const std::string kAlert = "Zelmorith Trackloft";

} // namespace

class LongPath: public ProgramWorld
{
};

TEST_F (LongPath, ARequestDeeperThanTheSystemsPathsIsRefusedInWordsAndKept)
{
	std::string folder = root + "/media";
	for (int i = 0; i < 12; i++)
		folder += "/Long folder of an archive " + std::to_string (i);
	fs::create_directories (folder);
	std::ofstream (folder + "/deep track.wav", std::ios::binary) << std::string (700, '\x22');
	std::string deepRequest = folder + "/request.xml";
	std::string path = windows (deepRequest);
	ASSERT_GT (path.size (), 300u);
	writeRequestTo (deepRequest, "", track (windows (folder + "/deep track.wav")));
	storeToken ();

	struct Case
	{
		const char* remembered;  // the language of the user's last request; null: none
		bool seen;               // an alert is seen and answered; else nobody sees one
		std::string words;
	} cases[] = {
	    {nullptr, true, "The path \"" + path + "\" is too long."},
	    {"de", true, "Der Pfad \"" + path + "\" ist zu lang."},
	    {nullptr, false, "The path \"" + path + "\" is too long."},
	};
	std::string settings = root + "/home/.config/Zelmorith/Zelmorith Trackloft";
	errorLog = root + "/stderr.log";
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.words);
		fs::remove (textLog);
		fs::remove (errorLog);
		fs::remove (settings + "/language.xml");
		if (c.remembered)
			std::ofstream (settings + "/language.xml")
			    << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<language>\n   <string name=\"language\" value=\""
			    << c.remembered << "\"/>\n</language>\n";
		unattended = !c.seen;

		EXPECT_EQ (run (path, kAlert + "=Return"), 2) << shown () << uploadtest::readWhole (errorLog);
		// An alert's text is drawn in lines broken at blanks.
		std::string told = uploadtest::readWhole (c.seen ? textLog : errorLog);
		std::replace (told.begin (), told.end (), '\n', ' ');
		EXPECT_NE (told.find (c.words), std::string::npos) << told;
		EXPECT_TRUE (fs::exists (deepRequest));
		EXPECT_TRUE (server.requests ().empty ()) << "nothing is sent";
	}
}
