#pragma once
// The few POSIX calls the tests make that the Windows C runtime names
// otherwise; given to every Windows test file with GoogleTest's header.

#include <direct.h>
#include <stdlib.h>

#include <cstring>
#include <random>

extern "C" __declspec (dllimport) int __stdcall SetEnvironmentVariableA (const char* name, const char* value);

inline int setenv (const char* name, const char* value, int overwrite)
{
	if (!overwrite && getenv (name))
		return 0;
	if (_putenv_s (name, value) != 0)
		return -1;
	// The runtime's copy cannot hold an empty value (it removes the variable);
	// the process environment, which the system reads, can.
	if (!*value)
		SetEnvironmentVariableA (name, "");
	return 0;
}

inline int unsetenv (const char* name)
{
	return _putenv_s (name, "") == 0 ? 0 : -1;
}

// Replaces the trailing XXXXXX and makes the folder.
inline char* mkdtemp (char* pattern)
{
	size_t length = std::strlen (pattern);
	if (length < 6 || std::strcmp (pattern + length - 6, "XXXXXX") != 0)
		return nullptr;
	static std::mt19937 random {std::random_device {}()};
	static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
	for (int tries = 0; tries < 100; tries++)
	{
		for (size_t i = length - 6; i < length; i++)
			pattern[i] = letters[random () % (sizeof (letters) - 1)];
		if (_mkdir (pattern) == 0)
			return pattern;
	}
	return nullptr;
}
