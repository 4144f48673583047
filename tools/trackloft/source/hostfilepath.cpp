/*
 * Clears the output, then narrows the path on Windows or maps it through winposix elsewhere; an
 * empty result means failure.
 */
#include "hostfilepath.h"

#ifndef _WIN32
#include "winposix/hostpath.h"
#endif

bool getHostFilePath (const String& path, String& hostPath)
{
	hostPath.assign ("");
	if (path.isEmpty ())
		return false;
#ifdef _WIN32
	hostPath.assign (path);
	hostPath.makeNarrow (0);
#else
	std::string host = winposix::hostPathOf (path.text16 ());
	hostPath.assign (host.c_str ());
#endif
	return !hostPath.isEmpty ();
}
