// The upload record: a track is its request's bytes and place with its audio
// as it was sent. Real audio files in the test's folder; the sent note in
// the private settings folder.

#include "sentnote.h"
#include "trackloftworld.h"
#include "tracklofttexts.h"
#include "uploadrecord.h"

#include "gui/utranslator.h"
#include "gui/utranslatorsaved.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace uploadrecord_test {

namespace {

const String kRequest (u"00000000000000000000000000000000000000000000000000000000000000aa");

} // namespace

class UploadRecordTest: public ShellOpenWorld
{
protected:
	void SetUp () override
	{
		ShellOpenWorld::SetUp ();
		dataFolder ();  // the folder of the sent note
		audio = base + "/one.wav";
		writeAudio (100, '\x11');
		path = u"Z:";
		for (char c : audio)
			path += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
	}
	// The audio written anew; its last write a second later than before, as
	// a clock with a coarse grain would not tell otherwise.
	void writeAudio (size_t size, char byte)
	{
		bool existed = std::filesystem::exists (audio);
		auto before = existed ? std::filesystem::last_write_time (audio) : std::filesystem::file_time_type ();
		std::ofstream (audio, std::ios::binary) << std::string (size, byte);
		if (existed)
			std::filesystem::last_write_time (audio, before + std::chrono::seconds (1));
	}
	AudioStamp now () const
	{
		AudioStamp stamp;
		EXPECT_TRUE (stamp.lookAt (FNPath (path.c_str (), FPath::kFile)));
		return stamp;
	}

	std::string audio;
	std::u16string path;
};

// New audio under the same name, during or after the upload of the old: the
// old one is no longer what the file is, so the new one is not in hand, is
// another version, and the request file stays until it went too.
TEST_F (UploadRecordTest, AudioChangedSinceItWentIsAnotherUploadUntilItGoes)
{
	for (bool sameSize : {false, true})
	{
		SCOPED_TRACE (sameSize ? "rewritten at its size" : "another size");
		UploadRecord record;
		AudioStamp first = now ();
		record.addInHand (kRequest, 0, String (path.c_str ()), first);
		EXPECT_TRUE (record.isInHand (kRequest, 0, first));
		EXPECT_FALSE (record.isInHand (kRequest, 1, first)) << "another track of the request";
		record.markSent (kRequest, 0, first);
		EXPECT_TRUE (record.mayDelete (kRequest));

		writeAudio (sameSize ? 100 : 150, '\x22');
		AudioStamp second = now ();
		EXPECT_FALSE (record.isInHand (kRequest, 0, second));
		EXPECT_FALSE (record.wentBefore (kRequest, 0, String (path.c_str ()), second));
		EXPECT_TRUE (record.hasOtherVersion (kRequest, 0, second));
		EXPECT_FALSE (record.mayDelete (kRequest)) << "deleted though the new audio did not go";

		record.addInHand (kRequest, 0, String (path.c_str ()), second);
		record.markSent (kRequest, 0, second);
		EXPECT_TRUE (record.wentBefore (kRequest, 0, String (path.c_str ()), second));
		EXPECT_TRUE (record.mayDelete (kRequest));
		writeAudio (100, '\x11');
	}
}

// A new mix with the old size and last write is not the audio that went: a
// rewrite in place with the old time set back (touch -r) is told by the
// file's change time, a copy with its times (cp -p) and a hard link to
// another file of that size by the file id.
TEST_F (UploadRecordTest, ANewMixWithTheOldSizeAndTimeIsAnotherUpload)
{
	namespace fs = std::filesystem;
	const std::string other = audio + ".other";
	const std::vector<std::pair<const char*, std::function<void ()>>> mixes = {
	    {"rewritten in place, its time set back",
	     [&] {
		     auto time = fs::last_write_time (audio);
		     std::ofstream (audio, std::ios::binary | std::ios::in) << std::string (100, '\x44');
		     fs::last_write_time (audio, time);
	     }},
	    {"a copy with its times put in its place",
	     [&] {
		     auto time = fs::last_write_time (audio);
		     std::ofstream (other, std::ios::binary) << std::string (100, '\x55');
		     fs::last_write_time (other, time);
		     fs::rename (other, audio);
	     }},
	    {"a hard link to another file of its size and time",
	     [&] {
		     auto time = fs::last_write_time (audio);
		     std::ofstream (other, std::ios::binary) << std::string (100, '\x66');
		     fs::last_write_time (other, time);
		     fs::remove (audio);
		     fs::create_hard_link (other, audio);
		     fs::remove (other);
	     }},
	};
	for (const auto& [what, mix] : mixes)
	{
		SCOPED_TRACE (what);
		writeAudio (100, '\x11');
		UploadRecord record;
		AudioStamp first = now ();
		record.addInHand (kRequest, 0, String (path.c_str ()), first);
		record.markSent (kRequest, 0, first);
		mix ();
		AudioStamp second = now ();
		ASSERT_EQ (second.size, first.size);
		ASSERT_EQ (second.modified, first.modified);
		EXPECT_FALSE (second.isSameAs (first));
		EXPECT_FALSE (record.isInHand (kRequest, 0, second));
		EXPECT_FALSE (record.wentBefore (kRequest, 0, String (path.c_str ()), second));
		EXPECT_FALSE (record.mayDelete (kRequest)) << "the new mix did not go";
	}
}

// The audio changed after the export handed it over, before its bytes went
// (read again at its login, or sent from the queue as it is then): what went
// is not what was handed over, so the request file stays. Unchanged, it goes.
TEST_F (UploadRecordTest, AudioChangedAfterTheHandOverKeepsTheRequestFile)
{
	struct Case
	{
		const char* what;
		bool atLogin;
		bool changed;
	} cases[] = {
	    {"sent as read", false, false},
	    {"cut short before its bytes went", false, true},
	    {"read at its login as handed over", true, false},
	    {"cut short before its login", true, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		writeAudio (100, '\x11');
		UploadRecord record;
		const String file (path.c_str ());
		AudioStamp handed = now ();
		if (c.atLogin)
		{
			if (c.changed)
				writeAudio (50, '\x11');
			AudioStamp read = now ();
			EXPECT_EQ (record.addWaiting (kRequest, 0, file, read, &handed), c.changed);
			record.addInHand (kRequest, 0, file, read);
			EXPECT_FALSE (record.markSent (kRequest, 0, read));
		}
		else
		{
			EXPECT_FALSE (record.addWaiting (kRequest, 0, file, handed));
			record.addInHand (kRequest, 0, file, handed);
			if (c.changed)
				writeAudio (50, '\x11');
			EXPECT_EQ (record.markSent (kRequest, 0, now ()), c.changed);
		}
		EXPECT_TRUE (record.wentBefore (kRequest, 0, file, now ()));
		EXPECT_EQ (record.mayDelete (kRequest), !c.changed);
	}
}

// A track whose audio cannot be used keeps its request file, whatever else
// of it went; another request's file is not held by it.
TEST_F (UploadRecordTest, AnUnusableTrackKeepsItsRequestFile)
{
	UploadRecord record;
	const String other (u"00000000000000000000000000000000000000000000000000000000000000bb");
	record.addInHand (kRequest, 0, String (path.c_str ()), now ());
	record.markSent (kRequest, 0, now ());
	record.addUnusable (kRequest, 1, String (u"Z:\\unmounted\\two.wav"));
	EXPECT_FALSE (record.mayDelete (kRequest));
	EXPECT_TRUE (record.mayDelete (other));
	std::vector<String> paths;
	record.getUnusablePaths (paths, kRequest);
	ASSERT_EQ (paths.size (), 1u);
	EXPECT_TRUE (paths[0] == ConstString (u"Z:\\unmounted\\two.wav"));
}

// What went in an earlier process is known by the sent note: the same audio
// went before, audio written since did not.
TEST_F (UploadRecordTest, AnEarlierProcessesUploadIsKnownByTheSentNote)
{
	AudioStamp stamp = now ();
	SentNote::Track track;
	track.index = 0;
	track.path.assign (path.c_str ());
	track.volume = stamp.volume;
	track.fileIndex = stamp.index;
	track.size = stamp.size;
	track.modified = stamp.modified;
	track.changed = stamp.changed;
	ASSERT_EQ (SentNote::add (kRequest, String (), track), Outbox::kStored);

	UploadRecord record;
	EXPECT_TRUE (record.wentBefore (kRequest, 0, String (path.c_str ()), stamp));
	writeAudio (120, '\x33');
	EXPECT_FALSE (record.wentBefore (kRequest, 0, String (path.c_str ()), now ()));
}

// The words that new audio goes again, that audio changed after the
// hand-over keeps its request, and which request keeps the tracks a list
// leaves out, read in every language of the table.
TEST (UploadRecordText, TheNotesOfKeptRequestsAreTranslatedIntoEveryLanguage)
{
	TranslationTableSaved saved;
	for (const char* language : {"de", "fr", "it", "es", "jp", "zh"})
		for (FTranslatedString* note : {&TrackloftTexts::audioChangedGoesAgain, &TrackloftTexts::audioChangedBeforeUpload,
		                                &TrackloftTexts::tracksStayInRequest})
		{
			SCOPED_TRACE (language);
			FTranslationTable::instance ()->loadLanguage (language);
			const char16* text = FTranslationTable::lookup (note->key);
			ASSERT_NE (text, nullptr);
			EXPECT_NE (std::u16string (text), std::u16string (note->key));
		}
}

} // namespace uploadrecord_test
