// Noting the tracks of an upload in the outbox as they go, per track: an
// upload of 100 tracks and one of 1,200 into an empty outbox, and one of
// 1,200 beside 3,900 tracks noted of exports whose files went (which give
// way as the bound is reached). The cost of a note must not grow with what
// is noted: each row within 1.5x of the 100-track upload's. Against the
// least a durable note can cost (a floor): the same bytes appended to a file
// and flushed to the disk. One iteration is one track; an upload is as many
// iterations as it has tracks, in a private folder under /tmp.

#include "benchpair.h"

#include "outbox.h"

#include "storage/fnpath.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Folder
{
	std::string root;

	Folder ()
	{
		char pattern[] = "/tmp/trackloft-outboxbench-XXXXXX";
		if (mkdtemp (pattern))
			root = pattern;
	}
	~Folder ()
	{
		std::error_code ignored;
		if (!root.empty ())
			std::filesystem::remove_all (root, ignored);
	}
	std::u16string win () const
	{
		std::u16string text = u"Z:";
		for (char c : root)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}
};

String digestOf (int n)
{
	char text[65];
	snprintf (text, sizeof text, "%064x", n);
	return String (text);
}

Outbox::SentTrack trackAt (int32 index)
{
	Outbox::SentTrack track;
	track.index = index;
	track.path.assign (u"Z:\\home\\me\\Music\\Exports\\Album of the year\\track.wav");
	track.volume = 2049;
	track.fileIndex = 1234567 + static_cast<uint64> (index);
	track.size = 52428800;
	track.modified = 133000000000000000LL + index;
	track.changed = 133000000000000000LL + index;
	track.trackId.assign (u"1234567890");
	return track;
}

const String kRequest (u"Z:\\home\\me\\Music\\Exports\\request.xml");

// An outbox of this many tracks noted, in uploads of 10, whose files went.
bool fillWithGone (int32 tracks)
{
	for (int32 i = 0; i < tracks; i++)
		if (Outbox::addSent (digestOf (1000 + i / 10), kRequest, trackAt (i % 10)) != Outbox::kStored)
			return false;
	for (int32 upload = 0; upload * 10 < tracks; upload++)
		Outbox::markGone (digestOf (1000 + upload));
	return true;
}

// What a durable note costs at the least: the record appended and flushed.
bool appendAndFlush (const std::string& path, const std::string& record)
{
	int fd = open (path.c_str (), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
	if (fd < 0)
		return false;
	bool written = write (fd, record.data (), record.size ()) == static_cast<ssize_t> (record.size ()) && fsync (fd) == 0;
	return close (fd) == 0 && written;
}

template <bool ours>
void noteUpload (benchmark::State& state, int32 tracks, int32 besideGone)
{
	Folder folder;
	getApplicationDataFolder () = FNPath (folder.win ().c_str (), FPath::kFolder);
	if (folder.root.empty () || (ours && besideGone > 0 && !fillWithGone (besideGone)))
	{
		state.SkipWithError ("the outbox could not be set up");
		return;
	}
	// The hand-over reads what went of the request before its upload.
	std::vector<Outbox::SentTrack> noted;
	if (ours && !Outbox::findSent (digestOf (1), noted))
		state.SkipWithError ("the outbox does not read");
	// What the set-up wrote is on the disk before the timing: a flush then
	// waits for this upload's notes alone.
	sync ();
	const std::string journal = folder.root + "/journal";
	const std::string record (170, 'r');  // a note's length in the journal
	int32 index = 0;
	for (auto _ : bench::timed (state))
	{
		bool stored = ours ? Outbox::addSent (digestOf (1), kRequest, trackAt (index)) == Outbox::kStored
		                   : appendAndFlush (journal, record);
		if (!stored)
			state.SkipWithError ("a note was not stored");
		index++;
	}
	if (ours && (!Outbox::findSent (digestOf (1), noted) || noted.size () != static_cast<size_t> (tracks)))
		state.SkipWithError ("not every track was noted");
	state.SetItemsProcessed (state.iterations ());
}

void registerAll ()
{
	struct Row
	{
		const char* work;
		int32 tracks;
		int32 besideGone;
	} rows[] = {
	    {"outbox: noting an upload's tracks, per track, empty outbox (a floor)", 100, 0},
	    {"outbox: noting an upload's tracks, per track, empty outbox (a floor)", 1200, 0},
	    {"outbox: noting an upload's tracks, per track, beside 3,900 noted (a floor)", 1200, 3900},
	};
	for (const Row& row : rows)
		bench::registerPair (
		    row.work, row.tracks,
		    [row] (benchmark::State& s) { noteUpload<true> (s, row.tracks, row.besideGone); },
		    [row] (benchmark::State& s) { noteUpload<false> (s, row.tracks, row.besideGone); }, row.tracks, true);
}

bench::Registrar registrar (registerAll);

} // namespace
