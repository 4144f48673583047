// The OLE clipboard of the user's processes, the registered clipboard
// formats, the data object that stands for another process's data, and the
// reading of dropped-file lists.
//
// The clipboard is a file in the runtime folder: a change number of 16 random
// bytes and the formats with their bytes. Every change is made under an
// exclusive lock on a lock file beside it and the file is replaced whole by
// renaming, as the global atoms are (atom.cpp). The registered formats are a
// second file kept the same way.

#include "clipboard.h"
#include "crossproc.h"
#include "readall.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix {

namespace {

constexpr uint32_t clipboardMagic = 0x42435057;  // "WPCB"
constexpr uint32_t formatsMagic = 0x46435057;    // "WPCF"
// Numbers run from 0xC000 to 0xFFFF, which leaves room for 16384 names.
constexpr UINT firstFormat = 0xC000;
// Counted in UTF-16 units without a terminator, and checked both for a name being registered and
// for one read from the file.
constexpr size_t maxFormatName = 255;
// Enumerators that never end are cut off here.
constexpr int maxRenderedFormats = 1000;

struct ClipFormat
{
	UINT id;
	std::vector<uint8_t> bytes;
};

// Compared for equality only: equal marks mean the same clipboard contents, and there is no order
// between them.
typedef std::array<uint8_t, 16> ChangeMark;

struct ClipContents
{
	ChangeMark change {};  // all zero: the clipboard was never set
	std::vector<ClipFormat> formats;
};

// ---- Files of the runtime folder ----

// A file that is no link, is the user's own and only the user's.
int openStoreFile (const std::string& path, int flags)
{
	// O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The mode
	// counts only when O_CREAT makes the file.
	int fd = open (path.c_str (), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return -1;
	struct stat st;
	// The open descriptor is examined, not the path, so the file checked is the file used. Mode
	// 0640, for example, leaves 040 after the mask and is refused.
	if (fstat (fd, &st) != 0 || !S_ISREG (st.st_mode) || st.st_uid != geteuid () || (st.st_mode & 077) != 0)
	{
		close (fd);
		// Set after close, which may change errno. readStoreFile takes ENOENT for an empty file,
		// so a refused file must report something else.
		errno = EACCES;
		return -1;
	}
	return fd;
}

// The file's bytes; a missing file reads as empty. False when it cannot be read.
bool readStoreFile (const std::string& path, std::string& bytes)
{
	bytes.clear ();
	int fd = openStoreFile (path, O_RDONLY);
	if (fd < 0)
		return errno == ENOENT;
	bool whole = readAll (fd, bytes);
	close (fd);
	return whole;
}

bool replaceStoreFile (const std::string& folder, const char* name, const std::string& bytes)
{
	// The new file lies in the same folder, so rename replaces the old one in a single step. One
	// fixed name is enough because withStoreFile holds the lock around this call.
	std::string fresh = folder + "/" + name + ".new";
	int fd = open (fresh.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return false;
	size_t done = 0;
	while (done < bytes.size ())
	{
		// write may take only part of the bytes, so the loop goes on from where it stopped; an
		// interrupted call is repeated.
		ssize_t n = write (fd, bytes.data () + done, bytes.size () - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		done += static_cast<size_t> (n);
	}
	// The order matters: the descriptor is closed in any case, and the rename happens only when
	// every byte was written. On failure the old file stays as it was.
	bool ok = close (fd) == 0 && done == bytes.size () && rename (fresh.c_str (), (folder + "/" + name).c_str ()) == 0;
	if (!ok)
		unlink (fresh.c_str ());
	return ok;
}

// Runs work on the named file's bytes under its lock; when work answers true
// the bytes it left are written back. False when the file cannot be reached.
template <class Work>
bool withStoreFile (const char* name, Work work)
{
	std::string folder = crossproc::runtimeFolder ();
	if (folder.empty ())
		return false;
	// The lock is on a separate file because the data file is replaced by renaming: a lock on the
	// old file would not keep out a process that opens the new one.
	int lockFd = openStoreFile (folder + "/" + name + ".lock", O_RDWR | O_CREAT);
	if (lockFd < 0)
		return false;
	int locked;
	while ((locked = flock (lockFd, LOCK_EX)) != 0 && errno == EINTR)
		;
	std::string bytes;
	bool ok = locked == 0 && readStoreFile (folder + "/" + name, bytes);
	// A false answer from work means that nothing is to be written, not that it failed; ok stays
	// true.
	if (ok && work (bytes))
		ok = replaceStoreFile (folder, name, bytes);
	// Closing the descriptor also gives up the lock, so this must come after the replacement.
	close (lockFd);
	return ok;
}

// Bounded reads from a stored file.
struct StoreReader
{
	const std::string& bytes;
	size_t at = 0;

	bool take (void* out, size_t size)
	{
		// Compared with what is left instead of adding to the position, so a huge size cannot
		// overflow. It relies on the position never passing the end; a refused read moves nothing.
		if (size > bytes.size () - at)
			return false;
		memcpy (out, bytes.data () + at, size);
		at += size;
		return true;
	}
};

void putBytes (std::string& bytes, const void* data, size_t size) { bytes.append (static_cast<const char*> (data), size); }

// ---- The clipboard file ----

// A malformed file reads as an empty clipboard.
ClipContents parseContents (const std::string& bytes)
{
	ClipContents contents;
	StoreReader reader {bytes};
	uint32_t magic = 0, count = 0;
	ChangeMark change;
	// The mark goes into a local first and into the result only when all formats were read, so a
	// damaged file gives no formats and the all-zero mark.
	if (!reader.take (&magic, 4) || magic != clipboardMagic || !reader.take (change.data (), change.size ()) ||
	    !reader.take (&count, 4))
		return contents;
	std::vector<ClipFormat> formats;
	for (uint32_t i = 0; i < count; i++)
	{
		uint32_t id = 0, size = 0;
		// The size is checked against the remaining bytes before the vector is made, so a damaged
		// length cannot ask for a huge allocation.
		if (!reader.take (&id, 4) || !reader.take (&size, 4) || size > bytes.size () - reader.at)
			return contents;
		ClipFormat format {id, std::vector<uint8_t> (size)};
		reader.take (format.bytes.data (), size);
		formats.push_back (std::move (format));
	}
	contents.change = change;
	contents.formats = std::move (formats);
	return contents;
}

// Numbers are four bytes each in the machine's byte order, as parseContents reads them. One format
// of 6 bytes makes 4 + 16 + 4 for the head and 4 + 4 + 6 for the entry, 38 in all.
std::string formContents (const ClipContents& contents)
{
	std::string bytes;
	auto count = static_cast<uint32_t> (contents.formats.size ());
	putBytes (bytes, &clipboardMagic, 4);
	putBytes (bytes, contents.change.data (), contents.change.size ());
	putBytes (bytes, &count, 4);
	for (const ClipFormat& format : contents.formats)
	{
		auto id = static_cast<uint32_t> (format.id);
		auto size = static_cast<uint32_t> (format.bytes.size ());
		putBytes (bytes, &id, 4);
		putBytes (bytes, &size, 4);
		putBytes (bytes, format.bytes.data (), format.bytes.size ());
	}
	return bytes;
}

ChangeMark newChange ()
{
	ChangeMark change {};
	size_t got = 0;
	while (got < change.size ())
	{
		ssize_t n = getrandom (change.data () + got, change.size () - got, 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got += static_cast<size_t> (n);
	}
	change[0] |= 1;  // never all zero, the mark of a clipboard never set
	return change;
}

bool readClipboard (ClipContents& contents)
{
	// The contents are copied out while the lock is held; answering false leaves the file alone.
	return withStoreFile ("clipboard", [&] (std::string& bytes) {
		contents = parseContents (bytes);
		return false;
	});
}

bool writeClipboard (const ClipContents& contents)
{
	// The old bytes are thrown away, but they are still read first, so a file that cannot be read
	// makes the write fail too.
	return withStoreFile ("clipboard", [&] (std::string& bytes) {
		bytes = formContents (contents);
		return true;
	});
}

// ---- The data object over stored formats ----

class StoredFormatList final: public IEnumFORMATETC
{
public:
	// Starts with one reference, which belongs to whoever created the list.
	explicit StoredFormatList (std::vector<UINT> ids) : ids (std::move (ids)) {}

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IEnumFORMATETC))
		{
			*object = static_cast<IEnumFORMATETC*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		// The count is kept in a local because the object is gone after delete.
		ULONG left = --references;
		if (left == 0)
			delete this;
		return left;
	}

	HRESULT Next (ULONG count, FORMATETC* formats, ULONG* fetched) override
	{
		if (!formats && count)
			return E_POINTER;
		// With two formats left and a count of three, two are filled in, fetched becomes 2 and the
		// answer is S_FALSE.
		ULONG filled = 0;
		while (filled < count && position < ids.size ())
			formats[filled++] = {static_cast<CLIPFORMAT> (ids[position++]), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
		if (fetched)
			*fetched = filled;
		return filled == count ? S_OK : S_FALSE;
	}
	HRESULT Skip (ULONG count) override
	{
		// position never exceeds the list's size, so the subtraction cannot wrap. Skipping too far
		// stops at the end.
		if (count > ids.size () - position)
		{
			position = ids.size ();
			return S_FALSE;
		}
		position += count;
		return S_OK;
	}
	HRESULT Reset () override
	{
		position = 0;
		return S_OK;
	}
	HRESULT Clone (IEnumFORMATETC** copy) override
	{
		if (!copy)
			return E_POINTER;
		auto* list = new (std::nothrow) StoredFormatList (ids);
		*copy = list;
		if (!list)
			return E_OUTOFMEMORY;
		// The copy has its own list and its own reference, and goes on from the same place as this
		// one.
		list->position = position;
		return S_OK;
	}

private:
	std::atomic<ULONG> references {1};
	std::vector<UINT> ids;
	size_t position = 0;
};

// Another process's data (or an edit's copy) as the clipboard stored it.
class StoredData final: public IDataObject
{
public:
	// The formats do not change after construction, so pointers from find stay valid as long as
	// the object lives.
	explicit StoredData (std::vector<ClipFormat> formats) : formats (std::move (formats)) {}

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDataObject))
		{
			*object = static_cast<IDataObject*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		ULONG left = --references;
		if (left == 0)
			delete this;
		return left;
	}

	HRESULT GetData (FORMATETC* format, STGMEDIUM* medium) override
	{
		if (!format || !medium)
			return E_INVALIDARG;
		*medium = {};
		// This check also makes the dereference of find below valid, since an unknown format has
		// already been answered with DV_E_FORMATETC.
		HRESULT offered = QueryGetData (format);
		if (offered != S_OK)
			return offered;
		const ClipFormat& found = *find (format->cfFormat);
		// The caller gets a block of its own. pUnkForRelease stays null from the clearing above,
		// so ReleaseStgMedium frees the block with GlobalFree.
		HGLOBAL block = GlobalAlloc (GMEM_MOVEABLE, found.bytes.size ());
		if (!block)
			return E_OUTOFMEMORY;
		if (void* memory = GlobalLock (block))
		{
			memcpy (memory, found.bytes.data (), found.bytes.size ());
			GlobalUnlock (block);
		}
		medium->tymed = TYMED_HGLOBAL;
		medium->hGlobal = block;
		return S_OK;
	}
	HRESULT GetDataHere (FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
	HRESULT QueryGetData (FORMATETC* format) override
	{
		if (!format)
			return E_INVALIDARG;
		if (!find (format->cfFormat))
			return DV_E_FORMATETC;
		// tymed is a set of bits, so a caller that accepts HGLOBAL among other media is served.
		return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
	}
	HRESULT GetCanonicalFormatEtc (FORMATETC*, FORMATETC* canonical) override
	{
		if (canonical)
			canonical->ptd = nullptr;
		return E_NOTIMPL;
	}
	HRESULT SetData (FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
	HRESULT EnumFormatEtc (DWORD direction, IEnumFORMATETC** list) override
	{
		if (!list)
			return E_POINTER;
		*list = nullptr;
		if (direction != DATADIR_GET)
			return E_NOTIMPL;
		// The enumerator takes its own copy of the numbers and may therefore outlive this object.
		std::vector<UINT> ids;
		for (const ClipFormat& format : formats)
			ids.push_back (format.id);
		*list = new (std::nothrow) StoredFormatList (std::move (ids));
		return *list ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
	HRESULT DUnadvise (DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
	HRESULT EnumDAdvise (IEnumSTATDATA** advises) override
	{
		if (advises)
			*advises = nullptr;
		return OLE_E_ADVISENOTSUPPORTED;
	}

private:
	const ClipFormat* find (UINT id) const
	{
		for (const ClipFormat& format : formats)
			if (format.id == id)
				return &format;
		return nullptr;
	}

	std::atomic<ULONG> references {1};
	std::vector<ClipFormat> formats;
};

// ---- What this process holds ----

struct HeldData
{
	// Guards the fields below. It is not held while the clipboard file is read or written, nor
	// while an object let go of is released.
	std::mutex lock;
	IDataObject* own = nullptr;  // what this process set, with a reference
	// The mark written to the file together with own. Once the file carries another mark, own is
	// no longer the clipboard's object.
	ChangeMark ownChange {};
	IDataObject* stored = nullptr;  // the object over the stored formats, with a reference
	// The mark that stored was built from; OleGetClipboard reuses the object while the file still
	// has it.
	ChangeMark storedChange {};
};

HeldData& heldData ()
{
	static auto* h = new HeldData;
	return *h;
}

// Every format the object offers in HGLOBAL form, each once.
std::vector<ClipFormat> renderFormats (IDataObject* data)
{
	std::vector<ClipFormat> formats;
	IEnumFORMATETC* list = nullptr;
	if (data->EnumFormatEtc (DATADIR_GET, &list) != S_OK || !list)
		return formats;
	FORMATETC offered;
	ULONG fetched = 0;
	// The limit counts what the enumerator returns, including entries skipped below, so a list
	// that repeats one format for ever ends as well.
	for (int i = 0; i < maxRenderedFormats && list->Next (1, &offered, &fetched) == S_OK && fetched == 1; i++)
	{
		if (!(offered.tymed & TYMED_HGLOBAL))
			continue;
		// An object may list one format several times, for instance for different aspects; the
		// first that could be rendered is kept.
		if (std::any_of (formats.begin (), formats.end (), [&] (const ClipFormat& f) { return f.id == offered.cfFormat; }))
			continue;
		// Whatever the entry said about aspect and index, the content aspect is asked for, with -1
		// for all of the data.
		FORMATETC asked {offered.cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
		STGMEDIUM medium {};
		if (data->GetData (&asked, &medium) != S_OK)
			continue;
		if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
		{
			SIZE_T size = GlobalSize (medium.hGlobal);
			const void* memory = GlobalLock (medium.hGlobal);
			// An empty block may lock to null and is still stored, as a format with no bytes. A
			// block with a size that cannot be locked is left out.
			if (memory || size == 0)
			{
				const auto* bytes = static_cast<const uint8_t*> (memory);
				formats.push_back ({offered.cfFormat, std::vector<uint8_t> (bytes, bytes + (memory ? size : 0))});
			}
			if (memory)
				GlobalUnlock (medium.hGlobal);
		}
		// Needed after every successful GetData, also when the medium was of another kind than the
		// one asked for.
		ReleaseStgMedium (&medium);
	}
	list->Release ();
	return formats;
}

// Makes the contents the clipboard's and the object (may be null) this
// process's own; the objects let go of are released outside the lock.
bool takeClipboard (ClipContents contents, IDataObject* own)
{
	contents.change = newChange ();
	// The file comes first: if it cannot be written, this process keeps the objects and marks it
	// had.
	if (!writeClipboard (contents))
		return false;
	IDataObject* oldOwn;
	IDataObject* oldStored;
	{
		HeldData& h = heldData ();
		std::lock_guard<std::mutex> guard (h.lock);
		// The old objects are only noted here. Their Release may run foreign code that calls the
		// clipboard again, and this mutex cannot be locked twice by one thread.
		oldOwn = h.own;
		oldStored = h.stored;
		h.own = own;
		h.ownChange = contents.change;
		// The object over the previous contents is out of date; OleGetClipboard builds a new one
		// when it needs it.
		h.stored = nullptr;
		if (own)
			own->AddRef ();
	}
	if (oldOwn)
		oldOwn->Release ();
	if (oldStored)
		oldStored->Release ();
	return true;
}

// ---- Registered formats ----

std::u16string foldedName (std::u16string text)
{
	// Folds in place and keeps the length, so names that differ only in case get the same key.
	CharLowerBuffW (text.data (), static_cast<DWORD> (text.size ()));
	return text;
}

} // namespace

// ---- The stand-in's own controls ----

namespace clipboard {

bool putText (const std::u16string& text)
{
	ClipContents contents;
	// Room for the text and its terminating zero: "Hi" takes (2 + 1) * 2 = 6 bytes.
	std::vector<uint8_t> wide ((text.size () + 1) * sizeof (char16_t));
	memcpy (wide.data (), text.c_str (), wide.size ());
	contents.formats.push_back ({CF_UNICODETEXT, std::move (wide)});
	// Length -1 makes the size include the terminator, so even an empty text gives 1. When the
	// conversion fails, only the Unicode form is offered.
	int narrowSize = WideCharToMultiByte (CP_ACP, 0, text.c_str (), -1, nullptr, 0, nullptr, nullptr);
	if (narrowSize > 0)
	{
		std::vector<uint8_t> narrow (static_cast<size_t> (narrowSize));
		WideCharToMultiByte (CP_ACP, 0, text.c_str (), -1, reinterpret_cast<LPSTR> (narrow.data ()), narrowSize,
		                     nullptr, nullptr);
		contents.formats.push_back ({CF_TEXT, std::move (narrow)});
	}
	// With no object of its own, this process too gets a StoredData from OleGetClipboard.
	return takeClipboard (std::move (contents), nullptr);
}

bool takeText (std::u16string& text)
{
	ClipContents contents;
	if (!readClipboard (contents))
		return false;
	// The outer loop sets the preference: Unicode text is taken wherever it stands in the list,
	// and narrow text only when there is none.
	for (UINT id : {CF_UNICODETEXT, CF_TEXT})
		for (const ClipFormat& format : contents.formats)
		{
			if (format.id != id)
				continue;
			if (id == CF_UNICODETEXT)
			{
				// An odd last byte is dropped: 7 bytes give 3 units.
				size_t units = format.bytes.size () / sizeof (char16_t);
				text.resize (units);
				memcpy (text.data (), format.bytes.data (), units * sizeof (char16_t));
				// Without a zero find returns npos, the largest size_t, and min then keeps all
				// units.
				text.resize (std::min (text.find (u'\0'), units));
				return true;
			}
			std::string narrow (format.bytes.begin (), format.bytes.end ());
			narrow.resize (std::min (narrow.find ('\0'), narrow.size ()));
			// One unit per byte is enough, as a narrow character does not become more UTF-16 units
			// than it has bytes.
			text.assign (narrow.size (), u'\0');
			// MultiByteToWideChar rejects a length of 0, so empty text does not reach it.
			int n = narrow.empty () ? 0
			                        : MultiByteToWideChar (CP_ACP, 0, narrow.data (), static_cast<int> (narrow.size ()),
			                                               text.data (), static_cast<int> (text.size ()));
			text.resize (static_cast<size_t> (std::max (n, 0)));
			return true;
		}
	return false;
}

} // namespace clipboard

} // namespace winposix

using namespace winposix;

HRESULT OleSetClipboard (IDataObject* data)
{
	if (!clipboard::oleReady ())
		return CO_E_NOTINITIALIZED;
	ClipContents contents;
	// Everything is rendered now, so other processes can read the data without calling this
	// object. Null leaves no formats and thereby empties the clipboard.
	if (data)
		contents.formats = renderFormats (data);
	return takeClipboard (std::move (contents), data) ? S_OK : CLIPBRD_E_CANT_OPEN;
}

HRESULT OleGetClipboard (IDataObject** data)
{
	if (!data)
		return E_INVALIDARG;
	*data = nullptr;
	if (!clipboard::oleReady ())
		return CO_E_NOTINITIALIZED;
	ClipContents contents;
	if (!readClipboard (contents))
		return CLIPBRD_E_CANT_OPEN;
	IDataObject* lost = nullptr;
	IDataObject* replaced = nullptr;
	{
		HeldData& h = heldData ();
		std::lock_guard<std::mutex> guard (h.lock);
		// The mark decides whether this process's object still counts. On a clipboard never set
		// both marks are zero, but own is null, so the stored branch is taken.
		if (h.own && h.ownChange == contents.change)
			*data = h.own;
		else
		{
			// Somebody else changed the clipboard: it lets go of this process's object.
			lost = h.own;
			h.own = nullptr;
			// Repeated calls between two changes get the same object instead of a new one each
			// time.
			if (!h.stored || h.storedChange != contents.change)
			{
				replaced = h.stored;
				// If this allocation fails, stored is null, the call ends with E_OUTOFMEMORY and
				// the next one tries again.
				h.stored = new (std::nothrow) StoredData (std::move (contents.formats));
				h.storedChange = contents.change;
			}
			*data = h.stored;
		}
		// The caller's reference is taken under the lock; after it another thread could replace
		// the object and release it.
		if (*data)
			(*data)->AddRef ();
	}
	if (lost)
		lost->Release ();
	if (replaced)
		replaced->Release ();
	return *data ? S_OK : E_OUTOFMEMORY;
}

HRESULT OleIsCurrentClipboard (IDataObject* data)
{
	if (!data)
		return S_FALSE;
	ClipContents contents;
	if (!readClipboard (contents))
		return S_FALSE;
	HeldData& h = heldData ();
	std::lock_guard<std::mutex> guard (h.lock);
	// data is not null here, so a process that holds no object cannot match.
	return h.own == data && h.ownChange == contents.change ? S_OK : S_FALSE;
}

HRESULT OleFlushClipboard ()
{
	if (!clipboard::oleReady ())
		return CO_E_NOTINITIALIZED;
	IDataObject* own;
	{
		HeldData& h = heldData ();
		std::lock_guard<std::mutex> guard (h.lock);
		// own is cleared under the lock and released outside it. From then on OleGetClipboard
		// serves the stored formats through a StoredData.
		own = h.own;
		h.own = nullptr;
	}
	// The formats were stored when it was set; they stay.
	if (own)
		own->Release ();
	return S_OK;
}

void ReleaseStgMedium (STGMEDIUM* medium)
{
	if (!medium)
		return;
	// When the provider set pUnkForRelease, the memory is the provider's and is freed through that
	// object, so GlobalFree must not be called as well.
	if (medium->pUnkForRelease)
		medium->pUnkForRelease->Release ();
	else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
		GlobalFree (medium->hGlobal);
	*medium = {};
}

UINT RegisterClipboardFormatW (LPCWSTR name)
{
	size_t length = 0;
	// Stops after 256 characters, so a name that is too long is noticed without reading on to its
	// end. A null name counts as length 0.
	while (name && length <= maxFormatName && name[length])
		length++;
	if (length == 0 || length > maxFormatName)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	std::u16string key = foldedName (std::u16string (name, length));
	// Numbers known here, for the runtime folder they were found in.
	static std::mutex knownLock;
	static auto* known = new std::map<std::u16string, UINT>;
	static auto* knownFolder = new std::string;
	// Asked for on each call, because the numbers in known hold only for the folder whose file
	// they came from.
	const std::string folder = crossproc::runtimeFolder ();
	{
		// Not held during the file work below. Two threads may both miss here; the file lock then
		// makes them take turns, and the second finds the first one's entry.
		std::lock_guard<std::mutex> guard (knownLock);
		if (*knownFolder != folder)
		{
			known->clear ();
			*knownFolder = folder;
		}
		auto at = known->find (key);
		if (at != known->end ())
			return at->second;
	}
	UINT id = 0;
	bool reached = withStoreFile ("clipformats", [&] (std::string& bytes) {
		// Entries: the number, the name's length and its characters. A
		// malformed file keeps the entries read so far.
		std::vector<std::pair<UINT, std::u16string>> entries;
		StoreReader reader {bytes};
		uint32_t magic = 0, count = 0;
		if (reader.take (&magic, 4) && magic == formatsMagic && reader.take (&count, 4))
			for (uint32_t i = 0; i < count; i++)
			{
				uint16_t number = 0, size = 0;
				if (!reader.take (&number, 2) || !reader.take (&size, 2) || size == 0 || size > maxFormatName)
					break;
				std::u16string text (size, u'\0');
				if (!reader.take (text.data (), size * sizeof (char16_t)))
					break;
				entries.emplace_back (number, std::move (text));
			}
		// Starts one below the first number, so an empty file gives 0xC000. With 0xC000 and 0xC001
		// taken, the next is 0xC002.
		UINT highest = firstFormat - 1;
		for (auto& [number, text] : entries)
		{
			if (foldedName (text) == key)
			{
				// Already registered, perhaps by another process: its number is used and the file
				// is not rewritten.
				id = number;
				return false;
			}
			highest = std::max (highest, number);
		}
		// The file keeps numbers in 16 bits, so 0xFFFF is the last. id stays 0, which ends in
		// ERROR_NOT_ENOUGH_MEMORY below.
		if (highest >= 0xFFFF)
			return false;
		id = highest + 1;
		// The name is stored as the caller wrote it; folding is done only for comparing.
		entries.emplace_back (id, std::u16string (name, length));
		// The file is formed again from the entries that were read, so a damaged tail disappears.
		// A two-letter name takes 2 + 2 + 4 = 8 bytes.
		bytes.clear ();
		auto total = static_cast<uint32_t> (entries.size ());
		putBytes (bytes, &formatsMagic, 4);
		putBytes (bytes, &total, 4);
		for (auto& [number, text] : entries)
		{
			auto n = static_cast<uint16_t> (number);
			auto size = static_cast<uint16_t> (text.size ());
			putBytes (bytes, &n, 2);
			putBytes (bytes, &size, 2);
			putBytes (bytes, text.data (), text.size () * sizeof (char16_t));
		}
		return true;
	});
	if (!reached)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return 0;
	}
	if (id)
	{
		std::lock_guard<std::mutex> guard (knownLock);
		// Another thread may have switched to a different folder meanwhile; a number from this one
		// must not enter that table.
		if (*knownFolder == folder)
			(*known)[key] = id;
	}
	else
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
	return id;
}

UINT DragQueryFileW (HDROP drop, UINT index, LPWSTR buffer, UINT size)
{
	auto block = reinterpret_cast<HGLOBAL> (drop);
	SIZE_T total = GlobalSize (block);
	const auto* bytes = static_cast<const uint8_t*> (GlobalLock (block));
	if (!bytes)
		return 0;
	// The paths, each bounded by the block's end.
	std::vector<std::u16string> paths;
	DROPFILES head;
	if (total >= sizeof (head))
	{
		memcpy (&head, bytes, sizeof (head));
		// pFiles is the distance in bytes from the start of the block to the first path. It comes
		// from the block's maker, so the loop checks it against the size.
		size_t at = head.pFiles;
		const size_t unit = head.fWide ? 2 : 1;
		// The first test keeps the subtraction from wrapping when the offset lies beyond the
		// block.
		while (at <= total && total - at >= unit)
		{
			std::u16string path;
			std::string narrow;
			bool ended = false;
			for (; total - at >= unit; at += unit)
			{
				char16_t c = 0;
				if (head.fWide)
					memcpy (&c, bytes + at, 2);
				else
					c = bytes[at];
				if (c == 0)
				{
					ended = true;
					// Steps over the terminator, because break skips the loop's own step; the next
					// path starts here.
					at += unit;
					break;
				}
				if (head.fWide)
					path += c;
				else
					narrow += static_cast<char> (c);
			}
			if (!head.fWide && !narrow.empty ())
			{
				path.assign (narrow.size (), u'\0');
				int n = MultiByteToWideChar (CP_ACP, 0, narrow.data (), static_cast<int> (narrow.size ()), path.data (),
				                             static_cast<int> (path.size ()));
				path.resize (static_cast<size_t> (std::max (n, 0)));
			}
			// narrow is tested too, so a path that could not be converted stays in the list as an
			// empty one and the indexes after it do not shift.
			if (path.empty () && narrow.empty ())
				break;  // the list's end
			paths.push_back (std::move (path));
			// A path cut off by the end of the block is kept, as the last one.
			if (!ended)
				break;
		}
	}
	GlobalUnlock (block);
	// This index asks for the number of paths.
	if (index == 0xFFFFFFFF)
		return static_cast<UINT> (paths.size ());
	if (index >= paths.size ())
		return 0;
	const std::u16string& path = paths[index];
	if (!buffer)
		return static_cast<UINT> (path.size ());
	if (size == 0)
		return 0;
	// One unit is kept for the terminator: a buffer of 4 takes 3 characters of a longer path, and
	// 3 is returned.
	size_t count = std::min (path.size (), static_cast<size_t> (size - 1));
	memcpy (buffer, path.data (), count * sizeof (char16_t));
	buffer[count] = 0;
	return static_cast<UINT> (count);
}
