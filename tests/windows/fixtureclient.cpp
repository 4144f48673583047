// The Windows tests' side of the fixture launcher (fixturelauncher.py): its
// port comes in TRACKLOFT_FIXTURE_LAUNCHER.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "fixtureprocess.h"
#include "testcertificates.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sends the words and reads the first line of the answer; the connection, or
// INVALID_SOCKET when the launcher is not there.
SOCKET ask (const std::vector<std::string>& words, std::string& line)
{
	static const bool started = [] {
		WSADATA data;
		return WSAStartup (MAKEWORD (2, 2), &data) == 0;
	}();
	const char* port = std::getenv ("TRACKLOFT_FIXTURE_LAUNCHER");
	if (!started || !port || !*port)
		return INVALID_SOCKET;
	SOCKET s = socket (AF_INET, SOCK_STREAM, IPPROTO_TCP);
	if (s == INVALID_SOCKET)
		return s;
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_port = htons (static_cast<u_short> (std::atoi (port)));
	address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	std::string request;
	for (const std::string& word : words)
		request += word + "\n";
	request += "\n";
	if (connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
	    send (s, request.data (), static_cast<int> (request.size ()), 0) != static_cast<int> (request.size ()))
	{
		closesocket (s);
		return INVALID_SOCKET;
	}
	char c = 0;
	line.clear ();
	while (recv (s, &c, 1, 0) == 1 && c != '\n')
		line += c;
	return s;
}

} // namespace

int startFixtureServer (const std::vector<std::string>& scriptAndOptions, pid_t& pid, int& toServer)
{
	pid = -1;
	toServer = -1;
	std::vector<std::string> words = {"python"};
	words.insert (words.end (), scriptAndOptions.begin (), scriptAndOptions.end ());
	std::string line;
	SOCKET s = ask (words, line);
	if (s == INVALID_SOCKET)
		return 0;
	// Socket handles are small numbers; the callers keep an int.
	toServer = static_cast<int> (s);
	if (line.rfind ("PORT ", 0) != 0)
		return 0;
	return std::atoi (line.c_str () + 5);
}

void stopFixtureServer (pid_t& pid, int& toServer)
{
	if (toServer >= 0)
	{
		SOCKET s = static_cast<SOCKET> (toServer);
		shutdown (s, SD_SEND);
		// The launcher closes its end once the server has ended.
		char c;
		while (recv (s, &c, 1, 0) > 0)
			;
		closesocket (s);
	}
	toServer = -1;
	pid = -1;
}

bool TestCertificates::makeThroughLauncher (const std::string& folder, const std::string& serverName)
{
	std::string line;
	SOCKET s = ask ({"certificates", folder, serverName}, line);
	if (s == INVALID_SOCKET)
		return false;
	closesocket (s);
	return line == "DONE";
}
