// Reading a whole file descriptor into memory, for the small stores the
// stand-in keeps in its runtime folder.
#pragma once

#include <cerrno>
#include <string>
#include <unistd.h>

namespace winposix {

// Appends everything up to the end of the file; false on a read error.
inline bool readAll (int fd, std::string& bytes)
{
	char chunk[16384];
	for (;;)
	{
		ssize_t n = read (fd, chunk, sizeof (chunk));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return false;
		if (n == 0)
			return true;
		bytes.append (chunk, static_cast<size_t> (n));
	}
}

} // namespace winposix
