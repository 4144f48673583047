// Scripted answers for a program that a test starts as a process of its own:
// the in-process test controls cannot reach it, so its environment does.
//
//   WINPOSIX_WINDOW_KEYS="<title>=<key>[,<key>...];..."
//       Each entry, in order, answers the next top-level window shown whose
//       title is <title>: 300 ms after it appears the keys are typed (to
//       whatever has the focus then). Keys: Return, Escape, Tab, Space, or one
//       letter or digit. "<keys>@<file>" types them only once <file> exists,
//       for a test whose keys must come at a step of the program, not a time.
//   WINPOSIX_TEXT_LOG=<file>
//       Every text drawn is appended to the file, one line per call, with a
//       backslash and "n" for each line break.
//   WINPOSIX_HOLD_FIRST_WINDOW=<folder>
//       The first top-level window waits for <folder>/go, showing
//       <folder>/held-<process ID> meanwhile.

#include "utf.h"
#include "window.h"

#include "winposix/testing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace winposix {

namespace {

struct Answer
{
	std::u16string title;
	std::vector<UINT> keys;
	std::string after;  // typed once this file exists; empty: at once
};

struct ChildScript
{
	std::mutex lock;
	std::deque<Answer> answers;
	std::vector<std::pair<HWND, Answer>> pending;
};

UINT keyNamed (const std::string& name)
{
	if (name == "Return")
		return VK_RETURN;
	if (name == "Escape")
		return VK_ESCAPE;
	if (name == "Tab")
		return VK_TAB;
	if (name == "Space")
		return VK_SPACE;
	if (name.size () == 1 && isalnum (static_cast<unsigned char> (name[0])))
		return static_cast<UINT> (toupper (static_cast<unsigned char> (name[0])));
	return 0;
}

std::vector<std::string> split (const std::string& text, char separator)
{
	std::vector<std::string> parts;
	size_t start = 0;
	for (;;)
	{
		size_t end = text.find (separator, start);
		parts.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			return parts;
		start = end + 1;
	}
}

ChildScript& script ()
{
	static ChildScript* instance = [] {
		ChildScript* s = new ChildScript;
		if (const char* text = getenv ("WINPOSIX_WINDOW_KEYS"))
			for (const std::string& entry : split (text, ';'))
			{
				size_t equals = entry.rfind ('=');
				if (equals == std::string::npos)
					continue;
				std::string keys = entry.substr (equals + 1);
				size_t at = keys.find ('@');
				Answer answer {utf8ToUtf16 (entry.substr (0, equals)), {},
				               at == std::string::npos ? std::string () : keys.substr (at + 1)};
				for (const std::string& key : split (keys.substr (0, at), ','))
					if (UINT vk = keyNamed (key))
						answer.keys.push_back (vk);
				s->answers.push_back (answer);
			}
		return s;
	}();
	return *instance;
}

void CALLBACK typeScriptedKeys (HWND window, UINT, UINT_PTR id, DWORD)
{
	std::vector<UINT> keys;
	{
		ChildScript& s = script ();
		std::lock_guard<std::mutex> guard (s.lock);
		for (auto it = s.pending.begin (); it != s.pending.end (); ++it)
			if (it->first == window)
			{
				// The timer stays and looks again until the file is there.
				if (!it->second.after.empty () && access (it->second.after.c_str (), F_OK) != 0)
					return;
				keys = it->second.keys;
				s.pending.erase (it);
				break;
			}
	}
	KillTimer (window, id);
	for (UINT key : keys)
		testing::typeKey (key);
}

} // namespace

void childScriptWindowShown (HWND window)
{
	static const bool scripted = getenv ("WINPOSIX_WINDOW_KEYS") != nullptr;
	if (!scripted)
		return;
	WCHAR title[256] = {0};
	GetWindowTextW (window, title, 256);
	ChildScript& s = script ();
	{
		std::lock_guard<std::mutex> guard (s.lock);
		if (s.answers.empty () || s.answers.front ().title != reinterpret_cast<const char16_t*> (title))
			return;
		s.pending.emplace_back (window, s.answers.front ());
		s.answers.pop_front ();
	}
	SetTimer (window, 0x5C71, 300, typeScriptedKeys);
}

void childScriptTextDrawn (const char16_t* text, size_t length)
{
	static const char* path = getenv ("WINPOSIX_TEXT_LOG");
	if (!path || !*path || !text)
		return;
	std::string line;
	for (char c : utf16ToUtf8 (std::u16string (text, length)))
		line += c == '\n' ? std::string ("\\n") : c == '\r' ? std::string () : std::string (1, c);
	static std::mutex fileLock;
	std::lock_guard<std::mutex> guard (fileLock);
	if (FILE* file = fopen (path, "a"))
	{
		fprintf (file, "%s\n", line.c_str ());
		fclose (file);
	}
}

void childScriptFirstWindowHold ()
{
	static const char* folder = getenv ("WINPOSIX_HOLD_FIRST_WINDOW");
	static std::once_flag first;
	if (!folder || !*folder)
		return;
	std::call_once (first, [] {
		std::string base (folder);
		std::string held = base + "/held-" + std::to_string (getpid ());
		if (FILE* file = fopen (held.c_str (), "w"))
			fclose (file);
		std::string go = base + "/go";
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (120);
		while (access (go.c_str (), F_OK) != 0 && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		remove (held.c_str ());
	});
}

} // namespace winposix
