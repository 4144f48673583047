#pragma once
// A clipboard of the test's own on the stand-in (the user's processes share
// one, and ctest runs another test's process beside this one), the session's
// on Windows, with OLE started as the program starts it.

#ifndef _WIN32
#include "winposix/testing.h"

#include <stdlib.h>
#endif

#include <windows.h>

#include <filesystem>
#include <string>

struct PrivateClipboard
{
	PrivateClipboard ()
	{
#ifndef _WIN32
		char pattern[] = "/tmp/trackloft-clipboard-XXXXXX";
		if (mkdtemp (pattern))
			base = pattern;
		winposix::testing::useRuntimeFolder (base.c_str ());
#endif
		started = OleInitialize (nullptr);
	}
	~PrivateClipboard ()
	{
		OleSetClipboard (nullptr);
		OleUninitialize ();
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (nullptr);
		std::error_code ignored;
		std::filesystem::remove_all (base, ignored);
#endif
	}
	PrivateClipboard (const PrivateClipboard&) = delete;
	PrivateClipboard& operator= (const PrivateClipboard&) = delete;

	std::string base;
	HRESULT started = E_FAIL;
};
