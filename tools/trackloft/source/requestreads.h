#pragma once
// The reads of a request argument, made on a thread of their own: the
// request file through its claim, the language remembered, the outbox's note
// of the request and the attributes of every file its tracks name. A share
// that sleeps (a NAS, a mapped drive that is gone, a folder kept offline)
// holds that thread until it gives up, never the window: the progress window
// is up and its Abort holds meanwhile. The GUI thread then reads the request
// with what was found, as if it had read the files itself.

#include "requestclaim.h"
#include "sentnote.h"
#include "uploadrecord.h"

#include "base/fstring.h"
#include "storage/fnpath.h"

#include <string>
#include <unordered_map>
#include <vector>

class FPath;

struct RequestReads
{
	RequestReads () = default;
	~RequestReads ();
	RequestReads (const RequestReads&) = delete;
	RequestReads& operator= (const RequestReads&) = delete;

	// Given before the reads start.
	FNPath requestFile;           // the argument
	bool languageWanted = false;  // the language is still to be chosen

	// Found by the reads, for the GUI thread once they are done.
	int32 opened = RequestClaims::kNotClaimable;  // RequestClaims::openToClaim
	void* handle = nullptr;                       // open between the claim's steps
	RequestIdentity file;
	bool bytesRead = false;
	RequestBytes bytes;
	bool languageStored = false;
	String storedLanguage;
	bool noteRead = false;  // the outbox was asked
	bool noteFound = false;
	std::vector<SentNote::Track> noted;
	struct TrackFile
	{
		bool stamped = false;
		AudioStamp stamp;
		bool exists = false;
	};
	std::unordered_map<std::u16string, TrackFile> files;  // by full path
	const TrackFile* findFile (const FPath& path) const;

	// The steps, on the reads' thread.
	void openRequest ();
	void readRequest ();

	// While one lives, the request reader's looks at files answer from these
	// reads (what they did not look at is looked at then). GUI thread.
	class InUse
	{
	public:
		explicit InUse (const RequestReads* reads);
		~InUse ();
		InUse (const InUse&) = delete;
		InUse& operator= (const InUse&) = delete;

	private:
		const RequestReads* previous;
	};
	static bool lookAt (const FNPath& file, AudioStamp& stamp);
	static bool exists (FPath& path);
	static bool findNote (const ConstString& digest, std::vector<SentNote::Track>& tracks);
	static bool findStoredLanguage (String& code);

	// Reads still under way (an Abort left them): the program ends without
	// waiting for them. Any thread.
	static int32 stillRunning ();
	// For tests: while the file TRACKLOFT_HOLD_READS names exists, or that
	// name with "." and the kind of the read ("request", "audio", "own"),
	// a read of that kind waits before it reads.
	static void waitWhileHeld (const char8* kind);
};

// The full path of every "Path" and "UrlArtwork" of the request's tracks,
// as the reader makes them; nothing for bytes that hold no document. Any
// thread.
void listRequestTrackFiles (const RequestBytes& bytes, std::vector<String>& paths);
