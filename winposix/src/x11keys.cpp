// X keysyms to virtual keys, as the US layout places them.

#include "x11keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace winposix::display {

namespace {

// Finds the Win32 virtual key for an X key by trying a fixed table first, then function keys,
// letters and digits, then punctuation, and last the key's place on the keyboard. mapKey runs
// these steps in that order and the first hit wins, so what a key gives counts before where it
// sits. The tables are constant and nothing is stored between calls, so any thread may ask. A key
// found nowhere comes back with virtual key 0.
struct Named
{
	unsigned long keysym;
	UINT key;
	bool extended;
	// Set for the two Shift keys, which share one virtual key and the same extended flag and are
	// told apart by this alone.
	WORD scan;
};

// Keys that are the same on every layout.
const Named named[] = {
	{XK_BackSpace, VK_BACK, false, 0},
	{XK_Tab, VK_TAB, false, 0},
	{XK_ISO_Left_Tab, VK_TAB, false, 0},
	{XK_Return, VK_RETURN, false, 0},
	{XK_KP_Enter, VK_RETURN, true, 0},
	{XK_Pause, VK_PAUSE, false, 0},
	{XK_Scroll_Lock, VK_SCROLL, false, 0},
	{XK_Escape, VK_ESCAPE, false, 0},
	{XK_Delete, VK_DELETE, true, 0},
	{XK_Home, VK_HOME, true, 0},
	{XK_Left, VK_LEFT, true, 0},
	{XK_Up, VK_UP, true, 0},
	{XK_Right, VK_RIGHT, true, 0},
	{XK_Down, VK_DOWN, true, 0},
	{XK_Page_Up, VK_PRIOR, true, 0},
	{XK_Page_Down, VK_NEXT, true, 0},
	{XK_End, VK_END, true, 0},
	{XK_Insert, VK_INSERT, true, 0},
	{XK_Print, VK_SNAPSHOT, true, 0},
	{XK_Menu, VK_APPS, true, 0},
	{XK_Help, VK_HELP, false, 0},
	{XK_Num_Lock, VK_NUMLOCK, true, 0},
	{XK_Caps_Lock, VK_CAPITAL, false, 0},
	{XK_Shift_L, VK_SHIFT, false, 0x2A},
	{XK_Shift_R, VK_SHIFT, false, 0x36},
	{XK_Control_L, VK_CONTROL, false, 0},
	{XK_Control_R, VK_CONTROL, true, 0},
	{XK_Alt_L, VK_MENU, false, 0},
	{XK_Meta_L, VK_MENU, false, 0},
	{XK_Alt_R, VK_MENU, true, 0},
	{XK_ISO_Level3_Shift, VK_MENU, true, 0},
	{XK_Super_L, VK_LWIN, true, 0},
	{XK_Super_R, VK_RWIN, true, 0},
	{XK_space, VK_SPACE, false, 0},
	{XK_KP_Space, VK_SPACE, false, 0},
	// The keypad: digits with NumLock on, the moving keys with it off.
	{XK_KP_0, VK_NUMPAD0, false, 0},
	{XK_KP_1, VK_NUMPAD1, false, 0},
	{XK_KP_2, VK_NUMPAD2, false, 0},
	{XK_KP_3, VK_NUMPAD3, false, 0},
	{XK_KP_4, VK_NUMPAD4, false, 0},
	{XK_KP_5, VK_NUMPAD5, false, 0},
	{XK_KP_6, VK_NUMPAD6, false, 0},
	{XK_KP_7, VK_NUMPAD7, false, 0},
	{XK_KP_8, VK_NUMPAD8, false, 0},
	{XK_KP_9, VK_NUMPAD9, false, 0},
	{XK_KP_Insert, VK_INSERT, false, 0},
	{XK_KP_End, VK_END, false, 0},
	{XK_KP_Down, VK_DOWN, false, 0},
	{XK_KP_Page_Down, VK_NEXT, false, 0},
	{XK_KP_Left, VK_LEFT, false, 0},
	{XK_KP_Begin, VK_CLEAR, false, 0},
	{XK_KP_Right, VK_RIGHT, false, 0},
	{XK_KP_Home, VK_HOME, false, 0},
	{XK_KP_Up, VK_UP, false, 0},
	{XK_KP_Page_Up, VK_PRIOR, false, 0},
	{XK_KP_Delete, VK_DELETE, false, 0},
	{XK_KP_Decimal, VK_DECIMAL, false, 0},
	{XK_KP_Separator, VK_DECIMAL, false, 0},
	{XK_KP_Multiply, VK_MULTIPLY, false, 0},
	{XK_KP_Add, VK_ADD, false, 0},
	{XK_KP_Subtract, VK_SUBTRACT, false, 0},
	{XK_KP_Divide, VK_DIVIDE, true, 0},
	{XF86XK_AudioPlay, VK_MEDIA_PLAY_PAUSE, true, 0},
	{XF86XK_AudioStop, VK_MEDIA_STOP, true, 0},
	{XF86XK_AudioPrev, VK_MEDIA_PREV_TRACK, true, 0},
	{XF86XK_AudioNext, VK_MEDIA_NEXT_TRACK, true, 0},
	{XF86XK_AudioMute, VK_VOLUME_MUTE, true, 0},
	{XF86XK_AudioRaiseVolume, VK_VOLUME_UP, true, 0},
	{XF86XK_AudioLowerVolume, VK_VOLUME_DOWN, true, 0},
};

// Punctuation keys by what they give, as the US layout has them.
UINT punctuation (unsigned long keysym)
{
	// Both characters of a US key lead to the same virtual key. mapKey passes the unshifted
	// keysym, so the second of each pair serves layouts that give that character without Shift.
	switch (keysym)
	{
	case XK_semicolon:
	case XK_colon: return VK_OEM_1;
	case XK_equal:
	case XK_plus: return VK_OEM_PLUS;
	case XK_comma:
	case XK_less: return VK_OEM_COMMA;
	case XK_minus:
	case XK_underscore: return VK_OEM_MINUS;
	case XK_period:
	case XK_greater: return VK_OEM_PERIOD;
	case XK_slash:
	case XK_question: return VK_OEM_2;
	case XK_grave:
	case XK_asciitilde: return VK_OEM_3;
	case XK_bracketleft:
	case XK_braceleft: return VK_OEM_4;
	case XK_backslash:
	case XK_bar: return VK_OEM_5;
	case XK_bracketright:
	case XK_braceright: return VK_OEM_6;
	case XK_apostrophe:
	case XK_quotedbl: return VK_OEM_7;
	default: return 0;
	}
}

// Keys of other layouts by their place on the keyboard (evdev keycodes).
UINT byPlace (unsigned int keycode)
{
	// The top row runs from keycode 10 to 21: keycode 19 takes index 9, the 0 key.
	static const UINT digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS};
	if (keycode >= 10 && keycode <= 21)
		return digits[keycode - 10];
	switch (keycode)
	{
	case 34: return VK_OEM_4;
	case 35: return VK_OEM_6;
	case 47: return VK_OEM_1;
	case 48: return VK_OEM_7;
	case 49: return VK_OEM_3;
	case 51: return VK_OEM_5;
	case 59: return VK_OEM_COMMA;
	case 60: return VK_OEM_PERIOD;
	case 61: return VK_OEM_2;
	// The extra key beside the left Shift on ISO keyboards, which the US layout doesn't have.
	case 94: return VK_OEM_102;
	default: return 0;
	}
}

} // namespace

KeyMapping mapKey (unsigned long unshifted, unsigned long shifted, unsigned int keycode)
{
	// Compared with the unshifted keysym, so Shift+Tab still finds the entry of Tab.
	for (const Named& n : named)
		if (n.keysym == unshifted)
			return {n.key, n.extended, n.scan};
	// The keysyms F1 to F24 follow one another, as the virtual keys do: F5 is VK_F1 + 4.
	if (unshifted >= XK_F1 && unshifted <= XK_F24)
		return {static_cast<UINT> (VK_F1 + (unshifted - XK_F1)), false, 0};
	// The shifted keysym is tried too for layouts with digits on Shift: where a key gives & alone
	// and 1 with Shift, it becomes the 1 key.
	for (unsigned long keysym : {unshifted, shifted})
	{
		// Small and capital letters give the same virtual key, the code of the capital.
		if (keysym >= XK_a && keysym <= XK_z)
			return {static_cast<UINT> ('A' + (keysym - XK_a)), false, 0};
		if (keysym >= XK_A && keysym <= XK_Z)
			return {static_cast<UINT> ('A' + (keysym - XK_A)), false, 0};
		if (keysym >= XK_0 && keysym <= XK_9)
			return {static_cast<UINT> ('0' + (keysym - XK_0)), false, 0};
	}
	// Comes after the digits, so a key with - alone and 6 with Shift is the 6 key, not the minus
	// key.
	if (UINT key = punctuation (unshifted))
		return {key, false, 0};
	// May still give virtual key 0, and onKey then sends the key's text without a key.
	return {byPlace (keycode), false, 0};
}

} // namespace winposix::display
