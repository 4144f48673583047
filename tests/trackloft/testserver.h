#pragma once
// What the upload tool's tests share: the local SoundCloud stand-in
// (tests/fixtures/soundcloudserver.py, real HTTPS on 127.0.0.1 at a port the
// system chose), a test certificate authority made with the openssl command,
// and reading what the server recorded.

#include "fixtureprocess.h"
#include "testcertificates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace uploadtest {

inline std::string fixturesFolder ()
{
	const char* folder = std::getenv ("TRACKLOFT_FIXTURES");
	return folder ? folder : TRACKLOFT_FIXTURES_DIR;
}

inline std::string readWhole (const std::string& file)
{
	std::ifstream in (file, std::ios::binary);
	return std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
}

// A test certificate authority and a server certificate it signed for
// 127.0.0.1 and "localhost", made once per folder.
struct TestAuthority: TestCertificates
{
	bool make (const std::string& where) { return TestCertificates::make (where, "localhost"); }
};

// One test authority for a whole test suite, in a fresh folder of its own:
// make() from SetUpTestSuite, remove() from TearDownTestSuite.
struct SuiteAuthority
{
	static TestAuthority& get ()
	{
		static TestAuthority value;
		return value;
	}
	static bool made () { return state ().made; }
	static void make ()
	{
		char pattern[] = "/tmp/trackloft-ca-XXXXXX";
		state ().folder = mkdtemp (pattern) ? pattern : "";
		state ().made = !state ().folder.empty () && get ().make (state ().folder);
	}
	static void remove ()
	{
		if (!state ().folder.empty ())
			std::filesystem::remove_all (state ().folder);
		state () = {};
	}

private:
	struct State
	{
		std::string folder;
		bool made = false;
	};
	static State& state ()
	{
		static State value;
		return value;
	}
};

// One part of a multipart upload as the server received it.
struct ReceivedPart
{
	int request = 0;
	std::string name;
	std::string value;     // text parts
	std::string filename;  // file parts
	long size = -1;        // file parts
	std::string sha256;    // file parts: the content's digest, lower-case hex
	std::string contentType;  // file parts
};

// Reads the flat JSON objects the server writes, one per line.
inline std::map<std::string, std::string> parseJsonLine (const std::string& line)
{
	std::map<std::string, std::string> fields;
	size_t i = 0;
	auto readString = [&] (std::string& out) {
		++i;  // opening quote
		while (i < line.size () && line[i] != '"')
		{
			if (line[i] == '\\' && i + 1 < line.size ())
			{
				char c = line[++i];
				if (c == 'n')
					out += '\n';
				else if (c == 't')
					out += '\t';
				else if (c == 'r')
					out += '\r';
				else if (c == 'u' && i + 4 < line.size ())
				{
					unsigned code = static_cast<unsigned> (std::stoul (line.substr (i + 1, 4), nullptr, 16));
					if (code < 0x80)
						out += static_cast<char> (code);
					else if (code < 0x800)
					{
						out += static_cast<char> (0xC0 | (code >> 6));
						out += static_cast<char> (0x80 | (code & 0x3F));
					}
					else
					{
						out += static_cast<char> (0xE0 | (code >> 12));
						out += static_cast<char> (0x80 | ((code >> 6) & 0x3F));
						out += static_cast<char> (0x80 | (code & 0x3F));
					}
					i += 4;
				}
				else
					out += c;
			}
			else
				out += line[i];
			++i;
		}
		++i;  // closing quote
	};
	while (i < line.size ())
	{
		while (i < line.size () && line[i] != '"')
			++i;
		if (i >= line.size ())
			break;
		std::string key, value;
		readString (key);
		while (i < line.size () && (line[i] == ':' || line[i] == ' '))
			++i;
		if (i < line.size () && line[i] == '"')
			readString (value);
		else
			while (i < line.size () && line[i] != ',' && line[i] != '}')
				value += line[i++];
		fields[key] = value;
	}
	return fields;
}

// One run of the SoundCloud stand-in; ended (by its id) when this goes.
class SoundCloudServer
{
public:
	SoundCloudServer () = default;
	SoundCloudServer (const SoundCloudServer&) = delete;
	~SoundCloudServer () { stop (); }

	// folder receives the log and the control file; with an authority the
	// server speaks TLS with the certificate it signed.
	bool start (const std::string& folder, const TestAuthority* authority, const std::string& token = "test-token-1")
	{
		log = folder + "/server.log";
		control = folder + "/server.control";
		std::vector<std::string> words = {fixturesFolder () + "/soundcloudserver.py", "--log", log,
		                                  "--control", control, "--token", token};
		if (authority)
			words.insert (words.end (), {"--tls", authority->path ("server.pem"), authority->path ("server.key")});
		port = startFixtureServer (words, pid, toServer);
		return port != 0;
	}

	void stop () { stopFixtureServer (pid, toServer); }

	// "127.0.0.1:<port>", the form TRACKLOFT_API_HOST and TRACKLOFT_SITE_HOST take.
	std::string hostAndPort () const { return "127.0.0.1:" + std::to_string (port); }

	// The modes of the next requests of a route, in order ("tracks errors").
	void script (const std::vector<std::string>& lines) const
	{
		std::ofstream out (control, std::ios::app);
		for (const auto& line : lines)
			out << line << "\n";
	}
	// Lets a reply held by the mode "hold" go out.
	void release () const { std::ofstream (control + ".release") << "go\n"; }

	std::vector<std::map<std::string, std::string>> records () const
	{
		std::vector<std::map<std::string, std::string>> all;
		std::istringstream lines (readWhole (log));
		for (std::string line; std::getline (lines, line);)
			if (!line.empty ())
				all.push_back (parseJsonLine (line));
		return all;
	}

	// Why the server refused a POST, one text each ("not UTF-8: ..."), in order.
	std::vector<std::string> refusals () const
	{
		std::vector<std::string> out;
		for (auto& record : records ())
			if (record["kind"] == "refused")
				out.push_back (record["reason"]);
		return out;
	}

	// The paths of the requests received, in order ("POST /tracks").
	std::vector<std::string> requests () const
	{
		std::vector<std::string> out;
		for (auto& record : records ())
			if (record["kind"] == "request")
				out.push_back (record["method"] + " " + record["path"]);
		return out;
	}

	std::vector<ReceivedPart> parts () const
	{
		std::vector<ReceivedPart> out;
		for (auto& record : records ())
		{
			if (record["kind"] != "part")
				continue;
			ReceivedPart part;
			part.request = std::stoi (record["n"]);
			part.name = record["name"];
			if (record.count ("filename"))
			{
				part.filename = record["filename"];
				part.size = std::stol (record["size"]);
				part.sha256 = record["sha256"];
				part.contentType = record["content_type"];
			}
			else
				part.value = record["value"];
			out.push_back (part);
		}
		return out;
	}

	int port = 0;
	std::string log;
	std::string control;

private:
	pid_t pid = -1;
	int toServer = -1;
};

} // namespace uploadtest
