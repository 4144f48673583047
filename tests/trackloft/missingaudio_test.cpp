// Audio files a request names that are not there, with the program as a
// real process: what the user is shown names each of them once, in the
// request's order.

#include "programworld.h"

namespace missingaudio_test {

namespace {

namespace fs = std::filesystem;

} // namespace

// Nobody sees its windows: what it tells goes to the standard error, once
// a text, where it can be counted.
class MissingAudio: public ProgramWorld
{
protected:
	void SetUp () override
	{
		ProgramWorld::SetUp ();
		unattended = true;
		errorLog = root + "/told.log";
	}
};

// Missing audio files among present ones (all of which go, or one of which
// the service refuses), and a request of missing ones alone: each missing
// file is named exactly once, in the request's order.
TEST_F (MissingAudio, EachMissingFileIsNamedOnceInTheRequestsOrder)
{
	const std::vector<std::string> missing = {"zeta.wav", "alpha.wav", "mid.wav", "omega.wav", "beta.wav", "kappa.wav"};
	struct Case
	{
		const char* name;
		bool present;
		std::vector<std::string> script;  // the service's answers
		int status;
	} cases[] = {{"among present files", true, {}, 1},
	             {"beside a track the service refuses", true, {"tracks errors"}, 1},
	             {"none of them there", false, {}, 2}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		fs::remove (server.log);
		fs::remove (errorLog);
		storeToken ();
		server.script (c.script);
		std::string tracks;
		for (size_t i = 0; i < missing.size (); i++)
		{
			tracks += track (windows (root + "/media/unmounted/" + missing[i]));
			if (c.present)
				tracks += track (makeAudio ("present" + std::to_string (i) + ".wav", 100));
		}
		writeRequest ("<GuiMode>true</GuiMode>", tracks);

		EXPECT_EQ (run (windows (request)), c.status) << uploadtest::readWhole (errorLog);
		EXPECT_EQ (sentFiles ().size (), c.present ? missing.size () : 0u) << uploadtest::readWhole (errorLog);
		std::string told = uploadtest::readWhole (errorLog);
		size_t previous = 0;
		for (const std::string& name : missing)
		{
			size_t at = told.find ("unmounted\\" + name);
			ASSERT_NE (at, std::string::npos) << name << "\n" << told;
			EXPECT_EQ (told.find ("unmounted\\" + name, at + 1), std::string::npos) << name << " twice\n" << told;
			EXPECT_GT (at, previous) << name << " out of order\n" << told;
			previous = at;
		}
		EXPECT_TRUE (fs::exists (request));
	}
}

} // namespace missingaudio_test
