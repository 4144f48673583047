/*
 * Gives each test a fresh directory and deletes it with its contents afterwards. The helpers take
 * paths relative to that directory, for host file access or as Windows text for the storage code.
 */
#pragma once
// A private folder under /tmp for one test, seen through drive Z:.

#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

struct TempFolder: ::testing::Test
{
	std::string root;  // host path

	void SetUp () override
	{
		char pattern[] = "/tmp/trackloft-storage-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		std::error_code ignored;
		// Permissions a test took away are restored first, the root before its entries so that it
		// can be walked; otherwise remove_all could not delete everything.
		std::filesystem::permissions (root, std::filesystem::perms::owner_all, ignored);
		for (auto& entry : std::filesystem::recursive_directory_iterator (root, ignored))
			std::filesystem::permissions (entry.path (), std::filesystem::perms::owner_all, ignored);
		std::filesystem::remove_all (root, ignored);
	}

	std::string host (const std::string& relative) const { return root + "/" + relative; }

	// The Windows text of a host path below the folder: Z:\tmp\...\relative.
	std::u16string win (const std::string& relative = "") const
	{
		std::string hostPath = relative.empty () ? root : host (relative);
		std::u16string text = u"Z:";
		// Widened byte by byte, so just ASCII names keep their characters: "a/b" ends in \a\b.
		for (char c : hostPath)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}

	void writeFile (const std::string& relative, const std::string& bytes) const
	{
		std::ofstream out (host (relative), std::ios::binary);
		out << bytes;
	}
	std::string readFile (const std::string& relative) const
	{
		std::ifstream in (host (relative), std::ios::binary);
		return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	}
	bool fileExists (const std::string& relative) const { return std::filesystem::exists (host (relative)); }
};
