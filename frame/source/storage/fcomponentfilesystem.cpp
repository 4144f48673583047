/*
 * Serves the inside of an archive through a component's file system interfaces. A call on
 * ComponentFileSystem first tests a capability bit, then passes the paths on as IPath interfaces
 * and turns the tresult into a bool, a stream, an iterator or a size. Streams the component
 * delivers are wrapped in proxies that hold their file system and count as open in it until they
 * are destroyed, which is how isIdle can tell that nothing is in use. The URL iterator works one
 * level higher: it walks a mounted file system's listing and puts the mount's root text before
 * each path.
 */
#include "storage/fcomponentfilesystem.h"

#include "base/fatomic.h"
#include "base/fclassregistry.h"
#include "storage/farchivemanager.h"

#include <climits>

constinit const FUID IComponentBase::iid (0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constinit const FUID IFileSystemComponent::iid (0x296329B0, 0xCE4E4634, 0xB7CF71B3, 0x8C1E9FCF);

MetaClass FRemovableFileSystem::metaClass ("FRemovableFileSystem", nullptr, nullptr, &FFileSystem::metaClass);
MetaClass IStreamProxy::metaClass ("IStreamProxy", nullptr, nullptr, &FStream::metaClass);
MetaClass FPluginStreamProxy::metaClass ("FPluginStreamProxy", nullptr, nullptr, &IStreamProxy::metaClass);
MetaClass FFileIteratorUrlWrapper::metaClass ("FFileIteratorUrlWrapper", nullptr, nullptr, &FFileIterator::metaClass);

namespace {

IPath* interfaceOf (FPath* path)
{
	return path ? path->getInterface () : nullptr;
}

// Component calls take 32-bit counts.
int32 countOf (int64 size)
{
	// Larger requests are clamped, not refused: 3221225472 bytes (3 GiB) becomes 2147483647, so
	// one call moves only part of them and the caller has to go by the count it gets back. A
	// negative size becomes 0.
	if (size > INT32_MAX)
		return INT32_MAX;
	return size < 0 ? 0 : static_cast<int32> (size);
}

} // namespace

//------------------------------------------------------------------------------
// FRemovableFileSystem

FRemovableFileSystem::FRemovableFileSystem () : openStreams (0) {}

void FRemovableFileSystem::unload () {}

int32 FRemovableFileSystem::addOpenStream ()
{
	// Each count added here needs exactly one removal, normally made by the destructor of an
	// FPluginStreamProxy. A missing removal would keep isIdle false for good; a surplus one would
	// make it true while a stream is still open.
	return atomicAdd (&openStreams, 1);
}

int32 FRemovableFileSystem::removeOpenStream ()
{
	return atomicAdd (&openStreams, -1);
}

//------------------------------------------------------------------------------
// ComponentFileSystem

ComponentFileSystem::ComponentFileSystem (IComponentFileSystem* fileSystem, FUnknown* component, FStream* stream,
                                          bool allowWrite)
: fileSystem (fileSystem), component (component), stream (stream), capabilities (0)
{
	// Any of the three may be null; the destructor makes the same tests, so the references
	// balance.
	if (fileSystem)
		fileSystem->addRef ();
	if (component)
		component->addRef ();
	if (stream)
		stream->addRef ();
	// A component that does not answer this interface leaves capabilities at 0, and then every
	// operation guarded by a capability fails.
	TRefHolder<IFileSystemComponent> described (component, IFileSystemComponent::iid);
	if (described)
	{
		setCanRead (described->canDo ("CanRead") == kResultOk);
		setCanWrite (described->canDo ("CanWrite") == kResultOk);
		setCanIterate (described->canDo ("CanIterate") == kResultOk);
	}
	// Has to come after the canDo answers, which would otherwise set the write bit again.
	if (!allowWrite)
		setCanWrite (false);
}

ComponentFileSystem::~ComponentFileSystem ()
{
	// The component's file system goes before the archive file it reads, and
	// both before the component that made them.
	if (fileSystem)
		fileSystem->release ();
	if (stream)
		stream->release ();
	if (component)
		component->release ();
}

// Turns the outcome of a component call into a stream for the caller, for both createFile and
// openStream. A stream delivered along with a failing result is released, not handed on.
FStream* ComponentFileSystem::adoptStream (tresult result, IComponentStream* delivered)
{
	if (result != kResultOk || !delivered)
	{
		if (delivered)
			delivered->release ();
		return nullptr;
	}
	// Counted before the proxy exists, because the proxy's destructor takes one off but its
	// constructor adds none. When the allocation fails no destructor will run, so the count is
	// taken back here.
	addOpenStream ();
	auto* proxy = new (std::nothrow) FPluginStreamProxy (delivered, this);
	if (!proxy)
		removeOpenStream ();
	// The proxy took its own reference, so dropping the delivered one leaves it as the holder: 1
	// on delivery, 2 once wrapped, 1 again here. Without a proxy this gives up the delivered
	// reference.
	delivered->release ();
	return proxy;
}

FStream* ComponentFileSystem::createFile (FPath* path, int32 mode, int32* /*systemError*/)
{
	if (!canWrite () || !fileSystem)
		return nullptr;
	IComponentStream* delivered = nullptr;
	// Only the low four bits of the mode reach the component: 0x13 would arrive as 0x03.
	tresult result = fileSystem->createFile (interfaceOf (path), mode & 0x0F, &delivered);
	return adoptStream (result, delivered);
}

FStream* ComponentFileSystem::openStream (FPath* path, int32 mode, int32* /*systemError*/)
{
	if (!canRead () || !fileSystem)
		return nullptr;
	IComponentStream* delivered = nullptr;
	tresult result = fileSystem->openStream (interfaceOf (path), mode & 0x0F, &delivered);
	return adoptStream (result, delivered);
}

bool ComponentFileSystem::closeStream (FStream* closed)
{
	// Gives up one reference only. The open count falls when the proxy is destroyed, so a stream
	// that someone else still holds keeps the file system from being idle.
	if (closed)
		closed->release ();
	return true;
}

bool ComponentFileSystem::deleteFile (FPath* path)
{
	return canWrite () && fileSystem && fileSystem->deleteFile (interfaceOf (path)) == kResultOk;
}

bool ComponentFileSystem::exists (FPath* path)
{
	// Needs the read capability, so false can also mean that the component was not asked.
	return canRead () && fileSystem && fileSystem->exists (interfaceOf (path), 0) == kResultOk;
}

bool ComponentFileSystem::rename (FPath* path, const char16* newName)
{
	return canWrite () && fileSystem && fileSystem->rename (interfaceOf (path), newName) == kResultOk;
}

bool ComponentFileSystem::move (FPath* source, FPath* destination, bool updateSource)
{
	return canWrite () && fileSystem &&
	       fileSystem->move (interfaceOf (source), interfaceOf (destination), updateSource ? 1 : 0) == kResultOk;
}

FPath* ComponentFileSystem::copy (FPath*, FPath*, ProgressReporter*, int32*)
{
	// IComponentFileSystem has no copy operation to pass this on to.
	return nullptr;
}

bool ComponentFileSystem::createFolder (FPath* path)
{
	return canWrite () && fileSystem && fileSystem->createFolder (interfaceOf (path)) == kResultOk;
}

bool ComponentFileSystem::setCurrentFolder (FPath*)
{
	return false;
}

bool ComponentFileSystem::getVolumeName (FPath*, String&)
{
	return false;
}

bool ComponentFileSystem::removeFolder (FPath*, bool)
{
	return false;
}

bool ComponentFileSystem::getFileTimes (FPath*, CmTime&, CmTime&)
{
	return false;
}

int64 ComponentFileSystem::getSize (FStream*)
{
	return -1;
}

int64 ComponentFileSystem::getFileSize (FPath* path)
{
	if (!canRead () || !fileSystem)
		return -1;
	int64 size = 0;
	// Whatever a failing component left in size is dropped.
	if (fileSystem->getFileSize (interfaceOf (path), &size) != kResultOk)
		return 0;
	return size;
}

int32 ComponentFileSystem::reservedQuery (FPath*)
{
	return 0;
}

bool ComponentFileSystem::isComponentPath (FPath*)
{
	return true;
}

bool ComponentFileSystem::makeValidName (String&, char16, bool)
{
	return false;
}

FFileIterator* ComponentFileSystem::createIterator (FPath* folder, int32 flags)
{
	if (!canIterate () || !fileSystem)
		return nullptr;
	IComponentFileIterator* delivered = fileSystem->createIterator (flags, interfaceOf (folder));
	if (!delivered)
		return nullptr;
	auto* iterator = new (std::nothrow) ComponentFileIterator (delivered);
	// The reference that createIterator delivered is given up whether or not the wrapper could be
	// allocated.
	delivered->release ();
	return iterator;
}

int32 ComponentFileSystem::countEntries (FPath*, bool, bool, int64*)
{
	return -1;
}

void ComponentFileSystem::unload ()
{
	// The component is asked for IComponentBase first; one that does not answer it is not told
	// anything. The references held here stay until the destructor.
	TRefHolder<IComponentBase> base (component, IComponentBase::iid);
	if (base)
		base->terminate ();
}

//------------------------------------------------------------------------------
// IStreamProxy

IStreamProxy::IStreamProxy (IComponentStream* stream) : stream (stream)
{
	if (stream)
		stream->addRef ();
}

IStreamProxy::~IStreamProxy ()
{
	if (stream)
		stream->release ();
}

tresult IStreamProxy::queryInterface (const uint8* iid, void** obj)
{
	if (FStream::queryInterface (iid, obj) == kResultOk)
		return kResultOk;
	if (!stream)
		return kNoInterface;
	// An interface found here belongs to the component's stream object, not to this proxy.
	return stream->queryInterface (iid, obj);
}

CmObject* IStreamProxy::clone ()
{
	// Both proxies call the same stream object, so a seek through one also moves the other.
	return stream ? new (std::nothrow) IStreamProxy (stream) : nullptr;
}

int64 IStreamProxy::readRaw (void* buffer, int64 size)
{
	// The result code is not looked at: done starts at -1 and keeps that value when there is no
	// stream or the component sets no count.
	int32 done = -1;
	if (stream)
		stream->read (buffer, countOf (size), &done);
	return done;
}

int64 IStreamProxy::writeRaw (const void* buffer, int64 size)
{
	int32 done = -1;
	if (stream)
		stream->write (buffer, countOf (size), &done);
	return done;
}

int64 IStreamProxy::seek (int64 position, int32 mode)
{
	if (mode != kSeekSet && mode != kSeekCurrent && mode != kSeekEnd)
		mode = kSeekSet;
	int64 reached = -1;
	if (stream)
		stream->seek (position, mode, &reached);
	return reached;
}

int64 IStreamProxy::tell ()
{
	int64 position = -1;
	if (stream)
		stream->tell (&position);
	return position;
}

void IStreamProxy::rewind ()
{
	seek (0, kSeekSet);
}

//------------------------------------------------------------------------------
// FPluginStreamProxy

FPluginStreamProxy::FPluginStreamProxy (IComponentStream* stream, FRemovableFileSystem* owner)
: IStreamProxy (stream), owner (owner)
{
	if (owner)
		owner->addRef ();
}

FPluginStreamProxy::~FPluginStreamProxy ()
{
	if (owner)
	{
		// The count is changed before the reference goes, since that release may destroy the
		// owner.
		owner->removeOpenStream ();
		owner->release ();
	}
}

CmObject* FPluginStreamProxy::clone ()
{
	if (!stream)
		return nullptr;
	auto* copy = new (std::nothrow) FPluginStreamProxy (stream, owner);
	// Counted only once the copy exists, so a failed allocation leaves nothing to undo. The copy's
	// destructor takes this count off again.
	if (copy && owner)
		owner->addOpenStream ();
	return copy;
}

//------------------------------------------------------------------------------
// FFileIteratorUrlWrapper

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper (FPath* internalPath, ArchiveEntry* entry)
: FFileIterator (internalPath), currentPath (FPath::kFile), internalPath (internalPath), inner (nullptr)
{
	if (internalPath)
		internalPath->addRef ();
	if (entry)
	{
		// With the prefix "abc" and the name "x" the root text becomes abc:\\x, with two
		// backslashes after the colon.
		rootText.assign (entry->getPrefix ());
		rootText.makeWide ();
		rootText.append (u":\\\\");
		rootText.append (entry->getName ());
		// An entry without a file system leaves inner null, and current and next then answer null.
		if (FFileSystem* fileSystem = entry->getFileSystem ())
			inner = fileSystem->createIterator (internalPath, 1);
	}
}

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper (const FFileIteratorUrlWrapper& other)
: FFileIterator (other), currentPath (other.currentPath), internalPath (other.internalPath), rootText (other.rootText),
  inner (other.inner)
{
	// The copied pointers are shared, so each copy needs its own references for its destructor to
	// release. As inner is shared too, next on a clone also advances the original; only
	// currentPath is separate.
	if (internalPath)
		internalPath->addRef ();
	if (inner)
		inner->addRef ();
}

FFileIteratorUrlWrapper::~FFileIteratorUrlWrapper ()
{
	if (internalPath)
		internalPath->release ();
	if (inner)
		inner->release ();
}

FFileIteratorUrlWrapper* FFileIteratorUrlWrapper::clone ()
{
	return new (std::nothrow) FFileIteratorUrlWrapper (*this);
}

FPath* FFileIteratorUrlWrapper::wrap (FPath* answer)
{
	if (!answer)
		return nullptr;
	String full;
	answer->getFullPath (full);
	String text (rootText);
	text.makeWide ();
	// Nothing is put between the root and the inner path, so any separator there has to come from
	// the inner path's own text.
	text.append (full);
	// The type comes from the inner answer, so a folder is still a folder under its full path.
	currentPath.setPath (text.text16 (), answer->getType ());
	currentPath.updateFileType (false);
	return &currentPath;
}

FPath* FFileIteratorUrlWrapper::current ()
{
	return inner ? wrap (inner->current ()) : nullptr;
}

FPath* FFileIteratorUrlWrapper::next ()
{
	return inner ? wrap (inner->next ()) : nullptr;
}
