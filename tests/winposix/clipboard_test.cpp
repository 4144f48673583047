// Movable global memory, registered clipboard formats, the OLE clipboard of
// the user's processes and dropped-file lists.

#include <windows.h>
#include <winposix/testing.h>

#include "selfprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Converts in one pass, with a buffer large enough for the worst case instead of a first call to
// ask for the length. A UTF-16 unit takes at most three bytes of UTF-8 and a surrogate pair four
// for its two units, so three per unit plus the zero is enough.
std::string utf8 (const std::u16string& text)
{
	std::string out (text.size () * 3 + 1, '\0');
	// The length of -1 makes the call convert the terminating zero too, so n counts it. For
	// "Grüße" the buffer holds 16 bytes and n is 8.
	int n = WideCharToMultiByte (CP_UTF8, 0, text.c_str (), -1, out.data (), static_cast<int> (out.size ()), nullptr,
	                             nullptr);
	// Cuts the zero off, 8 to 7 in that example. A failed conversion gives 0 and so an empty
	// string, not a size that wraps round.
	out.resize (n > 0 ? static_cast<size_t> (n - 1) : 0);
	return out;
}

// Returns a new movable block holding a copy of the bytes, or null when the allocation fails. The
// block passes to the caller, which frees it or hands it on in a medium.
HGLOBAL blockOf (const void* bytes, size_t size)
{
	HGLOBAL block = GlobalAlloc (GMEM_MOVEABLE, size);
	// An empty block cannot be locked (GlobalLock gives null for it), so there is nothing to copy
	// and the lock must be skipped.
	if (block && size)
	{
		memcpy (GlobalLock (block), bytes, size);
		GlobalUnlock (block);
	}
	return block;
}

// A data object of another program: fixed formats with their bytes.
class FixedData final: public IDataObject
{
public:
	struct Entry
	{
		UINT format;
		std::vector<uint8_t> bytes;
	};
	explicit FixedData (std::vector<Entry> entries) : entries (std::move (entries)) {}

	// Starts at 1 for whoever calls new, so each new FixedData needs a Release of its own. The
	// tests read the count to see whether others hold a reference.
	std::atomic<int> references {1};
	// Counts calls of GetData, refused ones included. It shows whether the clipboard fetches the
	// data when the object is set or only when somebody asks.
	int getDataCalls = 0;

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDataObject))
		{
			*object = this;
			// The pointer handed out is a reference of its own, which the caller has to release.
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		// The count is kept in a local because the member is gone after the delete, and the return
		// value is still needed then.
		int left = --references;
		if (left == 0)
			delete this;
		return left;
	}
	// Looks only at the format number and ignores the medium, aspect and index asked for. The
	// first matching entry wins. Each call makes a new block, and the null owner in the medium
	// means that ReleaseStgMedium frees that block.
	HRESULT GetData (FORMATETC* format, STGMEDIUM* medium) override
	{
		getDataCalls++;
		for (const Entry& e : entries)
			if (e.format == format->cfFormat)
			{
				*medium = {TYMED_HGLOBAL, {blockOf (e.bytes.data (), e.bytes.size ())}, nullptr};
				return S_OK;
			}
		return DV_E_FORMATETC;
	}
	HRESULT GetDataHere (FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
	// Finds a format by the same rule as GetData, but neither makes a block nor raises
	// getDataCalls.
	HRESULT QueryGetData (FORMATETC* format) override
	{
		for (const Entry& e : entries)
			if (e.format == format->cfFormat)
				return S_OK;
		return DV_E_FORMATETC;
	}
	HRESULT GetCanonicalFormatEtc (FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
	HRESULT SetData (FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
	// Defined after FixedFormats, since it has to create one.
	HRESULT EnumFormatEtc (DWORD, IEnumFORMATETC** list) override;
	HRESULT DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
	HRESULT DUnadvise (DWORD) override { return E_NOTIMPL; }
	HRESULT EnumDAdvise (IEnumSTATDATA**) override { return E_NOTIMPL; }

	// The order here is the order in which EnumFormatEtc lists the formats.
	std::vector<Entry> entries;
};

// Walks once over a copy of the format numbers, so it stays usable after the data object is gone.
// It cannot be rewound, skipped or cloned: a second walk needs a new list from EnumFormatEtc.
class FixedFormats final: public IEnumFORMATETC
{
public:
	explicit FixedFormats (std::vector<UINT> ids) : ids (std::move (ids)) {}
	HRESULT QueryInterface (REFIID, void** object) override
	{
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		int left = --references;
		if (left == 0)
			delete this;
		return left;
	}
	// Answers S_OK only when it could fill the whole count, which is how a caller notices the end.
	// With two formats asked for one at a time the answers are S_OK, S_OK, then S_FALSE with
	// nothing fetched.
	HRESULT Next (ULONG count, FORMATETC* formats, ULONG* fetched) override
	{
		ULONG n = 0;
		while (n < count && at < ids.size ())
			formats[n++] = {static_cast<CLIPFORMAT> (ids[at++]), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
		// The caller may pass null when it does not want the number.
		if (fetched)
			*fetched = n;
		return n == count ? S_OK : S_FALSE;
	}
	HRESULT Skip (ULONG) override { return E_NOTIMPL; }
	HRESULT Reset () override { return E_NOTIMPL; }
	HRESULT Clone (IEnumFORMATETC**) override { return E_NOTIMPL; }

	std::atomic<int> references {1};
	std::vector<UINT> ids;
	// Index of the next format to hand out; it only moves forward and stops at ids.size ().
	size_t at = 0;
};

// Lists the same formats for either direction asked. The new list starts with one reference, which
// belongs to the caller.
HRESULT FixedData::EnumFormatEtc (DWORD, IEnumFORMATETC** list)
{
	std::vector<UINT> ids;
	for (const Entry& e : entries)
		ids.push_back (e.format);
	*list = new FixedFormats (ids);
	return S_OK;
}

// The bytes of the text with its terminating zero, as CF_UNICODETEXT and the paths of a drop list
// need it: u"mine" becomes 10 bytes.
std::vector<uint8_t> wideBytes (const std::u16string& text)
{
	std::vector<uint8_t> bytes ((text.size () + 1) * 2);
	memcpy (bytes.data (), text.c_str (), bytes.size ());
	return bytes;
}

// The formats a data object lists, in order.
std::vector<UINT> formatsOf (IDataObject* data)
{
	std::vector<UINT> ids;
	IEnumFORMATETC* list = nullptr;
	// A refused list looks like an empty one to the caller.
	if (data->EnumFormatEtc (DATADIR_GET, &list) != S_OK)
		return ids;
	FORMATETC f;
	ULONG n = 0;
	// Asks for one format at a time until the list says it has no more. The limit of 100 ends the
	// loop even if a faulty list never does.
	while (ids.size () < 100 && list->Next (1, &f, &n) == S_OK && n == 1)
		ids.push_back (f.cfFormat);
	list->Release ();
	return ids;
}

// The bytes of a format, or "-" when it is not offered.
std::string bytesOf (IDataObject* data, UINT format)
{
	FORMATETC asked {static_cast<CLIPFORMAT> (format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
	STGMEDIUM medium {};
	if (data->GetData (&asked, &medium) != S_OK)
		return "-";
	// The size comes from the block itself, so zeros inside or at the end of the data are kept in
	// the result.
	std::string bytes (GlobalSize (medium.hGlobal), '\0');
	if (!bytes.empty ())
	{
		memcpy (bytes.data (), GlobalLock (medium.hGlobal), bytes.size ());
		GlobalUnlock (medium.hGlobal);
	}
	// Frees the block or releases its owner, whichever the medium asks for, so the bytes must have
	// been copied by now.
	ReleaseStgMedium (&medium);
	return bytes;
}

// Reads the bytes as UTF-16 up to the first zero, or to their end when there is none. The division
// drops an odd last byte.
std::u16string wideOf (const std::string& bytes)
{
	std::u16string text (bytes.size () / 2, u'\0');
	memcpy (text.data (), bytes.data (), text.size () * 2);
	return text.substr (0, text.find (u'\0'));
}

// ---- The second process's roles ----

int childRole (const std::string& role)
{
	// The result becomes the exit code of the process: 0 for success, 20 to 22 for the OLE call
	// that failed, 99 for an unknown role. Registering formats comes before OleInitialize because
	// that role does without OLE.
	if (role == "formats")
	{
		selfprocess::report (std::to_string (RegisterClipboardFormatW (u"rich text format")) + " " +
		                     std::to_string (RegisterClipboardFormatW (u"Zlmr Second")));
		return 0;
	}
	// Only negative results are failures; S_FALSE, for OLE already initialised on this thread,
	// counts as success.
	if (OleInitialize (nullptr) < 0)
		return 20;
	if (role == "read")
	{
		IDataObject* data = nullptr;
		if (OleGetClipboard (&data) != S_OK)
			return 21;
		// Asked twice with no change in between, the clipboard should hand out one and the same
		// object. Both calls add a reference, so both pointers are released below.
		IDataObject* again = nullptr;
		OleGetClipboard (&again);
		std::string line = again == data ? "same" : "other";
		for (UINT id : formatsOf (data))
			line += " " + std::to_string (id);
		selfprocess::report (line);
		selfprocess::report (utf8 (wideOf (bytesOf (data, CF_UNICODETEXT))));
		data->Release ();
		again->Release ();
		return 0;
	}
	if (role == "write")
	{
		auto* data = new FixedData ({{CF_UNICODETEXT, wideBytes (u"from the second process")}});
		HRESULT result = OleSetClipboard (data);
		// Drops the creator's reference; from here only the references taken by the clipboard keep
		// the object.
		data->Release ();
		return result == S_OK ? 0 : 22;  // ends without emptying it
	}
	return 99;
}

// Turns the test program into the second process. Google Test sets up its environments before the
// first test, so with a role in the environment the process plays that role and ends there.
// Without one, SetUp does nothing and the tests run as usual.
class ClipboardChild: public ::testing::Environment
{
public:
	void SetUp () override
	{
		const char* role = getenv ("WINPOSIX_CLIPBOARD_ROLE");
		if (!role)
			return;
		// Has to come before the role starts, so that the role works on the clipboard of the test
		// that launched it.
		winposix::testing::useRuntimeFolder (getenv ("WINPOSIX_CLIPBOARD_FOLDER"));
		// Ends the process at once with the role's result. No test runs and no static destructor
		// or exit handler is called, so a role that writes leaves the clipboard as it is.
		std::_Exit (childRole (role));
	}
};

::testing::Environment* const clipboardChild = ::testing::AddGlobalTestEnvironment (new ClipboardChild);

// Each test has a runtime folder, and so a clipboard, of its own, and OLE.
class OleClipboard: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp replaces the X characters in this array, so it must be writable and not a
		// literal.
		char pattern[] = "/tmp/winposix-clip-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		base = pattern;
		winposix::testing::useRuntimeFolder (base.c_str ());
		ASSERT_GE (OleInitialize (nullptr), 0);
	}
	void TearDown () override
	{
		// Undoes SetUp in reverse. The clipboard is emptied while OLE and the runtime folder are
		// still in place, and the folder is deleted only after the runtime has been told to leave
		// it.
		OleSetClipboard (nullptr);
		OleUninitialize ();
		winposix::testing::useRuntimeFolder (nullptr);
		std::filesystem::remove_all (base);
	}
	// Passes this test's folder along with the role, so that both processes meet at the same
	// clipboard.
	selfprocess::Outcome child (const char* role)
	{
		return selfprocess::run (
		    {std::string ("WINPOSIX_CLIPBOARD_ROLE=") + role, "WINPOSIX_CLIPBOARD_FOLDER=" + base}, "OleClipboard.*");
	}
	// The caller owns the reference returned and must release it. On failure the test is marked as
	// failed but goes on, so the result can be null.
	IDataObject* current ()
	{
		IDataObject* data = nullptr;
		EXPECT_EQ (OleGetClipboard (&data), S_OK);
		return data;
	}

	std::string base;
};

} // namespace

// ---- Global memory ----

TEST (GlobalMemory, MovableBlocksCountTheirLocksAndKeepTheirSize)
{
	HGLOBAL block = GlobalAlloc (GMEM_MOVEABLE | GMEM_ZEROINIT, 7);
	ASSERT_NE (block, nullptr);
	EXPECT_EQ (GlobalSize (block), 7u);
	auto* first = static_cast<uint8_t*> (GlobalLock (block));
	ASSERT_NE (first, nullptr);
	EXPECT_NE (static_cast<void*> (first), block) << "a movable block's handle is no address";
	EXPECT_EQ (first[6], 0);
	EXPECT_EQ (GlobalLock (block), first);
	// Two locks need two unlocks. The first leaves one lock and returns true; the second reaches
	// zero and returns false with no error; a third returns false with ERROR_NOT_LOCKED. Only
	// GetLastError tells the last two apart.
	EXPECT_TRUE (GlobalUnlock (block));
	EXPECT_FALSE (GlobalUnlock (block));
	EXPECT_EQ (GetLastError (), 0u);
	EXPECT_FALSE (GlobalUnlock (block));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NOT_LOCKED));
	EXPECT_EQ (GlobalFree (block), nullptr);
	// A stale handle is refused, not followed.
	EXPECT_EQ (GlobalSize (block), 0u);
	EXPECT_EQ (GlobalLock (block), nullptr);
	// GlobalFree returns null on success and the handle itself on failure.
	EXPECT_EQ (GlobalFree (block), block);

	HGLOBAL empty = GlobalAlloc (GMEM_MOVEABLE, 0);
	ASSERT_NE (empty, nullptr);
	EXPECT_EQ (GlobalSize (empty), 0u);
	EXPECT_EQ (GlobalLock (empty), nullptr);
	GlobalFree (empty);

	// For a fixed block the handle is the address, so locking returns the same value.
	HGLOBAL fixed = GlobalAlloc (GMEM_FIXED, 3);
	EXPECT_EQ (GlobalLock (fixed), fixed);
	EXPECT_EQ (GlobalSize (fixed), 3u);
	GlobalFree (fixed);
}

TEST (GlobalMemory, ReleasingAMediumFreesItsBlockOrReleasesItsOwner)
{
	STGMEDIUM medium {TYMED_HGLOBAL, {GlobalAlloc (GMEM_MOVEABLE, 4)}, nullptr};
	HGLOBAL block = medium.hGlobal;
	ReleaseStgMedium (&medium);
	EXPECT_EQ (GlobalSize (block), 0u) << "freed";
	EXPECT_EQ (medium.tymed, static_cast<DWORD> (TYMED_NULL));

	auto* owner = new FixedData ({});
	// The second reference keeps the object alive through ReleaseStgMedium, so its count can still
	// be read: 2 falls to 1.
	owner->AddRef ();
	HGLOBAL kept = GlobalAlloc (GMEM_MOVEABLE, 4);
	STGMEDIUM owned {TYMED_HGLOBAL, {kept}, owner};
	ReleaseStgMedium (&owned);
	EXPECT_EQ (owner->references, 1);
	EXPECT_EQ (GlobalSize (kept), 4u) << "its owner frees it";
	GlobalFree (kept);
	owner->Release ();
}

// ---- Dropped files ----

namespace {

// Builds the block of a file drop: a 20-byte DROPFILES header, each path with its zero, then one
// more zero to end the list. With terminated false the block ends right after the last character
// of the last path.
HGLOBAL dropBlock (const std::vector<std::u16string>& paths, bool terminated = true)
{
	std::vector<uint8_t> bytes (20);
	// The fields in order: the paths start at byte 20, the drop point is 0, 0 and not in the
	// non-client area, and the last 1 marks the paths as wide characters.
	const uint32_t head[5] = {20, 0, 0, 0, 1};
	memcpy (bytes.data (), head, 20);
	for (const std::u16string& path : paths)
	{
		std::vector<uint8_t> wide = wideBytes (path);
		bytes.insert (bytes.end (), wide.begin (), wide.end ());
	}
	if (terminated)
		bytes.insert (bytes.end (), {0, 0});
	else
		bytes.resize (bytes.size () - 2);  // the last path's zero too
	return blockOf (bytes.data (), bytes.size ());
}

} // namespace

TEST (DroppedFiles, CountLengthAndBoundedCopies)
{
	// Seven characters of folder and 293 letters make 300, longer than MAX_PATH, so a fixed buffer
	// of that size inside the call would show.
	std::u16string longPath = u"Z:\\tmp\\" + std::u16string (293, u'a');
	ASSERT_EQ (longPath.size (), 300u);
	HGLOBAL block = dropBlock ({u"Z:\\tmp\\one.wav", longPath});
	auto drop = reinterpret_cast<HDROP> (block);
	// The index 0xFFFFFFFF asks for the number of files. A null buffer with a real index asks for
	// the length without the zero, 14 for the first path.
	EXPECT_EQ (DragQueryFileW (drop, 0xFFFFFFFF, nullptr, 0), 2u);
	EXPECT_EQ (DragQueryFileW (drop, 0, nullptr, 0), 14u);
	EXPECT_EQ (DragQueryFileW (drop, 1, nullptr, 0), 300u);
	std::vector<char16_t> buffer (301, u'#');
	EXPECT_EQ (DragQueryFileW (drop, 1, buffer.data (), 301), 300u);
	EXPECT_EQ (std::u16string (buffer.data ()), longPath);
	// A short buffer gets what fits and a zero, nothing beyond it.
	std::fill (buffer.begin (), buffer.end (), u'#');
	// Room for five units means four characters and the zero. The result counts only the
	// characters, and the mark at index 5 proves that nothing was written past the end.
	EXPECT_EQ (DragQueryFileW (drop, 0, buffer.data (), 5), 4u);
	EXPECT_EQ (std::u16string (buffer.data ()), u"Z:\\t");
	EXPECT_EQ (buffer[5], u'#');
	EXPECT_EQ (DragQueryFileW (drop, 2, buffer.data (), 301), 0u);
	GlobalFree (block);

	// A list without its final zeros ends at the block's end.
	HGLOBAL cut = dropBlock ({u"Z:\\a", u"Z:\\bc"}, false);
	EXPECT_EQ (DragQueryFileW (reinterpret_cast<HDROP> (cut), 0xFFFFFFFF, nullptr, 0), 2u);
	// The last path has no zero at all here, so its length of 5 can only come from the size of the
	// block.
	EXPECT_EQ (DragQueryFileW (reinterpret_cast<HDROP> (cut), 1, nullptr, 0), 5u);
	GlobalFree (cut);
	EXPECT_EQ (DragQueryFileW (reinterpret_cast<HDROP> (cut), 0xFFFFFFFF, nullptr, 0), 0u) << "a freed block";
}

// ---- Clipboard formats and the clipboard ----

TEST_F (OleClipboard, RegisteredFormatsAreOneNumberPerNameInEveryProcess)
{
	UINT rtf = RegisterClipboardFormatW (u"Rich Text Format");
	EXPECT_GE (rtf, 0xC000u);
	// Names are compared without regard to case, so this spelling must find the number already
	// given.
	EXPECT_EQ (RegisterClipboardFormatW (u"RICH TEXT FORMAT"), rtf);
	UINT other = RegisterClipboardFormatW (u"Zlmr Other");
	EXPECT_GE (other, 0xC000u);
	EXPECT_NE (other, rtf);
	EXPECT_EQ (RegisterClipboardFormatW (u""), 0u);
	EXPECT_EQ (RegisterClipboardFormatW (nullptr), 0u);

	selfprocess::Outcome second = child ("formats");
	ASSERT_EQ (second.exitCode, 0);
	ASSERT_EQ (second.lines.size (), 1u);
	UINT theirs = 0, theirSecond = 0;
	ASSERT_EQ (sscanf (second.lines[0].c_str (), "%u %u", &theirs, &theirSecond), 2);
	EXPECT_EQ (theirs, rtf);
	EXPECT_GE (theirSecond, 0xC000u);
	EXPECT_NE (theirSecond, rtf);
	EXPECT_NE (theirSecond, other);
	// The other process has ended by now, so its number has to be kept outside that process, in
	// the shared runtime folder's reach.
	EXPECT_EQ (RegisterClipboardFormatW (u"zlmr second"), theirSecond) << "known here once the other process named it";
}

TEST_F (OleClipboard, TheSetterGetsItsObjectBackUntilTheClipboardChanges)
{
	auto* mine = new FixedData ({{CF_UNICODETEXT, wideBytes (u"mine")}, {CF_TEXT, {'m', 0}}});
	ASSERT_EQ (OleSetClipboard (mine), S_OK);
	// One reference is the test's own and one the clipboard's.
	EXPECT_EQ (mine->references, 2) << "the clipboard keeps a reference";
	EXPECT_EQ (mine->getDataCalls, 2) << "every format is taken at once";
	IDataObject* got = current ();
	EXPECT_EQ (got, mine);
	got->Release ();
	EXPECT_EQ (OleIsCurrentClipboard (mine), S_OK);
	EXPECT_EQ (OleIsCurrentClipboard (nullptr), S_FALSE);

	// An edit's copy takes the clipboard: the object is let go of.
	HWND edit = CreateWindowExW (0, u"EDIT", u"copied", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
	// From 0 to -1 selects the whole text; WM_COPY takes only what is selected.
	SendMessageW (edit, EM_SETSEL, 0, -1);
	SendMessageW (edit, WM_COPY, 0, 0);
	DestroyWindow (edit);
	IDataObject* stored = current ();
	EXPECT_NE (stored, mine);
	EXPECT_EQ (OleIsCurrentClipboard (mine), S_FALSE);
	EXPECT_EQ (OleIsCurrentClipboard (stored), S_FALSE) << "only the object this process set";
	// Back to the test's own reference, which shows that the clipboard released its one when the
	// edit took over.
	EXPECT_EQ (mine->references, 1);
	EXPECT_EQ (formatsOf (stored), (std::vector<UINT> {CF_UNICODETEXT, CF_TEXT}));
	EXPECT_EQ (wideOf (bytesOf (stored, CF_UNICODETEXT)), u"copied");
	// The length of 7 takes in the terminating zero, which is part of the stored text.
	EXPECT_EQ (bytesOf (stored, CF_TEXT), std::string ("copied", 7));
	IDataObject* again = current ();
	EXPECT_EQ (again, stored) << "the same object while nothing changes";
	again->Release ();
	stored->Release ();

	// Null empties it.
	ASSERT_EQ (OleSetClipboard (nullptr), S_OK);
	// An empty clipboard still gives an object; it lists no formats and refuses each one asked
	// for.
	IDataObject* empty = current ();
	ASSERT_NE (empty, nullptr);
	EXPECT_TRUE (formatsOf (empty).empty ());
	EXPECT_EQ (bytesOf (empty, CF_UNICODETEXT), "-");
	empty->Release ();
	mine->Release ();
}

TEST_F (OleClipboard, AnEditPastesWhatAnotherProgramPut)
{
	auto* data = new FixedData ({{CF_TEXT, {'n', 'a', 'r', 'r', 'o', 'w', 0}}});
	ASSERT_EQ (OleSetClipboard (data), S_OK);
	// The clipboard's own reference keeps the data available for the paste.
	data->Release ();
	HWND edit = CreateWindowExW (0, u"EDIT", u"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
	SendMessageW (edit, WM_PASTE, 0, 0);
	char16_t text[32] = {};
	GetWindowTextW (edit, text, 32);
	DestroyWindow (edit);
	EXPECT_EQ (std::u16string (text), u"narrow") << "CF_TEXT when there is no CF_UNICODETEXT";
}

TEST_F (OleClipboard, AnotherProcessReadsTheStoredFormatsAndWritesItsOwn)
{
	auto* data = new FixedData ({{CF_UNICODETEXT, wideBytes (u"Grüße")}, {0xC123, {1, 2, 3}}});
	ASSERT_EQ (OleSetClipboard (data), S_OK);
	data->Release ();
	selfprocess::Outcome reader = child ("read");
	ASSERT_EQ (reader.exitCode, 0);
	ASSERT_EQ (reader.lines.size (), 2u);
	// 13 is CF_UNICODETEXT and 49443 is 0xC123, in the order in which the object listed them.
	EXPECT_EQ (reader.lines[0], "same 13 49443");
	EXPECT_EQ (reader.lines[1], "Grüße");

	// The child has exited when this returns, so the text read next can no longer come from a live
	// object of that process.
	ASSERT_EQ (child ("write").exitCode, 0);
	IDataObject* theirs = current ();
	EXPECT_NE (theirs, data);
	EXPECT_EQ (wideOf (bytesOf (theirs, CF_UNICODETEXT)), u"from the second process") << "it outlives its process";
	theirs->Release ();
}

TEST_F (OleClipboard, WithoutOleTheClipboardIsRefused)
{
	// Takes back the OleInitialize of SetUp. It is called again below because TearDown ends with
	// an OleUninitialize of its own.
	OleUninitialize ();
	auto* data = new FixedData ({{CF_UNICODETEXT, wideBytes (u"x")}});
	EXPECT_EQ (OleSetClipboard (data), CO_E_NOTINITIALIZED);
	EXPECT_EQ (data->references, 1);
	// Starts out non-null so that the check below proves the failing call cleared it.
	IDataObject* got = data;
	EXPECT_EQ (OleGetClipboard (&got), CO_E_NOTINITIALIZED);
	EXPECT_EQ (got, nullptr);
	data->Release ();
	ASSERT_GE (OleInitialize (nullptr), 0);

	// No folder can be made under /proc, so the clipboard cannot be opened. The test's own folder
	// is set again afterwards, because TearDown empties the clipboard there.
	winposix::testing::useRuntimeFolder ("/proc/no such folder");
	EXPECT_EQ (OleGetClipboard (&got), CLIPBRD_E_CANT_OPEN);
	winposix::testing::useRuntimeFolder (base.c_str ());
}
