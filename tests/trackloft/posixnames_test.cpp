// The upload program as a real process with a request, audio and artwork in
// a folder and files whose names hold ? : * " < > |, which Linux allows and
// Windows does not: on the stand-in a Z: path names the POSIX file as it is,
// and the track goes up like any other, with its exact name and bytes.

#include "programworld.h"

#include <openssl/evp.h>

#include <cstdio>

namespace {

namespace fs = std::filesystem;

std::string sha256Hex (const std::string& bytes)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	if (!EVP_Digest (bytes.data (), bytes.size (), digest, &length, EVP_sha256 (), nullptr))
		return "";
	std::string hex;
	char pair[3];
	for (unsigned int i = 0; i < length; i++)
	{
		std::snprintf (pair, sizeof (pair), "%02x", digest[i]);
		hex += pair;
	}
	return hex;
}

std::string xmlText (const std::string& text)
{
	std::string out;
	for (char c : text)
		switch (c)
		{
			case '<': out += "&lt;"; break;
			case '>': out += "&gt;"; break;
			case '&': out += "&amp;"; break;
			case '"': out += "&quot;"; break;
			default: out += c;
		}
	return out;
}

// A file name as a form-data reader takes it from its part's header: a quote
// travels as %22, as browsers send it.
std::string formFileName (const std::string& sent)
{
	std::string out = sent;
	for (size_t at = 0; (at = out.find ("%22", at)) != std::string::npos; at++)
		out.replace (at, 3, "\"");
	return out;
}

} // namespace

class PosixNames: public ProgramWorld
{
};

TEST_F (PosixNames, ATrackNamedWithCharactersWindowsRefusesIsSentExact)
{
	const std::string folder = root + "/media/Live: <Best> | \"Takes\" ?*";
	// No blank stands alone between two of the references the request's
	// text spells them with: the reader drops such a piece, as any blank one.
	const std::string audioName = "Why? (Intro: Part 1) * \"live\" |Café| <ö>.wav";
	const std::string artworkName = "Cover: \"Août\", <é>|*?.png";
	fs::create_directories (folder);
	std::string audio;
	for (int b = 0; b < 256 * 20; b++)
		audio += static_cast<char> (b * 7);
	std::ofstream (folder + "/" + audioName, std::ios::binary) << audio;
	fs::copy_file (uploadtest::fixturesFolder () + "/images/rgba_2x2.png", folder + "/" + artworkName);
	std::string artwork = uploadtest::readWhole (folder + "/" + artworkName);

	storeToken ();
	// The request itself in a Z: path with all but the quote, which the
	// program's argument drops, as on Windows, where no path holds one.
	request = root + "/media/request: <1> |2|?*.xml";
	writeRequest ("<GuiMode>false</GuiMode>", "  <Track><Path>" + xmlText (windows (folder + "/" + audioName)) +
	                                              "</Path><UrlArtwork>" + xmlText (windows (folder + "/" + artworkName)) +
	                                              "</UrlArtwork></Track>\n");

	// An alert, were one shown, is answered: the run ends either way.
	EXPECT_EQ (run (windows (request), "Zelmorith Trackloft=Return"), 0) << shown ();

	EXPECT_EQ (server.refusals (), std::vector<std::string> ()) << shown ();
	std::vector<uploadtest::ReceivedPart> parts = server.parts ();
	auto find = [&] (const std::string& name) -> const uploadtest::ReceivedPart* {
		for (const auto& part : parts)
			if (part.name == name)
				return &part;
		return nullptr;
	};
	const uploadtest::ReceivedPart* sentAudio = find ("track[asset_data]");
	const uploadtest::ReceivedPart* sentArtwork = find ("track[artwork_data]");
	const uploadtest::ReceivedPart* title = find ("track[title]");
	ASSERT_NE (sentAudio, nullptr) << shown ();
	ASSERT_NE (sentArtwork, nullptr) << shown ();
	ASSERT_NE (title, nullptr) << shown ();
	EXPECT_EQ (formFileName (sentAudio->filename), audioName);
	EXPECT_EQ (sentAudio->size, static_cast<long> (audio.size ()));
	EXPECT_EQ (sentAudio->sha256, sha256Hex (audio));
	EXPECT_EQ (formFileName (sentArtwork->filename), artworkName);
	EXPECT_EQ (sentArtwork->sha256, sha256Hex (artwork));
	EXPECT_EQ (sentArtwork->contentType, "image/png");
	// Without a title of its own the track is named after its file.
	EXPECT_EQ (title->value, audioName.substr (0, audioName.size () - 4));
	// Every track sent: the request file is gone, the media stay.
	EXPECT_FALSE (fs::exists (request));
	EXPECT_TRUE (fs::exists (folder + "/" + audioName));
}
