#pragma once
// FFileArchive: a file system whose files and folders are the entries of one
// archive. Unchanged entries are read from the stored data through stream
// windows; written, created or given entries live in native files (the cache
// folder or a source file) until a format saves the archive.

#include "base/fprogress.h"
#include "storage/ffilesystem.h"

#include <string>

class FFileArchiveNode;
class FNPath;
class CmIterator;
class FUID;
class FConsole;
class GTree;

// Forwards every operation to a target reporter that it does not own.
class ForwardingProgressReporter: public ProgressReporter
{
public:
	explicit ForwardingProgressReporter (ProgressReporter* target) : target (target) {}

	bool isActive () const override { return target->isActive (); }
	bool isCancelled () override { return target->isCancelled (); }
	void begin () override { target->begin (); }
	void end () override { target->end (); }
	void setText (const char16* text) override { target->setText (text); }
	void setCancelFlag (bool* flag) override { target->setCancelFlag (flag); }
	bool* getCancelFlag () override { return target->getCancelFlag (); }
	void setMinimum (int32 value) override { target->setMinimum (value); }
	void setMaximum (int32 value) override { target->setMaximum (value); }
	void setValue (int32 value) override { target->setValue (value); }
	int32 getValue () override { return target->getValue (); }
	void advance (int32 amount) override { target->advance (amount); }
	int32 getScale () override { return target->getScale (); }

protected:
	ProgressReporter* target;
};

// Reports a nested step from 0 while the target advances from where it stood.
class OffsetProgressReporter: public ForwardingProgressReporter
{
public:
	explicit OffsetProgressReporter (ProgressReporter* target)
	: ForwardingProgressReporter (target), offset (target->getValue ()) {}

	void setValue (int32 value) override { target->setValue (value + offset); }
	int32 getValue () override { return target->getValue () - offset; }
	void setText (const char16*) override {}
	void setMinimum (int32) override {}
	void setMaximum (int32) override {}

private:
	int32 offset;
};

// Whether an entry name may become a native file or folder name: not empty,
// not "." or "..", no separators, colons or drive letters.
bool isSafeArchiveName (const char16* name);

class FFileArchive: public FFileSystem
{
public:
	DECLARE_CMCLASS (FFileArchive, FFileSystem)

	enum ArchiveFlags : uint32
	{
		kArchiveKeepCache = 1,
		kArchiveOwnEntryHandles = 2,
		kArchiveBuffered = 4
	};

	// A clone of the path; buffered.
	explicit FFileArchive (FPath* path);
	// One reference to the stream, kept across close.
	explicit FFileArchive (FStream* stream);
	~FFileArchive () override;

	CmObject* clone () override { return nullptr; }

	// --- File system
	FStream* createFile (FPath* path, int32 mode, int32* systemError) override;
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	bool closeStream (FStream* stream) override;
	bool deleteFile (FPath* path) override;
	bool exists (FPath* path) override;
	bool rename (FPath* path, const char16* newName) override;
	bool getFileTimes (FPath* path, CmTime& modified, CmTime& created) override;
	int64 getSize (FStream* stream) override;
	int64 getFileSize (FPath* path) override;
	FFileIterator* createIterator (FPath* folder, int32 flags) override;

	// --- Archive
	virtual bool createFromFolder (FPath* folder, int32 options, ProgressReporter* progress, const FUID* classID);
	virtual bool open ();
	virtual bool save (int32 options, ProgressReporter* progress, FPath* destination);
	virtual bool close ();
	virtual bool isOpen ();
	virtual bool attachOverlayFolder (bool addMissing);
	virtual bool extractFile (FPath* archivePath, FPath* folder, ProgressReporter* progress);
	virtual bool extractFolder (FPath* archivePath, FPath* folder, ProgressReporter* progress);
	virtual bool setEntrySource (FPath* archivePath, FPath* source);
	virtual FFileArchiveNode* newNode (bool folder);
	virtual FStream* openEntryStream (FFileArchiveNode* node);

	FFileArchiveNode* findNode (FPath* path);
	FFileArchiveNode* addNode (FPath* path);
	// A new reference, or null when the path cannot be a cache file.
	FNPath* cachePathFor (FPath* path, FFileArchiveNode* node);
	FNPath* getCacheFolder ();
	bool extractNode (FFileArchiveNode* folder, FNPath* nativeFolder, ProgressReporter* progress, bool* cancel);
	bool extractAll (FPath* folder, ProgressReporter* progress);
	void getDisplayName (String& name);
	// The tree model over the entries, made on first use once there is a root.
	GTree* getTree ();
	// The entry tree as indented text.
	void dump (FConsole* console);

	FPath* getPath () const { return path; }
	FStream* getStream () const { return stream; }
	FFileArchiveNode* getRoot () const { return root; }
	uint32 getFlags () const { return flags; }
	bool keepsCache () const { return flags & kArchiveKeepCache; }
	bool ownsEntryHandles () const { return flags & kArchiveOwnEntryHandles; }
	bool isBuffered () const { return flags & kArchiveBuffered; }
	void setBuffered (bool state);
	void setFlags (uint32 newFlags) { flags = newFlags; }

	FFileArchive& operator= (const FFileArchive&) = delete;

	// Whether archives tell the user of errors in an alert (process-wide, on by default).
	static void setShowErrors (bool state);
	static bool getShowErrors ();

protected:
	// The smallest power of ten that brings total to 2147483647 or less.
	static int32 stepDivisor (int64 total);

	FPath* path;             // owned
	FStream* stream;         // one reference
	FFileArchiveNode* root;  // one reference
	FNPath* cacheFolder;     // owned
	uint32 flags;
	GTree* tree;             // one reference
};

// A window on a native stream of the archive file that it owns.
#include "storage/fstreamproxy.h"

class FFileArchiveSubStream: public FStreamProxy
{
public:
	DECLARE_CMCLASS (FFileArchiveSubStream, FStreamProxy)

	FFileArchiveSubStream (FFileArchive* archive, FStream* nativeStream, int64 start, int64 size);
	~FFileArchiveSubStream () override;
	CmObject* clone () override { return nullptr; }

private:
	FFileArchive* archive;  // not owned
};

class FFileArchiveIterator: public FFileIterator
{
public:
	DECLARE_CMCLASS (FFileArchiveIterator, FFileIterator)

	FFileArchiveIterator (FFileArchive* archive, FPath* folder);
	~FFileArchiveIterator () override;
	FFileArchiveIterator* clone () override { return nullptr; }

	FPath* current () override;
	FPath* next () override;
	void reset () override;

	FFileArchiveIterator (const FFileArchiveIterator&) = delete;

private:
	FFileArchiveNode* folder;   // one reference
	FFileArchiveNode* link;     // the current child, null at the end
	bool started;
	FPath* entry;               // reused for every answer
};
