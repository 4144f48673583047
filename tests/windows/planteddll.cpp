// A DLL planted beside the program under the name of a system DLL (the
// end-to-end test's): each function it exports does nothing, and its loading
// leaves "<its own path>.loaded" beside it.

#include <windows.h>

#include <cwchar>

extern "C" int plantedFunction ()
{
	return 0;
}

extern "C" BOOL WINAPI DllMain (HINSTANCE self, DWORD reason, LPVOID)
{
	if (reason != DLL_PROCESS_ATTACH)
		return TRUE;
	wchar_t path[MAX_PATH + 16] = {};
	DWORD length = GetModuleFileNameW (self, path, MAX_PATH);
	if (length == 0 || length >= MAX_PATH)
		return TRUE;
	std::wcscpy (path + length, L".loaded");
	HANDLE mark = CreateFileW (path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (mark != INVALID_HANDLE_VALUE)
		CloseHandle (mark);
	return TRUE;
}
