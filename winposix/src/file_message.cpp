// Message texts of the system's error codes.

#include "windows.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns a system error code into English text for FormatMessageW and releases the buffers that
// call may allocate. Each table row pairs a code with a text that has no line break;
// FormatMessageW searches the rows, adds the break unless told not to, and widens the characters.
// A text it allocates comes from malloc and goes back through LocalFree, so the two must keep
// using the same allocator.
struct Message
{
	DWORD code;
	const char* text;
};

// The stand-in speaks English only; every language gets these texts.
const Message kMessages[] = {
	{ERROR_SUCCESS, "The operation succeeded."},
	{ERROR_INVALID_FUNCTION, "This function is not supported."},
	{ERROR_FILE_NOT_FOUND, "The file could not be found."},
	{ERROR_PATH_NOT_FOUND, "The path could not be found."},
	{ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
	{ERROR_ACCESS_DENIED, "Access was denied."},
	{ERROR_INVALID_HANDLE, "The handle is not valid."},
	{ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory for this operation."},
	{ERROR_NOT_SAME_DEVICE, "The file cannot be moved to another disk."},
	{ERROR_NO_MORE_FILES, "There are no more files."},
	{ERROR_NOT_READY, "The device is not ready."},
	{ERROR_WRITE_PROTECT, "The medium is write-protected."},
	{ERROR_WRITE_FAULT, "The device could not be written to."},
	{ERROR_READ_FAULT, "The device could not be read from."},
	{ERROR_GEN_FAILURE, "A device attached to the system is not working."},
	{ERROR_SHARING_VIOLATION, "The file is in use and cannot be accessed."},
	{ERROR_HANDLE_EOF, "The end of the file has been reached."},
	{ERROR_BAD_NETPATH, "The network path could not be found."},
	{ERROR_FILE_EXISTS, "The file exists."},
	{ERROR_INVALID_PARAMETER, "A parameter is not valid."},
	{ERROR_DISK_FULL, "There is not enough space on the disk."},
	{ERROR_INSUFFICIENT_BUFFER, "The buffer passed to the call is too small."},
	{ERROR_INVALID_NAME, "The file name, folder name or volume label is not valid."},
	{ERROR_NEGATIVE_SEEK, "The file pointer cannot be moved before the start of the file."},
	{ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
	{ERROR_BUSY, "The resource is in use."},
	{ERROR_ALREADY_EXISTS, "A file of that name already exists."},
	{ERROR_FILE_TOO_LARGE, "The file is too large for this system."},
	{ERROR_DIRECTORY, "The folder name is not valid."},
	{ERROR_MR_MID_NOT_FOUND, "There is no message text for this number."},
	{ERROR_INVALID_FLAGS, "The flags are not valid."},
	{ERROR_NO_UNICODE_TRANSLATION, "The text has no mapping in the target code page."},
	{ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved."},
	{ERROR_FILE_READ_ONLY, "The file is read-only."},
};

} // namespace

// Answers the number of characters written without the terminator, or 0 with the last error set.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really the address of a pointer that receives the
// new text, and size is not looked at.
DWORD FormatMessageW (DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*)
{
	// Only the system's table is offered; its texts hold no inserts.
	if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	const char* text = nullptr;
	for (const Message& message : kMessages)
		if (message.code == messageId)
			text = message.text;
	if (!text)
	{
		SetLastError (ERROR_MR_MID_NOT_FOUND);
		return 0;
	}
	// System texts end with a line break, unless the caller asks for none.
	bool lineBreak = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK;
	// "Access was denied." has 18 characters, so with the line break length is 20 and the caller's
	// buffer must hold at least 21.
	size_t length = strlen (text) + (lineBreak ? 2 : 0);

	WCHAR* out = buffer;
	if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
	{
		out = static_cast<WCHAR*> (malloc ((length + 1) * sizeof (WCHAR)));
		if (!out)
		{
			SetLastError (ERROR_NOT_ENOUGH_MEMORY);
			return 0;
		}
		*reinterpret_cast<LPWSTR*> (buffer) = out;
	}
	else if (size < length + 1)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	size_t i = 0;
	// Each byte becomes one WCHAR, which works while the table stays plain ASCII; a multi-byte
	// UTF-8 character would come out as several wrong ones.
	for (const char* c = text; *c; c++)
		out[i++] = static_cast<WCHAR> (*c);
	if (lineBreak)
	{
		out[i++] = u'\r';
		out[i++] = u'\n';
	}
	out[i] = 0;
	return static_cast<DWORD> (length);
}

// Null is fine, since free ignores it. A null answer means success, as on Windows.
HLOCAL LocalFree (HLOCAL memory)
{
	free (memory);
	return nullptr;
}
