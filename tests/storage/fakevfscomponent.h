/*
 * Stands in for a real archive component. Component::createFileSystem reads the start of the
 * archive stream, then returns a new FileSystem with its own copy of the component's contents.
 * That file system turns each path into a map key through entryName and serves the text as a fresh
 * memory stream, so bytes written to a stream do not come back into the map. Each object starts
 * with one reference that belongs to whoever receives it and deletes itself on the last release. A
 * component passes its log pointer on to its file systems, so the logged vector must outlive them
 * all.
 */
#pragma once
// An in-memory "VirtualFileSystem" component for the archive tests: its file
// system holds named texts, counts the calls it gets and hands out memory
// streams.

#include "base/fmemorystream.h"
#include "storage/fcomponentfilesystem.h"
#include "storage/ffiletype.h"
#include "storage/fpath.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fakevfs {

// Counts references like a component would, deleting itself at 0.
template <class Interface>
struct Counted: Interface
{
	std::atomic<int32> references {1};
	uint32 addRef () override { return static_cast<uint32> (++references); }
	uint32 release () override
	{
		// The count is kept in a local because no member may be read once the object has deleted
		// itself.
		int32 left = --references;
		if (left == 0)
			delete this;
		return static_cast<uint32> (left);
	}
	// Virtual so that "delete this" above runs the derived destructor, such as the ones that write
	// to the log.
	virtual ~Counted () = default;
};

// The entry a component path names: under "vfs" what follows the last pair
// of backslashes, elsewhere the text without its leading backslash.
inline std::u16string entryName (IPath* path)
{
	if (!path)
		return {};
	char16 buffer[IPath::kTextBufferSize] = {};
	path->getPath (buffer);
	std::u16string text = buffer;
	size_t pair = text.rfind (u"\\\\");
	if (pair != std::u16string::npos)
		return text.substr (pair + 2);
	// Only one backslash is dropped: "\a.txt", the form createIterator lists, becomes the key
	// "a.txt", and "\dir\a.txt" becomes "dir\a.txt".
	return !text.empty () && text[0] == u'\\' ? text.substr (1) : text;
}

inline IComponentStream* memoryStreamOf (const std::string& bytes)
{
	auto* stream = new FMemoryStream;
	stream->writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
	// Writing leaves the position at the end, so without this the reader would get no bytes.
	stream->seek (0, FStreamer::kSeekSet);
	return stream;
}

struct Iterator: Counted<IComponentFileIterator>
{
	// Filled once by createIterator; files added or removed later do not change a running
	// iteration.
	std::vector<std::u16string> names;
	size_t position = 0;

	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	tresult next (IPath* entry) override
	{
		if (position >= names.size ())
			return kResultFalse;
		entry->setPath (names[position++].c_str (), FPath::kFile);
		return kResultOk;
	}
	tresult reset () override
	{
		position = 0;
		return kResultOk;
	}
};

struct FileSystem: Counted<IComponentFileSystem>
{
	std::map<std::u16string, std::string> files;
	// Keyed by method name. A name not yet counted reads as 0, which writeCalls relies on.
	std::map<std::string, int32> calls;
	std::vector<std::u16string>* log = nullptr;  // destruction order, when given
	bool failSizes = false;
	// Mode of the latest openStream or createFile call, failed opens included; -1 until the first
	// one.
	int32 lastMode = -1;

	~FileSystem () override
	{
		if (log)
			log->push_back (u"file system");
	}
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	tresult openStream (IPath* path, int32 mode, IComponentStream** stream) override
	{
		calls["openStream"]++;
		lastMode = mode;
		auto found = files.find (entryName (path));
		if (found == files.end ())
			return kResultFalse;
		*stream = memoryStreamOf (found->second);
		return kResultOk;
	}
	tresult exists (IPath* path, int32) override
	{
		calls["exists"]++;
		return files.count (entryName (path)) ? kResultOk : kResultFalse;
	}
	tresult getFileSize (IPath* path, int64* size) override
	{
		calls["getFileSize"]++;
		auto found = files.find (entryName (path));
		if (failSizes || found == files.end ())
			return kResultFalse;
		*size = static_cast<int64> (found->second.size ());
		return kResultOk;
	}
	IComponentFileIterator* createIterator (int32, IPath*) override
	{
		calls["createIterator"]++;
		auto* iterator = new Iterator;
		// Lists every file whatever folder is asked for, in the sorted order of the map's keys.
		for (const auto& file : files)
			iterator->names.push_back (u"\\" + file.first);
		return iterator;
	}
	tresult createFile (IPath* path, int32 mode, IComponentStream** stream) override
	{
		calls["createFile"]++;
		lastMode = mode;
		// An existing entry of this name is emptied, and it stays empty whatever is written to the
		// returned stream.
		files[entryName (path)] = "";
		*stream = memoryStreamOf ("");
		return kResultOk;
	}
	// This and the three methods below only count the call and report success; the map stays as it
	// is.
	tresult deleteFile (IPath*) override { return ++calls["deleteFile"], kResultOk; }
	tresult rename (IPath*, const char16*) override { return ++calls["rename"], kResultOk; }
	tresult move (IPath*, IPath*, int32) override { return ++calls["move"], kResultOk; }
	tresult createFolder (IPath*) override { return ++calls["createFolder"], kResultOk; }

	int32 writeCalls ()
	{
		return calls["createFile"] + calls["deleteFile"] + calls["rename"] + calls["move"] + calls["createFolder"];
	}
};

// Serves files of one type; capabilities named in the set answer 0.
struct Component: Counted<IFileSystemComponent>
{
	FFileType type;
	std::set<std::string> capabilities {"CanRead", "CanWrite", "CanIterate"};
	std::map<std::u16string, std::string> contents;  // of every file system it makes
	tresult initializeResult = kResultOk;
	int32 initializeCalls = 0;
	int32 terminateCalls = 0;
	int32 madeFileSystems = 0;
	std::vector<std::u16string>* log = nullptr;
	// Read from the archive stream when a file system is made.
	std::string archiveBytes;

	~Component () override
	{
		if (log)
			log->push_back (u"component");
	}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUnknown::iid == iid || IComponentBase::iid == iid || IFileSystemComponent::iid == iid)
		{
			// The caller gets a reference of its own and has to release it.
			addRef ();
			*obj = static_cast<IFileSystemComponent*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	tresult initialize (FUnknown*) override
	{
		initializeCalls++;
		return initializeResult;
	}
	tresult terminate () override
	{
		terminateCalls++;
		return kResultOk;
	}
	tresult getFileType (FileTypeRecord* record) override
	{
		type.toRecord (*record);
		return kResultOk;
	}
	tresult canDo (const char8* capability) override { return capabilities.count (capability) ? kResultOk : kResultFalse; }
	IComponentFileSystem* createFileSystem (IComponentStream* stream) override
	{
		char bytes[64] = {};
		int32 read = 0;
		if (stream)
			stream->read (bytes, sizeof bytes, &read);
		// Holds at most the first 64 bytes. A null stream or a failed read that leaves the count
		// at 0 gives an empty string, and each new file system overwrites the last value.
		archiveBytes.assign (bytes, static_cast<size_t> (read > 0 ? read : 0));
		madeFileSystems++;
		auto* fileSystem = new FileSystem;
		fileSystem->files = contents;
		fileSystem->log = log;
		return fileSystem;
	}
};

} // namespace fakevfs
