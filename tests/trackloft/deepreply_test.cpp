// The upload program as a real process given a reply nested far deeper than
// any document it reads: the reply is no answer of the service, so the track
// is not counted as sent, and the program ends normally instead of running
// out of stack, its request kept.

#include "programworld.h"

namespace {

const std::string kAlert = "Zelmorith Trackloft";
const char* const kUnreachable = "SoundCloud cannot be reached now.";
const char* const kRetryQuestion = "Some files could not be uploaded. Do you want to retry?";

} // namespace

class DeepReply: public ProgramWorld
{
};

TEST_F (DeepReply, IsNoAnswerOfTheServiceAndTheRequestIsKept)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("deep.wav", 100)));
	server.script ({"tracks deep"});

	// Return closes the end message; the track did not go.
	EXPECT_EQ (run (windows (request), kAlert + "=Return"), 1) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"deep.wav"});
	EXPECT_NE (shown ().find (kUnreachable), std::string::npos) << shown ();
	EXPECT_EQ (shown ().find (kRetryQuestion), std::string::npos) << shown ();
	EXPECT_TRUE (std::filesystem::exists (request));
}
