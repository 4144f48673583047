// The upload program as a real process given a reply nested far deeper than
// any document it reads: the track fails as for any unreadable reply, and the
// program ends normally instead of running out of stack.

#include "programworld.h"

namespace {

const std::string kAlert = "Zelmorith Trackloft";
const char* const kRetryQuestion = "Some files could not be uploaded. Do you want to retry?";

} // namespace

class DeepReply: public ProgramWorld
{
};

TEST_F (DeepReply, FailsTheTrackAndShowsTheRetryQuestion)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("deep.wav", 100)));
	server.script ({"tracks deep"});

	// Escape declines the retry.
	EXPECT_EQ (run (windows (request), kAlert + "=Escape"), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"deep.wav"});
	EXPECT_NE (shown ().find (kRetryQuestion), std::string::npos) << shown ();
}
