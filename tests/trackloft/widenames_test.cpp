// The upload program as a real process with a request, audio and artwork in
// folders and files named in accented Latin, Cyrillic and Japanese, texts that
// also hold characters outside the Basic Multilingual Plane, and the program
// itself in such a folder: the server reads every part as UTF-8, and each
// arrives exactly as written.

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

// Every byte value, CR LF and a line that looks like a part boundary: the
// data goes through untouched or the digest shows it.
std::string audioBytes ()
{
	std::string bytes;
	for (int round = 0; round < 40; round++)
		for (int b = 0; b < 256; b++)
			bytes += static_cast<char> (b);
	return bytes + "\r\n--------------------------boundary\r\n" + std::string (3000, '\xE9');
}

} // namespace

class WideNames: public ProgramWorld
{
};

TEST_F (WideNames, RequestAudioArtworkAndTextsBeyondOneCodePageArriveExact)
{
	// The program and its cacert.pem in a folder no single code page names.
	std::string programFolder = root + "/Programme Ωμέγα Программа プログラム";
	fs::create_directories (programFolder);
	fs::rename (root + "/program/trackloft", programFolder + "/trackloft");
	fs::rename (root + "/program/cacert.pem", programFolder + "/cacert.pem");
	program = programFolder + "/trackloft";

	std::string folder = root + "/media/Müsik Ärger/Ёлка песни/日本語の曲";
	fs::create_directories (folder);
	const std::string audioName = "Café Ёж 夜の歌.wav";
	const std::string artworkName = "Обложка ジャケット é.png";
	std::string audio = audioBytes ();
	std::ofstream (folder + "/" + audioName, std::ios::binary) << audio;
	fs::copy_file (uploadtest::fixturesFolder () + "/images/rgba_2x2.png", folder + "/" + artworkName);
	std::string artwork = uploadtest::readWhole (folder + "/" + artworkName);

	// Texts with a letter of each script and a character beyond U+FFFF (a
	// surrogate pair in the program's own texts).
	const std::string title = "Nuit à Москва 東京 \U0001F3B5";
	const std::string description = "Überschrift — описание, 説明 \U0001D11E";
	const std::string genre = "Électro Ёмкость ジャズ";
	storeToken ();
	request = folder + "/Anfrage ä Запрос 依頼.xml";
	writeRequest ("<GuiMode>true</GuiMode>",
	              "  <Track><Path>" + windows (folder + "/" + audioName) + "</Path><MediaTrackTitle>" + title +
	                  "</MediaTrackTitle><MediaComment>" + description + "</MediaComment><MediaGenre>" +
	                  genre + "</MediaGenre><UrlArtwork>" + windows (folder + "/" + artworkName) +
	                  "</UrlArtwork><MediaKeywords><Keyword>Ärger</Keyword><Keyword>ключ \U0001F511</Keyword>"
	                  "<Keyword>鍵</Keyword></MediaKeywords></Track>\n");

	EXPECT_EQ (run (windows (request)), 0) << shown ();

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
	ASSERT_NE (sentAudio, nullptr) << shown ();
	ASSERT_NE (sentArtwork, nullptr) << shown ();
	EXPECT_EQ (sentAudio->filename, audioName);
	EXPECT_EQ (sentAudio->size, static_cast<long> (audio.size ()));
	EXPECT_EQ (sentAudio->sha256, sha256Hex (audio));
	EXPECT_EQ (sentArtwork->filename, artworkName);
	EXPECT_EQ (sentArtwork->sha256, sha256Hex (artwork));
	// The types libcurl gives files of these names.
	EXPECT_EQ (sentAudio->contentType, "application/octet-stream");
	EXPECT_EQ (sentArtwork->contentType, "image/png");

	struct
	{
		const char* name;
		std::string value;
	} texts[] = {{"track[title]", title},
	             {"track[description]", description},
	             {"track[genre]", genre},
	             {"track[tag_list]", "\"Ärger\" \"ключ \U0001F511\" \"鍵\" "}};
	for (const auto& text : texts)
	{
		const uploadtest::ReceivedPart* part = find (text.name);
		ASSERT_NE (part, nullptr) << text.name;
		EXPECT_EQ (part->value, text.value) << text.name;
	}
	// Every track sent: the request file is gone.
	EXPECT_FALSE (fs::exists (request));
}
