#pragma once
// A test certificate authority made with the openssl command: "ca.pem", a
// server certificate it signed ("server.pem", "server.key") for one host
// name and 127.0.0.1, and an unrelated authority ("other.pem").

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct TestCertificates
{
	std::string folder;

	bool make (const std::string& where, const std::string& serverName = "secure.test")
	{
		folder = where;
		std::filesystem::create_directories (folder);
#ifdef _WIN32
		return makeThroughLauncher (folder, serverName);
#endif
		std::ofstream (folder + "/server.ext") << "subjectAltName=DNS:" << serverName << ",IP:127.0.0.1\n"
		                                          "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
		const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
		const std::string ca = " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign";
		std::string in = "cd '" + folder + "' && ";
		return run (in + "openssl req -x509" + key + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Test CA'" + ca) &&
		       run (in + "openssl req -x509" + key + " -keyout other.key -out other.pem -days 2 -subj '/CN=Other CA'" + ca) &&
		       run (in + "openssl req" + key + " -keyout server.key -out server.csr -subj '/CN=" + serverName + "'") &&
		       run (in + "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
		                 " -extfile server.ext -out server.pem");
	}

	std::string path (const std::string& name) const { return folder + "/" + name; }

private:
#ifdef _WIN32
	// Under Wine the fixture launcher makes them with the same commands
	// (windows/fixturelauncher.py); in windows/fixtureclient.cpp.
	static bool makeThroughLauncher (const std::string& folder, const std::string& serverName);
#endif
	static bool run (const std::string& command) { return std::system ((command + " >/dev/null 2>&1").c_str ()) == 0; }
};
