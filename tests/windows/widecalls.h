#pragma once
// The window system's tests pass their texts as u"" literals and char16_t
// buffers, the stand-in's WCHAR. On Windows WCHAR is a wchar_t of the same
// size: these overloads of the calls the tests make take char16_t texts and
// hand them on as WCHAR; every other argument goes through as it is.

#include <windows.h>

#include <type_traits>
#include <utility>

namespace widecalls {

template <class T>
constexpr bool isText = std::is_pointer_v<std::decay_t<T>> &&
                        std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char16_t>;

inline const wchar_t* w (const char16_t* text) { return reinterpret_cast<const wchar_t*> (text); }
inline wchar_t* w (char16_t* text) { return reinterpret_cast<wchar_t*> (text); }
template <class T> T&& w (T&& other) { return std::forward<T> (other); }

} // namespace widecalls

// The system's resource numbers (IDC_ARROW, IDI_QUESTION) as the wide calls
// take them.
#undef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEW

// Chosen only when a text is char16_t; the call it makes has none left.
#define TRACKLOFT_WIDE_CALL(name)                                                                                     \
	template <class... A>                                                                                             \
	    requires (widecalls::isText<A> || ...)                                                                        \
	auto name (A&&... a)->decltype (::name (widecalls::w (std::forward<A> (a))...))                                   \
	{                                                                                                                 \
		return ::name (widecalls::w (std::forward<A> (a))...);                                                        \
	}

TRACKLOFT_WIDE_CALL (CreateWindowExW)
TRACKLOFT_WIDE_CALL (UnregisterClassW)
TRACKLOFT_WIDE_CALL (GetClassInfoW)
TRACKLOFT_WIDE_CALL (GetClassInfoExW)
TRACKLOFT_WIDE_CALL (GetClassNameW)
TRACKLOFT_WIDE_CALL (FindWindowW)
TRACKLOFT_WIDE_CALL (FindWindowExW)
TRACKLOFT_WIDE_CALL (SetWindowTextW)
TRACKLOFT_WIDE_CALL (GetWindowTextW)
TRACKLOFT_WIDE_CALL (MessageBoxW)
TRACKLOFT_WIDE_CALL (InsertMenuW)
TRACKLOFT_WIDE_CALL (AppendMenuW)
TRACKLOFT_WIDE_CALL (ModifyMenuW)
TRACKLOFT_WIDE_CALL (GetMenuStringW)
TRACKLOFT_WIDE_CALL (DrawTextW)
TRACKLOFT_WIDE_CALL (TextOutW)
TRACKLOFT_WIDE_CALL (ExtTextOutW)
TRACKLOFT_WIDE_CALL (GetTextExtentPoint32W)
TRACKLOFT_WIDE_CALL (GetTextExtentExPointW)
TRACKLOFT_WIDE_CALL (GetModuleHandleW)
TRACKLOFT_WIDE_CALL (GetModuleFileNameW)
TRACKLOFT_WIDE_CALL (LoadLibraryW)
TRACKLOFT_WIDE_CALL (LoadCursorW)
TRACKLOFT_WIDE_CALL (LoadIconW)
TRACKLOFT_WIDE_CALL (LoadImageW)
TRACKLOFT_WIDE_CALL (RegisterWindowMessageW)
TRACKLOFT_WIDE_CALL (CreateEventW)
TRACKLOFT_WIDE_CALL (CreateMutexW)
TRACKLOFT_WIDE_CALL (GetLongPathNameW)
TRACKLOFT_WIDE_CALL (GetFileAttributesW)
TRACKLOFT_WIDE_CALL (ExpandEnvironmentStringsW)
TRACKLOFT_WIDE_CALL (lstrlenW)
TRACKLOFT_WIDE_CALL (lstrcmpW)
TRACKLOFT_WIDE_CALL (lstrcmpiW)
TRACKLOFT_WIDE_CALL (RegCreateKeyExW)
TRACKLOFT_WIDE_CALL (RegOpenKeyExW)
TRACKLOFT_WIDE_CALL (RegSetValueExW)
TRACKLOFT_WIDE_CALL (RegQueryValueExW)

#undef TRACKLOFT_WIDE_CALL
