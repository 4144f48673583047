/*
 * Tests a file system that passes calls on to a plug-in component, along with its stream proxy and
 * an iterator that puts a mount prefix on listed paths. The tests drive the real classes against
 * fakes that count calls, record arguments or report nothing, so each check shows both the answer
 * and whether the component was asked. Write access and the component's reported capabilities
 * decide which calls go through. Lifetime is the other theme: open streams are counted and keep
 * their file system alive, and the tests balance references by hand or through holders.
 */
#include "storage/fcomponentfilesystem.h"

#include "base/fmemorystream.h"
#include "collect/cmtime.h"
#include "storage/farchivemanager.h"
#include "storage/fnpath.h"

#include "fakevfscomponent.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using fakevfs::Component;
using fakevfs::FileSystem;

// Copies the text out of the local String, so the result stays valid after that String is gone.
std::u16string textOf (FPath* path)
{
	String full;
	path->getFullPath (full);
	return std::u16string (full.text16 ());
}

// A component file system over a fake component and its file system, with
// one entry "a.txt".
struct Served
{
	Component* component = new Component;
	FileSystem* files = new FileSystem;
	FMemoryStream* archive = new FMemoryStream;
	ComponentFileSystem* fileSystem = nullptr;

	explicit Served (bool allowWrite = true, std::set<std::string> capabilities = {"CanRead", "CanWrite", "CanIterate"})
	{
		// Capabilities and the entry are in place before the file system is built, so a test holds
		// whether the component is asked during construction or later.
		component->capabilities = std::move (capabilities);
		files->files[u"a.txt"] = "alpha";
		fileSystem = new ComponentFileSystem (files, component, archive, allowWrite);
	}
	// Gives back only the references this fixture got from its own new calls. The file system
	// holds its own on the component and its files, as StreamKeepsItsFileSystemAlive relies on.
	~Served ()
	{
		fileSystem->release ();
		files->release ();
		component->release ();
		archive->release ();
	}
	// A copy would release the same four objects a second time.
	Served (const Served&) = delete;
	Served& operator= (const Served&) = delete;
};

// Collects a stream in pieces of up to 16 bytes, so content longer than the buffer still arrives
// whole.
std::string readAll (FStream* stream)
{
	std::string bytes;
	char buffer[16];
	int64 read = 0;
	// Stops on 0 as well as on the -1 a proxy gives for a failed read, so the cast to size_t never
	// sees a negative count. After a failure the bytes read so far are returned.
	while ((read = stream->readRaw (buffer, sizeof buffer)) > 0)
		bytes.append (buffer, static_cast<size_t> (read));
	return bytes;
}

//------------------------------------------------------------------------------
// Capabilities

TEST (ComponentFileSystem, WithoutWriteAccessRefusesChangesWithoutAskingTheComponent)
{
	// The component still reports CanWrite here, so the refusals below come from the missing write
	// access alone.
	Served served (false);
	EXPECT_TRUE (served.fileSystem->canRead ());
	EXPECT_FALSE (served.fileSystem->canWrite ());
	FPath entry (u"\\a.txt", FPath::kFile);
	FPath other (u"\\b.txt", FPath::kFile);

	EXPECT_EQ (served.fileSystem->createFile (&entry, kOpenWrite, nullptr), nullptr);
	EXPECT_FALSE (served.fileSystem->deleteFile (&entry));
	EXPECT_FALSE (served.fileSystem->rename (&entry, u"c.txt"));
	EXPECT_FALSE (served.fileSystem->move (&entry, &other, true));
	EXPECT_FALSE (served.fileSystem->createFolder (&other));
	EXPECT_EQ (served.files->writeCalls (), 0);

	// Reading still works.
	EXPECT_TRUE (served.fileSystem->exists (&entry));
	// With false the holder takes over the reference openStream returned instead of adding one,
	// which is why no release follows.
	TRefHolder<FStream> stream (served.fileSystem->openStream (&entry, kOpenRead, nullptr), false);
	ASSERT_TRUE (stream);
	EXPECT_EQ (readAll (stream), "alpha");
}

TEST (ComponentFileSystem, WritesReachTheComponentWhenAllowed)
{
	Served served (true);
	FPath entry (u"\\a.txt", FPath::kFile);
	FPath other (u"\\b.txt", FPath::kFile);
	// Delete, rename and move all name a.txt and are all expected to succeed: the test looks at
	// answers and call counts, not at what the fake holds afterwards.
	EXPECT_TRUE (served.fileSystem->deleteFile (&entry));
	EXPECT_TRUE (served.fileSystem->rename (&entry, u"c.txt"));
	EXPECT_EQ (entry.getName (), String (u"a.txt"));  // the path object stays
	EXPECT_TRUE (served.fileSystem->move (&entry, &other, true));
	EXPECT_TRUE (served.fileSystem->createFolder (&other));
	// The mode goes over with only its access and sharing bits.
	TRefHolder<FStream> created (
	    served.fileSystem->createFile (&other, kOpenWrite | kOpenShareRead | kOpenForceWritable | kOpenDirect, nullptr),
	    false);
	EXPECT_TRUE (created);
	EXPECT_EQ (served.files->lastMode, kOpenWrite | kOpenShareRead);
	// One call each for delete, rename, move, create folder and create file.
	EXPECT_EQ (served.files->writeCalls (), 5);
}

TEST (ComponentFileSystem, CapabilitiesComeFromCanDo)
{
	// Write access is granted but no capability reported, so access alone must not enable
	// anything.
	Served nothing (true, {});
	FPath entry (u"\\a.txt", FPath::kFile);
	EXPECT_FALSE (nothing.fileSystem->canRead () || nothing.fileSystem->canWrite () || nothing.fileSystem->canIterate ());
	EXPECT_EQ (nothing.fileSystem->openStream (&entry, kOpenRead, nullptr), nullptr);
	EXPECT_FALSE (nothing.fileSystem->exists (&entry));
	EXPECT_EQ (nothing.fileSystem->createIterator (&entry, 0), nullptr);
	// Refused reads, lookups and listings must stop before the component's file system is called
	// at all.
	EXPECT_TRUE (nothing.files->calls.empty ());

	// Listing depends on CanIterate alone; neither reading nor writing is reported here.
	Served iterating (true, {"CanIterate"});
	FPath root (u"\\", FPath::kFolder);
	TRefHolder<FFileIterator> listing (iterating.fileSystem->createIterator (&root, 0), false);
	ASSERT_TRUE (listing);
	listing->reset ();
	FPath* first = listing->next ();
	ASSERT_NE (first, nullptr);
	// The fake's key is "a.txt", but the listing answers with a full path from the root, including
	// the leading backslash.
	EXPECT_EQ (textOf (first), u"\\a.txt");
	EXPECT_EQ (listing->next (), nullptr);
}

TEST (ComponentFileSystem, ComponentWithoutTheInterfaceHasNoCapabilities)
{
	FileSystem* files = new FileSystem;
	CmObject* notAComponent = new CmObject;
	// The archive may be null, and a component of the wrong kind is accepted at construction; it
	// only leaves every capability off, even with write access granted.
	TRefHolder<ComponentFileSystem> fileSystem (new ComponentFileSystem (files, notAComponent, nullptr, true), false);
	EXPECT_FALSE (fileSystem->canRead () || fileSystem->canWrite () || fileSystem->canIterate ());
	fileSystem->unload ();  // nothing to terminate
	files->release ();
	notAComponent->release ();
}

// Three outcomes are kept apart: -1 without CanRead and without a call, 0 when the component's
// size query fails, and otherwise the size, 5 for "alpha". A caller that checks only for -1 does
// not notice a failed query.
TEST (ComponentFileSystem, FileSizeByCapabilityAndResult)
{
	FPath entry (u"\\a.txt", FPath::kFile);
	{
		Served unreadable (true, {"CanIterate"});
		EXPECT_EQ (unreadable.fileSystem->getFileSize (&entry), -1);
		EXPECT_EQ (unreadable.files->calls["getFileSize"], 0);
	}
	{
		Served failing;
		failing.files->failSizes = true;
		EXPECT_EQ (failing.fileSystem->getFileSize (&entry), 0);
	}
	{
		Served served;
		EXPECT_EQ (served.fileSystem->getFileSize (&entry), 5);
	}
}

TEST (ComponentFileSystem, FixedAnswersOfOperationsWithoutComponentCall)
{
	// All capabilities and write access are on, so these answers do not come from a missing
	// permission.
	Served served;
	FPath entry (u"\\a.txt", FPath::kFile);
	String name (u"a:b");
	CmTime modified, created;
	EXPECT_EQ (served.fileSystem->copy (&entry, &entry, nullptr, nullptr), nullptr);
	EXPECT_FALSE (served.fileSystem->setCurrentFolder (&entry));
	EXPECT_FALSE (served.fileSystem->getVolumeName (&entry, name));
	EXPECT_FALSE (served.fileSystem->removeFolder (&entry, true));
	EXPECT_FALSE (served.fileSystem->getFileTimes (&entry, modified, created));
	EXPECT_EQ (served.fileSystem->getSize (nullptr), -1);
	EXPECT_EQ (served.fileSystem->countEntries (&entry, true, true, nullptr), -1);
	EXPECT_TRUE (served.fileSystem->isComponentPath (&entry));
	// The colon makes a useful probe: the call answers false and must leave the name as it was.
	EXPECT_FALSE (served.fileSystem->makeValidName (name, 0, true));
	EXPECT_EQ (name, String (u"a:b"));
	// It answers to its base's class name only.
	EXPECT_TRUE (served.fileSystem->isKindOf ("FRemovableFileSystem"));
	EXPECT_STREQ (served.fileSystem->className (), "FRemovableFileSystem");
}

//------------------------------------------------------------------------------
// Open streams and life

TEST (ComponentFileSystem, CountsOpenStreamsUntilTheProxiesGo)
{
	Served served;
	FPath entry (u"\\a.txt", FPath::kFile);
	EXPECT_TRUE (served.fileSystem->isIdle ());
	FStream* first = served.fileSystem->openStream (&entry, kOpenRead, nullptr);
	FStream* second = served.fileSystem->openStream (&entry, kOpenRead, nullptr);
	ASSERT_TRUE (first && second);
	EXPECT_TRUE (first->isKindOf ("FPluginStreamProxy"));
	EXPECT_TRUE (first->isKindOf ("IStreamProxy"));
	EXPECT_EQ (served.fileSystem->countOpenStreams (), 2);

	// A clone counts as an open stream of its own. The count goes 2, 3 with the clone, 2 after its
	// release, 1 after closing the first stream and 0 after the second.
	CmObject* copy = first->clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (served.fileSystem->countOpenStreams (), 3);
	copy->release ();

	// Closing gives up the caller's reference, so the pointer must not be used or released
	// afterwards.
	EXPECT_TRUE (served.fileSystem->closeStream (first));
	EXPECT_FALSE (served.fileSystem->isIdle ());
	served.fileSystem->closeStream (second);
	EXPECT_EQ (served.fileSystem->countOpenStreams (), 0);
	EXPECT_TRUE (served.fileSystem->isIdle ());

	// A stream the component refuses is not counted.
	FPath missing (u"\\missing.txt", FPath::kFile);
	EXPECT_EQ (served.fileSystem->openStream (&missing, kOpenRead, nullptr), nullptr);
	EXPECT_TRUE (served.fileSystem->isIdle ());
}

TEST (ComponentFileSystem, StreamKeepsItsFileSystemAlive)
{
	// Declared before the fakes that write to it, it records their destruction and its order.
	std::vector<std::u16string> log;
	auto* component = new Component;
	component->log = &log;
	auto* files = new FileSystem;
	files->files[u"a.txt"] = "alpha";
	files->log = &log;
	auto* fileSystem = new ComponentFileSystem (files, component, nullptr, true);
	// Dropping the test's own references early leaves the file system as the owner, so the log
	// shows exactly when it lets go.
	files->release ();
	component->release ();
	FPath entry (u"\\a.txt", FPath::kFile);
	FStream* stream = fileSystem->openStream (&entry, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	// From here the open stream is all that keeps the file system, and through it the component,
	// alive. Nothing may be logged until the stream itself is released.
	fileSystem->release ();
	EXPECT_TRUE (log.empty ());
	EXPECT_EQ (readAll (stream), "alpha");
	stream->release ();
	// The component's file system goes before the component.
	EXPECT_EQ (log, (std::vector<std::u16string> {u"file system", u"component"}));
}

// Each round adds, removes and adds again, a net gain of one, so 4 threads of 1000 rounds must end
// at 4000. A counter without atomic updates could lose some of them.
TEST (ComponentFileSystem, CountIsExactAcrossThreads)
{
	Served served;
	FPath entry (u"\\a.txt", FPath::kFile);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < 1000; i++)
			{
				served.fileSystem->addOpenStream ();
				served.fileSystem->removeOpenStream ();
				served.fileSystem->addOpenStream ();
			}
		});
	for (auto& thread : threads)
		thread.join ();
	EXPECT_EQ (served.fileSystem->countOpenStreams (), 4000);
}

TEST (ComponentFileSystem, UnloadTerminatesTheComponent)
{
	Served served;
	served.fileSystem->unload ();
	// Checked before the fixture is torn down, so the one call comes from unload and not from
	// destruction.
	EXPECT_EQ (served.component->terminateCalls, 1);
}

//------------------------------------------------------------------------------
// IStreamProxy

// A component stream that reports nothing back.
struct SilentStream: fakevfs::Counted<IComponentStream>
{
	// Starts at a value that is no seek mode, so a recorded mode proves that a seek arrived.
	int32 lastSeekMode = -1;
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// The count pointer is left unwritten here and in the calls below, so the -1 the test expects
	// has to come from the proxy.
	tresult read (void*, int32, int32*) override { return kResultFalse; }
	tresult write (const void*, int32, int32*) override { return kResultFalse; }
	tresult seek (int64, int32 mode, int64*) override
	{
		lastSeekMode = mode;
		return kResultFalse;
	}
	tresult tell (int64*) override { return kResultFalse; }
};

TEST (IStreamProxy, AnswersMinusOneWhenTheComponentReportsNothing)
{
	auto* silent = new SilentStream;
	TRefHolder<IStreamProxy> proxy (new IStreamProxy (silent), false);
	// The proxy holds its own reference, so the stream survives this release and the calls below
	// remain valid.
	silent->release ();
	char buffer[4];
	EXPECT_EQ (proxy->readRaw (buffer, 4), -1);
	EXPECT_EQ (proxy->writeRaw (buffer, 4), -1);
	EXPECT_EQ (proxy->seek (1, FStreamer::kSeekSet), -1);
	EXPECT_EQ (proxy->tell (), -1);
}

TEST (IStreamProxy, UnknownSeekModeSeeksFromTheStart)
{
	auto* silent = new SilentStream;
	TRefHolder<IStreamProxy> proxy (new IStreamProxy (silent), false);
	proxy->seek (3, 7);
	EXPECT_EQ (silent->lastSeekMode, FStreamer::kSeekSet);
	proxy->seek (3, FStreamer::kSeekEnd);
	EXPECT_EQ (silent->lastSeekMode, FStreamer::kSeekEnd);
	// Released only now because the checks above read lastSeekMode straight from the stream.
	silent->release ();

	auto* memory = new FMemoryStream;
	memory->writeRaw ("0123456789", 10);
	TRefHolder<IStreamProxy> overMemory (new IStreamProxy (memory), false);
	// Writing ten bytes left the position at 10, so 2 from the current position gives 12, past the
	// end of the data.
	EXPECT_EQ (overMemory->seek (2, FStreamer::kSeekCurrent), 12);
	// Mode 99 is treated as a seek from the start, giving 4 and not 16; the byte read next is
	// therefore '4'.
	EXPECT_EQ (overMemory->seek (4, 99), 4);
	char c = 0;
	EXPECT_EQ (overMemory->readRaw (&c, 1), 1);
	EXPECT_EQ (c, '4');
	overMemory->rewind ();
	EXPECT_EQ (overMemory->tell (), 0);
	memory->release ();
}

TEST (IStreamProxy, QueriesFallThroughToTheWrappedStream)
{
	auto* memory = new FMemoryStream;
	memory->writeRaw ("abc", 3);
	TRefHolder<IStreamProxy> proxy (new IStreamProxy (memory), false);
	memory->release ();

	// Its own byte interface, not the wrapped one's.
	void* bytes = nullptr;
	ASSERT_EQ (proxy->queryInterface (IByteStream::iid, &bytes), kResultOk);
	// The cast goes through IStreamProxy to its IByteStream base so that the address compared is
	// that of the base part, which is what the query hands out.
	EXPECT_EQ (bytes, static_cast<IByteStream*> (static_cast<IStreamProxy*> (proxy)));
	// A successful query adds a reference that the caller has to give back.
	static_cast<IByteStream*> (bytes)->release ();

	void* sizeable = nullptr;
	// The proxy passes this query on to the memory stream, which reports the three bytes of "abc".
	ASSERT_EQ (proxy->queryInterface (ISizeableByteStream::iid, &sizeable), kResultOk);
	int64 size = 0;
	static_cast<ISizeableByteStream*> (sizeable)->getStreamSize (&size);
	EXPECT_EQ (size, 3);
	static_cast<ISizeableByteStream*> (sizeable)->release ();

	CmObject* copy = proxy->clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isKindOf ("IStreamProxy"));
	EXPECT_FALSE (copy->isKindOf ("FPluginStreamProxy"));
	copy->release ();
}

//------------------------------------------------------------------------------
// FFileIteratorUrlWrapper

// A file system whose listing is a fixed set of entries below the root.
struct ListingFileSystem: FFileSystem
{
	std::vector<std::u16string> entries;
	FFileIterator* createIterator (FPath* folder, int32) override;
};

struct ListingIterator: FFileIterator
{
	// In the initializer the inner name is the parameter and the outer one the member, so the
	// iterator keeps its own copy of the list.
	ListingIterator (FPath* folder, std::vector<std::u16string> entries) : FFileIterator (folder), entries (entries) {}
	// Refills one path object on every call, so a returned pointer shows the latest entry and is
	// not the caller's to release. Past the end it answers null.
	FPath* current () override
	{
		if (position >= entries.size ())
			return nullptr;
		path.setPath (entries[position].c_str (), FPath::kFile);
		return &path;
	}
	// Answers the current entry and then steps, so the first call gives the first entry. At the
	// end the position stays put and further calls keep answering null.
	FPath* next () override
	{
		FPath* answer = current ();
		if (answer)
			position++;
		return answer;
	}
	std::vector<std::u16string> entries;
	size_t position = 0;
	FPath path;
};

// Defined here because ListingIterator has to be complete before one can be created.
FFileIterator* ListingFileSystem::createIterator (FPath* folder, int32)
{
	return new ListingIterator (folder, entries);
}

TEST (FFileIteratorUrlWrapper, PrefixesEveryEntryWithTheMountRoot)
{
	auto* listing = new ListingFileSystem;
	listing->entries = {u"\\kick.wav", u"\\loops\\beat.wav"};
	TRefHolder<ArchiveEntry> entry (ArchiveEntry::forFileSystem (listing, String (u"zrf"), String (u"Library")), false);
	listing->release ();
	ASSERT_TRUE (entry);
	FPath root (u"\\", FPath::kFolder);

	// The folder is kept by pointer, as the next check shows, so root must outlive the wrapper; it
	// is declared first for that reason.
	TRefHolder<FFileIteratorUrlWrapper> wrapper (new FFileIteratorUrlWrapper (&root, entry), false);
	EXPECT_EQ (wrapper->getObject (), static_cast<FObject*> (&root));
	FPath* first = wrapper->current ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (textOf (first), u"zrf:\\\\LIBRARY\\kick.wav");
	EXPECT_TRUE (FNPath::cast (first));
	// The listing's next answers the entry it stands on before stepping, so this is still
	// kick.wav, and the listing now stands on the second entry.
	EXPECT_EQ (wrapper->next (), first);  // one object, reused

	// A clone shares the listing's position.
	TRefHolder<FFileIteratorUrlWrapper> copy (wrapper->clone (), false);
	// The clone picks up at beat.wav, where the original left off, and uses up the list, so the
	// original then finds nothing.
	FPath* second = copy->next ();
	ASSERT_NE (second, nullptr);
	EXPECT_EQ (textOf (second), u"zrf:\\\\LIBRARY\\loops\\beat.wav");
	EXPECT_EQ (wrapper->next (), nullptr);
}

TEST (FFileIteratorUrlWrapper, WithoutAListingAnswersNothing)
{
	auto* refusing = new FFileSystem;  // makes no iterator
	TRefHolder<ArchiveEntry> entry (ArchiveEntry::forFileSystem (refusing, String (u"zrf"), String (u"X")), false);
	refusing->release ();
	FPath root (u"\\", FPath::kFolder);
	// The wrapper can be built even when the entry's file system yields no listing; both calls
	// must then answer null.
	FFileIteratorUrlWrapper wrapper (&root, entry);
	EXPECT_EQ (wrapper.current (), nullptr);
	EXPECT_EQ (wrapper.next (), nullptr);
}

} // namespace
