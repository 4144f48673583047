#pragma once
// Data transfer: movable global memory, clipboard formats, OLE data objects
// (IDataObject, IEnumFORMATETC, FORMATETC, STGMEDIUM), the OLE clipboard and
// dropped-file lists (DROPFILES, DragQueryFileW).
//
// The clipboard is one per user, shared by the user's processes: it lives in
// the runtime folder where they meet (see winposix/winatom.h). OleSetClipboard
// renders every format the data object offers in HGLOBAL form into it at once;
// the process that set it gets the very object back from OleGetClipboard as
// long as nobody changed the clipboard since, every other process one data
// object over the stored formats, the same one until the clipboard changes.
// The edit controls cut, copy and paste through the same clipboard
// (CF_UNICODETEXT, with CF_TEXT beside it).

#include "unknwn.h"
#include "winposix/wingeom.h"
#include "winposix/wintypes.h"

#ifndef WINPOSIX_HGLOBAL_DEFINED
#define WINPOSIX_HGLOBAL_DEFINED
typedef HANDLE HGLOBAL;
#endif
typedef size_t SIZE_T;
typedef WORD CLIPFORMAT;

// ---- Global memory -------------------------------------------------------------------------------------

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

// A fixed block's handle is its address; a movable one's is a handle that
// GlobalLock turns into the address, counting the locks. A movable block of
// size 0 has no memory: GlobalLock answers null. GlobalSize is the size asked
// for (0 with ERROR_INVALID_HANDLE for an unknown handle).
WINPOSIX_API HGLOBAL GlobalAlloc (UINT flags, SIZE_T bytes);
WINPOSIX_API LPVOID GlobalLock (HGLOBAL memory);
// TRUE while the block stays locked; FALSE when the last lock went (last
// error 0) or it was not locked (ERROR_NOT_LOCKED).
WINPOSIX_API BOOL GlobalUnlock (HGLOBAL memory);
WINPOSIX_API SIZE_T GlobalSize (HGLOBAL memory);
// Null when freed, the handle itself (ERROR_INVALID_HANDLE) when unknown.
WINPOSIX_API HGLOBAL GlobalFree (HGLOBAL memory);

// ---- Clipboard formats ---------------------------------------------------------------------------------

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15

// One number (0xC000 or more) per name, compared without regard to case, the
// same in all the user's processes; 0 with ERROR_INVALID_PARAMETER for a null
// or empty name or one longer than 255 characters, with ERROR_ACCESS_DENIED
// when the runtime folder cannot be reached.
WINPOSIX_API UINT RegisterClipboardFormatW (LPCWSTR name);

// ---- Data objects --------------------------------------------------------------------------------------

#define DVASPECT_CONTENT 1
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define DATADIR_GET 1
#define DATADIR_SET 2

#define E_UNEXPECTED ((HRESULT) 0x8000FFFF)
#define DV_E_FORMATETC ((HRESULT) 0x80040064)
#define DV_E_TYMED ((HRESULT) 0x80040069)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT) 0x80040003)
#define STG_E_UNKNOWN ((HRESULT) 0x800300FD)
#define CLIPBRD_E_CANT_OPEN ((HRESULT) 0x800401D0)
#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED ((HRESULT) 0x800401F0)
#endif

struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

struct FORMATETC
{
	CLIPFORMAT cfFormat;
	DVTARGETDEVICE* ptd;
	DWORD dwAspect;
	LONG lindex;
	DWORD tymed;
};
typedef FORMATETC* LPFORMATETC;

// Only HGLOBAL media are carried. With pUnkForRelease set, releasing the
// medium releases that object instead of freeing the handle.
struct STGMEDIUM
{
	DWORD tymed;
	union
	{
		HGLOBAL hGlobal;
	};
	IUnknown* pUnkForRelease;
};
typedef STGMEDIUM* LPSTGMEDIUM;

// Frees the medium's memory (or releases its pUnkForRelease) and clears it.
WINPOSIX_API void ReleaseStgMedium (STGMEDIUM* medium);

// {00000103-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumFORMATETC = {0x00000103, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000010E-0000-0000-C000-000000000046}
inline constexpr IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IEnumFORMATETC: IUnknown
{
	// S_FALSE when fewer than count were left.
	virtual HRESULT Next (ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
	virtual HRESULT Skip (ULONG count) = 0;
	virtual HRESULT Reset () = 0;
	virtual HRESULT Clone (IEnumFORMATETC** copy) = 0;
};

struct IDataObject: IUnknown
{
	virtual HRESULT GetData (FORMATETC* format, STGMEDIUM* medium) = 0;
	virtual HRESULT GetDataHere (FORMATETC* format, STGMEDIUM* medium) = 0;
	virtual HRESULT QueryGetData (FORMATETC* format) = 0;
	virtual HRESULT GetCanonicalFormatEtc (FORMATETC* format, FORMATETC* canonical) = 0;
	virtual HRESULT SetData (FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
	virtual HRESULT EnumFormatEtc (DWORD direction, IEnumFORMATETC** formats) = 0;
	virtual HRESULT DAdvise (FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
	virtual HRESULT DUnadvise (DWORD connection) = 0;
	virtual HRESULT EnumDAdvise (IEnumSTATDATA** advises) = 0;
};
typedef IDataObject* LPDATAOBJECT;

// ---- The OLE clipboard (OLE must be initialised on the thread) ------------------------------------------

// The clipboard keeps a reference to the data object and takes its formats;
// null empties the clipboard. CLIPBRD_E_CANT_OPEN when the clipboard cannot be
// reached.
WINPOSIX_API HRESULT OleSetClipboard (IDataObject* data);
// The clipboard's data object with a reference for the caller (see above);
// an empty clipboard gives one without formats.
WINPOSIX_API HRESULT OleGetClipboard (IDataObject** data);
// S_OK while the object this process set is still the clipboard's, else
// S_FALSE (also for null). The owner asks this, not OleGetClipboard's object.
WINPOSIX_API HRESULT OleIsCurrentClipboard (IDataObject* data);
// The clipboard lets go of this process's data object and keeps its formats.
WINPOSIX_API HRESULT OleFlushClipboard ();

// ---- Dropped files -------------------------------------------------------------------------------------

struct HDROP__;
typedef HDROP__* HDROP;

// The head of a CF_HDROP block: the file list starts pFiles bytes from the
// block's start; each path ends with a zero, the list with one more.
struct DROPFILES
{
	DWORD pFiles;
	POINT pt;
	BOOL fNC;
	BOOL fWide;
};
static_assert (sizeof (DROPFILES) == 20, "other programs read the head at fixed offsets");

// Index 0xFFFFFFFF: the number of files. A null buffer: the length of the
// path at index, without its zero. Otherwise the path, cut to size - 1
// characters and a zero, answering the characters copied. 0 for a bad block
// or index. Nothing is read beyond the block.
WINPOSIX_API UINT DragQueryFileW (HDROP drop, UINT index, LPWSTR buffer, UINT size);
