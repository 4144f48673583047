#pragma once
// Keyboard and mouse: virtual keys, injected input (SendInput), key state, the
// US keyboard layout, the pointer position and mouse tracking.
//
// Input goes where the user's input would: mouse messages to the window under
// the pointer (or the capture), keys to the focus window of the foreground
// thread (or, without a focus, to its active window as WM_SYSKEYDOWN and
// WM_SYSKEYUP). Disabled windows get none. GetKeyState follows the messages a
// thread has taken from its queue; GetAsyncKeyState follows the input as it
// happens.

#include "winposix/winuser.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_SLEEP 0x5F
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_VOLUME_MUTE 0xAD
#define VK_VOLUME_DOWN 0xAE
#define VK_VOLUME_UP 0xAF
#define VK_MEDIA_NEXT_TRACK 0xB0
#define VK_MEDIA_PREV_TRACK 0xB1
#define VK_MEDIA_STOP 0xB2
#define VK_MEDIA_PLAY_PAUSE 0xB3
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2
#define VK_PACKET 0xE7

// Mouse message key flags (wParam of the mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040

#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short) HIWORD (w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD (w))
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002

// ---- Injected input ------------------------------------------------------------------

#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define INPUT_HARDWARE 2

#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_XDOWN 0x0080
#define MOUSEEVENTF_XUP 0x0100
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_HWHEEL 0x1000
#define MOUSEEVENTF_MOVE_NOCOALESCE 0x2000
#define MOUSEEVENTF_VIRTUALDESK 0x4000
#define MOUSEEVENTF_ABSOLUTE 0x8000

#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008

struct MOUSEINPUT
{
	LONG dx;
	LONG dy;
	DWORD mouseData;
	DWORD dwFlags;
	DWORD time;
	ULONG_PTR dwExtraInfo;
};

struct KEYBDINPUT
{
	WORD wVk;
	WORD wScan;
	DWORD dwFlags;
	DWORD time;
	ULONG_PTR dwExtraInfo;
};

struct HARDWAREINPUT
{
	DWORD uMsg;
	WORD wParamL;
	WORD wParamH;
};

struct INPUT
{
	DWORD type;
	union
	{
		MOUSEINPUT mi;
		KEYBDINPUT ki;
		HARDWAREINPUT hi;
	};
};
typedef INPUT* LPINPUT;

// Relative moves count in pixels; absolute ones map 0..65535 onto the screen.
// Mouse buttons follow the swap setting (SM_SWAPBUTTON). Answers how many
// inputs were taken (0 and ERROR_INVALID_PARAMETER for a wrong size).
WINPOSIX_API UINT SendInput (UINT count, LPINPUT inputs, int size);

// ---- Key state -------------------------------------------------------------------------

// Bit 0x8000: down; bit 1: toggled (each press toggles).
WINPOSIX_API SHORT GetKeyState (int virtualKey);
WINPOSIX_API SHORT GetAsyncKeyState (int virtualKey);
// 256 bytes, one per virtual key: 0x80 down, 0x01 toggled.
WINPOSIX_API BOOL GetKeyboardState (BYTE* state);
WINPOSIX_API BOOL SetKeyboardState (BYTE* state);

// ---- The keyboard layout (US English) ----------------------------------------------------

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3
#define MAPVK_VK_TO_VSC_EX 4

// There is one layout, US English (0x04090409), whatever thread is asked for.
WINPOSIX_API HKL GetKeyboardLayout (DWORD threadId);
// Scan codes of set 1; the _EX forms tell left from right keys and carry the
// 0xE0 prefix of extended keys in the high byte.
WINPOSIX_API UINT MapVirtualKeyW (UINT code, UINT mapType);
WINPOSIX_API UINT MapVirtualKeyExW (UINT code, UINT mapType, HKL layout);
// The characters of a key in a keyboard state (Shift, Caps Lock, Ctrl for the
// control characters, Ctrl with Alt gives none). Answers their count, 0 for
// none or a released key (bit 15 of the scan code).
WINPOSIX_API int ToUnicode (UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int size,
                            UINT flags);
WINPOSIX_API int ToUnicodeEx (UINT virtualKey, UINT scanCode, const BYTE* keyState, LPWSTR buffer, int size,
                              UINT flags, HKL layout);
// Low byte: the virtual key; high byte: 1 Shift, 2 Ctrl, 4 Alt; -1 when no key
// gives the character.
WINPOSIX_API SHORT VkKeyScanW (WCHAR character);
WINPOSIX_API SHORT VkKeyScanExW (WCHAR character, HKL layout);

// ---- The pointer ------------------------------------------------------------------------

WINPOSIX_API BOOL GetCursorPos (LPPOINT point);
// Moves the pointer as the user would: the window under it sees the move.
WINPOSIX_API BOOL SetCursorPos (int x, int y);
// 500 ms unless changed; a second press counts as a double click within this
// time and within SM_CXDOUBLECLK x SM_CYDOUBLECLK, for classes with CS_DBLCLKS.
WINPOSIX_API UINT GetDoubleClickTime ();
WINPOSIX_API BOOL SetDoubleClickTime (UINT milliseconds);

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

struct TRACKMOUSEEVENT
{
	DWORD cbSize;
	DWORD dwFlags;
	HWND hwndTrack;
	DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

// Leave notices (WM_MOUSELEAVE, or WM_NCMOUSELEAVE with TME_NONCLIENT) are
// posted once when the pointer leaves the window's client area (or whole
// window); a window the pointer is not over gets its notice at once. Hover
// notices are not offered.
WINPOSIX_API BOOL TrackMouseEvent (LPTRACKMOUSEEVENT track);
