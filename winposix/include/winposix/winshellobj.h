#pragma once
// Shell objects: the shell link object (IShellLinkW with IPersistFile), the
// only class CoCreateInstance makes, and the folder browser. A link file is
// the stand-in's own small text file, not the Windows binary form:
//   [winposix shell link]
//   Target=<target path>
// in UTF-8. The folder browser shows nothing: it answers what a test scripted
// (winposix/testing.h), lists the scripted items through its callback's
// folder filter, and cancels without a script.

#include "objidl.h"
#include "unknwn.h"
#include "winposix/winfile.h"
#include "winposix/wintypes.h"

#include <cstddef>

typedef const CLSID& REFCLSID;
typedef const OLECHAR* LPCOLESTR;
typedef size_t SIZE_T;

struct HWND__;
typedef HWND__* HWND;

// {00021401-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {000214F9-0000-0000-C000-000000000046}
inline constexpr IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000010C-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {0000010B-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#ifndef CLSCTX_INPROC_SERVER
#define CLSCTX_INPROC_SERVER 0x1
#endif
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17

#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG ((HRESULT) 0x80040154)
#endif
#ifndef CLASS_E_NOAGGREGATION
#define CLASS_E_NOAGGREGATION ((HRESULT) 0x80040110)
#endif

// Storage modes of IPersistFile::Load; the stand-in reads the file whatever
// the mode.
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L

// Makes an object of the class (only CLSID_ShellLink) with one reference;
// REGDB_E_CLASSNOTREG for other classes, E_NOINTERFACE when it lacks the
// interface. Aggregation is not offered. COM need not be initialised.
WINPOSIX_API HRESULT CoCreateInstance (REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

// Memory that the shell hands to the caller (item lists of the folder browser).
WINPOSIX_API LPVOID CoTaskMemAlloc (SIZE_T size);
WINPOSIX_API void CoTaskMemFree (LPVOID memory);

struct IPersist: IUnknown
{
	virtual HRESULT GetClassID (CLSID* clsid) = 0;
};

struct IPersistFile: IPersist
{
	// S_OK when changed since it was loaded or saved, else S_FALSE.
	virtual HRESULT IsDirty () = 0;
	// Reads the link file; it becomes the current file. A missing file answers
	// HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND), a file of another form E_FAIL.
	virtual HRESULT Load (LPCOLESTR fileName, DWORD mode) = 0;
	// Writes the link file (null: the current file); with remember it becomes
	// the current file. E_FAIL when it cannot be written.
	virtual HRESULT Save (LPCOLESTR fileName, BOOL remember) = 0;
	virtual HRESULT SaveCompleted (LPCOLESTR fileName) = 0;
	// A copy made with CoTaskMemAlloc; S_FALSE and null without a current file.
	virtual HRESULT GetCurFile (LPOLESTR* fileName) = 0;
};

// Resolve flags; the high word of the flags with SLR_NO_UI is a time-out in
// milliseconds, which the stand-in does not need.
#define SLR_NO_UI 0x0001
#define SLR_ANY_MATCH 0x0002
#define SLR_UPDATE 0x0004
#define SLR_NOUPDATE 0x0008
#define SLR_NOSEARCH 0x0010
#define SLR_NOTRACK 0x0020

// GetPath flags; the stand-in keeps one form of the path for all of them.
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004

struct IShellLinkW: IUnknown
{
	// The target (cut to size - 1 characters); S_FALSE and an empty text
	// without one. findData, when given, is cleared and gets the target's
	// attributes when the target exists.
	virtual HRESULT GetPath (LPWSTR path, int size, WIN32_FIND_DATAW* findData, DWORD flags) = 0;
	// S_OK when the target exists; HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND)
	// when it does not, E_FAIL without a target.
	virtual HRESULT Resolve (HWND owner, DWORD flags) = 0;
	virtual HRESULT SetPath (LPCWSTR path) = 0;
};

// The folder browser.
typedef struct _ITEMIDLIST ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef int (*BFFCALLBACK) (HWND window, UINT message, LPARAM lParam, LPARAM data);

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_NEWDIALOGSTYLE 0x0040
#define BIF_NONEWFOLDERBUTTON 0x0200
#define BIF_NOTRANSLATETARGETS 0x0400

// The callback's messages: the dialog is up, the selection changed (lParam
// the item list).
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
// Messages to the dialog: wParam TRUE and a path text in lParam select it.
#define BFFM_SETSELECTIONW (0x0400 + 103)

struct BROWSEINFOW
{
	HWND hwndOwner;
	PCIDLIST_ABSOLUTE pidlRoot;
	LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
	LPCWSTR lpszTitle;
	UINT ulFlags;
	BFFCALLBACK lpfn;  // BFFM_INITIALIZED, then BFFM_SELCHANGED for each scripted selection change
	LPARAM lParam;
	int iImage;
};
typedef BROWSEINFOW* LPBROWSEINFOW;

// The chosen folder's item list (free it with CoTaskMemFree), or null when
// cancelled.
WINPOSIX_API PIDLIST_ABSOLUTE SHBrowseForFolderW (LPBROWSEINFOW info);
// The item's file-system path into path (MAX_PATH characters); FALSE for null.
WINPOSIX_API BOOL SHGetPathFromIDListW (PCIDLIST_ABSOLUTE item, LPWSTR path);

// The browser's shell objects. The callback hears BFFM_IUNKNOWN with the
// dialog's object in lParam while the dialog opens (and null when it closes);
// that object answers IID_IFolderFilterSite, and a filter set there chooses
// the items the browser lists. Here a child item list holds the whole path of
// its item, as an absolute one does.
#define BFFM_IUNKNOWN 5
typedef const ITEMIDLIST* PCUITEMID_CHILD;

#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040

// A folder of the shell; the filter gets it with each item and only passes it on.
struct IShellFolder: IUnknown
{
};

typedef DWORD SICHINTF;
#define SICHINT_CANONICAL 0x10000000

typedef enum
{
	SIGDN_DESKTOPABSOLUTEPARSING = (int) 0x80028000,
	SIGDN_FILESYSPATH = (int) 0x80058000
} SIGDN;

// {43826D1E-E718-42EE-BC55-A1E261C37BFE}
inline constexpr IID IID_IShellItem = {0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};

struct IShellItem: IUnknown
{
	// The item's parsing name or path (free it with CoTaskMemFree);
	// SIGDN_FILESYSPATH fails with E_INVALIDARG for a virtual item.
	virtual HRESULT GetDisplayName (SIGDN form, LPWSTR* name) = 0;
	// S_OK and order 0 when both are the same item, else S_FALSE and the order.
	virtual HRESULT Compare (IShellItem* other, SICHINTF hint, int* order) = 0;
};

// {C0A651F5-B48B-11D2-B5ED-006097C686F6}
inline constexpr IID IID_IFolderFilterSite = {0xC0A651F5, 0xB48B, 0x11D2, {0xB5, 0xED, 0x00, 0x60, 0x97, 0xC6, 0x86, 0xF6}};
// {9CC22886-DC8E-11D2-B1D0-00C04F8EEB3E}
inline constexpr IID IID_IFolderFilter = {0x9CC22886, 0xDC8E, 0x11D2, {0xB1, 0xD0, 0x00, 0xC0, 0x4F, 0x8E, 0xEB, 0x3E}};

struct IFolderFilterSite: IUnknown
{
	// The site keeps the filter (an IFolderFilter) with a reference of its own.
	virtual HRESULT SetFilter (IUnknown* filter) = 0;
};

struct IFolderFilter: IUnknown
{
	// S_OK lists the item, S_FALSE leaves it out.
	virtual HRESULT ShouldShow (IShellFolder* folder, PCIDLIST_ABSOLUTE folderItem, PCUITEMID_CHILD item) = 0;
	// The SHCONTF_ kinds of item to list in the folder.
	virtual HRESULT GetEnumFlags (IShellFolder* folder, PCIDLIST_ABSOLUTE folderItem, HWND* window, DWORD* flags) = 0;
};

// A shell item for the item list, or for the child of a folder.
WINPOSIX_API HRESULT SHCreateItemFromIDList (PCIDLIST_ABSOLUTE item, REFIID iid, void** object);
WINPOSIX_API HRESULT SHCreateItemWithParent (PCIDLIST_ABSOLUTE parent, IShellFolder* parentFolder, PCUITEMID_CHILD child,
                                             REFIID iid, void** object);

// ---- Shell icons ----

#include "winposix/windef.h"
#include "winposix/winthread.h"

// The shell's allocator: memory of CoTaskMemAlloc.
struct IMalloc: IUnknown
{
	virtual LPVOID Alloc (SIZE_T size) = 0;
	virtual LPVOID Realloc (LPVOID memory, SIZE_T size) = 0;
	virtual void Free (LPVOID memory) = 0;
	// (SIZE_T) -1: not known.
	virtual SIZE_T GetSize (LPVOID memory) = 0;
	// -1: not known.
	virtual int DidAlloc (LPVOID memory) = 0;
	virtual void HeapMinimize () = 0;
};
typedef IMalloc* LPMALLOC;

// {00000002-0000-0000-C000-000000000046}
inline constexpr IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The one allocator, with a reference for the caller.
WINPOSIX_API HRESULT SHGetMalloc (LPMALLOC* allocator);
// The special folder's item list (free it with the allocator). CSIDL_DESKTOP,
// CSIDL_DRIVES, CSIDL_NETWORK and CSIDL_BITBUCKET are virtual items, without a file-system
// path for SHGetPathFromIDListW; other numbers give their folder as
// SHGetFolderPathW does. E_INVALIDARG for numbers without one.
WINPOSIX_API HRESULT SHGetSpecialFolderLocation (HWND owner, int folder, PIDLIST_ABSOLUTE* item);

#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_ICON 0x000000100

struct SHFILEINFOW
{
	HICON hIcon;
	int iIcon;
	DWORD dwAttributes;
	WCHAR szDisplayName[MAX_PATH];
	WCHAR szTypeName[80];
};

// With SHGFI_ICON: a new icon (the caller destroys it) of 32 x 32 pixels, or
// 16 x 16 with SHGFI_SMALLICON, into info->hIcon, and nonzero. path is an item
// list with SHGFI_PIDL; without SHGFI_USEFILEATTRIBUTES the file must exist,
// with it only the name and attributes count. 0 when nothing was found.
// Flags other than those above are ignored.
WINPOSIX_API DWORD_PTR SHGetFileInfoW (LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);
// ---- End of shell icons ----
