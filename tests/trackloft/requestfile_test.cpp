// A request file is known by what it is, not by its name: an audio program
// writes each request under the same name, and the one written while the
// last one uploads is a new request. The application reads it, uploads it to
// the local service stand-in and deletes at the end only what it read.

#include "uploadtestfixture.h"

#include "tracklofttexts.h"

#include "base/fmessage.h"
#include "gui/utranslator.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

std::vector<std::u16string> shownAlerts;

int32 recordAlert (const char16* message, int32, const char16*, const char16*, const char16*)
{
	shownAlerts.push_back (message ? message : u"");
	return 1;
}

class RequestFile: public UploadTest
{
protected:
	void SetUp () override
	{
		UploadTest::SetUp ();
		shownAlerts.clear ();
		PTrackloftApplication::setAlertFunction (&recordAlert);
	}

	// A request for Meridel with one track of its own audio file (made
	// here); the same length for every name of that length.
	std::string requestText (const std::string& audioName, const std::string& title)
	{
		std::u16string audio = makeFile (audioName, 2000);
		return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">"
		       "<Application><ProductFamily>Meridel</ProductFamily></Application>"
		       "<Configuration><GuiMode>true</GuiMode><Publishers><Publisher name=\"soundcloud\"/></Publishers>"
		       "</Configuration><Track><Path>" +
		       std::string (audio.begin (), audio.end ()) + "</Path><MediaTrackTitle>" + title +
		       "</MediaTrackTitle></Track></AudioExportDescription>\n";
	}

	// The program's own folder in the local application data.
	static fs::path ownFolder ()
	{
		String folder;
		RequestClaims::getFolderText (folder);
#ifdef _WIN32
		return fs::path (std::u16string (folder.text16 ()));
#else
		std::string host = std::string (folder.text8 ()).substr (2);
		for (char& c : host)
			if (c == '\\')
				c = '/';
		return host;
#endif
	}

	// Writes the file as an audio program does: over the old one in place,
	// or as a new file renamed over it. Windows replaces no file that is
	// open (the claim holds it): there the old one is moved aside first.
	static void writeRequest (const std::string& file, const std::string& text, bool inPlace)
	{
		if (inPlace)
		{
			std::ofstream (file, std::ios::binary | std::ios::trunc) << text;
			return;
		}
		std::ofstream (file + ".new", std::ios::binary) << text;
#ifdef _WIN32
		if (fs::exists (file))
			fs::rename (file, file + ".old");
#endif
		fs::rename (file + ".new", file);
	}

	bool open (const std::string& file)
	{
		FNPath* path = new FNPath (win (file).c_str (), FPath::kFile);
		bool answer = app->openFile (path, 0);
		path->release ();
		return answer;
	}

	// The audio file names of the server's POSTs, in order.
	std::vector<std::string> sentFiles ()
	{
		std::vector<std::string> out;
		for (auto& part : server.parts ())
			if (part.name == "track[asset_data]")
				out.push_back (part.filename);
		return out;
	}

	// The program has come to its end: the run is over, every message it
	// posted was handled, and the end closed it down.
	bool ended ()
	{
		return !app->isUploadRunning () && app->uploadThread && app->uploadThread->waitForEnd (0) &&
		       !gMessenger->hasPosted (app) && app->finishing;
	}

	std::string media () const { return base + "/media"; }
};

} // namespace

// While the first request's track is on its way the audio program writes its
// next request under the same name, in place or as a new file renamed over
// it. Handed over, it is a request of its own: both tracks go up once each,
// and the file goes at the end. The same text again (the same export handed
// over twice) is the request in hand: its track goes once. Not handed over,
// it is not the file that was read: only the first track goes, and the new
// request stays for the host.
TEST_F (RequestFile, ARequestWrittenAgainUnderItsNameIsANewRequest)
{
	struct Case
	{
		const char* name;
		bool inPlace;
		bool handedOver;
		bool sameText = false;  // the export of the same track again
	};
	const Case cases[] = {
	    {"in place, handed over", true, true},
	    {"renamed over it, handed over", false, true},
	    {"in place, not handed over", true, false},
	    {"renamed over it, not handed over", false, false},
	    {"the same text again in place, handed over", true, true, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		if (app->uploadThread)
		{
			newApplication ();
			shownAlerts.clear ();
			fs::remove (server.control + ".release");
			fs::remove (server.log);
		}
		std::string request = media () + "/request.xml";
		// Two requests of the same length: only the time of writing tells
		// the second one from the first when it is written in place.
		writeRequest (request, requestText ("first.wav", "First Take"), false);
		std::string second =
		    c.sameText ? requestText ("first.wav", "First Take") : requestText ("other.wav", "Other Take");
		ASSERT_EQ (second.size (), requestText ("first.wav", "First Take").size ());
		server.script ({"tracks hold"});

		ASSERT_TRUE (open (request));
		ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () == 1; }));
		writeRequest (request, second, c.inPlace);
		if (c.handedOver)
		{
			EXPECT_TRUE (open (request));
		}
		server.release ();
		ASSERT_TRUE (pumpUntil ([&] { return ended (); }));

		if (c.handedOver)
		{
			std::vector<std::string> sent = {"first.wav", "other.wav"};
			if (c.sameText)
				sent = {"first.wav"};
			EXPECT_EQ (sentFiles (), sent);
			EXPECT_FALSE (fs::exists (request)) << "both requests went up";
		}
		else
		{
			EXPECT_EQ (sentFiles (), std::vector<std::string> {"first.wav"});
			EXPECT_EQ (uploadtest::readWhole (request), second) << "a request no one read was deleted";
		}
		EXPECT_TRUE (shownAlerts.empty ()) << std::string (shownAlerts[0].begin (), shownAlerts[0].end ());
	}
}

// On a file system that tells names apart by case, Request.xml is another
// file than request.xml: handed over while request.xml uploads, it is a
// request of its own. Windows (and Wine) names one file with both.
#ifndef _WIN32
TEST_F (RequestFile, ANameThatDiffersInCaseIsAnotherRequestWhereCaseCounts)
{
	std::string request = media () + "/request.xml";
	std::string other = media () + "/Request.xml";
	writeRequest (request, requestText ("first.wav", "First Take"), false);
	server.script ({"tracks hold"});
	ASSERT_TRUE (open (request));
	ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () == 1; }));
	writeRequest (other, requestText ("other.wav", "Other Take"), false);
	EXPECT_TRUE (open (other));
	server.release ();
	ASSERT_TRUE (pumpUntil ([&] { return ended (); }));

	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"first.wav", "other.wav"}));
	EXPECT_FALSE (fs::exists (request));
	EXPECT_FALSE (fs::exists (other));
}
#endif

// Where the program's own folder in the local application data takes no new
// file (a file in its place), the request is not read: the state written
// after its upload could not be kept, and it would go again. The user is
// told which folder is at fault and what to do, and the file stays for
// another try; a run in hand goes on.
#ifndef _WIN32
TEST_F (RequestFile, ARequestThatCannotBeClaimedIsToldAndKept)
{
	String settings;
	RequestClaims::getFolderText (settings);
	ASSERT_EQ (std::u16string (settings.text16 ()), win (base + "/.local/share/Zelmorith/Zelmorith Trackloft"))
	    << "the local application data, not the roaming settings folder";
	fs::path local = ownFolder ();
	fs::path aside = local.string () + " aside";
	auto block = [&] {
		std::error_code absent;
		fs::rename (local, aside, absent);
		fs::create_directories (local.parent_path ());
		std::ofstream (local) << "";
	};
	auto unblock = [&] {
		fs::remove (local);
		if (fs::exists (aside))
			fs::rename (aside, local);
	};
	for (bool inHand : {false, true})
	{
		SCOPED_TRACE (inHand ? "a request in hand" : "nothing in hand");
		if (inHand)
		{
			newApplication ();
			shownAlerts.clear ();
			fs::remove (server.control + ".release");
			fs::remove (server.log);
		}
		std::string request = media () + "/request.xml";
		std::string second = media () + "/second.xml";
		writeRequest (second, requestText ("other.wav", "Other Take"), false);
		if (inHand)
		{
			writeRequest (request, requestText ("first.wav", "First Take"), false);
			server.script ({"tracks hold"});
			ASSERT_TRUE (open (request));
			ASSERT_TRUE (pumpUntil ([&] { return sentFiles ().size () == 1; }));
		}
		block ();
		EXPECT_FALSE (open (second));
		unblock ();
		std::u16string told = u"The file \"" + win (second) +
		                      u"\" could not be uploaded to SoundCloud.\nZelmorith Trackloft cannot write in its own "
		                      u"folder \"" +
		                      std::u16string (settings.text16 ()) +
		                      u"\". Please make sure that the folder belongs to you and is not read-only, and that its "
		                      u"disk has free space; then export again.";
		if (inHand)
		{
			EXPECT_EQ (shownAlerts, std::vector<std::u16string> {told});
			EXPECT_EQ (endText (), "");
			server.release ();
			ASSERT_TRUE (pumpUntil ([&] { return ended (); }));
			EXPECT_EQ (sentFiles (), std::vector<std::string> {"first.wav"});
			EXPECT_FALSE (fs::exists (request));
		}
		else
		{
			String text (told.c_str ());
			text.makeNarrow (65001);
			EXPECT_EQ (endText (), text.text8 ());
			EXPECT_TRUE (sentFiles ().empty ());
		}
		EXPECT_TRUE (fs::exists (second));
	}
	// What to do reads in every language of the table.
	for (const char* language : {"de", "fr", "it", "es", "jp", "zh"})
	{
		FTranslationTable::instance ()->loadLanguage (language);
		const char16* text = FTranslationTable::lookup (TrackloftTexts::claimsFolderNotWritable.key);
		ASSERT_NE (text, nullptr) << language;
		EXPECT_NE (std::u16string (text), std::u16string (TrackloftTexts::claimsFolderNotWritable.key)) << language;
	}
}
#endif

// The program's own folder deleted while a claim is held (a cleaner, the
// user): another claimant (a second session of the user) meets the claim all
// the same, for no file holds it.
TEST_F (RequestFile, AClaimHoldsWhenTheProgramsFolderIsDeleted)
{
	std::string request = media () + "/request.xml";
	writeRequest (request, requestText ("one.wav", "One Take"), false);
	FNPath* path = new FNPath (win (request).c_str (), FPath::kFile);
	RequestClaims holder, other;
	RequestIdentity held;
	ASSERT_EQ (holder.claim (path, &held), RequestClaims::kClaimed);
	ASSERT_TRUE (fs::exists (ownFolder ())) << ownFolder ().string ();
	EXPECT_GT (fs::remove_all (ownFolder ()), 0u);
	holder.keepInClaimsFile ();
	EXPECT_EQ (other.claim (path), RequestClaims::kClaimedElsewhere);
	holder.release (held);
	EXPECT_EQ (other.claim (path), RequestClaims::kClaimed) << "the claim went with its release";
	other.releaseAll ();
	path->release ();
}

// The holder looks after its claims on every idle pass of a run, and opens
// nothing for it. Under Wine each handle closed on a file while its locks
// were held stayed open in the server: a long run left the program no file
// or socket to make (the token check failed as a refused connection).
TEST_F (RequestFile, AnIdlePassOpensNoFile)
{
	std::string request = media () + "/request.xml";
	writeRequest (request, requestText ("one.wav", "One Take"), false);
	FNPath* path = new FNPath (win (request).c_str (), FPath::kFile);
	RequestClaims holder;
	ASSERT_EQ (holder.claim (path), RequestClaims::kClaimed);
#ifdef _WIN32
	// More passes than Wine's server has files at a session's usual limit.
	for (int i = 0; i < 3000; i++)
		holder.keepInClaimsFile ();
	std::ofstream made (fs::path (media ()) / "after the passes.txt");
	EXPECT_TRUE (made.good ()) << "no file could be made after the passes";
#else
	int watch = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
	ASSERT_GE (watch, 0);
	ASSERT_GE (inotify_add_watch (watch, ownFolder ().c_str (), IN_OPEN), 0);
	ASSERT_GE (inotify_add_watch (watch, media ().c_str (), IN_OPEN), 0);
	for (int i = 0; i < 100; i++)
		holder.keepInClaimsFile ();
	char events[4096];
	EXPECT_LT (read (watch, events, sizeof events), 1) << "a file was opened on a pass";
	close (watch);
#endif
	holder.releaseAll ();
	path->release ();
}

// A file far larger than any request is not taken into memory: it is told as
// not read, nothing goes up, and the file stays where it is.
TEST_F (RequestFile, AFileFarLargerThanARequestIsToldAndKept)
{
	std::string request = media () + "/huge.xml";
	writeRequest (request, requestText ("huge.wav", "Huge Take"), false);
	fs::resize_file (request, std::uintmax_t (RequestBytes::kMaxSize) + 1);
	EXPECT_FALSE (open (request));
	std::string told = endText ();
	String path (win (request).c_str ());
	path.makeNarrow (65001);
	EXPECT_NE (told.find (path.text8 ()), std::string::npos) << told;
	EXPECT_NE (told.find ("larger than 16 MB"), std::string::npos) << told;
	EXPECT_TRUE (sentFiles ().empty ());
	EXPECT_EQ (fs::file_size (request), std::uintmax_t (RequestBytes::kMaxSize) + 1);
}
