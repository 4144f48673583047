#pragma once
// A stored object that looks at a file's name while a save stores it: what
// stands there then is what a crash at that moment would leave behind.

#include "base/fattributes.h"
#include "collect/cmobject.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class SaveProbe: public CmObject
{
public:
	// The content of the file each time the probe was stored; "<none>" where
	// no file stood at the name.
	static inline std::vector<std::string> seen;
	static inline std::filesystem::path watched;

	static void watch (const std::filesystem::path& file)
	{
		watched = file;
		seen.clear ();
	}

	bool storeAttributes (FAttributes* attributes) override
	{
		std::error_code ignored;
		if (std::filesystem::exists (watched, ignored))
		{
			std::ifstream in (watched, std::ios::binary);
			seen.emplace_back ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		}
		else
			seen.emplace_back ("<none>");
		return attributes->setInt64 ("probe", 1);
	}
};
