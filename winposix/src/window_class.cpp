// Window classes: registering, looking up, class data.

#include "controls.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace winposix {

namespace {

// Keeps the process's window classes in one table and answers for registration, lookup and class
// data. The exported functions take the window system's lock themselves; the helpers beneath them
// rely on it being held. Registering, unregistering and class queries go through findClass, which
// puts the system's classes in place before it searches, while calls that start from a window
// handle take the class from the window's record. Records are shared, so a class taken out of the
// table lives on for whoever still holds it.
struct ClassTable
{
	std::vector<std::shared_ptr<WindowClass>> classes;
	ATOM nextAtom = 0xC000;
	bool systemRegistered = false;
};

// The table is allocated once and never deleted, so it can still be used while static objects are
// destroyed at exit.
ClassTable& classTable ()
{
	static ClassTable* t = new ClassTable;
	return *t;
}

std::u16string folded (std::u16string_view text)
{
	std::u16string copy (text);
	CharLowerBuffW (copy.data (), static_cast<DWORD> (copy.size ()));
	return copy;
}

// Makes no check for duplicates: callers look the name up first. Atoms count up, 0xC000 for the
// first class and 0xC001 for the next, and unregistering does not give one back.
std::shared_ptr<WindowClass> addClass (const WNDCLASSEXW& wc)
{
	ClassTable& t = classTable ();
	auto cls = std::make_shared<WindowClass> ();
	cls->name = wc.lpszClassName;
	cls->atom = t.nextAtom++;
	cls->style = wc.style;
	cls->proc = wc.lpfnWndProc;
	cls->classExtraBytes = wc.cbClsExtra;
	cls->windowExtraBytes = wc.cbWndExtra;
	cls->instance = wc.hInstance;
	cls->icon = wc.hIcon;
	cls->iconSmall = wc.hIconSm;
	cls->cursor = wc.hCursor;
	cls->background = wc.hbrBackground;
	if (wc.lpszMenuName && !IS_INTRESOURCE (wc.lpszMenuName))
	{
		cls->menuNameText = wc.lpszMenuName;
		// Points into the record's own string, so menuNameText must not change while the class is
		// in use.
		cls->menuName = cls->menuNameText.c_str ();
	}
	else
		cls->menuName = wc.lpszMenuName;
	cls->extra.assign (static_cast<size_t> (wc.cbClsExtra), 0);
	t.classes.push_back (cls);
	return cls;
}

// Searches the table as it stands; findClass is the form that adds the system's classes first.
std::shared_ptr<WindowClass> lookupClass (LPCWSTR nameOrAtom)
{
	if (!nameOrAtom)
		return nullptr;
	ClassTable& t = classTable ();
	// An atom travels in the pointer itself, so this test must come before anything reads the
	// argument as text.
	if (IS_INTRESOURCE (nameOrAtom))
	{
		ATOM atom = static_cast<ATOM> (reinterpret_cast<uintptr_t> (nameOrAtom));
		for (auto& cls : t.classes)
			if (cls->atom == atom)
				return cls;
		return nullptr;
	}
	std::u16string key = folded (nameOrAtom);
	for (auto& cls : t.classes)
		if (folded (cls->name) == key)
			return cls;
	return nullptr;
}

// On null the last error is set, either by findWindow or here for a window that has no class.
std::shared_ptr<WindowClass> classOfWindow (HWND window)
{
	Window* w = findWindow (window);
	if (!w)
		return nullptr;
	if (!w->cls)
		SetLastError (ERROR_INVALID_WINDOW_HANDLE);
	return w->cls;
}

} // namespace

namespace {

void registerSystemClasses ()
{
	ClassTable& t = classTable ();
	if (t.systemRegistered)
		return;
	// Set before the classes are added, so that a findClass call during the registration would not
	// start it again.
	t.systemRegistered = true;
	WNDCLASSEXW mdi {};
	mdi.cbSize = sizeof (mdi);
	mdi.lpfnWndProc = mdiClientProc;
	// A system colour stands in for a brush as its index plus one, which keeps colour 0 apart from
	// a null brush.
	mdi.hbrBackground = reinterpret_cast<HBRUSH> (static_cast<uintptr_t> (COLOR_APPWORKSPACE + 1));
	mdi.lpszClassName = u"MDICLIENT";
	addSystemClass (mdi);
	controls::registerUserControls (addSystemClass);
}

} // namespace

// An existing class of that name is returned unchanged and is not marked as the system's.
std::shared_ptr<WindowClass> addSystemClass (const WNDCLASSEXW& wc)
{
	if (std::shared_ptr<WindowClass> existing = lookupClass (wc.lpszClassName))
		return existing;
	std::shared_ptr<WindowClass> cls = addClass (wc);
	cls->system = true;
	return cls;
}

std::shared_ptr<WindowClass> findClass (LPCWSTR nameOrAtom)
{
	registerSystemClasses ();
	return lookupClass (nameOrAtom);
}

} // namespace winposix

using namespace winposix;

ATOM RegisterClassExW (const WNDCLASSEXW* wc)
{
	// The order matters: the name is read only once it is known to be neither null nor an atom.
	// Negative byte counts are refused because addClass casts the class's count to size_t for its
	// allocation.
	if (!wc || wc->cbSize != sizeof (WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE (wc->lpszClassName) ||
	    !*wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	UserLock lock;
	// findClass rather than lookupClass, so that even the first registration meets the system's
	// names: "mdiclient" fails here because it matches "MDICLIENT".
	if (findClass (wc->lpszClassName))
	{
		SetLastError (ERROR_CLASS_ALREADY_EXISTS);
		return 0;
	}
	return addClass (*wc)->atom;
}

ATOM RegisterClassW (const WNDCLASSW* wc)
{
	if (!wc)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	WNDCLASSEXW ex {sizeof (WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
	                wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
	return RegisterClassExW (&ex);
}

// The instance plays no part in the search. Live windows are tested before the system flag, so a
// system class in use reports ERROR_CLASS_HAS_WINDOWS, not ERROR_ACCESS_DENIED.
BOOL UnregisterClassW (LPCWSTR className, HINSTANCE)
{
	UserLock lock;
	std::shared_ptr<WindowClass> cls = findClass (className);
	if (!cls)
	{
		SetLastError (ERROR_CLASS_DOES_NOT_EXIST);
		return FALSE;
	}
	if (cls->windows > 0)
	{
		SetLastError (ERROR_CLASS_HAS_WINDOWS);
		return FALSE;
	}
	if (cls->system)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return FALSE;
	}
	cls->registered = false;
	std::erase (classTable ().classes, cls);
	return TRUE;
}

BOOL GetClassInfoExW (HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
	UserLock lock;
	std::shared_ptr<WindowClass> cls = findClass (className);
	if (!cls || !wc)
	{
		SetLastError (ERROR_CLASS_DOES_NOT_EXIST);
		return FALSE;
	}
	wc->style = cls->style;
	wc->lpfnWndProc = cls->proc;
	wc->cbClsExtra = cls->classExtraBytes;
	wc->cbWndExtra = cls->windowExtraBytes;
	wc->hInstance = cls->instance;
	wc->hIcon = cls->icon;
	wc->hIconSm = cls->iconSmall;
	wc->hCursor = cls->cursor;
	wc->hbrBackground = cls->background;
	// The menu name is not copied: a text name points into the class record and is good only as
	// long as that record.
	wc->lpszMenuName = cls->menuName;
	wc->lpszClassName = className;
	return cls->atom;
}

BOOL GetClassInfoW (HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc)
{
	WNDCLASSEXW ex {};
	ex.cbSize = sizeof (ex);
	if (!wc || !GetClassInfoExW (instance, className, &ex))
		return FALSE;
	*wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
	       ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
	return TRUE;
}

int GetClassNameW (HWND window, LPWSTR name, int size)
{
	UserLock lock;
	std::shared_ptr<WindowClass> cls = classOfWindow (window);
	if (!cls || !name || size <= 0)
		return 0;
	// The size counts the terminator: "MDICLIENT" with a size of 5 gives "MDIC" and returns 4.
	size_t count = std::min (cls->name.size (), static_cast<size_t> (size - 1));
	memcpy (name, cls->name.data (), count * sizeof (WCHAR));
	name[count] = 0;
	return static_cast<int> (count);
}

namespace {

// Serves all four class data functions. The named indexes are negative and reach a whole field; an
// index from 0 up is a byte offset into the class's extra bytes, where size says how many to move.
// A change is seen through every window that shares the class.
ULONG_PTR classLong (HWND window, int index, LONG_PTR value, bool set, size_t size)
{
	UserLock lock;
	std::shared_ptr<WindowClass> cls = classOfWindow (window);
	if (!cls)
		return 0;
	auto swap = [&] (auto& field) {
		ULONG_PTR old = (ULONG_PTR) field;
		if (set)
			field = (std::remove_reference_t<decltype (field)>) value;
		return old;
	};
	switch (index)
	{
	case GCLP_MENUNAME:
		return reinterpret_cast<ULONG_PTR> (cls->menuName);  // changing it is not offered
	case GCLP_HBRBACKGROUND: return swap (cls->background);
	case GCLP_HCURSOR: return swap (cls->cursor);
	case GCLP_HICON: return swap (cls->icon);
	case GCLP_HICONSM: return swap (cls->iconSmall);
	case GCLP_HMODULE: return swap (cls->instance);
	case GCL_CBWNDEXTRA: return swap (cls->windowExtraBytes);
	// Read only, because the extra bytes were allocated at registration and do not grow.
	case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR> (cls->classExtraBytes);
	case GCLP_WNDPROC: return swap (cls->proc);
	case GCL_STYLE: return swap (cls->style);
	case GCW_ATOM: return cls->atom;
	default: break;
	}
	// The whole value must fit: with 8 extra bytes, index 4 works for a 4-byte value but fails for
	// an 8-byte one (4 + 8 > 8).
	if (index < 0 || static_cast<size_t> (index) + size > cls->extra.size ())
	{
		SetLastError (ERROR_INVALID_INDEX);
		return 0;
	}
	// Starts at zero because a 4-byte read fills only part of it.
	ULONG_PTR old = 0;
	memcpy (&old, cls->extra.data () + index, size);
	if (set)
		memcpy (cls->extra.data () + index, &value, size);
	return old;
}

} // namespace

ULONG_PTR GetClassLongPtrW (HWND window, int index) { return classLong (window, index, 0, false, sizeof (LONG_PTR)); }
ULONG_PTR SetClassLongPtrW (HWND window, int index, LONG_PTR value) { return classLong (window, index, value, true, sizeof (LONG_PTR)); }
// The result is cut to 32 bits, so pointers and handles need the LongPtr forms where they are
// wider.
DWORD GetClassLongW (HWND window, int index) { return static_cast<DWORD> (classLong (window, index, 0, false, sizeof (LONG))); }
DWORD SetClassLongW (HWND window, int index, LONG value) { return static_cast<DWORD> (classLong (window, index, value, true, sizeof (LONG))); }
