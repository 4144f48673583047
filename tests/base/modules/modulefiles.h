#pragma once
// Copies of the test modules in a private folder, whether a library is mapped
// into the process, and the probe through which the modules report.

#include "base/fhostcontext.h"
#include "base/modules/moduleprobe.h"
#include "storage/tempfolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace modulefiles {

// Records what the test modules report through the host context.
struct Probe: IModuleProbe
{
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUID (IModuleProbe::iid) == iid)
		{
			*obj = static_cast<IModuleProbe*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	void report (const char8* event) override { events.push_back (event); }

	std::vector<std::string> events;
};

struct ModuleFolder: TempFolder
{
	Probe probe;

	void SetUp () override
	{
		TempFolder::SetUp ();
		FHostContext::instance ()->addProvider (&probe);
	}
	void TearDown () override
	{
		FHostContext::instance ()->removeProvider (&probe);
		TempFolder::TearDown ();
	}

	// The built module of the form (full, resident, noinit, initfalse,
	// nullfactory, nofactory) copied to the relative host path, folders made.
	std::u16string placeModule (const std::string& form, const std::string& relative) const
	{
		std::filesystem::create_directories (std::filesystem::path (host (relative)).parent_path ());
		std::filesystem::copy_file (std::string (TEST_MODULE_FOLDER) + "/" + form + ".dll", host (relative),
		                            std::filesystem::copy_options::overwrite_existing);
		return win (relative);
	}

	// Whether the file at the relative host path is mapped into this process.
	bool isMapped (const std::string& relative) const
	{
#ifdef _WIN32
		// No /proc here; the loader knows its modules by their full paths.
		return GetModuleHandleW (reinterpret_cast<const wchar_t*> (win (relative).c_str ())) != nullptr;
#else
		std::ifstream maps ("/proc/self/maps");
		std::string line;
		std::string wanted = std::filesystem::weakly_canonical (host (relative)).string ();
		while (std::getline (maps, line))
			if (line.size () >= wanted.size () && line.compare (line.size () - wanted.size (), wanted.size (), wanted) == 0)
				return true;
		return false;
#endif
	}
};

} // namespace modulefiles
