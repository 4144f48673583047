#pragma once
// Files and folders. The POSIX tree is drive Z: (Z:\home\me\a.wav is
// /home/me/a.wav); paths without a drive are relative to the current folder,
// either slash separates, and a name that does not exist as written is looked
// up without regard to case, one component at a time. File handles are kernel
// handles (CloseHandle); share modes hold between the handles of this process.
//
// A name on Z: is a POSIX file name. Every name POSIX takes is taken, with
// any of ? * : " < > | or a control character in it; only a component over
// NAME_MAX bytes is refused (ERROR_INVALID_NAME). The ':' after a drive letter
// at the start of a text keeps its meaning and either slash separates, so a
// POSIX name holding a backslash cannot be written. Any other ':' is part of
// the name, not a stream: Z:\m\a:b.wav is the file /m/a:b.wav, while the text
// "a:b.wav" alone names b.wav on drive A:. In the last component of
// FindFirstFileW's pattern * and ? stay wildcards (the pattern "Why?.wav"
// finds the file "Why?.wav", and "Whyz.wav" too). Test drives stand for
// Windows volumes and keep Windows' rules for names.

#include "winposix/wintypes.h"

#include <cstdarg>

// Error codes of the file services (the common ones are in wintypes.h).
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_NOT_LOCKED 158L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILE_TOO_LARGE 223L
#define ERROR_DIRECTORY 267L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_UNABLE_TO_REMOVE_REPLACED 1175L
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT 1176L
#define ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 1177L
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#define ERROR_FILE_READ_ONLY 6009L

#define MAX_PATH 260

// LARGE_INTEGER comes from the clock header.
#include "winposix/wintime.h"

#ifndef WINPOSIX_FILETIME_DEFINED
#define WINPOSIX_FILETIME_DEFINED
// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME
{
	DWORD dwLowDateTime;
	DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;
#endif

// Security attributes (winsecurity.h): CreateFileW gives a file it creates the
// permissions of their descriptor; the other calls ignore them.
struct _SECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
// Only Offset and OffsetHigh are read (the range of LockFileEx).
struct OVERLAPPED
{
	ULONG_PTR Internal;
	ULONG_PTR InternalHigh;
	union
	{
		struct
		{
			DWORD Offset;
			DWORD OffsetHigh;
		};
		LPVOID Pointer;
	};
	HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;
typedef HANDLE HLOCAL;

// Access rights.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL
#define DELETE 0x00010000UL
#define FILE_READ_ATTRIBUTES 0x00000080UL
#define FILE_WRITE_ATTRIBUTES 0x00000100UL
#define FILE_GENERIC_READ 0x00120089UL

// Share modes.
#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define FILE_SHARE_DELETE 0x00000004UL

// Creation dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// File attributes.
#define FILE_ATTRIBUTE_READONLY 0x00000001UL
#define FILE_ATTRIBUTE_HIDDEN 0x00000002UL
#define FILE_ATTRIBUTE_SYSTEM 0x00000004UL
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020UL
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100UL
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400UL
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800UL
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000UL
#define INVALID_FILE_ATTRIBUTES ((DWORD) -1)

// Compression formats (FSCTL_SET_COMPRESSION, winioctl.h).
#define COMPRESSION_FORMAT_NONE 0
#define COMPRESSION_FORMAT_DEFAULT 1
#define COMPRESSION_FORMAT_LZNT1 2

// Flags of CreateFileW.
#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_NO_BUFFERING 0x20000000UL
#define FILE_FLAG_RANDOM_ACCESS 0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000UL

// Move methods.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD) -1)
#define INVALID_FILE_SIZE ((DWORD) 0xFFFFFFFF)

#define MOVEFILE_REPLACE_EXISTING 0x00000001UL
#define MOVEFILE_WRITE_THROUGH 0x00000008UL

#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002UL

#define FILE_NAME_NORMALIZED 0x0UL
#define VOLUME_NAME_DOS 0x0UL

// A file made with FILE_ATTRIBUTE_ENCRYPTED is marked encrypted (see
// SetFileAttributesW); the other attributes given are not kept but for
// FILE_ATTRIBUTE_READONLY.
WINPOSIX_API HANDLE CreateFileW (LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
// A read at the end of the file succeeds with 0 bytes. Overlapped transfers are
// not offered (a non-null OVERLAPPED fails with ERROR_INVALID_PARAMETER).
WINPOSIX_API BOOL ReadFile (HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
WINPOSIX_API BOOL WriteFile (HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
// On failure answers INVALID_SET_FILE_POINTER, sets *distanceHigh (when given)
// to all ones and a non-zero last error; the file pointer stays. On success the
// last error is NO_ERROR, so a position whose low half is all ones can be told
// from a failure.
WINPOSIX_API DWORD SetFilePointer (HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
WINPOSIX_API BOOL SetFilePointerEx (HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
WINPOSIX_API BOOL SetEndOfFile (HANDLE file);
// Answers the low half; INVALID_FILE_SIZE with a non-zero last error on failure
// (NO_ERROR on success).
WINPOSIX_API DWORD GetFileSize (HANDLE file, LPDWORD sizeHigh);
WINPOSIX_API BOOL GetFileSizeEx (HANDLE file, PLARGE_INTEGER size);
WINPOSIX_API BOOL FlushFileBuffers (HANDLE file);
WINPOSIX_API BOOL GetFileTime (HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// The creation time cannot be set on POSIX and is ignored.
WINPOSIX_API BOOL SetFileTime (HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                               const FILETIME* lastWrite);

// What a handle knows of its file. The volume serial number is the number
// of the device that holds it (files of several mounts share drive Z:), and
// the file index its inode: together they tell one file from another,
// whatever names it has.
struct BY_HANDLE_FILE_INFORMATION
{
	DWORD dwFileAttributes;
	FILETIME ftCreationTime;
	FILETIME ftLastAccessTime;
	FILETIME ftLastWriteTime;
	DWORD dwVolumeSerialNumber;
	DWORD nFileSizeHigh;
	DWORD nFileSizeLow;
	DWORD nNumberOfLinks;
	DWORD nFileIndexHigh;
	DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;
WINPOSIX_API BOOL GetFileInformationByHandle (HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

// More of what a handle knows, by class. Only FileBasicInfo is answered
// (others fail with ERROR_INVALID_PARAMETER): the times in FILETIME units,
// ChangeTime being the last change of the file's data or metadata (its
// inode's), which no program sets, and the attributes.
typedef enum _FILE_INFO_BY_HANDLE_CLASS
{
	FileBasicInfo = 0
} FILE_INFO_BY_HANDLE_CLASS;
typedef struct _FILE_BASIC_INFO
{
	LARGE_INTEGER CreationTime;
	LARGE_INTEGER LastAccessTime;
	LARGE_INTEGER LastWriteTime;
	LARGE_INTEGER ChangeTime;
	DWORD FileAttributes;
} FILE_BASIC_INFO, *PFILE_BASIC_INFO;
WINPOSIX_API BOOL GetFileInformationByHandleEx (HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                                DWORD size);

// What a file handle leads to: FILE_TYPE_DISK for a file or folder,
// FILE_TYPE_PIPE for a FIFO or socket, FILE_TYPE_CHAR for a character
// device; FILE_TYPE_UNKNOWN with a last error for a handle that is no file.
// A FIFO or device opened without data access (neither GENERIC_READ nor
// GENERIC_WRITE) is not waited on, as a POSIX open of a FIFO would be.
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
WINPOSIX_API DWORD GetFileType (HANDLE file);

// Byte-range locks between handles, in this process and across processes:
// a handle opened for reading or writing takes a shared or an exclusive lock
// of a range, which may lie past the end of the file; the lock goes with
// UnlockFileEx, the handle's close or the process's end. The locks are the
// file's own (open-file-description locks): no folder of lock files is made
// or needed, and they hold for every process that opens the file. Unlike
// Windows, a lock keeps no other handle from reading or writing the range, a
// zero-length range locks nothing, unlocking a range that was not locked
// succeeds, and an exclusive lock needs a file this user may write (a
// read-only file's exclusive lock fails with ERROR_ACCESS_DENIED, through any
// handle). Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the range.
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001UL
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002UL
WINPOSIX_API BOOL LockFileEx (HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                              LPOVERLAPPED overlapped);
WINPOSIX_API BOOL UnlockFileEx (HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                                LPOVERLAPPED overlapped);

// Read-only is the owner's missing write permission; hidden is a leading dot.
// A symbolic link shows as what it leads to, with FILE_ATTRIBUTE_REPARSE_POINT
// added (also in folder listings, where a link that leads nowhere is a file).
WINPOSIX_API DWORD GetFileAttributesW (LPCWSTR name);
// FILE_ATTRIBUTE_READONLY has an effect on files; FILE_ATTRIBUTE_HIDDEN and
// FILE_ATTRIBUTE_SYSTEM are kept by the process for files and folders alike
// (a leading dot stays hidden); other bits are accepted. Encryption and
// compression are neither given nor taken here: a file is encrypted when
// CreateFileW makes it with FILE_ATTRIBUTE_ENCRYPTED, and compressed by
// DeviceIoControl's FSCTL_SET_COMPRESSION. The process keeps both as marks,
// as it keeps hidden and system; the stand-in encrypts and compresses nothing.
WINPOSIX_API BOOL SetFileAttributesW (LPCWSTR name, DWORD attributes);
WINPOSIX_API BOOL DeleteFileW (LPCWSTR name);
WINPOSIX_API BOOL MoveFileW (LPCWSTR existing, LPCWSTR target);
// With MOVEFILE_WRITE_THROUGH the folder is flushed after the move, and a
// failed flush fails the call (the file has moved all the same).
WINPOSIX_API BOOL MoveFileExW (LPCWSTR existing, LPCWSTR target, DWORD flags);
// The replacement takes the replaced file's name in one step and keeps what
// the replaced file had: its permissions (mode), owner where the process may
// give it, hidden and system marks, encryption and compression (the
// replacement's own stay); the folder is flushed after, and a failed flush
// fails the call. A replaced file that is read-only or open
// without FILE_SHARE_DELETE fails with ERROR_UNABLE_TO_REMOVE_REPLACED, both
// files as they were. With a backup name the replaced file is first renamed
// to it (a file under that name is replaced), and keeps its marks there.
// A replace that stops after the replaced file left its name leaves the
// replacement under its own name: without a backup name the replaced file is
// gone (ERROR_UNABLE_TO_MOVE_REPLACEMENT), with one it is under that name
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2).
WINPOSIX_API BOOL ReplaceFileW (LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                                LPVOID reserved);
// The full path of the file an open handle reaches, links followed, as
// "\\?\Z:\..."; the length without the terminator, or the size needed
// with it when the buffer is short; 0 on failure.
WINPOSIX_API DWORD GetFinalPathNameByHandleW (HANDLE file, LPWSTR buffer, DWORD size, DWORD flags);
WINPOSIX_API BOOL CreateDirectoryW (LPCWSTR name, LPSECURITY_ATTRIBUTES security);
// A symbolic link to a folder is removed itself; what it leads to stays.
WINPOSIX_API BOOL RemoveDirectoryW (LPCWSTR name);

struct WIN32_FIND_DATAW
{
	DWORD dwFileAttributes;
	FILETIME ftCreationTime;
	FILETIME ftLastAccessTime;
	FILETIME ftLastWriteTime;
	DWORD nFileSizeHigh;
	DWORD nFileSizeLow;
	DWORD dwReserved0;
	DWORD dwReserved1;
	WCHAR cFileName[MAX_PATH];
	WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

// The last component may hold the wildcards * and ?; names match without
// regard to case and come sorted that way, "." and ".." first (not in Z:\).
// The listing is taken when the search starts.
WINPOSIX_API HANDLE FindFirstFileW (LPCWSTR pattern, LPWIN32_FIND_DATAW data);
WINPOSIX_API BOOL FindNextFileW (HANDLE search, LPWIN32_FIND_DATAW data);
WINPOSIX_API BOOL FindClose (HANDLE search);

// Lexical, as on Windows: nothing is looked up on disk.
WINPOSIX_API DWORD GetFullPathNameW (LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart);
WINPOSIX_API DWORD GetCurrentDirectoryW (DWORD size, LPWSTR buffer);
WINPOSIX_API BOOL SetCurrentDirectoryW (LPCWSTR name);
// $TMPDIR or /tmp, with a trailing backslash.
WINPOSIX_API DWORD GetTempPathW (DWORD size, LPWSTR buffer);
// The folder of the system's shared libraries, /usr/lib, without a trailing
// backslash; the length written, or the size needed when the buffer is short.
WINPOSIX_API UINT GetSystemDirectoryW (LPWSTR buffer, UINT size);

// Any folder of the volume may be given, not only its root; null asks for the
// current folder's volume.
WINPOSIX_API BOOL GetDiskFreeSpaceW (LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                     LPDWORD freeClusters, LPDWORD totalClusters);

// Message texts of the error codes above and in wintypes.h, in English.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100UL
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200UL
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000UL
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFUL
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((((WORD) (sub)) << 10) | (WORD) (primary))

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is an LPWSTR* that receives a text
// the caller frees with LocalFree.
WINPOSIX_API DWORD FormatMessageW (DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                                   DWORD size, va_list* arguments);
WINPOSIX_API HLOCAL LocalFree (HLOCAL memory);
