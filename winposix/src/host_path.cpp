/*
 * Resolves a Windows path to a host path, empty when it's invalid.
 */
#include "winposix/hostpath.h"

#include "paths.h"

namespace winposix {

std::string hostPathOf (const char16_t* windowsPath)
{
	HostPath host = resolvePath (windowsPath);
	if (host.state == PathState::Invalid)
		return {};
	return host.path;
}

} // namespace winposix
