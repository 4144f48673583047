/*
 * Exercises a stream that is a window onto part of an in-memory parent, and the ordering, path
 * building and counting of archive tree nodes. The window tests fill the parent with a known byte
 * pattern, place the window by start and length, and then check returned counts, positions or the
 * parent's own bytes. The node tests link small nodes of fixed size into a tree and release them
 * at the end.
 */
#include "storage/ffilearchivenode.h"
#include "storage/fpath.h"
#include "storage/fstreamproxy.h"

#include "base/fmemorystream.h"
#include "base/fstring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A parent that counts its reads, to see that an empty window never asks it.
class CountingStream: public FMemoryStream
{
public:
	int64 readRaw (void* buffer, int64 count) override
	{
		reads++;
		return FMemoryStream::readRaw (buffer, count);
	}
	int reads = 0;
};

void fillWithBytes (FMemoryStream& stream, int64 size)
{
	// Each byte holds its offset modulo 251, so a value read back tells where it came from. The
	// pattern does not repeat at steps of 256: offset 256 holds 5, not 0.
	std::vector<uint8> bytes (size);
	for (int64 i = 0; i < size; i++)
		bytes[i] = uint8 (i % 251);
	stream.writeRaw (bytes.data (), size);
}

class TestNode: public FFileArchiveNode
{
public:
	TestNode (const char16* name, bool folder) : name (name), folder (folder) {}
	bool isFolder () override { return folder; }
	void getTitle (String& out) override { out = name; }
	void getName (String& out) override { out = name; }
	void setName (const char16* text) override { name = text; }
	int64 getOffset () override { return 0; }
	// Both sizes are 10, so a total is 10 times the number of files counted, whichever of the two
	// is summed.
	int64 getSize () override { return 10; }
	int64 getUncompressedSize () override { return 10; }
	String name;
	bool folder;
};

}  // namespace

TEST (FStreamProxy, ReadsStopAtTheWindowEnd)
{
	CountingStream parent;
	fillWithBytes (parent, 2000);
	FStreamProxy proxy (&parent, 1000, 100);
	EXPECT_EQ (proxy.seek (80, FStreamer::kSeekSet), 80);
	uint8 buffer[50];
	// The window covers parent bytes 1000 to 1099. From position 80 only 100 - 80 = 20 of the 50
	// bytes are left, and the first is parent byte 1080, whose value is 1080 % 251 = 76.
	EXPECT_EQ (proxy.readRaw (buffer, 50), 20);
	EXPECT_EQ (buffer[0], uint8 (1080 % 251));
	int readsBefore = parent.reads;
	EXPECT_EQ (proxy.readRaw (buffer, 50), 0);
	EXPECT_EQ (parent.reads, readsBefore);
	EXPECT_EQ (proxy.tell (), 100);
}

TEST (FStreamProxy, SeeksAreClampedToTheWindow)
{
	FMemoryStream parent;
	fillWithBytes (parent, 2000);
	FStreamProxy proxy (&parent, 1000, 100);
	EXPECT_EQ (proxy.seek (500, FStreamer::kSeekSet), 100);
	EXPECT_EQ (proxy.seek (-10, FStreamer::kSeekSet), 0);
	EXPECT_EQ (proxy.seek (-4, FStreamer::kSeekEnd), 96);
	// The mode 99 answers 0: neither the offset 7 nor the position 96 left by the seek before it
	// counts.
	EXPECT_EQ (proxy.seek (7, 99), 0);
}

TEST (FStreamProxy, AnOpenWindowRunsToTheParentsEnd)
{
	FMemoryStream parent;
	fillWithBytes (parent, 2000);
	// A length of 0 opens the window up to the parent's end, here 2000 - 1000 = 1000 bytes, so
	// four before the end is 996 and a read of 16 gets 4.
	FStreamProxy proxy (&parent, 1000, 0);
	EXPECT_EQ (proxy.seek (-4, FStreamer::kSeekEnd), 996);
	uint8 buffer[16];
	EXPECT_EQ (proxy.readRaw (buffer, 16), 4);
	proxy.rewind ();
	EXPECT_EQ (proxy.tell (), 0);
}

TEST (FStreamProxy, WithoutParentEveryOperationFails)
{
	FStreamProxy proxy;
	uint8 buffer[4] = {};
	// Failure is -1, which callers can tell from the 0 of a read at the window's end.
	EXPECT_EQ (proxy.readRaw (buffer, 4), -1);
	EXPECT_EQ (proxy.writeRaw (buffer, 4), -1);
	EXPECT_EQ (proxy.seek (0, FStreamer::kSeekSet), -1);
	EXPECT_EQ (proxy.tell (), -1);
}

TEST (FStreamProxy, WritesStayInsideTheWindow)
{
	FMemoryStream parent;
	fillWithBytes (parent, 200);
	FStreamProxy proxy (&parent, 100, 10);
	uint8 ones[20];
	memset (ones, 0xFF, sizeof ones);
	// The window is parent bytes 100 to 109, so from position 5 only 105 to 109 may change. Byte
	// 104 lies just before the write and 110 just past the window; both must keep their pattern.
	proxy.seek (5, FStreamer::kSeekSet);
	EXPECT_EQ (proxy.writeRaw (ones, 20), 5);
	auto* data = static_cast<uint8*> (parent.getData ());
	EXPECT_EQ (data[104], uint8 (104 % 251));
	EXPECT_EQ (data[109], 0xFF);
	EXPECT_EQ (data[110], uint8 (110 % 251));
}

TEST (FFileArchiveNode, FoldersSortFirstAndNamesIgnoreCase)
{
	auto* folder = new TestNode (u"zzz", true);
	auto* file = new TestNode (u"aaa", false);
	auto* other = new TestNode (u"AAA", false);
	// The folder is named zzz and the file aaa, so this order can only come from the kind being
	// compared before the name.
	EXPECT_EQ (folder->compare (file), -1);
	EXPECT_EQ (file->compare (folder), 1);
	EXPECT_EQ (file->compare (other), 0);
	EXPECT_TRUE (file->isEqual (other));
	auto* sameNameFolder = new TestNode (u"aaa", true);
	EXPECT_FALSE (file->isEqual (sameNameFolder));
	for (auto* node : {folder, file, other, sameNameFolder})
		node->release ();
}

TEST (FFileArchiveNode, PathsAndLookups)
{
	auto* root = new TestNode (u"", true);
	auto* snd = new TestNode (u"snd", true);
	auto* wav = new TestNode (u"x.wav", false);
	auto* fileNamedLikeFolder = new TestNode (u"data", false);
	root->addChild (snd);
	root->addChild (fileNamedLikeFolder);
	snd->addChild (wav);

	FPath path;
	wav->getPath (path);
	EXPECT_EQ (String (path.getFolder ()).compare (String (u"\\snd\\")), 0);
	EXPECT_EQ (String (path.getName ()).compare (String (u"x.wav")), 0);
	EXPECT_EQ (path.getType (), FPath::kFile);

	// The lookup ignores case and passes over files: data exists below the root, but as a file, so
	// it is not found.
	EXPECT_EQ (root->findChildFolder (u"SND"), snd);
	EXPECT_EQ (root->findChildFolder (u"data"), nullptr);

	int64 total = 0;
	// The first flag adds folders to the count and the second goes into subfolders. Files at all
	// depths are data and x.wav, 2 in all; snd makes it 3; without descending, snd and data are
	// left. The root itself is not counted.
	EXPECT_EQ (root->countEntries (false, true, &total), 2);
	EXPECT_EQ (total, 20);
	EXPECT_EQ (root->countEntries (true, true, nullptr), 3);
	EXPECT_EQ (root->countEntries (true, false, nullptr), 2);

	for (auto* node : {snd, wav, fileNamedLikeFolder})
		node->release ();
	root->release ();
}
