#pragma once
// The Windows tests' private registry: the current user's root goes to a key
// of the test's own (RegOverridePredefKey), whose shell folders lie in the
// test's folder, so that settings and application data of one test never
// reach the next. A test of the registry itself takes the machine's root and
// the classes' root too (keys beside the user's), which a user may not write.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class PrivateRegistry
{
public:
	// folder is the test's own (a path of the current drive is fine).
	void enter (const std::string& folder, bool everyRoot = false)
	{
		static int count = 0;
		name = "Software\\Trackloft Tests\\" + std::to_string (GetCurrentProcessId ()) + "-" + std::to_string (++count);
		if (RegCreateKeyExA (HKEY_CURRENT_USER, name.c_str (), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr) !=
		    ERROR_SUCCESS)
		{
			root = nullptr;
			return;
		}
		char full[MAX_PATH] = {};
		GetFullPathNameA (folder.c_str (), MAX_PATH, full, nullptr);
		HKEY folders = nullptr;
		if (RegCreateKeyExA (root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0, nullptr, 0,
		                     KEY_ALL_ACCESS, nullptr, &folders, nullptr) == ERROR_SUCCESS)
		{
			for (const char* entry : {"AppData", "Local AppData", "Personal"})
			{
				std::string path = std::string (full) + "\\" + entry;
				CreateDirectoryA (path.c_str (), nullptr);
				RegSetValueExA (folders, entry, 0, REG_SZ, reinterpret_cast<const BYTE*> (path.c_str ()),
				                static_cast<DWORD> (path.size () + 1));
			}
			RegCloseKey (folders);
		}
		if (everyRoot)
			for (auto [predefined, suffix] : {std::pair {HKEY_LOCAL_MACHINE, " machine"}, std::pair {HKEY_CLASSES_ROOT, " classes"}})
			{
				HKEY key = nullptr;
				if (RegCreateKeyExA (HKEY_CURRENT_USER, (name + suffix).c_str (), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
				                     nullptr) != ERROR_SUCCESS)
					continue;
				RegOverridePredefKey (predefined, key);
				others.push_back ({predefined, key, name + suffix});
			}
		RegOverridePredefKey (HKEY_CURRENT_USER, root);
	}

	void leave ()
	{
		if (!root)
			return;
		RegOverridePredefKey (HKEY_CURRENT_USER, nullptr);
		RegCloseKey (root);
		root = nullptr;
		RegDeleteTreeA (HKEY_CURRENT_USER, name.c_str ());
		for (const Other& other : others)
		{
			RegOverridePredefKey (other.predefined, nullptr);
			RegCloseKey (other.key);
			RegDeleteTreeA (HKEY_CURRENT_USER, other.name.c_str ());
		}
		others.clear ();
	}

	~PrivateRegistry () { leave (); }

private:
	std::string name;
	HKEY root = nullptr;
	struct Other
	{
		HKEY predefined;
		HKEY key;
		std::string name;
	};
	std::vector<Other> others;
};
