// Saving a document over an existing file: the framework's safe save (a new
// file beside the target, written, flushed, closed, then put in the target's
// place, keeping its permissions and attributes) against what a careful POSIX
// program does: write a new file beside it, fsync, close, rename over the
// target and fsync the folder. Documents of 10 kB and 1 MB, in a private
// folder under /tmp.

#include "benchpair.h"

#include "base/fstream.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Folder
{
	std::string root;

	Folder ()
	{
		char pattern[] = "/tmp/trackloft-savebench-XXXXXX";
		if (mkdtemp (pattern))
			root = pattern;
	}
	~Folder ()
	{
		std::error_code ignored;
		if (!root.empty ())
			std::filesystem::remove_all (root, ignored);
	}
	std::string host (const char* name) const { return root + "/" + name; }
	// The Windows text of a path in the folder: Z:\tmp\...\name.
	std::u16string win (const char* name) const
	{
		std::u16string text = u"Z:";
		for (char c : host (name))
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}
	// Whether the folder holds the one file, with these bytes.
	bool holdsOnly (const char* name, const std::string& bytes) const
	{
		std::ifstream in (host (name), std::ios::binary);
		std::string read ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		auto entries = std::distance (std::filesystem::directory_iterator (root), std::filesystem::directory_iterator ());
		return read == bytes && entries == 1;
	}
};

std::string document (int64_t size, char variant)
{
	std::string text (static_cast<size_t> (size), ' ');
	for (size_t i = 0; i < text.size (); i++)
		text[i] = static_cast<char> ('a' + (i * 7 + static_cast<size_t> (variant)) % 26);
	return text;
}

bool saveSafely (const std::u16string& path, const std::string& text)
{
	FNPath target (path.c_str (), FPath::kFile);
	FNPath temporary;
	FStream* stream = createFileBeside (target, temporary);
	int64 size = static_cast<int64> (text.size ());
	bool written = stream && stream->writeRaw (text.data (), size) == size;
	return replaceWithWrittenFile (stream, temporary, target, written);
}

bool writeAndRename (const Folder& folder, const std::string& text)
{
	std::string target = folder.host ("document.xml");
	std::string temporary = folder.host ("~document.xml");
	int fd = open (temporary.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
	if (fd < 0)
		return false;
	bool written = write (fd, text.data (), text.size ()) == static_cast<ssize_t> (text.size ()) && fsync (fd) == 0;
	written = close (fd) == 0 && written;
	if (!written || rename (temporary.c_str (), target.c_str ()) != 0)
	{
		unlink (temporary.c_str ());
		return false;
	}
	int dir = open (folder.root.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	bool flushed = dir >= 0 && fsync (dir) == 0;
	if (dir >= 0)
		close (dir);
	return flushed;
}

// Both sides save over a file that stands there, two documents in turn.
template <bool ours>
void save (benchmark::State& state, int64_t size)
{
	Folder folder;
	std::string texts[2] = {document (size, 0), document (size, 1)};
	std::ofstream (folder.host ("document.xml"), std::ios::binary) << texts[1];
	std::u16string path = folder.win ("document.xml");
	auto once = [&] (const std::string& text) { return ours ? saveSafely (path, text) : writeAndRename (folder, text); };
	if (folder.root.empty () || !once (texts[0]) || !folder.holdsOnly ("document.xml", texts[0]))
	{
		state.SkipWithError ("the save did not leave the new document alone in its place");
		return;
	}
	int turn = 1;
	for (auto _ : bench::timed (state))
		if (!once (texts[turn ^= 1]))
			state.SkipWithError ("a save failed");
	state.SetBytesProcessed (state.iterations () * size);
}

void registerAll ()
{
	for (int64_t size : {int64_t (10000), int64_t (1000000)})
		bench::registerPair ("safe save vs write, fsync and rename (bytes)", size, [size] (benchmark::State& s) { save<true> (s, size); },
		                     [size] (benchmark::State& s) { save<false> (s, size); }, 0, true);
}

bench::Registrar registrar (registerAll);

} // namespace
