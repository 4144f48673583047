#pragma once
// The process's standard handles and the console functions.
//
// Standard output and input that are a terminal get a screen buffer of the
// terminal's size: the stand-in keeps its cells and cursor and repaints changed
// cells on the terminal with ANSI sequences. A pipe or file takes plain UTF-8
// text through WriteConsoleW and has no screen buffer (the buffer functions
// fail). Tests install an emulated console (winposix/testing.h).

#include "winposix/windef.h"
#include "winposix/winhandle.h"

#define STD_INPUT_HANDLE ((DWORD) -10)
#define STD_OUTPUT_HANDLE ((DWORD) -11)
#define STD_ERROR_HANDLE ((DWORD) -12)

#define FOREGROUND_BLUE 0x0001
#define FOREGROUND_GREEN 0x0002
#define FOREGROUND_RED 0x0004
#define FOREGROUND_INTENSITY 0x0008
#define BACKGROUND_BLUE 0x0010
#define BACKGROUND_GREEN 0x0020
#define BACKGROUND_RED 0x0040
#define BACKGROUND_INTENSITY 0x0080

struct COORD
{
	SHORT X;
	SHORT Y;
};

struct SMALL_RECT
{
	SHORT Left;
	SHORT Top;
	SHORT Right;
	SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO
{
	COORD dwSize;
	COORD dwCursorPosition;
	WORD wAttributes;
	SMALL_RECT srWindow;
	COORD dwMaximumWindowSize;
};
typedef CONSOLE_SCREEN_BUFFER_INFO* PCONSOLE_SCREEN_BUFFER_INFO;

struct CONSOLE_CURSOR_INFO
{
	DWORD dwSize;  // percent of the cell, 1..100
	BOOL bVisible;
};
typedef CONSOLE_CURSOR_INFO* PCONSOLE_CURSOR_INFO;

// The same handle for every call; null when the process has no such stream.
WINPOSIX_API HANDLE GetStdHandle (DWORD which);

#define ATTACH_PARENT_PROCESS ((DWORD) -1)
// A process here always has the streams it was started with and no console of
// its parent to attach to: fails with ERROR_INVALID_HANDLE.
WINPOSIX_API BOOL AttachConsole (DWORD process);

// Line feed moves to the start of the next line, carriage return to the start
// of this one; text wraps at the right edge and the buffer scrolls at the bottom.
WINPOSIX_API BOOL WriteConsoleW (HANDLE output, const void* text, DWORD count, LPDWORD written, LPVOID reserved);
// Line input as the console delivers it: a line ends with carriage return and
// line feed.
WINPOSIX_API BOOL ReadConsoleW (HANDLE input, LPVOID buffer, DWORD count, LPDWORD read, LPVOID control);
WINPOSIX_API BOOL GetConsoleScreenBufferInfo (HANDLE output, PCONSOLE_SCREEN_BUFFER_INFO info);
WINPOSIX_API BOOL SetConsoleCursorPosition (HANDLE output, COORD position);
WINPOSIX_API BOOL GetConsoleCursorInfo (HANDLE output, PCONSOLE_CURSOR_INFO info);
WINPOSIX_API BOOL SetConsoleCursorInfo (HANDLE output, const CONSOLE_CURSOR_INFO* info);
// Row by row from the start cell, stopping at the end of the buffer.
WINPOSIX_API BOOL FillConsoleOutputAttribute (HANDLE output, WORD attribute, DWORD length, COORD start, LPDWORD written);
WINPOSIX_API BOOL FillConsoleOutputCharacterW (HANDLE output, WCHAR c, DWORD length, COORD start, LPDWORD written);
WINPOSIX_API BOOL SetConsoleTextAttribute (HANDLE output, WORD attribute);
