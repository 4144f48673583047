// "ntdll.dll": the message texts of status codes, read through FormatMessageA.

#include "windows.h"

#include "module.h"

#include <cstring>

namespace {

struct StatusText
{
	DWORD code;
	const char* text;
};

// Status codes a program may end with that have no name of their own in
// exception reports; the stand-in speaks English only.
const StatusText kStatusTexts[] = {
	{0xC0000017, "There is not enough memory to finish the operation."},
	{0xC000013A, "The program was ended with Ctrl+C."},
	{0xC0000135, "A library that the program needs could not be found."},
	{0xC0000142, "A library that the program needs could not be started."},
	{0xC0000374, "The program's heap is damaged."},
	{0xC0000409, "The program wrote past the end of a buffer on its stack."},
	{0xC0000420, "An assertion in the program failed."},
};

// FormatMessageA is linked directly by whoever reads these texts, so the
// module is in the table whenever it can be asked for.
[[maybe_unused]] const bool kModuleAdded = [] {
	winposix::addModule ("ntdll.dll", true, {});
	return true;
}();

} // namespace

DWORD FormatMessageA (DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*)
{
	if (!(flags & FORMAT_MESSAGE_FROM_HMODULE) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !buffer || !source ||
	    source != GetModuleHandleA ("ntdll.dll"))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	const char* text = nullptr;
	for (const StatusText& entry : kStatusTexts)
		if (entry.code == messageId)
			text = entry.text;
	if (!text)
	{
		SetLastError (ERROR_MR_MID_NOT_FOUND);
		return 0;
	}
	bool lineBreak = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK;
	size_t length = strlen (text) + (lineBreak ? 2 : 0);
	if (size < length + 1)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	memcpy (buffer, text, strlen (text));
	if (lineBreak)
		memcpy (buffer + strlen (text), "\r\n", 2);
	buffer[length] = 0;
	return static_cast<DWORD> (length);
}
