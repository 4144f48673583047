#pragma once
// Saves over a file that exists, failed at each of their steps: the new file
// cannot be made, the disk fills while it is written, its flush fails, or the
// old file is held open so that nothing can take its place. After each the old
// file must be whole and its folder hold nothing new; without a fault the same
// save must replace the file, so that the faults are what stopped it. On the
// stand-in that save is stopped between the replace's steps, as a kill there
// would leave it: the name must hold the old text then; and where the file
// system makes no links, the save goes by a copy.

#include <windows.h>
#ifndef _WIN32
#include <winposix/testing.h>
#endif

#include "base/fwidechar.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace savefaults {

enum class Step
{
	Create,
	Write,
	Flush,
	Replace
};

inline const char* nameOf (Step step)
{
	switch (step)
	{
	case Step::Create: return "create";
	case Step::Write: return "write";
	case Step::Flush: return "flush";
	case Step::Replace: return "replace";
	}
	return "?";
}

inline std::string contentOf (const std::filesystem::path& file)
{
	std::ifstream in (file, std::ios::binary);
	return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

inline std::set<std::string> namesIn (const std::filesystem::path& folder)
{
	std::set<std::string> names;
	for (auto& entry : std::filesystem::directory_iterator (folder))
		names.insert (entry.path ().filename ().string ());
	return names;
}

// Lifts the fault of a step when it goes out of scope, whatever the test did.
class Fault
{
public:
	Fault (Step step, const std::u16string& windowsPath) : step (step)
	{
#ifndef _WIN32
		if (step == Step::Create)
			winposix::testing::failFileCreation (ERROR_ACCESS_DENIED);
		else if (step == Step::Write)
			winposix::testing::failFileWritesAfter (0);
		else if (step == Step::Flush)
			winposix::testing::failFileFlushes (ERROR_DISK_FULL);
#endif
		if (step == Step::Replace)
			held = CreateFileW (asWCHAR (windowsPath.c_str ()), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
			                    nullptr);
	}
	~Fault ()
	{
#ifndef _WIN32
		winposix::testing::failFileCreation (0);
		winposix::testing::failFileWritesAfter (-1);
		winposix::testing::failFileFlushes (0);
#endif
		if (held != INVALID_HANDLE_VALUE)
			CloseHandle (held);
	}
	bool isSet () const { return step != Step::Replace || held != INVALID_HANDLE_VALUE; }

	Fault (const Fault&) = delete;
	Fault& operator= (const Fault&) = delete;

private:
	Step step;
	HANDLE held = INVALID_HANDLE_VALUE;
};

// The steps a fault can be set at on this platform: the stand-in has them all,
// a real Win32 only the held file.
inline std::vector<Step> steps ()
{
#ifndef _WIN32
	return {Step::Create, Step::Write, Step::Flush, Step::Replace};
#else
	return {Step::Replace};
#endif
}

// file holds the old content, which save writes over; save answers whether it
// saved, and with reports each failed step must answer false (a save that
// reports nothing answers true). windowsPath names the file. The answer lists
// what went wrong, one line each; empty when all held. A save that keepsRights
// replaces the file through ReplaceFileW, which must then have been stopped.
inline std::string failEachStep (const std::filesystem::path& file, const std::u16string& windowsPath, bool reports,
                                 const std::function<bool ()>& save, bool keepsRights = false)
{
	std::string problems;
	auto expect = [&] (bool holds, const std::string& what) {
		if (!holds)
			problems += what + "\n";
	};
	const std::string old = contentOf (file);
	const std::set<std::string> before = namesIn (file.parent_path ());
	// The names that came or went, for the report.
	auto changedNames = [&] () {
		std::string changed;
		std::set<std::string> now = namesIn (file.parent_path ());
		for (const std::string& name : now)
			if (!before.count (name))
				changed += " +" + name;
		for (const std::string& name : before)
			if (!now.count (name))
				changed += " -" + name;
		return changed;
	};
	for (Step step : steps ())
	{
		const std::string name = nameOf (step);
		bool saved;
		{
			Fault fault (step, windowsPath);
			if (!fault.isSet ())
			{
				problems += name + ": the fault could not be set\n";
				continue;
			}
			saved = save ();
		}
		expect (!reports || !saved, name + ": reported as saved");
		expect (contentOf (file) == old, name + ": the old file changed");
		expect (namesIn (file.parent_path ()) == before, name + ": files left beside it:" + changedNames ());
	}
#ifndef _WIN32
	// On a file system without links (ENOSYS through FUSE) the replace keeps
	// the old file by a copy and goes on; then as it is with links.
	{
		std::vector<std::string> held;
		winposix::testing::failFileLinks (ENOSYS);
		winposix::testing::stopFileReplacesBetweenSteps ([&] { held.push_back (contentOf (file)); });
		bool saved = save ();
		winposix::testing::stopFileReplacesBetweenSteps ({});
		winposix::testing::failFileLinks (0);
		expect (saved, "without links: not saved");
		expect (!keepsRights || !held.empty (), "without links: the replace was not stopped between its steps");
		for (const std::string& text : held)
			expect (text == old, "without links, between the replace's steps the name held \"" + text + "\"");
		expect (namesIn (file.parent_path ()) == before, "without links: files left beside it:" + changedNames ());
		if (saved)
		{
			// The old content back, for the save that follows.
			std::ofstream (file, std::ios::binary | std::ios::trunc) << old;
		}
	}
	std::vector<std::string> held;
	winposix::testing::stopFileReplacesBetweenSteps ([&] { held.push_back (contentOf (file)); });
	bool saved = save ();
	winposix::testing::stopFileReplacesBetweenSteps ({});
	expect (!keepsRights || !held.empty (), "without a fault: the replace was not stopped between its steps");
	for (const std::string& text : held)
		expect (text == old, "between the replace's steps the name held \"" + text + "\"");
#else
	(void) keepsRights;
	bool saved = save ();
#endif
	expect (saved, "without a fault: not saved");
	expect (contentOf (file) != old, "without a fault: the file is as it was");
	expect (namesIn (file.parent_path ()) == before, "without a fault: files left beside it:" + changedNames ());
	return problems;
}

} // namespace savefaults
