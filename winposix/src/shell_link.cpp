// Shell links: the link object that CoCreateInstance makes, kept in the
// stand-in's own small text file, and the shell's task memory.

#include "paths.h"
#include "utf.h"
#include "wic.h"

#include "windows.h"
#include "winposix/winshell.h"
#include "winposix/winshellobj.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

using namespace winposix;

namespace {

// Must be the exact first line of a link file: Save writes it and Load refuses a file without it.
constexpr const char* kHeader = "[winposix shell link]";
constexpr const char* kTargetKey = "Target=";

HRESULT fromWin32 (DWORD error)
{
	return HRESULT_FROM_WIN32 (error);
}

// One object behind two interfaces with a shared count. Loading and saving move the target between
// the file and the fields; the IShellLinkW methods work on the fields.
class ShellLink final: public IShellLinkW, public IPersistFile
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		// IUnknown is answered through the IShellLinkW base whichever interface is asked, since
		// COM compares that pointer to tell whether two interfaces belong to the same object.
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IShellLinkW))
			*object = static_cast<IShellLinkW*> (this);
		else if (IsEqualIID (iid, IID_IPersistFile) || IsEqualIID (iid, IID_IPersist))
			*object = static_cast<IPersistFile*> (this);
		else
		{
			*object = nullptr;
			return E_NOINTERFACE;
		}
		AddRef ();
		return S_OK;
	}
	ULONG AddRef () override { return ++count; }
	ULONG Release () override
	{
		// The result of the decrement is kept because the object may be gone afterwards, and
		// another thread could change count before a second read.
		ULONG left = --count;
		if (left == 0)
			delete this;
		return left;
	}

	// IShellLinkW
	HRESULT GetPath (LPWSTR path, int size, WIN32_FIND_DATAW* findData, DWORD) override
	{
		if (!path || size <= 0)
			return E_INVALIDARG;
		// Leaves a place for the terminator and cuts a longer target without reporting it: with
		// size 4, "Z:\abc" is returned as "Z:\".
		size_t length = std::min (target.size (), static_cast<size_t> (size - 1));
		std::memcpy (path, target.data (), length * sizeof (char16_t));
		path[length] = 0;
		if (findData)
		{
			std::memset (findData, 0, sizeof (*findData));
			// A missing target is no failure here; findData then stays all zero.
			DWORD attributes = target.empty () ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW (target.c_str ());
			if (attributes != INVALID_FILE_ATTRIBUTES)
				findData->dwFileAttributes = attributes;
		}
		return target.empty () ? S_FALSE : S_OK;
	}
	HRESULT Resolve (HWND, DWORD) override
	{
		if (target.empty ())
			return E_FAIL;
		// Checks just that the target exists. It does not search for a moved file or change the
		// stored path.
		HostPath found = resolvePath (target.c_str ());
		return found.state == PathState::Exists ? S_OK : fromWin32 (ERROR_FILE_NOT_FOUND);
	}
	HRESULT SetPath (LPCWSTR path) override
	{
		if (!path)
			return E_INVALIDARG;
		// The path is stored without a check that it exists, so a link can be made before its
		// target.
		target = path;
		dirty = true;
		return S_OK;
	}

	// IPersistFile
	HRESULT GetClassID (CLSID* clsid) override
	{
		if (!clsid)
			return E_POINTER;
		*clsid = CLSID_ShellLink;
		return S_OK;
	}
	HRESULT IsDirty () override { return dirty ? S_OK : S_FALSE; }
	HRESULT Load (LPCOLESTR fileName, DWORD) override
	{
		if (!fileName)
			return E_INVALIDARG;
		HostPath found = resolvePath (fileName);
		// Prefers the error that resolvePath reported and falls back to file not found when it
		// gave none.
		if (found.state != PathState::Exists)
			return fromWin32 (found.error ? found.error : ERROR_FILE_NOT_FOUND);
		std::ifstream in (found.path, std::ios::binary);
		if (!in)
			return fromWin32 (ERROR_ACCESS_DENIED);
		std::string line;
		if (!std::getline (in, line) || line != kHeader)
			return E_FAIL;
		// Lines with other keys are skipped and the last Target= line wins. Without one the link
		// loads with an empty target.
		std::string loaded;
		while (std::getline (in, line))
			if (line.compare (0, std::strlen (kTargetKey), kTargetKey) == 0)
				loaded = line.substr (std::strlen (kTargetKey));
		// The fields change from here on, after the last check, so a failed Load keeps the earlier
		// target, file name and dirty state.
		target = utf8ToUtf16 (loaded);
		currentFile = fileName;
		dirty = false;
		return S_OK;
	}
	HRESULT Save (LPCOLESTR fileName, BOOL remember) override
	{
		// A null name means the file last loaded or remembered; with neither, the call fails.
		std::u16string name = fileName ? std::u16string (fileName) : currentFile;
		if (name.empty ())
			return E_INVALIDARG;
		HostPath found = resolvePath (name.c_str ());
		// LeafMissing is accepted besides Exists so that a new file can be created.
		if (found.state != PathState::Exists && found.state != PathState::LeafMissing)
			return E_FAIL;
		std::ofstream out (found.path, std::ios::binary | std::ios::trunc);
		out << kHeader << "\n" << kTargetKey << utf16ToUtf8 (target) << "\n";
		// Closing flushes the buffered text, so a write error may show up only now; the stream is
		// tested after it for that reason.
		out.close ();
		if (!out)
			return E_FAIL;
		// Saving under a given name without remember writes a copy: the current file and the dirty
		// state stay as they were.
		if (remember || !fileName)
		{
			currentFile = name;
			dirty = false;
		}
		return S_OK;
	}
	HRESULT SaveCompleted (LPCOLESTR) override { return S_OK; }
	HRESULT GetCurFile (LPOLESTR* fileName) override
	{
		if (!fileName)
			return E_POINTER;
		*fileName = nullptr;
		// No file yet is answered with S_FALSE and a null name, so callers should not test with
		// SUCCEEDED alone.
		if (currentFile.empty ())
			return S_FALSE;
		// Counts the terminator too. The copy belongs to the caller, who frees it with
		// CoTaskMemFree.
		size_t bytes = (currentFile.size () + 1) * sizeof (char16_t);
		auto* copy = static_cast<char16_t*> (CoTaskMemAlloc (bytes));
		if (!copy)
			return E_OUTOFMEMORY;
		std::memcpy (copy, currentFile.c_str (), bytes);
		*fileName = copy;
		return S_OK;
	}

private:
	// Private so that the object can't be put on the stack or deleted from outside; it goes
	// through Release.
	~ShellLink () = default;

	// Starts at 1 for the creator, who has to release that reference.
	std::atomic<ULONG> count {1};
	std::u16string target;
	std::u16string currentFile;
	bool dirty = false;
};

} // namespace

// Serves two classes, the imaging factory and the shell link. *object is cleared before the other
// checks, so those failures leave it null.
HRESULT CoCreateInstance (REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, LPVOID* object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	if (outer)
		return CLASS_E_NOAGGREGATION;
	if (IsEqualGUID (clsid, CLSID_WICImagingFactory))
		return winposix::wic::createFactory (iid, object);
	if (!IsEqualGUID (clsid, CLSID_ShellLink))
		return REGDB_E_CLASSNOTREG;
	auto* link = new (std::nothrow) ShellLink;
	if (!link)
		return E_OUTOFMEMORY;
	// The count goes from 1 to 2 when the interface is found, and Release brings it back to the
	// caller's 1. When it is not found, the same Release takes it to 0 and deletes the link.
	HRESULT result = static_cast<IShellLinkW*> (link)->QueryInterface (iid, object);
	static_cast<IShellLinkW*> (link)->Release ();
	return result;
}

LPVOID CoTaskMemAlloc (SIZE_T size)
{
	// A size of 0 still asks for one byte, because malloc (0) may return null, which callers read
	// as out of memory.
	return std::malloc (size ? size : 1);
}

void CoTaskMemFree (LPVOID memory)
{
	// Null is allowed, as free ignores it.
	std::free (memory);
}
