#pragma once
// The request files of this run. The newest one (requestFileUrl) is the
// request in hand; the ones taken before it whose tracks were still to go
// when it came, and copies of a request in hand (the same bytes in another
// file), are kept beside it and go (or stay) with it. Also every request file
// the run read, with the digest of its bytes, and the tracks of them that had
// gone up before. Whether a file may be deleted is the upload record's to
// say; this only knows which files the run holds. GUI thread.

#include "requestclaim.h"

#include "base/fstring.h"

#include <vector>

class FNPath;
class FPath;

class RunRequestFiles
{
public:
	RunRequestFiles () = default;
	~RunRequestFiles ();
	RunRequestFiles (const RunRequestFiles&) = delete;
	RunRequestFiles& operator= (const RunRequestFiles&) = delete;

	// A file the run holds (one reference) and what it was when read.
	struct Held
	{
		FPath* path = nullptr;
		RequestIdentity read;
	};

	// The newest request file (a native path; one reference), or null, and
	// what it was when read.
	FPath* requestFileUrl = nullptr;
	RequestIdentity requestFileRead;

	// Makes the file the newest one (a reference added); the one before is
	// handed to the caller (its reference with it), or a null path.
	Held takeNewest (FNPath* path, const RequestIdentity& read);
	// Keeps the file beside the newest one (a reference added).
	void keepBeside (FPath* path, const RequestIdentity& read);
	// The files kept beside the newest one, in the order they came.
	const std::vector<Held>& getKept () const { return kept; }
	// What the file held under the path with these bytes was when read;
	// false when the run holds none such.
	bool findHeld (const String& path, const String& digest, RequestIdentity& read) const;
	// Every file held, the kept ones first, then the newest: the caller
	// gets their references; the run holds none after.
	std::vector<Held> takeAll ();

	// A request file read, with the digest of its bytes.
	struct Read
	{
		String path;
		String digest;
	};
	void noteRead (FPath* file, const ConstString& digest);
	const std::vector<Read>& getRead () const { return read; }
	// The digest of the file read last under the path; empty when none.
	void findDigest (const String& path, String& digest) const;
	void forgetRead () { read.clear (); }

	// A track of a request read that had gone up before, with its audio
	// file's name; each once.
	struct SentBefore
	{
		String digest;
		int32 index;
		String fileName;
	};
	std::vector<SentBefore> sentBefore;

	// What the reader found in the file it read last: its tracks that had
	// gone before, those in hand already with the same audio, those whose
	// audio cannot be used; and whether the track read just now was dropped
	// for its audio.
	struct Tally
	{
		int32 sentBefore = 0;
		int32 inHand = 0;
		int32 unusable = 0;
		bool audioUnusable = false;
	};
	Tally lastRead;

private:
	std::vector<Held> kept;
	std::vector<Read> read;
};
