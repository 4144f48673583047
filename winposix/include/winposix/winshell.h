#pragma once
// Shell services (shell32, shlwapi): special folders, opening documents and
// web addresses, file operations, and the few text and path helpers the
// system calls. Nothing here shows a window: where Windows would ask the user,
// the stand-in goes on as if confirmed.

#include "winposix/winmodule.h"
#include "winposix/wintypes.h"

// The window handle as the window system declares it.
struct HWND__;
typedef HWND__* HWND;

#ifndef HRESULT_FROM_WIN32
#define HRESULT_FROM_WIN32(error) \
	((HRESULT) (error) <= 0 ? (HRESULT) (error) : (HRESULT) ((((DWORD) (error)) & 0x0000FFFF) | 0x80070000))
#endif

// Special folders. The XDG folders stand for the Windows ones, shown on drive Z:
//   CSIDL_APPDATA                    $XDG_CONFIG_HOME (~/.config)
//   CSIDL_LOCAL_APPDATA              $XDG_DATA_HOME (~/.local/share)
//   CSIDL_PERSONAL, CSIDL_MYMUSIC,   the xdg-user-dirs folders DOCUMENTS, MUSIC
//   CSIDL_DESKTOP(DIRECTORY)         and DESKTOP (~/Documents, ~/Music, ~/Desktop)
//   CSIDL_COMMON_APPDATA             the first of $XDG_CONFIG_DIRS (/etc/xdg)
//   CSIDL_PROGRAM_FILES(_COMMON)     /opt
// Under a test's private root R the user's home is R, the XDG variables are
// not read and the shared folders are R/etc/xdg and R/opt.
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_BITBUCKET 0x000a
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Writes the folder (at most MAX_PATH characters with the terminator) and
// answers TRUE when it exists or, with create, could be made. Folders without
// a place on disk (CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_BITBUCKET) and unknown numbers fail.
WINPOSIX_API BOOL SHGetSpecialFolderPathW (HWND owner, LPWSTR path, int folder, BOOL create);
// S_OK with the folder in path; CSIDL_FLAG_CREATE makes a missing folder and
// CSIDL_FLAG_DONT_VERIFY answers it unchecked. A missing folder answers
// HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND), an unknown number E_INVALIDARG.
WINPOSIX_API HRESULT SHGetFolderPathW (HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// Show commands; there are no windows to show, so they are accepted and ignored.
#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#endif

// Failure answers of ShellExecuteW and FindExecutableW (success is above 32).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// With the verb "open" (or none): an http or https address goes to each
// program of $BROWSER in turn (a colon-separated list; "%s" in an entry stands
// for the address, else the address is added as the last argument), then to
// xdg-open; a file:/// address naming a Z: path goes the same way with the
// host path; other addresses and documents go to xdg-open. A program file is
// started itself with parameters split as a Windows command line. "explorer.exe"
// with "/select,<path>" opens the folder that holds path. Programs start
// through posix_spawn with an argument vector, never through a shell, in a
// session of their own; the call does not wait for them. Answers a value
// above 32 when the program started; SE_ERR_FNF or SE_ERR_PNF for a missing
// file, SE_ERR_NOASSOC when no program could be started or the verb is not "open".
WINPOSIX_API HINSTANCE ShellExecuteW (HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                      LPCWSTR directory, INT show);
// The program that opens file (MAX_PATH characters are written to result): the
// file itself when it is a program; for .htm and .html files the first program
// of $BROWSER found on $PATH; else xdg-open. SE_ERR_FNF for a missing file,
// SE_ERR_NOASSOC (result empty) when there is no such program.
WINPOSIX_API HINSTANCE FindExecutableW (LPCWSTR file, LPCWSTR directory, LPWSTR result);

// File operations. pFrom and pTo are lists of paths, each terminated by a zero
// and the list by a second one; the last component of a source may hold the
// wildcards * and ?. Every source must exist before anything is done; then the
// items are worked in order and the first failure stops the operation
// (fAnyOperationsAborted becomes TRUE), what was done staying done.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

// FOF_ALLOWUNDO makes a deletion move the items to the user's trash (the XDG
// trash, $XDG_DATA_HOME/Trash). FOF_FILESONLY keeps wildcards to files.
// FOF_RENAMEONCOLLISION, FOF_WANTMAPPINGHANDLE and FOF_NORECURSION are not
// offered (ERROR_INVALID_PARAMETER); the other flags only concern dialogs.
#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000

typedef WORD FILEOP_FLAGS;

// Answers of SHFileOperationW besides 0 and Win32 error codes.
#define DE_SAMEFILE 0x71
#define DE_DIFFDIR 0x73
#define DE_ROOTDIR 0x74
#define DE_DESTSUBTREE 0x76
#define DE_FLDDESTISFILE 0x7E
#define DE_FILEDESTISFLD 0x80

struct SHFILEOPSTRUCTW
{
	HWND hwnd;
	UINT wFunc;
	LPCWSTR pFrom;
	LPCWSTR pTo;
	FILEOP_FLAGS fFlags;
	BOOL fAnyOperationsAborted;
	LPVOID hNameMappings;
	LPCWSTR lpszProgressTitle;
};
typedef SHFILEOPSTRUCTW* LPSHFILEOPSTRUCTW;

// FO_DELETE removes files and folder trees. FO_COPY and FO_MOVE take one
// destination folder (made when missing), or one destination per source with
// FOF_MULTIDESTFILES; a single source with a destination that does not exist
// takes that name. Folders merge into existing ones, files replace existing
// ones. FO_RENAME gives one item a new path in the same folder. Answers 0 on success.
WINPOSIX_API int SHFileOperationW (LPSHFILEOPSTRUCTW operation);

// shlwapi.
// The first occurrence of find in text without regard to case, or null.
WINPOSIX_API LPWSTR StrStrIW (LPCWSTR text, LPCWSTR find);
// Compares without regard to case: below, equal to or above 0.
WINPOSIX_API int StrCmpIW (LPCWSTR a, LPCWSTR b);
// Cuts a path down to its root ("Z:\home\me" to "Z:\", "\\server\share\x" to
// "\\server\share"); FALSE when the path has no root.
WINPOSIX_API BOOL PathStripToRootW (LPWSTR path);
